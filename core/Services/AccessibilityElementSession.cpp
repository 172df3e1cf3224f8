/*
 * Reads the focused element of a process and hands its properties out as a set of functions.
 * accessibilityClient builds the attribute reads for a lookup, accessibilityReader finds the
 * focused element and creates a session, and the session's reader calls back into it. Role and
 * geometry are fetched in batches on first use and then kept, failures included. Bounds and
 * editability are asked for anew on each call. The attributes hold a plain pointer to the query
 * context, so a reader must not be used after its context is gone.
 */
#include "core/Services/AccessibilityElementSession.h"

#include "core/Services/FocusedInputGeometryRules.h"
#include "core/Services/FocusedInputQueryContext.h"
#include "core/Services/ScreenGeometry.h"

namespace vanto {

const QStringList AccessibilityElementSession::identityNames = {QStringLiteral("AXRole")};
const QStringList AccessibilityElementSession::geometryNames = {
    QStringLiteral("AXSelectedTextRange"), QStringLiteral("AXFrame"), QStringLiteral("AXPosition"),
    QStringLiteral("AXSize")};
const QStringList AccessibilityElementSession::ancestorGeometryNames = {
    QStringLiteral("AXFrame"), QStringLiteral("AXPosition"), QStringLiteral("AXSize")};

namespace {

// Failed, absent and blocked reads and values of another type all become nothing. Callers that
// must tell these apart look at kind() first.
template<typename T>
std::optional<T> boxed(const AccessibilityRead &read)
{
    if (read.kind() != AccessibilityRead::Kind::value || !read.value())
        return std::nullopt;
    if (const auto *content = std::get_if<T>(&*read.value()))
        return *content;
    return std::nullopt;
}

} // namespace

AccessibilityElementSession::AccessibilityElementSession(AccessibilityElement element,
                                                         AccessibilityAttributes attributes)
    : m_element(std::move(element))
    , m_attributes(std::move(attributes))
{
}

// The first request for a name loads its whole batch: after AXPosition has been read, AXSize needs
// no further call. A name in neither list goes to the geometry batch and reads as absent.
AccessibilityRead AccessibilityElementSession::attribute(const QString &name)
{
    const bool identity = identityNames.contains(name);
    auto &batch = identity ? m_identity : m_geometry;
    if (!batch)
        batch = m_attributes.copyMultiple(identity ? identityNames : geometryNames, m_element);
    return batch->value(name, AccessibilityRead::absent());
}

FocusedInputReader AccessibilityElementSession::reader()
{
    // Needs a session already owned by a shared_ptr; otherwise shared_from_this throws. The
    // session does not store the reader, which would keep both alive for good.
    auto self = shared_from_this();
    FocusedInputReader reader;
    reader.role = [self]() -> std::optional<QString> { return boxed<QString>(self->attribute(QStringLiteral("AXRole"))); };
    reader.selectedRange = [self] { return boxed<AccessibilityTextRange>(self->attribute(QStringLiteral("AXSelectedTextRange"))); };
    reader.boundsForRange = [self](AccessibilityTextRange range) { return self->boundsForRange(range); };
    reader.frame = [self] { return boxed<QRectF>(self->attribute(QStringLiteral("AXFrame"))); };
    reader.position = [self] { return boxed<QPointF>(self->attribute(QStringLiteral("AXPosition"))); };
    reader.size = [self] { return boxed<QSizeF>(self->attribute(QStringLiteral("AXSize"))); };
    reader.visibleFrame = [self] { return self->visibleFrame(); };
    reader.isEditable = [self] { return self->isEditable(); };
    return reader;
}

std::optional<QRectF> AccessibilityElementSession::boundsForRange(AccessibilityTextRange range)
{
    const auto result = m_attributes.placementBounds(range, m_element);
    if (!result || result->status != AXError::success || !result->value)
        return std::nullopt;
    if (const auto *rect = std::get_if<QRectF>(&*result->value))
        return *rect;
    return std::nullopt;
}

// Nothing means the target gave no answer, which differs from a definite false.
std::optional<bool> AccessibilityElementSession::isEditable()
{
    const auto result = m_attributes.placementEditableFlag(m_element);
    if (!result || result->status != AXError::success)
        return std::nullopt;
    return result->settable;
}

// Prefers AXFrame and falls back to position and size when the frame is missing or unusable:
// position (10, 20) with size 300 by 200 gives the rectangle (10, 20, 300, 200).
std::optional<QRectF> AccessibilityElementSession::ancestorRect(const QHash<QString, AccessibilityRead> &batch) const
{
    if (const auto frame = boxed<QRectF>(batch.value(QStringLiteral("AXFrame"), AccessibilityRead::absent()));
        frame && FocusedInputGeometryRules::isUsableField(*frame))
        return frame;
    const auto position = boxed<QPointF>(batch.value(QStringLiteral("AXPosition"), AccessibilityRead::absent()));
    const auto size = boxed<QSizeF>(batch.value(QStringLiteral("AXSize"), AccessibilityRead::absent()));
    if (position && size && FocusedInputGeometryRules::isUsableField(QRectF(*position, *size)))
        return QRectF(*position, *size);
    return std::nullopt;
}

// Starts at the element's parent and intersects the rectangles of the scroll areas it meets, over
// at most maxAncestors steps. Nothing means that no scroll area with a usable rectangle was found.
std::optional<QRectF> AccessibilityElementSession::visibleFrame()
{
    if (m_visible)
        return *m_visible;
    auto &context = m_attributes.context();
    const auto &api = m_attributes.api();
    AccessibilityElement current = m_element;
    // The element itself is included, so a parent chain that loops back to it ends the walk.
    QList<AccessibilityElement> visited{m_element};
    std::optional<QRectF> clip;
    for (int step = 0; step < maxAncestors; ++step) {
        const auto parentRead = m_attributes.copyResult(QStringLiteral("AXParent"), current).read;
        // A failed read is recorded in the context, since an unknown ancestor might have clipped
        // the element. An absent parent is just the top of the chain and ends the walk below
        // without a record.
        if (parentRead.kind() == AccessibilityRead::Kind::failed) {
            context.record(FocusedInputFailure::noUsableGeometry);
            break;
        }
        const auto parent = boxed<AccessibilityElement>(parentRead);
        if (!parent)
            break;
        const bool seen = std::any_of(visited.begin(), visited.end(),
                                      [&](const AccessibilityElement &e) { return api.equal(e, *parent); });
        if (seen)
            break;
        visited.append(*parent);
        const auto identity = m_attributes.copyMultiple(identityNames, *parent);
        // Once the context has failed, the walk ends before it judges a role that may not have
        // been read.
        if (context.failure())
            break;
        const auto role = identity.value(QStringLiteral("AXRole"), AccessibilityRead::absent());
        if (role.kind() == AccessibilityRead::Kind::failed) {
            context.record(FocusedInputFailure::noUsableGeometry);
            break;
        }
        if (boxed<QString>(role) == QStringLiteral("AXScrollArea")) {
            // Only a scroll area's rectangle counts: asking every ancestor for its own costs the
            // target work for nothing.
            const auto geometry = m_attributes.copyMultiple(ancestorGeometryNames, *parent);
            if (context.failure())
                break;
            if (const auto rect = ancestorRect(geometry)) {
                if (!clip)
                    clip = rect;
                else
                    clip = ScreenGeometry::intersection(*clip, *rect).value_or(QRectF(0, 0, 0, 0));
            }
        }
        current = *parent;
    }
    // Sets the outer optional even when clip is empty, so a walk that found no scroll area is not
    // repeated.
    m_visible = clip;
    return clip;
}

std::optional<FocusedInputReader> accessibilityReader(qint64 pid, const AccessibilityAttributes &attributes)
{
    const auto application = attributes.api().application(pid);
    const auto focused = attributes.copyResult(QStringLiteral("AXFocusedUIElement"), application).read;
    switch (focused.kind()) {
    case AccessibilityRead::Kind::failed:
        throw FocusedInputReadException{*focused.error()};
    case AccessibilityRead::Kind::absent:
    // A refused read is not thrown as an error; the caller gets no reader, as when nothing has the
    // focus.
    case AccessibilityRead::Kind::blocked:
        return std::nullopt;
    case AccessibilityRead::Kind::value:
        break;
    }
    // A value of another type is a malformed answer, so it throws instead of passing for no focus.
    const auto element = boxed<AccessibilityElement>(focused);
    if (!element)
        throw FocusedInputReadException{FocusedInputReadError::failed};
    return std::make_shared<AccessibilityElementSession>(*element, attributes)->reader();
}

FocusedInputClient accessibilityClient(AccessibilityAPI api, std::function<bool()> isTrusted, bool requiresBackground)
{
    FocusedInputClient client;
    client.requiresBackground = requiresBackground;
    client.isTrusted = std::move(isTrusted);
    // A table with forLookup supplies a separate table for each lookup; otherwise the captured one
    // is copied. The session keeps its own copy of the attributes, so the temporary made here may
    // go.
    client.contextualReader = [api = std::move(api)](qint64 pid, FocusedInputQueryContext &context) {
        return accessibilityReader(pid, AccessibilityAttributes(api.forLookup ? api.forLookup() : api, context));
    };
    return client;
}

} // namespace vanto
