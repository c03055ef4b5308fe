// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's controls in a pane that fits small and scaled screens: it scrolls, stacks its columns,
// collapses to a strip and floats.
#include "host/host.h"

#include "internal.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include <algorithm>

namespace {

// The pane's scroll area: as wide as the columns want side by side (QScrollArea caps its hint at a
// few dozen characters), and the columns one below the other when it is narrower than that.
class ControlsScroll : public QScrollArea {
  public:
    ControlsScroll(QBoxLayout* columns, QWidget* parent) : QScrollArea(parent), columns_(columns) {}

    QSize sizeHint() const override {
        const int h = widget() ? widget()->sizeHint().height() : 0;
        // Room for the vertical bar only while it shows: the columns keep their width beside it.
        const int w = oneColumn_ ? widestColumn() : sideBySide();
        return {w + 2 * frameWidth() + (barKept_ ? bar() : 0), h + 2 * frameWidth()};
    }
    // Side by side the columns would take more than half a window `width` wide: one below the other
    // they leave the graph its room.
    void fitWindow(int width) {
        if (const bool one = 2 * sideBySide() > width; one != oneColumn_) {
            oneColumn_ = one;
            updateGeometry();
        }
    }
    QSize minimumSizeHint() const override {
        // One column without a horizontal scroll bar; the height is the window's to give.
        return {oneColumn() + chrome(), 4 * fontMetrics().height()};
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        arrange();
        if (const bool need = tallerThanView(); need != barKept_) {
            barKept_ = need;
            updateGeometry();
        }
    }

  private:
    int bar() const { return verticalScrollBar()->sizeHint().width(); }
    int chrome() const { return 2 * frameWidth() + bar(); }
    bool tallerThanView() const {
        return widget() && widget()->sizeHint().height() > height() - 2 * frameWidth();
    }
    int sideBySide() const {
        int w = 0, n = 0;
        for (int i = 0; i < columns_->count(); ++i)
            if (QWidget* c = columns_->itemAt(i)->widget()) w += c->sizeHint().width(), ++n;
        const QMargins m = columns_->contentsMargins();
        return w + std::max(0, n - 1) * columns_->spacing() + m.left() + m.right();
    }
    int widestColumn() const {
        int w = 0;
        for (int i = 0; i < columns_->count(); ++i)
            if (QWidget* c = columns_->itemAt(i)->widget()) w = std::max(w, c->sizeHint().width());
        const QMargins m = columns_->contentsMargins();
        return w + m.left() + m.right();
    }
    int oneColumn() const {
        int w = 0;
        for (int i = 0; i < columns_->count(); ++i)
            if (QWidget* c = columns_->itemAt(i)->widget()) w = std::max(w, c->minimumSizeHint().width());
        const QMargins m = columns_->contentsMargins();
        return w + m.left() + m.right();
    }
    void arrange() {
        // Both states keep themselves: side by side the columns are shorter (a vertical bar less likely),
        // one below the other longer (the bar narrows the view further).
        const int view = width() - 2 * frameWidth() - (tallerThanView() ? bar() : 0);
        const auto wanted = view >= sideBySide() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (columns_->direction() != wanted) columns_->setDirection(wanted);
    }

    QBoxLayout* columns_;
    bool barKept_ = false;
    bool oneColumn_ = false;
};

// The pane's collapse button; collapsed, it is the strip: the word "Controls" up the window's edge, as
// tall as the pane, so that the way back is plain to see.
class StripButton : public QToolButton {
  public:
    using QToolButton::QToolButton;
    bool strip = false;

    QSize sizeHint() const override {
        if (!strip) return QToolButton::sizeHint();
        const QFontMetrics fm = fontMetrics();
        return {fm.height() + 10, fm.horizontalAdvance(label()) + fm.height() + 24};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (!strip) return QToolButton::paintEvent(event);
        QStylePainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        opt.text.clear();
        opt.arrowType = Qt::NoArrow;
        opt.features &= ~QStyleOptionToolButton::Arrow;
        p.drawComplexControl(QStyle::CC_ToolButton, opt);
        // Read from the bottom up, ending at the top with the arrow.
        p.translate(0, height());
        p.rotate(-90);
        const QRect along(0, 0, height(), width());
        p.drawText(along.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, label());
    }

