// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: where it is, and the keys of what is kept in it.
#include "settings.h"

#include <QDir>

namespace inspect {

QString settings_file() {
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

} // namespace inspect
