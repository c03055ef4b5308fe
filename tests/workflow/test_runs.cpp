// SPDX-License-Identifier: GPL-3.0-or-later
// The runs kept beside a listing, comparing with a run or another listing, an outside change kept as a
// run and a run's inputs restored, through the real window over listings the fitting program writes.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "env.h"
#include "fit_program.h"
#include "fit_views.h"
#include "hub.h"
#include "load_file.h"
#include "panel.h"
#include "runs.h"
#include "scan.h"
#include "seam.h"
#include "table_text.h"
#include "watching.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The records of a .lin file, and the file without record `n` (1-based).
std::vector<std::string> records(const fs::path& lin) {
    // getline drops the newline, so a record is the bare line. A last line without a newline still
    // counts, and a file that is missing or empty gives no records.
    std::istringstream in(bytes_of(lin));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

void remove_record(const fs::path& lin, std::size_t n) {
    std::vector<std::string> recs = records(lin);
    // n must lie between 1 and the number of records, since erasing at the end of a vector is
    // undefined. Removing record 10 erases index 9, and the record that was number 11 becomes
    // number 10.
    recs.erase(recs.begin() + static_cast<long>(n - 1));
    std::string text;
    for (const std::string& r : recs) text += r + "\n";
    write_bytes(lin, text);
}

// The last "NEW RMS ERROR=" figure of a listing, read from its text.
double last_rms_error(const fs::path& fit) {
    std::istringstream in(bytes_of(fit));
    // NaN marks a listing without a readable figure, which 0 could not do, as 0 might be a real
    // result.
    double last = std::nan("");
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("NEW RMS ERROR=");
        if (at == std::string::npos) continue;
        // The searched text is 14 characters long, so reading starts just after its equals sign.
        // Two numbers follow, the old error and then the new one; the second is kept, and later
        // lines overwrite earlier ones.
        std::istringstream figures(line.substr(at + 14));
        double old_rms = 0, new_rms = 0;
        if (figures >> old_rms >> new_rms) last = new_rms;
    }
    return last;
}

// A run folder in the runs folder's format: the inputs it read, what it wrote, and run.txt.
void keep_run(const fs::path& runs, const std::string& id, const fs::path& inputs, const fs::path& outputs,
              const std::string& status, const std::vector<std::string>& changes) {
    const fs::path dir = runs / id;
    // Creates the runs folder too if it is not there yet. copy_file throws when its target exists,
    // so an id can be used once per runs folder.
    fs::create_directories(dir);
    fs::copy_file(inputs / "csf.par", dir / "csf.par");
    fs::copy_file(inputs / "csf.lin", dir / "csf.lin");
    fs::copy_file(outputs / "csf.fit", dir / "csf.fit");
    fs::copy_file(outputs / "csf.var", dir / "csf.var");
    // The start time is cut out of the id, which must have the form of a folder stamp:
    // "20200101-090000" gives 2020-01-01T09:00:00Z. Position 8 is the dash and is skipped.
    std::string txt = "started: " + id.substr(0, 4) + "-" + id.substr(4, 2) + "-" + id.substr(6, 2) + "T" +
                      id.substr(9, 2) + ":" + id.substr(11, 2) + ":" + id.substr(13, 2) +
                      "Z\nseconds: 1\nstatus: " + status + "\nprogram: spfit\n";
    for (const std::string& c : changes) txt += "change: " + c + "\n";
    write_bytes(dir / "run.txt", txt);
}

// The record left out of the second run: line 10 of csf.lin.
constexpr std::size_t removed_record = 10;

// Fixture for tests that work on a temporary copy of the csf files. The window, the hub and the
// hooks are reached through free functions and are not members, so what a test changes there has
// to be undone in TearDown; the paths below belong to one test.
class Runs : public ::testing::Test {
  protected:
    void SetUp() override {
        seam::reset();
        // Messages are collected for seam::messages(), where the tests check that there are none
        // or read their text.
        seam::captureMessages(true);
        // Each test starts from the same iteration setting, whatever the one before it left on the
        // panel.
        SetCtrlVal(panelhandle, PANEL_ITERATION, 1);
    }
    void TearDown() override {
        if (inspect::hub()) inspect::hub()->comparison().set_on(false);
        // The hooks may hold lambdas that refer to a test's local variables, so they must be gone
        // before anything can call them after the test.
        inspect::runs_hooks() = {};
    }

