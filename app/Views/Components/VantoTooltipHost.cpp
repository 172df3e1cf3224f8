/*
 * Keeps the tooltip look, locale and appearance of one root widget in step with the settings
 * model. The constructor applies the settings once and then relies on the changed signal, each
 * time rebuilding the whole style instead of patching the old one.
 */
#include "app/Views/Components/VantoTooltipHost.h"

#include "app/Models/AppSettings.h"
#include "app/Views/DesignTokens.h"
#include "core/Views/TooltipHost.h"
#include "core/Views/ViewAppearance.h"

#include <QLocale>
#include <QWidget>

#include <cmath>

namespace vanto {

namespace {
constexpr double baseFontSize = 12;
}

VantoTooltipHost::VantoTooltipHost(AppSettings &settings, QWidget *root)
    : QObject(root)
    , m_settings(settings)
    , m_root(root)
{
    connect(&settings, &AppSettings::changed, this, &VantoTooltipHost::apply);
    apply();
}

TooltipStyle VantoTooltipHost::style(double fontScaleOffset)
{
    TooltipStyle style;
    style.foreground = DesignTokens::hudPrimaryText();
    style.secondary = DesignTokens::hudSecondaryText();
    style.background = TooltipBackground::plain(DesignTokens::hudSurface());
    style.border = DesignTokens::hudBorder();
    style.showsArrow = true;
    style.arrowSize = QSizeF(12, 6);
    style.arrowCornerRadius = 1.5;
    // Rounds to whole pixels and stays at 1 or more, since Qt rejects a pixel size of zero or
    // less: an offset of 1.5 gives 13.5, hence 14, and -20 gives 1.
    const int size = std::max(1, int(std::lround(baseFontSize + fontScaleOffset)));
    style.font.setPixelSize(size);
    style.titleFont.setPixelSize(size);
    return style;
}

void VantoTooltipHost::apply()
{
    // The guarded pointer turns null once the root is destroyed.
    if (!m_root)
        return;
    const bool dark = m_settings.isEffectiveDark();
    TooltipHost::install(m_root, style(m_settings.fontScaleOffset()), configuration());
    m_root->setLocale(QLocale(QStringLiteral("en")));
    ViewAppearance::set(m_root, dark);
    // The hosting window takes the same appearance.
    if (QWidget *window = m_root->window(); window != m_root)
        ViewAppearance::set(window, dark);
}

} // namespace vanto
