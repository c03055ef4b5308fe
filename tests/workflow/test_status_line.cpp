// SPDX-License-Identifier: GPL-3.0-or-later
// What the status line says when several things have a note for it at once: the redraw's and the
// axes' notes, a reload or drop, a long read, the count warning, an incomplete listing and the listing
// shown, through the real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "display.h"
#include "env.h"
#include "follow.h"
#include "load_file.h"
#include "panel.h"
#include "seam.h"
#include "status.h"

namespace {

const std::string twoQn = std::string(FIXTURE_DIR) + "/two_qn.fit";

// What a user does, or what happens to the window, between two looks at the status line.
enum class Step {
    load_good,     // a complete listing (three quantum numbers per state), fit.fit
    load_cut,      // fit.fit cut inside its last iteration's RMS line
    load_no_lines, // a listing whose header requests no lines
    load_misread,  // a listing whose rows fit two quantum numbers per state, read with three (unfinished)
    redraw_note,   // a redraw in the upper-quantum-number mode with a count the listing was not read with
    redraw_clean,  // a redraw that draws everything
    axes_note,     // an x range the graph cannot show, typed
    axes_clean,    // autoscale again
    drop_refused,  // a file that is not a listing dropped on the window
    drop_two,      // two files dropped, the first a good listing
    busy_start,    // a long read begins
    busy_end,      // and ends
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    // What the line says at the end: {path} is the listing loaded, {time} when it was loaded.
    std::string expected;
};

const std::string listingNote = "{path} — loaded {time}";
const std::string cutNote = "{path} — loaded {time}, incomplete (cut, or still being written)";
const std::string incompleteNote =
    "\"{path}\" is incomplete (cut, or still being written): its unfinished last line is not read";
const std::string noLinesNote =
    "{path} — loaded {time}: its header requests no lines, so nothing is drawn (the "
    "graph and the figures still show what was there before)";
const std::string redrawNote =
    "Quantum numbers per state is 2, but the listing was loaded with 3: load it again";
const std::string axesNote = "x range -1e+300 to 1e+300 cannot be shown: showing -1e+249 to 1e+249";
const std::string dropNote = "junk.fit was dropped but not loaded; fit.fit is still shown.";
const std::string busy_note = "Reading big.fit…";
const std::string warning = "Its rows fit 2 quantum numbers per state, not the 3 it was read with: the "
                            "quantum numbers shown are misread";

// The line with the path of the listing loaded as {path} and any time of day as {time}.
std::string general(QString line) {
    line.replace(QString::fromUtf8(fitpath), QStringLiteral("{path}"));
    line.replace(QRegularExpression(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"), QStringLiteral("{time}"));
    return line.toStdString();
}

// A listing the fitting program has finished: it ends with its title line again.
std::string finished(int iterations, int rows) {
    const std::string text = env::listing(iterations, rows, 1.0);
    return text + text.substr(0, text.find('\n') + 1);
}

class StatusLine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        seam::reset();
        seam::captureMessages(true);
        good = dir.filePath("fit.fit");
        env::writeFile(dir.filePath("junk.fit"), "not a fit listing\n");
        env::writeFile(dir.filePath("second.fit"), finished(2, 6));
        // As large as a long read, without the time to write one.
        QFile big(dir.filePath("big.fit"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(inspect::busy_bytes));
    }
    void TearDown() override { endBusy(); }
    void settings() {
        SetCtrlVal(panelhandle, PANEL_NQN, 3);
        SetCtrlVal(panelhandle, PANEL_PLOTMODE, 0);
        SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
        SetCtrlVal(panelhandle, PANEL_QN_A, 0);
        SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 1);
    }
    void load(const std::string& path, int nqn) { env::load_with(nqn, path); }
    void redraw() { Change_X(panelhandle, PANEL_PLOTMODE, EVENT_COMMIT, nullptr, 0, 0); }
    void axes() { change_axes(panelhandle, PANEL_AUTOSCALE, EVENT_COMMIT, nullptr, 0, 0); }
    void endBusy() {
        if (!busy) return;
        busy = false;
        load_progress(big().constData(), 0);
    }
    QByteArray big() const { return QFile::encodeName(dir.filePath("big.fit")); }
    void run(Step step) {
        switch (step) {
        case Step::load_good:
            env::writeFile(good, finished(2, 6));
            load(good.toStdString(), 3);
            ASSERT_FALSE(fit_incomplete);
            break;
        case Step::load_cut: {
            const std::string whole = finished(3, 6);
            const std::size_t rms = whole.rfind("MICROWAVE RMS =");
            env::writeFile(good, whole.substr(0, whole.find('.', rms) + 2));
            load(good.toStdString(), 3);
            ASSERT_TRUE(fit_incomplete);
            break;
        }
        case Step::load_no_lines:
            env::writeFile(good, finished(1, 0));
            load(good.toStdString(), 3);
            ASSERT_EQ(nlines, 0);
            ASSERT_FALSE(fit_incomplete);
            break;
        case Step::load_misread:
            load(twoQn, 3);
            break;
        case Step::redraw_note:
            SetCtrlVal(panelhandle, PANEL_NQN, 2);
            SetCtrlVal(panelhandle, PANEL_PLOTMODE, 3);
            redraw();
            break;
        case Step::redraw_clean:
            SetCtrlVal(panelhandle, PANEL_NQN, 3);
            SetCtrlVal(panelhandle, PANEL_PLOTMODE, 0);
            redraw();
            break;
        case Step::axes_note:
            SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 0);
            SetCtrlVal(panelhandle, PANEL_XMIN, -1e300);
            SetCtrlVal(panelhandle, PANEL_XMAX, 1e300);
            axes();
            break;
        case Step::axes_clean:
            SetCtrlVal(panelhandle, PANEL_AUTOSCALE, 1);
            axes();
            break;
        case Step::drop_refused:
            ASSERT_TRUE(env::drop_on(env::window(), {QUrl::fromLocalFile(dir.filePath("junk.fit"))}));
            ASSERT_EQ(seam::messages().size(), 1u);
            seam::reset();
            seam::captureMessages(true);
            break;
        case Step::drop_two:
            env::writeFile(good, finished(2, 6));
            ASSERT_TRUE(env::drop_on(
                env::window(), {QUrl::fromLocalFile(good), QUrl::fromLocalFile(dir.filePath("second.fit"))}));
            ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
            break;
        case Step::busy_start:
            ASSERT_NE(load_progress, nullptr);
            busy = true;
            load_progress(big().constData(), 1);
            break;
        case Step::busy_end:
            endBusy();
            break;
        }
    }
    QTemporaryDir dir;
    QString good;
    bool busy = false;
};

