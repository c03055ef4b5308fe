// SPDX-License-Identifier: GPL-3.0-or-later
// Saving through the run-time's file dialog, whole files and the one failure text.
#include "save.h"

#include <QFileInfo>
#include <QSaveFile>

#include "display.h"
#include "hub.h"
#include "userint.h"

namespace inspect {

// Takes a save from proposed name to written file, with failures worded in one place. The steps of
// save_text_as run in order: ask for the path, make the text, write it, report. They pass on a
// reason string in which empty means success, so the first failure is the one shown.
QString save_failed_text(const QString& what, const QString& path, const QString& reason) {
    const QString why = reason.isEmpty() ? QStringLiteral("the reason is unknown") : reason;
    if (path.isEmpty()) return QStringLiteral("%1 could not be saved: %2").arg(what, why);
    return QStringLiteral("%1 could not be saved to \"%2\": %3").arg(what, path, why);
}

SaveAs beside_listing(SaveAs save, const QString& suffix) {
    const Hub* h = hub();
    if (!h || h->listing_path().empty()) return save;
    const QFileInfo listing(QString::fromStdString(h->listing_path()));
    save.directory = listing.absolutePath();
    // completeBaseName drops just the last extension: with "-lines.csv", /data/a.b.fit proposes
    // "a.b-lines.csv".
    save.name = listing.completeBaseName() + suffix;
    return save;
}

QString iteration_part(bool with_mode) {
    const Hub* h = hub();
    // Without a hub or an iteration of at least 1 the part is empty, so a file name built from it
    // still reads well.
    if (!h || h->iteration() < 1) return {};
    QString part = QStringLiteral("-it%1").arg(h->iteration());
    if (!with_mode) return part;
    switch (drawn.mode) {
    case mode_frequency:
        return part + QStringLiteral("-freq");
    case mode_qn_a:
        return part + QStringLiteral("-qnA");
    case mode_qn_b:
        return part + QStringLiteral("-qnB");
    case mode_map:
        return part + QStringLiteral("-map");
    default:
        return part;
    }
}

QString ask_save_path(const SaveAs& save) {
    char path[RT_PATH_MAX] = "";
    const QByteArray directory = save.directory.toUtf8();
    // A proposed name takes the place of the pattern, which is passed on just when there is no
    // name.
    const QByteArray spec = save.name.isEmpty() ? QByteArray(save.pattern) : save.name.toUtf8();
    const int chosen = FileSelectPopup(directory.constData(), spec.constData(), save.types, save.title,
                                       VAL_SAVE_BUTTON, 0, 0, 1, 1, path);
    if (chosen == VAL_NO_FILE_SELECTED) return {};
    if (chosen < 0) {
        const QString reason = QString::fromUtf8(GetRuntimeErrorText());
        // The failure is reported here, so a caller that gets an empty path can stop without a
        // message of its own.
        report_save(save, QString::fromUtf8(path),
                    reason.isEmpty() ? QStringLiteral("the file dialog failed") : reason);
        return {};
    }
    return QString::fromUtf8(path);
}

bool report_save(const SaveAs& save, const QString& path, const QString& reason) {
    if (reason.isEmpty()) return true;
    MessagePopup(save.title, save_failed_text(save.what, path, reason).toUtf8().constData());
    return false;
}

QString write_whole_file(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and puts it in place at commit. Each early return
    // leaves without a commit, so the old file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    // A short write counts as a failure too, not just the -1 of an error.
    if (file.write(bytes) != bytes.size()) return file.errorString();
    if (!file.commit()) return file.errorString();
    return {};
}

bool save_text_as(const SaveAs& save, const std::function<QString(QString& reason)>& text) {
    const QString path = ask_save_path(save);
    if (path.isEmpty()) return false;
    QString reason;
    const QString content = text(reason);
    // A reason set by the text callback skips the write but is still shown by report_save.
    if (reason.isEmpty()) reason = write_whole_file(path, content.toUtf8());
    return report_save(save, path, reason);
}

} // namespace inspect
