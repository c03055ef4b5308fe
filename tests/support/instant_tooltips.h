// SPDX-License-Identifier: GPL-3.0-or-later
// Qt shows a tooltip once the pointer has rested for the style's wake-up delay (700 ms). The GUI tests
// wait for the tooltip itself, so their style shows it at once: no test waits for Qt's clock.
#pragma once

#include <QApplication>
#include <QProxyStyle>

class InstantTooltips : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Puts the application's own style under InstantTooltips; call once the application exists, before the
// first tooltip.
inline void use_instant_tooltips() {
    QApplication::setStyle(new InstantTooltips);
}
