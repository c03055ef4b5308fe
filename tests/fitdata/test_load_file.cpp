// SPDX-License-Identifier: GPL-3.0-or-later
// The load callback through the run-time layer: dialog, panel counts, redraw request and refusals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "child.h"
#include "headless_panel.h"
#include "listing.h"
#include "load_file.h"
#include "panel.h"
#include "seam.h"
#include "store.h"

namespace {

const std::string fixtures = FITDATA_FIXTURES;

int redraws = 0;
int redraw(int panel, int control, int event, void*, int, int) {
    EXPECT_EQ(panel, panelhandle);
    EXPECT_EQ(control, PANEL_PLOTMODE);
    EXPECT_EQ(event, EVENT_COMMIT);
    ++redraws;
    return 0;
}

int get(int control) {
    int v = -12345;
    GetCtrlVal(panelhandle, control, &v);
    return v;
}

int max_iteration() {
    int v = -12345;
    GetCtrlAttribute(panelhandle, PANEL_ITERATION, ATTR_MAX_VALUE, &v);
    return v;
}

// Presses the panel's load button, as the user does.
void press_load(int result, const std::string& path) {
    seam::queueFileAnswer(result, path);
    QTest::mouseClick(seam::control_widget(panelhandle, PANEL_LOAD), Qt::LeftButton);
}

class LoadFile : public testing::Test {
  protected:
    void SetUp() override {
        seam::reset();
        seam::captureMessages(true);
        store_release();
        store_install(FitStore{});
        std::memset(fitpath, 0, sizeof fitpath);
        redraws = 0;
        load_redraw = redraw;
        SetCtrlVal(panelhandle, PANEL_NQN, 3);
        for (int c : {PANEL_NLINES, PANEL_NITER, PANEL_NPARAMS, PANEL_NLONG, PANEL_NSHORT})
            SetCtrlVal(panelhandle, c, -1);
        SetCtrlAttribute(panelhandle, PANEL_ITERATION, ATTR_MAX_VALUE, 99);
    }
};

TEST_F(LoadFile, LoadsListingIntoStoreAndPanel) {
    press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/small.fit");
    EXPECT_TRUE(seam::messages().empty());
    const seam::FileDialogCall& d = seam::lastFileDialog();
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.pattern, "*.fit");
    EXPECT_EQ(d.buttonLabel, VAL_OK_DONE_BUTTON);
    EXPECT_EQ(d.allowCancel, 1);
    EXPECT_EQ(get(PANEL_NLINES), 200);
    EXPECT_EQ(get(PANEL_NPARAMS), 3);
    EXPECT_EQ(get(PANEL_NITER), 2);
    EXPECT_EQ(max_iteration(), 2);
    EXPECT_EQ(get(PANEL_NLONG), 2);
    EXPECT_EQ(get(PANEL_NSHORT), 3);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(dqn, 3);
    EXPECT_EQ(nblocks, 2);
    ASSERT_NE(store_table(1), nullptr);
    EXPECT_EQ(store_table(1)->rows, 5);
    EXPECT_EQ(store_table(1)->mfs[2], 1012345.678);
    EXPECT_EQ(rms.at(0), 0.25);
    EXPECT_EQ(std::string(fitpath), fixtures + "/small.fit");
}

TEST_F(LoadFile, CrlfListingLoadsLikeLf) {
    press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/small.fit");
    std::vector<double> lf = tables.at(1).cfs;
    press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/small_crlf.fit");
    EXPECT_TRUE(seam::messages().empty());
    EXPECT_EQ(tables.at(1).cfs, lf);
    EXPECT_EQ(get(PANEL_NLONG), 2);
}

std::string status_text() {
    char text[1024] = "";
    GetCtrlVal(panelhandle, PANEL_STATUS, text, static_cast<int>(sizeof text));
    return text;
}