    // Runs the program on csf, keeps its inputs and outputs in `first`, removes one record from the
    // copy's csf.lin and runs it again: the folder then holds the second run's files.
    void two_runs() {
        folder = fit_program::copy_inputs("csf");
        // ASSERT needs a function that returns void, which is why two_runs hands its results on
        // through the fields.
        ASSERT_FALSE(folder.empty());
        first = folder / "first";
        fs::create_directories(first);
        // The inputs are set aside before the run and the outputs after it. The second run writes
        // csf.fit and csf.var in the same folder, so the first ones would be lost without these
        // copies.
        fs::copy_file(folder / "csf.par", first / "csf.par");
        fs::copy_file(folder / "csf.lin", first / "csf.lin");
        ASSERT_EQ(fit_program::run(folder, "csf"), 0);
        fs::copy_file(folder / "csf.fit", first / "csf.fit");
        fs::copy_file(folder / "csf.var", first / "csf.var");
        // Read before the record is removed. The constant counts from 1, the vector from 0, so
        // record 10 is index 9.
        removed_text = records(folder / "csf.lin")[removed_record - 1];
        remove_record(folder / "csf.lin", removed_record);
        second_inputs = folder / "second";
        // Copied before the program starts, so these are the inputs the second run reads, whatever
        // it does to the files in the folder.
        fs::create_directories(second_inputs);
        fs::copy_file(folder / "csf.par", second_inputs / "csf.par");
        fs::copy_file(folder / "csf.lin", second_inputs / "csf.lin");
        ASSERT_EQ(fit_program::run(folder, "csf"), 0);
    }

    // The 3 is the same value the tests pass to scan_text, so that a listing scanned for checking
    // is read the same way as the one on show. Keep them equal.
    void load(const fs::path& fit) { env::load_with(3, fit.string()); }

    // Null while there is no keeper. The view is looked up again on each call, not stored in the
    // fixture.
    inspect::RunsView* runs_view() {
        return inspect::runs_keeper() ? inspect::runs_keeper()->view() : nullptr;
    }
    // Found by object name, so renaming the widget makes this null, as renaming an action does for
    // action() below.
    inspect::ComparisonView* comparison_view() {
        return env::window()->findChild<inspect::ComparisonView*>("comparisonView");
    }
    QAction* action(const char* name) { return env::window()->findChild<QAction*>(name); }

    // folder is the working copy and ends up with the second run's files; first holds the inputs
    // and outputs of the first run; second_inputs holds just csf.par and csf.lin as the second run
    // read them.
    fs::path folder, first, second_inputs;
    // The record taken out of csf.lin, kept so that the removed line can be checked against its
    // original text.
    std::string removed_text;
};

