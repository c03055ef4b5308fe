// SPDX-License-Identifier: GPL-3.0-or-later
// The graph as PNG, SVG or PDF, rendered as the BMP export renders it.
#include "image.h"

#include "host.h"
#include "marks.h"
#include "panel.h"
#include "render.h"
#include "save.h"

#include <QBuffer>
#include <QComboBox>
#include <qcustomplot.h>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <vector>

namespace inspect {
namespace {

// image_pixels is held to this for each format, so a 2000 mm wide page at 300 dpi (23622 pixels)
// is refused as an SVG or PDF too, although those drawings don't use the resolution.
constexpr int max_side = 16384;  // the BMP export's limit too
constexpr double layoutDpi = 96; // the pixels a graph is laid out in, as on screen
constexpr double mmPerInch = 25.4;

// Draws the plot laid out at `layout` onto `painter`, whose device is `device` pixels: text in points and
// lines keep their size on the page whatever its resolution.
void paint_plot(QCustomPlot& plot, QCPPainter& painter, QSize layout, QSize device, bool vector) {
    // Each setMode call adds its flag to those already set. Without caching, the tick labels are
    // painted directly instead of being copied from pixmaps made for the screen.
    painter.setMode(QCPPainter::pmNoCaching);
    // A hairline would vanish at print resolution: a cosmetic pen becomes one layout pixel wide, as on
    // screen.
    if (vector || device != layout) painter.setMode(QCPPainter::pmNonCosmetic);
    // Tells QCustomPlot that the target is a drawing, so that it leaves out adjustments meant only
    // for pixels.
    if (vector) painter.setMode(QCPPainter::pmVectorized);
    // A 160 × 100 mm page at 300 dpi is laid out at 605 × 378 and drawn on 1890 × 1181, a factor
    // of about 3.12. The two directions are scaled separately because each side was rounded on its
    // own. An SVG passes the same size twice and is not scaled.
    if (device != layout) {
        painter.scale(double(device.width()) / layout.width(), double(device.height()) / layout.height());
    }
    // toPainter lays the plot out at the given size for this one drawing and then restores its
    // viewport, so the plot on screen keeps its size.
    plot.toPainter(&painter, layout.width(), layout.height());
}

// Like the other two writers, returns an empty string on success and otherwise the reason, without
// the path.
QString write_png(QCustomPlot& plot, const QString& path, const ImageSize& size) {
    const QSize pixels = image_pixels(size), layout = layout_size(size);
    // A side may reach 16384 pixels; at four bytes a pixel a square of that size needs 1 GiB.
    // QImage reports a failed allocation as a null image, which must be caught before anything is
    // painted.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return QStringLiteral("the graph could not be rendered at that size");
    // A new QImage holds uninitialised memory, so it needs a background before the plot is drawn
    // over it.
    image.fill(Qt::white);
    const auto perMetre = [](double dpi) { return qRound(dpi / mmPerInch * 1000); };
    // Points are laid out at 96 per inch; the file then says the page's resolution, so that it prints at
    // the page's size.
    image.setDotsPerMeterX(perMetre(layoutDpi));
    // Must be set before the painter begins, as Qt turns point sizes into pixels by the device's
    // resolution. At 300 dpi the text would be enlarged once here and again by the scale in
    // paint_plot.
    image.setDotsPerMeterY(perMetre(layoutDpi));
    {
        // The painter lives in its own block so that it has let go of the image before the
        // resolution changes and the image is encoded.
        QCPPainter painter;
        if (!painter.begin(&image)) return QStringLiteral("the graph could not be rendered at that size");
        paint_plot(plot, painter, layout, pixels, false);
        painter.end();
    }
    // Only the stated resolution changes here, not the pixels: 300 dpi is written as 11811 pixels
    // per metre. Without a page the file keeps 96 dpi.
    if (!size.page_mm.isEmpty()) {
        image.setDotsPerMeterX(perMetre(size.dpi));
        image.setDotsPerMeterY(perMetre(size.dpi));
    }
    // Encoding goes to memory first, so a failure of the encoder returns before the file at `path`
    // is touched.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "png");
    if (!writer.write(image)) return writer.errorString();
    return write_whole_file(path, encoded.data());
}

// The screen draws the dotted grid as a hairline, whose dots have no caps. In an image the pens have
// a width, and Qt's square cap lengthens each dot by that width, closing the gaps: a dotted grid reads
// as solid in an SVG or PDF viewer and at print size. While an image is written the grid's dashed pens
// are flat-capped, so it has the screen's dots.
class FlatGridDashes {
  public:
    // Covers the axes of the plot's main axis rect. The three pens of each grid are stored before
    // they are replaced, since the destructor restores exactly these copies.
    explicit FlatGridDashes(QCustomPlot& plot) {
        for (QCPAxis* axis : plot.axisRect()->axes()) {
            QCPGrid* grid = axis->grid();
            kept_.push_back({grid, grid->pen(), grid->subGridPen(), grid->zeroLinePen()});
            grid->setPen(flat(grid->pen()));
            grid->setSubGridPen(flat(grid->subGridPen()));
            grid->setZeroLinePen(flat(grid->zeroLinePen()));
        }
    }
    // Runs on each way out of the scope, so the screen gets its pens back after a failed write
    // too. The plot and its grids must still exist then.
    ~FlatGridDashes() {
        for (const Kept& k : kept_) {
            k.grid->setPen(k.pen);
            k.grid->setSubGridPen(k.sub);
            k.grid->setZeroLinePen(k.zero);
        }
    }
    // A copy would put the stored pens back a second time, possibly while the other object still
    // needs the flat ones.
    FlatGridDashes(const FlatGridDashes&) = delete;
    FlatGridDashes& operator=(const FlatGridDashes&) = delete;

