// SPDX-License-Identifier: GPL-3.0-or-later
// The line list beside the listing: reading, pairing, changes with undo, and the one save.
#include "line_changes.h"

#include "host.h"
#include "hub.h"
#include "load_file.h"
#include "save.h"
#include "status.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <set>

namespace inspect {
namespace {

// Set by the constructor and cleared by the destructor, not owned here. The load hook and the free
// functions at the end reach the session through it, so each must cope with null.
LineListSession* the_session = nullptr;

// One step of the undo stack: the changes before and after a command.
class ChangeStep : public QUndoCommand {
  public:
    // A step keeps both whole sets of changes, so undo and redo put a set in place and need no
    // inverse for each kind of edit. The sets are keyed by record index and fit just the list they
    // were made on, which is why the stack is cleared when that list is replaced.
    ChangeStep(LineListSession& s, linelist::Changes before, linelist::Changes after, const QString& name)
        : QUndoCommand(name), s_(s), before_(std::move(before)), after_(std::move(after)) {}
    void undo() override { s_.set_changes(before_); }
    void redo() override { s_.set_changes(after_); }

  private:
    LineListSession& s_;
    linelist::Changes before_, after_;
};

// Reads a whole file; false (and `why`) when it cannot.
bool read_file(const QString& path, QByteArray& bytes, QString& why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = f.errorString();
        return false;
    }
    bytes = f.readAll();
    // readAll has no error result of its own, so a read that broke off midway shows up just here.
    // Without this check a truncated list would be taken for the whole one.
    if (f.error() != QFileDevice::NoError) {
        why = f.errorString();
        return false;
    }
    return true;
}

QString lines_named(const std::vector<int>& records) {
    if (records.size() == 1) return QStringLiteral("line %1").arg(records.front() + 1);
    return QStringLiteral("%1 lines").arg(records.size());
}

QString span(const linelist::Blend& b) {
    return QStringLiteral("lines %1–%2").arg(b.first + 1).arg(b.last + 1);
}

// The load hook is a plain function without an object, so it goes through the_session; with no
// session nothing can be pending and the load may go on.
bool may_replace(const char* path) {
    return !the_session || the_session->may_load(QFile::decodeName(path));
}

} // namespace

// The hub is the QObject parent and deletes the session; the undo stack is in turn a child of the
// session, so no step outlives the session it refers to.
LineListSession::LineListSession(Hub& hub) : QObject(&hub), hub_(hub), undo_(new QUndoStack(this)) {
    setObjectName("lineListSession");
    the_session = this;
    connect(&hub, &Hub::refreshed, this, [this](bool listing_changed) { refreshed(listing_changed); });
    load_may_replace = may_replace;
    // The callback may still be held after this session is gone. Comparing the_session with the
    // captured pointer first lets the close go on without touching a deleted object.
    host::ask_before_close(hub.panel(), [this] {
        return the_session != this || ask_pending(host::panel_top(hub_.panel()), tr("closing"));
    });
    // A listing loaded before the session was made has already had its refresh, so it is taken up
    // here as if it had just been loaded.
    if (hub.table()) refreshed(true);
}

LineListSession::~LineListSession() {
    if (the_session != this) return;
    the_session = nullptr;
    load_may_replace = nullptr;
}

bool LineListSession::may_load(const QString& path) {
    // The same listing read again (a reload, a new fit) keeps the changes.
    if (!has_pending() || QFileInfo(path) == QFileInfo(listing_)) return true;
    // Yields false when the user cancels or the save fails, and the changes are then still
    // pending.
    return ask_pending(host::panel_top(hub_.panel()), tr("loading another listing"));
}

void LineListSession::refreshed(bool listing_changed) {
    bool was_read = false;
    if (listing_changed) {
        const QString listing = QString::fromStdString(hub_.listing_path());
        // The second test covers the call from the constructor: the hub's flag describes its
        // latest refresh, which may have been a mere redraw, while listing_ is still empty.
        const bool other = hub_.other_file() || listing != listing_;
        listing_ = listing;
        // A load brings a table to pair afresh, so neither the note about an earlier save nor the
        // message of the last command applies any more.
        saved_since_fit_ = false;
        said_.clear();
        if (other) {
            changes_.clear();
            undo_->clear();
        }
        // The same listing again keeps what is pending, and the list it was made on.
        if (other || changes_.empty()) {
            read();
            was_read = true;
        }
    }
    // Runs on plain redraws too, since another iteration means another table. It comes before
    // note, which reports on the pairing, and before the signals, so that listeners find rows and
    // records already matched.
    pair();
    note();
    if (was_read) emit reread();
    if (listing_changed) emit changes_changed();
}