TEST_F(StatusLine, EachNoteInItsPlace) {
    using S = Step;
    const Case cases[] = {
        {"the listing when nothing else is said", {S::load_good}, listingNote},
        {"the redraw's note over the listing", {S::load_good, S::redraw_note}, redrawNote},
        {"the listing returns when the redraw has nothing to say",
         {S::load_good, S::redraw_note, S::redraw_clean},
         listingNote},
        {"the axes' note over the listing", {S::load_good, S::axes_note}, axesNote},
        {"the redraw's note, then the axes'",
         {S::load_good, S::redraw_note, S::axes_note},
         redrawNote + "; " + axesNote},
        {"the listing returns when the axes have nothing to say",
         {S::load_good, S::axes_note, S::axes_clean},
         listingNote},
        {"a drop's note over the listing", {S::load_good, S::drop_refused}, dropNote},
        {"a later drop's note over the redraw's", {S::load_good, S::redraw_note, S::drop_refused}, dropNote},
        {"a later redraw's note over a drop's", {S::load_good, S::drop_refused, S::redraw_note}, redrawNote},
        {"a redraw with nothing to say ends a drop's note",
         {S::load_good, S::drop_refused, S::redraw_clean},
         listingNote},
        {"axes with nothing to say keep a drop's note",
         {S::load_good, S::drop_refused, S::axes_clean},
         dropNote},
        {"an axes' note ends a drop's note", {S::load_good, S::drop_refused, S::axes_note}, axesNote},
        {"an axes' note after a drop brings the redraw's note back",
         {S::load_good, S::redraw_note, S::drop_refused, S::axes_note},
         redrawNote + "; " + axesNote},
        {"two files dropped",
         {S::load_good, S::drop_two},
         "2 files were dropped; only the first, fit.fit, is loaded."},
        {"the busy note over the listing", {S::load_good, S::busy_start}, busy_note},
        {"the busy note over the redraw's", {S::load_good, S::redraw_note, S::busy_start}, busy_note},
        {"the listing returns when the read ends", {S::load_good, S::busy_start, S::busy_end}, listingNote},
        {"a drop's note returns when the read ends",
         {S::load_good, S::drop_refused, S::busy_start, S::busy_end},
         dropNote},
        {"an incomplete listing: the listing, then what was not read",
         {S::load_cut},
         cutNote + "; " + incompleteNote},
        {"a redraw ends the note of what was not read", {S::load_cut, S::redraw_clean}, cutNote},
        {"the redraw's note over the listing of an incomplete one",
         {S::load_cut, S::redraw_note},
         redrawNote},
        {"the axes' note, then what was not read",
         {S::load_good, S::axes_note, S::load_cut},
         axesNote + "; " + incompleteNote},
        {"axes with nothing to say keep what was not read",
         {S::load_cut, S::axes_clean},
         cutNote + "; " + incompleteNote},
        {"a drop's note over an incomplete listing", {S::load_cut, S::drop_refused}, dropNote},
        {"a listing without lines", {S::load_no_lines}, noLinesNote},
        {"a listing without lines ends the redraw's note of the one before",
         {S::load_good, S::redraw_note, S::load_no_lines},
         noLinesNote},
        {"a listing without lines ends a drop's note",
         {S::load_good, S::drop_refused, S::load_no_lines},
         noLinesNote},
        {"the count warning first", {S::load_misread}, warning + "; " + cutNote + "; " + incompleteNote},
        {"the count warning before the redraw's note",
         {S::load_misread, S::redraw_note},
         warning + "; " + redrawNote},
        {"a drop's note alone while it stands",
         {S::load_misread, S::drop_refused},
         "junk.fit was dropped but not loaded; two_qn.fit is still shown."},
        {"the count warning returns with the next redraw",
         {S::load_misread, S::drop_refused, S::redraw_clean},
         warning + "; " + cutNote},
        {"the busy note over the count warning", {S::load_misread, S::busy_start}, busy_note},
        {"the count warning returns when the read ends",
         {S::load_misread, S::busy_start, S::busy_end},
         warning + "; " + cutNote + "; " + incompleteNote},
    };
    for (const Case& c : cases) {
        settings();
        for (Step step : c.steps) {
            run(step);
            if (HasFatalFailure()) return;
        }
        const QString line = QString::fromStdString(env::gets(PANEL_STATUS));
        EXPECT_EQ(general(line), c.expected) << c.name;
        // Nobody writes the line behind the back of the one that composes it.
        ASSERT_NE(inspect::status_line(), nullptr);
        EXPECT_EQ(inspect::status_line()->text(), line) << c.name;
        endBusy();
    }
    settings();
}

} // namespace

// Before the first listing the line says what to do, and only while it has nothing else to say.
TEST_F(StatusLine, TheEmptyWindowSaysWhatToDo) {
    using inspect::NoteSource;
    inspect::StatusLine* line = inspect::status_line();
    ASSERT_NE(line, nullptr);
    const std::string shown = fitpath;
    const NoteSource sources[] = {NoteSource::display, NoteSource::load,  NoteSource::follow,
                                  NoteSource::busy,    NoteSource::count, NoteSource::listing,
                                  NoteSource::lines};
    std::vector<QString> kept;
    for (NoteSource s : sources) kept.push_back(line->note(s));
    fitpath[0] = '\0';
    for (NoteSource s : sources) line->set_note(s, {});
    EXPECT_EQ(env::gets(PANEL_STATUS), "Open a fit listing (Ctrl+O) or drop one here");
    line->set_note(NoteSource::load, QStringLiteral("Cannot load \"x.fit\": cannot open it"));
    EXPECT_EQ(env::gets(PANEL_STATUS), "Cannot load \"x.fit\": cannot open it");
    std::snprintf(fitpath, sizeof fitpath, "%s", shown.c_str());
    for (std::size_t k = 0; k < kept.size(); ++k) line->set_note(sources[k], kept[k]);
}
