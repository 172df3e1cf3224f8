#pragma once

#include "core/Services/AccessibilityAttributes.h"
#include "core/Services/FocusedInputLocatorTypes.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace vanto {

// The reads of one focused element during one lookup: related attributes come in one batch
// each, kept for the rest of the lookup, and the visible frame is worked out once by walking
// up the enclosing scroll areas.
class AccessibilityElementSession : public std::enable_shared_from_this<AccessibilityElementSession> {
public:
    static const QStringList identityNames;
    static const QStringList geometryNames;
    // Of an ancestor: its role, and the rectangle of one that is a scroll area.
    static const QStringList ancestorGeometryNames;
    static constexpr int maxAncestors = 8;

    AccessibilityElementSession(AccessibilityElement element, AccessibilityAttributes attributes);

    // A reader whose functions keep this session alive.
    FocusedInputReader reader();

    AccessibilityRead attribute(const QString &name);
    std::optional<QRectF> visibleFrame();

private:
    std::optional<QRectF> boundsForRange(AccessibilityTextRange range);
    std::optional<bool> isEditable();
    std::optional<QRectF> ancestorRect(const QHash<QString, AccessibilityRead> &batch) const;

    AccessibilityElement m_element;
    AccessibilityAttributes m_attributes;
    std::optional<QHash<QString, AccessibilityRead>> m_identity;
    std::optional<QHash<QString, AccessibilityRead>> m_geometry;
    std::optional<std::optional<QRectF>> m_visible;
};

// A reader of the focused element of the process's application; none when it has none.
// Throws FocusedInputReadException when reading the focused element failed.
std::optional<FocusedInputReader> accessibilityReader(qint64 pid, const AccessibilityAttributes &attributes);

// A client whose reads go through the given table, bounded by each lookup's query context.
FocusedInputClient accessibilityClient(AccessibilityAPI api, std::function<bool()> isTrusted, bool requiresBackground);

} // namespace vanto
