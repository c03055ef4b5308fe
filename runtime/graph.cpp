// SPDX-License-Identifier: GPL-3.0-or-later
// The graph control over QCustomPlot: scatter plots, ovals, axis scaling, text groups and BMP export.
#include "host/render.h"
#include "in_place.h"
#include "internal.h"

#include <QSaveFile>
#include <QVBoxLayout>

#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace rt {
namespace {

// The next handle of a graph, or 0 when none is left until its plots are all deleted.
int takeHandle(GraphState& g) {
    if (g.nextHandle == std::numeric_limits<int>::max()) return 0;
    return g.nextHandle++;
}

QColor rgb(int c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}
int toRgb(const QColor& c) {
    return (c.red() << 16) | (c.green() << 8) | c.blue();
}

GraphState* findGraph(int panel, int control, int& error) {
    Control* c = findControl(panel, control);
    if (!c) {
        error = missingControl(panel);
        return nullptr;
    }
    if (c->kind != Kind::Graph || !c->graph || !c->graph->plot) {
        error = RT_ERR_WRONG_TYPE;
        return nullptr;
    }
    return c->graph.get();
}

// A range the axis can show: swapped when reversed, widened around a single value.
QCPRange soundRange(double lo, double hi) {
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) {
        const double half = lo == 0 ? 1.0 : std::fabs(lo) * 0.05;
        return {lo - half, hi + half};
    }
    return {lo, hi};
}

// A coordinate the graph can place: finite and within RT_GRAPH_LIMIT.
bool showable(double v) {
    return std::isfinite(v) && std::fabs(v) <= RT_GRAPH_LIMIT;
}

// The narrowest range the axis takes, well above QCustomPlot's own floor (QCPRange::minRange).
constexpr double narrowest = 1e-270;

// The range nearest to r (sound, finite) that the axis takes: ends held within RT_GRAPH_LIMIT, a
// positive lower end that is negligible beside the upper one moved to 0 (and the mirror case), and a
// range too narrow to divide widened around its centre.
QCPRange nearestShowable(QCPRange r) {
    double lo = std::clamp(r.lower, -RT_GRAPH_LIMIT, RT_GRAPH_LIMIT);
    double hi = std::clamp(r.upper, -RT_GRAPH_LIMIT, RT_GRAPH_LIMIT);
    if (lo > 0 && std::isinf(hi / lo)) lo = 0;
    if (hi < 0 && std::isinf(lo / hi)) hi = 0;
    if (!(hi - lo > narrowest)) {
        const double centre = lo / 2 + hi / 2;
        const double half = std::max(std::fabs(centre) * 0.05, narrowest);
        // Inward at the limit, so the widened range stays within it.
        const double shift = std::clamp(centre, -RT_GRAPH_LIMIT + half, RT_GRAPH_LIMIT - half) - centre;
        lo = centre - half + shift;
        hi = centre + half + shift;
    }
    return {lo, hi};
}

bool withinLimit(const QCPRange& r) {
    return showable(r.lower) && showable(r.upper);
}

// What a manual min..max becomes on the axis: 0 when it is shown as sound, RT_RANGE_ADJUSTED when
// the nearest range the graph can show stands in for it, RT_ERR_BAD_VALUE when there is none.
int manualRange(double min, double max, QCPRange& out) {
    if (!std::isfinite(min) || !std::isfinite(max)) return RT_ERR_BAD_VALUE;
    const QCPRange sound = soundRange(min, max);
    if (withinLimit(sound) && QCPRange::validRange(sound)) {
        out = sound;
        return 0;
    }
    const QCPRange nearest = nearestShowable(sound);
    if (!QCPRange::validRange(nearest)) return RT_ERR_BAD_VALUE;
    out = nearest;
    return RT_RANGE_ADJUSTED;
}

void extend(bool& found, QCPRange& r, const QCPRange& add) {
    if (!found)
        r = add;
    else
        r.expand(add);
    found = true;
}

void scheduleReplot(GraphState& g) {
    g.plot->replot(QCustomPlot::rpQueuedReplot);
}

// Runs fn with the three text groups: label, axis names, axis numbers.
enum class Group { Label, Name, Number };

