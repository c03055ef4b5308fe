// SPDX-License-Identifier: GPL-3.0-or-later
// The status line made of the notes of display, the load, the reload and watch, a long read, the count
// check and the listing shown.
#include "status.h"

#include "house.h"
#include "hub.h"

#include "display.h"
#include "load_file.h"
#include "panel.h"

#include <string>

namespace inspect {
namespace {

StatusLine* the_line = nullptr;

QString joined(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a + QStringLiteral("; ") + b;
}

void from_display(int /*panel*/, const std::string& note) {
    if (the_line) the_line->set_note(NoteSource::display, QString::fromStdString(note));
}

void from_load(const std::string& note) {
    if (the_line) the_line->set_note(NoteSource::load, QString::fromStdString(note));
}

} // namespace

StatusLine::StatusLine(int panel, QObject* parent) : QObject(parent), panel_(panel) {
    the_line = this;
    // display and the load write the line themselves only while nobody composes it.
    status_hook = from_display;
    load_note = from_load;
}

StatusLine::~StatusLine() {
    if (the_line != this) return;
    the_line = nullptr;
    status_hook = nullptr;
    load_note = nullptr;
}

void StatusLine::set_note(NoteSource source, const QString& note) {
    notes_[index(source)] = note;
    if (source == NoteSource::display) {
        notes_[index(NoteSource::follow)].clear();
        notes_[index(NoteSource::load)].clear();
    }
    if (source == NoteSource::follow && !note.isEmpty()) notes_[index(NoteSource::load)].clear();
    write();
}

QString StatusLine::text() const {
    if (!note(NoteSource::busy).isEmpty()) return note(NoteSource::busy);
    if (!note(NoteSource::follow).isEmpty()) return note(NoteSource::follow);
    const QString drawn = note(NoteSource::display);
    const QString line =
        joined(joined(joined(note(NoteSource::count), drawn.isEmpty() ? note(NoteSource::listing) : drawn),
                      note(NoteSource::load)),
               note(NoteSource::lines));
    // Before the first listing, with nothing else to say, the line says what to do.
    if (line.isEmpty() && fitpath[0] == '\0')
        return QStringLiteral("Open a fit listing (Ctrl+O) or drop one here");
    return line;
}

void StatusLine::write() {
    SetCtrlVal(panel_, PANEL_STATUS, text().toUtf8().constData());
}

StatusLine* status_line() {
    return the_line;
}

void attach_status(Hub& hub) {
    if (!the_line) new StatusLine(hub.panel(), &hub);
}

} // namespace inspect