// A listing cut short (or still being written) is read up to its unfinished last line, and the status
// line says so; the complete listing says nothing of the kind.
TEST_F(LoadFile, IncompleteListingIsSaidInTheStatusLine) {
    const std::string whole = child::slurp(fixtures + "/small.fit");
    const std::string cut = "/tmp/fitlens-load-cut-" + std::to_string(getpid()) + ".fit";
    {
        std::ofstream out(cut, std::ios::binary);
        out << whole.substr(0, whole.find("  0.031250 MHz") + 6);
    }
    SetCtrlVal(panelhandle, PANEL_STATUS, "");
    press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/small.fit");
    EXPECT_EQ(status_text().find("incomplete"), std::string::npos) << status_text();
    press_load(VAL_EXISTING_FILE_SELECTED, cut);
    std::remove(cut.c_str());
    EXPECT_TRUE(seam::messages().empty());
    EXPECT_EQ(nblocks, 1);
    EXPECT_EQ(tables.at(1).rows, 5);
    const std::string status = status_text();
    EXPECT_NE(status.find(cut), std::string::npos) << status;
    EXPECT_NE(status.find("incomplete (cut, or still being written)"), std::string::npos) << status;
}

std::vector<std::string> load_notes; // what load_path handed to load_note

void take_load_note(const std::string& note) {
    load_notes.push_back(note);
}

// With the views attached the load hands its note over, and says that a complete listing has none, so
// that a note of an earlier load does not stay; the line is theirs.
TEST_F(LoadFile, WithALoadNoteHookTheNoteIsHandedOverNotWritten) {
    const std::string whole = child::slurp(fixtures + "/small.fit");
    const std::string cut = "/tmp/fitlens-load-note-" + std::to_string(getpid()) + ".fit";
    {
        std::ofstream out(cut, std::ios::binary);
        out << whole.substr(0, whole.find("  0.031250 MHz") + 6);
    }
    const std::string said = "\"" + cut +
                             "\" is incomplete (cut, or still being written): its unfinished last "
                             "line is not read";
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> handed;
    } cases[] = {
        {"complete", fixtures + "/small.fit", {""}},
        {"incomplete", cut, {said}},
    };
    for (const Case& c : cases) {
        load_notes.clear();
        SetCtrlVal(panelhandle, PANEL_STATUS, "untouched");
        load_note = take_load_note;
        press_load(VAL_EXISTING_FILE_SELECTED, c.path);
        load_note = nullptr;
        EXPECT_TRUE(seam::messages().empty()) << c.name;
        EXPECT_EQ(load_notes, c.handed) << c.name;
        EXPECT_EQ(status_text(), "untouched") << c.name;
    }
    std::remove(cut.c_str());
}

TEST_F(LoadFile, LoadingTwiceGivesTheSameStoreAndCounts) {
    press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/small.fit");
    std::vector<int> qn = tables.at(0).QN;
    std::vector<double> res = tables.at(1).res;
    press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/small.fit");
    EXPECT_EQ(tables.at(0).QN, qn);
    EXPECT_EQ(tables.at(1).res, res);
    EXPECT_EQ(get(PANEL_NITER), 2);
    EXPECT_EQ(redraws, 2);
}

TEST_F(LoadFile, OnlyTheCommitEventActs) {
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, fixtures + "/small.fit");
    load_file(panelhandle, PANEL_LOAD, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(seam::lastFileDialog().calls, 0);
    EXPECT_EQ(get(PANEL_NITER), -1);
}