bool groupOf(int attribute, Group& group, int& property) {
    static const struct {
        int attr;
        Group group;
        int property; // 0 typeface, 1 size, 2 bold, 3 colour
    } table[] = {
        {ATTR_LABEL_FONT, Group::Label, 0},    {ATTR_LABEL_POINT_SIZE, Group::Label, 1},
        {ATTR_LABEL_BOLD, Group::Label, 2},    {ATTR_LABEL_COLOR, Group::Label, 3},
        {ATTR_XYNAME_FONT, Group::Name, 0},    {ATTR_XYNAME_POINT_SIZE, Group::Name, 1},
        {ATTR_XYNAME_BOLD, Group::Name, 2},    {ATTR_XYNAME_COLOR, Group::Name, 3},
        {ATTR_XYLABEL_FONT, Group::Number, 0}, {ATTR_XYLABEL_POINT_SIZE, Group::Number, 1},
        {ATTR_XYLABEL_BOLD, Group::Number, 2}, {ATTR_XYLABEL_COLOR, Group::Number, 3},
    };
    for (const auto& row : table)
        if (row.attr == attribute) {
            group = row.group;
            property = row.property;
            return true;
        }
    return false;
}

QFont groupFont(const GraphState& g, Group group) {
    switch (group) {
    case Group::Label:
        return g.title->font();
    case Group::Name:
        return g.plot->xAxis->labelFont();
    case Group::Number:
        break;
    }
    return g.plot->xAxis->tickLabelFont();
}

QColor groupColor(const GraphState& g, Group group) {
    switch (group) {
    case Group::Label:
        return g.title->textColor();
    case Group::Name:
        return g.plot->xAxis->labelColor();
    case Group::Number:
        break;
    }
    return g.plot->xAxis->tickLabelColor();
}

void setGroupFont(GraphState& g, Group group, const QFont& f) {
    QCPAxis* axes[] = {g.plot->xAxis, g.plot->yAxis};
    switch (group) {
    case Group::Label:
        g.title->setFont(f);
        g.title->setSelectedFont(f);
        return;
    case Group::Name:
        for (QCPAxis* a : axes) a->setLabelFont(f), a->setSelectedLabelFont(f);
        return;
    case Group::Number:
        for (QCPAxis* a : axes) a->setTickLabelFont(f), a->setSelectedTickLabelFont(f);
        return;
    }
}

void setGroupColor(GraphState& g, Group group, const QColor& c) {
    QCPAxis* axes[] = {g.plot->xAxis, g.plot->yAxis};
    switch (group) {
    case Group::Label:
        g.title->setTextColor(c);
        return;
    case Group::Name:
        for (QCPAxis* a : axes) a->setLabelColor(c);
        return;
    case Group::Number:
        for (QCPAxis* a : axes) a->setTickLabelColor(c);
        return;
    }
}

void writeLe(QByteArray& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Whether the folder of `path` refuses a new file (it would take the temporary one beside it).
bool folderRefusesNewFiles(const QString& path) {
    QByteArray probe = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.fitlens-XXXXXX"));
    const int fd = ::mkstemp(probe.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }
    return errno == EACCES || errno == EPERM;
}

// Uncompressed 24-bit bottom-up BMP with a BITMAPINFOHEADER.
QByteArray encodeBmp(const QImage& source) {
    const QImage img = source.convertToFormat(QImage::Format_RGB888);
    const int w = img.width(), h = img.height();
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t pixelBytes = static_cast<uint32_t>(stride) * static_cast<uint32_t>(h);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(54 + pixelBytes));
    out.append("BM");
    writeLe(out, 54 + pixelBytes, 4);
    writeLe(out, 0, 4);
    writeLe(out, 54, 4);
    writeLe(out, 40, 4);
    writeLe(out, static_cast<uint32_t>(w), 4);
    writeLe(out, static_cast<uint32_t>(h), 4);
    writeLe(out, 1, 2);
    writeLe(out, 24, 2);
    writeLe(out, 0, 4); // BI_RGB
    writeLe(out, pixelBytes, 4);
    writeLe(out, 2835, 4); // 72 dpi
    writeLe(out, 2835, 4);
    writeLe(out, 0, 4);
    writeLe(out, 0, 4);
    QByteArray row(stride, '\0');
    for (int y = h - 1; y >= 0; --y) {
        const uchar* src = img.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<char>(src[3 * x + 2]);
            row[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
            row[3 * x + 2] = static_cast<char>(src[3 * x]);
        }
        out.append(row);
    }
    return out;
}

