// SPDX-License-Identifier: GPL-3.0-or-later
// File, font and message dialogs, colours, and the test seam that answers the dialogs.
#include "internal.h"
#include "seam.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>

namespace {

// Shows modal file, font and message popups with Qt widgets, and lets queued answers stand in for
// the user. A file or font call checks its output pointers, records its arguments in fileCall or
// fontCall, then takes the oldest queued answer; only when the queue is empty does it need a
// QApplication and open a real dialog. Messages go to captured instead of the screen while
// capturing is on. The seam functions fill the queues, expose the records and read graph state.
// All of this is shared by the whole process, so tests should call seam::reset() between cases.
std::deque<std::pair<int, std::string>> fileAnswers;
std::deque<seam::FontAnswer> fontAnswers;
seam::FileDialogCall fileCall;
seam::FontDialogCall fontCall;
bool capturing = false;
std::vector<seam::Message> captured;

QString str(const char* s) {
    return QString::fromUtf8(s ? s : "");
}

// Keeps a path only if it fits the caller's buffer whole: a cut path names another file. A path
// that does not fit is a failure, not a cancel, so that the caller can say why nothing happened.
int deliverPath(const QString& path, char* out) {
    const QByteArray bytes = path.toUtf8();
    // Counted in UTF-8 bytes, not characters, and with >= because the terminating zero needs a
    // byte of the buffer too.
    if (bytes.size() >= RT_PATH_MAX) {
        rt::setError(QString("%1: path longer than %2 bytes").arg(path).arg(RT_PATH_MAX - 1).toStdString());
        return RT_ERR_BAD_VALUE;
    }
    rt::copyOut(path, out, RT_PATH_MAX);
    return QFileInfo::exists(path) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
}

// The extension of a pattern such as "*.fit" ("fit"), or empty when it names none.
QString patternExtension(const QString& pattern) {
    // The last dot decides: "*.tar.gz" gives "gz", "*.*" gives nothing because of the wildcard,
    // and "All files (*)" has no dot at all.
    const int dot = pattern.lastIndexOf('.');
    if (dot < 0) return {};
    const QString ext = pattern.mid(dot + 1);
    return ext.contains('*') || ext.contains('?') ? QString() : ext;
}

// The input widgets are members, while the layouts and button box are heap children of the dialog.
// Members are destroyed before the QDialog base and detach themselves from their parent, so Qt
// does not delete them a second time.
class FontDialog : public QDialog {
  public:
    FontDialog(const QString& title, const QString& sample, bool monospacedOnly, int minSize, int maxSize) {
        setWindowTitle(title);
        auto* form = new QFormLayout;
        QStringList names;
        for (const QString& family : QFontDatabase::families()) {
            if (QFontDatabase::isPrivateFamily(family)) continue;
            if (monospacedOnly && !QFontDatabase::isFixedPitch(family)) continue;
            // A family offered by several foundries comes as "Name [Foundry]"; the user picks a typeface.
            const QString name = family.section(" [", 0, 0);
            if (!names.contains(name)) names.append(name);
        }
        faces.addItems(names);
        // Must precede set(), since a spin box clamps each value to the range it has at that
        // moment.
        size.setRange(minSize, maxSize);
        form->addRow("Typeface", &faces);
        form->addRow("Size", &size);
        form->addRow("", &bold);
        bold.setText("Bold");
        form->addRow("Colour", &colorButton);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        auto* layout = new QVBoxLayout(this);
        sampleLabel.setText(sample);
        sampleLabel.setMinimumHeight(80);
        sampleLabel.setAlignment(Qt::AlignCenter);
        layout->addLayout(form);
        layout->addWidget(&sampleLabel);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // These connections exist before set() runs, so set() may already redraw the sample
        // several times on the way.
        connect(&faces, &QComboBox::currentTextChanged, this, [this] { updateSample(); });
        connect(&size, &QSpinBox::valueChanged, this, [this] { updateSample(); });
        connect(&bold, &QCheckBox::toggled, this, [this] { updateSample(); });
        connect(&colorButton, &QPushButton::clicked, this, [this] {
            // A cancelled colour dialog returns an invalid colour, and the previous choice then
            // stays.
            const QColor c = QColorDialog::getColor(color, this, "Text colour");
            if (c.isValid()) color = c, updateSample();
        });
    }
    void set(const QString& face, int pointSize, bool isBold, QColor c) {
        int i = faces.findText(face);
        // A typeface that is not installed opens on the one the system draws in its place.
        if (i < 0) i = faces.findText(QFontInfo(QFont(face)).family());
        // With no match either way, for example when the monospaced filter removed the face, the
        // box stays on the entry it already shows.
        if (i >= 0) faces.setCurrentIndex(i);
        size.setValue(pointSize);
        bold.setChecked(isBold);
        color = c;
        // Needed even though the widgets signal their changes: a colour has no signal, and a value
        // equal to the current one emits none.
        updateSample();
    }
    // Public because FontSelectPopup reads the choice from the widgets after exec() has returned.
    QComboBox faces;
    QSpinBox size;
    QCheckBox bold;
    QPushButton colorButton{"Choose..."};
    QLabel sampleLabel;
    QColor color;

