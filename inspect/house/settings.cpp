// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: where it is, and the keys of what is kept in it.
#include "settings.h"

#include <QDir>
#include <QStringList>

namespace inspect {

// Keeps the viewer's settings in one INI file, opened through a single QSettings that the getters
// read and the setters write. A setter stores its value and syncs at once, so nothing waits for
// the event loop. Getters supply the default when a key is absent. The two lists of listings share
// one text form, made by written and parsed by read_listings.
QString settings_file() {
    // Unset and empty are treated alike: both fall through to the user's configuration folder.
    const QString dir = qEnvironmentVariable("FITLENS_SETTINGS_DIR");
    if (!dir.isEmpty()) return QDir(dir).filePath("fitlens.ini");
    // Where Qt keeps an application's INI settings for this user (~/.config/fitlens/fitlens.ini).
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "fitlens", "fitlens").fileName();
}

Settings::Settings() : store_(settings_file(), QSettings::IniFormat) {}

QByteArray Settings::bytes(const char* key) const {
    return store_.value(QLatin1String(key)).toByteArray();
}

void Settings::set(const char* key, const QByteArray& value) {
    store_.setValue(QLatin1String(key), value);
    // Written now: the program may end without another turn of the event loop.
    store_.sync();
}

QByteArray Settings::window_geometry() const {
    return bytes("window/geometry");
}

void Settings::set_window_geometry(const QByteArray& geometry) {
    set("window/geometry", geometry);
}

QByteArray Settings::dock_layout() const {
    return bytes("window/docks");
}

void Settings::set_dock_layout(const QByteArray& layout) {
    set("window/docks", layout);
}

namespace {

// Applied on writing and again on reading, so a longer list in the file still gives at most ten.
constexpr int recent_kept = 10;
// Counts are kept for more files than the recent list shows: a file read once a month keeps its own.
constexpr int counts_kept = 200;

// "nqn<TAB>path", the latest first: a list keeps its order in the INI file, a map keyed by path
// would not (and a path's slashes would make groups of its keys).
QList<RecentListing> read_listings(const QSettings& store, const char* key) {
    QList<RecentListing> out;
    for (const QString& entry : store.value(QLatin1String(key)).toStringList()) {
        // The first tab splits the entry, so a path may itself contain tabs. "3<TAB>/data/a.fit"
        // has its tab at 1 and gives nqn 3 and the path from position 2.
        const qsizetype tab = entry.indexOf('\t');
        bool ok = false;
        const int nqn = entry.left(tab).toInt(&ok);
        // Malformed entries are dropped one by one and the rest kept: no tab (-1), nothing before
        // it, a count that is no number or is negative, or an empty path.
        if (tab > 0 && ok && nqn >= 0 && tab + 1 < entry.size()) out.push_back({entry.mid(tab + 1), nqn});
    }
    return out;
}

// Turns listings into entries, keeping the first of each path, so the caller must put the latest
// first. Skipped entries do not count towards `most`.
QStringList written(const QList<RecentListing>& listings, int most) {
    QStringList out;
    QStringList seen;
    for (const RecentListing& l : listings) {
        if (out.size() >= most) break;
        if (l.path.isEmpty() || seen.contains(l.path)) continue;
        seen << l.path;
        out << QString::number(l.nqn) + '\t' + l.path;
    }
    return out;
}

} // namespace

QList<RecentListing> Settings::recent_listings() const {
    return read_listings(store_, "files/recent").mid(0, recent_kept);
}

void Settings::set_recent_listings(const QList<RecentListing>& listings) {
    store_.setValue(QStringLiteral("files/recent"), written(listings, recent_kept));
    store_.sync();
}

int Settings::remembered_nqn(const QString& path) const {
    // Paths are compared as plain strings, so the same file spelled another way is not found.
    for (const RecentListing& l : read_listings(store_, "files/counts"))
        if (l.path == path) return l.nqn;
    return -1;
}

void Settings::remember_nqn(const QString& path, int nqn) {
    QList<RecentListing> counts = read_listings(store_, "files/counts");
    // Putting the new count in front is what replaces the old one: with b=4, a=3 kept, remembering
    // a=5 gives a=5, b=4, a=3, and written drops the last. It also makes the path used longest ago
    // the first to fall off a full list.
    counts.prepend({path, nqn});
    store_.setValue(QStringLiteral("files/counts"), written(counts, counts_kept));
    store_.sync();
}

