#pragma once

#include "platform/accessibility/AccessibilityAPI.h"
#include "core/Services/AccessibilityRead.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace vanto {

class FocusedInputQueryContext;

// Attribute reads of one lookup: each one bounded by the lookup's query context and preceded
// by a short messaging time-out, with one classification of every status code.
class AccessibilityAttributes {
public:
    struct SingleRead {
        AccessibilityRead read;
        // The target should not be asked for further attributes of this element.
        bool terminal = false;
    };

    AccessibilityAttributes(AccessibilityAPI api, FocusedInputQueryContext &context);

    const AccessibilityAPI &api() const { return m_api; }
    FocusedInputQueryContext &context() const { return *m_context; }

    SingleRead copyResult(const QString &name, const AccessibilityElement &element) const;
    // Exactly one entry for each requested name.
    QHash<QString, AccessibilityRead> copyMultiple(const QStringList &names, const AccessibilityElement &element) const;
    std::optional<AccessibilityAPI::CopyResult> placementBounds(AccessibilityTextRange range, const AccessibilityElement &element) const;
    std::optional<AccessibilityAPI::SettableResult> placementEditableFlag(const AccessibilityElement &element) const;

    static AccessibilityRead classify(const AccessibilityValue &value);
    static AccessibilityRead readOfCode(std::int32_t code);
    static bool isTerminal(std::int32_t code);
    static bool isBatchFallback(std::int32_t code);

private:
    std::function<bool(float)> configure(const AccessibilityElement &element) const;

    AccessibilityAPI m_api;
    FocusedInputQueryContext *m_context;
};

} // namespace vanto
