// SPDX-License-Identifier: GPL-3.0-or-later
// What the session-command tests share.
#include "env.h"

#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "load_file.h"
#include "panel.h"
#include "seam.h"

namespace env {

namespace {
// A QPointer turns null once its timer is deleted, so entries whose timer has already answered or
// given up stay in the list without dangling until dropAnswers clears it.
std::vector<QPointer<QTimer>> answers;
} // namespace

void keepAnswer(QTimer* timer) {
    answers.emplace_back(timer);
}

void dropAnswers() {
    for (const QPointer<QTimer>& t : answers)
        if (t) {
            // Stopped at once, because deleteLater acts only when an event loop next runs; a timer
            // still ticking until then could answer a dialog of the next test.
            t->stop();
            t->deleteLater();
        }
    answers.clear();
}

QWidget* window() {
    return seam::panelWidget(panelhandle);
}

QPushButton* sessionButton(const char* name) {
    return window()->findChild<QPushButton*>(name);
}

void loadThroughButton(const std::string& path) {
    seam::captureMessages(true);
    // The answer is queued before the click, since mouseClick delivers its events before it
    // returns and the load asks for its file during that call.
    seam::queueFileAnswer(VAL_EXISTING_FILE_SELECTED, path);
    QTest::mouseClick(seam::control_widget(panelhandle, PANEL_LOAD), Qt::LeftButton);
}

void acceptFileDialog(QFileDialog* dialog, const QString& path) {
    // These are the object names inside Qt's own file dialog; a native platform dialog has no such
    // children, and the assertions below would then fail.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(buttons, nullptr);
    // Set rather than typed: typing opens the name completer, which would take the click.
    name->setText(path);
    // button() gives null for a standard button the box does not hold, so a dialog that saves is
    // tried first and one that opens second.
    QPushButton* accept = buttons->button(QDialogButtonBox::Save);
    if (!accept) accept = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    QTest::mouseClick(accept, Qt::LeftButton);
}

std::string listing(int iterations, int rows, double scale) {
    std::string out = "TESTMOL  made-up listing for the session tests      Fri Dec 18 16:00:00 2026\n";
    char line[256];
    std::snprintf(line, sizeof line,
                  "LINES REQUESTED=%5d NUMBER OF PARAMETERS=  3 NUMBER OF ITERATIONS=%3d\n", rows,
                  iterations);
    out += line;
    out += "  MARQUARDT PARAMETER =0.0000E+000 max (OBS-CALC)/ERROR =1.0000E+007\n";
    for (int b = 1; b <= iterations; ++b) {
        out += "                                        EXP.FREQ.  -  CALC.FREQ. -   DIFF.  - EXP.ERR.- "
               "EST.ERR.-AVG. CALC.FREQ. -  DIFF. - WT.\n";
        for (int i = 0; i < rows; ++i) {
            // n cycles through 2 to 8 and ka through 0 to 2. Row i = 4 gives n = 6, ka = 1, kc =
            // 5, printed as 6 1 5 for the upper state and 5 1 4 for the lower.
            const int n = 2 + i % 7, ka = i % 3, kc = n - ka;
            const double mfs = 10000.0 + 1000.0 * i;
            // The bracket runs through -1.5, -0.5, 0.5, 1.5, 2.5, so no residual is zero unless
            // scale is. With scale 1, row 0 has -0.0015 in iteration 1 and -0.003 in iteration 2,
            // which tells the blocks apart.
            const double res = scale * 0.001 * ((i % 5) - 2 + 0.5) * b;
            // Rows i = 3, 7, 11 and so on carry a negative uncertainty, smaller in size than that
            // of the others.
            const double unc = i % 4 == 3 ? -0.002 : 0.02;
            // The empty string padded to 21 fills the columns between the six quantum numbers and
            // the frequencies. The calculated value is mfs - res, so the difference column agrees
            // with the two frequencies before it.
            std::snprintf(line, sizeof line, "%5d:%3d%3d%3d%3d%3d%3d%21s%13.5f%14.5f%10.5f%10.5f%10.5f\n",
                          i + 1, n, ka, kc, n - 1, ka, kc - 1, "", mfs, mfs - res, res, unc, 0.0);
            out += line;
        }
        // The RMS figures follow from scale and b and are not computed from the rows above: scale
        // 1 in iteration 3 prints 0.030000 here and 3.00000 twice in the line below.
        std::snprintf(line, sizeof line, " MICROWAVE RMS = %15.6f MHz, IR RMS =        0.00000\n",
                      scale * b / 100);
        out += line;
        std::snprintf(line, sizeof line, " END OF ITERATION %2d OLD, NEW RMS ERROR=%14.5f %15.5f\n", b,
                      scale * b, scale * b);
        out += line;
    }
    return out;
}

void writeFile(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
}

bool drop_on(QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    // constFirst needs a list that is not empty, so a drag without URLs carries an empty text
    // instead.
    mime.setText(urls.isEmpty() ? QString() : urls.constFirst().toString());
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the drag gets no drop, so a refusal here already counts as a refused
    // drop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

void load_with(int nqn, const std::string& path) {
    SetCtrlVal(panelhandle, PANEL_NQN, nqn);
    loadThroughButton(path);
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    // Catches a load that raised no message yet left another listing shown.
    ASSERT_EQ(std::string(fitpath), path);
}

} // namespace env