QString Settings::last_folder() const {
    return store_.value(QStringLiteral("files/last_folder")).toString();
}

void Settings::set_last_folder(const QString& folder) {
    store_.setValue(QStringLiteral("files/last_folder"), folder);
    store_.sync();
}

bool Settings::open_on_last_iteration() const {
    return store_.value(QStringLiteral("files/open_on_last_iteration"), true).toBool();
}

void Settings::set_open_on_last_iteration(bool on) {
    store_.setValue(QStringLiteral("files/open_on_last_iteration"), on);
    store_.sync();
}

bool Settings::follow_last_iteration() const {
    return store_.value(QStringLiteral("files/follow_last_iteration"), true).toBool();
}

void Settings::set_follow_last_iteration(bool on) {
    store_.setValue(QStringLiteral("files/follow_last_iteration"), on);
    store_.sync();
}

// Run fit: the fitting program.
QString Settings::fit_program() const {
    const QString program = store_.value(QStringLiteral("fit/program")).toString().trimmed();
    // A blank name counts as none, so storing an empty string brings back the default.
    return program.isEmpty() ? QStringLiteral("spfit") : program;
}

void Settings::set_fit_program(const QString& program) {
    store_.setValue(QStringLiteral("fit/program"), program.trimmed());
    store_.sync();
}

// The display settings a fitter keeps, and the controls collapsed.

Settings::GraphFont Settings::graph_font() const {
    GraphFont f;
    // Each part falls back on its own; without any keys the result equals a default GraphFont,
    // with an empty typeface.
    f.typeface = store_.value(QStringLiteral("display/font")).toString();
    f.point_size = store_.value(QStringLiteral("display/font_size"), 0).toInt();
    f.bold = store_.value(QStringLiteral("display/font_bold"), false).toBool();
    f.color = store_.value(QStringLiteral("display/font_color"), 0).toInt();
    return f;
}

void Settings::set_graph_font(const GraphFont& font) {
    store_.setValue(QStringLiteral("display/font"), font.typeface);
    store_.setValue(QStringLiteral("display/font_size"), font.point_size);
    store_.setValue(QStringLiteral("display/font_bold"), font.bold);
    store_.setValue(QStringLiteral("display/font_color"), font.color);
    store_.sync();
}

int Settings::plot_mode() const {
    bool ok = false;
    const int mode = store_.value(QStringLiteral("display/plot_mode")).toInt(&ok);
    // ok tells a stored 0 from a missing or unreadable value, which gives -1.
    return ok ? mode : -1;
}

void Settings::set_plot_mode(int mode) {
    store_.setValue(QStringLiteral("display/plot_mode"), mode);
    store_.sync();
}

QMap<QString, double> Settings::map_settings() const {
    QMap<QString, double> out;
    // The group is state of the store, changed even in this const getter, which is why store_ is
    // mutable. Without the matching endGroup, later keys would be looked up under "map/".
    store_.beginGroup(QStringLiteral("map"));
    // childKeys lists the keys directly in the group, so a setting whose name holds a slash would
    // not be found here.
    for (const QString& key : store_.childKeys()) {
        bool ok = false;
        const double v = store_.value(key).toDouble(&ok);
        // A value that is not a number is left out, as if it had never been set, rather than read
        // as 0.
        if (ok) out.insert(key, v);
    }
    store_.endGroup();
    return out;
}

void Settings::set_map_setting(const QString& name, double value) {
    // The prefix has to match the group that map_settings opens. Each setting has its own key, so
    // writing one leaves the others alone.
    store_.setValue(QStringLiteral("map/") + name, value);
    store_.sync();
}

bool Settings::keep_display_settings() const {
    // Just the flag is kept here: the font, mode and map getters and setters do not look at it, so
    // callers must check it.
    return store_.value(QStringLiteral("display/keep"), true).toBool();
}

void Settings::set_keep_display_settings(bool on) {
    store_.setValue(QStringLiteral("display/keep"), on);
    store_.sync();
}

bool Settings::controls_collapsed() const {
    return store_.value(QStringLiteral("window/controls_collapsed"), false).toBool();
}

void Settings::set_controls_collapsed(bool on) {
    store_.setValue(QStringLiteral("window/controls_collapsed"), on);
    store_.sync();
}

} // namespace inspect
