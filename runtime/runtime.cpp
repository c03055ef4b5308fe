// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, panel loading, control values, attributes and the event wait of the run-time layer.
#include "internal.h"
#include "seam.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUiLoader>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#ifdef FITLENS_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace rt {
namespace {

// LoadPanel turns a form into a Panel and wires its widgets; a user action on one ends in
// commit(), which runs the callback and queues a (panel, control) pair; GetUserEvent hands those
// pairs out in order. The globals below carry that state between the calls and have no lock.
// RegisterCallbacks must run before LoadPanel, which resolves callback names while loading, and
// InitCVIRTEEx before LoadPanel and GetUserEvent, which return an error while `app` is null.
QApplication* app = nullptr;
std::string errorText;
std::vector<std::pair<std::string, CtrlCallbackPtr>> callbacks;
// An entry outlives its window: findPanel treats one whose top widget is gone as unknown.
std::map<int, std::unique_ptr<Panel>> panels;
int nextPanel = 1;
// Holds numbers, not pointers, so a pair stays valid to hand out even when its panel has gone
// since.
std::deque<std::pair<int, int>> commits;
// The loop of the innermost blocking GetUserEvent, for commit() to end; null while none blocks.
QEventLoop* waiting = nullptr;

// Whether Qt's platform plugin of that name will find a display (Qt aborts when it does not).
bool platformUsable(const QString& name) {
    if (name == "xcb") {
#ifdef FITLENS_HAVE_XCB
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return false;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        // xcb_connect returns a connection object even when it fails, so only the error query
        // tells whether the server answered; the object has to be released in both cases.
        const bool ok = c && xcb_connection_has_error(c) == 0;
        if (c) xcb_disconnect(c);
        return ok;
#else
        // Built without xcb, only the variable is looked at; no connection is tried.
        const char* display = std::getenv("DISPLAY");
        return display && *display;
#endif
    }
    // A prefix match, so that variants such as "wayland-egl" count too.
    if (name.startsWith("wayland")) {
        const char* display = std::getenv("WAYLAND_DISPLAY");
        return display && *display;
    }
    return !name.isEmpty(); // offscreen, minimal, vnc, framebuffers: no display server to reach
}

bool displayAvailable() {
    const QString env = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Qt tries each name of the list in turn; unset means xcb on this platform.
    const QStringList names = env.isEmpty() ? QStringList{"xcb"} : env.split(';', Qt::SkipEmptyParts);
    // A name may carry options after a colon: "xcb:opt;offscreen" is tested as "xcb", then as
    // "offscreen".
    for (const QString& entry : names)
        if (platformUsable(entry.section(':', 0, 0).trimmed())) return true;
    return false;
}

// The frame's close has asked the vetoes already: its commit does not ask again.
bool closeAsked = false;

// Closing the panel by its frame commits its close control, as its command would.
class CloseFilter : public QObject {
  public:
    CloseFilter(QObject* parent, int panel) : QObject(parent), panel_(panel) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
        // Looked up by handle at each event, since the filter holds no pointer to the panel
        // record.
        Panel* p = findPanel(panel_);
        // Without a close control, or after one veto, the event ends here: ignoring it keeps the
        // window open, and returning true keeps the widget from handling it.
        if (!p || p->closeControl == 0 || !mayClose(*p)) {
            event->ignore();
            return true;
        }
        // Set only around this commit. Without it commit() would run the vetoes a second time, and
        // a veto that asks the user would ask twice for one close.
        closeAsked = true;
        commit(panel_, p->closeControl);
        closeAsked = false;
        // The widget still has to handle the event itself, which is what closes the window.
        return false;
    }

  private:
    int panel_;
};

// Replaces the form's plain spin boxes by the layer's own classes. connectCommits and the value
// functions cast to those classes without a check, so they depend on this substitution.
class Loader : public QUiLoader {
  public:
    using QUiLoader::QUiLoader;
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* w = nullptr;
        if (className == "QDoubleSpinBox")
            w = new ExactDoubleSpinBox(parent);
        else if (className == "QSpinBox")
            w = new CommitSpinBox(parent);
        else
            return QUiLoader::createWidget(className, parent, name);
        // The base class names the widgets it creates; those made here need it done by hand, and
        // load errors quote the name.
        w->setObjectName(name);
        return w;
    }
};