// Starts from nothing, so a failure leaves no list of an earlier listing behind. A list that does
// not exist is no error: list_ stays null and read_error_ empty.
void LineListSession::read() {
    list_.reset();
    read_error_.clear();
    path_.clear();
    if (!listing_.isEmpty()) {
        const QFileInfo fit(listing_);
        // Just the last suffix is replaced: a.v2.fit leads to a.v2.lin in the same directory.
        path_ = QDir(fit.absolutePath()).filePath(fit.completeBaseName() + QStringLiteral(".lin"));
        if (QFileInfo::exists(path_)) {
            QByteArray bytes;
            QString why;
            if (!read_file(path_, bytes, why)) {
                read_error_ = why;
            } else {
                const FitTable* t = hub_.table();
                // The table's own count of quantum numbers per state goes first; the global dqn
                // serves when there is no table or its count is not positive.
                const int nqn = t && table_dqn(*t) > 0 ? table_dqn(*t) : dqn;
                list_ = std::make_unique<linelist::LineList>(linelist::parse(
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), nqn));
            }
        }
    }
}

// With the list or the table missing the pairing is empty, and record_of_row then answers -1 for
// every row.
void LineListSession::pair() {
    const FitTable* t = hub_.table();
    pairing_ = list_ && t ? linelist::pair_rows(*list_, *t) : linelist::Pairing{};
}

// Rebuilds the whole note each time, in the order last message, read error, pairing, unsaved
// count. With nothing to say it hands over an empty text, which replaces the earlier note.
void LineListSession::note() {
    StatusLine* line = status_line();
    if (!line) return;
    const QString name = QFileInfo(path_).fileName();
    QStringList parts;
    if (!said_.isEmpty()) parts << said_;
    if (!read_error_.isEmpty()) parts << tr("%1 could not be read: %2").arg(name, read_error_);
    const FitTable* t = hub_.table();
    if (list_ && t && !pairing_.all_agree()) {
        // After a save the table still comes from the list as it was before, so rows that disagree
        // are expected. The note then asks for a new fit instead of listing the mismatches.
        if (saved_since_fit_)
            parts << tr("%1 was saved with %2 after this fit: run the fit again to pair its rows")
                         .arg(name, saved_count_ == 1 ? tr("1 change") : tr("%1 changes").arg(saved_count_));
        else
            parts << QString::fromStdString(linelist::pairing_note(pairing_, *t, name.toStdString()));
    }
    if (has_pending())
        parts << (changes_.size() == 1 ? tr("1 line change not saved")
                                       : tr("%1 line changes not saved").arg(changes_.size()));
    line->set_note(NoteSource::lines, parts.join(QStringLiteral("; ")));
}

// The gate for every edit: a row gets a record only when the pairing says the two agree, so a
// mismatched row cannot change somebody else's line. A result of 0 or more also means list_ is
// set, which callers rely on when they dereference it.
int LineListSession::record_of_row(int row) const {
    if (!list_ || row < 0 || static_cast<std::size_t>(row) >= pairing_.state.size()) return -1;
    if (pairing_.state[static_cast<std::size_t>(row)] != linelist::Pair::agrees) return -1;
    return pairing_.record[static_cast<std::size_t>(row)];
}

QString LineListSession::record_text(int record) const {
    if (!list_ || record < 0 || static_cast<std::size_t>(record) >= list_->records.size()) return {};
    return QString::fromStdString(list_->lines[list_->records[static_cast<std::size_t>(record)].line].text);
}

QString LineListSession::comment_of_row(int row) const {
    const int r = record_of_row(row);
    return r < 0 ? QString() : QString::fromStdString(list_->records[static_cast<std::size_t>(r)].comment);
}

const linelist::Change* LineListSession::change_of(int record) const {
    const auto at = changes_.find(record);
    return at == changes_.end() ? nullptr : &at->second;
}