// Runs render with the graph as its image shows it: without its label unless include_label, without the
// views' layers unless withViews.
void renderForExport(GraphState& g, bool include_label, bool withViews,
                     const std::function<void(QCustomPlot&)>& render) {
    QCPLayoutGrid* layout = g.plot->plotLayout();
    // Hiding keeps the title's row; taking it out alone still draws it: do both.
    const bool dropLabel = !include_label && layout->hasElement(0, 0) && layout->element(0, 0) == g.title;
    if (dropLabel) {
        g.title->setVisible(false);
        layout->take(g.title);
        layout->simplify();
    }
    std::vector<QCPLayer*> hidden;
    // Without the views, autoscale leaves their points out too: the image is what the redraw drew.
    const QCPRange keys = g.plot->xAxis->range(), values = g.plot->yAxis->range();
    std::map<QString, std::pair<QCPRange, QCPRange>> extents;
    if (!withViews) {
        for (const QString& name : g.viewLayers)
            if (QCPLayer* layer = g.plot->layer(name); layer && layer->visible()) {
                layer->setVisible(false);
                hidden.push_back(layer);
            }
        extents.swap(g.viewExtents);
        if (!extents.empty()) autoscaleGraph(g);
    }
    render(*g.plot);
    for (QCPLayer* layer : hidden) layer->setVisible(true);
    if (!extents.empty()) {
        g.viewExtents.swap(extents);
        g.plot->xAxis->setRange(keys);
        g.plot->yAxis->setRange(values);
    }
    if (dropLabel) {
        layout->insertRow(0);
        layout->addElement(0, 0, g.title);
        g.title->setVisible(true);
    }
    // The last autoscale saw the graph without the views' extents.
    if (!extents.empty()) g.autoscaleHeld = false;
    scheduleReplot(g);
}

// The bubbles of one outline and fill colour: the rectangles of those drawn as ellipses, and one point
// for each pixel that shows a bubble smaller than a pixel.
struct OvalBatch {
    int color, fill;
    std::vector<QRectF> rects;
    std::vector<QPointF> dots;
};

std::uint64_t pairKey(int a, int b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

// Axis coordinates to pixels as QCPAxis::coordToPixel computes them on linear axes, with the same
// operations in the same order, inline; any other axis, or any difference on the probes, and every
// point goes through the axes.
class AxisMap {
  public:
    AxisMap(const QCPAbstractPlottable& plottable, const Oval& probe) : plottable_(plottable) {
        const QCPAxis *key = plottable.keyAxis(), *value = plottable.valueAxis();
        if (!key || !value || key->orientation() != Qt::Horizontal || value->orientation() != Qt::Vertical ||
            key->scaleType() != QCPAxis::stLinear || value->scaleType() != QCPAxis::stLinear ||
            key->rangeReversed() || value->rangeReversed() || !key->axisRect() || !value->axisRect())
            return;
        kLower_ = key->range().lower, kSize_ = key->range().size();
        kWidth_ = key->axisRect()->width(), kLeft_ = key->axisRect()->left();
        vLower_ = value->range().lower, vSize_ = value->range().size();
        vHeight_ = value->axisRect()->height(), vBottom_ = value->axisRect()->bottom();
        fast_ = true;
        for (double k : {key->range().lower, key->range().upper, probe.x1, probe.x2})
            fast_ = fast_ && keyPixel(k) == key->coordToPixel(k);
        for (double v : {value->range().lower, value->range().upper, probe.y1, probe.y2})
            fast_ = fast_ && valuePixel(v) == value->coordToPixel(v);
    }
    QPointF operator()(double key, double value) const {
        return fast_ ? QPointF(keyPixel(key), valuePixel(value)) : plottable_.coordsToPixels(key, value);
    }

  private:
    double keyPixel(double k) const { return (k - kLower_) / kSize_ * kWidth_ + kLeft_; }
    double valuePixel(double v) const { return vBottom_ - (v - vLower_) / vSize_ * vHeight_; }

    const QCPAbstractPlottable& plottable_;
    bool fast_ = false;
    double kLower_ = 0, kSize_ = 1, kWidth_ = 0, kLeft_ = 0, vLower_ = 0, vSize_ = 1, vHeight_ = 0,
           vBottom_ = 0;
};

// Which bubble below a pixel was met first on each device pixel: a slot per pixel of the clip (and a
// margin), kept zero between drawings; pixels beyond it, or a clip too large to index, in a hash map.
class PixelIndex {
  public:
    PixelIndex(const QRectF& clip, const QTransform& toDevice, std::vector<std::uint32_t>& grid)
        : grid_(grid) {
        const QRectF device = toDevice.mapRect(clip);
        constexpr double margin = 2, largest = 1 << 22;
        if (!(device.width() * device.height() < largest)) return;
        x0_ = static_cast<int>(std::floor(device.left() - margin));
        y0_ = static_cast<int>(std::floor(device.top() - margin));
        w_ = static_cast<int>(std::ceil(device.right() + margin)) - x0_ + 1;
        h_ = static_cast<int>(std::ceil(device.bottom() + margin)) - y0_ + 1;
        const std::size_t n = static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_);
        if (grid_.size() < n) grid_.resize(n, 0);
    }
    ~PixelIndex() {
        // The grid of a large export is not kept.
        constexpr std::size_t keptSlots = std::size_t{1} << 21;
        if (grid_.size() > keptSlots) {
            grid_.clear();
            grid_.shrink_to_fit();
            return;
        }
        for (std::size_t i : touched_) grid_[i] = 0;
    }
    PixelIndex(const PixelIndex&) = delete;
    PixelIndex& operator=(const PixelIndex&) = delete;

    // The slot of a pixel: 0 while no bubble is on it, else one more than its place in the list.
    std::uint32_t& slot(QPoint p) {
        const int x = p.x() - x0_, y = p.y() - y0_;
        if (x >= 0 && x < w_ && y >= 0 && y < h_) {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x);
            if (grid_[i] == 0) touched_.push_back(i);
            return grid_[i];
        }
        return beyond_[pairKey(p.x(), p.y())];
    }

  private:
    std::vector<std::uint32_t>& grid_;
    std::vector<std::size_t> touched_;
    std::unordered_map<std::uint64_t, std::uint32_t> beyond_;
    int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
};
} // namespace

