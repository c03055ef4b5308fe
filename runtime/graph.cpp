// SPDX-License-Identifier: GPL-3.0-or-later
// The graph control over QCustomPlot: scatter plots, ovals, axis scaling, text groups and BMP export.
#include "host/render.h"
#include "internal.h"

#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

// Runs render with the graph as its image shows it: without its label unless includeLabel.
void renderForExport(GraphState& g, bool includeLabel, const std::function<void(QCustomPlot&)>& render) {
    QCPLayoutGrid* layout = g.plot->plotLayout();
    // Hiding keeps the title's row; taking it out alone still draws it: do both.
    const bool dropLabel = !includeLabel && layout->hasElement(0, 0) && layout->element(0, 0) == g.title;
    if (dropLabel) {
        g.title->setVisible(false);
        layout->take(g.title);
        layout->simplify();
    }
    render(*g.plot);
    if (dropLabel) {
        layout->insertRow(0);
        layout->addElement(0, 0, g.title);
        g.title->setVisible(true);
    }
    scheduleReplot(g);
}

} // namespace

OvalPlottable::OvalPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis) {
    setSelectable(QCP::stNone);
}

void OvalPlottable::add(const Oval& oval) {
    if (ovals_.empty())
        minX_ = oval.x1, maxX_ = oval.x2, minY_ = oval.y1, maxY_ = oval.y2;
    else {
        minX_ = std::min(minX_, oval.x1), maxX_ = std::max(maxX_, oval.x2);
        minY_ = std::min(minY_, oval.y1), maxY_ = std::max(maxY_, oval.y2);
    }
    ovals_.push_back(oval);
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
    ovals_.clear();
    ovals_.shrink_to_fit();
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
    int pen = -1, brush = -2;
    painter->setBrush(Qt::NoBrush);
    for (const Oval& o : ovals_) {
        const QPointF a = coordsToPixels(o.x1, o.y1), b = coordsToPixels(o.x2, o.y2);
        const QRectF r = QRectF(a, b).normalized();
        if (!r.intersects(clip)) continue;
        if (o.color != pen) {
            pen = o.color;
            painter->setPen(o.color == VAL_TRANSPARENT ? QPen(Qt::NoPen) : QPen(rgb(o.color), 1));
        }
        if (o.fill != brush) {
            brush = o.fill;
            painter->setBrush(o.fill == VAL_TRANSPARENT ? QBrush(Qt::NoBrush) : QBrush(rgb(o.fill)));
        }
        painter->drawEllipse(r);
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
    bool found = false;
    QCPRange r = g.ovals->getKeyRange(found);
    if (found) extend(foundKey, keys, r);
    r = g.ovals->getValueRange(found);
    if (found) extend(foundValue, values, r);
    // A margin of 3% each side keeps markers at the edges whole.
    auto withMargin = [](QCPRange d) {
        if (d.size() == 0) return soundRange(d.lower, d.upper);
        const double m = d.size() * 0.03;
        return QCPRange(d.lower - m, d.upper + m);
    };
    if (g.autoscale[0] && foundKey) g.plot->xAxis->setRange(withMargin(keys));
    if (g.autoscale[1] && foundValue) g.plot->yAxis->setRange(withMargin(values));
}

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
        if (!std::isfinite(k) || !std::isfinite(v)) continue;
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
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return RT_ERR_BAD_VALUE;
    if (color < 0 || color > VAL_TRANSPARENT || fillColor < 0 || fillColor > VAL_TRANSPARENT)
        return RT_ERR_BAD_VALUE;
    const int handle = takeHandle(*g);
    if (handle == 0) return RT_ERR_BAD_HANDLE;
    g->ovals->add(
        {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), color, fillColor, handle});
    autoscaleGraph(*g);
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
    if (mode == VAL_MANUAL) {
        if (!std::isfinite(min) || !std::isfinite(max)) return RT_ERR_BAD_VALUE;
        g->autoscale[axis] = false;
        a->setRange(soundRange(min, max));
    } else {
        g->autoscale[axis] = true;
        autoscaleGraph(*g);
    }
    scheduleReplot(*g);
    return 0;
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

bool host::renderGraph(int panel, int control, bool includeLabel,
                       const std::function<void(QCustomPlot&)>& render) {
    int error = 0;
    GraphState* g = findGraph(panel, control, error);
    if (!g) return false;
    renderForExport(*g, includeLabel, render);
    return true;
}

int SaveCtrlDisplayToFile(int panel, int control, int includeLabel, int height, int width, const char* path) {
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
        renderForExport(*c->graph, includeLabel != 0,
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
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        setError(QString("cannot write %1: %2").arg(name, file.errorString()).toStdString());
        return RT_ERR_IO;
    }
    return 0;
}