QString LineListSession::change_shown(int row) const {
    const int r = record_of_row(row);
    // A row without a matching record arrives here as -1, for which no change is stored, so the
    // null test below covers that case before list_ is used.
    const linelist::Change* c = change_of(r);
    if (!c) return {};
    if (c->removed) return tr("removed");
    const linelist::Record& rec = list_->records[static_cast<std::size_t>(r)];
    // A record with an empty uncertainty field is shown as 0.01. The old text also goes to
    // uncertainty_text along with the new value. A change that is not a removal carries a value,
    // because set_uncertainty is what makes it, so *c->unc may be read.
    const std::string old =
        rec.unc_len ? list_->lines[rec.line].text.substr(rec.unc_at, rec.unc_len) : "0.01";
    return QStringLiteral("%1 → %2").arg(QString::fromStdString(old).trimmed(),
                                         QString::fromStdString(linelist::uncertainty_text(*c->unc, old)));
}

// The undo steps come through here, so this must not push a step itself.
void LineListSession::set_changes(linelist::Changes changes) {
    changes_ = std::move(changes);
    emit changes_changed();
    note();
}

// All three edits end here. The message is stored first because push runs redo at once, and redo
// leads through set_changes to note, which shows it. That is also why changes_ is not assigned
// here.
QString LineListSession::apply(const QString& name, linelist::Changes after, QString said) {
    said_ = said;
    // An edit without effect adds no undo step but still shows its message. Callers that found
    // nothing to do pass changes_ itself to get this path.
    if (after == changes_) {
        note();
        return said;
    }
    undo_->push(new ChangeStep(*this, changes_, std::move(after), name));
    return said;
}

namespace {

// The records of `rows` that match, and what to say of those that do not.
std::vector<int> records_of(const LineListSession& s, const std::vector<int>& rows, QStringList& said) {
    // The set drops duplicates and sorts, so rows {7, 2, 7} yield at most two records in ascending
    // order. Rows without a record are counted one by one in left.
    std::set<int> records;
    int left = 0;
    for (int row : rows) {
        const int r = s.record_of_row(row);
        if (r >= 0)
            records.insert(r);
        else
            ++left;
    }
    if (!s.list() && !rows.empty())
        said << QObject::tr("No line list beside this listing to change");
    else if (left > 0)
        said << QObject::tr("%1 not changed: no matching record in %2")
                    .arg(left == 1 ? QObject::tr("1 line") : QObject::tr("%1 lines").arg(left),
                         QFileInfo(s.path()).fileName());
    return {records.begin(), records.end()};
}

} // namespace

QString LineListSession::remove(const std::vector<int>& rows) {
    QStringList said;
    const std::vector<int> records = records_of(*this, rows, said);
    linelist::Changes after = changes_;
    std::set<const linelist::Blend*> blends;
    for (int r : records) {
        // This replaces a pending uncertainty change on the same record. Restoring the line later
        // therefore brings back the file's value, while undo brings back the pending one.
        after[r] = linelist::Change{true, {}};
        if (const linelist::Blend* b = list_->blend_of(r)) blends.insert(b);
    }
    // Blends are gathered by address, so removing three members of one blend gives one message,
    // not three.
    for (const linelist::Blend* b : blends)
        said << tr("%1 are one blend: the fit renormalises the weights of those left").arg(span(*b));
    if (records.empty()) return apply({}, changes_, said.join(QStringLiteral("; ")));
    return apply(tr("Remove %1").arg(lines_named(records)), std::move(after),
                 said.join(QStringLiteral("; ")));
}