OvalPlottable::OvalPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis) {
    setSelectable(QCP::stNone);
}

bool OvalPlottable::add(const Oval& oval) {
    const bool first = ovals_.empty();
    const bool wider = first || oval.x1 < minX_ || oval.x2 > maxX_ || oval.y1 < minY_ || oval.y2 > maxY_;
    if (first)
        minX_ = oval.x1, maxX_ = oval.x2, minY_ = oval.y1, maxY_ = oval.y2;
    else if (wider) {
        minX_ = std::min(minX_, oval.x1), maxX_ = std::max(maxX_, oval.x2);
        minY_ = std::min(minY_, oval.y1), maxY_ = std::max(maxY_, oval.y2);
    }
    ovals_.push_back(oval);
    return wider;
}

bool OvalPlottable::remove(int handle) {
    auto it = std::lower_bound(ovals_.begin(), ovals_.end(), handle,
                               [](const Oval& o, int h) { return o.handle < h; });
    if (it == ovals_.end() || it->handle != handle) return false;
    ovals_.erase(it);
    recomputeBounds();
    return true;
}

void OvalPlottable::clear() {
    // The room is kept, up to a bound: a map is cleared to be drawn again at much the same size.
    constexpr std::size_t keptRoom = std::size_t{1} << 20;
    ovals_.clear();
    if (ovals_.capacity() > keptRoom) ovals_.shrink_to_fit();
}

void OvalPlottable::recomputeBounds() {
    std::vector<Oval> all;
    all.swap(ovals_);
    for (const Oval& o : all) add(o);
}

double OvalPlottable::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

QCPRange OvalPlottable::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = !ovals_.empty();
    return {minX_, maxX_};
}

QCPRange OvalPlottable::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = !ovals_.empty();
    return {minY_, maxY_};
}