// A relative name is looked for as given, beside the executable (the build tree) and in the data
// folder found from the executable's own place, so that an installed tree works under any prefix and
// after it has been moved.
QString findResource(const QString& name, QStringList& tried) {
    // The order is the precedence: the name as given, relative to the current directory, wins over
    // the copies found from the executable.
    QStringList candidates{name};
    if (QFileInfo(name).isRelative()) {
        const QDir exeDir(QCoreApplication::applicationDirPath());
        candidates << exeDir.filePath(name);
        candidates << QDir::cleanPath(exeDir.filePath(QStringLiteral(FITLENS_DATA_RELDIR "/") + name));
    }
    // Each place looked at goes into `tried`, so that LoadPanel can list them when nothing is
    // found. A directory of that name does not count.
    for (const QString& c : candidates) {
        tried << c;
        if (QFileInfo(c).isFile()) return c;
    }
    return {};
}

// The widget's class decides the kind; the form's valueType must then agree with it, or the
// control is refused.
bool kindFor(const QWidget* w, const QString& valueType, Kind& kind) {
    // Graph placeholders are matched by exact class name, because a cast to QWidget or QFrame
    // would also accept every widget derived from them.
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    if (qobject_cast<const QPushButton*>(w))
        kind = Kind::Command;
    else if (qobject_cast<const QDoubleSpinBox*>(w))
        kind = Kind::DoubleSpin;
    else if (qobject_cast<const QSpinBox*>(w))
        kind = Kind::IntSpin;
    else if (qobject_cast<const QComboBox*>(w))
        kind = Kind::Ring;
    else if (qobject_cast<const QCheckBox*>(w))
        kind = Kind::Check;
    else if (qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w))
        kind = Kind::Text;
    else if (cls == "QWidget" || cls == "QFrame")
        kind = Kind::Graph;
    else
        return false;
    // Indexed by Kind, so the order must follow the enum: Ring is 3 and Check is 4, and both carry
    // "int". A new kind needs its entry at the same position.
    static const char* const names[] = {"command", "int", "double", "int", "int", "text", "graph"};
    return valueType == QLatin1String(names[static_cast<int>(kind)]);
}

// Null when the name is not registered; of two entries with one name the first wins.
CtrlCallbackPtr lookupCallback(const std::string& name) {
    for (const auto& [n, f] : callbacks)
        if (n == name) return f;
    return nullptr;
}

// "1, 2,5" gives 1, 2, 5. "1,x" gives 1, 0 with `ok` false. Empty parts are dropped, so "1,,2"
// gives two values, and the caller has to compare the count with the items.
std::vector<int> parseRing(const QString& text, bool& ok) {
    std::vector<int> values;
    ok = true;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        bool good = false;
        values.push_back(part.trimmed().toInt(&good));
        ok = ok && good;
    }
    return values;
}

// Wires one control's user actions to commits.
void connectCommits(int panel, Control& c) {
    const int id = c.id;
    // Captures the two numbers, not the Control: commit() looks them up again and does nothing
    // when the control has gone.
    auto fire = [panel, id] { commit(panel, id); };
    QWidget* w = c.widget;
    switch (c.kind) {
    case Kind::Command:
        QObject::connect(static_cast<QPushButton*>(w), &QPushButton::clicked, w, fire);
        break;
    case Kind::IntSpin:
        // Here the spin box itself decides what counts as a commit (Enter, a step, leaving after
        // an edit), so its hook is set instead of connecting a signal.
        static_cast<CommitSpinBox*>(w)->onCommit = fire;
        break;
    case Kind::DoubleSpin:
        static_cast<ExactDoubleSpinBox*>(w)->onCommit = fire;
        break;
    case Kind::Ring:
        // QComboBox emits activated only for a user's choice, not when the program sets the index,
        // so SetCtrlVal cannot cause a commit.
        QObject::connect(static_cast<QComboBox*>(w), &QComboBox::activated, w, fire);
        break;
    case Kind::Check:
        // For the same reason clicked is used and not toggled, which setChecked would emit.
        QObject::connect(static_cast<QCheckBox*>(w), &QCheckBox::clicked, w, fire);
        break;
    // Nothing the user does to these commits them.
    case Kind::Text:
    case Kind::Graph:
        break;
    }
}

