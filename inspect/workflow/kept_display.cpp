// SPDX-License-Identifier: GPL-3.0-or-later
// The graph font, plot mode and map settings of the last run, put back at start and kept on each commit.
#include "kept_display.h"

#include "host.h"
#include "panel.h"
#include "preferences.h"
#include "present.h"
#include "settings.h"

#include <QCheckBox>

#include <array>
#include <cstring>

namespace inspect {
namespace {

struct Kept {
    int control;
    const char* name; // the key under [map]
    bool real;        // a double control; else a check box or a ring of two values, 0 and 1
};

// The map's settings. Which quantum numbers the map shows is left out: it belongs to a listing's count.
constexpr std::array<Kept, 11> map_controls{{
    {PANEL_SCALE, "scale", true},
    {PANEL_FACTOR, "factor", true},
    {PANEL_THRESHOLD, "threshold", true},
    {PANEL_SIDE, "side", false},
    {PANEL_NORMALIZE, "normalize", false},
    {PANEL_DA_NEG, "da_neg", false},
    {PANEL_DA_ZERO, "da_zero", false},
    {PANEL_DA_POS, "da_pos", false},
    {PANEL_DB_NEG, "db_neg", false},
    {PANEL_DB_ZERO, "db_zero", false},
    {PANEL_DB_POS, "db_pos", false},
}};

double value_of(int panel, const Kept& k) {
    if (k.real) {
        double v = 0;
        GetCtrlVal(panel, k.control, &v);
        return v;
    }
    int v = 0;
    GetCtrlVal(panel, k.control, &v);
    return v;
}

Settings::GraphFont shown_font(int panel) {
    Settings::GraphFont f;
    f.typeface = QString::fromUtf8(fontname);
    GetCtrlAttribute(panel, PANEL_GRAPH, ATTR_XYLABEL_POINT_SIZE, &f.point_size);
    f.bold = fontbold != 0;
    f.color = fontcolor;
    return f;
}

// As the font dialog's choice does: remembered for the next dialog, and all three text groups of the
// graph in it.
void show_font(int panel, const Settings::GraphFont& f) {
    const QByteArray name = f.typeface.toUtf8().left(RT_TYPEFACE_MAX - 1);
    std::memset(fontname, 0, sizeof fontname);
    std::memcpy(fontname, name.constData(), static_cast<size_t>(name.size()));
    fontbold = f.bold ? 1 : 0;
    fontcolor = f.color;
    for (int attr : {ATTR_LABEL_FONT, ATTR_XYNAME_FONT, ATTR_XYLABEL_FONT})
        SetCtrlAttribute(panel, PANEL_GRAPH, attr, fontname);
    // Held to the font dialog's own limits: a size edited into the file by hand is no size it offers.
    if (f.point_size >= 4 && f.point_size <= 60)
        for (int attr : {ATTR_XYNAME_POINT_SIZE, ATTR_XYLABEL_POINT_SIZE, ATTR_LABEL_POINT_SIZE})
            SetCtrlAttribute(panel, PANEL_GRAPH, attr, f.point_size);
    for (int attr : {ATTR_XYNAME_BOLD, ATTR_XYLABEL_BOLD, ATTR_LABEL_BOLD})
        SetCtrlAttribute(panel, PANEL_GRAPH, attr, fontbold);
    for (int attr : {ATTR_XYNAME_COLOR, ATTR_LABEL_COLOR, ATTR_XYLABEL_COLOR})
        SetCtrlAttribute(panel, PANEL_GRAPH, attr, fontcolor);
}

void restore(int panel) {
    const Settings settings;
    const Settings::GraphFont font = settings.graph_font();
    if (!font.typeface.isEmpty()) show_font(panel, font);
    if (const int mode = settings.plot_mode(); mode >= 0) SetCtrlVal(panel, PANEL_PLOTMODE, mode);
    const QMap<QString, double> map = settings.map_settings();
    for (const Kept& k : map_controls) {
        const auto it = map.find(QLatin1String(k.name));
        if (it == map.end()) continue;
        // Only a value the control could have been left at: the file may have been edited by hand.
        if (k.real) {
            double least = 0, most = 0;
            if (GetCtrlAttribute(panel, k.control, ATTR_MIN_VALUE, &least) == RT_OK &&
                GetCtrlAttribute(panel, k.control, ATTR_MAX_VALUE, &most) == RT_OK && *it >= least &&
                *it <= most)
                SetCtrlVal(panel, k.control, *it);
        } else if (*it == 0 || *it == 1) {
            // A check box or the two-way ring of the side drawn.
            SetCtrlVal(panel, k.control, static_cast<int>(*it));
        }
    }
}

} // namespace

void attach_kept_display(int panel) {
    if (Settings().keep_display_settings()) restore(panel);
    auto* keep =
        new QCheckBox(QObject::tr("Keep the graph font, plot mode and map settings for the next start"));
    keep->setObjectName("keepDisplayCheck");
    keep->setToolTip(QObject::tr("Off: each start shows the graph and the map as first installed"));
    keep->setChecked(Settings().keep_display_settings());
    QObject::connect(keep, &QCheckBox::toggled, keep,
                     [](bool on) { Settings().set_keep_display_settings(on); });
    if (!add_preferences_row(panel, QObject::tr("Display"), {}, keep)) delete keep;
    // A cancelled font dialog changes nothing, and keeps nothing.
    host::on_commit(panel, PANEL_FONT, [panel, last = shown_font(panel)]() mutable {
        const Settings::GraphFont now = shown_font(panel);
        if (now == last) return;
        last = now;
        Settings settings;
        if (settings.keep_display_settings()) settings.set_graph_font(now);
    });
    host::on_commit(panel, PANEL_PLOTMODE, [panel] {
        Settings settings;
        if (!settings.keep_display_settings()) return;
        int mode = 0;
        if (GetCtrlVal(panel, PANEL_PLOTMODE, &mode) == RT_OK) settings.set_plot_mode(mode);
    });
    for (const Kept& k : map_controls)
        host::on_commit(panel, k.control, [panel, k] {
            Settings settings;
            if (settings.keep_display_settings())
                settings.set_map_setting(QLatin1String(k.name), value_of(panel, k));
        });
}

} // namespace inspect
