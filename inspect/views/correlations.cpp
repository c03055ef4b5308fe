// SPDX-License-Identifier: GPL-3.0-or-later
// The correlation heat map over QCustomPlot, its hover read-out and the list of the strongest pairs.
#include "correlations.h"

#include "table_text.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace inspect {

namespace {

constexpr std::size_t pairs_listed = 25;

QCPColorGradient blue_white_red() {
    QCPColorGradient g;
    g.clearColorStops();
    g.setColorStopAt(0.0, QColor(30, 70, 220));
    g.setColorStopAt(0.5, QColor(255, 255, 255));
    g.setColorStopAt(1.0, QColor(215, 25, 30));
    g.setColorInterpolation(QCPColorGradient::ciRGB);
    // A pair the listing gave no value for is left light grey rather than passed off as 0.
    g.setNanHandling(QCPColorGradient::nhNanColor);
    g.setNanColor(QColor(225, 225, 225));
    return g;
}

// Parameter labels at the cells' centres; when the cells are smaller than a line of text, only every
// k-th label, so that none overlaps (the hover read-out names every cell).
class LabelTicker : public QCPAxisTickerText {
  public:
    explicit LabelTicker(QCPAxis* axis) : axis_(axis) {}

  protected:
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override {
        const QVector<double> all = QCPAxisTickerText::createTickVector(tickStep, range);
        const QCPAxisRect* rect = axis_->axisRect();
        const double length = axis_->orientation() == Qt::Horizontal ? rect->width() : rect->height();
        const double cell = range.size() > 0 ? length / range.size() : length;
        const double needed = 1.3 * QFontMetricsF(axis_->tickLabelFont()).height();
        const int stride = cell > 0 ? std::max(1, static_cast<int>(std::ceil(needed / cell))) : 1;
        QVector<double> kept;
        for (double t : all)
            if (static_cast<long long>(std::lround(t)) % stride == 0) kept << t;
        return kept;
    }

  private:
    QCPAxis* axis_;
};

QSharedPointer<QCPAxisTickerText> label_ticker(QCPAxis* axis, const CorrMatrix& m) {
    QSharedPointer<QCPAxisTickerText> t(new LabelTicker(axis));
    for (int a = 0; a < m.n; ++a)
        t->addTick(a, QString::fromStdString(m.labels[static_cast<std::size_t>(a)]));
    return t;
}

// The largest side of the map's image: with 3 pixels and more per cell an outline fits inside a cell.
constexpr int max_image_side = 4096;

// The heat map with the strong cells' outlines drawn into its image: one image however many cells are
// strong, where an item per cell made every load and replot linear in their number. The image is kept
// in screen order, so that a replot draws it without the mirrored copy QCPColorMap makes.
class OutlinedMap : public QCPColorMap {
  public:
    OutlinedMap(QCPAxis* key, QCPAxis* value, const CorrMatrix& cells)
        : QCPColorMap(key, value), cells_(cells) {}
    const QImage& image() const { return shown_; }
    int scale() const { return scale_; }
    // The cells changed: colour them again at the next replot.
    void invalidate() { mMapImageInvalidated = true; }
    // Frees the image along with the cells.
    void release() {
        mMapData->clear();
        shown_ = QImage();
    }

