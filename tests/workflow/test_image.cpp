// SPDX-License-Identifier: GPL-3.0-or-later
// "Save image as…": PNG, SVG and PDF through the real dialogs, read back; replacing and failing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <qcustomplot.h>
#include <QDialogButtonBox>
#include <QDir>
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
            } else if (!a.size.isEmpty()) {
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
    ASSERT_TRUE(saveImage({path, 0, c.on_screen, c.typed, false}));
    if (c.on_screen) {
        ASSERT_FALSE(graphOnScreen.isEmpty()) << "the dialog offers no size on screen";
    }
    const QSize expected = c.on_screen ? graphOnScreen
                           : c.typed.isEmpty()
                               ? QSize(inspect::offered_image_width, inspect::offered_image_height)
                               : c.typed;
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
        QSvgRenderer svg(path);
        ASSERT_TRUE(svg.isValid());
        EXPECT_EQ(svg.defaultSize(), expected);
        const QString text = QString::fromUtf8(bytes);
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
        EXPECT_EQ(pdfPageSize(bytes), QSizeF(expected));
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
        EXPECT_TRUE(saveImage({path, 0, false, QSize(640, 400), false}));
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
    ASSERT_TRUE(saveImage({file("figure"), 1, false, QSize(300, 200), false}));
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
        ASSERT_TRUE(saveImage({path, 0, false, QSize(320, 200), true})) << name;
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
    ASSERT_TRUE(saveImage({file("graph.jpg"), 0, false, {}, false}));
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
