// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that change lines of the line list, the lines table's record columns and the graph's
// marks of changed lines.
#include "line_edit.h"

#include "views.h"

#include "display.h"
#include "host.h"
#include "line_changes.h"
#include "marks.h"
#include "panel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <qcustomplot.h>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>

namespace inspect {

// Lets the user change lines of the line list from the lines table and the graph, and shows the
// changes in both. The actions gather the chosen rows and hand them to the session; its
// changes_changed signal leads back to changed(), which sets the actions' state, the table's extra
// columns and the graph's marks anew. A redraw of the graph takes a shorter path: the columns are
// set again only if another set of them is needed, while the marks are worked out afresh, because
// they are indices into the drawn items.
ChangeMarks::ChangeMarks(QCPAxis* key, QCPAxis* value) : OverlayPlottable(key, value) {
    setSelectable(QCP::stNone);
    setObjectName("lineChangeMarks");
}

// Only stores the indices; the caller has to replot for the new marks to show, as mark() does.
void ChangeMarks::set(std::vector<int> removed, std::vector<int> changed) {
    removed_ = std::move(removed);
    changed_ = std::move(changed);
}

void ChangeMarks::draw(QCPPainter* painter) {
    applyDefaultAntialiasingHint(painter);
    painter->setBrush(Qt::NoBrush);
    // The position is worked out at each painting from the item's coordinates and the present
    // axes, so the marks follow a zoom without another set().
    const auto centre = [this](int k) -> std::optional<QPointF> {
        // A redraw under way may have cleared the items before the views are told.
        if (static_cast<std::size_t>(k) >= drawn.items.size()) return std::nullopt;
        const DrawnItem& it = drawn.items[static_cast<std::size_t>(k)];
        return coordsToPixels(it.x, it.y);
    };
    painter->setPen(QPen(QColor(200, 30, 30), 2));
    for (int k : removed_)
        if (const auto c = centre(k)) {
            painter->drawLine(*c + QPointF(-7, -7), *c + QPointF(7, 7));
            painter->drawLine(*c + QPointF(-7, 7), *c + QPointF(7, -7));
        }
    painter->setPen(QPen(QColor(230, 130, 0), 2));
    for (int k : changed_)
        if (const auto c = centre(k)) {
            const QPointF p = *c;
            // The corners lie 8 pixels from the centre against 6 for the diamond of an infrared
            // line, so both can be seen round the same marker.
            painter->drawPolygon(
                QPolygonF({p + QPointF(0, -8), p + QPointF(8, 0), p + QPointF(0, 8), p + QPointF(-8, 0)}));
        }
}

namespace {

// Asks for a new uncertainty: a typed value, or the present one ×10 or ÷10. NaN when cancelled.
double ask_uncertainty(QWidget* parent, double present, const QString& lines) {
    QDialog dialog(parent);
    dialog.setObjectName("setUncertaintyDialog");
    dialog.setWindowTitle(QObject::tr("Set uncertainty"));
    // The size alone is offered, since the validator takes only positive numbers: -0.0005 of an
    // infrared line appears as 0.0005.
    auto* edit = new QLineEdit(QString::number(std::fabs(present), 'g', 12));
    edit->setObjectName("uncertaintyEdit");
    auto* validator = new QDoubleValidator(1e-12, 1e12, 12, edit);
    validator->setNotation(QDoubleValidator::ScientificNotation);
    // The text is written by QString::number() and read through QLocale::c(), both with a decimal
    // point. The validator has to use the same locale, or it would refuse the dialog's own text
    // where the user's locale has a decimal comma.
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    auto* times = new QPushButton(QObject::tr("×10"));
    times->setObjectName("timesTenButton");
    auto* divide = new QPushButton(QObject::tr("÷10"));
    divide->setObjectName("divideTenButton");
    // Scales the figure now in the field, not the one the dialog began with, so presses add up:
    // 0.05 becomes 0.5 and then 5. Text that does not read as a number is left as it is.
    const auto scale = [edit](double f) {
        bool ok = false;
        const double v = QLocale::c().toDouble(edit->text(), &ok);
        if (ok) edit->setText(QString::number(v * f, 'g', 12));
    };
    QObject::connect(times, &QPushButton::clicked, &dialog, [scale] { scale(10); });
    QObject::connect(divide, &QPushButton::clicked, &dialog, [scale] { scale(0.1); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // textChanged also comes from setText(), so the ×10 and ÷10 buttons are covered too: a figure
    // they push out of the validator's range disables OK.
    QObject::connect(edit, &QLineEdit::textChanged, &dialog, [edit, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(edit->hasAcceptableInput());
    });
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(times);
    row->addWidget(divide);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QObject::tr("New uncertainty of %1 (an infrared line's stays negative, in cm⁻¹):").arg(lines)));
    layout->addLayout(row);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nan("");
    bool ok = false;
    const double v = QLocale::c().toDouble(edit->text(), &ok);
    // A figure that is unreadable, zero, negative or infinite gives NaN just as Cancel does, so
    // the caller needs a single test.
    return ok && v > 0 && std::isfinite(v) ? v : std::nan("");
}

// Owned by the hub through its QObject parent, and keeps a plain reference to the session, which
// therefore has to outlive it. The plot may be null: the commands then work from the table and the
// menus, and no marks are made.
class LineEdit : public QObject {
  public:
    LineEdit(Hub& hub, LineListSession& session, QCustomPlot* plot)
        : QObject(&hub), hub_(hub), s_(session), plot_(plot) {
        setObjectName("lineEdit");
        // Makes one action and adds it to actions_, the list from which the table, the graph and
        // the Edit menu are filled and by which the commands are enabled together. The rows are
        // looked up when the action is triggered, not when it is made.
        const auto make = [this](const char* name, const QString& text, const QKeySequence& key,
                                 const QString& tip, auto run) {
            auto* a = new QAction(text, this);
            a->setObjectName(name);
            a->setShortcut(key);
            // Only where lines are chosen: the table and the graph, not a spin box's text.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            a->setToolTip(tip);
            connect(a, &QAction::triggered, this, run);
            actions_ << a;
            return a;
        };
        make("removeLineAction", tr("Remove from the line list"), QKeySequence(Qt::Key_Delete),
             tr("Take the chosen lines out of the line list (saved with Save line list)"),
             [this] { s_.remove(chosen()); });
        make("setUncertaintyAction", tr("Set uncertainty…"), QKeySequence(tr("Ctrl+U")),
             tr("Give the chosen lines a new uncertainty (a blend's goes to the whole blend)"),
             [this] { ask(); });
        // The new value is given as a function of the old one, so lines with different
        // uncertainties keep their proportions; ask() passes a function that returns one figure
        // for all.
        make("uncertaintyTimesTenAction", tr("Uncertainty ×10"), QKeySequence(Qt::Key_Asterisk),
             tr("Ten times the uncertainty of the chosen lines"),
             [this] { s_.set_uncertainty(chosen(), [](double u) { return u * 10; }); });
        make("uncertaintyDivideTenAction", tr("Uncertainty ÷10"), QKeySequence(Qt::Key_Slash),
             tr("A tenth of the uncertainty of the chosen lines"),
             [this] { s_.set_uncertainty(chosen(), [](double u) { return u / 10; }); });
        make("restoreLineAction", tr("Restore"), QKeySequence(tr("Ctrl+Shift+R")),
             tr("Undo the changes of the chosen lines not saved yet"), [this] { s_.restore(chosen()); });
        hub.lines_columns().add_actions(actions_);
        if (plot_) {
            // A shortcut limited to a widget and its children works only where the action has been
            // added, so the graph needs the actions for their keys and not just for its menu.
            plot_->addActions(actions_);
            plot_->installEventFilter(this);
            marks_ = new ChangeMarks(plot_->xAxis, plot_->yAxis);
            marks_->setLayer(views_layer(hub.panel(), plot_));
        }

        const int panel = hub.panel();
        if (QMenu* edit = host::menu(panel, tr("&Edit"))) {
            // Actions made by the undo stack follow it in their text and enabled state, so
            // changed_enabled() leaves them alone.
            QAction* undo = s_.undo_stack()->createUndoAction(this, tr("&Undo"));
            undo->setObjectName("undoLineChangeAction");
            undo->setShortcuts({QKeySequence::Undo});
            QAction* redo = s_.undo_stack()->createRedoAction(this, tr("&Redo"));
            redo->setObjectName("redoLineChangeAction");
            redo->setShortcuts({QKeySequence(tr("Ctrl+Shift+Z")), QKeySequence(tr("Ctrl+Y"))});
            edit->addAction(undo);
            edit->addAction(redo);
            edit->addSeparator();
            edit->addActions(actions_);
            // Undo and redo from anywhere in the window but a text field, which has its own.
            if (QWidget* top = host::panel_top(panel)) top->addActions({undo, redo});
        }
        if (QMenu* file = host::menu(panel, tr("&File"))) {
            save_ = file->addAction(tr("&Save line list"));
            save_->setObjectName("saveLineListAction");
            save_->setShortcut(QKeySequence(tr("Ctrl+Shift+S")));
            save_->setToolTip(
                tr("Write the changes to NAME.lin, keeping the file as it was as NAME.lin.bak"));
            connect(save_, &QAction::triggered, this, [this] { save(); });
            if (QWidget* top = host::panel_top(panel)) top->addAction(save_);
        }
        connect(&s_, &LineListSession::changes_changed, this, [this] { changed(); });
        connect(&s_, &LineListSession::reread, this, [this] { columns(true); });
        // A load has told already (changes_changed); a redraw may show another iteration's rows.
        connect(&hub, &Hub::refreshed, this, [this] {
            columns(false);
            mark();
        });
        // Takes the state as it is now: the session may have a list already, and no signal would
        // tell of it after these connections.
        changed();
    }

