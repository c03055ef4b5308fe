// SPDX-License-Identifier: GPL-3.0-or-later
// What the viewer remembers between runs: one file, one object to read and write it through.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

namespace inspect {

// The file the viewer keeps its settings in: fitlens.ini in the folder FITLENS_SETTINGS_DIR names when
// that is set (the tests point it at a folder of their own), else in the user's configuration folder.
QString settings_file();

// The settings, read when made and written when changed (each setter writes through to the file).
// Each thing remembered gets a getter and a setter here, under its own group of keys.
class Settings {
  public:
    Settings();

    // The window's place and size (QWidget::saveGeometry); empty when none is kept.
    QByteArray window_geometry() const;
    void set_window_geometry(const QByteArray& geometry);

    // Where the views are docked, which are open and in front (QMainWindow::saveState); empty when none.
    QByteArray dock_layout() const;
    void set_dock_layout(const QByteArray& layout);

  private:
    QByteArray bytes(const char* key) const;
    void set(const char* key, const QByteArray& value);

    mutable QSettings store_;
};

} // namespace inspect