  private:
    // Turned up the edge, an arrow pointing up points into the window.
    QString label() const { return tr("Controls") + QStringLiteral("  \u25B4"); }
};

class ControlsPane : public QWidget {
  public:
    ControlsPane(QWidget* top, QBoxLayout* home, int index, const QList<QWidget*>& columns)
        : QWidget(top), top_(top), home_(home), index_(index) {
        setObjectName("controlsPane");
        setAccessibleName(tr("Controls"));
        auto* content = new QWidget;
        content->setObjectName("controlsColumns");
        auto* cols = new QBoxLayout(QBoxLayout::LeftToRight, content);
        cols->setContentsMargins(0, 0, 0, 0);
        cols->setSpacing(home->spacing());
        for (QWidget* c : columns) {
            // As tall as they want: the scroll area sizes its content to the content's least size.
            c->setSizePolicy(c->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
            cols->addWidget(c, 0, Qt::AlignTop);
        }
        scroll_ = new ControlsScroll(cols, this);
        scroll_->setObjectName("controlsScroll");
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll_->setWidget(content);
        // Tab goes through the controls, not the area; a control that takes the focus comes into view
        // however it took it (Tab, a shortcut, a click on its label).
        scroll_->setFocusPolicy(Qt::NoFocus);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && scroll_->widget()->isAncestorOf(now)) scroll_->ensureWidgetVisible(now, 8, 8);
        });
        // The pane's own buttons stay out of Tab's way through the controls; they take a click.
        collapse_ = new StripButton(this);
        collapse_->setObjectName("collapseControlsButton");
        collapse_->setAutoRaise(true);
        collapse_->setFocusPolicy(Qt::NoFocus);
        connect(collapse_, &QToolButton::clicked, this, [this] { setCollapsed(!collapsed_); });
        // The keyboard's way to the same, the buttons taking no focus: F9 anywhere in the window.
        auto* toggle = new QAction(tr("Collapse or show the controls"), this);
        toggle->setObjectName("collapseControlsAction");
        toggle->setShortcut(QKeySequence(Qt::Key_F9));
        toggle->setShortcutContext(Qt::WindowShortcut);
        top->addAction(toggle);
        connect(toggle, &QAction::triggered, this, [this] {
            if (!floating_) setCollapsed(!collapsed_);
        });
        title_ = new QLabel(tr("Controls"), this);
        title_->setObjectName("controlsTitle");
        float_ = new QToolButton(this);
        float_->setObjectName("floatControlsButton");
        float_->setAutoRaise(true);
        float_->setFocusPolicy(Qt::NoFocus);
        float_->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
        connect(float_, &QToolButton::clicked, this, [this] { setFloating(!floating_); });
        header_ = new QBoxLayout(QBoxLayout::LeftToRight);
        header_->setContentsMargins(0, 0, 0, 0);
        header_->setSpacing(2);
        header_->addWidget(collapse_);
        header_->addWidget(title_, 1);
        header_->addWidget(float_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        layout->addLayout(header_);
        layout->addWidget(scroll_, 1);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        home_->insertWidget(index_, this);
        describe();
        scroll_->fitWindow(top_->width());
        top_->installEventFilter(this);
    }

    bool collapsed() const { return collapsed_; }
    bool floating() const { return floating_; }
    std::vector<std::function<void(bool)>> collapsedFollowers;

    void setCollapsed(bool on) {
        if (on == collapsed_ || (on && floating_)) return;
        collapsed_ = on;
        scroll_->setVisible(!on);
        title_->setVisible(!on);
        float_->setVisible(!on);
        header_->setDirection(on ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        // Collapsed, the button is the strip, the pane's whole height; the graph gets the rest of the width.
        collapse_->setSizePolicy(QSizePolicy::Fixed, on ? QSizePolicy::Expanding : QSizePolicy::Fixed);
        header_->setStretchFactor(collapse_, on ? 1 : 0);
        static_cast<QBoxLayout*>(layout())->setStretchFactor(header_, on ? 1 : 0);
        describe();
        setMaximumWidth(on ? collapse_->sizeHint().width() : QWIDGETSIZE_MAX);
        for (const auto followers = collapsedFollowers; const auto& f : followers) f(on);
    }

    void setFloating(bool on) {
        if (on == floating_) return;
        if (on && collapsed_) setCollapsed(false);
        floating_ = on;
        if (on) {
            const QSize size = this->size();
            const QPoint at = mapToGlobal(QPoint());
            home_->removeWidget(this);
            setWindowFlags(Qt::Tool);
            setWindowTitle(tr("Controls") + " - " + top_->windowTitle());
            resize(size.expandedTo(minimumSizeHint()));
            move(at);
            show();
        } else {
            setWindowFlags(Qt::Widget);
            home_->insertWidget(index_, this);
            show();
        }
        describe();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == top_ && event->type() == QEvent::Resize) scroll_->fitWindow(top_->width());
        return QWidget::eventFilter(watched, event);
    }
    void closeEvent(QCloseEvent* event) override {
        // Closing the floating window gives the controls back to the main window, never loses them.
        if (floating_) {
            event->ignore();
            setFloating(false);
            return;
        }
        QWidget::closeEvent(event);
    }