TEST_F(Runs, ShowsOneRowPerRunWithTheRmsErrorOfItsListing) {
    FIT_PROGRAM_OR_SKIP();
    two_runs();
    const fs::path runs = folder / "csf.runs";
    keep_run(runs, "20200101-090000", first, first, "0", {});
    // The second run's inputs and outputs come from different places: its outputs were left in the
    // working folder itself.
    keep_run(runs, "20200101-090100", second_inputs, folder, "0", {"line 10: removed"});
    load(folder / "csf.fit");

    inspect::RunsView* view = runs_view();
    ASSERT_NE(view, nullptr);
    QTableWidget* table = view->table();
    ASSERT_EQ(table->rowCount(), 2);
    // The expected errors are read straight from the listings' text, independently of the table
    // under test.
    const double rms[] = {last_rms_error(first / "csf.fit"), last_rms_error(folder / "csf.fit")};
    ASSERT_FALSE(std::isnan(rms[0]));
    ASSERT_NE(rms[0], rms[1]); // the two fits differ, so the rows tell them apart
    // The expected numbers of lines are the record counts of the two csf.lin files; the second is
    // one smaller because of the removed record.
    const int lines[] = {static_cast<int>(records(first / "csf.lin").size()),
                         static_cast<int>(records(folder / "csf.lin").size())};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        // The number stored with the cell is compared, so the check does not depend on how many
        // digits the cell's text shows.
        EXPECT_DOUBLE_EQ(table->item(r, inspect::RunsView::ColRms)->data(Qt::UserRole).toDouble(), rms[r]);
        EXPECT_EQ(table->item(r, inspect::RunsView::ColUsed)->text().toInt(), lines[r]);
        EXPECT_EQ(table->item(r, inspect::RunsView::ColStatus)->text(), "0");
    }
    EXPECT_EQ(table->item(1, inspect::RunsView::ColChanges)->text(), "line 10: removed");
    EXPECT_EQ(table->item(0, inspect::RunsView::ColChanges)->text(), "");
    // The plot: the RMS error of each run, by run.
    QCPGraph* g = view->plot()->graph(0);
    ASSERT_EQ(g->dataCount(), 2);
    for (int r = 0; r < 2; ++r) {
        // Runs are counted from 1 along the axis, so row 0 is drawn at 1 and row 1 at 2.
        EXPECT_DOUBLE_EQ(g->data()->at(r)->key, r + 1);
        EXPECT_DOUBLE_EQ(g->data()->at(r)->value, rms[r]);
    }

    // Compare with run… offers the runs; taking the first compares with its listing.
    env::answerModal<QInputDialog>([](QInputDialog* d) {
        d->setTextValue(d->comboBoxItems().front());
        d->accept();
    });
    ASSERT_NE(action("compareWithRunAction"), nullptr);
    action("compareWithRunAction")->trigger();
    const inspect::Comparison& c = inspect::hub()->comparison();
    ASSERT_NE(c.other(), nullptr);
    EXPECT_EQ(c.other()->title, "run 20200101-090000");
    EXPECT_EQ(c.other()->path, (runs / "20200101-090000" / "csf.fit").string());
}

TEST_F(Runs, ARunKeptWhileTheListingIsShownAppearsAndADoubleClickComparesWithIt) {
    FIT_PROGRAM_OR_SKIP();
    two_runs();
    load(folder / "csf.fit");
    inspect::RunsView* view = runs_view();
    // No csf.runs folder exists yet, so the row that appears later can only come from the one
    // moved in below.
    ASSERT_EQ(view->table()->rowCount(), 0);
    // Made elsewhere and moved in whole, as a run is written.
    const fs::path made = folder / "made";
    keep_run(made / "csf.runs", "20200101-090000", first, first, "0", {});
    // Both paths lie under the same temporary folder, so the rename makes the finished run appear
    // in one step. Building it in place would let the view see a run folder with some of its files
    // still to come.
    fs::rename(made / "csf.runs", folder / "csf.runs");
    // qWaitFor keeps handling events while it waits, which a plain sleep would not, so the window
    // can notice the new folder and fill the table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->table()->rowCount() == 1; }, env::waitMs));
    // Its tab in front, so that the table is laid out where the click lands.
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(w)) dock->raise();
    // Lets the raised tab take effect before the cell's position is asked for.
    QApplication::processEvents();
    ASSERT_TRUE(view->table()->isVisible());
    // visualItemRect gives viewport coordinates, so the clicks below are sent to the viewport and
    // not to the table.
    const QRect cell = view->table()->visualItemRect(view->table()->item(0, inspect::RunsView::ColRms));
    // A click selects the run, a second one makes the double click.
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->table()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(inspect::hub()->comparison().other(), nullptr);
    EXPECT_EQ(inspect::hub()->comparison().other()->title, "run 20200101-090000");
}

