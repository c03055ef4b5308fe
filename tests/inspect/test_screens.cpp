// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a small or scaled screen: its minimum size, every control reachable through the
// controls' scrolling pane, collapsing and floating that pane, the lines table's columns; the display
// settings kept between starts and the Preferences dialog. A start is a new panel in this process.
// FITLENS_TEST_SCREEN ("1366x768" unless set) is the screen in device pixels; QT_SCALE_FACTOR scales it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app.h"
#include "fit_views.h"
#include "headless_panel.h"
#include "host.h"
#include "hub.h"
#include "inspect.h"
#include "panel.h"
#include "preferences.h"
#include "present.h"
#include "seam.h"
#include "settings.h"

namespace {

QWidget* top() {
    return host::panel_top(panelhandle);
}

QWidget* pane() {
    return top()->findChild<QWidget*>("controlsPane");
}

QScrollArea* scroll() {
    return top()->findChild<QScrollArea*>("controlsScroll");
}

template <class W> W* control(int id) {
    return qobject_cast<W*>(host::control_widget(panelhandle, id));
}

// The room a window has on the screen under test, in the window's own (scaled) pixels: the screen less
// a task bar of 48 device pixels and a title bar of 30.
QSize room() {
    int w = 1366, h = 768;
    const QByteArray screen = qgetenv("FITLENS_TEST_SCREEN");
    if (!screen.isEmpty()) {
        const QList<QByteArray> parts = screen.split('x');
        if (parts.size() == 2) w = parts[0].toInt(), h = parts[1].toInt();
    }
    const double scale = top()->devicePixelRatioF();
    return {static_cast<int>(std::floor(w / scale)), static_cast<int>(std::floor((h - 48 - 30) / scale))};
}

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// What a new process starts with: the font dialog's remembered choice is the program's own.
void fresh_font() {
    std::strcpy(fontname, "Times New Roman");
    fontbold = 0;
    fontcolor = 0x000001;
}

// Ends this start as the user does, by the Quit button, does `between`, and starts again.
void restart(const std::function<void()>& between = {}) {
    QTest::mouseClick(host::control_widget(panelhandle, PANEL_QUIT), Qt::LeftButton);
    delete inspect::fit_views();
    delete inspect::hub();
    delete top();
    QApplication::processEvents();
    if (between) between();
    panelhandle = LoadPanel(0, VORL_UIR, PANEL);
    ASSERT_GT(panelhandle, 0);
    inspect_attach(panelhandle);
    DisplayPanel(panelhandle);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top()));
}

void load(const QString& path, int nqn) {
    SetCtrlVal(panelhandle, PANEL_NQN, nqn);
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, path.toStdString());
    QTest::mouseClick(host::control_widget(panelhandle, PANEL_LOAD), Qt::LeftButton);
    settle();
}

class Screens : public ::testing::Test {
  protected:
    // Each test starts from a first start: no settings kept.
    void SetUp() override {
        restart([] {
            QFile::remove(inspect::settings_file());
            fresh_font();
        });
        running = 1;
    }
};

TEST_F(Screens, TheWindowsMinimumSizeFitsTheScreen) {
    const QSize least = top()->minimumSizeHint().expandedTo(top()->minimumSize());
    const QSize r = room();
    EXPECT_LE(least.width(), r.width()) << "room " << r.width() << " x " << r.height();
    EXPECT_LE(least.height(), r.height()) << "room " << r.width() << " x " << r.height();
    // And a window of that size keeps its graph usable.
    top()->resize(r);
    settle();
    EXPECT_EQ(top()->size(), r);
    const QWidget* graph = host::control_widget(panelhandle, PANEL_GRAPH);
    EXPECT_GE(graph->width(), 200);
    EXPECT_GE(graph->height(), 150);
    // The views below it gave up height with it, as the window was made to fit.
    EXPECT_GE(graph->height(), host::view_area(panelhandle, PANEL_GRAPH)->height() / 2);
}

