#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vanto {

// The tips of the getting-started tour, in the order they are shown.
enum class GettingStartedTip { menuBar, paste, search, filters, itemActions, preview, settings };

namespace GettingStartedTips {

inline constexpr std::array<GettingStartedTip, 7> allCases{
    GettingStartedTip::menuBar,     GettingStartedTip::paste,   GettingStartedTip::search,
    GettingStartedTip::filters,     GettingStartedTip::itemActions, GettingStartedTip::preview,
    GettingStartedTip::settings};

// The stored name ("menuBar", "paste", ...).
QString rawValue(GettingStartedTip tip);
// Exact, case-sensitive match of a stored name.
std::optional<GettingStartedTip> fromRawValue(const QString &raw);
// 1 to 7.
int stepNumber(GettingStartedTip tip);
bool isFirst(GettingStartedTip tip);
bool isLast(GettingStartedTip tip);

} // namespace GettingStartedTips
} // namespace vanto