  private:
    // Works on its own copy of the pen. Solid lines and absent ones have no gaps to keep open and
    // come back unchanged.
    static QPen flat(QPen pen) {
        if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen) pen.setCapStyle(Qt::FlatCap);
        return pen;
    }
    struct Kept {
        // Belongs to its axis; it is only borrowed for the life of the FlatGridDashes object.
        QCPGrid* grid;
        QPen pen, sub, zero;
    };
    std::vector<Kept> kept_;
};

QString svgLength(double mm) {
    return QString::number(mm, 'g', 6) + QStringLiteral("mm");
}

QString write_svg(QCustomPlot& plot, const QString& path, const ImageSize& size) {
    const QSize layout = layout_size(size);
    QBuffer drawing;
    drawing.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&drawing);
    svg.setSize(layout);
    // The view box equals the layout, so one unit of the drawing is one layout pixel. It stays as
    // it is when the width and height are rewritten below, and a viewer then fits the drawing to
    // the page.
    svg.setViewBox(QRect(QPoint(0, 0), layout));
    svg.setResolution(int(layoutDpi));
    svg.setTitle(QStringLiteral("fitlens graph"));
    QCPPainter painter;
    if (!painter.begin(&svg)) return QStringLiteral("the SVG drawing could not be started");
    paint_plot(plot, painter, layout, layout, true);
    // QSvgGenerator writes its output when painting ends, so the buffer may be read only after
    // this.
    painter.end();
    // The generator gives the drawing's size in millimetres rounded from its pixels: a page has its own
    // size, and pixels are the size asked for, whatever resolution a reader assumes.
    const QString width =
        size.page_mm.isEmpty() ? QString::number(layout.width()) : svgLength(size.page_mm.width());
    const QString height =
        size.page_mm.isEmpty() ? QString::number(layout.height()) : svgLength(size.page_mm.height());
    QByteArray bytes = drawing.data();
    const qsizetype head = bytes.indexOf("<svg");
    const qsizetype head_end = head < 0 ? -1 : bytes.indexOf('>', head);
    // Both positions are -1 when no opening tag is found; the drawing is then written as
    // generated.
    if (head_end > head) {
        QString tag = QString::fromUtf8(bytes.mid(head, head_end - head));
        // The search is confined to the opening svg tag: in the rest of the drawing this pattern
        // would also match the end of stroke-width="…". A 160 mm page is laid out at 605 pixels,
        // which is 160.07 mm; the tag gets 160mm.
        tag.replace(QRegularExpression(QStringLiteral(R"(\bwidth="[^"]*")")),
                    QStringLiteral("width=\"%1\"").arg(width));
        tag.replace(QRegularExpression(QStringLiteral(R"(\bheight="[^"]*")")),
                    QStringLiteral("height=\"%1\"").arg(height));
        bytes.replace(head, head_end - head, tag.toUtf8());
    }
    return write_whole_file(path, bytes);
}

QString write_pdf(QCustomPlot& plot, const QString& path, const ImageSize& size) {
    const QSize layout = layout_size(size);
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    {
        // The block ends the writer's life before the buffer is read, so the document is complete
        // by then.
        QPdfWriter pdf(&document);
        pdf.setCreator(QStringLiteral("fitlens"));
        pdf.setTitle(QStringLiteral("fitlens graph"));
        // A page in millimetres, or the pixels asked for as points.
        const QPageSize page =
            size.page_mm.isEmpty()
                ? QPageSize(QSizeF(size.pixels), QPageSize::Point, QString(), QPageSize::ExactMatch)
                : QPageSize(size.page_mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        // ExactMatch keeps Qt from replacing the size by a standard paper size close to it.
        // Without margins the writer's width and height are those of the whole page.
        pdf.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        // At 72 dpi one device pixel is one point, so a graph of 1900 × 1200 pixels fills a page
        // of 1900 × 1200 points. A page in millimetres uses the layout's own 96 dpi.
        pdf.setResolution(size.page_mm.isEmpty() ? 72 : int(layoutDpi));
        QCPPainter painter;
        if (!painter.begin(&pdf)) return QStringLiteral("the PDF writer could not be started");
        // Takes the size from the writer, whose rounding of the page may differ from that of
        // layout_size; paint_plot scales away the difference.
        paint_plot(plot, painter, layout, QSize(pdf.width(), pdf.height()), true);
        painter.end();
    }
    return write_whole_file(path, document.data());
}

enum class Choice { page, pixels, screen };

// Asks for the size: a page in mm or inches with a resolution (offered first), pixels, or the graph's
// size on screen.
class SizeDialog : public QDialog {
  public:
    SizeDialog(QSize on_screen, QWidget* parent) : QDialog(parent) {
        setObjectName("imageSizeDialog");
        setWindowTitle(tr("Image size"));
        page.setText(tr("&Page:"));
        page.setObjectName("pageSize");
        page.setToolTip(
            tr("The size the figure has in print; its text has the graph's sizes in points on it"));
        given.setText(tr("&Pixels:"));
        given.setObjectName("givenSize");
        screen.setText(tr("Size on s&creen: %1 × %2").arg(on_screen.width()).arg(on_screen.height()));
        screen.setObjectName("screenSize");
        pageWidth.setObjectName("pageWidth");
        pageHeight.setObjectName("pageHeight");
        unit.setObjectName("pageUnit");
        dpi.setObjectName("imageDpi");
        unit.addItem(tr("mm"));
        unit.addItem(tr("in"));
        for (QDoubleSpinBox* s : {&pageWidth, &pageHeight}) {
            s->setDecimals(1);
            // The range comes before the value: a new spin box ends at 99.99 and would cut the
            // offered 160 mm short. The same holds for the whole-number boxes below.
            s->setRange(1, 2000);
        }
        pageWidth.setValue(offeredPageWidthMm);
        pageHeight.setValue(offeredPageHeightMm);
        pageWidth.setToolTip(tr("Width of the page"));
        pageHeight.setToolTip(tr("Height of the page"));
        dpi.setRange(30, 2400);
        dpi.setValue(offeredDpi);
        dpi.setSuffix(tr(" dpi"));
        dpi.setToolTip(tr("Pixels per inch of a PNG; SVG and PDF are drawings of the page"));
        width.setObjectName("imageWidth");
        height.setObjectName("imageHeight");
        for (QSpinBox* s : {&width, &height}) s->setRange(1, max_side);
        width.setValue(offered_image_width);
        height.setValue(offered_image_height);
        width.setSuffix(tr(" wide"));
        height.setSuffix(tr(" high"));
        width.setToolTip(tr("Width of the image in pixels (points for PDF)"));
        height.setToolTip(tr("Height of the image in pixels (points for PDF)"));
        // The three buttons exclude one another because the layouts give them the same parent,
        // this dialog, although they stand in different rows.
        page.setChecked(true);
        auto* pageRow = new QHBoxLayout;
        pageRow->addWidget(&page);
        pageRow->addWidget(&pageWidth);
        pageRow->addWidget(new QLabel(QStringLiteral("×")));
        pageRow->addWidget(&pageHeight);
        pageRow->addWidget(&unit);
        pageRow->addWidget(new QLabel(tr("at")));
        pageRow->addWidget(&dpi);
        auto* row = new QHBoxLayout;
        row->addWidget(&given);
        row->addWidget(&width);
        row->addWidget(new QLabel(QStringLiteral("×")));
        row->addWidget(&height);
        row->addStretch(1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(pageRow);
        layout->addLayout(row);
        auto* screenRow = new QHBoxLayout;
        screenRow->addWidget(&screen);
        screenRow->addStretch(1);
        layout->addLayout(screenRow);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Connecting two of the buttons is enough: choosing the screen size switches one of them
        // off, which runs this as well. The first call below sets the state at opening.
        const auto enable = [this] {
            for (QWidget* w : std::initializer_list<QWidget*>{&pageWidth, &pageHeight, &unit, &dpi})
                w->setEnabled(page.isChecked());
            width.setEnabled(given.isChecked());
            height.setEnabled(given.isChecked());
        };
        connect(&page, &QRadioButton::toggled, this, enable);
        connect(&given, &QRadioButton::toggled, this, enable);
        enable();
        // Changing the unit keeps the page and shows it in the other unit.
        connect(&unit, &QComboBox::currentIndexChanged, this, [this](int index) {
            // The index has already changed, so the boxes still hold the unit left behind: index 1
            // means millimetres are to become inches. The connection is made after the items were
            // added, because adding the first one changes the index too and would convert the
            // values.
            const double f = index == 1 ? 1 / mmPerInch : mmPerInch;
            for (QDoubleSpinBox* s : {&pageWidth, &pageHeight}) {
                // The decimals must be set before the value, which is rounded to them: 100 mm
                // becomes 3.94 in, not 3.9.
                s->setDecimals(index == 1 ? 2 : 1);
                s->setValue(s->value() * f);
            }
        });
        screen_size = on_screen;
    }
    // Fills either page_mm or pixels, and the one left empty tells the writers which is meant. The
    // page is always handed on in millimetres: 6.30 in gives 160.02 mm.
    ImageSize chosen() const {
        ImageSize size;
        if (page.isChecked()) {
            const double f = unit.currentIndex() == 1 ? mmPerInch : 1;
            size.page_mm = QSizeF(pageWidth.value() * f, pageHeight.value() * f);
            size.dpi = dpi.value();
        } else {
            size.pixels = given.isChecked() ? QSize(width.value(), height.value()) : screen_size;
        }
        return size;
    }

    // These members are also children of the dialog. They are destroyed before the QDialog base
    // and leave its list of children then, so they are not deleted twice.
    QRadioButton page, given, screen;
    QDoubleSpinBox pageWidth, pageHeight;
    QComboBox unit;
    QSpinBox dpi;
    QSpinBox width, height;
    QSize screen_size;
};

} // namespace

std::optional<ImageFormat> image_format_of(const QString& path) {
    // Only what follows the last dot counts: "map.svg.PNG" is a PNG, and a name without a dot has
    // no format.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("png")) return ImageFormat::Png;
    if (ext == QLatin1String("svg")) return ImageFormat::Svg;
    if (ext == QLatin1String("pdf")) return ImageFormat::Pdf;
    return std::nullopt;
}

QSize image_pixels(const ImageSize& size) {
    if (size.page_mm.isEmpty()) return size.pixels;
    return QSize(qRound(size.page_mm.width() / mmPerInch * size.dpi),
                 qRound(size.page_mm.height() / mmPerInch * size.dpi));
}

// The resolution plays no part: a 160 × 100 mm page is 605 × 378 at any dpi, so changing the dpi
// makes a PNG finer without rearranging the graph.
QSize layout_size(const ImageSize& size) {
    if (size.page_mm.isEmpty()) return size.pixels;
    return QSize(qRound(size.page_mm.width() / mmPerInch * layoutDpi),
                 qRound(size.page_mm.height() / mmPerInch * layoutDpi));
}

// Checks the name and the size before the graph is touched, then prepares the plot, calls the
// writer for the format and undoes the preparation.
QString graph_image_failure(int panel, int control, const QString& path, const ImageSize& size) {
    const auto format = image_format_of(path);
    if (!format) return QStringLiteral("name the file .png, .svg or .pdf to choose a format");
    const QSize pixels = image_pixels(size), layout = layout_size(size);
    if (pixels.width() < 1 || pixels.height() < 1 || pixels.width() > max_side || pixels.height() > max_side)
        return QStringLiteral("image size %1 × %2 is outside 1..%3")
            .arg(pixels.width())
            .arg(pixels.height())
            .arg(max_side);
    // The pixels can pass where the layout does not: 0.1 mm at 2400 dpi is 9 pixels but rounds to
    // a layout of 0, by which paint_plot would divide.
    if (layout.width() < 1 || layout.height() < 1) return QStringLiteral("the page is too small for a graph");
    QString reason;
    const bool graph = host::render_graph(panel, control, false, [&](QCustomPlot& plot) {
        // The selection is a passing choice; the marks of lines left out and the compare plot stay.
        std::vector<SelectionRing*> rings;
        for (int i = 0; i < plot.plottableCount(); ++i)
            if (auto* m = dynamic_cast<SelectionRing*>(plot.plottable(i))) {
                m->set_shown(false);
                rings.push_back(m);
            }
        // Must stay a named object: a temporary would restore the pens before the image is
        // written.
        const FlatGridDashes dashes(plot);
        switch (*format) {
        case ImageFormat::Png:
            reason = write_png(plot, path, size);
            break;
        case ImageFormat::Svg:
            reason = write_svg(plot, path, size);
            break;
        case ImageFormat::Pdf:
            reason = write_pdf(plot, path, size);
            break;
        }
        // The writers return their failures as text, so this is reached after a failed write too.
        for (SelectionRing* m : rings) m->set_shown(true);
    });
    // Without a graph no writer has run and `reason` is still empty, which a caller would take for
    // success.
    if (!graph) return QStringLiteral("there is no graph to save");
    return reason;
}

QString write_graph_image(int panel, int control, const QString& path, QSize size) {
    // The empty page makes `size` count; the resolution is then not used.
    return write_graph_image(panel, control, path, ImageSize{{}, offeredDpi, size});
}

QString write_graph_image(int panel, int control, const QString& path, const ImageSize& size) {
    const QString reason = graph_image_failure(panel, control, path, size);
    return reason.isEmpty() ? reason : QStringLiteral("%1: %2").arg(path, reason);
}

void save_image_command(int panel, QWidget* parent) {
    QCustomPlot* plot = host::graph_plot(panel, PANEL_GRAPH);
    if (!plot) return;
    // A name typed without an extension takes the one of the file type shown.
    const SaveAs save = beside_listing({"Save the graph as an image (PNG, SVG or PDF)",
                                        QStringLiteral("The graph"),
                                        "*.png",
                                        "*.svg;*.pdf",
                                        {},
                                        {}},
                                       iteration_part(true) + QStringLiteral(".png"));
    const QString path = ask_save_path(save);
    // An empty path means that no file was chosen, and the size is not asked for.
    if (path.isEmpty()) return;
    SizeDialog sizes(plot->size(), parent);
    if (sizes.exec() != QDialog::Accepted) return;
    report_save(save, path, graph_image_failure(panel, PANEL_GRAPH, path, sizes.chosen()));
}

} // namespace inspect