  private:
    void describe() {
        collapse_->strip = collapsed_;
        collapse_->setArrowType(collapsed_ ? Qt::NoArrow : Qt::RightArrow);
        collapse_->updateGeometry();
        collapse_->setToolTip(collapsed_ ? tr("Show the controls (F9)")
                                         : tr("Collapse the controls to a strip (F9)"));
        collapse_->setAccessibleName(collapse_->toolTip());
        collapse_->setVisible(!floating_);
        float_->setToolTip(floating_ ? tr("Put the controls back beside the graph")
                                     : tr("Float the controls in a window of their own"));
        float_->setAccessibleName(float_->toolTip());
    }

    QWidget* top_;
    QBoxLayout* home_;
    int index_;
    QBoxLayout* header_;
    ControlsScroll* scroll_;
    StripButton* collapse_;
    QToolButton* float_;
    QLabel* title_;
    bool collapsed_ = false;
    bool floating_ = false;
};

ControlsPane* paneOf(int panel) {
    QWidget* top = host::panel_top(panel);
    // ControlsPane has no meta-object of its own: qobject_cast cannot tell it from another widget.
    return top ? dynamic_cast<ControlsPane*>(top->findChild<QWidget*>("controlsPane")) : nullptr;
}

// The box layout of `top` that holds `item` (a widget or a layout) directly, with its index there.
QBoxLayout* rowHolding(QLayout* root, QWidget* item, int& index) {
    if (!root) return nullptr;
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem* it = root->itemAt(i);
        if (it->widget() == item) {
            index = i;
            return qobject_cast<QBoxLayout*>(root);
        }
        if (QBoxLayout* inner = rowHolding(it->layout(), item, index)) return inner;
    }
    return nullptr;
}

} // namespace

namespace host {

bool on_commit(int panel, int control, std::function<void()> done) {
    rt::Panel* p = rt::findPanel(panel);
    if (!p || !done || !rt::findControl(panel, control)) return false;
    p->committed[control].push_back(std::move(done));
    return true;
}

QWidget* controls_pane(int panel, int control) {
    if (ControlsPane* pane = paneOf(panel)) return pane;
    rt::Control* c = rt::findControl(panel, control);
    QWidget* top = panel_top(panel);
    if (!c || c->kind != rt::Kind::Graph || !top) return nullptr;
    // The graph, or the views window that took its place.
    QWidget* graph = c->widget;
    if (auto* area = qobject_cast<QMainWindow*>(graph->parentWidget())) graph = area;
    int at = -1;
    QBoxLayout* row = rowHolding(top->layout(), graph, at);
    if (!row) return nullptr;
    QList<QWidget*> columns;
    for (int i = at + 1; i < row->count(); ++i)
        if (QWidget* w = row->itemAt(i)->widget()) columns << w;
    if (columns.isEmpty()) return nullptr;
    for (QWidget* w : columns) row->removeWidget(w);
    auto* pane = new ControlsPane(top, row, at + 1, columns);
    if (top->isVisible()) pane->show();
    return pane;
}

bool set_controls_collapsed(int panel, bool collapsed) {
    ControlsPane* pane = paneOf(panel);
    if (!pane) return false;
    pane->setCollapsed(collapsed);
    return true;
}

bool controls_collapsed(int panel) {
    ControlsPane* pane = paneOf(panel);
    return pane && pane->collapsed();
}

bool set_controls_floating(int panel, bool floating) {
    ControlsPane* pane = paneOf(panel);
    if (!pane) return false;
    pane->setFloating(floating);
    return true;
}

bool controls_floating(int panel) {
    ControlsPane* pane = paneOf(panel);
    return pane && pane->floating();
}

bool on_controls_collapsed(int panel, std::function<void(bool collapsed)> changed) {
    ControlsPane* pane = paneOf(panel);
    if (!pane || !changed) return false;
    pane->collapsedFollowers.push_back(std::move(changed));
    return true;
}

} // namespace host