TEST_F(Runs, CompareWithAnotherListingPairsLinesAndParametersAndNamesTheRemovedLine) {
    FIT_PROGRAM_OR_SKIP();
    two_runs();
    load(folder / "csf.fit");
    const fs::path other = first / "csf.fit";
    // Queued before the trigger, so the file question finds its answer waiting.
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, other.string());
    ASSERT_NE(action("compareWithListingAction"), nullptr);
    action("compareWithListingAction")->trigger();
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    const inspect::Comparison& c = inspect::hub()->comparison();
    ASSERT_NE(c.other(), nullptr);
    ASSERT_TRUE(c.comparing());
    EXPECT_FALSE(c.other_is_itself());

    // The listings as the scan reads them, to check the pairing against.
    FitStore here, there;
    ASSERT_TRUE(scan_text(bytes_of(folder / "csf.fit"), 3, here).ok);
    ASSERT_TRUE(scan_text(bytes_of(other), 3, there).ok);
    // The last table of each listing is the one compared, as with the parameters and the RMS
    // errors further down.
    const FitTable& cur = here.tables.back();
    const FitTable& ref = there.tables.back();
    // The other listing is the first run, which still had record 10, so it is exactly one row
    // longer than the one shown.
    ASSERT_EQ(ref.rows, cur.rows + 1);

    inspect::ComparisonView* view = comparison_view();
    ASSERT_NE(view, nullptr);
    const inspect::LineDifferenceModel* lines = view->lines_model();
    // One row per pair plus one for the removed line: cur.rows + 1, which is ref.rows.
    ASSERT_EQ(lines->rowCount(), ref.rows);
    int removed = 0, paired = 0;
    for (int r = 0; r < lines->rowCount(); ++r) {
        const inspect::LineDifference& d = lines->row(r);
        SCOPED_TRACE(d.line);
        // The listing shown has no line that the first run lacked, so nothing may count as added.
        EXPECT_NE(d.change, inspect::LineChange::added);
        if (d.change == inspect::LineChange::removed) {
            ++removed;
            // Named by the reference's own line number: the record taken out of csf.lin.
            EXPECT_EQ(d.line, static_cast<int>(removed_record));
            // The number that follows the first 36 characters of the record is the one the listing
            // gives in mfs. stod stops at the first character that is not part of it, so the rest
            // of the record does not matter.
            EXPECT_DOUBLE_EQ(ref.mfs[static_cast<std::size_t>(d.ref_row)],
                             std::stod(removed_text.substr(36)));
            continue;
        }
        ++paired;
        // row counts in the listing shown, ref_row in the other one. With record 10 gone, the old
        // record 11 is now record 10, so matching by number would join different lines from there
        // on.
        const auto i = static_cast<std::size_t>(d.row), j = static_cast<std::size_t>(d.ref_row);
        EXPECT_EQ(d.line, cur.line_number(d.row));
        // A pair is right when the lines themselves agree, so the figure and the six quantum
        // number columns are compared, not the positions.
        EXPECT_EQ(cur.mfs[i], ref.mfs[j]);
        for (int p = 0; p < 6; ++p) EXPECT_EQ(cur.qn_run(p)[i], ref.qn_run(p)[j]);
        EXPECT_DOUBLE_EQ(d.d_residual, cur.res[i] - ref.res[j]);
        // The divisor is the uncertainty in the listing shown, not the reference's. Its absolute
        // value keeps the sign of the result that of the difference.
        EXPECT_DOUBLE_EQ(d.d_over_unc, (cur.res[i] - ref.res[j]) / std::fabs(cur.unc[i]));
    }
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(paired, cur.rows);
    EXPECT_TRUE(view->caption()->text().contains("1 removed")) << view->caption()->text().toStdString();
    // A copy names the removed line with its residual as the reference listing gave it.
    const QStringList copied = inspect::table_text(*view->lines(), '\t', true).split('\n');
    const auto removed_row = std::find_if(copied.begin(), copied.end(),
                                          [](const QString& l) { return l.contains("\tremoved\t"); });
    ASSERT_NE(removed_row, copied.end());
    EXPECT_TRUE(removed_row->startsWith(QString::number(removed_record) + "\t"))
        << removed_row->toStdString();
    // Record 10 is row 9 of the reference. The removed line has no residual in the listing shown,
    // so the copy must give the reference's.
    EXPECT_TRUE(removed_row->split('\t').contains(inspect::exact_text(ref.res[removed_record - 1])))
        << removed_row->toStdString();

    // Parameters paired by code, with the difference and the difference over this listing's error.
    const auto& cur_params = here.iterations[static_cast<std::size_t>(here.nblocks - 1)].params;
    const auto& ref_params = there.iterations[static_cast<std::size_t>(there.nblocks - 1)].params;
    QTableWidget* params = view->params();
    ASSERT_EQ(params->rowCount(), static_cast<int>(cur_params.size()));
    int compared = 0;
    for (int r = 0; r < params->rowCount(); ++r) {
        // Column 0 is the parameter code, column 4 the difference and column 5 the difference over
        // the error. The code is looked up in both scans, so the order of the rows does not
        // matter.
        const long long code = params->item(r, 0)->text().toLongLong();
        const FitParam* p = nullptr;
        const FitParam* q = nullptr;
        for (const FitParam& x : cur_params)
            if (x.code == code) p = &x;
        for (const FitParam& x : ref_params)
            if (x.code == code) q = &x;
        // Removing a line does not change which parameters are fitted, so each code must turn up
        // in both listings.
        ASSERT_TRUE(p && q) << code;
        const double diff = params->item(r, 4)->data(Qt::UserRole).toDouble();
        EXPECT_DOUBLE_EQ(diff, p->value - q->value) << code;
        // With an error of 0 there is no ratio to expect, so that parameter is checked for its
        // difference alone.
        if (p->error != 0) {
            EXPECT_DOUBLE_EQ(params->item(r, 5)->data(Qt::UserRole).toDouble(),
                             (p->value - q->value) / p->error);
            ++compared;
        }
    }
    // Guards against a loop that skipped each ratio because of zero errors and so checked none of
    // them.
    EXPECT_GT(compared, 0);
    // The RMS figures side by side.
    EXPECT_DOUBLE_EQ(view->figures()->item(0, 1)->data(Qt::UserRole).toDouble(),
                     last_rms_error(folder / "csf.fit"));
    EXPECT_DOUBLE_EQ(view->figures()->item(0, 2)->data(Qt::UserRole).toDouble(), last_rms_error(other));

    // The lines table's difference columns, named after the listing compared with, for every row.
    std::vector<inspect::ExtraLineColumn> columns;
    // The hub's list can hold other extra columns as well; the difference columns are picked out
    // by the capital delta, U+0394, that starts their titles.
    for (const inspect::ExtraLineColumn& c : inspect::hub()->lines_columns().columns())
        if (c.title.startsWith(QChar(0x0394))) columns.push_back(c);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_TRUE(columns[0].tip.contains("csf.fit")) << columns[0].tip.toStdString();
    for (int r = 0; r < lines->rowCount(); ++r) {
        const inspect::LineDifference& d = lines->row(r);
        // A removed line has a negative row, since it stands nowhere in the lines table and so has
        // no value to ask the column for.
        if (d.row < 0) continue;
        EXPECT_DOUBLE_EQ(columns[0].value(d.row), d.d_residual) << d.line;
    }
    // The reference's residuals drawn in grey under the residual plot, one point per row.
    ASSERT_NE(inspect::fit_views(), nullptr);
    ASSERT_NE(inspect::fit_views()->reference_plot(), nullptr);
    // The removed line is drawn too, so the count is the reference's number of rows and not that
    // of the listing shown.
    EXPECT_EQ(inspect::fit_views()->reference_plot()->dataCount(), ref.rows);
    EXPECT_TRUE(inspect::fit_views()->reference_plot()->name().startsWith("csf.fit"));
}