// Passes the code through, so a caller can record the reason and return in one statement.
int loadFailure(int code, const QString& file, const QString& what) {
    setError((file + ": " + what).toStdString());
    return code;
}

// The upper bound is applied last, so it wins if the bounds are crossed. A NaN fails both
// comparisons and comes out unchanged, so callers have to refuse it first.
template <class T> T clampTo(T v, T lo, T hi) {
    return std::min(std::max(v, lo), hi);
}

// Item index for a value, or -1. With ringValues 10, 20, 50 the value 20 gives 1 and 30 gives -1;
// without ringValues a box of three items takes 0 to 2. Of equal values the first item is found.
int ringIndex(const Control& c, int value) {
    auto* box = static_cast<QComboBox*>(c.widget.data());
    if (c.ringValues.empty()) return value >= 0 && value < box->count() ? value : -1;
    for (int i = 0; i < box->count(); ++i)
        if (i < static_cast<int>(c.ringValues.size()) && c.ringValues[i] == value) return i;
    return -1;
}

} // namespace

// The pointer is to a record owned through the map, so loading further panels does not move it.
Panel* findPanel(int panel) {
    auto it = panels.find(panel);
    return it == panels.end() || !it->second->top ? nullptr : it->second.get();
}

// Null also when the control's widget has been destroyed, so a non-null result has a live widget
// at the time of the call.
Control* findControl(int panel, int control) {
    Panel* p = findPanel(panel);
    if (!p) return nullptr;
    auto it = p->controls.find(control);
    return it == p->controls.end() || !it->second.widget ? nullptr : &it->second;
}

// To be called only after findControl returned null; it then tells which of the two numbers was
// wrong.
int missingControl(int panel) {
    return findPanel(panel) ? RT_ERR_BAD_CONTROL : RT_ERR_BAD_PANEL;
}

void setError(const std::string& text) {
    errorText = text;
}

void copyOut(const QString& text, char* out, int size) {
    if (!out || size <= 0) return;
    QByteArray bytes = text.toUtf8();
    // One byte is kept for the terminator. "aé" is three bytes; with size 3 the cut falls at n =
    // 2, inside "é", so n steps back to 1 and "a" is copied.
    int n = std::min<int>(bytes.size(), size - 1);
    while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, bytes.constData(), static_cast<size_t>(n));
    out[n] = '\0';
}

// The order is fixed: vetoes and closing functions for the close control, then the callback, then
// the followers, then the queue. A GetUserEvent called inside the callback therefore does not get
// this commit.
void commit(int panel, int control) {
    Control* c = findControl(panel, control);
    if (!c) return;
    if (Panel* p = findPanel(panel); p && control == p->closeControl) {
        // A veto leaves before anything has run, so neither the callback nor GetUserEvent hears of
        // the attempt.
        if (!closeAsked && !mayClose(*p)) return;
        for (const auto& done : p->closing) done();
    }
    // The callback may end the panel, so `c` must not be used after this call; what follows looks
    // the panel up afresh.
    if (CtrlCallbackPtr f = c->callback) f(panel, control, EVENT_COMMIT, nullptr, 0, 0);
    // A copy: a follower may add another, and the callback may have ended the panel.
    if (Panel* p = findPanel(panel))
        if (const auto it = p->committed.find(control); it != p->committed.end())
            for (const auto followers = it->second; const auto& done : followers) done();
    // Queued even if the callback has ended the panel, so a program waiting in GetUserEvent still
    // learns of the commit that closed it.
    commits.emplace_back(panel, control);
    if (waiting) waiting->quit();
}

// Stops at the first refusal; the remaining vetoes are not asked.
bool mayClose(Panel& p) {
    for (const auto& ask : p.mayClose)
        if (!ask()) return false;
    return true;
}

void clearCommits() {
    commits.clear();
}

} // namespace rt

using namespace rt;