  protected:
    void draw(QCPPainter* painter) override {
        const int n = mMapData->keySize();
        if (mMapData->isEmpty() || !keyAxis() || !valueAxis()) return;
        // Image pixels per cell about as many as the screen gives it, so that an outline is a line or
        // two wide on screen; never fewer than 3, so that one fits.
        int k = 1, line = 1;
        const QCPAxisRect* rect = keyAxis()->axisRect();
        const double cell = std::max(rect->width(), rect->height()) / static_cast<double>(n);
        if (max_image_side / n >= 3) {
            k = std::clamp(static_cast<int>(std::ceil(cell)), 3, max_image_side / n);
            const double pen = n > 15 ? 1.2 : 2.0;
            line = std::clamp(static_cast<int>(std::lround(pen * k / std::max(cell, 1.0))), 1, (k - 1) / 2);
        }
        if (k != scale_ || line != line_ || mirrored_ != valueAxis()->rangeReversed()) {
            scale_ = k;
            line_ = line;
            mirrored_ = valueAxis()->rangeReversed();
            mMapImageInvalidated = true;
        }
        if (mMapImageInvalidated) updateMapImage();
        if (shown_.isNull()) return;
        applyDefaultAntialiasingHint(painter);
        // Cells are centred on the data range's ends: the image reaches half a cell beyond them.
        const QCPRange keys = mMapData->keyRange(), values = mMapData->valueRange();
        QRectF at = QRectF(coordsToPixels(keys.lower, values.lower), coordsToPixels(keys.upper, values.upper))
                        .normalized();
        const double half_w = n > 1 ? 0.5 * at.width() / (n - 1) : 0;
        const double half_h = mMapData->valueSize() > 1 ? 0.5 * at.height() / (mMapData->valueSize() - 1) : 0;
        at.adjust(-half_w, -half_h, half_w, half_h);
        const bool smooth = painter->renderHints().testFlag(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->drawImage(at, shown_);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    }

    void updateMapImage() override {
        QCPColorMap::updateMapImage();
        const int n = mMapData->keySize(), k = scale_, w = line_;
        const bool outline = k >= 3 && cells_.n == n && mMapData->valueSize() == n;
        // The colours one pixel per cell (QCustomPlot oversamples small maps itself).
        const QImage& colours = mUndersampledMapImage.width() == n ? mUndersampledMapImage : mMapImage;
        if (n == 0 || colours.width() != n || colours.height() != mMapData->valueSize()) {
            shown_ = QImage();
            return;
        }
        const int rows = colours.height();
        const QSize size(n * k, rows * k);
        if (shown_.size() != size || shown_.format() != colours.format())
            shown_ = QImage(size, colours.format());
        if (shown_.isNull()) return; // no memory: nothing drawn
        // Straight through the pixels: scanLine() checks for sharing at every call.
        const auto ku = static_cast<std::size_t>(k), wu = static_cast<std::size_t>(w);
        const auto side = static_cast<std::size_t>(n) * ku;
        auto* const pixels = reinterpret_cast<QRgb*>(shown_.bits());
        const auto stride = static_cast<std::size_t>(shown_.bytesPerLine()) / sizeof(QRgb);
        // QCustomPlot puts value index 0 at the image's bottom; on a reversed axis it is at the top.
        const auto screen_row = [&](int value) {
            return static_cast<std::size_t>(mirrored_ ? value : rows - 1 - value);
        };
        for (int v = 0; v < rows; ++v) {
            const auto* from = reinterpret_cast<const QRgb*>(colours.constScanLine(rows - 1 - v));
            QRgb* first = pixels + screen_row(v) * ku * stride;
            for (int x = 0; x < n; ++x) std::fill_n(first + static_cast<std::size_t>(x) * ku, k, from[x]);
            for (std::size_t r = 1; r < ku; ++r) std::memcpy(first + r * stride, first, side * sizeof(QRgb));
        }
        if (!outline) return;
        const QRgb ink = qRgb(0, 0, 0);
        for (int b = 0; b < n; ++b) {
            QRgb* top = pixels + screen_row(b) * ku * stride;
            const double* row = &cells_.r[static_cast<std::size_t>(b) * static_cast<std::size_t>(n)];
            for (int a = 0; a < n; ++a) {
                if (a == b || !(std::fabs(row[a]) >= strong_correlation)) continue;
                QRgb* cell = top + static_cast<std::size_t>(a) * ku;
                for (std::size_t y = 0; y < ku; ++y, cell += stride) {
                    if (y < wu || y >= ku - wu) {
                        std::fill_n(cell, k, ink);
                    } else {
                        std::fill_n(cell, w, ink);
                        std::fill_n(cell + ku - wu, w, ink);
                    }
                }
            }
        }
    }

  private:
    const CorrMatrix& cells_;
    QImage shown_; // the cells at scale_ pixels each, outlined, row 0 at the top
    int scale_ = 1, line_ = 1;
    bool mirrored_ = false;
};

// The list of pairs as wide as its longest pair of names needs, so that none is cut short.
void fit_pairs_width(QTableWidget* pairs) {
    int widest = 0;
    for (int k = 0; k < pairs->rowCount(); ++k)
        if (const QTableWidgetItem* item = pairs->item(k, 0))
            widest = std::max(widest, QFontMetrics(item->font()).horizontalAdvance(item->text()));
    const int r = pairs->fontMetrics().horizontalAdvance("-0.0000") + 24;
    const int least = pairs->fontMetrics().horizontalAdvance("Most correlated  -0.000") + 30;
    pairs->setMinimumWidth(std::max(least, widest + 16 + r + pairs->verticalScrollBar()->sizeHint().width()));
}

} // namespace

CorrelationView::CorrelationView(QWidget* parent)
    : QWidget(parent), stack_(new QStackedWidget(this)), empty_(new QLabel(this)),
      plot_(new QCustomPlot(this)), readout_(new QLabel(this)), pairs_(new QTableWidget(this)) {
    setObjectName("correlationView");
    plot_->setObjectName("correlationPlot");
    readout_->setObjectName("correlationReadout");
    pairs_->setObjectName("correlationPairs");
    empty_->setObjectName("correlationEmpty");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    readout_->setWordWrap(true);

    map_ = new OutlinedMap(plot_->xAxis, plot_->yAxis, matrix_);
    map_->setInterpolate(false);
    map_->setTightBoundary(false);
    map_->setGradient(blue_white_red());
    map_->setDataRange(QCPRange(-1, 1));
    auto* scale = new QCPColorScale(plot_);
    plot_->plotLayout()->addElement(0, 1, scale);
    scale->setGradient(map_->gradient());
    scale->setDataRange(QCPRange(-1, 1));
    scale->axis()->setLabel("r");
    map_->setColorScale(scale);
    auto* group = new QCPMarginGroup(plot_);
    plot_->axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, group);
    scale->setMarginGroup(QCP::msBottom | QCP::msTop, group);
    // Parameter 1 at the top left, as the matrix is read.
    plot_->yAxis->setRangeReversed(true);
    plot_->xAxis->setTickLabelRotation(60);
    for (QCPAxis* a : {plot_->xAxis, plot_->yAxis}) {
        a->grid()->setVisible(false);
        a->setSubTicks(false);
        a->setTickLength(0, 3);
    }

