// SPDX-License-Identifier: GPL-3.0-or-later
// The session commands' buttons on the panel, placed beside the commands they belong with.
#include "workflow.h"

#include "hub.h"

#include "datacsv.h"
#include "follow.h"
#include "host.h"
#include "image.h"
#include "nqn_check.h"
#include "panel.h"
#include "recent.h"
#include "run_fit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>

namespace inspect {
namespace {

QPushButton* button(const char* name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setToolTip(tip);
    return b;
}

} // namespace

void attach_workflow(Hub& hub) {
    const int panel = hub.panel();
    QWidget* top = host::panel_top(panel);
    if (!top) return;
    auto* follower = new Follower(panel, top, top);
    follower->setObjectName("follower");
    attach_busy(panel);
    attach_nqn_check(panel, follower);

    // Reload beside Load, and below them the check box that reloads when the file changes.
    auto* watch = new QCheckBox(QObject::tr("Reload &when the file changes"));
    watch->setObjectName("watchCheck");
    watch->setToolTip(QObject::tr("Read the listing again each time the fit rewrites it (once it has been "
                                  "unchanged for half a second)"));
    // Below it, whether each reload moves to the last iteration (remembered; on unless turned off).
    auto* follow = new QCheckBox(QObject::tr("&Follow the last iteration"));
    follow->setObjectName("followCheck");
    follow->setToolTip(QObject::tr("While the file is watched, show its last iteration after each reload"));
    follow->setChecked(true);
    // Each row goes directly below Load's: the second one placed comes first.
    host::add_row_below(panel, PANEL_LOAD, {follow});
    host::add_row_below(panel, PANEL_LOAD, {watch});
    QObject::connect(watch, &QCheckBox::toggled, follower,
                     [follower](bool on) { follower->set_watching(on); });
    QPushButton* reload =
        button("reloadButton", QObject::tr("&Reload"),
               QObject::tr("Read the same listing again, keeping the display settings (F5)"));
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    // Run fit first: Reload, placed beside Load after it, then comes between them.
    RunFit* runner = attach_run_fit(hub, follower);
    if (!host::add_beside(panel, PANEL_LOAD, reload)) host::add_row_below(panel, PANEL_LOAD, {reload});
    QObject::connect(reload, &QPushButton::clicked, follower, [follower] { follower->reload(true); });

    attach_open(hub, follower, follow);
    attach_run_fit_menu(runner);

    QPushButton* image = button("saveImageButton", QObject::tr("Save &image as…"),
                                QObject::tr("Save the graph as PNG, SVG or PDF: a page in mm or inches at a "
                                            "resolution, a size in pixels, or its size on screen"));
    QPushButton* data = button("saveDataButton", QObject::tr("Save &data as…"),
                               QObject::tr("Save the lines the graph shows, as CSV"));
    if (!host::add_row_below(panel, PANEL_EXPORT, {image, data})) {
        delete image;
        delete data;
        return;
    }
    QObject::connect(image, &QPushButton::clicked, top, [panel, top] { save_image_command(panel, top); });
    QObject::connect(data, &QPushButton::clicked, top, [panel, top] { save_data_command(panel, top); });
}

} // namespace inspect
