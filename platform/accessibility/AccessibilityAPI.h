// platform/accessibility: reading other applications' interface elements: the interface the core
// asks, and its AT-SPI implementation over D-Bus. May include platform/x11 and base.

#pragma once

#include "platform/accessibility/AccessibilityValue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vanto {

// The seven accessibility calls the focused-input lookup makes, as a replaceable table: the
// platform layer fills it for the live desktop, tests fill it with fakes.
struct AccessibilityAPI {
    struct CopyResult {
        std::int32_t status = AXError::success;
        std::optional<AccessibilityValue> value;
    };
    struct CopyMultipleResult {
        std::int32_t status = AXError::success;
        std::optional<std::vector<AccessibilityValue>> values;
    };
    struct SettableResult {
        std::int32_t status = AXError::success;
        bool settable = false;
    };

    std::function<AccessibilityElement(qint64 pid)> application;
    // The messaging time-out of every later call on the element, in seconds.
    std::function<std::int32_t(const AccessibilityElement &, float seconds)> setTimeout;
    std::function<CopyResult(const AccessibilityElement &, const QString &name)> copy;
    std::function<CopyMultipleResult(const AccessibilityElement &, const QStringList &names)> copyMultiple;
    std::function<CopyResult(const AccessibilityElement &, AccessibilityTextRange)> boundsForRange;
    // Whether the element's value can be set, that is whether the input is editable.
    std::function<SettableResult(const AccessibilityElement &)> isSettable;
    std::function<bool(const AccessibilityElement &, const AccessibilityElement &)> equal;
    // A table for one lookup, which keeps what it read until the lookup ends and may read ahead
    // what the lookup asks next. Empty: this table serves every lookup alike.
    std::function<AccessibilityAPI()> forLookup;
};

} // namespace vanto
