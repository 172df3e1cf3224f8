#pragma once

#include "core/Views/TooltipContent.h"

#include <QUuid>

namespace vanto {

// A transient message shown at once, without the hover delay, for its own duration. Every
// construction draws a fresh id, so two feedbacks with the same text are still different: a
// control that passes a new one always shows it.
struct TooltipFeedback {
    TooltipFeedback(const QString &message, double duration);
    TooltipFeedback(TooltipContent content, double duration);

    QUuid id() const { return m_id; }

    TooltipContent content;
    double duration; // seconds

    friend bool operator==(const TooltipFeedback &, const TooltipFeedback &) = default;

private:
    QUuid m_id;
};

} // namespace vanto
