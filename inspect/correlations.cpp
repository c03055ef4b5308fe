// SPDX-License-Identifier: GPL-3.0-or-later
// The correlation heat map over QCustomPlot, its hover read-out and the list of the strongest pairs.
#include "correlations.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// An upper limit: four parameters make only six pairs, so their table has at most six rows.
constexpr std::size_t pairs_listed = 25;

// The stops are places along the data range, which the constructor fixes at -1 to 1: r = 0 falls
// on 0.5 and is white, and r = -0.5 falls on 0.25, halfway from blue to white.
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
    // The axis is borrowed, not owned; its length and label font are read anew whenever ticks are
    // made, so the labels thin out or fill in as the plot is resized.
    explicit LabelTicker(QCPAxis* axis) : axis_(axis) {}

  protected:
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override {
        const QVector<double> all = QCPAxisTickerText::createTickVector(tickStep, range);
        const QCPAxisRect* rect = axis_->axisRect();
        const double length = axis_->orientation() == Qt::Horizontal ? rect->width() : rect->height();
        // Pixels per parameter, as neighbouring parameters lie one axis unit apart. An empty range
        // would divide by zero.
        const double cell = range.size() > 0 ? length / range.size() : length;
        const double needed = 1.3 * QFontMetricsF(axis_->tickLabelFont()).height();
        // With cells of 10 pixels and 19.5 needed, the stride is 2. It never falls below 1, which
        // the remainder below relies on, even when the plot has no size yet.
        const int stride = cell > 0 ? std::max(1, static_cast<int>(std::ceil(needed / cell))) : 1;
        QVector<double> kept;
        // The test is on the parameter's position, not on its place in the list, so the same
        // parameters keep their labels whichever part of the axis is in view.
        for (double t : all)
            if (static_cast<long long>(std::lround(t)) % stride == 0) kept << t;
        return kept;
    }

  private:
    QCPAxis* axis_;
};

// Ticks sit at whole numbers, where set_matrix centres the cells. Each axis needs a ticker of its
// own, because LabelTicker measures the axis it was given.
QSharedPointer<QCPAxisTickerText> label_ticker(QCPAxis* axis, const CorrMatrix& m) {
    QSharedPointer<QCPAxisTickerText> t(new LabelTicker(axis));
    for (int a = 0; a < m.n; ++a)
        t->addTick(a, QString::fromStdString(m.labels[static_cast<std::size_t>(a)]));
    return t;
}

// The list of pairs as wide as its longest pair of names needs, so that none is cut short.
void fit_pairs_width(QTableWidget* pairs) {
    // Each item is measured in its own font, since the bold rows run wider. The rows must
    // therefore be filled and styled before this is called.
    int widest = 0;
    for (int k = 0; k < pairs->rowCount(); ++k)
        if (const QTableWidgetItem* item = pairs->item(k, 0))
            widest = std::max(widest, QFontMetrics(item->font()).horizontalAdvance(item->text()));
    const int r = pairs->fontMetrics().horizontalAdvance("-0.0000") + 24;
    const int least = pairs->fontMetrics().horizontalAdvance("Most correlated  -0.000") + 30;
    // The header text sets the lower bound for short names, and room for the scroll bar is counted
    // whether or not it shows.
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

    map_ = new QCPColorMap(plot_->xAxis, plot_->yAxis);
    // Each cell stays one flat colour; blending would show values between two parameters that no
    // pair has.
    map_->setInterpolate(false);
    // The outer cells are drawn whole, reaching half a cell beyond the data range, which
    // set_matrix gives as cell centres.
    map_->setTightBoundary(false);
    map_->setGradient(blue_white_red());
    map_->setDataRange(QCPRange(-1, 1));
    auto* scale = new QCPColorScale(plot_);
    plot_->plotLayout()->addElement(0, 1, scale);
    scale->setGradient(map_->gradient());
    scale->setDataRange(QCPRange(-1, 1));
    scale->axis()->setLabel("r");
    // Attaching makes the map take over the scale's gradient and range, so the scale must have
    // both by now.
    map_->setColorScale(scale);
    // Shared top and bottom margins keep the colour bar level with the map, however much room the
    // slanted labels take.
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
    pairs_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    pairs_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto* mapSide = new QWidget(this);
    auto* mapLayout = new QVBoxLayout(mapSide);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->addWidget(plot_, 1);
    mapLayout->addWidget(readout_);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(mapSide);
    split->addWidget(pairs_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // The order counts: set_matrix shows the map and the list by page index 1.
    stack_->addWidget(empty_);
    stack_->addWidget(split);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(stack_);

    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { hover(e->pos()); });
    // Starts on the empty page. This comes last because it uses the map, the table and the stack's
    // pages.
    set_matrix({}, {});
}

