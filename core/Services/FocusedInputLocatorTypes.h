#pragma once

#include "platform/accessibility/AccessibilityValue.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vanto {

class FocusedInputQueryContext;

// Why a lookup produced no geometry.
enum class FocusedInputFailure {
    permissionDenied,
    invalidProcess,
    noFocusedElement,
    unsupportedElement,
    noUsableGeometry,
    timedOut,
    targetNotResponding,
    invalidExecutionContext,
};

// The error of one read: the target did not complete the request, or anything else.
enum class FocusedInputReadError { notResponding, failed };

// How the rectangle was found.
enum class FocusedInputSource { caret, character, textField };

// A located rectangle in screen coordinates (y up) and how it was found.
struct FocusedInputGeometry {
    QRectF bounds;
    FocusedInputSource source = FocusedInputSource::textField;

    friend bool operator==(const FocusedInputGeometry &a, const FocusedInputGeometry &b)
    {
        return a.source == b.source && a.bounds.x() == b.bounds.x() && a.bounds.y() == b.bounds.y()
            && a.bounds.width() == b.bounds.width() && a.bounds.height() == b.bounds.height();
    }
};

// The result of one lookup: a located rectangle or a failure.
class FocusedInputOutcome {
public:
    static FocusedInputOutcome located(FocusedInputGeometry geometry) { return FocusedInputOutcome(geometry); }
    static FocusedInputOutcome unavailable(FocusedInputFailure failure) { return FocusedInputOutcome(failure); }

    std::optional<FocusedInputGeometry> geometry() const
    {
        if (const auto *g = std::get_if<FocusedInputGeometry>(&m_value))
            return *g;
        return std::nullopt;
    }
    std::optional<FocusedInputFailure> failure() const
    {
        if (const auto *f = std::get_if<FocusedInputFailure>(&m_value))
            return *f;
        return std::nullopt;
    }

    // The focused element has the terminal role, whether or not its geometry was found.
    bool focusedIsTerminal() const { return m_focusedIsTerminal; }
    FocusedInputOutcome withFocusedTerminal(bool terminal) const
    {
        FocusedInputOutcome outcome = *this;
        outcome.m_focusedIsTerminal = terminal;
        return outcome;
    }
    friend bool operator==(const FocusedInputOutcome &, const FocusedInputOutcome &) = default;

private:
    explicit FocusedInputOutcome(std::variant<FocusedInputGeometry, FocusedInputFailure> value)
        : m_value(value)
    {
    }
    std::variant<FocusedInputGeometry, FocusedInputFailure> m_value;
    bool m_focusedIsTerminal = false;
};

// The screen layout a lookup is given: the primary screen's frame and every screen's frame,
// in screen coordinates.
struct FocusedInputDesktop {
    QRectF primaryFrame;
    QList<QRectF> screenFrames;
};

// The reads of one focused element; rectangles in accessibility coordinates (y down).
struct FocusedInputReader {
    std::function<std::optional<QString>()> role;
    std::function<std::optional<AccessibilityTextRange>()> selectedRange;
    std::function<std::optional<QRectF>(AccessibilityTextRange)> boundsForRange;
    std::function<std::optional<QRectF>()> frame;
    std::function<std::optional<QPointF>()> position;
    std::function<std::optional<QSizeF>()> size;
    std::function<std::optional<QRectF>()> visibleFrame;
    std::function<std::optional<bool>()> isEditable;
    // Told the remaining seconds before each read.
    std::function<void(double remaining)> willRead = [](double) {};
};

// Thrown by a client's reader factory when the focused element cannot be read.
struct FocusedInputReadException {
    FocusedInputReadError error;
};

// The services one lookup needs.
struct FocusedInputClient {
    bool requiresBackground = true;
    // May throw FocusedInputReadException.
    std::function<std::optional<FocusedInputReader>(qint64 pid, FocusedInputQueryContext &)> contextualReader;
    std::function<bool()> isTrusted;
};

} // namespace vanto
