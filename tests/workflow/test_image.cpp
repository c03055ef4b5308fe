// SPDX-License-Identifier: GPL-3.0-or-later
// "Save image as…": PNG, SVG and PDF through the real dialogs, read back; replacing and failing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <qcustomplot.h>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTableView>
#include <QTest>
#include <QXmlStreamReader>

#include <string>

#include "env.h"
#include "host.h"
#include "image.h"
#include "panel.h"
#include "seam.h"

namespace {

struct Answer {
    QString path;       // typed into the file dialog's name field
    int filterDown = 0; // presses of Down on the file type list before typing
    bool on_screen = false;
    QSize size; // typed into the size dialog unless on_screen; empty keeps what it offers
    bool confirmReplace = false;
    QSizeF page;  // typed into the page size unless empty
    int unit = 0; // 0 mm, 1 inches
    int dpi = 0;  // typed unless 0
};

QSize graphOnScreen;

// Clicks "Save image as…" and answers the file dialog, the replace question and the size dialog as a
// user would. Returns whether each dialog came.
bool saveImage(const Answer& a) {
    bool fileSeen = false, sizeSeen = false;
    env::answerModal<QFileDialog>(
        [a](QFileDialog* d) {
            if (a.filterDown > 0) {
                auto* types = d->findChild<QComboBox*>("fileTypeCombo");
                ASSERT_NE(types, nullptr);
                for (int i = 0; i < a.filterDown; ++i) QTest::keyClick(types, Qt::Key_Down);
            }
            if (a.confirmReplace)
                env::answerModal<QMessageBox>([](QMessageBox* box) {
                    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                });
            env::acceptFileDialog(d, a.path);
        },
        &fileSeen);
    env::answerModal<QDialog>(
        [a](QDialog* d) {
            // The size on screen the dialog offers, as the user reads it.
            const QRegularExpression offered(QStringLiteral("(\\d+) × (\\d+)"));
            const auto m = offered.match(d->findChild<QRadioButton*>("screenSize")->text());
            graphOnScreen = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
            if (a.on_screen) {
                QTest::mouseClick(d->findChild<QRadioButton*>("screenSize"), Qt::LeftButton);
            } else if (!a.page.isEmpty()) {
                auto* unit = d->findChild<QComboBox*>("pageUnit");
                unit->setCurrentIndex(a.unit);
                for (auto [name, v] :
                     {std::pair{"pageWidth", a.page.width()}, {"pageHeight", a.page.height()}}) {
                    auto* spin = d->findChild<QDoubleSpinBox*>(name);
                    spin->selectAll();
                    QTest::keyClicks(spin, QString::number(v));
                }
                if (a.dpi > 0) {
                    auto* dpi = d->findChild<QSpinBox*>("imageDpi");
                    dpi->selectAll();
                    QTest::keyClicks(dpi, QString::number(a.dpi));
                }
            } else if (!a.size.isEmpty()) {
                QTest::mouseClick(d->findChild<QRadioButton*>("givenSize"), Qt::LeftButton);
                for (auto [name, v] :
                     {std::pair{"imageWidth", a.size.width()}, {"imageHeight", a.size.height()}}) {
                    auto* spin = d->findChild<QSpinBox*>(name);
                    spin->selectAll();
                    QTest::keyClicks(spin, QString::number(v));
                }
            }
            auto* box = d->findChild<QDialogButtonBox*>();
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        },
        &sizeSeen, "imageSizeDialog");
    QTest::mouseClick(env::sessionButton("saveImageButton"), Qt::LeftButton);
    return fileSeen && sizeSeen;
}

std::string attribute(int attr) {
    char text[RT_TYPEFACE_MAX] = "";
    GetCtrlAttribute(panelhandle, PANEL_GRAPH, attr, text);
    return text;
}

QString xmlEscaped(const std::string& s) {
    return QString::fromStdString(s).toHtmlEscaped();
}

// The width and height of the first page of a PDF, from its MediaBox.
QSizeF pdfPageSize(const QByteArray& pdf) {
    const QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    const auto m = box.match(QString::fromLatin1(pdf));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

class SaveImage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        seam::reset();
        env::loadThroughButton(FIXTURE_DIR "/two_iterations.fit");
        ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
        ASSERT_NE(env::sessionButton("saveImageButton"), nullptr);
    }
    QString file(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

struct FormatCase {
    const char* name;
    bool on_screen;
    QSize typed; // empty: the offered size
};

class SaveImageFormats : public SaveImage, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SaveImageFormats, WrittenAtTheChosenSizeAndReadBack) {
    // A typeface of its own shows that the image carries the graph's fonts.
    seam::queueFontAnswer({true, "DejaVu Serif", 1, 0x203040, 11});
    QTest::mouseClick(seam::control_widget(panelhandle, PANEL_FONT), Qt::LeftButton);
    ASSERT_EQ(attribute(ATTR_XYLABEL_FONT), "DejaVu Serif");

