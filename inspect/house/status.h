// SPDX-License-Identifier: GPL-3.0-or-later
// The status line: what each part of the program has to say there, and the one line made of it.
#pragma once

#include <QObject>
#include <QString>

#include <array>

namespace inspect {

// Who has a note for the status line.
enum class NoteSource {
    display, // the redraw's note joined with the axes' (display's redraw_note and axes_note)
    load,    // what the last load could not read: an incomplete listing's last line
    follow,  // a reload, the watcher or a drop
    busy,    // a long read, or a fit run, under way
    count,   // the warning of a listing read with a count of quantum numbers its rows do not fit
    listing, // the listing shown and when it was loaded
    lines,   // the line list beside the listing: rows that do not match it, changes not saved
};

// Holds one note per source and is the only writer of PANEL_STATUS while the views are attached: display
// (status_hook) and the load (load_note) hand their notes here instead of writing the line. The line, in
// a fixed order:
//   1. the busy note alone, while a long read runs;
//   2. else a reload, watch or drop note alone, while it stands;
//   3. else the count warning, then the redraw's and the axes' note or, when they say nothing, the
//      listing note, then the load's note of what it could not read, then the line list's; joined by "; ".
// A reload note stands above the redraw's because it is always the newer one: each note from display
// (every redraw, and every axis change that has or had something to say) ends the reload and the load
// notes, which spoke of what was drawn before; a reload note ends the load note. The busy note ends
// nothing, so the line comes back as it was when a long read is refused.
class StatusLine : public QObject {
  public:
    StatusLine(int panel, QObject* parent);
    ~StatusLine() override;

    // Replaces the note of `source` (empty: it has nothing to say) and writes the line.
    void set_note(NoteSource source, const QString& note);
    QString note(NoteSource source) const { return notes_[index(source)]; }

    // The line as the notes make it.
    QString text() const;

  private:
    static std::size_t index(NoteSource s) { return static_cast<std::size_t>(s); }
    void write();

    int panel_;
    std::array<QString, 7> notes_;
};

// The status line attach_status made, or null without the views.
StatusLine* status_line();

} // namespace inspect