// Every control of the panel, and every focusable widget added beside them, can be scrolled into view
// whole, inside the window, on the smallest window the screen allows.
TEST_F(Screens, EveryControlIsReachableOnTheScreen) {
    top()->resize(room());
    settle();
    ASSERT_NE(pane(), nullptr);
    ASSERT_NE(scroll(), nullptr);
    QList<QWidget*> reached;
    for (int id = 1; id <= PANEL_NROWS; ++id)
        if (QWidget* w = host::control_widget(panelhandle, id); w && id != PANEL_GRAPH && id != PANEL_STATUS)
            reached << w;
    ASSERT_GE(reached.size(), 35);
    for (QWidget* w : scroll()->widget()->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && !reached.contains(w) && w->window() == top() &&
            !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
            !qobject_cast<QComboBox*>(w->parentWidget()))
            reached << w;
    const QRect window = top()->rect();
    for (QWidget* w : reached) {
        SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
        ASSERT_TRUE(scroll()->widget()->isAncestorOf(w));
        // The whole widget (ensureWidgetVisible would settle for a spin box's cursor).
        const QPoint centre = w->mapTo(scroll()->widget(), w->rect().center());
        scroll()->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 1, w->height() / 2 + 1);
        settle();
        EXPECT_TRUE(w->isVisible());
        const QRect in_view(w->mapTo(scroll()->viewport(), QPoint()), w->size());
        EXPECT_TRUE(scroll()->viewport()->rect().contains(in_view))
            << in_view.x() << "," << in_view.y() << " " << in_view.width() << "x" << in_view.height();
        const QRect in_window(w->mapTo(top(), QPoint()), w->size());
        EXPECT_TRUE(window.contains(in_window));
    }
    // The status line stays in view below everything.
    QWidget* status = host::control_widget(panelhandle, PANEL_STATUS);
    EXPECT_TRUE(window.contains(QRect(status->mapTo(top(), QPoint()), status->size())));
}

// Tab goes from control to control (the scroll area is no stop of its own), and the control that takes
// the focus scrolls into view.
TEST_F(Screens, AControlTakingTheFocusComesIntoView) {
    top()->resize(room());
    settle();
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top()));
    EXPECT_EQ(scroll()->focusPolicy(), Qt::NoFocus);
    for (int id : {PANEL_XMAX, PANEL_LOAD, PANEL_QUIT, PANEL_NORMALIZE}) {
        SCOPED_TRACE(id);
        QWidget* w = host::control_widget(panelhandle, id);
        w->setFocus(Qt::ShortcutFocusReason);
        settle();
        ASSERT_TRUE(w->hasFocus());
        const QRect in_view(w->mapTo(scroll()->viewport(), QPoint()), w->size());
        EXPECT_TRUE(scroll()->viewport()->rect().intersects(in_view));
        // And Tab from there reaches a control, never the area around them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), scroll());
        EXPECT_NE(QApplication::focusWidget(), scroll()->viewport());
    }
}

TEST_F(Screens, TheControlsStayInTheirTabOrder) {
    // A panel of its own, as the resource made it, before and after its controls go into the pane.
    const int other = LoadPanel(0, VORL_UIR, PANEL);
    ASSERT_GT(other, 0);
    QWidget* t = host::panel_top(other);
    const auto order = [&] {
        QList<int> ids;
        for (QWidget* w = t->nextInFocusChain(); w != t; w = w->nextInFocusChain())
            for (int id = 1; id <= PANEL_NROWS; ++id)
                if (host::control_widget(other, id) == w && (w->focusPolicy() & Qt::TabFocus)) ids << id;
        return ids;
    };
    const QList<int> before = order();
    ASSERT_GE(before.size(), 20);
    ASSERT_NE(host::controls_pane(other, PANEL_GRAPH), nullptr);
    EXPECT_EQ(order(), before);
    ASSERT_TRUE(host::set_controls_floating(other, true));
    ASSERT_TRUE(host::set_controls_floating(other, false));
    EXPECT_EQ(order(), before);
    delete t;
}