// Replaces all that is shown. The matrix is kept in matrix_, from which the hover read-out is
// later answered.
void CorrelationView::set_matrix(std::span<const FitCorrelation> triples, std::span<const FitParam> params) {
    matrix_ = correlation_matrix(triples, params);
    // The outlines of the previous matrix are plot items and would otherwise stay over the new
    // cells.
    plot_->clearItems();
    outlined_ = 0;
    const int n = matrix_.n;
    if (n == 0) {
        empty_->setText("This listing holds no correlation matrix (the fit printed none after its last "
                        "iteration).");
        stack_->setCurrentWidget(empty_);
        map_->data()->clear();
        pairs_->setRowCount(0);
        readout_->clear();
        return;
    }
    stack_->setCurrentIndex(1);
    map_->data()->setSize(n, n);
    // The range runs between the centres of the first and last cells: for n = 4 it is 0 to 3, so
    // cell 2 covers 1.5 to 2.5.
    map_->data()->setRange(QCPRange(0, n - 1), QCPRange(0, n - 1));
    // A single cell has no spacing to take its size from, so here the range is the cell's full
    // width.
    if (n == 1) map_->data()->setRange(QCPRange(-0.5, 0.5), QCPRange(-0.5, 0.5));
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            const double r = matrix_.at(b, a);
            map_->data()->setCell(a, b, r);
            // The diagonal is 1 by definition and would be outlined throughout. NaN needs its own
            // test, because comparing it with the threshold is false and would let it through.
            if (a == b || std::isnan(r) || std::fabs(r) < strong_correlation) continue;
            auto* box = new QCPItemRect(plot_);
            box->topLeft->setCoords(a - 0.5, b - 0.5);
            box->bottomRight->setCoords(a + 0.5, b + 0.5);
            box->setPen(QPen(Qt::black, n > 15 ? 1.2 : 2.0));
            box->setBrush(Qt::NoBrush);
            box->setSelectable(false);
            // Counts cells, not pairs: each strong pair is outlined on both sides of the diagonal,
            // hence the halving in the read-out text.
            ++outlined_;
        }
    plot_->xAxis->setTicker(label_ticker(plot_->xAxis, matrix_));
    plot_->yAxis->setTicker(label_ticker(plot_->yAxis, matrix_));
    plot_->xAxis->setRange(-0.5, n - 0.5);
    plot_->yAxis->setRange(-0.5, n - 0.5);

    const std::vector<CorrPair> strongest = strongest_pairs(matrix_, pairs_listed);
    pairs_->setRowCount(static_cast<int>(strongest.size()));
    for (int k = 0; k < static_cast<int>(strongest.size()); ++k) {
        const CorrPair& p = strongest[static_cast<std::size_t>(k)];
        const QString name = QString::fromStdString(matrix_.labels[static_cast<std::size_t>(p.a)]) +
                             " \u2013 " +
                             QString::fromStdString(matrix_.labels[static_cast<std::size_t>(p.b)]);
        // The digits come without a sign, so it is added here and dropped again if they are all
        // zero: -0.99997 reads -0.99997, but -0.00003 reads 0.0000.
        const std::string digits = without_negative_zero((p.r < 0 ? "-" : "") + correlation_digits(p.r));
        auto* r = new QTableWidgetItem(QString::fromStdString(digits));
        r->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* item = new QTableWidgetItem(name);
        // The same threshold as for the outlines, so a bold row has its outlined cells in the map.
        if (std::fabs(p.r) >= strong_correlation) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            r->setFont(bold);
        }
        pairs_->setItem(k, 0, item);
        pairs_->setItem(k, 1, r);
    }
    fit_pairs_width(pairs_);
    readout_->setText(
        QString("%1 parameters; %2 %3 with |r| \u2265 %4 outlined. Hover over a cell to read it.")
            .arg(n)
            .arg(outlined_ / 2)
            .arg(outlined_ / 2 == 1 ? "pair" : "pairs")
            .arg(strong_correlation));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QPoint CorrelationView::pixel_of(int a, int b) const {
    return {static_cast<int>(std::lround(plot_->xAxis->coordToPixel(a))),
            static_cast<int>(std::lround(plot_->yAxis->coordToPixel(b)))};
}

// Empty when the position is outside the axes or there is no matrix, which hover takes as nothing
// to show.
QString CorrelationView::text_at(QPoint pos) const {
    const int n = matrix_.n;
    if (n == 0 || !plot_->axisRect()->rect().contains(pos)) return {};
    // Rounding finds the cell, as cells are centred on whole numbers: 2.4 belongs to cell 2.
    const int a = static_cast<int>(std::lround(plot_->xAxis->pixelToCoord(pos.x())));
    const int b = static_cast<int>(std::lround(plot_->yAxis->pixelToCoord(pos.y())));
    // Still needed inside the axes: at the very edge, -0.5 rounds to -1 and n - 0.5 to n.
    if (a < 0 || a >= n || b < 0 || b >= n) return {};
    const double r = matrix_.at(b, a);
    // The row's parameter is named first, then the column's.
    const std::string& la = matrix_.labels[static_cast<std::size_t>(b)];
    const std::string& lb = matrix_.labels[static_cast<std::size_t>(a)];
    if (std::isnan(r)) return QString::fromStdString(la + " \u2013 " + lb + ": not given");
    return QString::fromStdString(pair_text(la, lb, r));
}

void CorrelationView::hover(QPoint pos) {
    const QString text = text_at(pos);
    // Off the cells only the tooltip goes; the label below the map keeps the last pair read.
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    readout_->setText(text);
    QToolTip::showText(plot_->mapToGlobal(pos), text, plot_);
}