    // A right click on the graph that does not drag (a drag zooms to a rectangle) opens the commands
    // for the selected line, as the Menu key does; the press's own context-menu event is not passed on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != plot_) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::RightButton) right_press_ = e->position().toPoint();
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Movement below the drag distance counts as a click. With a distance of 10, a release
            // 3 pixels right and 4 down of the press has a Manhattan length of 7 and opens the
            // menu; one 6 right and 5 down has 11 and does not.
            if (e->button() == Qt::RightButton && (e->position().toPoint() - right_press_).manhattanLength() <
                                                      QApplication::startDragDistance())
                open_menu(e->globalPosition().toPoint());
            return false;
        }
        case QEvent::ContextMenu: {
            auto* e = static_cast<QContextMenuEvent*>(event);
            if (e->reason() == QContextMenuEvent::Keyboard)
                open_menu(plot_->mapToGlobal(plot_->rect().center()));
            return true;
        }
        default:
            return false;
        }
    }

  private:
    void open_menu(const QPoint& at) {
        auto* menu = new QMenu(plot_);
        menu->setObjectName("lineEditMenu");
        // popup() returns at once, so the menu cannot live on the stack; it deletes itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const int row = hub_.selected_row();
        const FitTable* t = hub_.table();
        QAction* title =
            menu->addAction(row >= 0 && t ? tr("Line %1").arg(t->line_number(row)) : tr("No line selected"));
        title->setEnabled(false);
        menu->addSeparator();
        menu->addActions(actions_);
        // These are the same action objects as in the table and the Edit menu, so disabling them
        // for want of a selected line reaches there too. That is why aboutToHide sets them back to
        // what the list alone allows.
        for (QAction* a : actions_) a->setEnabled(a->isEnabled() && row >= 0);
        connect(menu, &QMenu::aboutToHide, this, [this] { changed_enabled(); });
        menu->popup(at);
    }

    void changed_enabled() {
        const bool list = s_.list() != nullptr;
        for (QAction* a : actions_) a->setEnabled(list);
    }

    // The rows chosen in the table come first; the hub's selected row stands in when there are
    // none or when no chosen_rows function is set. The result may be empty.
    std::vector<int> chosen() const {
        const ExtraLineColumns& c = hub_.lines_columns();
        std::vector<int> rows = c.chosen_rows ? c.chosen_rows() : std::vector<int>{};
        if (rows.empty() && hub_.selected_row() >= 0) rows.push_back(hub_.selected_row());
        return rows;
    }

    void ask() {
        const std::vector<int> rows = chosen();
        int first = -1;
        // The first chosen row that has a record supplies the figure the dialog starts from; the
        // answer then goes to the whole choice.
        for (int row : rows)
            if (s_.record_of_row(row) >= 0) {
                first = s_.record_of_row(row);
                break;
            }
        if (first < 0) {
            // With no record there is no figure to start from, so no dialog opens. The session
            // still gets the rows, with a function that leaves a value as it is, and how it
            // answers them is left to it.
            s_.set_uncertainty(rows, [](double u) { return u; });
            return;
        }
        const linelist::Change* c = s_.change_of(first);
        // A new uncertainty not saved yet comes before the file's, so asking a second time starts
        // from the first answer. A change without one, such as a removal, falls back to the
        // record.
        const double present =
            c && c->unc ? *c->unc : s_.list()->records[static_cast<std::size_t>(first)].unc;
        const QString named =
            rows.size() == 1 ? tr("line %1").arg(first + 1) : tr("%1 lines").arg(rows.size());
        const double v = ask_uncertainty(host::panel_top(hub_.panel()), present, named);
        if (std::isnan(v)) return;
        s_.set_uncertainty(rows, [v](double) { return v; });
    }

    void save() {
        QString why;
        if (s_.save(&why)) return;
        MessagePopup("Save line list", why.toUtf8().constData());
    }

    void changed() {
        changed_enabled();
        // Saving needs a pending change, while the commands need only a list, so the two are set
        // apart. save_ is null where the panel has no File menu.
        if (save_) save_->setEnabled(s_.has_pending());
        // The table shows what the columns read: set again, so that it reads them again.
        columns(true);
        mark();
    }

    // Sets the table's columns when `again`, or when which columns there are has changed (a redraw of
    // another iteration may bring rows that do not match); a redraw that changes neither leaves them.
    void columns(bool again) {
        // Shape 1 has the columns Change and Comment; as soon as all_agree() fails, shape 2 puts
        // Record between them.
        const int shape = !s_.list() ? 0 : s_.pairing().all_agree() ? 1 : 2;
        if (!again && shape == shape_) return;
        shape_ = shape;
        if (!s_.list()) {
            hub_.lines_columns().set(this, {});
            return;
        }
        const QString name = QFileInfo(s_.path()).fileName();
        std::vector<ExtraLineColumn> cols;
        ExtraLineColumn change;
        change.title = tr("Change");
        change.tip =
            tr("What is to change in %1 when it is saved: removed, or the uncertainty's old → new").arg(name);
        change.text = [this](int row) { return s_.change_shown(row); };
        // A removed line has the same red as its cross on the graph, a changed uncertainty a
        // darker orange than its diamond. An empty value leaves the table's usual colour.
        change.colour = [this](int row) {
            const linelist::Change* c = s_.change_of(s_.record_of_row(row));
            return !c ? QVariant() : QVariant(c->removed ? QColor(200, 30, 30) : QColor(190, 100, 0));
        };
        change.cell_tip = [this](int row) { return record_tip(row); };
        cols.push_back(change);
        if (!s_.pairing().all_agree()) {
            ExtraLineColumn record;
            record.title = tr("Record");
            record.tip =
                tr("Where the line's record in %1 does not match it: the file changed since the fit, or is "
                   "another file of that name; such lines are not changed")
                    .arg(name);
            record.text = [this](int row) {
                const auto& st = s_.pairing().state;
                if (row < 0 || static_cast<std::size_t>(row) >= st.size()) return QString();
                switch (st[static_cast<std::size_t>(row)]) {
                case linelist::Pair::no_record:
                    return tr("≠ no record");
                case linelist::Pair::qn_differ:
                    return tr("≠ quantum numbers");
                case linelist::Pair::freq_differ:
                    return tr("≠ frequency");
                // A record that matches leaves its cell blank, so that only the mismatches stand
                // out.
                case linelist::Pair::agrees:
                    break;
                }
                return QString();
            };
            record.colour = [](int) { return QVariant(QColor(200, 30, 30)); };
            record.cell_tip = [this](int row) { return record_tip(row); };
            cols.push_back(record);
        }
        ExtraLineColumn comment;
        comment.title = tr("Comment");
        comment.tip =
            tr("The text after the numbers of the line's record in %1 (often its source)").arg(name);
        comment.text = [this](int row) {
            const int r = s_.record_of_row(row);
            return r < 0 ? QString()
                         : QString::fromStdString(s_.list()->records[static_cast<std::size_t>(r)].comment);
        };
        comment.cell_tip = [this](int row) { return record_tip(row); };
        cols.push_back(comment);
        hub_.lines_columns().set(this, std::move(cols));
    }

    // The record of a row as the file holds it.
    QString record_tip(int row) const {
        const FitTable* t = hub_.table();
        if (!t || !s_.list() || row < 0 || row >= t->rows) return {};
        const int n = t->line_number(row);
        const QString name = QFileInfo(s_.path()).fileName();
        if (n < 1 || static_cast<std::size_t>(n) > s_.list()->records.size())
            return tr("%1 has no record %2").arg(name).arg(n);
        // The name and the record's text go in with one arg() call, so a "%3" within the name is
        // not taken for a placeholder.
        QString tip = tr("Record %1 of %2:\n%3").arg(n).arg(name, s_.record_text(n - 1));
        // The record with the line's number is shown even when it is not accepted as the line's
        // own, so that the user can compare the two.
        if (s_.record_of_row(row) < 0) tip += tr("\nIt does not match this line of the listing");
        return tip;
    }

    void mark() {
        if (!marks_) return;
        std::vector<int> removed, changed;
        const FitTable* t = hub_.table();
        if (t && s_.has_pending())
            for (std::size_t k = 0; k < drawn.items.size(); ++k) {
                // The marks need the index of the drawn item, the session the row of the table. If
                // item 7 shows row 42 and that row's record is to be removed, 7 goes into removed.
                const int row = drawn.items[k].row;
                if (row < 0 || row >= t->rows) continue;
                const linelist::Change* c = s_.change_of(s_.record_of_row(row));
                if (!c) continue;
                (c->removed ? removed : changed).push_back(static_cast<int>(k));
            }
        // With no table or nothing pending both lists are empty, which clears the marks set
        // before.
        marks_->set(std::move(removed), std::move(changed));
        // A queued replot lets several calls in a row end in a single painting.
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }

    Hub& hub_;
    LineListSession& s_;
    QCustomPlot* plot_;
    // Null without a plot; mark() then has nothing to do.
    ChangeMarks* marks_ = nullptr;
    QList<QAction*> actions_;
    QAction* save_ = nullptr;
    // Where the right button last went down, in the plot's coordinates, to tell a click from a
    // drag.
    QPoint right_press_;
    int shape_ = -1; // the columns set: none (0), without (1) or with (2) the column of mismatches
};

} // namespace

// attach_line_list() has to run before the session is asked for; if there is still none, no
// commands are added. The new object needs no pointer kept here, as the hub is its parent.
void attach_line_edit(Hub& hub, QCustomPlot* plot) {
    attach_line_list(hub);
    if (LineListSession* s = line_list_session()) new LineEdit(hub, *s, plot);
}

} // namespace inspect