// Replaces the whole table. Names are copied into strings; panels already loaded keep the
// functions they resolved.
void RegisterCallbacks(std::span<const CallbackEntry> table) {
    callbacks.clear();
    for (const CallbackEntry& e : table)
        if (e.name && e.function) callbacks.emplace_back(e.name, e.function);
}

// Returns 1 when the application exists, also on a repeated call, and 0 when no display can be
// reached.
int InitCVIRTEEx(void*, char** argv, void*) {
    if (app) return 1;
    if (!displayAvailable()) return 0;
    // QApplication keeps a reference to argc for its whole life.
    static int argc = 0;
    // Static because QApplication goes on using argv after the constructor returns.
    static char fallbackName[] = "fitlens";
    static char* fallbackArgv[] = {fallbackName, nullptr};
    // QApplication needs at least the program's name, so a caller without arguments gets a list of
    // one.
    if (!argv || !argv[0]) argv = fallbackArgv;
    while (argv[argc]) ++argc;
    app = new QApplication(argc, argv);
    // Our own event wait is the only loop; a closed window must not end it behind our back.
    QApplication::setQuitOnLastWindowClosed(false);
    return 1;
}

// Everything is checked before the panel is registered. Until `top` is released the unique_ptr
// owns the widget tree, so each early return destroys it, and the handle is used up only on
// success.
int LoadPanel(int parent, const char* fileName, int resourceId) {
    if (!app) return RT_ERR_NOT_INITIALISED;
    if (parent != 0)
        return loadFailure(RT_ERR_BAD_PANEL, fileName ? fileName : "", "child panels are not supported");
    const QString name = QString::fromUtf8(fileName ? fileName : "");
    QStringList tried;
    const QString path = findResource(name, tried);
    if (path.isEmpty())
        return loadFailure(RT_ERR_RESOURCE, name,
                           "panel resource not found (looked for " + tried.join(", ") + ")");

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return loadFailure(RT_ERR_RESOURCE, path, "cannot open: " + file.errorString());
    const QByteArray bytes = file.readAll();
    // A pass over the whole text first, to report a syntax error with its line and column; the
    // form loader then reads the same bytes from memory.
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) xml.readNext();
    if (xml.hasError())
        return loadFailure(RT_ERR_RESOURCE, path,
                           QString("malformed XML at line %1, column %2: %3")
                               .arg(xml.lineNumber())
                               .arg(xml.columnNumber())
                               .arg(xml.errorString()));

    Loader loader;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QWidget> top(loader.load(&buffer, nullptr));
    if (!top) return loadFailure(RT_ERR_RESOURCE, path, "not a panel form: " + loader.errorString());

    bool ok = false;
    // A missing property converts with `ok` false too, so this one test covers absent and
    // non-integer ids.
    const int id = top->property("resourceId").toInt(&ok);
    if (!ok)
        return loadFailure(RT_ERR_RESOURCE, path, "the top-level widget has no integer property resourceId");
    if (id != resourceId)
        return loadFailure(RT_ERR_RESOURCE, path,
                           QString("holds panel %1, not panel %2").arg(id).arg(resourceId));

    auto panel = std::make_unique<Panel>();
    panel->handle = nextPanel;
    const QVariant close = top->property("closeControl");
    // When the property is absent closeControl stays 0, and CloseFilter then refuses to close by
    // the frame.
    if (close.isValid()) {
        panel->closeControl = close.toInt(&ok);
        if (!ok) return loadFailure(RT_ERR_RESOURCE, path, "closeControl is not an integer");
    }

    for (QWidget* w : top->findChildren<QWidget*>()) {
        const QVariant ctrl = w->property("ctrlId");
        const QVariant type = w->property("valueType");
        const QVariant cb = w->property("callback");
        // A widget with none of the three properties is mere layout or decoration. Any one of them
        // marks it as a control, which must then pass all the checks below.
        if (!ctrl.isValid() && !type.isValid() && !cb.isValid()) continue;
        const QString what = QString("%1 '%2'").arg(w->metaObject()->className(), w->objectName());
        const int cid = ctrl.toInt(&ok);
        if (!ctrl.isValid() || !ok || cid <= 0)
            return loadFailure(RT_ERR_RESOURCE, path, what + " has no positive integer ctrlId");
        if (panel->controls.count(cid))
            return loadFailure(RT_ERR_DUPLICATE_ID, path, QString("control id %1 is used twice").arg(cid));
        Control c;
        c.id = cid;
        c.widget = w;
        if (!kindFor(w, type.toString(), c.kind))
            return loadFailure(RT_ERR_RESOURCE, path,
                               QString("control %1 (%2) has valueType '%3', which that widget cannot carry")
                                   .arg(cid)
                                   .arg(what, type.toString()));
        // An empty name means no callback. An unknown one fails the load, so a control with a
        // missing function shows up at once and not at its first use.
        if (cb.isValid() && !cb.toString().isEmpty()) {
            c.callback = lookupCallback(cb.toString().toStdString());
            if (!c.callback)
                return loadFailure(
                    RT_ERR_CALLBACK, path,
                    QString("control %1 names callback '%2', which the program does not provide")
                        .arg(cid)
                        .arg(cb.toString()));
        }
        if (c.kind == Kind::Ring) {
            const QVariant ring = w->property("ringValues");
            if (ring.isValid()) {
                c.ringValues = parseRing(ring.toString(), ok);
                auto* box = static_cast<QComboBox*>(w);
                // Equal counts let GetCtrlVal index ringValues by the current item without a range
                // check.
                if (!ok || static_cast<int>(c.ringValues.size()) != box->count())
                    return loadFailure(RT_ERR_RESOURCE, path,
                                       QString("control %1: ringValues needs one integer per item (%2 items)")
                                           .arg(cid)
                                           .arg(box->count()));
            }
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            const QVariant keys = w->property("shortcutKeys");
            // The shortcut clicks the button, so it commits as the mouse does.
            if (keys.isValid()) button->setShortcut(QKeySequence(keys.toString()));
        }
        if (c.kind == Kind::DoubleSpin) {
            auto* spin = static_cast<ExactDoubleSpinBox*>(w);
            // The resource's decimals would round every value set; keep them all.
            const double initial = spin->value();
            // Keeps takeValue from treating the changes below as an edit by the user.
            QSignalBlocker block(spin);
            // 308 + 15 = 323 decimals, the most QDoubleSpinBox accepts. The display stays short
            // because textFromValue formats by significant digits.
            spin->setDecimals(std::numeric_limits<double>::max_exponent10 +
                              std::numeric_limits<double>::digits10);
            spin->setExact(initial);
        }
        panel->controls.emplace(cid, std::move(c));
    }
    // Can be checked only now, when all the controls are known.
    if (panel->closeControl != 0 && !panel->controls.count(panel->closeControl))
        return loadFailure(RT_ERR_RESOURCE, path,
                           QString("closeControl %1 is not a control of the panel").arg(panel->closeControl));

    // Done after the last check, so a refused form never gets a plot or connections. The commits
    // are wired with the handle the panel receives below.
    for (auto& [cid, c] : panel->controls) {
        if (c.kind == Kind::Graph) c.graph = makeGraph(c.widget);
        connectCommits(nextPanel, c);
    }
    top->installEventFilter(new CloseFilter(top.get(), nextPanel));
    // From here the record only watches the widget through a QPointer, which turns null when the
    // widget is destroyed.
    panel->top = top.release();
    panels.emplace(nextPanel, std::move(panel));
    return nextPanel++;
}

int DisplayPanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    p->top->show();
    return 0;
}

int LayOutPanels() {
    if (!app) return RT_ERR_NOT_INITIALISED;
    // Delivers the pending layout requests of all widgets and no other posted events, so it runs
    // no input handling.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return 0;
}

// Returns the control's id, 0 when nothing was committed, or an error code. Mode 1 waits; any
// other mode only polls. A commit already queued is returned without running any events.
int GetUserEvent(int waitMode, int* panel, int* control) {
    if (!app) return RT_ERR_NOT_INITIALISED;
    if (commits.empty()) {
        if (waitMode == 1) {
            QEventLoop loop;
            // A callback run from this loop may itself call GetUserEvent. Saving and restoring the
            // outer loop makes a commit wake the innermost wait. The condition is the queue and
            // not the return of exec(), as a nested call may have taken the commit.
            QEventLoop* outer = waiting;
            waiting = &loop;
            while (commits.empty()) loop.exec();
            waiting = outer;
        } else {
            // One pass over the pending events, which may queue a commit.
            QCoreApplication::processEvents();
        }
    }
    if (commits.empty()) return 0;
    const auto [p, c] = commits.front();
    commits.pop_front();
    if (panel) *panel = p;
    if (control) *control = c;
    return c;
}

int GetCtrlVal(int panel, int control, int* value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (!value) return RT_ERR_BAD_VALUE;
    switch (c->kind) {
    case Kind::IntSpin: {
        auto* spin = static_cast<CommitSpinBox*>(c->widget.data());
        *value = spin->value();
        return 0;
    }
    case Kind::Ring: {
        auto* box = static_cast<QComboBox*>(c->widget.data());
        // -1 when no item is selected, and then -1 is the value returned, with or without
        // ringValues.
        const int i = box->currentIndex();
        *value = c->ringValues.empty() || i < 0 ? i : c->ringValues[static_cast<size_t>(i)];
        return 0;
    }
    case Kind::Check:
        *value = static_cast<QCheckBox*>(c->widget.data())->isChecked() ? 1 : 0;
        return 0;
    default:
        return RT_ERR_WRONG_TYPE;
    }
}

