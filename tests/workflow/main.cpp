// SPDX-License-Identifier: GPL-3.0-or-later
// The session-command tests run in the real window, with the views and commands attached as at start.
#include <gtest/gtest.h>

#include "app.h"
#include "env.h"
#include "headless_panel.h"
#include "inspect.h"
#include "panel.h"
#include "panel_settings.h"

#include <QCheckBox>
#include <QWidget>

#include "seam.h"

bool watchStartedOff = false;

namespace {

// A dialog answer that no dialog took must not answer the next test's dialog.
class DropAnswers : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { env::dropAnswers(); }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropAnswers);
    app_register_callbacks();
    if (!start_headless_panel(argv, {}, VORL_UIR)) return 1;
    inspect_attach(panelhandle);
    auto* watch = seam::panelWidget(panelhandle)->findChild<QCheckBox*>("watchCheck");
    watchStartedOff = watch && !watch->isChecked();
    ::testing::UnitTest::GetInstance()->listeners().Append(new PanelSettingsBeforeEachTest);
    return RUN_ALL_TESTS();
}