void OvalPlottable::draw(QCPPainter* painter) {
    if (ovals_.empty()) return;
    applyDefaultAntialiasingHint(painter);
    const QRectF clip = clipRect();
    const double clipLeft = std::min(clip.left(), clip.right()),
                 clipRight = std::max(clip.left(), clip.right());
    const double clipTop = std::min(clip.top(), clip.bottom()),
                 clipBottom = std::max(clip.top(), clip.bottom());
    if (clipLeft == clipRight || clipTop == clipBottom) return; // an empty clip meets nothing
    const AxisMap toPixels(*this, ovals_.front());
    // A new pen costs more than a small ellipse, and neighbouring bubbles mostly differ in colour: gather
    // the bubbles by outline and fill, then draw each style in one run. Within a style the handle order
    // stays; only which colour lies on top where bubbles of different colours overlap can change.
    std::vector<OvalBatch> batches;
    std::unordered_map<std::uint64_t, std::size_t> batchOf;
    std::uint64_t lastKey = 0;
    std::size_t last = 0;
    // A bubble smaller than a pixel is the device pixel that holds its centre. One opaque pixel drawn
    // over another hides it, so only the last bubble on each pixel is kept, as drawing all would show.
    const QTransform toDevice = painter->transform();
    const bool shiftOnly = toDevice.type() <= QTransform::TxTranslate;
    std::vector<std::pair<QPoint, std::size_t>> pixels; // pixel, batch
    PixelIndex pixelAt(clip, toDevice, pixelSlots_);
    for (const Oval& o : ovals_) {
        if (o.color == VAL_TRANSPARENT && o.fill == VAL_TRANSPARENT) continue; // nothing to see
        // QRectF(a, b).normalized() and its intersects(clip), spelled out: one bubble costs a few
        // arithmetic operations before it is known to be drawn.
        const QPointF a = toPixels(o.x1, o.y1), b = toPixels(o.x2, o.y2);
        double left = a.x(), top = a.y(), width = b.x() - a.x(), height = b.y() - a.y();
        if (width < 0) left += width, width = -width;
        if (height < 0) top += height, height = -height;
        if (left == left + width || top == top + height) continue; // an empty rectangle meets nothing
        if (left >= clipRight || clipLeft >= left + width || top >= clipBottom || clipTop >= top + height)
            continue;
        const std::uint64_t key = pairKey(o.color, o.fill);
        if (batches.empty() || key != lastKey) {
            auto [it, added] = batchOf.try_emplace(key, batches.size());
            if (added) batches.push_back({o.color, o.fill, {}, {}});
            last = it->second;
            lastKey = key;
        }
        const QRectF r(left, top, width, height);
        if (width >= 1 || height >= 1) {
            batches[last].rects.push_back(r);
            continue;
        }
        const QPointF centre =
            shiftOnly ? r.center() + QPointF(toDevice.dx(), toDevice.dy()) : toDevice.map(r.center());
        const QPoint pixel(static_cast<int>(std::floor(centre.x())),
                           static_cast<int>(std::floor(centre.y())));
        std::uint32_t& slot = pixelAt.slot(pixel);
        if (slot == 0) {
            pixels.emplace_back(pixel, last);
            slot = static_cast<std::uint32_t>(pixels.size());
        } else {
            pixels[slot - 1].second = last;
        }
    }
    // The raster engine puts a point on the pixel its device position rounds to: aim a quarter of a
    // pixel into the pixel, through whatever transform (the antialiasing half-pixel shift) is set.
    const QTransform fromDevice = toDevice.inverted();
    for (const auto& [pixel, batch] : pixels)
        batches[batch].dots.push_back(fromDevice.map(QPointF(pixel.x() + 0.25, pixel.y() + 0.25)));

    for (const OvalBatch& batch : batches) {
        if (batch.rects.empty()) continue;
        painter->setPen(batch.color == VAL_TRANSPARENT ? QPen(Qt::NoPen) : QPen(rgb(batch.color), 1));
        painter->setBrush(batch.fill == VAL_TRANSPARENT ? QBrush(Qt::NoBrush) : QBrush(rgb(batch.fill)));
        for (const QRectF& r : batch.rects) painter->drawEllipse(r);
    }
    // After the outlines, so that a line too small to see as a ring still shows.
    for (const OvalBatch& batch : batches) {
        if (batch.dots.empty()) continue;
        // The outline's colour, or the fill's when there is no outline.
        painter->setPen(QPen(rgb(batch.color == VAL_TRANSPARENT ? batch.fill : batch.color), 1));
        painter->drawPoints(batch.dots.data(), static_cast<int>(batch.dots.size()));
    }
}

void OvalPlottable::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setPen(pen());
    painter->drawEllipse(rect);
}

