// SPDX-License-Identifier: GPL-3.0-or-later
// The one way a view saves what it shows: the run-time's file dialog, a whole file, one failure text.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace inspect {

// What a save asks for and how its failure reads.
struct SaveAs {
    const char* title = "";   // the file dialog's and the failure message's title: "Save lines as CSV"
    QString what;             // what is saved, as the failure text starts: "The lines"
    const char* pattern = ""; // the file type shown first, whose extension a bare name takes: "*.csv"
    const char* types = "";   // more file types, ';'-separated: "*.svg;*.pdf"
    QString directory;        // where the dialog starts; empty: the current folder
    QString name;             // the name it proposes ("a-lines.csv"), whose extension is the type shown
};

// `save` proposing the listing's folder and its base name followed by `suffix` ("-lines.csv" gives
// "a-lines.csv" for /data/a.fit); unchanged when no listing is loaded.
SaveAs beside_listing(SaveAs save, const QString& suffix);
// The shown iteration and plot mode as a name part: "-it3-map" (modes freq, qnA, qnB, map).
QString iteration_part(bool with_mode);

// The one text of a save that failed: `The lines could not be saved to "/a/b.csv": Permission denied`;
// without a path (a dialog that failed before naming one) `The lines could not be saved: ...`.
QString save_failed_text(const QString& what, const QString& path, const QString& reason);

// Asks for a file name through the run-time's file dialog (FileSelectPopup, which tests answer through
// its seam). Empty when cancelled; a dialog that failed is shown as a failed save and gives empty too.
QString ask_save_path(const SaveAs& save);

// Shows save_failed_text in a message titled save.title when `reason` is not empty. True when it is
// empty, that is when the file was saved.
bool report_save(const SaveAs& save, const QString& path, const QString& reason);

// Writes bytes to path through a save file opened unbuffered, so that a write the disk refuses fails
// with the system's reason, and an existing file is replaced only by the complete new one. Returns an
// empty string on success, else the reason.
QString write_whole_file(const QString& path, const QByteArray& bytes);

// The whole save of a text: asks for the file, then takes the text (what is shown may have changed
// while the dialog was open), writes it whole as UTF-8 and reports a failure. `text` may refuse by
// setting `reason` (the file is then not touched). True when the file was written.
bool save_text_as(const SaveAs& save, const std::function<QString(QString& reason)>& text);

} // namespace inspect