int GetCtrlVal(int panel, int control, double* value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (!value) return RT_ERR_BAD_VALUE;
    if (c->kind != Kind::DoubleSpin) return RT_ERR_WRONG_TYPE;
    auto* spin = static_cast<ExactDoubleSpinBox*>(c->widget.data());
    // Counts an edit not committed yet. `dirty` stays set, so leaving the box still commits it.
    if (spin->dirty) spin->captureEdit();
    *value = spin->exact;
    return 0;
}

int GetCtrlVal(int panel, int control, char* value, int size) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (!value || size <= 0) return RT_ERR_BAD_VALUE;
    if (c->kind != Kind::Text) return RT_ERR_WRONG_TYPE;
    if (auto* label = qobject_cast<QLabel*>(c->widget.data()))
        copyOut(label->text(), value, size);
    else
        copyOut(static_cast<QLineEdit*>(c->widget.data())->text(), value, size);
    return 0;
}

int SetCtrlVal(int panel, int control, int value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    // A value set by the program must not look like a user's action to whatever listens to the
    // widget.
    QSignalBlocker block(c->widget.data());
    switch (c->kind) {
    case Kind::IntSpin: {
        auto* spin = static_cast<CommitSpinBox*>(c->widget.data());
        spin->setValue(value); // QSpinBox coerces to its range
        // The program's value replaces a half-finished edit, so leaving the box afterwards does
        // not commit.
        spin->dirty = false;
        return 0;
    }
    case Kind::Ring: {
        const int i = ringIndex(*c, value);
        // A value that no item stands for is refused and the selection stays, where a spin box
        // would coerce it.
        if (i < 0) return RT_ERR_BAD_VALUE;
        static_cast<QComboBox*>(c->widget.data())->setCurrentIndex(i);
        return 0;
    }
    case Kind::Check:
        static_cast<QCheckBox*>(c->widget.data())->setChecked(value != 0);
        return 0;
    default:
        return RT_ERR_WRONG_TYPE;
    }
}

int SetCtrlVal(int panel, int control, double value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (c->kind != Kind::DoubleSpin) return RT_ERR_WRONG_TYPE;
    // NaN would pass through the clamping in setExact; infinities are fine, as they end at a
    // bound.
    if (std::isnan(value)) return RT_ERR_BAD_VALUE;
    auto* spin = static_cast<ExactDoubleSpinBox*>(c->widget.data());
    spin->setExact(value);
    spin->dirty = false;
    return 0;
}

