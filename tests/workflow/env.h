// SPDX-License-Identifier: GPL-3.0-or-later
// What the session-command tests share: the real window, modal dialogs answered as a user would, and
// a scratch folder.
#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "panel_values.h"

class QFileDialog;
class QPushButton;

namespace env {

// The panel's top-level window.
QWidget* window();

// A button the session commands added, by object name; null when it is not there.
QPushButton* sessionButton(const char* name);

// Loads `path` through the Load button (the dialog answered by the seam); messages are captured.
void loadThroughButton(const std::string& path);
// Sets Quantum numbers per state to `nqn` and loads `path` through the Load button; fails the test
// when a message came or another listing is shown.
void load_with(int nqn, const std::string& path);

// Integer, double and text control values.
using ::getd;
using ::geti;
using ::gets;

// A made-up listing in the fitting program's layout: `iterations` blocks of `rows` short-layout rows
// (three quantum numbers per state), residuals scaled by `scale`, and the RMS pair of iteration b
// (from 1) reading rms = scale * b / 100 and sigma = scale * b.
std::string listing(int iterations, int rows, double scale);

// Writes `text` to `path`, replacing what it held (in place: same file, truncated).
void writeFile(const QString& path, const std::string& text);

// Answers still waiting for their dialog belong to the test that made them: drop them when it ends.
void keepAnswer(QTimer* timer);
void dropAnswers();

// Fills in the file name of an open file dialog and clicks its accept button.
void acceptFileDialog(QFileDialog* dialog, const QString& path);

// Answers the next modal dialog of type T (and object name `name`, unless empty), once it is open,
// with `act`; waits up to `ms` for it and records in `seen` whether it came. Call before the action
// that opens the dialog.
template <class T>
void answerModal(std::function<void(T*)> act, bool* seen = nullptr, const char* name = "", int ms = 5000) {
    if (seen) *seen = false;
    auto* timer = new QTimer;
    keepAnswer(timer);
    auto left = std::make_shared<int>(ms / 10);
    const QString wanted = QString::fromUtf8(name);
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen, left, wanted] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog && (wanted.isEmpty() || dialog->objectName() == wanted)) {
            timer->stop();
            timer->deleteLater();
            if (seen) *seen = true;
            act(dialog);
        } else if (--*left <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Sends a drag of `urls` over `target` and, when it is accepted, the drop, as a file manager would;
// true when the drop was accepted.
bool drop_on(QWidget* target, const QList<QUrl>& urls);

} // namespace env