  private:
    void updateSample() {
        QFont f(faces.currentText());
        f.setPointSize(size.value());
        f.setBold(bold.isChecked());
        sampleLabel.setFont(f);
        QPalette p = sampleLabel.palette();
        p.setColor(QPalette::WindowText, color);
        sampleLabel.setPalette(p);
        colorButton.setStyleSheet(QString("background-color: %1").arg(color.name()));
    }
};

} // namespace

int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec, const char* fileTypeList,
                    const char* title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int, char* pathName) {
    // Checked before anything is recorded, so a rejected call neither counts in fileCall.calls nor
    // uses up a queued answer.
    if (!pathName) return RT_ERR_BAD_VALUE;
    fileCall.directory = defaultDirectory ? defaultDirectory : "";
    fileCall.pattern = defaultFileSpec ? defaultFileSpec : "";
    fileCall.typeList = fileTypeList ? fileTypeList : "";
    fileCall.title = title ? title : "";
    fileCall.buttonLabel = buttonLabel;
    fileCall.restrictDirectory = restrictDirectory;
    fileCall.restrictExtension = restrictExtension;
    fileCall.allowCancel = allowCancel;
    ++fileCall.calls;
    if (!fileAnswers.empty()) {
        // Copied, not bound by reference, because pop_front() destroys the element.
        const auto [result, path] = fileAnswers.front();
        fileAnswers.pop_front();
        if (result != VAL_NO_FILE_SELECTED) rt::copyOut(QString::fromStdString(path), pathName, RT_PATH_MAX);
        return result;
    }
    if (!QApplication::instance()) return RT_ERR_NOT_INITIALISED;

    // A spec without wildcards is a name proposed in the dialog; its extension is the type shown.
    QString pattern = str(defaultFileSpec);
    QString proposed;
    // "data.fit" becomes the proposed name with pattern "*.fit"; "*.fit" stays a pattern and
    // proposes nothing; "README" is proposed without any pattern.
    if (!pattern.isEmpty() && !pattern.contains('*') && !pattern.contains('?')) {
        proposed = pattern;
        const QString suffix = QFileInfo(proposed).suffix();
        pattern = suffix.isEmpty() ? QString() : QStringLiteral("*.") + suffix;
    }
    // The pattern goes first so that it is the type shown on opening, which the default suffix
    // below relies on. With "*.fit" and the list "*.txt; *.csv" the choices are "*.fit", "*.txt",
    // "*.csv" and "All files (*)".
    QStringList filters;
    if (!pattern.isEmpty()) filters << pattern;
    if (!restrictExtension) {
        for (const QString& t : str(fileTypeList).split(';', Qt::SkipEmptyParts)) filters << t.trimmed();
        filters << "All files (*)";
    }
    QFileDialog dialog(QApplication::activeWindow(), str(title), str(defaultDirectory));
    // Any name is accepted: loading reports a missing file itself, saving needs a new name.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(buttonLabel == VAL_SAVE_BUTTON ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    // Indexed by the button constant, so the order must follow those constants and
    // VAL_OK_DONE_BUTTON must not exceed 3.
    static const char* const labels[] = {"Load", "Save", "Select", "OK"};
    if (buttonLabel >= 0 && buttonLabel <= VAL_OK_DONE_BUTTON)
        dialog.setLabelText(QFileDialog::Accept, labels[buttonLabel]);
    const QString ext = patternExtension(pattern);
    if (restrictExtension && !ext.isEmpty()) dialog.setDefaultSuffix(ext);
    if (!restrictExtension && buttonLabel == VAL_SAVE_BUTTON) {
        // A name saved without an extension takes the one of the file type shown ("*.svg"), none for
        // "All files (*)".
        dialog.setDefaultSuffix(patternExtension(filters.value(0)));
        // filterSelected fires only when the user changes the type, so the suffix for the first
        // filter is set separately beforehand.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(patternExtension(filter));
        });
    }
    if (!proposed.isEmpty()) dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return VAL_NO_FILE_SELECTED;
    QString path = dialog.selectedFiles().constFirst();
    // Covers a name typed with a different extension, which a default suffix leaves alone: with
    // "fit" required, "a.txt" becomes "a.txt.fit", while "A.FIT" is kept.
    if (restrictExtension && !ext.isEmpty() &&
        QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) != 0)
        path += "." + ext;
    return deliverPath(QDir::toNativeSeparators(path), pathName);
}