std::unique_ptr<GraphState> makeGraph(QWidget* placeholder) {
    auto g = std::make_unique<GraphState>();
    auto* plot = new QCustomPlot(placeholder);
    plot->setObjectName(placeholder->objectName() + "_plot");
    if (!placeholder->layout()) {
        auto* layout = new QVBoxLayout(placeholder);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    placeholder->layout()->addWidget(plot);
    g->plot = plot;
    plot->plotLayout()->insertRow(0);
    g->title = new QCPTextElement(plot, placeholder->property("graphLabel").toString());
    plot->plotLayout()->addElement(0, 0, g->title);
    plot->xAxis->setLabel(placeholder->property("xName").toString());
    plot->yAxis->setLabel(placeholder->property("yName").toString());
    g->ovals = new OvalPlottable(plot->xAxis, plot->yAxis);
    GraphState* state = g.get();
    QObject::connect(plot, &QCustomPlot::afterReplot, plot, [state] { ++state->replots; });
    return g;
}

void autoscaleGraph(GraphState& g) {
    if (!g.autoscale[0] && !g.autoscale[1]) return;
    bool foundKey = false, foundValue = false;
    QCPRange keys, values;
    for (const auto& [handle, rec] : g.plots) {
        if (!rec.found) continue;
        extend(foundKey, keys, rec.keys);
        extend(foundValue, values, rec.values);
    }
    for (const auto& [owner, span] : g.viewExtents) {
        extend(foundKey, keys, span.first);
        extend(foundValue, values, span.second);
    }
    bool found = false;
    QCPRange r = g.ovals->getKeyRange(found);
    if (found) extend(foundKey, keys, r);
    r = g.ovals->getValueRange(found);
    if (found) extend(foundValue, values, r);
    // A margin of 3% each side keeps markers at the edges whole. The extents hold showable points
    // only, so the range stays within what the axis takes unless it is too narrow to divide.
    auto withMargin = [](QCPRange d) {
        const double m = d.size() * 0.03;
        const QCPRange r = m == 0 ? soundRange(d.lower, d.upper) : QCPRange(d.lower - m, d.upper + m);
        // Ends within the limit and a margin keep every other condition of a valid range.
        return r.size() > narrowest ? r : nearestShowable(r);
    };
    if (g.autoscale[0] && foundKey) g.plot->xAxis->setRange(withMargin(keys));
    if (g.autoscale[1] && foundValue) g.plot->yAxis->setRange(withMargin(values));
    g.autoscaleHeld = true;
    g.heldKeys = g.plot->xAxis->range();
    g.heldValues = g.plot->yAxis->range();
}

namespace {

bool autoscaleUnchanged(const GraphState& g) {
    const QCPRange keys = g.plot->xAxis->range(), values = g.plot->yAxis->range();
    return g.autoscaleHeld && keys.lower == g.heldKeys.lower && keys.upper == g.heldKeys.upper &&
           values.lower == g.heldValues.lower && values.upper == g.heldValues.upper;
}

} // namespace

int graphAttribute(GraphState& g, int attribute, int* value) {
    Group group;
    int property = 0;
    if (!groupOf(attribute, group, property)) return RT_ERR_BAD_ATTRIBUTE;
    const QFont f = groupFont(g, group);
    switch (property) {
    case 1:
        *value = static_cast<int>(std::lround(f.pointSizeF()));
        return 0;
    case 2:
        *value = f.bold() ? 1 : 0;
        return 0;
    case 3:
        *value = toRgb(groupColor(g, group));
        return 0;
    default:
        return RT_ERR_WRONG_TYPE;
    }
}

int graphAttribute(GraphState& g, int attribute, char* value) {
    if (attribute == ATTR_LABEL_TEXT) {
        copyOut(g.title->text(), value, RT_TYPEFACE_MAX);
        return 0;
    }
    if (attribute == ATTR_XNAME || attribute == ATTR_YNAME) {
        copyOut((attribute == ATTR_XNAME ? g.plot->xAxis : g.plot->yAxis)->label(), value, RT_TYPEFACE_MAX);
        return 0;
    }
    Group group;
    int property = 0;
    if (!groupOf(attribute, group, property)) return RT_ERR_BAD_ATTRIBUTE;
    if (property != 0) return RT_ERR_WRONG_TYPE;
    copyOut(groupFont(g, group).family(), value, RT_TYPEFACE_MAX);
    return 0;
}

int setGraphAttribute(GraphState& g, int attribute, int value) {
    Group group;
    int property = 0;
    if (!groupOf(attribute, group, property)) return RT_ERR_BAD_ATTRIBUTE;
    QFont f = groupFont(g, group);
    switch (property) {
    case 1:
        if (value <= 0) return RT_ERR_BAD_VALUE;
        f.setPointSize(value);
        break;
    case 2:
        f.setBold(value != 0);
        break;
    case 3:
        if (value < 0 || value > 0xFFFFFF) return RT_ERR_BAD_VALUE;
        setGroupColor(g, group, rgb(value));
        scheduleReplot(g);
        return 0;
    default:
        return RT_ERR_WRONG_TYPE;
    }
    setGroupFont(g, group, f);
    scheduleReplot(g);
    return 0;
}

int setGraphAttribute(GraphState& g, int attribute, const char* value) {
    if (attribute == ATTR_LABEL_TEXT) {
        g.title->setText(QString::fromUtf8(value));
        scheduleReplot(g);
        return 0;
    }
    if (attribute == ATTR_XNAME || attribute == ATTR_YNAME) {
        (attribute == ATTR_XNAME ? g.plot->xAxis : g.plot->yAxis)->setLabel(QString::fromUtf8(value));
        scheduleReplot(g);
        return 0;
    }
    Group group;
    int property = 0;
    if (!groupOf(attribute, group, property)) return RT_ERR_BAD_ATTRIBUTE;
    if (property != 0) return RT_ERR_WRONG_TYPE;
    QFont f = groupFont(g, group);
    f.setFamily(QString::fromUtf8(value));
    setGroupFont(g, group, f);
    scheduleReplot(g);
    return 0;
}

} // namespace rt