TEST_F(Runs, AFileThatIsNoListingIsNotComparedAndTheMessageNamesIt) {
    FIT_PROGRAM_OR_SKIP();
    two_runs();
    load(folder / "csf.fit");
    const fs::path lin = folder / "csf.lin";
    // csf.lin exists and can be opened, so the refusal has to come from its content and not from a
    // missing file.
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, lin.string());
    action("compareWithListingAction")->trigger();
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_NE(seam::messages().front().text.find(lin.string()), std::string::npos)
        << seam::messages().front().text;
    EXPECT_NE(seam::messages().front().text.find("could not be read: "), std::string::npos);
    // A failed comparison must leave none half set: no other listing is held, and comparing stays
    // off.
    EXPECT_EQ(inspect::hub()->comparison().other(), nullptr);
    EXPECT_FALSE(inspect::hub()->comparison().on());
    // What is shown stays.
    EXPECT_EQ(std::string(fitpath), (folder / "csf.fit").string());
}

TEST_F(Runs, ComparingAListingWithItselfSaysSo) {
    FIT_PROGRAM_OR_SKIP();
    two_runs();
    // The file shown, and another file with the same bytes.
    for (const fs::path& same : {folder / "csf.fit", first / "copy.fit"}) {
        SCOPED_TRACE(same.string());
        // The copy is made here, from the listing about to be loaded. Its path differs while its
        // bytes agree, so comparing paths alone would not recognise it.
        if (same.filename() == "copy.fit") fs::copy_file(folder / "csf.fit", same);
        load(folder / "csf.fit");
        ASSERT_TRUE(inspect::runs_keeper()->compare_with_file(QString::fromStdString(same.string())));
        EXPECT_TRUE(inspect::hub()->comparison().other_is_itself());
        EXPECT_TRUE(comparison_view()->caption()->text().contains("compared with itself"))
            << comparison_view()->caption()->text().toStdString();
        EXPECT_TRUE(inspect::fit_views()->compare_note()->text().contains("compared with itself"));
        // Switched off so that the next pass has to find out afresh that the listing is the same.
        inspect::hub()->comparison().set_on(false);
    }
    // Another listing is not itself.
    ASSERT_TRUE(
        inspect::runs_keeper()->compare_with_file(QString::fromStdString((first / "csf.fit").string())));
    // first/csf.fit lies beside copy.fit but comes from the first run, so its content differs and
    // the earlier answer must not stick.
    EXPECT_FALSE(inspect::hub()->comparison().other_is_itself());
}