// The typeface, bold, colour and size arguments work both ways: they give the dialog its opening
// state and are overwritten only when VAL_FONT_CHOSEN is returned. Cancelling leaves them
// untouched.
int FontSelectPopup(const char* title, const char* sampleText, int monospacedOnly, char* typefaceName,
                    int* bold, int* underline, int* strikeOut, int* italic, int* justification,
                    int* textColor, int* fontSize, int minSize, int maxSize, int, int) {
    // The size test also guarantees the ordered bounds that std::clamp requires further down.
    if (!typefaceName || !bold || !textColor || !fontSize || minSize <= 0 || maxSize < minSize)
        return RT_ERR_BAD_VALUE;
    fontCall.title = title ? title : "";
    fontCall.sample = sampleText ? sampleText : "";
    fontCall.typeface = typefaceName;
    fontCall.bold = *bold;
    fontCall.color = *textColor;
    fontCall.size = *fontSize;
    fontCall.minSize = minSize;
    fontCall.maxSize = maxSize;
    // Only notes whether the caller passed any of these pointers; the values behind them are
    // neither read nor written.
    fontCall.styleOffered = underline || strikeOut || italic || justification;
    ++fontCall.calls;
    if (!fontAnswers.empty()) {
        const seam::FontAnswer a = fontAnswers.front();
        fontAnswers.pop_front();
        // A queued cancel is used up like any other answer.
        if (!a.confirm) return VAL_FONT_CANCELLED;
        // The size is held to the caller's limits as the real dialog would do: an answer of 100
        // with limits 6..72 gives 72.
        rt::copyOut(QString::fromStdString(a.typeface), typefaceName, RT_TYPEFACE_MAX);
        *bold = a.bold ? 1 : 0;
        *textColor = MakeColor((a.color >> 16) & 0xFF, (a.color >> 8) & 0xFF, a.color & 0xFF);
        *fontSize = std::clamp(a.size, minSize, maxSize);
        return VAL_FONT_CHOSEN;
    }
    if (!QApplication::instance()) return RT_ERR_NOT_INITIALISED;

    FontDialog dialog(str(title), str(sampleText), monospacedOnly != 0, minSize, maxSize);
    // The colour is unpacked from 0xRRGGBB, so 0xFF8000 opens as red 255, green 128, blue 0.
    dialog.set(str(typefaceName), std::clamp(*fontSize, minSize, maxSize), *bold != 0,
               QColor((*textColor >> 16) & 0xFF, (*textColor >> 8) & 0xFF, *textColor & 0xFF));
    if (dialog.exec() != QDialog::Accepted) return VAL_FONT_CANCELLED;
    rt::copyOut(dialog.faces.currentText(), typefaceName, RT_TYPEFACE_MAX);
    *bold = dialog.bold.isChecked() ? 1 : 0;
    *textColor = MakeColor(dialog.color.red(), dialog.color.green(), dialog.color.blue());
    *fontSize = dialog.size.value();
    return VAL_FONT_CHOSEN;
}

