// SPDX-License-Identifier: GPL-3.0-or-later
// The Preferences dialog: groups of rows that other parts of the viewer add, applied as changed.
#include "preferences.h"

#include "host.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace inspect {
namespace {

// Finds the group by its exact title and makes it when there is none, so rows added with the same
// title from different places share one group.
QGroupBox* section_of(QDialog& dialog, const QString& title) {
    // The dialog's own groups, not a group box that is some row's editor.
    for (QGroupBox* g : dialog.findChildren<QGroupBox*>("preferencesSection", Qt::FindDirectChildrenOnly))
        if (g->title() == title) return g;
    auto* group = new QGroupBox(title, &dialog);
    group->setObjectName("preferencesSection");
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // The cast relies on preferences_dialog having given the dialog a QVBoxLayout whose last item
    // is the button box. With two groups present the count is 3, so a third goes in at index 2 and
    // the buttons move to 3.
    auto* layout = static_cast<QVBoxLayout*>(dialog.layout());
    // Above the buttons.
    layout->insertWidget(layout->count() - 1, group);
    return group;
}

// The box has no parent until a row takes it, so callers make sure of the dialog before making
// one.
QCheckBox* check(const QString& text) {
    auto* box = new QCheckBox(text);
    box->setObjectName("preferenceCheck");
    return box;
}

} // namespace

QDialog* preferences_dialog(int panel) {
    QWidget* top = host::panel_top(panel);
    if (!top) return nullptr;
    // The dialog is looked up by its object name under the panel's window, so each window has one
    // and no pointer to it is kept here.
    if (auto* d = top->findChild<QDialog*>("preferencesDialog")) return d;
    auto* dialog = new QDialog(top);
    dialog->setObjectName("preferencesDialog");
    dialog->setWindowTitle(QObject::tr("Preferences"));
    auto* layout = new QVBoxLayout(dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // Close has the reject role. Rejecting only hides the dialog, so its rows and editors are
    // there at the next opening.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

// On false the editor has not been given a parent and still belongs to the caller.
bool add_preferences_row(int panel, const QString& section, const QString& label, QWidget* editor) {
    QDialog* dialog = preferences_dialog(panel);
    if (!dialog || !editor) return false;
    auto* form = static_cast<QFormLayout*>(section_of(*dialog, section)->layout());
    if (label.isEmpty())
        form->addRow(editor);
    else
        form->addRow(label, editor);
    return true;
}

bool add_preferences_check(int panel, const QString& section, QAction* action, const QString& text) {
    if (!action || !preferences_dialog(panel)) return false;
    QCheckBox* box = check(text);
    box->setToolTip(action->toolTip());
    box->setChecked(action->isChecked());
    // The two connections do not loop: toggled fires only on a change, so the answering setChecked
    // finds the state already set and stops. The state is copied before connecting, so adding the
    // row sets nothing off.
    QObject::connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
    QObject::connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
    return add_preferences_row(panel, section, {}, box);
}

bool add_preferences_check(int panel, const QString& section, QAbstractButton* other, const QString& text) {
    if (!other || !preferences_dialog(panel)) return false;
    QCheckBox* box = check(text);
    box->setToolTip(other->toolTip());
    box->setChecked(other->isChecked());
    QObject::connect(box, &QCheckBox::toggled, other, &QAbstractButton::setChecked);
    QObject::connect(other, &QAbstractButton::toggled, box, &QCheckBox::setChecked);
    return add_preferences_row(panel, section, {}, box);
}

void attach_preferences(int panel) {
    QMenu* edit = host::menu(panel, QObject::tr("&Edit"));
    if (!edit || !preferences_dialog(panel)) return;
    QAction* open = edit->addAction(QObject::tr("&Preferences…"));
    open->setObjectName("preferencesAction");
    // Some platforms have no standard key for Preferences, and the sequence is then empty.
    open->setShortcut(QKeySequence(QKeySequence::Preferences).isEmpty()
                          ? QKeySequence(Qt::CTRL | Qt::Key_Comma)
                          : QKeySequence(QKeySequence::Preferences));
    // The window's shortcut, menu open or not.
    open->setShortcutContext(Qt::WindowShortcut);
    if (QWidget* top = host::panel_top(panel)) top->addAction(open);
    QObject::connect(open, &QAction::triggered, edit, [panel] {
        QDialog* d = preferences_dialog(panel);
        d->show();
        // When the dialog is already open behind another window, show() changes nothing; these two
        // calls bring it forward.
        d->raise();
        d->activateWindow();
    });
}

} // namespace inspect
