// SPDX-License-Identifier: GPL-3.0-or-later
// The map's legend, drawn on the views' layer so that the BMP export leaves it out.
#include "map_legend.h"

#include "map_fit.h"
#include "panel.h"
#include "rules.h"
#include "units.h"

#include <algorithm>
#include <cmath>

namespace inspect {
namespace {

// Rows of colours: A falls, stays, rises, and by 2 or more (its changes as the colour rule sees them).
struct ColourRow {
    // The change of A that draw() passes to colour_of() for this row's sample rings. The 2 stands
    // for every change of 2 or more, and texts() tests for it to drop the row when wide_ is false.
    int da;
    const char* label;
};
// The order here is the order on screen. draw() pairs row k with text 2 + k and takes the first
// three rows when there are no wide changes, so the row for 2 has to stay last.
constexpr ColourRow colour_rows[] = {
    {-1, "A falls (\u0394A < 0)"},
    {0, "A stays (\u0394A = 0)"},
    {1, "A rises (\u0394A > 0)"},
    {2, "|\u0394A| \u2265 2"},
};
// Paired by index with db_labels, so both must keep the same order and length.
constexpr int db_columns[] = {-1, 0, 1};

const QString header =
    QStringLiteral("\u0394A = A\u2032 \u2212 A\u2033, \u0394B = B\u2032 \u2212 B\u2033 (upper \u2212 lower)");
const QString db_header = QStringLiteral("\u0394B:");
const QString db_labels[] = {QStringLiteral("\u22121"), QStringLiteral("0"), QStringLiteral("+1")};

// Three significant digits: 0.01234 gives "0.0123", and 1234 gives "1.23e+03".
QString number(double v) {
    return QString::number(v, 'g', 3);
}

} // namespace

MapLegend::MapLegend(QCustomPlot* plot) : QCPLayerable(plot) {
    setObjectName("mapLegend");
}

// Stores the state for the next draw and does not replot; the caller has to ask for that. A null
// `bubbles` is accepted and leaves the box in the top right corner.
void MapLegend::set(bool shown, bool wide_changes, const Sizes& sizes,
                    const std::vector<DrawnItem>* bubbles) {
    shown_ = shown;
    bubbles_ = bubbles;
    wide_ = wide_changes;
    sizes_ = sizes;
}

// The packed colour is taken apart with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
// so 0xFF8000 becomes (255, 128, 0).
QColor MapLegend::colour_of(int da, int db) {
    const ColourParts c = change_colour(da, db);
    const int rgb = MakeColor(c.red, c.green, c.blue);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QSizeF MapLegend::bubble_pixels(double size) const {
    QCustomPlot* plot = parentPlot();
    // The size is turned into axis units as the map draws it, then measured from the lower end of
    // each axis. Pixel y grows downwards, hence the absolute values. The two results differ when
    // the axes have different pixels per unit, and the bubble is then an ellipse.
    const double d = size * sizes_.scale;
    const QCPRange xr = plot->xAxis->range(), yr = plot->yAxis->range();
    return {std::fabs(plot->xAxis->coordToPixel(xr.lower + d) - plot->xAxis->coordToPixel(xr.lower)),
            std::fabs(plot->yAxis->coordToPixel(yr.lower + d) - plot->yAxis->coordToPixel(yr.lower))};
}

double MapLegend::reference() const {
    double r = map_fit::round_size_below(sizes_.largest);
    // Three text lines high at most, so that the legend stays a corner of the plot.
    const double room = 3 * QFontMetricsF(parentPlot()->xAxis->tickLabelFont()).height();
    // Steps down through round sizes until the bubble fits. After 40 steps the last size is taken
    // even if it is still too big; a size of 0 ends the search and means no reference bubble.
    for (int k = 0; k < 40 && r > 0; ++k) {
        const QSizeF px = bubble_pixels(r);
        if (std::max(px.width(), px.height()) <= room) break;
        // Going slightly below r first keeps the same round size from being returned again.
        r = map_fit::round_size_below(r * 0.999);
    }
    return r;
}

QRectF MapLegend::corner_for(QSizeF size) const {
    const QRectF area = parentPlot()->axisRect()->rect();
    constexpr double margin = 8;
    const double left = area.left() + margin, right = area.right() - margin - size.width();
    const double top = area.top() + margin, bottom = area.bottom() - margin - size.height();
    const QRectF corners[] = {{QPointF(right, top), size},
                              {QPointF(left, top), size},
                              {QPointF(right, bottom), size},
                              {QPointF(left, bottom), size}};
    // Counting costs a pass per corner: beyond some thousands of bubbles the map is full anyway.
    if (!bubbles_ || bubbles_->size() > 20000) return corners[0];
    const QCPAxis* x = parentPlot()->xAxis;
    const QCPAxis* y = parentPlot()->yAxis;
    // A `fewest` of -1 means that no corner has been counted yet.
    int best = 0, fewest = -1;
    for (int c = 0; c < 4; ++c) {
        int under = 0;
        for (const DrawnItem& b : *bubbles_) {
            // The corners are swapped vertically because pixel y runs downwards, so the rectangle
            // is normalized before the test. The 2 pixels added on each side also give an item
            // with d = 0 an area; an empty rectangle would intersect nothing.
            const QPointF p1(x->coordToPixel(b.x - b.d / 2), y->coordToPixel(b.y - b.d / 2));
            const QPointF p2(x->coordToPixel(b.x + b.d / 2), y->coordToPixel(b.y + b.d / 2));
            if (corners[c].intersects(QRectF(p1, p2).normalized().adjusted(-2, -2, 2, 2))) ++under;
        }
        // The strict comparison leaves ties with the earlier corner: counts of 5, 2, 2 and 7
        // choose the second, top left.
        if (fewest < 0 || under < fewest) best = c, fewest = under;
    }
    return corners[best];
}

QString MapLegend::size_text(double reference) const {
    const QString v = number(reference);
    if (sizes_.normalised) return QStringLiteral("|obs \u2212 calc| \u00F7 uncertainty = %1").arg(v);
    // With infrared lines alone the size is given in their own unit. When both kinds are drawn
    // this line is in MHz, and texts() adds a second one for infrared.
    if (!sizes_.microwave && sizes_.infrared)
        return QStringLiteral("|obs \u2212 calc| = %1").arg(infrared_text(reference));
    return QStringLiteral("|obs \u2212 calc| = %1 %2").arg(v, QString::fromUtf8(units::mhz));
}

QString MapLegend::infrared_text(double reference) const {
    // An infrared line's size is its residual times the factor.
    const double f = std::fabs(sizes_.factor);
    // With a factor of 0 every residual gives size 0, so no single one belongs to the bubble, and
    // the division below must not be reached.
    if (f == 0) return QStringLiteral("any (infrared factor 0)");
    return QStringLiteral("%1 %2").arg(number(reference / f), QString::fromUtf8(units::wavenumber));
}

QStringList MapLegend::texts() const {
    QStringList t{header,
                  db_header + ' ' + QStringList(std::begin(db_labels), std::end(db_labels)).join(' ')};
    for (const ColourRow& row : colour_rows)
        if (row.da != 2 || wide_) t << QString::fromUtf8(row.label);
    const double r = reference();
    if (r > 0) {
        t << size_text(r);
        if (!sizes_.normalised && sizes_.microwave && sizes_.infrared)
            t << QStringLiteral("infrared: %1").arg(infrared_text(r));
    }
    return t;
}

void MapLegend::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    applyAntialiasingHint(painter, true, QCP::aeOther);
}

void MapLegend::draw(QCPPainter* painter) {
    if (!shown_) {
        // Clears the box so that box() does not go on reporting where a hidden legend used to be.
        box_ = QRectF();
        return;
    }
    QCustomPlot* plot = parentPlot();
    const QFont font = plot->xAxis->tickLabelFont();
    const QFontMetricsF fm(font);
    const double line = fm.height(), pad = 6, ring = std::min(line - 2, 12.0);
    const double column = std::max(fm.horizontalAdvance(db_labels[0]), ring) + 8;
    const QStringList t = texts();
    const double r = reference();
    const QSizeF bubble = r > 0 ? bubble_pixels(r) : QSizeF();
    const double bubble_room = std::max({line, bubble.width(), bubble.height()});

    // Text lines: the header, the ΔB columns, one per colour row, then the size lines.
    const int colours = wide_ ? 4 : 3;
    double width = fm.horizontalAdvance(t[0]);
    double labels = 0;
    for (int k = 0; k < colours; ++k) labels = std::max(labels, fm.horizontalAdvance(t[2 + k]));
    labels = std::max(labels, fm.horizontalAdvance(db_header));
    width = std::max(width, labels + 8 + 3 * column);
    // Whatever follows the colour rows is a size line: none when reference() is 0, otherwise one
    // or two.
    const int size_lines = static_cast<int>(t.size()) - 2 - colours;
    for (int k = 0; k < size_lines; ++k)
        width = std::max(width, bubble_room + 6 + fm.horizontalAdvance(t[2 + colours + k]));
    // The bubble and its size lines share one band, as high as the taller of them. With 14-pixel
    // lines, three colour rows, one size line and a 30-pixel bubble this is 70 + 30 + 4 = 104.
    double height =
        line * (2 + colours) + (size_lines > 0 ? std::max(bubble_room, line * size_lines) + 4 : 0);

    const QRectF box = corner_for(QSizeF(width + 2 * pad, height + 2 * pad));
    box_ = box;
    painter->setFont(font);
    painter->setPen(QPen(QColor(160, 160, 160), 1));
    painter->setBrush(QColor(255, 255, 255, 225));
    painter->drawRect(box);

    const QColor ink = plot->xAxis->tickLabelColor();
    const double left = box.left() + pad, top = box.top() + pad;
    const double columns = left + labels + 8;
    // Sets the pen each time because the sample rings change it between texts. Left-aligned text
    // may run the full width; other text is held to one column.
    const auto text_at = [&](double x, double y, const QString& s, Qt::Alignment a = Qt::AlignLeft) {
        painter->setPen(ink);
        painter->drawText(QRectF(x, y, a == Qt::AlignLeft ? width : column, line), a | Qt::AlignVCenter, s);
    };
    text_at(left, top, t[0]);
    text_at(left, top + line, db_header);
    for (int c = 0; c < 3; ++c) text_at(columns + c * column, top + line, db_labels[c], Qt::AlignHCenter);
    painter->setBrush(Qt::NoBrush);
    for (int k = 0; k < colours; ++k) {
        const double y = top + line * (2 + k);
        text_at(left, y, t[2 + k]);
        for (int c = 0; c < 3; ++c) {
            painter->setPen(QPen(colour_of(colour_rows[k].da, db_columns[c]), 1.6));
            const QPointF centre(columns + c * column + column / 2, y + line / 2);
            painter->drawEllipse(centre, ring / 2, ring / 2);
        }
    }
    if (size_lines > 0) {
        const double y = top + line * (2 + colours) + 4;
        painter->setPen(QPen(ink, 1));
        // Bubble and text are centred on the same height, so either may be the taller one.
        const QPointF centre(left + bubble_room / 2, y + std::max(bubble_room, line * size_lines) / 2);
        painter->drawEllipse(centre, bubble.width() / 2, bubble.height() / 2);
        const double text_top = centre.y() - line * size_lines / 2;
        for (int k = 0; k < size_lines; ++k)
            text_at(left + bubble_room + 6, text_top + k * line, t[2 + colours + k]);
    }
}

} // namespace inspect