int MessagePopup(const char* title, const char* message) {
    // Tested before the application check, so captured messages work without a QApplication and
    // never block.
    if (capturing) {
        captured.push_back({title ? title : "", message ? message : ""});
        return 0;
    }
    if (!QApplication::instance()) return RT_ERR_NOT_INITIALISED;
    QMessageBox::information(QApplication::activeWindow(), str(title), str(message));
    return 0;
}

// Clamping keeps an out-of-range part from spilling into its neighbour: (300, 128, -5) gives
// 0xFF8000.
int MakeColor(int red, int green, int blue) {
    return (std::clamp(red, 0, 255) << 16) | (std::clamp(green, 0, 255) << 8) | std::clamp(blue, 0, 255);
}

namespace seam {

// Answers are used first in, first out, one per call, so a test queues them in the order the
// dialogs will come up.
void queueFileAnswer(int result, const std::string& path) {
    fileAnswers.emplace_back(result, path);
}
// Refers to the live record, which the next FileSelectPopup call or reset() overwrites; copy it to
// compare two calls.
const FileDialogCall& lastFileDialog() {
    return fileCall;
}
void queueFontAnswer(const FontAnswer& answer) {
    fontAnswers.push_back(answer);
}
const FontDialogCall& lastFontDialog() {
    return fontCall;
}
// Switching does not empty the list, so messages can still be read after capturing is turned off.
void captureMessages(bool on) {
    capturing = on;
}
const std::vector<Message>& messages() {
    return captured;
}

QWidget* panelWidget(int panel) {
    rt::Panel* p = rt::findPanel(panel);
    return p ? p->top.data() : nullptr;
}

QWidget* control_widget(int panel, int control) {
    rt::Control* c = rt::findControl(panel, control);
    return c ? c->widget.data() : nullptr;
}

// The functions below rely on this check before using the plot or its ovals. The ovals are a
// plottable owned by the plot, so they exist as long as it does.
static rt::GraphState* graphOf(int panel, int control) {
    rt::Control* c = rt::findControl(panel, control);
    return c && c->graph && c->graph->plot ? c->graph.get() : nullptr;
}

QCustomPlot* graph_plot(int panel, int control) {
    rt::GraphState* g = graphOf(panel, control);
    return g ? g->plot.data() : nullptr;
}

// Rectangles are in axis coordinates, not pixels. An empty result means either no graph or no
// ovals; ovalCount() tells them apart with -1 and 0.
std::vector<OvalInfo> ovals(int panel, int control) {
    std::vector<OvalInfo> out;
    if (rt::GraphState* g = graphOf(panel, control))
        for (const rt::Oval& o : g->ovals->ovals())
            out.push_back({QRectF(QPointF(o.x1, o.y1), QPointF(o.x2, o.y2)), o.color, o.fill});
    return out;
}

int ovalCount(int panel, int control) {
    rt::GraphState* g = graphOf(panel, control);
    return g ? static_cast<int>(g->ovals->ovals().size()) : -1;
}

// Counts the plot's QCPGraph objects, whoever added them; ovals are not among them.
int graphCount(int panel, int control) {
    rt::GraphState* g = graphOf(panel, control);
    return g ? g->plot->graphCount() : -1;
}

// Rises on afterReplot. Plot calls only queue a replot, so the count moves once the event loop
// runs, and several calls may add just one.
int replotCount(int panel, int control) {
    rt::GraphState* g = graphOf(panel, control);
    return g ? g->replots : -1;
}

// Lets a test reach the end of the handles without making them all: at INT_MAX, takeHandle() gives
// 0 and plotting fails. Do not go below handles in use, because OvalPlottable::remove() searches
// by binary search and needs them ascending.
void setNextPlotHandle(int panel, int control, int next) {
    if (rt::GraphState* g = graphOf(panel, control)) g->nextHandle = next;
}

// Leaves the capturing switch as it is; only the collected messages go.
void reset() {
    fileAnswers.clear();
    fontAnswers.clear();
    fileCall = {};
    fontCall = {};
    captured.clear();
    rt::clearCommits();
    rt::setError("");
    simulateDisk(-1, -1);
}

} // namespace seam