TEST_F(Runs, AReloadOfAListingChangedOutsideIsKeptAsARun) {
    FIT_PROGRAM_OR_SKIP();
    folder = fit_program::copy_inputs("csf");
    ASSERT_EQ(fit_program::run(folder, "csf"), 0);
    load(folder / "csf.fit");
    const fs::path runs = folder / "csf.runs";
    // Counts the entries of the runs folder. The folder is created with the first kept run, and
    // directory_iterator throws on a missing path, hence the check.
    const auto count = [&] {
        return fs::exists(runs) ? std::distance(fs::directory_iterator(runs), fs::directory_iterator()) : 0;
    };
    // Read again unchanged: no run.
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    EXPECT_EQ(count(), 0);

    // While a run from fitlens goes on, its rewrite is not one from outside.
    remove_record(folder / "csf.lin", removed_record);
    // Stands in for a fit started from the window. The listing does change here, so it is this
    // hook alone that keeps the reload from adding a run.
    inspect::runs_hooks().fit_running = [] { return true; };
    ASSERT_EQ(fit_program::run(folder, "csf"), 0);
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    EXPECT_EQ(count(), 0);
    // Without this the hook would still report a running fit, and the outside run below would not
    // be kept either.
    inspect::runs_hooks() = {};

    // A run outside fitlens, then a reload.
    remove_record(folder / "csf.lin", 1);
    ASSERT_EQ(fit_program::run(folder, "csf"), 0);
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    ASSERT_EQ(count(), 1);
    // Taking the iterator's first entry is right only because the count was just found to be 1;
    // the order of a directory's entries is not defined.
    const fs::path run = fs::directory_iterator(runs)->path();
    for (const char* f : {"csf.fit", "csf.par", "csf.lin", "csf.var"}) {
        SCOPED_TRACE(f);
        // The inputs are kept along with the outputs, so a run made outside can be restored like
        // another.
        EXPECT_EQ(bytes_of(run / f), bytes_of(folder / f));
    }
    EXPECT_NE(bytes_of(run / "run.txt").find("status: outside\n"), std::string::npos);
    ASSERT_EQ(runs_view()->table()->rowCount(), 1);
    EXPECT_EQ(runs_view()->table()->item(0, inspect::RunsView::ColStatus)->text(), "outside");
    EXPECT_DOUBLE_EQ(runs_view()->table()->item(0, inspect::RunsView::ColRms)->data(Qt::UserRole).toDouble(),
                     last_rms_error(folder / "csf.fit"));
    // Read again unchanged: still the one run.
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    EXPECT_EQ(count(), 1);
}

