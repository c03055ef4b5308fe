// SPDX-License-Identifier: GPL-3.0-or-later
// What the session-command tests share.
#include "env.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "panel.h"
#include "seam.h"

namespace env {

QWidget* window() {
    return seam::panelWidget(panelhandle);
}

QPushButton* sessionButton(const char* name) {
    return window()->findChild<QPushButton*>(name);
}

void loadThroughButton(const std::string& path) {
    seam::captureMessages(true);
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
    QTest::mouseClick(seam::controlWidget(panelhandle, PANEL_LOAD), Qt::LeftButton);
}

void acceptFileDialog(QFileDialog* dialog, const QString& path) {
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(buttons, nullptr);
    // Set rather than typed: typing opens the name completer, which would take the click.
    name->setText(path);
    QPushButton* accept = buttons->button(QDialogButtonBox::Save);
    if (!accept) accept = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    QTest::mouseClick(accept, Qt::LeftButton);
}

int geti(int id) {
    int v = 0;
    EXPECT_EQ(GetCtrlVal(panelhandle, id, &v), 0) << "control " << id;
    return v;
}

} // namespace env
