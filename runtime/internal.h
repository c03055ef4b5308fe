// SPDX-License-Identifier: GPL-3.0-or-later
// Shared state of the run-time layer: panels, controls, graphs and the oval plottable.
#pragma once

#include "userint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QSpinBox>
#include <QString>
#include <QWidget>

#include <qcustomplot.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rt {

// One ellipse of a graph, inscribed in [x1,x2] x [y1,y2] (normalised so x1 <= x2, y1 <= y2).
struct Oval {
    double x1, y1, x2, y2;
    int color;
    int fill; // VAL_TRANSPARENT: hollow
    int handle;
};

// Draws every oval of one graph; one plottable per graph keeps 100k ovals cheap to add and clear.
class OvalPlottable : public QCPAbstractPlottable {
  public:
    OvalPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // True when the oval widens the bounds of all ovals (the first one always does).
    bool add(const Oval& oval);
    bool remove(int handle); // false when no oval has that handle
    void clear();
    const std::vector<Oval>& ovals() const { return ovals_; }

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

  protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

  private:
    void recomputeBounds();

    std::vector<Oval> ovals_;               // in handle order, so a handle is found by binary search
    std::vector<std::uint32_t> pixelSlots_; // zero between drawings
    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
};

// Data extents of one scatter plot, kept so autoscale need not rescan the points.
struct PlotRecord {
    QCPGraph* graph = nullptr;
    bool found = false;
    QCPRange keys, values;
};

struct GraphState {
    QPointer<QCustomPlot> plot;
    QCPTextElement* title = nullptr;
    OvalPlottable* ovals = nullptr;
    std::map<int, PlotRecord> plots;
    bool autoscale[2] = {false, false};
    int replots = 0;
    // The axis ranges as the last autoscale left them, while its inputs (the plots' and views' extents,
    // the autoscale modes) are those it saw: an oval inside the ovals' bounds then changes nothing.
    bool autoscaleHeld = false;
    QCPRange heldKeys, heldValues;
    // Handles are this graph's own; they start again at 1 whenever deleting all leaves it empty, so a
    // long session of large maps does not run out of them.
    int nextHandle = 1;
    // Layers of the views beside the panel, left out of the BMP export: it shows what the redraw drew.
    std::vector<QString> viewLayers;
    // Key and value ranges of the views' own plots that autoscale counts, by owner.
    std::map<QString, std::pair<QCPRange, QCPRange>> viewExtents;
};

enum class Kind { Command, IntSpin, DoubleSpin, Ring, Check, Text, Graph };

struct Control {
    int id = 0;
    Kind kind = Kind::Command;
    QPointer<QWidget> widget;
    CtrlCallbackPtr callback = nullptr;
    std::vector<int> ringValues; // empty: the value is the item index
    // The bounds last asked for (the resource's until a set): a range squeezed by a maximum below
    // the minimum widens again when a later maximum allows it.
    bool boundsAsked = false;
    double askedMin = 0, askedMax = 0;
    std::unique_ptr<GraphState> graph;
};

struct Panel {
    int handle = 0;
    int closeControl = 0; // 0: closing by the frame is refused
    QPointer<QWidget> top;
    std::map<int, Control> controls;
    std::vector<std::function<void()>> closing;  // run when the close control commits
    std::vector<std::function<bool()>> mayClose; // asked first; one false keeps the panel open
    std::map<int, std::vector<std::function<void()>>> committed; // by control, run after its callback
};

// Asks the panel's vetoes whether it may close (each may ask the user); false: it stays open.
bool mayClose(Panel& p);

// Commits a control as a user action does: runs its callback, then wakes GetUserEvent.
void commit(int panel, int control);

// Drops commits nobody has waited for.
void clearCommits();

Panel* findPanel(int panel);
Control* findControl(int panel, int control);

// The error for a control that findControl did not find: the panel's, or the control's.
int missingControl(int panel);

// Records the reason for GetRuntimeErrorText().
void setError(const std::string& text);

// Copies text into a C buffer of size bytes, truncated on a UTF-8 character boundary.
void copyOut(const QString& text, char* out, int size);

// Puts a QCustomPlot into a graph placeholder.
std::unique_ptr<GraphState> makeGraph(QWidget* placeholder);

// Applies autoscale to the axes that autoscale, from the plots' kept extents.
void autoscaleGraph(GraphState& g);

// Graph attributes (text groups, label text); RT_ERR_BAD_ATTRIBUTE when not a graph attribute.
int graphAttribute(GraphState& g, int attribute, int* value);
int graphAttribute(GraphState& g, int attribute, char* value);
int setGraphAttribute(GraphState& g, int attribute, int value);
int setGraphAttribute(GraphState& g, int attribute, const char* value);

// Spin box that commits on Enter, on a step, and on leaving it after an edit.
template <class Base> class CommitSpin : public Base {
  public:
    explicit CommitSpin(QWidget* parent) : Base(parent) {
        QObject::connect(this->lineEdit(), &QLineEdit::textEdited, this, [this] { dirty = true; });
        QObject::connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
            if (!(enterKey || dirty) || this->isReadOnly()) return;
            if (dirty) captureEdit();
            dirty = false;
            if (onCommit) onCommit();
        });
    }
    std::function<void()> onCommit;
    bool dirty = false;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        enterKey = enter;
        Base::keyPressEvent(event);
        enterKey = false;
    }
    void stepBy(int steps) override {
        const auto before = this->value();
        Base::stepBy(steps);
        if (this->isReadOnly() || this->value() == before) return;
        captureEdit();
        dirty = false;
        if (onCommit) onCommit();
    }
    // Takes what the user typed or stepped to as the control's value.
    virtual void captureEdit() {}

  private:
    bool enterKey = false;
};

using CommitSpinBox = CommitSpin<QSpinBox>;

// Double spin box that keeps the exact double set and shows it with about 10 significant digits.
// A value given to the box from outside (the accessibility interface, as screen readers and automation
// use it) replaces the exact one, as an edit does; a read-only box refuses it.
class ExactDoubleSpinBox : public CommitSpin<QDoubleSpinBox> {
  public:
    explicit ExactDoubleSpinBox(QWidget* parent);

    double exact = 0.0;
    void setExact(double v); // coerced to the range; no signal

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void captureEdit() override { exact = value(); }

  private:
    void takeValue(double v);
    double shownForExact = 0.0; // the value() that stands for exact, as setExact or takeValue last set it
};

} // namespace rt