// The function passed in maps the current uncertainty to the new one, so the same path serves a
// fixed value and a scaling.
QString LineListSession::set_uncertainty(const std::vector<int>& rows,
                                         const std::function<double(double)>& uncertainty) {
    QStringList said;
    const std::vector<int> records = records_of(*this, rows, said);
    linelist::Changes after = changes_;
    std::set<int> done;
    for (int r : records) {
        // A record already reached through its blend is skipped, or a scaling would apply twice.
        // Doubling 0.05 sets the blend to 0.1 at its first member; the second would then read 0.1
        // and make it 0.2.
        if (done.count(r)) continue;
        const linelist::Record& rec = list_->records[static_cast<std::size_t>(r)];
        const auto now = after.find(r);
        // A removed line stays removed; it takes a new uncertainty only after it has been
        // restored.
        if (now != after.end() && now->second.removed) continue;
        // Starts from the pending value if there is one, so commands add up: doubling 0.05 twice
        // gives 0.2, not 0.1.
        const double current = now != after.end() && now->second.unc ? *now->second.unc : rec.unc;
        const double v = linelist::signed_uncertainty(rec, uncertainty(current));
        // A result of zero, infinity or NaN leaves the record as it was, with no message.
        if (!std::isfinite(v) || v == 0) continue;
        const std::vector<int> targets = linelist::uncertainty_targets(*list_, r);
        for (int k : targets) {
            done.insert(k);
            auto at = after.find(k);
            if (at != after.end() && at->second.removed) continue;
            // A value back at the one in the file is no change, so its entry goes and no longer
            // counts as unsaved. The margin is relative, to absorb rounding: for 0.05 it is 5e-14.
            if (std::fabs(v - list_->records[static_cast<std::size_t>(k)].unc) <= std::fabs(v) * 1e-12)
                after.erase(k);
            else
                after[k] = linelist::Change{false, v};
        }
        const linelist::Blend* b = list_->blend_of(r);
        if (!b) continue;
        if (targets.size() > 1) said << tr("the new uncertainty goes to the whole blend, %1").arg(span(*b));
        // The width record must stay more than twice the members' uncertainty to be read as the width.
        if (b->width >= 0) {
            // Reads the uncertainty as it will stand after this command, pending value first, so
            // the width test sees the new figures.
            const auto unc_of = [&](int k) {
                const auto at = after.find(k);
                return at != after.end() && at->second.unc ? *at->second.unc
                                                           : list_->records[static_cast<std::size_t>(k)].unc;
            };
            // With a width of 0.3 and members at 0.1 the ratio is 3 and nothing is said; raising
            // the members to 0.2 makes it 1.5 and adds the message. Written as a negation, so that
            // NaN also counts as failing.
            if (!(unc_of(b->width) / unc_of(b->first) > 2.0))
                said << tr("line %1 is then no longer more than twice the uncertainty of the blend, so the "
                           "fit no "
                           "longer reads it as the blend's width")
                            .arg(b->width + 1);
        }
    }
    std::vector<int> changed(done.begin(), done.end());
    if (changed.empty()) return apply({}, changes_, said.join(QStringLiteral("; ")));
    // If all values end up as they were pending before, after equals changes_ and apply pushes no
    // step.
    return apply(tr("Set the uncertainty of %1").arg(lines_named(changed)), std::move(after),
                 said.join(QStringLiteral("; ")));
}

QString LineListSession::restore(const std::vector<int>& rows) {
    QStringList said;
    const std::vector<int> records = records_of(*this, rows, said);
    linelist::Changes after = changes_;
    std::vector<int> restored;
    for (int r : records) {
        // A blend's uncertainty is one: restoring a member restores the blend.
        const std::vector<int> targets = change_of(r) && !change_of(r)->removed
                                             ? linelist::uncertainty_targets(*list_, r)
                                             : std::vector<int>{r};
        // erase tells whether the record had a change, so the command's name counts just those. A
        // second chosen member of the same blend finds nothing left to erase and is not counted
        // twice.
        for (int k : targets)
            if (after.erase(k)) restored.push_back(k);
    }
    if (restored.empty()) return apply({}, changes_, said.join(QStringLiteral("; ")));
    return apply(tr("Restore %1").arg(lines_named(restored)), std::move(after),
                 said.join(QStringLiteral("; ")));
}

QStringList LineListSession::pending_change_texts() const {
    QStringList texts;
    if (!list_) return texts;
    for (const auto& [r, c] : changes_) texts << QString::fromStdString(linelist::change_text(*list_, r, c));
    return texts;
}

