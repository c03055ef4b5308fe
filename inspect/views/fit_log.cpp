// SPDX-License-Identifier: GPL-3.0-or-later
// The Fit log view: a read-only text of the runs' output below a line of the run's state and Cancel.
#include "fit_log.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inspect {
namespace {

QPointer<FitLog> the_log;

// A long session of long fits must not hold every line it ever printed.
constexpr int lines_kept = 50000;

} // namespace

FitLog::FitLog(QWidget* parent)
    : QWidget(parent), state_(new QLabel), cancel_(new QPushButton(tr("&Cancel fit"))),
      log_(new QPlainTextEdit) {
    setObjectName(QStringLiteral("fitLog"));
    state_->setObjectName(QStringLiteral("fitLogState"));
    state_->setText(tr("No fit run yet: Run fit (Ctrl+R) runs the fitting program on the listing's inputs."));
    state_->setWordWrap(true);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cancel_->setObjectName(QStringLiteral("fitLogCancel"));
    cancel_->setToolTip(tr("End the fit under way; the listing shown stays"));
    cancel_->setEnabled(false);
    log_->setObjectName(QStringLiteral("fitLogText"));
    log_->setReadOnly(true);
    log_->setMaximumBlockCount(lines_kept);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The program lines up its figures in columns.
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* top = new QHBoxLayout;
    top->addWidget(state_, 1);
    top->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(log_, 1);
    connect(cancel_, &QPushButton::clicked, this, &FitLog::cancel_requested);
}

void FitLog::begin(const QString& heading) {
    if (!log_->document()->isEmpty()) log_->appendPlainText(QString());
    log_->appendPlainText(QStringLiteral("=== ") + heading + QStringLiteral(" ==="));
}

void FitLog::add_output(const QString& line) {
    log_->appendPlainText(line);
}

void FitLog::add_note(const QString& text) {
    // Told apart from the program's own lines, which never start so.
    log_->appendPlainText(QStringLiteral("» ") + text);
}

void FitLog::set_state(const QString& text, bool running) {
    state_->setText(text);
    cancel_->setEnabled(running);
}

QString FitLog::text() const {
    return log_->toPlainText();
}

QString FitLog::state() const {
    return state_->text();
}

FitLog* fit_log() {
    return the_log;
}

QWidget* attach_fit_log() {
    auto* log = new FitLog;
    the_log = log;
    return log;
}

} // namespace inspect
