#pragma once

#include "core/Views/TooltipConfiguration.h"
#include "core/Views/TooltipStyle.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace vanto {

class AppSettings;

// The application's one tooltip host, worn by the panel's root view and the preview window's
// content: the tooltip look built from the design tokens and the text size, the default timing,
// the fixed locale "en", and the dark or bright appearance from the settings model. Rebuilt
// whenever the settings change, so tooltips shown afterwards follow them. Lives as a child of
// the root it wraps.
class VantoTooltipHost : public QObject {
    Q_OBJECT
public:
    VantoTooltipHost(AppSettings &settings, QWidget *root);

    static TooltipStyle style(double fontScaleOffset);
    static TooltipConfiguration configuration() { return TooltipConfiguration(); }

    // Applies the current settings to the root.
    void apply();

private:
    AppSettings &m_settings;
    QPointer<QWidget> m_root;
};

} // namespace vanto