using namespace rt;

int PlotXY(int panel, int control, const void* x, const void* y, int numberOfPoints, int xType, int yType,
           int plotStyle, int pointStyle, int lineStyle, int, int color) {
    int error = 0;
    GraphState* g = findGraph(panel, control, error);
    if (!g) return error;
    const auto typeOk = [](int t) { return t == VAL_INTEGER || t == VAL_DOUBLE; };
    if (numberOfPoints < 0 || !typeOk(xType) || !typeOk(yType) || (numberOfPoints > 0 && (!x || !y)))
        return RT_ERR_BAD_VALUE;
    if (color < 0 || color > VAL_TRANSPARENT) return RT_ERR_BAD_VALUE;
    (void)lineStyle;

    const auto at = [](const void* p, int type, int i) {
        return type == VAL_INTEGER ? static_cast<double>(static_cast<const int*>(p)[i])
                                   : static_cast<const double*>(p)[i];
    };
    QVector<QCPGraphData> data;
    data.reserve(numberOfPoints);
    PlotRecord rec;
    bool foundValue = false;
    for (int i = 0; i < numberOfPoints; ++i) {
        const double k = at(x, xType, i), v = at(y, yType, i);
        if (std::isnan(k)) continue; // a point without a place on the x axis cannot be sorted or drawn
        data.append(QCPGraphData(k, v));
        // Autoscale over what the axes can show: one infinite or huge value must not hide the rest.
        if (!showable(k) || !showable(v)) continue;
        extend(rec.found, rec.keys, QCPRange(k, k));
        extend(foundValue, rec.values, QCPRange(v, v));
    }
    std::sort(data.begin(), data.end(),
              [](const QCPGraphData& a, const QCPGraphData& b) { return a.key < b.key; });

    QCPGraph* graph = g->plot->addGraph(g->plot->xAxis, g->plot->yAxis);
    graph->data()->set(data, true);
    const QColor c = rgb(color);
    const QPen pen = color == VAL_TRANSPARENT ? QPen(Qt::NoPen) : QPen(c);
    graph->setPen(pen);
    const auto shape = pointStyle == VAL_EMPTY_SQUARE ? QCPScatterStyle::ssSquare : QCPScatterStyle::ssDisc;
    if (plotStyle == VAL_SCATTER) {
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(shape, pen, Qt::NoBrush, 5));
    } else {
        graph->setLineStyle(QCPGraph::lsLine);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    }
    const int handle = takeHandle(*g);
    if (handle == 0) {
        g->plot->removeGraph(graph);
        return RT_ERR_BAD_HANDLE;
    }
    rec.graph = graph;
    g->plots.emplace(handle, rec);
    autoscaleGraph(*g);
    scheduleReplot(*g);
    return handle;
}

int PlotOval(int panel, int control, double x1, double y1, double x2, double y2, int color, int fillColor) {
    int error = 0;
    GraphState* g = findGraph(panel, control, error);
    if (!g) return error;
    if (!showable(x1) || !showable(y1) || !showable(x2) || !showable(y2)) return RT_ERR_BAD_VALUE;
    if (color < 0 || color > VAL_TRANSPARENT || fillColor < 0 || fillColor > VAL_TRANSPARENT)
        return RT_ERR_BAD_VALUE;
    const int handle = takeHandle(*g);
    if (handle == 0) return RT_ERR_BAD_HANDLE;
    const bool wider = g->ovals->add(
        {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), color, fillColor, handle});
    // Within the bounds, with the axes as autoscale left them, autoscale would set the same ranges again.
    if (wider || !autoscaleUnchanged(*g)) autoscaleGraph(*g);
    scheduleReplot(*g);
    return handle;
}

int DeleteGraphPlot(int panel, int control, int plotHandle, int) {
    int error = 0;
    GraphState* g = findGraph(panel, control, error);
    if (!g) return error;
    if (plotHandle == -1) {
        for (auto& [h, rec] : g->plots) g->plot->removeGraph(rec.graph);
        g->plots.clear();
        g->ovals->clear();
        g->nextHandle = 1;
    } else if (auto it = g->plots.find(plotHandle); it != g->plots.end()) {
        g->plot->removeGraph(it->second.graph);
        g->plots.erase(it);
    } else if (!g->ovals->remove(plotHandle)) {
        return RT_ERR_BAD_HANDLE;
    }
    autoscaleGraph(*g);
    scheduleReplot(*g);
    return 0;
}