    const FormatCase& c = GetParam();
    const QString path = file(c.name);
    ASSERT_TRUE(saveImage({path, 0, c.on_screen, c.typed, false, {}, 0, 0}));
    if (c.on_screen) {
        ASSERT_FALSE(graphOnScreen.isEmpty()) << "the dialog offers no size on screen";
    }
    // Offered first: a page of 160 mm × 100 mm, at 300 dpi for PNG.
    const bool page = !c.on_screen && c.typed.isEmpty();
    const QSize expected = c.on_screen ? graphOnScreen : page ? QSize(1890, 1181) : c.typed;
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = out.readAll();
    ASSERT_GT(bytes.size(), 100);

    switch (*inspect::image_format_of(path)) {
    case inspect::ImageFormat::Png: {
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "png");
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), expected);
        // Not a blank page: the axes, their text and the markers are drawn in dark pixels.
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100;
        EXPECT_GT(dark, 200) << "the image looks empty";
        break;
    }
    case inspect::ImageFormat::Svg: {
        QXmlStreamReader xml(bytes);
        QString root;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && root.isEmpty())
                root = xml.name().toString();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(root, "svg");
        const QString text = QString::fromUtf8(bytes);
        QSvgRenderer svg(path);
        ASSERT_TRUE(svg.isValid());
        if (page) {
            // The page in millimetres, drawn in pixels of 96 per inch.
            EXPECT_TRUE(text.contains(R"(width="160mm" height="100mm")")) << text.left(600).toStdString();
            EXPECT_EQ(svg.viewBox(), QRect(0, 0, 605, 378));
        } else {
            EXPECT_EQ(svg.defaultSize(), expected);
        }
        // Vector text in the graph's typeface, with the axis names and without the graph's label.
        EXPECT_TRUE(text.contains("DejaVu Serif"));
        EXPECT_TRUE(text.contains(xmlEscaped(attribute(ATTR_XNAME)))) << attribute(ATTR_XNAME);
        EXPECT_TRUE(text.contains(xmlEscaped(attribute(ATTR_YNAME)))) << attribute(ATTR_YNAME);
        ASSERT_FALSE(attribute(ATTR_LABEL_TEXT).empty());
        EXPECT_FALSE(text.contains(">" + xmlEscaped(attribute(ATTR_LABEL_TEXT)) + "<"));
        break;
    }
    case inspect::ImageFormat::Pdf:
        EXPECT_TRUE(bytes.startsWith("%PDF-"));
        if (page) {
            const QSizeF points = pdfPageSize(bytes);
            // Qt's PDF writer gives the page in whole points.
            EXPECT_NEAR(points.width(), 160 / 25.4 * 72, 0.5);
            EXPECT_NEAR(points.height(), 100 / 25.4 * 72, 0.5);
        } else {
            EXPECT_EQ(pdfPageSize(bytes), QSizeF(expected));
        }
        EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
        break;
    }
    // Nothing but the image is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SaveImageFormats,
    ::testing::Values(FormatCase{"offered.png", false, {}}, FormatCase{"typed.png", false, QSize(640, 400)},
                      FormatCase{"screen.png", true, {}}, FormatCase{"offered.svg", false, {}},
                      FormatCase{"screen.svg", true, {}}, FormatCase{"offered.pdf", false, {}},
                      FormatCase{"typed.pdf", false, QSize(800, 500)}),
    [](const auto& info) { return QString(info.param.name).replace('.', '_').toStdString(); });

struct PageCase {
    const char* name;
    QSizeF page;
    int unit; // 0 mm, 1 inches
    int dpi;
    QSize pixels;
};

class SaveImagePages : public SaveImage, public ::testing::WithParamInterface<PageCase> {};

// A page in mm or inches at a resolution gives its pixels, and the PNG says that resolution, so that it
// prints at the page's size.
TEST_P(SaveImagePages, PixelsFromThePageAndItsResolution) {
    const PageCase& c = GetParam();
    const QString path = file("page.png");
    Answer a{path, 0, false, {}, false, c.page, c.unit, c.dpi};
    ASSERT_TRUE(saveImage(a));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    const QImage image(path);
    EXPECT_EQ(image.size(), c.pixels);
    EXPECT_EQ(image.dotsPerMeterX(), qRound(c.dpi / 25.4 * 1000));
    EXPECT_EQ(image.dotsPerMeterY(), qRound(c.dpi / 25.4 * 1000));
}

