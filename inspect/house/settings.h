// SPDX-License-Identifier: GPL-3.0-or-later
// What the viewer remembers between runs: one file, one object to read and write it through.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSettings>
#include <QString>

namespace inspect {

// The file the viewer keeps its settings in: fitlens.ini in the folder FITLENS_SETTINGS_DIR names when
// that is set (the tests point it at a folder of their own), else in the user's configuration folder.
QString settings_file();

// A listing opened in the window, and the count of quantum numbers per state it was read with.
struct RecentListing {
    QString path; // absolute
    int nqn = 0;
    bool operator==(const RecentListing&) const = default;
};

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

    // The listings last opened, the latest first (at most ten, each path once).
    QList<RecentListing> recent_listings() const;
    void set_recent_listings(const QList<RecentListing>& listings);

    // The count of quantum numbers per state `path` was last read with; -1 when none is kept.
    int remembered_nqn(const QString& path) const;
    void remember_nqn(const QString& path, int nqn);

    // The folder a listing was last opened from; empty when none is kept.
    QString last_folder() const;
    void set_last_folder(const QString& folder);

    // Open a new listing (another file, not a reload) on its last iteration with the axes autoscaled.
    bool open_on_last_iteration() const;
    void set_open_on_last_iteration(bool on);

    // While the file is watched, show the last iteration after each reload.
    bool follow_last_iteration() const;
    void set_follow_last_iteration(bool on);

    // Run fit: the fitting program it starts, a path or a name looked up on PATH ("spfit" unless set).
    QString fit_program() const;
    void set_fit_program(const QString& program);
    // What a fitter sets once on the panel and finds again at the next start: the graph's font, the
    // plot mode, the map's settings, whether they are kept at all, and the controls collapsed.
    struct GraphFont {
        QString typeface;
        int point_size = 0;
        bool bold = false;
        int color = 0;
        bool operator==(const GraphFont&) const = default;
    };
    // The font last chosen for the graph; empty typeface when none is kept.
    GraphFont graph_font() const;
    void set_graph_font(const GraphFont& font);
    // The plot mode last chosen (the panel's value); -1 when none is kept.
    int plot_mode() const;
    void set_plot_mode(int mode);
    // The map's settings last committed, by name; a setting never committed is absent.
    QMap<QString, double> map_settings() const;
    void set_map_setting(const QString& name, double value);
    // Keep the font, plot mode and map settings for the next start (on unless turned off).
    bool keep_display_settings() const;
    void set_keep_display_settings(bool on);
    // The panel's controls collapsed to their strip.
    bool controls_collapsed() const;
    void set_controls_collapsed(bool on);

  private:
    QByteArray bytes(const char* key) const;
    void set(const char* key, const QByteArray& value);

    mutable QSettings store_;
};

} // namespace inspect