int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max) {
    int error = 0;
    GraphState* g = findGraph(panel, control, error);
    if (!g) return error;
    if (axis != VAL_XAXIS && axis != VAL_LEFT_YAXIS) return RT_ERR_BAD_VALUE;
    if (mode != VAL_MANUAL && mode != VAL_AUTOSCALE) return RT_ERR_BAD_VALUE;
    QCPAxis* a = axis == VAL_XAXIS ? g->plot->xAxis : g->plot->yAxis;
    int result = 0;
    if (mode == VAL_MANUAL) {
        QCPRange r;
        result = manualRange(min, max, r);
        if (result < 0) return result;
        g->autoscale[axis] = false;
        a->setRange(r);
    } else {
        g->autoscale[axis] = true;
        autoscaleGraph(*g);
    }
    scheduleReplot(*g);
    return result;
}

int GetAxisScalingMode(int panel, int control, int axis, int* mode, double* min, double* max) {
    int error = 0;
    GraphState* g = findGraph(panel, control, error);
    if (!g) return error;
    if (axis != VAL_XAXIS && axis != VAL_LEFT_YAXIS) return RT_ERR_BAD_VALUE;
    const QCPRange r = (axis == VAL_XAXIS ? g->plot->xAxis : g->plot->yAxis)->range();
    if (mode) *mode = g->autoscale[axis] ? VAL_AUTOSCALE : VAL_MANUAL;
    if (min) *min = r.lower;
    if (max) *max = r.upper;
    return 0;
}

bool host::render_graph(int panel, int control, bool include_label,
                        const std::function<void(QCustomPlot&)>& render) {
    int error = 0;
    GraphState* g = findGraph(panel, control, error);
    if (!g) return false;
    renderForExport(*g, include_label, true, render);
    return true;
}

int SaveCtrlDisplayToFile(int panel, int control, int include_label, int height, int width,
                          const char* path) {
    // A failure below must not be explained by an older, unrelated reason.
    setError("");
    Control* c = findControl(panel, control);
    if (!c) {
        const int error = missingControl(panel);
        setError(error == RT_ERR_BAD_CONTROL
                     ? QString("no control %1 to save as an image").arg(control).toStdString()
                     : QString("no panel %1 to save an image from").arg(panel).toStdString());
        return error;
    }
    if (!path || !*path) {
        setError("no file name given for the image");
        return RT_ERR_BAD_VALUE;
    }
    constexpr int maxSide = 16384;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
        setError(QString("%1: image size %2 x %3 is outside 1..%4")
                     .arg(QString::fromUtf8(path))
                     .arg(width)
                     .arg(height)
                     .arg(maxSide)
                     .toStdString());
        return RT_ERR_BAD_VALUE;
    }
    QImage image;
    if (c->kind == Kind::Graph) {
        renderForExport(*c->graph, include_label != 0, false,
                        [&](QCustomPlot& plot) { image = plot.toPixmap(width, height, 1.0).toImage(); });
    } else {
        image = c->widget->grab().toImage().scaled(width, height, Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation);
    }
    if (image.width() != width || image.height() != height) image = image.scaled(width, height);

    const QString name = QString::fromUtf8(path);
    // Written beside the target and renamed over it at the end, so a write that fails half-way
    // (a full disk) leaves an existing file as it was.
    QSaveFile file(name);
    const QByteArray bytes = encodeBmp(image);
    const auto fail = [&name](const QString& reason) {
        setError(QString("cannot write %1: %2").arg(name, reason).toStdString());
        return RT_ERR_IO;
    };
    // Unbuffered, so that a write the disk refuses fails here with the system's reason instead of
    // in a flush whose failure the commit does not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // A folder that allows no new file still lets an existing, writable image be replaced in place,
        // when its disk has room for the whole image and the old one is kept to be put back.
        if (QFileInfo(name).isFile() && folderRefusesNewFiles(name)) {
            const QString reason = replaceInPlace(name, bytes);
            return reason.isEmpty() ? 0 : fail(reason);
        }
        return fail(file.errorString());
    }
    for (qsizetype done = 0; done < bytes.size();) {
        // A short write says nothing; the next one fails with the reason (a full disk).
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n < 0) return fail(file.errorString());
        if (n == 0) return fail(QString("only %1 of %2 bytes could be written").arg(done).arg(bytes.size()));
        done += n;
    }
    if (!file.commit()) return fail(file.errorString());
    return 0;
}
