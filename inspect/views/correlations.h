// SPDX-License-Identifier: GPL-3.0-or-later
// The correlation view: a heat map of the fit's correlation matrix and its most correlated pairs.
#pragma once

#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QWidget>

#include <span>

#include "fit_figures.h"
#include "store.h"

class QCustomPlot;
class QCPColorMap;

namespace inspect {

// Cells from -1 (blue) through 0 (white) to +1 (red), parameters labelled by their labels, pairs with
// |r| >= 0.95 outlined; hovering a cell reads out "B – DJK: r = −0.967". A listing without a matrix
// shows a sentence saying so instead.
class CorrelationView : public QWidget {
  public:
    explicit CorrelationView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {760, 300}; }

    // Shows the matrix of `triples` over the parameters that name its indices, of a listing with
    // `listed` parameters (the header's count; see correlation_matrix). The heat map itself is built
    // when the view is shown.
    void set_matrix(std::span<const FitCorrelation> triples, std::span<const FitParam> params,
                    int listed = 0);

    bool has_matrix() const { return matrix_.n > 0; }
    const CorrMatrix& matrix() const { return matrix_; }
    QCustomPlot* plot() const { return plot_; }
    QLabel* readout() const { return readout_; }
    QLabel* empty_note() const { return empty_; }
    QTableWidget* pairs() const { return pairs_; }
    // Cells outlined as strongly correlated (each pair once per triangle).
    int outlined() const { return outlined_; }
    // The heat map's image as last drawn: map_scale() pixels per cell side, parameter 1's row at the
    // top, as on screen. Null before the map is drawn.
    QImage map_image() const;
    int map_scale() const;
    // The plot's pixel at the middle of cell (column a, row b).
    QPoint pixel_of(int a, int b) const;
    // The read-out for the plot point `pos`: the pair's text, or empty beside every cell.
    QString text_at(QPoint pos) const;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void hover(QPoint pos);
    // Fills the heat map from the matrix, once per matrix, when the plot is on screen.
    void build_map();
    void show_note(const QString& text);

    CorrMatrix matrix_;
    QStackedWidget* stack_;
    QLabel* empty_;
    QCustomPlot* plot_;
    QCPColorMap* map_;
    QLabel* readout_;
    QTableWidget* pairs_;
    int outlined_ = 0;
    bool map_built_ = false;
};

} // namespace inspect