TEST_F(Runs, AListingStillBeingWrittenIsKeptOnceItIsComplete) {
    FIT_PROGRAM_OR_SKIP();
    folder = fit_program::copy_inputs("csf");
    ASSERT_EQ(fit_program::run(folder, "csf"), 0);
    load(folder / "csf.fit");
    // Gives the second run a listing that differs from the one loaded, which a reload then sees as
    // an outside change.
    remove_record(folder / "csf.lin", removed_record);
    ASSERT_EQ(fit_program::run(folder, "csf"), 0);
    const std::string whole = bytes_of(folder / "csf.fit");
    // Cut where the program was still writing: the last line is not the title line again.
    write_bytes(folder / "csf.fit", whole.substr(0, whole.size() / 2));
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    ASSERT_TRUE(fit_incomplete);
    // Half a listing must not be kept as a run, although its change has already been seen by this
    // reload.
    EXPECT_FALSE(fs::exists(folder / "csf.runs"));
    write_bytes(folder / "csf.fit", whole);
    // The reload of the cut text must not use up the change: the completed listing still has to be
    // recognised as new and kept.
    QTest::mouseClick(env::sessionButton("reloadButton"), Qt::LeftButton);
    ASSERT_FALSE(fit_incomplete);
    ASSERT_TRUE(fs::exists(folder / "csf.runs"));
    const fs::path run = fs::directory_iterator(folder / "csf.runs")->path();
    // The copy must hold the full text, not the half that was there at the first reload.
    EXPECT_EQ(bytes_of(run / "csf.fit"), whole);
    seam::reset(); // the reload's word on the cut listing
}

TEST_F(Runs, RestoreThisRunsInputsPutsTheBytesBackAndKeepsTheCurrentOnes) {
    FIT_PROGRAM_OR_SKIP();
    two_runs();
    const fs::path runs = folder / "csf.runs";
    keep_run(runs, "20200101-090000", first, first, "0", {});
    load(folder / "csf.fit");
    // Taken before the restore, which overwrites both files; these bytes are later looked for in
    // the run that keeps them.
    const std::string par_now = bytes_of(folder / "csf.par"), lin_now = bytes_of(folder / "csf.lin");
    // If the inputs were the same, restoring would change nothing and the checks below would pass
    // without proving anything.
    ASSERT_NE(lin_now, bytes_of(first / "csf.lin"));

    // Pending line-list changes: cancelling the question changes nothing, discarding drops them.
    bool discarded = false;
    inspect::runs_hooks().pending_line_changes = [] { return QStringList{"line 3: uncertainty 0.0002"}; };
    // Refers to a local variable, which is fine while the test runs; TearDown empties the hooks
    // afterwards.
    inspect::runs_hooks().discard_line_changes = [&] { discarded = true; };
    inspect::RunsView* view = runs_view();
    ASSERT_EQ(view->table()->rowCount(), 1);
    // The restore button acts on the selected run, so a row has to be selected before it is
    // enabled.
    view->table()->selectRow(0);
    ASSERT_TRUE(view->restore_button()->isEnabled());
    // Cancel has to come first: Discard goes through with the restore, after which there would be
    // no untouched state left to check.
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::Discard}) {
        QString asked;
        // Set up anew in each pass and before the click, since the click opens the question.
        env::answerModal<QMessageBox>([&asked, answer](QMessageBox* box) {
            asked = box->text();
            box->button(answer)->click();
        });
        QTest::mouseClick(view->restore_button(), Qt::LeftButton);
        // The question must name the changes about to be lost. An empty text here also shows that
        // no question came up.
        EXPECT_TRUE(asked.contains("line 3: uncertainty 0.0002")) << asked.toStdString();
        if (answer == QMessageBox::Cancel) {
            EXPECT_FALSE(discarded);
            EXPECT_EQ(bytes_of(folder / "csf.lin"), lin_now);
            EXPECT_EQ(view->table()->rowCount(), 1);
        }
    }
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    EXPECT_TRUE(discarded);
    EXPECT_EQ(bytes_of(folder / "csf.par"), bytes_of(first / "csf.par"));
    EXPECT_EQ(bytes_of(folder / "csf.lin"), bytes_of(first / "csf.lin"));
    // The files it replaced, kept as a run after the one restored.
    ASSERT_EQ(view->table()->rowCount(), 2);
    // back() is the last row. The restored run carries a date in 2020, so the one kept just now
    // sorts after it.
    const QString kept = view->runs().back().folder;
    EXPECT_EQ(bytes_of(fs::path(kept.toStdString()) / "csf.par"), par_now);
    EXPECT_EQ(bytes_of(fs::path(kept.toStdString()) / "csf.lin"), lin_now);
    // The discarded changes were never in the files kept above, so the note is where the user can
    // still read what they were.
    EXPECT_TRUE(view->note()->text().contains("line 3: uncertainty 0.0002"));
}

} // namespace
