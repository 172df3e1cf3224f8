#pragma once

#include "platform/accessibility/AccessibilityAPI.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vanto {

// An in-memory accessibility tree for tests: elements by path with attribute answers, error
// injection and a log of every call made.
class FakeAccessibilityTable {
public:
    struct Element {
        QHash<QString, AccessibilityAPI::CopyResult> attributes;
        // When set, batch reads answer this status and values in place of the attributes.
        std::optional<AccessibilityAPI::CopyMultipleResult> batch;
        QMap<QPair<qint64, qint64>, AccessibilityAPI::CopyResult> bounds;
        AccessibilityAPI::SettableResult settable{AXError::attributeUnsupported, false};
        std::int32_t setTimeoutStatus = AXError::success;
    };

    static AccessibilityElement element(const QString &path) { return {QStringLiteral(":fake"), path, 0}; }
    static AccessibilityAPI::CopyResult value(AccessibilityValue v) { return {AXError::success, std::move(v)}; }
    static AccessibilityAPI::CopyResult error(std::int32_t code) { return {code, std::nullopt}; }

    Element &operator[](const QString &path) { return m_elements[path]; }
    // The application element of every process; its focused element is read like any attribute.
    QString applicationPath = QStringLiteral("/app");

    // Called at the start of every call (a test clock can advance here).
    std::function<void(const QString &call)> onCall;
    QStringList calls;
    QList<float> timeouts;

    AccessibilityAPI api();

private:
    void log(const QString &call);
    QHash<QString, Element> m_elements;
};

} // namespace vanto