INSTANTIATE_TEST_SUITE_P(Pages, SaveImagePages,
                         ::testing::Values(PageCase{"mm300", {160, 100}, 0, 300, {1890, 1181}},
                                           PageCase{"mm600", {80, 50}, 0, 600, {1890, 1181}},
                                           PageCase{"inch150", {6.3, 3.94}, 1, 150, {945, 591}},
                                           PageCase{"mm72", {254, 127}, 0, 72, {720, 360}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Text has its size in points on the page: the same pixels for half the page hold text twice as large.
TEST_F(SaveImage, TextHasItsSizeInPointsOnThePage) {
    const auto darkRows = [this](QSizeF page, int dpi) {
        const QString path = file(QString("text%1.png").arg(dpi).toUtf8().constData());
        EXPECT_TRUE(saveImage({path, 0, false, {}, false, page, 0, dpi}));
        const QImage image(path);
        // The rows below the x axis's line hold its numbers and name: count the rows with dark pixels.
        int rows = 0;
        for (int y = image.height() * 3 / 4; y < image.height(); ++y) {
            bool dark = false;
            for (int x = image.width() / 4; x < image.width() * 3 / 4 && !dark; ++x)
                dark = qGray(image.pixel(x, y)) < 100;
            rows += dark;
        }
        return rows;
    };
    // A typeface of a known size, whatever an earlier test chose.
    seam::queueFontAnswer({true, "DejaVu Sans", 0, 0x000000, 10});
    QTest::mouseClick(seam::control_widget(panelhandle, PANEL_FONT), Qt::LeftButton);
    ASSERT_EQ(attribute(ATTR_XYLABEL_FONT), "DejaVu Sans");
    const int big = darkRows({80, 50}, 600), small = darkRows({160, 100}, 300);
    ASSERT_GT(small, 10);
    EXPECT_NEAR(double(big) / small, 2.0, 0.35) << big << " rows against " << small;
}

// The dotted grid of the screen is dotted in the SVG: its pens keep their dashes, flat-capped as the
// screen's hairline dots are (a square cap lengthens each dot by the line's width and closes the gaps).
TEST_F(SaveImage, TheSvgGridIsDottedAsOnScreen) {
    QCustomPlot* plot = host::graph_plot(panelhandle, PANEL_GRAPH);
    const QPen screen = plot->xAxis->grid()->pen();
    ASSERT_EQ(screen.style(), Qt::DotLine);
    for (const char* name : {"grid.svg", "screen.svg"}) {
        const QString path = file(name);
        ASSERT_TRUE(saveImage({path, 0, QString(name) == "screen.svg", {}, false, {}, 0, 0}));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        int gridLines = 0;
        QStringList dashes, caps;
        QString stroke, dash, cap;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const auto at = xml.attributes();
            if (xml.name() == QLatin1String("g")) {
                stroke = at.value("stroke").toString();
                dash = at.value("stroke-dasharray").toString();
                cap = at.value("stroke-linecap").toString();
            } else if ((xml.name() == QLatin1String("polyline") || xml.name() == QLatin1String("path")) &&
                       stroke == screen.color().name() && !dash.isEmpty()) {
                ++gridLines;
                dashes << dash;
                caps << cap;
            }
        }
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        ASSERT_GT(gridLines, 3) << name;
        dashes.removeDuplicates();
        caps.removeDuplicates();
        EXPECT_EQ(dashes, QStringList{"1,2"}) << name;
        EXPECT_EQ(caps, QStringList{"butt"}) << name;
    }
    // The screen keeps its pens.
    EXPECT_EQ(plot->xAxis->grid()->pen(), screen);
    EXPECT_EQ(plot->yAxis->grid()->pen(), screen);
}

// The views' marks in the two exports: the BMP shows what the redraw drew, without the selection
// ring, the marks of lines not used in the fit or the compare plot; "Save image as…" leaves out the
// selection alone.
TEST_F(SaveImage, TheBmpShowsTheRedrawAloneTheImageAllButTheSelection) {
    SetCtrlVal(panelhandle, PANEL_NQN, 3);
    env::loadThroughButton(FIXTURE_DIR "/not_used.fit");
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    SetCtrlVal(panelhandle, PANEL_ITERATION, 2);
    ASSERT_TRUE(host::commit_control(panelhandle, PANEL_ITERATION));
    QWidget* top = env::window();
    auto* marks = top->findChild<QCheckBox*>("markExcludedCheck");
    auto* compare = top->findChild<QCheckBox*>("compareCheck");
    auto* table = top->findChild<QTableView*>("linesTable");
    ASSERT_TRUE(marks && compare && table);
    ASSERT_TRUE(marks->isChecked());
    ASSERT_FALSE(compare->isChecked());
    QCustomPlot* plot = host::graph_plot(panelhandle, PANEL_GRAPH);
    int shot = 0;
    const auto bmp = [&] {
        const QString path = file(("export" + std::to_string(++shot) + ".bmp").c_str());
        seam::queueFileAnswer(VAL_NEW_FILE_SELECTED, path.toStdString());
        QTest::mouseClick(seam::control_widget(panelhandle, PANEL_EXPORT), Qt::LeftButton);
        return QImage(path);
    };
    const auto png = [&] {
        const QString path = file(("image" + std::to_string(++shot) + ".png").c_str());
        EXPECT_TRUE(saveImage({path, 0, false, QSize(640, 400), false, {}, 0, 0}));
        return QImage(path);
    };
    const auto on_screen = [&] {
        plot->replot();
        return plot->toPixmap(640, 400, 1.0).toImage();
    };
    const auto select = [&](bool on) {
        if (on) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(0, 1)).center());
        } else {
            QTest::keyClick(table, Qt::Key_Escape);
        }
        QTest::qWait(20);
    };
    // Nothing of the views on the graph.
    marks->setChecked(false);
    const QImage bmpPlain = bmp(), pngPlain = png(), screenPlain = on_screen();
    ASSERT_FALSE(bmpPlain.isNull());
    ASSERT_FALSE(pngPlain.isNull());

    // All of them: a selected line, the marks of the line not used in the fit, the reference iteration.
    marks->setChecked(true);
    QTest::mouseClick(compare, Qt::LeftButton);
    ASSERT_TRUE(compare->isChecked());
    const QImage screenMarks = on_screen();
    select(true);
    ASSERT_FALSE(table->selectionModel()->selectedRows().isEmpty());
    const QImage screenAll = on_screen();
    // The window shows them, so an image without them is not one that could not have had them.
    EXPECT_NE(screenMarks, screenPlain);
    EXPECT_NE(screenAll, screenMarks);

    EXPECT_EQ(bmp(), bmpPlain) << "the BMP export shows the views' marks";
    const QImage pngAll = png();
    EXPECT_NE(pngAll, pngPlain) << "the image lost the marks or the compare plot";
    select(false);
    EXPECT_EQ(png(), pngAll) << "the image shows the selection ring";
    // The window draws them again.
    select(true);
    EXPECT_EQ(on_screen(), screenAll);

    select(false);
    QTest::mouseClick(compare, Qt::LeftButton);
    EXPECT_FALSE(compare->isChecked());
    EXPECT_TRUE(seam::messages().empty()) << seam::messages().front().text;
}