TEST_F(Screens, CollapsingGivesTheGraphTheRoomAndOpeningGivesItBack) {
    top()->resize(room());
    settle();
    auto* collapse = top()->findChild<QAbstractButton*>("collapseControlsButton");
    ASSERT_NE(collapse, nullptr);
    const QWidget* graph = host::control_widget(panelhandle, PANEL_GRAPH);
    const int open_width = graph->width();
    QWidget* scale = host::control_widget(panelhandle, PANEL_SCALE);
    QTest::mouseClick(collapse, Qt::LeftButton);
    settle();
    EXPECT_TRUE(host::controls_collapsed(panelhandle));
    EXPECT_FALSE(scale->isVisible());
    EXPECT_TRUE(collapse->isVisible());
    EXPECT_LE(pane()->width(), 40);
    EXPECT_GT(graph->width(), open_width + 200);
    // The strip is kept for the next start, and opens from there.
    restart();
    collapse = top()->findChild<QAbstractButton*>("collapseControlsButton");
    top()->resize(room());
    settle();
    EXPECT_TRUE(host::controls_collapsed(panelhandle));
    QTest::mouseClick(collapse, Qt::LeftButton);
    settle();
    EXPECT_FALSE(host::controls_collapsed(panelhandle));
    EXPECT_TRUE(host::control_widget(panelhandle, PANEL_SCALE)->isVisible());
    EXPECT_EQ(host::control_widget(panelhandle, PANEL_GRAPH)->width(), open_width);
    EXPECT_FALSE(inspect::Settings().controls_collapsed());
    // F9 does the same from the keyboard, wherever the focus is in the window.
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top()));
    host::control_widget(panelhandle, PANEL_ITERATION)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    EXPECT_TRUE(host::controls_collapsed(panelhandle));
    QTest::keyClick(top(), Qt::Key_F9);
    EXPECT_FALSE(host::controls_collapsed(panelhandle));
}

TEST_F(Screens, FloatingControlsWorkAndComeBackWhenTheirWindowCloses) {
    auto* floater = top()->findChild<QAbstractButton*>("floatControlsButton");
    ASSERT_NE(floater, nullptr);
    QTest::mouseClick(floater, Qt::LeftButton);
    settle();
    ASSERT_TRUE(host::controls_floating(panelhandle));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane()));
    EXPECT_TRUE(pane()->isWindow());
    // A control in the floating window commits as in the panel.
    auto* autoscale = control<QCheckBox>(PANEL_AUTOSCALE);
    const bool was = autoscale->isChecked();
    QTest::mouseClick(autoscale, Qt::LeftButton);
    int now = -1;
    GetCtrlVal(panelhandle, PANEL_AUTOSCALE, &now);
    EXPECT_EQ(now != 0, !was);
    QTest::mouseClick(autoscale, Qt::LeftButton);
    // Closing its window puts the controls back beside the graph.
    pane()->close();
    settle();
    EXPECT_FALSE(host::controls_floating(panelhandle));
    EXPECT_FALSE(pane()->isWindow());
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_EQ(pane()->window(), top());
}

// Each column of the lines table can be brought into view, and each title read in full in its tooltip.
TEST_F(Screens, EveryColumnOfTheLinesTableCanBeSeen) {
    top()->resize(room());
    settle();
    load(QStringLiteral(FIXTURE_DIR "/lines.fit"), 3);
    auto* table = top()->findChild<QTableView*>("linesTable");
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->model()->rowCount(), 0);
    settle();
    QHeaderView* header = table->horizontalHeader();
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(table->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
        if (c + 1 < table->model()->columnCount()) {
            EXPECT_EQ(header->sectionResizeMode(c), QHeaderView::Interactive);
        }
        table->scrollTo(table->model()->index(0, c));
        settle();
        const int x = table->columnViewportPosition(c);
        EXPECT_GE(x, 0);
        EXPECT_LE(x + std::min(table->columnWidth(c), table->viewport()->width()),
                  table->viewport()->width());
    }
}

