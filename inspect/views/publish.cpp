// SPDX-License-Identifier: GPL-3.0-or-later
// The summary to publish: parameters and statistics as LaTeX on the clipboard, the fit summary as HTML.
#include "steer.h"

#include "host.h"
#include "latex.h"
#include "report.h"
#include "save.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

namespace inspect {
namespace {

// Holds the one statistics source shared by the setter, the LaTeX copy, the HTML summary and the
// Edit menu's enabling. The static is built on first call. Readers test its table member before
// calling it, since the source may have none.
StatisticsSource& statistics() {
    static StatisticsSource source;
    return source;
}

// The tables and iterations are spans over the global vectors, not copies, so the report must be
// made before a load changes those vectors. A negative nblocks counts as 0, as the cast to size_t
// would turn it into a huge count. With 5 tables and nblocks 3, the span covers 3.
ReportSource shown_source(const Hub& hub) {
    ReportSource s;
    s.path = hub.listing_path();
    s.title = listing_title(QFile::encodeName(QString::fromStdString(s.path)).toStdString());
    s.nlines = ::nlines;
    s.nparams = ::nparams;
    s.niter = ::niter;
    s.nblocks = ::nblocks;
    const auto blocks = static_cast<std::size_t>(std::max(::nblocks, 0));
    s.tables = std::span<const FitTable>(::tables.data(), std::min(::tables.size(), blocks));
    s.iterations = std::span<const IterationInfo>(::iterations.data(), std::min(::iterations.size(), blocks));
    s.correlations = ::correlations;
    return s;
}

} // namespace

void set_statistics_source(StatisticsSource source) {
    statistics() = std::move(source);
}

// The hub counts iterations from 1 and the store from 0, so iteration 1 reads index 0. An empty
// result tells the copy action to leave the clipboard alone.
QString parameters_latex(const Hub& hub) {
    const IterationInfo* it = store_iteration(hub.iteration() - 1);
    if (!it || it->params.empty()) return {};
    return QString::fromStdString(latex_tabular(parameter_table(it->params)));
}

// Calls the source anew each time, so nothing is cached here between copies.
QString statistics_latex() {
    if (!statistics().table) return {};
    return QString::fromStdString(latex_tabular(statistics().table().table));
}

std::string summary_html(const Hub& hub) {
    std::vector<TitledTable> extra;
    if (statistics().table) extra.push_back(statistics().table());
    return report_html(shown_source(hub), hub.iteration(), extra);
}

// Call once per hub, as each call adds another set of actions. The hub owns the actions and is the
// context of their handlers, so the captured reference is not used after the hub is gone.
void attach_publish(Hub& hub, QWidget* parameters) {
    const int panel = hub.panel();
    auto* params = new QAction(QObject::tr("Copy parameters as LaTeX"), &hub);
    params->setObjectName("copyParametersLatex");
    params->setToolTip(
        "A LaTeX tabular of the shown iteration's parameters, value(error) aligned on the point");
    QObject::connect(params, &QAction::triggered, &hub, [&hub] {
        const QString text = parameters_latex(hub);
        if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
    });
    auto* stats = new QAction(QObject::tr("Copy statistics as LaTeX"), &hub);
    stats->setObjectName("copyStatisticsLatex");
    stats->setToolTip("A LaTeX tabular of the statistics by group");
    QObject::connect(stats, &QAction::triggered, &hub, [] {
        const QString text = statistics_latex();
        if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
    });
    if (parameters) {
        parameters->addAction(params);
        parameters->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    if (QMenu* edit = host::menu(panel, QObject::tr("&Edit"))) {
        edit->addAction(params);
        edit->addAction(stats);
        // Enabling is refreshed only when the Edit menu opens. The context menu can therefore show
        // an older state, and the handlers test for empty text themselves.
        QObject::connect(edit, &QMenu::aboutToShow, params, [&hub, params, stats] {
            const IterationInfo* it = store_iteration(hub.iteration() - 1);
            params->setEnabled(it && !it->params.empty());
            stats->setEnabled(static_cast<bool>(statistics().table));
        });
    }
    auto* save = new QAction(QObject::tr("Save fit summary\u2026"), &hub);
    save->setObjectName("saveFitSummary");
    save->setToolTip(
        "One HTML file of the shown iteration: counts, parameters, RMS figures, plots, the worst "
        "lines and the most correlated pairs");
    QObject::connect(save, &QAction::triggered, &hub, [&hub] {
        if (hub.listing_path().empty()) return;
        // The callback builds the HTML from the hub's state at the time it is called, not when the
        // action was set up.
        save_text_as(
            beside_listing({"Save fit summary", QStringLiteral("The fit summary"), "*.html", "", {}, {}},
                           iteration_part(false) + QStringLiteral("-summary.html")),
            [&hub](QString&) { return QString::fromStdString(summary_html(hub)); });
    });
    if (QMenu* file = host::menu(panel, QObject::tr("&File"))) {
        file->addSeparator();
        file->addAction(save);
    }
}

} // namespace inspect
