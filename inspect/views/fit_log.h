// SPDX-License-Identifier: GPL-3.0-or-later
// The Fit log: what the fitting program prints while a run goes on, and how each run ended.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace inspect {

// The output of every run of this session, one after the other, each headed by what was run and
// closed by how it ended, with a line above it saying what the run under way is doing and the Cancel
// button that ends it. It only shows: the run's command fills it in.
class FitLog : public QWidget {
    Q_OBJECT

  public:
    explicit FitLog(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {480, 240}; }

    // Starts a run's part of the log with `heading`.
    void begin(const QString& heading);
    // The program's output, a line at a time.
    void add_output(const QString& line);
    // A line of fitlens's own about the run.
    void add_note(const QString& text);

    // The line above the log, and whether Cancel is offered.
    void set_state(const QString& text, bool running);

    QString text() const;
    QString state() const;
    QPushButton* cancel_button() const { return cancel_; }

  signals:
    void cancel_requested();

  private:
    QLabel* state_;
    QPushButton* cancel_;
    QPlainTextEdit* log_;
};

// The Fit log of the window, made by attach_fit_log; null before.
FitLog* fit_log();

// Makes the Fit log for the window to dock (place_views). Called once, from inspect_attach.
QWidget* attach_fit_log();

} // namespace inspect