TEST_F(Screens, TheDisplaySettingsComeBackAtTheNextStart) {
    // The font by its dialog, the plot mode and the map's settings as a user sets them.
    seam::queueFontAnswer({true, "DejaVu Sans", 1, 0x204080, 13});
    QTest::mouseClick(host::control_widget(panelhandle, PANEL_FONT), Qt::LeftButton);
    auto* mode = control<QComboBox>(PANEL_PLOTMODE);
    mode->setFocus();
    while (mode->currentIndex() < mode->count() - 1) QTest::keyClick(mode, Qt::Key_Down);
    const auto type = [](int id, const char* text) {
        auto* box = control<QAbstractSpinBox>(id);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    type(PANEL_SCALE, "2.5");
    type(PANEL_THRESHOLD, "50");
    QTest::mouseClick(control<QCheckBox>(PANEL_NORMALIZE), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>(PANEL_DA_NEG), Qt::LeftButton);
    const auto ints = [] {
        QList<int> v;
        for (int id : {PANEL_PLOTMODE, PANEL_NORMALIZE, PANEL_DA_NEG, PANEL_SIDE}) {
            int x = 0;
            GetCtrlVal(panelhandle, id, &x);
            v << x;
        }
        return v;
    };
    const QList<int> set = ints();
    ASSERT_EQ(set[0], 5);
    double scale = 0, threshold = 0;
    GetCtrlVal(panelhandle, PANEL_SCALE, &scale);
    GetCtrlVal(panelhandle, PANEL_THRESHOLD, &threshold);
    ASSERT_DOUBLE_EQ(scale, 2.5);
    ASSERT_DOUBLE_EQ(threshold, 50.0);

    // The next start begins where this one was left; a first start does not.
    restart(fresh_font);
    EXPECT_EQ(ints(), set);
    double s = 0, t = 0;
    GetCtrlVal(panelhandle, PANEL_SCALE, &s);
    GetCtrlVal(panelhandle, PANEL_THRESHOLD, &t);
    EXPECT_DOUBLE_EQ(s, 2.5);
    EXPECT_DOUBLE_EQ(t, 50.0);
    char face[RT_TYPEFACE_MAX] = {};
    int size = 0, bold = 0, color = 0;
    GetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_LABEL_FONT, face);
    GetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_XYNAME_POINT_SIZE, &size);
    GetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_XYLABEL_BOLD, &bold);
    GetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_XYNAME_COLOR, &color);
    EXPECT_STREQ(face, "DejaVu Sans");
    EXPECT_EQ(size, 13);
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(color, 0x204080);
    // The next font dialog starts from the kept choice.
    seam::queueFontAnswer({false, "", 0, 0, 10});
    QTest::mouseClick(host::control_widget(panelhandle, PANEL_FONT), Qt::LeftButton);
    EXPECT_EQ(seam::lastFontDialog().typeface, "DejaVu Sans");
    EXPECT_EQ(seam::lastFontDialog().size, 13);
    // The redraw of a listing draws with them: the map, its bubbles.
    load(QStringLiteral(FIXTURE_DIR "/lines.fit"), 3);
    EXPECT_GT(seam::ovalCount(panelhandle, PANEL_GRAPH), 0);

    restart([] { QFile::remove(inspect::settings_file()); });
    int first = -1;
    GetCtrlVal(panelhandle, PANEL_PLOTMODE, &first);
    EXPECT_EQ(first, 0);
}

// What cannot be a kept setting is passed over: the panel opens as at a first start, whatever the file says.
struct BadKept {
    const char* name;
    const char* text; // the settings file's content
};

class KeptGarbage : public Screens, public ::testing::WithParamInterface<BadKept> {};

