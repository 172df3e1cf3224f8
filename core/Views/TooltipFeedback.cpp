/*
 * The text constructor delegates to the content one, the single place that draws an id; copies
 * keep it.
 */
#include "core/Views/TooltipFeedback.h"

namespace vanto {

TooltipFeedback::TooltipFeedback(const QString &message, double duration)
    : TooltipFeedback(TooltipContent(message), duration)
{
}

TooltipFeedback::TooltipFeedback(TooltipContent content, double duration)
    : content(std::move(content))
    , duration(duration)
    , m_id(QUuid::createUuid())
{
}

} // namespace vanto
