// SPDX-License-Identifier: GPL-3.0-or-later
// The graph as PNG, SVG or PDF, rendered as the BMP export renders it.
#include "image.h"

#include "host.h"
#include "marks.h"
#include "panel.h"
#include "render.h"
#include "save.h"

#include <QBuffer>
#include <qcustomplot.h>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace inspect {
namespace {

constexpr int max_side = 16384; // the BMP export's limit too

QString write_png(QCustomPlot& plot, const QString& path, QSize size) {
    const QImage image = plot.toPixmap(size.width(), size.height(), 1.0).toImage();
    if (image.isNull()) return QStringLiteral("the graph could not be rendered at that size");
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "png");
    if (!writer.write(image)) return writer.errorString();
    return write_whole_file(path, encoded.data());
}

QString write_svg(QCustomPlot& plot, const QString& path, QSize size) {
    QBuffer drawing;
    drawing.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&drawing);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(96);
    svg.setTitle(QStringLiteral("fitlens graph"));
    QCPPainter painter;
    if (!painter.begin(&svg)) return QStringLiteral("the SVG drawing could not be started");
    plot.toPainter(&painter, size.width(), size.height());
    painter.end();
    // The generator gives the drawing's size in millimetres; in pixels it is the size asked for,
    // whatever resolution a reader assumes.
    QByteArray bytes = drawing.data();
    const qsizetype head = bytes.indexOf("<svg");
    const qsizetype head_end = head < 0 ? -1 : bytes.indexOf('>', head);
    if (head_end > head) {
        QString tag = QString::fromUtf8(bytes.mid(head, head_end - head));
        tag.replace(QRegularExpression(QStringLiteral(R"(\bwidth="[^"]*")")),
                    QStringLiteral("width=\"%1\"").arg(size.width()));
        tag.replace(QRegularExpression(QStringLiteral(R"(\bheight="[^"]*")")),
                    QStringLiteral("height=\"%1\"").arg(size.height()));
        bytes.replace(head, head_end - head, tag.toUtf8());
    }
    return write_whole_file(path, bytes);
}

// QCustomPlot's PDF writer takes a file name, so it writes a temporary file beside the target, which
// is renamed over the target once it is complete.
QString write_pdf(QCustomPlot& plot, const QString& path, QSize size) {
    const QFileInfo target(path);
    QTemporaryFile temp(
        target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!temp.open()) return temp.errorString();
    const QString temp_name = temp.fileName();
    temp.close();
    if (!plot.savePdf(temp_name, size.width(), size.height(), QCP::epAllowCosmetic, QStringLiteral("fitlens"),
                      QStringLiteral("fitlens graph")))
        return QStringLiteral("the PDF writer could not write %1").arg(temp_name);
    // A new file gets the permissions of a new file, not those of the private temporary one.
    const auto perms = target.exists() ? QFile::permissions(path)
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(temp_name, perms);
    if (std::rename(QFile::encodeName(temp_name).constData(), QFile::encodeName(path).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    temp.setAutoRemove(false);
    return {};
}

// Asks for the size: the one offered first, or the graph's size on screen.
class SizeDialog : public QDialog {
  public:
    SizeDialog(QSize on_screen, QWidget* parent) : QDialog(parent) {
        setObjectName("imageSizeDialog");
        setWindowTitle(tr("Image size"));
        given.setText(tr("&Size:"));
        given.setObjectName("givenSize");
        screen.setText(tr("Size on s&creen: %1 × %2").arg(on_screen.width()).arg(on_screen.height()));
        screen.setObjectName("screenSize");
        width.setObjectName("imageWidth");
        height.setObjectName("imageHeight");
        for (QSpinBox* s : {&width, &height}) s->setRange(1, max_side);
        width.setValue(offered_image_width);
        height.setValue(offered_image_height);
        width.setSuffix(tr(" wide"));
        height.setSuffix(tr(" high"));
        width.setToolTip(tr("Width of the image in pixels (points for PDF)"));
        height.setToolTip(tr("Height of the image in pixels (points for PDF)"));
        given.setChecked(true);
        auto* row = new QHBoxLayout;
        row->addWidget(&given);
        row->addWidget(&width);
        row->addWidget(new QLabel(QStringLiteral("×")));
        row->addWidget(&height);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(row);
        layout->addWidget(&screen);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(&given, &QRadioButton::toggled, this, [this](bool on) {
            width.setEnabled(on);
            height.setEnabled(on);
        });
        screen_size = on_screen;
    }
    QSize chosen() const { return given.isChecked() ? QSize(width.value(), height.value()) : screen_size; }

    QRadioButton given, screen;
    QSpinBox width, height;
    QSize screen_size;
};

} // namespace

std::optional<ImageFormat> image_format_of(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("png")) return ImageFormat::Png;
    if (ext == QLatin1String("svg")) return ImageFormat::Svg;
    if (ext == QLatin1String("pdf")) return ImageFormat::Pdf;
    return std::nullopt;
}

QString graph_image_failure(int panel, int control, const QString& path, QSize size) {
    const auto format = image_format_of(path);
    if (!format) return QStringLiteral("name the file .png, .svg or .pdf to choose a format");
    if (size.width() < 1 || size.height() < 1 || size.width() > max_side || size.height() > max_side)
        return QStringLiteral("image size %1 × %2 is outside 1..%3")
            .arg(size.width())
            .arg(size.height())
            .arg(max_side);
    QString reason;
    const bool graph = host::render_graph(panel, control, false, [&](QCustomPlot& plot) {
        // The selection is a passing choice; the marks of lines left out and the compare plot stay.
        std::vector<SelectionRing*> rings;
        for (int i = 0; i < plot.plottableCount(); ++i)
            if (auto* m = dynamic_cast<SelectionRing*>(plot.plottable(i))) {
                m->set_shown(false);
                rings.push_back(m);
            }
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
        for (SelectionRing* m : rings) m->set_shown(true);
    });
    if (!graph) return QStringLiteral("there is no graph to save");
    return reason;
}

QString write_graph_image(int panel, int control, const QString& path, QSize size) {
    const QString reason = graph_image_failure(panel, control, path, size);
    return reason.isEmpty() ? reason : QStringLiteral("%1: %2").arg(path, reason);
}

void save_image_command(int panel, QWidget* parent) {
    QCustomPlot* plot = host::graph_plot(panel, PANEL_GRAPH);
    if (!plot) return;
    // A name typed without an extension takes the one of the file type shown.
    const SaveAs save{"Save image", QStringLiteral("The graph"), "*.png", "*.svg;*.pdf"};
    const QString path = ask_save_path(save);
    if (path.isEmpty()) return;
    SizeDialog sizes(plot->size(), parent);
    if (sizes.exec() != QDialog::Accepted) return;
    report_save(save, path, graph_image_failure(panel, PANEL_GRAPH, path, sizes.chosen()));
}

} // namespace inspect