// Having nothing to save counts as success. Three files are written in a fixed order, backup,
// list, removed lines, and a failure at one puts back those before it. The changes in memory are
// dropped only once all are written, so a failed save can be tried again.
bool LineListSession::save(QString* why) {
    if (!list_ || changes_.empty()) return true;
    const QString what = tr("The line list");
    const auto fail = [&](const QString& path, const QString& reason) {
        if (why) *why = save_failed_text(what, path, reason);
        return false;
    };
    // The list joined together again must equal the bytes on disk. Any difference means someone
    // else wrote the file, and saving would overwrite their work.
    const std::string before = linelist::joined(*list_);
    const QByteArray old_bytes(before.data(), static_cast<qsizetype>(before.size()));
    QByteArray on_disk;
    QString reason;
    if (!read_file(path_, on_disk, reason)) return fail(path_, reason);
    if (on_disk != old_bytes)
        return fail(path_, tr("it changed on disk since it was read; reload the listing to read it again"));

    const std::string after = linelist::write(*list_, changes_);
    const QFileInfo lin(path_);
    const QString bak = path_ + QStringLiteral(".bak");
    // For b.lin this is b.removed.lin, in the same directory.
    const QString removed_path =
        QDir(lin.absolutePath()).filePath(lin.completeBaseName() + QStringLiteral(".removed.lin"));
    std::string removed;
    const QString date = QDate::currentDate().toString(Qt::ISODate);
    for (const auto& [r, c] : changes_)
        if (c.removed) removed += linelist::removed_entry(*list_, r, date.toStdString());

    // What is there now, to put back if a later file cannot be written.
    QByteArray old_bak, old_removed;
    const bool had_bak = QFileInfo::exists(bak) && read_file(bak, old_bak, reason);
    const bool had_removed = QFileInfo::exists(removed_path) && read_file(removed_path, old_removed, reason);
    const auto put_back_bak = [&] {
        if (had_bak)
            write_whole_file(bak, old_bak);
        else
            QFile::remove(bak);
    };
    // The backup comes before the list is touched, so a failure here leaves the list as it was.
    // write_whole_file returns the error text, empty on success.
    if (QString e = write_whole_file(bak, old_bytes); !e.isEmpty()) return fail(bak, e);
    if (QString e = write_whole_file(path_, QByteArray(after.data(), static_cast<qsizetype>(after.size())));
        !e.isEmpty()) {
        put_back_bak();
        return fail(path_, e);
    }
    if (!removed.empty()) {
        QByteArray kept = old_removed;
        // Closes an unfinished last line first, or the first new entry would run on from it.
        if (!kept.isEmpty() && !kept.endsWith('\n')) kept += '\n';
        kept += QByteArray(removed.data(), static_cast<qsizetype>(removed.size()));
        if (QString e = write_whole_file(removed_path, kept); !e.isEmpty()) {
            // The list goes back as well: otherwise the removed lines would be missing from it
            // without having been noted anywhere.
            write_whole_file(path_, old_bytes);
            put_back_bak();
            if (!had_removed) QFile::remove(removed_path);
            return fail(removed_path, e);
        }
    }
    // Taken before changes_ is cleared below, since the note after a save names this number.
    saved_count_ = static_cast<int>(changes_.size());
    saved_since_fit_ = true;
    const FitTable* t = hub_.table();
    // Removals shift the record indices, so the list is parsed again from the text just written.
    // Pending changes and undo steps hold the old indices and must go with it.
    list_ = std::make_unique<linelist::LineList>(
        linelist::parse(after, t && table_dqn(*t) > 0 ? table_dqn(*t) : list_->nqn));
    changes_.clear();
    undo_->clear();
    // The pairing is remade before the signals go out, so that listeners do not look up rows by
    // indices of the old list.
    pair();
    emit reread();
    emit changes_changed();
    note();
    return true;
}

// True means the caller may go on: nothing was pending, or it was saved or discarded. Cancel,
// which Escape also gives, and a failed save return false and keep the changes.
bool LineListSession::ask_pending(QWidget* parent, const QString& what) {
    if (!has_pending()) return true;
    QMessageBox box(
        QMessageBox::Question, tr("Line list changes"),
        changes_.size() == 1
            ? tr("1 change to %1 is not saved.").arg(QFileInfo(path_).fileName())
            : tr("%1 changes to %2 are not saved.").arg(changes_.size()).arg(QFileInfo(path_).fileName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setObjectName("pendingLineChangesBox");
    box.setInformativeText(tr("Save them before %1?").arg(what));
    box.setDetailedText(pending_change_texts().join('\n'));
    box.setDefaultButton(QMessageBox::Save);
    const int answer = box.exec();
    if (answer == QMessageBox::Save) {
        QString why;
        if (save(&why)) return true;
        QMessageBox failed(QMessageBox::Warning, tr("Save line list"), why, QMessageBox::Ok, parent);
        failed.setObjectName("lineListSaveFailedBox");
        failed.exec();
        return false;
    }
    if (answer == QMessageBox::Discard) {
        // The stack is emptied too, or undo could bring back changes the user has discarded.
        undo_->clear();
        set_changes({});
        return true;
    }
    return false;
}

LineListSession* line_list_session() {
    return the_session;
}

// A second call does nothing. The pointer is not kept here because the constructor registers the
// session and the hub owns it.
void attach_line_list(Hub& hub) {
    if (!the_session) new LineListSession(hub);
}

// Without a session there is nothing to save, which counts as success and leaves why untouched.
bool save_pending_line_changes(QWidget* /*parent*/, QString* why) {
    return !the_session || the_session->save(why);
}

QStringList pending_change_texts() {
    return the_session ? the_session->pending_change_texts() : QStringList();
}

} // namespace inspect
