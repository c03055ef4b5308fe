// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit_loop.h"

#include "line_changes.h"
#include "run_fit.h"
#include "runs.h"

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QUndoStack>

namespace inspect {

// The functions set here capture nothing and look up the runner and the line list session at each
// call, so they hold no pointer that could go stale.
void join_fit_loop() {
    if (RunFit* runner = run_fit())
        runner->set_before_run([](QWidget* parent, QStringList* changes) {
            // Returning true lets the run start, false calls it off. With no session or nothing
            // pending it starts without a question.
            LineListSession* session = line_list_session();
            if (!session || !session->has_pending()) return true;
            // Taken before the save, because afterwards the session may no longer list them as
            // pending.
            const QStringList pending = session->pending_change_texts();
            QMessageBox box(
                QMessageBox::Question, QObject::tr("Run fit"),
                pending.size() == 1
                    ? QObject::tr("1 change to the line list is not saved.")
                    : QObject::tr("%1 changes to the line list are not saved.").arg(pending.size()),
                QMessageBox::Save | QMessageBox::Cancel, parent);
            box.setObjectName("saveBeforeRunBox");
            box.setInformativeText(QObject::tr("Save them and run the fit on the saved line list?"));
            box.setDetailedText(pending.join('\n'));
            box.setDefaultButton(QMessageBox::Save);
            // Closing the box counts as Cancel, so only an explicit Save goes on.
            if (box.exec() != QMessageBox::Save) return false;
            QString why;
            if (!save_pending_line_changes(parent, &why)) {
                QMessageBox failed(QMessageBox::Warning, QObject::tr("Save line list"), why, QMessageBox::Ok,
                                   parent);
                failed.setObjectName("lineListSaveFailedBox");
                failed.exec();
                return false;
            }
            // Filled in only after the save succeeded, so a cancelled or failed save records
            // nothing. The caller may pass null.
            if (changes) *changes = pending;
            return true;
        });
    RunsHooks& hooks = runs_hooks();
    hooks.fit_running = [] {
        const RunFit* runner = run_fit();
        return runner && runner->running();
    };
    hooks.pending_line_changes = [] {
        const LineListSession* session = line_list_session();
        return session ? session->pending_change_texts() : QStringList();
    };
    hooks.discard_line_changes = [] {
        if (LineListSession* session = line_list_session()) {
            // Clearing the stack drops its commands without undoing them, so the changes
            // themselves are emptied separately. With the stack empty, Undo cannot bring a
            // discarded change back.
            session->undo_stack()->clear();
            session->set_changes({});
        }
    };
}

} // namespace inspect