TEST_F(SaveImage, ANameWithoutExtensionTakesTheChosenFilter) {
    // The filters are listed PNG, SVG, PDF: one step down is SVG.
    ASSERT_TRUE(saveImage({file("figure"), 1, false, QSize(300, 200), false, {}, 0, 0}));
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    QSvgRenderer svg(file("figure.svg"));
    EXPECT_TRUE(svg.isValid());
    EXPECT_EQ(svg.defaultSize(), QSize(300, 200));
}

TEST_F(SaveImage, AnExistingFileIsReplacedWhole) {
    for (const char* name : {"old.png", "old.svg", "old.pdf"}) {
        const QString path = file(name);
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(200000, 'x')); // longer than the new image: a leftover tail would show
        }
        ASSERT_TRUE(saveImage({path, 0, false, QSize(320, 200), true, {}, 0, 0})) << name;
        ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        EXPECT_FALSE(bytes.contains("xxxxxxxx")) << name;
        switch (*inspect::image_format_of(path)) {
        case inspect::ImageFormat::Png:
            EXPECT_EQ(QImage(path).size(), QSize(320, 200));
            break;
        case inspect::ImageFormat::Svg:
            EXPECT_EQ(QSvgRenderer(path).defaultSize(), QSize(320, 200));
            break;
        case inspect::ImageFormat::Pdf:
            EXPECT_EQ(pdfPageSize(bytes), QSizeF(320, 200));
            break;
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(SaveImage, AnUnknownExtensionIsRefusedWithTheReason) {
    ASSERT_TRUE(saveImage({file("graph.jpg"), 0, false, {}, false, {}, 0, 0}));
    ASSERT_EQ(seam::messages().size(), 1u);
    const std::string text = seam::messages().front().text;
    EXPECT_NE(text.find("graph.jpg"), std::string::npos) << text;
    EXPECT_NE(text.find(".png, .svg or .pdf"), std::string::npos) << text;
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(SaveImage, AFailedWriteSaysWhyAndLeavesNothing) {
    for (const char* name : {"missing/graph.png", "missing/graph.svg", "missing/graph.pdf"}) {
        const QString reason =
            inspect::write_graph_image(panelhandle, PANEL_GRAPH, file(name), QSize(100, 80));
        EXPECT_TRUE(reason.contains(file(name))) << reason.toStdString();
        EXPECT_TRUE(reason.contains("No such file or directory")) << reason.toStdString();
    }
    const QString tooBig =
        inspect::write_graph_image(panelhandle, PANEL_GRAPH, file("big.png"), QSize(20000, 100));
    EXPECT_TRUE(tooBig.contains("20000")) << tooBig.toStdString();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(SaveImage, CancellingEitherDialogWritesNothing) {
    bool seen = false;
    env::answerModal<QFileDialog>([](QFileDialog* d) { d->reject(); }, &seen);
    QTest::mouseClick(env::sessionButton("saveImageButton"), Qt::LeftButton);
    EXPECT_TRUE(seen);
    env::answerModal<QFileDialog>(
        [this](QFileDialog* d) {
            env::answerModal<QDialog>([](QDialog* size) { size->reject(); }, nullptr, "imageSizeDialog");
            env::acceptFileDialog(d, file("never.png"));
        },
        &seen);
    QTest::mouseClick(env::sessionButton("saveImageButton"), Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(seam::messages().empty());
}

} // namespace

namespace {

struct DialogCase {
    const char* button;
    int mode; // the plot mode shown
    const char* title;
    const char* name; // proposed after the listing's base name
};

class SaveDialogs : public ::testing::TestWithParam<DialogCase> {};

// Every save dialog says what it saves, starts in the listing's folder and proposes a name made of the
// listing's, the shown iteration and the plot mode.
TEST_P(SaveDialogs, SayWhatTheySaveStartBesideTheListingAndProposeAName) {
    const DialogCase& c = GetParam();
    QTemporaryDir dir;
    const QString listing = dir.filePath("asym run.fit");
    ASSERT_TRUE(QFile::copy(FIXTURE_DIR "/two_iterations.fit", listing));
    seam::reset();
    env::loadThroughButton(listing.toStdString());
    ASSERT_TRUE(seam::messages().empty()) << seam::messages().front().text;
    SetCtrlVal(panelhandle, PANEL_ITERATION, 2);
    ASSERT_TRUE(host::commit_control(panelhandle, PANEL_ITERATION));
    SetCtrlVal(panelhandle, PANEL_PLOTMODE, c.mode);
    ASSERT_TRUE(host::commit_control(panelhandle, PANEL_PLOTMODE));
    auto* button = env::window()->findChild<QPushButton*>(c.button);
    ASSERT_NE(button, nullptr) << c.button;
    seam::queueFileAnswer(VAL_NO_FILE_SELECTED, "");
    QTest::mouseClick(button, Qt::LeftButton);
    const seam::FileDialogCall& call = seam::lastFileDialog();
    ASSERT_EQ(call.calls, 2); // the load's, then the save's
    EXPECT_EQ(call.title, c.title);
    EXPECT_EQ(QDir(QString::fromStdString(call.directory)), QDir(dir.path()));
    EXPECT_EQ(call.pattern, std::string("asym run") + c.name);
    EXPECT_EQ(call.buttonLabel, VAL_SAVE_BUTTON);
    EXPECT_TRUE(seam::messages().empty());
    SetCtrlVal(panelhandle, PANEL_PLOTMODE, 0);
    host::commit_control(panelhandle, PANEL_PLOTMODE);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveDialogs,
    ::testing::Values(
        DialogCase{"saveLinesButton", 0, "Save lines as CSV", "-lines.csv"},
        DialogCase{"saveParametersButton", 0, "Save parameters as CSV", "-params.csv"},
        DialogCase{"saveDataButton", 0, "Save the plotted data as CSV", "-it2-data.csv"},
        DialogCase{"saveImageButton", 0, "Save the graph as an image (PNG, SVG or PDF)", "-it2-freq.png"},
        DialogCase{"saveImageButton", 3, "Save the graph as an image (PNG, SVG or PDF)", "-it2-qnA.png"},
        DialogCase{"saveImageButton", 5, "Save the graph as an image (PNG, SVG or PDF)", "-it2-map.png"}),
    [](const auto& info) { return std::string(info.param.button) + std::to_string(info.param.mode); });

} // namespace