    pairs_->setColumnCount(2);
    pairs_->setHorizontalHeaderLabels({"Most correlated", "r"});
    pairs_->horizontalHeaderItem(0)->setToolTip(
        "The pairs of parameters with the largest |r|, largest first; "
        "|r| \u2265 0.95 in bold");
    pairs_->verticalHeader()->setVisible(false);
    pairs_->verticalHeader()->setDefaultSectionSize(pairs_->fontMetrics().height() + 6);
    pairs_->setMinimumWidth(pairs_->fontMetrics().horizontalAdvance("Most correlated  -0.000") + 30);
    pairs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pairs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    inspect::copy_on_copy_keys(pairs_);
    pairs_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    pairs_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto* map_side = new QWidget(this);
    auto* map_layout = new QVBoxLayout(map_side);
    map_layout->setContentsMargins(0, 0, 0, 0);
    map_layout->addWidget(plot_, 1);
    map_layout->addWidget(readout_);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(map_side);
    split->addWidget(pairs_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    stack_->addWidget(empty_);
    stack_->addWidget(split);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(stack_);

    plot_->installEventFilter(this);
    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { hover(e->pos()); });
    set_matrix({}, {});
}

void CorrelationView::set_matrix(std::span<const FitCorrelation> triples, std::span<const FitParam> params,
                                 int listed) {
    // The old matrix and map go first, so that a large one is never held twice.
    matrix_ = CorrMatrix{};
    static_cast<OutlinedMap*>(map_)->release();
    map_built_ = false;
    plot_->clearItems();
    outlined_ = 0;
    std::vector<CorrPair> strongest;
    bool no_memory = false;
    try {
        matrix_ = correlation_matrix(triples, params, listed);
        strongest = strongest_pairs(matrix_, pairs_listed);
    } catch (const std::bad_alloc&) {
        matrix_ = CorrMatrix{};
        no_memory = true;
    }
    const int n = matrix_.n;
    if (n == 0) {
        QString text =
            no_memory ? QString("The correlation matrix does not fit in memory.")
            : matrix_.too_large > 0
                ? QString("The correlation matrix names %1 parameters, more than the %2 this view "
                          "shows.")
                      .arg(matrix_.too_large)
                      .arg(max_matrix_side)
                : QString("This listing holds no correlation matrix (the fit printed none after its "
                          "last iteration).");
        if (matrix_.too_large == 0 && matrix_.outside > 0)
            text = QString("The correlation matrix names only parameters the listing does not have (%1 %2).")
                       .arg(matrix_.outside)
                       .arg(matrix_.outside == 1 ? "entry" : "entries");
        show_note(text);
        return;
    }
    stack_->setCurrentIndex(1);
    // The matrix is symmetric: count each pair once, for both of its cells.
    for (int b = 0; b < n; ++b)
        for (int a = b + 1; a < n; ++a)
            if (std::fabs(matrix_.at(b, a)) >= strong_correlation) outlined_ += 2;
    plot_->xAxis->setTicker(label_ticker(plot_->xAxis, matrix_));
    plot_->yAxis->setTicker(label_ticker(plot_->yAxis, matrix_));
    plot_->xAxis->setRange(-0.5, n - 0.5);
    plot_->yAxis->setRange(-0.5, n - 0.5);

    pairs_->setRowCount(static_cast<int>(strongest.size()));
    for (int k = 0; k < static_cast<int>(strongest.size()); ++k) {
        const CorrPair& p = strongest[static_cast<std::size_t>(k)];
        const PairText text = pair_parts(matrix_.labels[static_cast<std::size_t>(p.a)],
                                         matrix_.labels[static_cast<std::size_t>(p.b)], p.r);
        auto* r = new QTableWidgetItem(QString::fromStdString(text.r));
        r->setData(inspect::exact_role, inspect::exact_text(p.r));
        r->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* item = new QTableWidgetItem(QString::fromStdString(text.names));
        if (std::fabs(p.r) >= strong_correlation) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            r->setFont(bold);
        }
        pairs_->setItem(k, 0, item);
        pairs_->setItem(k, 1, r);
    }
    // Beyond a third of the image's side a cell has no room for an outline.
    QString text = QString("%1 parameters; %2 %3 with |r| \u2265 %4 %5. Hover over a cell to read it.")
                       .arg(n)
                       .arg(outlined_ / 2)
                       .arg(outlined_ / 2 == 1 ? "pair" : "pairs")
                       .arg(strong_correlation)
                       .arg(max_image_side / n >= 3 ? "outlined" : "(too many cells to outline)");
    if (matrix_.outside > 0)
        text += QString(" %1 %2 parameters the listing does not have.")
                    .arg(matrix_.outside)
                    .arg(matrix_.outside == 1 ? "entry names" : "entries name");
    fit_pairs_width(pairs_);
    readout_->setText(text);
    // A tabbed dock behind another is moved out of the window, not hidden: only a plot with something
    // on screen builds its map now; any other at its first paint.
    if (isVisible() && !plot_->visibleRegion().isEmpty()) build_map();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void CorrelationView::show_note(const QString& text) {
    empty_->setText(text);
    stack_->setCurrentWidget(empty_);
    static_cast<OutlinedMap*>(map_)->release();
    pairs_->setRowCount(0);
    readout_->clear();
}

void CorrelationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!map_built_ && matrix_.n > 0 && !plot_->visibleRegion().isEmpty()) {
        build_map();
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
}

bool CorrelationView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plot_ && event->type() == QEvent::Paint && !map_built_ && matrix_.n > 0) {
        build_map();
        // Drawn into the buffer before this paint shows it.
        plot_->replot(QCustomPlot::rpQueuedRefresh);
    }
    return QWidget::eventFilter(watched, event);
}

void CorrelationView::build_map() {
    const int n = matrix_.n;
    if (map_built_ || n == 0) return;
    map_built_ = true;
    // QCustomPlot reports no failed allocation of the map's cells or image (it would write through a
    // null pointer later): make sure there is room for both first.
    const auto cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    void* room = ::operator new(cells*(sizeof(double) + sizeof(QRgb)), std::nothrow);
    if (!room) {
        matrix_ = CorrMatrix{};
        show_note("The correlation map does not fit in memory.");
        return;
    }
    ::operator delete(room);
    QCPColorMapData* data = map_->data();
    data->setSize(n, n);
    data->setRange(QCPRange(0, n - 1), QCPRange(0, n - 1));
    if (n == 1) data->setRange(QCPRange(-0.5, 0.5), QCPRange(-0.5, 0.5));
    for (int b = 0; b < n; ++b)
        for (int a = 0; a < n; ++a) data->setCell(a, b, matrix_.at(b, a));
    static_cast<OutlinedMap*>(map_)->invalidate();
}

QImage CorrelationView::map_image() const {
    return static_cast<const OutlinedMap*>(map_)->image();
}

int CorrelationView::map_scale() const {
    return static_cast<const OutlinedMap*>(map_)->scale();
}

QPoint CorrelationView::pixel_of(int a, int b) const {
    return {static_cast<int>(std::lround(plot_->xAxis->coordToPixel(a))),
            static_cast<int>(std::lround(plot_->yAxis->coordToPixel(b)))};
}

QString CorrelationView::text_at(QPoint pos) const {
    const int n = matrix_.n;
    if (n == 0 || !plot_->axisRect()->rect().contains(pos)) return {};
    const int a = static_cast<int>(std::lround(plot_->xAxis->pixelToCoord(pos.x())));
    const int b = static_cast<int>(std::lround(plot_->yAxis->pixelToCoord(pos.y())));
    if (a < 0 || a >= n || b < 0 || b >= n) return {};
    const double r = matrix_.at(b, a);
    return QString::fromStdString(pair_text(matrix_.labels[static_cast<std::size_t>(b)],
                                            matrix_.labels[static_cast<std::size_t>(a)], r));
}

void CorrelationView::hover(QPoint pos) {
    const QString text = text_at(pos);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    readout_->setText(text);
    QToolTip::showText(plot_->mapToGlobal(pos), text, plot_);
}

} // namespace inspect
