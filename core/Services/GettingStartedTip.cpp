/*
 * Converts tour tips to and from their stored names and gives their one-based place in the tour,
 * with allCases as the single source of the order.
 */
#include "core/Services/GettingStartedTip.h"

namespace vanto::GettingStartedTips {

// The controller saves these strings, so changing one makes progress saved under the old name
// unknown, and the tour then counts as over.
QString rawValue(GettingStartedTip tip)
{
    switch (tip) {
    case GettingStartedTip::menuBar:
        return QStringLiteral("menuBar");
    case GettingStartedTip::paste:
        return QStringLiteral("paste");
    case GettingStartedTip::search:
        return QStringLiteral("search");
    case GettingStartedTip::filters:
        return QStringLiteral("filters");
    case GettingStartedTip::itemActions:
        return QStringLiteral("itemActions");
    case GettingStartedTip::preview:
        return QStringLiteral("preview");
    case GettingStartedTip::settings:
        return QStringLiteral("settings");
    }
    return {};
}

std::optional<GettingStartedTip> fromRawValue(const QString &raw)
{
    // Comparing through rawValue keeps both directions in agreement without a second table.
    for (GettingStartedTip tip : allCases) {
        if (rawValue(tip) == raw)
            return tip;
    }
    return std::nullopt;
}

int stepNumber(GettingStartedTip tip)
{
    for (std::size_t i = 0; i < allCases.size(); ++i) {
        if (allCases[i] == tip)
            return int(i) + 1;
    }
    // Zero means the tip is not listed in allCases.
    return 0;
}

bool isFirst(GettingStartedTip tip)
{
    return tip == allCases.front();
}

bool isLast(GettingStartedTip tip)
{
    return tip == allCases.back();
}

} // namespace vanto::GettingStartedTips