// Every load checks the count it read with against the rows, and reads with the count it was given.
TEST_F(LoadFile, ChecksTheCountAgainstTheRowsAndKeepsIt) {
    static int seen_at_redraw = -1;
    load_redraw = [](int, int, int, void*, int, int) {
        seen_at_redraw = load_nqn_check.used; // written before the redraw that shows it
        return 0;
    };
    press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/small.fit");
    EXPECT_EQ(load_nqn_check.used, 3);
    EXPECT_EQ(load_nqn_check.rows.nqn, 3) << load_nqn_check.rows.reason;
    EXPECT_FALSE(load_nqn_check.misread());
    EXPECT_EQ(seen_at_redraw, 3);

    SetCtrlVal(panelhandle, PANEL_NQN, 4);
    press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/small.fit");
    EXPECT_TRUE(seam::messages().empty());
    EXPECT_EQ(load_nqn_check.used, 4);
    EXPECT_EQ(load_nqn_check.rows.nqn, 3);
    EXPECT_TRUE(load_nqn_check.misread());
    EXPECT_EQ(seen_at_redraw, 4);
    EXPECT_EQ(get(PANEL_NQN), 4);
    EXPECT_EQ(dqn, 4);

    // A refused load leaves the check of what is still shown.
    SetCtrlVal(panelhandle, PANEL_NQN, 3);
    press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/no_such.fit");
    EXPECT_EQ(seam::messages().size(), 1u);
    EXPECT_EQ(load_nqn_check.used, 4);
    EXPECT_TRUE(load_nqn_check.misread());

    // Rows that do not tell (their fields one place left of the program's) give no count, and nothing
    // to warn of.
    std::string shifted = listing::row({1, {1, 0, 1, 0}, 23456.789, 23456.779, 0.01});
    shifted.erase(6, 1);
    const std::string path = testing::TempDir() + "/fitlens-untold-" + std::to_string(getpid()) + ".fit";
    std::ofstream(path) << listing::join({"MADEUP", listing::header(1, 3, 1), listing::marker(), shifted,
                                          listing::rms_line(0.5), listing::sigma_line(1, 2.0, 1.0)});
    const LoadOutcome o = load_path(path.c_str(), 3);
    std::remove(path.c_str());
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(load_nqn_check.used, 3);
    EXPECT_EQ(load_nqn_check.rows.nqn, -1);
    EXPECT_NE(load_nqn_check.rows.reason.find("fits no count"), std::string::npos)
        << load_nqn_check.rows.reason;
    EXPECT_FALSE(load_nqn_check.misread());
}

// A refused or cancelled load leaves the store, the panel and fitpath as the last good load left them.
struct Refusal {
    const char* name;
    int result;
    std::string file;
    const char* phrase; // empty: no message at all
};

class LoadRefused : public LoadFile, public testing::WithParamInterface<Refusal> {
  protected:
    // Loads small.fit, then `file` with PANEL_NQN set to `nqn`, and checks that the second load
    // changed nothing and said so with `phrase` (empty: said nothing).
    void expect_refused(int result, const std::string& file, const std::string& phrase, int nqn = 5) {
        press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/small.fit");
        ASSERT_EQ(nblocks, 2);
        std::vector<double> mfs = tables.at(1).mfs;
        SetCtrlVal(panelhandle, PANEL_NQN, nqn);
        press_load(result, file);
        EXPECT_EQ(nblocks, 2);
        EXPECT_EQ(dqn, 3);
        EXPECT_EQ(tables.at(1).mfs, mfs);
        EXPECT_EQ(get(PANEL_NITER), 2);
        EXPECT_EQ(get(PANEL_NLINES), 200);
        EXPECT_EQ(get(PANEL_NLONG), 2);
        EXPECT_EQ(max_iteration(), 2);
        EXPECT_EQ(redraws, 1);
        EXPECT_EQ(std::string(fitpath), fixtures + "/small.fit");
        if (phrase.empty()) {
            EXPECT_TRUE(seam::messages().empty());
            return;
        }
        ASSERT_EQ(seam::messages().size(), 1u);
        const std::string& text = seam::messages()[0].text;
        EXPECT_NE(text.find(file), std::string::npos) << text;
        EXPECT_NE(text.find(phrase), std::string::npos) << text;
    }
};

TEST_P(LoadRefused, ChangesNothing) {
    const Refusal& r = GetParam();
    expect_refused(r.result, r.file, r.phrase);
}