TEST_P(KeptGarbage, OpensThePanelAsAtAFirstStart) {
    const auto values = [] {
        QList<double> v;
        for (int id : {PANEL_PLOTMODE, PANEL_SIDE, PANEL_NORMALIZE, PANEL_DA_NEG}) {
            int x = 0;
            GetCtrlVal(panelhandle, id, &x);
            v << x;
        }
        for (int id : {PANEL_SCALE, PANEL_FACTOR}) {
            double x = 0;
            GetCtrlVal(panelhandle, id, &x);
            v << x;
        }
        int size = 0;
        GetCtrlAttribute(panelhandle, PANEL_GRAPH, ATTR_XYLABEL_POINT_SIZE, &size);
        v << size;
        return v;
    };
    const QList<double> first = values();
    restart([] {
        QFile f(inspect::settings_file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().text);
    });
    EXPECT_EQ(values(), first);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, KeptGarbage,
    ::testing::Values(BadKept{"not_numbers", "[display]\nplot_mode=map\n[map]\nscale=big\nside=left\n"},
                      BadKept{"no_such_mode", "[display]\nplot_mode=7\n"},
                      BadKept{"out_of_range", "[map]\nscale=-5\nnormalize=9\nda_neg=-1\n"},
                      BadKept{"font_size_no_dialog_offers", "[display]\nfont=Sans\nfont_size=900\n"},
                      BadKept{"not_ini", "\x01\x02 not settings\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Opens the Preferences dialog by its shortcut, as a user does.
QDialog* open_preferences() {
    top()->activateWindow();
    QTest::keyClick(top(), Qt::Key_Comma, Qt::ControlModifier);
    settle();
    auto* dialog = top()->findChild<QDialog*>("preferencesDialog");
    if (dialog && !dialog->isVisible()) return nullptr;
    return dialog;
}

QCheckBox* preference(QDialog* dialog, const QString& text) {
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->text() == text) return box;
    ADD_FAILURE() << "no preference " << text.toStdString();
    return nullptr;
}

TEST_F(Screens, ThePreferencesDialogOpensFromTheEditMenuAndItsShortcut) {
    QMenuBar* bar = top()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* entry = top()->findChild<QAction*>("preferencesAction");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    bool in_edit = false;
    for (QAction* a : bar->actions())
        if (a->menu() && a->text().remove('&') == "Edit") in_edit = a->menu()->actions().contains(entry);
    EXPECT_TRUE(in_edit);
    QDialog* dialog = open_preferences();
    ASSERT_NE(dialog, nullptr);
    for (const char* text :
         {"Open a new listing on its last iteration, autoscaled", "Follow the last iteration while watching",
          "Keep the graph font, plot mode and map settings for the next start"}) {
        QCheckBox* box = preference(dialog, text);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked()) << text;
    }
    dialog->reject();
}

TEST_F(Screens, APreferenceChangesTheSettingAndWhatTheViewerDoes) {
    QTemporaryDir dir;
    const QString other = dir.filePath("other.fit");
    ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURE_DIR "/lines.fit"), other));
    QDialog* dialog = open_preferences();
    ASSERT_NE(dialog, nullptr);
    QCheckBox* last = preference(dialog, "Open a new listing on its last iteration, autoscaled");
    QCheckBox* follow = preference(dialog, "Follow the last iteration while watching");
    ASSERT_TRUE(last && follow);

    load(QStringLiteral(FIXTURE_DIR "/lines.fit"), 3);
    SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
    host::commit_control(panelhandle, PANEL_ITERATION);
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_FALSE(inspect::Settings().open_on_last_iteration());
    EXPECT_FALSE(top()->findChild<QAction*>("openOnLastIteration")->isChecked());
    load(other, 3);
    int iteration = 0;
    GetCtrlVal(panelhandle, PANEL_ITERATION, &iteration);
    EXPECT_EQ(iteration, 1);
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_TRUE(inspect::Settings().open_on_last_iteration());
    load(QStringLiteral(FIXTURE_DIR "/lines.fit"), 3);
    GetCtrlVal(panelhandle, PANEL_ITERATION, &iteration);
    EXPECT_EQ(iteration, 2);

    // The follow box on the panel is the same preference.
    auto* panel_follow = top()->findChild<QCheckBox*>("followCheck");
    ASSERT_NE(panel_follow, nullptr);
    QTest::mouseClick(follow, Qt::LeftButton);
    EXPECT_FALSE(panel_follow->isChecked());
    EXPECT_FALSE(inspect::Settings().follow_last_iteration());
    QTest::mouseClick(panel_follow, Qt::LeftButton);
    EXPECT_TRUE(follow->isChecked());
    EXPECT_TRUE(inspect::Settings().follow_last_iteration());

    // Not keeping the display settings: the next start is a first one for them.
    QTest::mouseClick(
        preference(dialog, "Keep the graph font, plot mode and map settings for the next start"),
        Qt::LeftButton);
    EXPECT_FALSE(inspect::Settings().keep_display_settings());
    dialog->reject();
    QTest::mouseClick(control<QCheckBox>(PANEL_NORMALIZE), Qt::LeftButton);
    int normalize = 0;
    GetCtrlVal(panelhandle, PANEL_NORMALIZE, &normalize);
    restart();
    int again = 0;
    GetCtrlVal(panelhandle, PANEL_NORMALIZE, &again);
    EXPECT_NE(again, normalize);
}

TEST(Preferences, AnotherPartAddsARowWithOneCall) {
    // As another part of the viewer adds its own preference.
    auto* editor = new QLineEdit;
    ASSERT_TRUE(inspect::add_preferences_row(panelhandle, "Another part", "A program", editor));
    QDialog* dialog = top()->findChild<QDialog*>("preferencesDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isAncestorOf(editor));
    // In a group of its own, after those already there, with its label beside it.
    QStringList groups;
    for (QGroupBox* g : dialog->findChildren<QGroupBox*>()) groups << g->title();
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups.back(), "Another part");
    EXPECT_TRUE(groups.contains("Opening listings"));
    auto* form = qobject_cast<QFormLayout*>(editor->parentWidget()->layout());
    ASSERT_NE(form, nullptr);
    auto* label = qobject_cast<QLabel*>(form->labelForField(editor));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "A program");
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    app_register_callbacks();
    if (!start_headless_panel(argv, {}, VORL_UIR)) return 1;
    inspect_attach(panelhandle);
    return RUN_ALL_TESTS();
}