int SetCtrlVal(int panel, int control, const char* value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (!value) return RT_ERR_BAD_VALUE;
    if (c->kind != Kind::Text) return RT_ERR_WRONG_TYPE;
    QSignalBlocker block(c->widget.data());
    if (auto* label = qobject_cast<QLabel*>(c->widget.data())) {
        const QString text = QString::fromUtf8(value);
        label->setText(text);
        // A screen reader reads the label by its accessible name: let that be the message, and the
        // name the resource gave the label while the label says nothing.
        if (!label->property("resourceName").isValid())
            label->setProperty("resourceName", label->accessibleName());
        // resourceName is stored on the first set only, so later messages cannot overwrite the
        // name the form gave.
        label->setAccessibleName(text.isEmpty() ? label->property("resourceName").toString() : text);
    } else
        static_cast<QLineEdit*>(c->widget.data())->setText(QString::fromUtf8(value));
    return 0;
}

namespace {

// Sets a numeric control's bound; a maximum below the minimum lowers the minimum to it (and a
// minimum above the maximum raises the maximum), and the value is coerced into the new range. The
// other bound returns to what was asked for as soon as the range allows it again.
int setBound(Control& c, int attribute, double bound) {
    QSignalBlocker block(c.widget.data());
    const bool isInt = c.kind == Kind::IntSpin;
    auto* ispin = isInt ? static_cast<CommitSpinBox*>(c.widget.data()) : nullptr;
    auto* dspin = isInt ? nullptr : static_cast<ExactDoubleSpinBox*>(c.widget.data());
    // The first set takes the form's own bounds as those asked for, before anything has squeezed
    // them.
    if (!c.boundsAsked) {
        c.askedMin = isInt ? ispin->minimum() : dspin->minimum();
        c.askedMax = isInt ? ispin->maximum() : dspin->maximum();
        c.boundsAsked = true;
    }
    // Loses nothing: an integer spin box gets here only through the int overload of
    // SetCtrlAttribute.
    if (isInt) bound = static_cast<int>(bound);
    double lo = 0, hi = 0;
    if (attribute == ATTR_MAX_VALUE) {
        c.askedMax = bound;
        // With 0 to 100 asked for, a maximum of -5 gives the range -5 to -5, while askedMin stays
        // 0. A later maximum of 50 gives min(0, 50) = 0 to 50, so the minimum is back.
        lo = std::min(c.askedMin, bound), hi = bound;
    } else {
        c.askedMin = bound;
        lo = bound, hi = std::max(c.askedMax, bound);
    }
    if (isInt) {
        ispin->setRange(static_cast<int>(lo), static_cast<int>(hi));
        return 0;
    }
    dspin->setRange(lo, hi);
    // Brings `exact` into the new range as well. A clamped value does not return: 80 under a
    // maximum of 50 becomes 50 and stays 50 when the maximum goes up again.
    dspin->setExact(dspin->exact);
    return 0;
}

bool isBound(int attribute) {
    return attribute == ATTR_MAX_VALUE || attribute == ATTR_MIN_VALUE;
}

} // namespace

int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (!value) return RT_ERR_BAD_VALUE;
    // Tested before isBound, since graphs have attributes of their own and no value bounds.
    if (c->kind == Kind::Graph) return graphAttribute(*c->graph, attribute, value);
    if (!isBound(attribute)) return RT_ERR_BAD_ATTRIBUTE;
    if (c->kind != Kind::IntSpin) return RT_ERR_WRONG_TYPE;
    // Gives the bound in force, which can differ from the one asked for while the other bound
    // squeezes it.
    auto* spin = static_cast<CommitSpinBox*>(c->widget.data());
    *value = attribute == ATTR_MAX_VALUE ? spin->maximum() : spin->minimum();
    return 0;
}

int GetCtrlAttribute(int panel, int control, int attribute, double* value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (!value) return RT_ERR_BAD_VALUE;
    if (!isBound(attribute)) return RT_ERR_BAD_ATTRIBUTE;
    if (c->kind != Kind::DoubleSpin) return RT_ERR_WRONG_TYPE;
    auto* spin = static_cast<ExactDoubleSpinBox*>(c->widget.data());
    *value = attribute == ATTR_MAX_VALUE ? spin->maximum() : spin->minimum();
    return 0;
}

