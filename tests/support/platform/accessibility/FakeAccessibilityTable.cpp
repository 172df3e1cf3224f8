/*
 * Builds a set of callbacks that answer from an in-memory map of elements keyed by path. The
 * callbacks hold a pointer to the fake, so it must outlive each AccessibilityAPI that api()
 * returned and must not move. They look the element up anew on each call, so a change the test
 * makes to the map shows in the next answer.
 */
#include "tests/support/platform/accessibility/FakeAccessibilityTable.h"

namespace vanto {

void FakeAccessibilityTable::log(const QString &call)
{
    // Recorded before the hook runs, so onCall already finds this call in the list. The callbacks
    // log before they look anything up, so a hook that edits an element changes the answer of the
    // call it hears of.
    calls.append(call);
    if (onCall)
        onCall(call);
}

AccessibilityAPI FakeAccessibilityTable::api()
{
    AccessibilityAPI api;
    api.application = [this](qint64) { return element(applicationPath); };
    api.setTimeout = [this](const AccessibilityElement &e, float seconds) {
        timeouts.append(seconds);
        log(QStringLiteral("setTimeout %1").arg(e.path));
        // An unknown path yields a default Element here, so the status is success, whereas copy
        // and copyMultiple answer invalidUIElement.
        return m_elements.value(e.path).setTimeoutStatus;
    };
    api.copy = [this](const AccessibilityElement &e, const QString &name) {
        log(QStringLiteral("copy %1 %2").arg(e.path, name));
        const auto it = m_elements.constFind(e.path);
        if (it == m_elements.cend())
            return error(AXError::invalidUIElement);
        return it->attributes.value(name, error(AXError::attributeUnsupported));
    };
    api.copyMultiple = [this](const AccessibilityElement &e, const QStringList &names) {
        log(QStringLiteral("copyMultiple %1 %2").arg(e.path, names.join(QLatin1Char(','))));
        const auto it = m_elements.constFind(e.path);
        if (it == m_elements.cend())
            return AccessibilityAPI::CopyMultipleResult{AXError::invalidUIElement, std::nullopt};
        if (it->batch)
            return *it->batch;
        std::vector<AccessibilityValue> values;
        for (const auto &name : names) {
            const auto answer = it->attributes.value(name, error(AXError::attributeUnsupported));
            // A failed attribute keeps its place as an error box, so values line up with names:
            // for two names of which only the first is set, the result is its value, then a box
            // with attributeUnsupported, under an overall success.
            if (answer.status != AXError::success)
                values.emplace_back(AccessibilityErrorBox{answer.status});
            else
                values.push_back(answer.value.value_or(AccessibilityValue(AccessibilityNull{})));
        }
        return AccessibilityAPI::CopyMultipleResult{AXError::success, std::move(values)};
    };
    api.boundsForRange = [this](const AccessibilityElement &e, AccessibilityTextRange range) {
        log(QStringLiteral("bounds %1 %2+%3").arg(e.path).arg(range.location).arg(range.length));
        // The key is the exact pair: an entry for 0+10 does not answer a request for 0+5.
        return m_elements.value(e.path).bounds.value({range.location, range.length},
                                                     error(AXError::parameterizedAttributeUnsupported));
    };
    api.isSettable = [this](const AccessibilityElement &e) {
        log(QStringLiteral("settable %1").arg(e.path));
        return m_elements.value(e.path).settable;
    };
    api.equal = [](const AccessibilityElement &a, const AccessibilityElement &b) { return a == b; };
    return api;
}

} // namespace vanto
