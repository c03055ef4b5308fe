// SPDX-License-Identifier: GPL-3.0-or-later
// The Preferences dialog: every preference of the viewer in one place, each applied as it is changed.
#pragma once

#include <QString>

class QAbstractButton;
class QAction;
class QDialog;
class QWidget;

namespace inspect {

// Adds "Preferences…" (Ctrl+,) to the window's Edit menu; it opens the dialog. Called once, from
// inspect_attach; rows may be added before and after.
void attach_preferences(int panel);

// Adds a row to the dialog's group titled `section` (made on first use, groups in the order first used):
// `label` left of `editor`, or `editor` alone across the row when `label` is empty. The dialog owns the
// editor, which shows and writes its setting itself: a change applies at once. False for an unknown panel.
bool add_preferences_row(int panel, const QString& section, const QString& label, QWidget* editor);

// A check box row that is another face of `action` (checkable) or of `box`: checking one checks the
// other, and so the setting behind it.
bool add_preferences_check(int panel, const QString& section, QAction* action, const QString& text);
bool add_preferences_check(int panel, const QString& section, QAbstractButton* box, const QString& text);

// The dialog, made on first use; null for an unknown panel.
QDialog* preferences_dialog(int panel);

} // namespace inspect