int GetCtrlAttribute(int panel, int control, int attribute, char* value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (!value) return RT_ERR_BAD_VALUE;
    if (c->kind != Kind::Graph) return RT_ERR_BAD_ATTRIBUTE;
    return graphAttribute(*c->graph, attribute, value);
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (c->kind == Kind::Graph) return setGraphAttribute(*c->graph, attribute, value);
    if (!isBound(attribute)) return RT_ERR_BAD_ATTRIBUTE;
    // The int overload serves both spin boxes, so a whole number can bound a double control; the
    // double overload refuses an integer one.
    if (c->kind != Kind::IntSpin && c->kind != Kind::DoubleSpin) return RT_ERR_WRONG_TYPE;
    return setBound(*c, attribute, value);
}

int SetCtrlAttribute(int panel, int control, int attribute, double value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (!isBound(attribute)) return RT_ERR_BAD_ATTRIBUTE;
    if (c->kind != Kind::DoubleSpin) return RT_ERR_WRONG_TYPE;
    // A NaN bound would defeat the comparisons in setBound and in the clamping.
    if (std::isnan(value)) return RT_ERR_BAD_VALUE;
    return setBound(*c, attribute, value);
}

int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
    Control* c = findControl(panel, control);
    if (!c) return missingControl(panel);
    if (!value) return RT_ERR_BAD_VALUE;
    if (c->kind != Kind::Graph) return RT_ERR_BAD_ATTRIBUTE;
    return setGraphAttribute(*c->graph, attribute, value);
}

const char* GetRuntimeErrorText() {
    // Points into errorText, so the next setError may invalidate it; copy the text to keep it.
    return errorText.c_str();
}

namespace rt {

ExactDoubleSpinBox::ExactDoubleSpinBox(QWidget* parent) : CommitSpin<QDoubleSpinBox>(parent) {
    // The layer's own sets block signals, so a change seen here came from the user or from outside.
    connect(this, &QDoubleSpinBox::valueChanged, this, &ExactDoubleSpinBox::takeValue);
}

// Leaves `dirty` alone; SetCtrlVal clears it, while a change of bounds keeps a pending edit
// pending.
void ExactDoubleSpinBox::setExact(double v) {
    QSignalBlocker block(this);
    exact = clampTo(v, minimum(), maximum());
    setValue(exact);
    // Read back from the box, not taken from `exact`, because takeValue compares with what the box
    // reports.
    shownForExact = value();
}

void ExactDoubleSpinBox::takeValue(double v) {
    if (isReadOnly()) {
        // A read-out shows what the program wrote, whoever asks to change it.
        setExact(exact);
        return;
    }
    // The rounded display of the exact value stands for it; anything else is a new value.
    if (v == shownForExact) return;
    // The new value becomes the exact one at once. Setting `dirty` makes leaving the box commit
    // it; a step commits right away and clears the flag.
    exact = v;
    shownForExact = v;
    dirty = true;
}

QString ExactDoubleSpinBox::textFromValue(double value) const {
    // Ten significant digits: one third shows as 0.3333333333, and 1234567.891234 as 1234567.891.
    return QString::number(value, 'g', 10);
}

double ExactDoubleSpinBox::valueFromText(const QString& text) const {
    // Unedited text stands for the exact value behind it, not for its rounded digits.
    const QString t = text.trimmed();
    // If `exact` is one third, the text 0.3333333333 gives back the full double. Without this,
    // reading the text again would cut the value to ten digits.
    if (t == textFromValue(exact)) return exact;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text that is no number leaves the value as it was.
    return ok ? v : exact;
}

QValidator::State ExactDoubleSpinBox::validate(QString& input, int&) const {
    const QString t = input.trimmed();
    // Lets the user empty the box or start with a sign. The range is not looked at in this
    // function.
    if (t.isEmpty() || t == "-" || t == "+") return QValidator::Intermediate;
    bool ok = false;
    t.toDouble(&ok);
    if (ok) return QValidator::Acceptable;
    // "1e" or "1e-" may still become a number.
    bool partial = false;
    (t + "0").toDouble(&partial);
    // "1e-" becomes "1e-0", a number, so typing may go on; "1x" becomes "1x0" and is rejected.
    return partial ? QValidator::Intermediate : QValidator::Invalid;
}

} // namespace rt
