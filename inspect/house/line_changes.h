// SPDX-License-Identifier: GPL-3.0-or-later
// The line list beside the listing shown (NAME.lin): read with each listing, paired with its rows,
// changed on request with undo, and saved whole with the old file kept.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "line_list.h"

class QUndoStack;
class QWidget;

namespace inspect {

class Hub;

// Owns NAME.lin of the listing the hub shows and the changes to it that are not saved yet. Changes go
// by record; a row whose record does not match it (the file changed since the fit) is not changed.
class LineListSession : public QObject {
    Q_OBJECT

  public:
    explicit LineListSession(Hub& hub);
    ~LineListSession() override;

    // The list as read (null: none beside the listing, or it could not be read; read_error() says why
    // when there was a file), its path, and how the rows of the table shown pair with its records.
    const linelist::LineList* list() const { return list_ ? list_.get() : nullptr; }
    QString path() const { return path_; }
    QString read_error() const { return read_error_; }
    const linelist::Pairing& pairing() const { return pairing_; }
    // The record of row `row` of the table shown, or -1 (no list, no such record, or it does not match).
    int record_of_row(int row) const;
    // The record's text, and its pending change (null: none).
    QString record_text(int record) const;
    // The comment of row `row`'s record (the text after its numbers, without the '/'); empty without one.
    QString comment_of_row(int row) const;
    const linelist::Change* change_of(int record) const;
    // The row's pending change as the lines table shows it: "removed", "0.05 → 0.5", or empty.
    QString change_shown(int row) const;

    const linelist::Changes& changes() const { return changes_; }
    bool has_pending() const { return !changes_.empty(); }
    QUndoStack* undo_stack() const { return undo_; }

    // Commands on rows of the table shown; each is one step to undo. They return what the status line
    // should say of them (a blend's renormalised weights, rows left alone), empty when nothing changed.
    QString remove(const std::vector<int>& rows);
    // `uncertainty` takes the record's uncertainty and gives the new one (sign as given: an infrared
    // line's is made negative).
    QString set_uncertainty(const std::vector<int>& rows, const std::function<double(double)>& uncertainty);
    QString restore(const std::vector<int>& rows);

    // Writes the changes to NAME.lin (the old file kept as NAME.lin.bak, removed records appended to
    // NAME.removed.lin); on failure nothing on disk changes and `why` says why. True when saved (or
    // nothing was pending).
    bool save(QString* why);
    // One text per pending change, in record order ("line 7 removed").
    QStringList pending_change_texts() const;

    // With changes pending, asks whether to save them, discard them or cancel `what` ("closing");
    // true when `what` may go on (saved, or discarded). A failed save says why and gives false.
    bool ask_pending(QWidget* parent, const QString& what);

    // Whether the listing at `path` may replace the one shown: another listing asks (ask_pending).
    bool may_load(const QString& path);

    // Sets the changes (what an undo step does) and tells.
    void set_changes(linelist::Changes changes);

  signals:
    // The list was read again (a new listing, a save), or went.
    void reread();
    // The pending changes changed (a command, an undo, a save, a discard).
    void changes_changed();

  private:
    void refreshed(bool listing_changed);
    void read();
    void pair();
    void note();
    QString apply(const QString& name, linelist::Changes after, QString said);

    Hub& hub_;
    std::unique_ptr<linelist::LineList> list_;
    QString path_, read_error_, listing_;
    QString said_; // what the last command said, until the next one or another listing
    linelist::Pairing pairing_;
    linelist::Changes changes_;
    QUndoStack* undo_;
    bool saved_since_fit_ = false;
    int saved_count_ = 0;
};

// The session attach_line_list made, or null.
LineListSession* line_list_session();
void attach_line_list(Hub& hub);

// For a run of the fit: saves the pending changes first (true when there were none, or they are saved;
// else `why` says why not), and their texts for the run's record, taken before the save.
bool save_pending_line_changes(QWidget* parent, QString* why);
QStringList pending_change_texts();

} // namespace inspect
