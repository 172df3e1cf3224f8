#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace vanto {

// Status codes of accessibility calls. The numbers are the lookup's internal contract: every
// platform layer maps its own errors onto them.
namespace AXError {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t failure = -25200;
inline constexpr std::int32_t invalidUIElement = -25202;
inline constexpr std::int32_t cannotComplete = -25204;
inline constexpr std::int32_t attributeUnsupported = -25205;
inline constexpr std::int32_t notImplemented = -25208;
inline constexpr std::int32_t apiDisabled = -25211;
inline constexpr std::int32_t noValue = -25212;
inline constexpr std::int32_t parameterizedAttributeUnsupported = -25213;
} // namespace AXError

// A handle of another process's accessible object: its bus name and object path. An
// application handle not resolved yet carries only the process id.
struct AccessibilityElement {
    QString service;
    QString path;
    qint64 pid = 0;

    friend bool operator==(const AccessibilityElement &, const AccessibilityElement &) = default;
};

// A text range: location and length, as signed numbers.
struct AccessibilityTextRange {
    qint64 location = 0;
    qint64 length = 0;

    friend bool operator==(const AccessibilityTextRange &, const AccessibilityTextRange &) = default;
};

// The null object of an attribute that is present but empty.
struct AccessibilityNull {
    friend bool operator==(const AccessibilityNull &, const AccessibilityNull &) = default;
};

// A boxed error inside a batch result; a box that yields no code has none.
struct AccessibilityErrorBox {
    std::optional<std::int32_t> code;

    friend bool operator==(const AccessibilityErrorBox &, const AccessibilityErrorBox &) = default;
};

// An attribute value: strings, numbers, elements, the null object, or a box holding a point,
// a size, a rectangle, a text range or an error.
using AccessibilityValue = std::variant<AccessibilityNull, QString, double, AccessibilityElement, QPointF,
                                        QSizeF, QRectF, AccessibilityTextRange, AccessibilityErrorBox>;

} // namespace vanto
