/*
 * Carries the outcome of an attribute read as a kind with its matching payload. The factories keep
 * the two in step: a value comes only with Kind::value and an error only with Kind::failed, so
 * code that has checked the kind may dereference the payload.
 */
#pragma once

#include "platform/accessibility/AccessibilityValue.h"
#include "core/Services/FocusedInputLocatorTypes.h"

#include <optional>

namespace vanto {

// The result of one attribute read: a value, a failure, an absent attribute, or a read the
// lookup's query context refused.
class AccessibilityRead {
public:
    enum class Kind { value, failed, absent, blocked };

    AccessibilityRead() = default; // absent

    static AccessibilityRead makeValue(AccessibilityValue value) { return {Kind::value, std::move(value), {}}; }
    static AccessibilityRead makeFailed(FocusedInputReadError error) { return {Kind::failed, {}, error}; }
    static AccessibilityRead absent() { return {Kind::absent, {}, {}}; }
    static AccessibilityRead blocked() { return {Kind::blocked, {}, {}}; }

    Kind kind() const { return m_kind; }
    const std::optional<AccessibilityValue> &value() const { return m_value; }
    std::optional<FocusedInputReadError> error() const { return m_error; }

    friend bool operator==(const AccessibilityRead &, const AccessibilityRead &) = default;

private:
    // Private because it does not check that the payload fits the kind; new kinds of result should
    // get a factory of their own.
    AccessibilityRead(Kind kind, std::optional<AccessibilityValue> value, std::optional<FocusedInputReadError> error)
        : m_kind(kind)
        , m_value(std::move(value))
        , m_error(error)
    {
    }

    Kind m_kind = Kind::absent;
    std::optional<AccessibilityValue> m_value;
    std::optional<FocusedInputReadError> m_error;
};

} // namespace vanto