// What is not a regular file is refused before it is opened: a FIFO would block the window in open and
// /dev/zero would never end.
TEST_F(LoadRefused, WhatIsNotARegularFileIsRefusedBeforeItIsOpened) {
    std::string dir = "/tmp/fitlens-load-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string fifo = dir + "/listing.fit";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string file;
        const char* phrase;
    } cases[] = {{fifo, "it is a FIFO (named pipe), not a regular file"},
                 {"/dev/zero", "it is a device, not a regular file"},
                 {dir, "it is a directory, not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        seam::reset();
        seam::captureMessages(true);
        redraws = 0;
        SetCtrlVal(panelhandle, PANEL_NQN, 3);
        expect_refused(VAL_EXISTING_FILE_SELECTED, c.file, c.phrase);
    }
    unlink(fifo.c_str());
    rmdir(dir.c_str());
}

// Running out of memory while reading is a refusal like any other: the message box, and the listing
// loaded before stays. Forced in a child process under an address-space limit with a listing whose
// table needs gigabytes (two million rows of 100 quantum numbers).
TEST_F(LoadRefused, RunningOutOfMemoryKeepsWhatWasLoaded) {
    if (child::under_asan) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    const std::string path = "/tmp/fitlens-load-huge-" + std::to_string(getpid()) + ".fit";
    {
        std::ofstream out(path, std::ios::binary);
        out << listing::out_of_memory_listing();
    }
    int code = child::in_child(
        [&] {
            expect_refused(VAL_EXISTING_FILE_SELECTED, path, "not enough memory to read it", 100);
            return HasFailure() ? 1 : 0;
        },
        512u << 20);
    std::remove(path.c_str());
    EXPECT_EQ(code, 0) << "the child's expectations failed (1) or it was killed (128+)";
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadRefused,
                         testing::Values(Refusal{"cancelled_dialog", VAL_NO_FILE_SELECTED, "", ""},
                                         Refusal{"missing_file", VAL_EXISTING_FILE_SELECTED,
                                                 fixtures + "/no_such.fit", "No such file or directory"},
                                         Refusal{"layout_of_1998", VAL_EXISTING_FILE_SELECTED,
                                                 fixtures + "/layout_1998.fit", "LINES REQUESTED ="},
                                         Refusal{"not_a_listing", VAL_EXISTING_FILE_SELECTED,
                                                 fixtures + "/../load_panel.ui",
                                                 "no \"LINES REQUESTED=\" line"}),
                         [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// A path that the real dialog returns but that does not fit the path buffer is not a cancel: the
// load says why nothing was loaded, and changes nothing.
TEST_F(LoadFile, ChosenPathTooLongForTheBufferIsRefusedWithAMessage) {
    press_load(VAL_EXISTING_FILE_SELECTED, fixtures + "/small.fit");
    ASSERT_EQ(nblocks, 2);
    std::string dir = "/tmp/fitlens-long-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // Each part fits a file name; the whole does not fit the buffer.
    const std::string chosen = dir + "/" + std::string(240, 'a') + ".fit";
    ASSERT_GE(chosen.size(), static_cast<std::size_t>(RT_PATH_MAX));
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(chosen));
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(seam::control_widget(panelhandle, PANEL_LOAD), Qt::LeftButton);
    ASSERT_EQ(seam::messages().size(), 1u);
    const std::string& text = seam::messages()[0].text;
    EXPECT_NE(text.find(chosen), std::string::npos) << text;
    EXPECT_NE(text.find("path longer than"), std::string::npos) << text;
    EXPECT_EQ(nblocks, 2);
    EXPECT_EQ(get(PANEL_NITER), 2);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(std::string(fitpath), fixtures + "/small.fit");
    rmdir(dir.c_str());
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    static const CallbackEntry table[] = {{"load_file", load_file}};
    if (!start_headless_panel(argv, table, FITDATA_LOAD_PANEL)) return 1;
    return RUN_ALL_TESTS();
}
