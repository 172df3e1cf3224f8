/*
 * Turns raw accessibility calls into classified reads for one lookup. A call goes through the
 * query context's perform, together with a function that sets the element's messaging time-out; no
 * result from perform means the context refused it, which becomes a blocked read. What does come
 * back is sorted twice: the status code by readOfCode, the value itself by classify. The batch
 * read falls back to single reads when the target cannot answer batches.
 */
#include "core/Services/AccessibilityAttributes.h"

#include "core/Services/FocusedInputQueryContext.h"

#include <algorithm>

namespace vanto {

AccessibilityAttributes::AccessibilityAttributes(AccessibilityAPI api, FocusedInputQueryContext &context)
    : m_api(std::move(api))
    , m_context(&context)
{
}

// Meant for codes other than success, which would land in the default branch and read as a
// failure. A missing or unsupported attribute is an ordinary answer and reads as absent, so
// callers can tell it from a target that did not respond.
AccessibilityRead AccessibilityAttributes::readOfCode(std::int32_t code)
{
    switch (code) {
    case AXError::noValue:
    case AXError::parameterizedAttributeUnsupported:
    case AXError::attributeUnsupported:
        return AccessibilityRead::absent();
    case AXError::cannotComplete:
        return AccessibilityRead::makeFailed(FocusedInputReadError::notResponding);
    default:
        return AccessibilityRead::makeFailed(FocusedInputReadError::failed);
    }
}

// An unsupported attribute is not terminal, because the next attribute of the same element may
// still be readable.
bool AccessibilityAttributes::isTerminal(std::int32_t code)
{
    return code == AXError::apiDisabled || code == AXError::invalidUIElement || code == AXError::cannotComplete
        || code == AXError::notImplemented;
}

// notImplemented is also terminal, but that applies to a single read; as the status of a batch it
// leads to asking for the names one by one.
bool AccessibilityAttributes::isBatchFallback(std::int32_t code)
{
    return code == AXError::notImplemented || code == AXError::attributeUnsupported;
}

AccessibilityRead AccessibilityAttributes::classify(const AccessibilityValue &value)
{
    if (std::holds_alternative<AccessibilityNull>(value))
        return AccessibilityRead::absent();
    if (const auto *box = std::get_if<AccessibilityErrorBox>(&value)) {
        // Only the named codes carry a meaning inside a batch; success or any other code there
        // is a malformed answer.
        static constexpr std::int32_t named[] = {AXError::noValue, AXError::parameterizedAttributeUnsupported,
                                                 AXError::attributeUnsupported, AXError::cannotComplete};
        if (box->code && std::find(std::begin(named), std::end(named), *box->code) != std::end(named))
            return readOfCode(*box->code);
        // A box without a code ends here too.
        return AccessibilityRead::makeFailed(FocusedInputReadError::failed);
    }
    return AccessibilityRead::makeValue(value);
}

// The returned function points at m_api of this object, so it must not outlive it. It reports
// false when the time-out could not be set.
std::function<bool(float)> AccessibilityAttributes::configure(const AccessibilityElement &element) const
{
    return [api = &m_api, element](float seconds) { return api->setTimeout(element, seconds) == AXError::success; };
}

AccessibilityAttributes::SingleRead AccessibilityAttributes::copyResult(const QString &name,
                                                                        const AccessibilityElement &element) const
{
    auto result = m_context->perform(configure(element), [&] { return m_api.copy(element, name); });
    if (!result)
        return {AccessibilityRead::blocked(), true};
    if (result->status != AXError::success)
        return {readOfCode(result->status), isTerminal(result->status)};
    // Success without a value counts as absent, not as a failure.
    if (!result->value)
        return {AccessibilityRead::absent(), false};
    return {classify(*result->value), false};
}

QHash<QString, AccessibilityRead> AccessibilityAttributes::copyMultiple(const QStringList &names,
                                                                        const AccessibilityElement &element) const
{
    QHash<QString, AccessibilityRead> reads;
    auto fill = [&](const AccessibilityRead &read) {
        // Names that already have a read keep it, so this can complete a partly filled result and
        // still give each name an entry.
        for (const auto &name : names) {
            if (!reads.contains(name))
                reads.insert(name, read);
        }
    };
    auto result = m_context->perform(configure(element), [&] { return m_api.copyMultiple(element, names); });
    if (!result) {
        fill(AccessibilityRead::blocked());
        return reads;
    }
    if (isBatchFallback(result->status)) {
        for (const auto &name : names) {
            const auto single = copyResult(name, element);
            reads.insert(name, single.read);
            // If AXFrame, AXPosition and AXSize are asked for and AXFrame answers cannotComplete,
            // all three read as not responding after one single call.
            if (single.terminal || m_context->failure()) {
                fill(single.read);
                break;
            }
        }
        return reads;
    }
    if (result->status != AXError::success) {
        fill(readOfCode(result->status));
        return reads;
    }
    // Values are matched to names by position alone, so a list of another length could pair a
    // value with the wrong name. The whole batch then fails.
    if (!result->values || result->values->size() != static_cast<size_t>(names.size())) {
        fill(AccessibilityRead::makeFailed(FocusedInputReadError::failed));
        return reads;
    }
    // An error box at one position affects that name only; its neighbours keep their values.
    for (qsizetype i = 0; i < names.size(); ++i)
        reads.insert(names[i], classify((*result->values)[static_cast<size_t>(i)]));
    return reads;
}

std::optional<AccessibilityAPI::CopyResult> AccessibilityAttributes::placementBounds(AccessibilityTextRange range,
                                                                                   const AccessibilityElement &element) const
{
    return m_context->perform(configure(element), [&] { return m_api.boundsForRange(element, range); });
}

std::optional<AccessibilityAPI::SettableResult>
AccessibilityAttributes::placementEditableFlag(const AccessibilityElement &element) const
{
    return m_context->perform(configure(element), [&] { return m_api.isSettable(element); });
}

} // namespace vanto
