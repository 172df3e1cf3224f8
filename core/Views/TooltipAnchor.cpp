/*
 * Ties one control to the tooltip engine: an object parented to the control filters its events and
 * turns them into calls on a TooltipCoordinator. attach() finds or creates that object and passes
 * the attachment to update(), which chooses between cancelling, showing a feedback and refreshing
 * a visible bubble. payload() and screenAnchor() are worked out from the widget tree on each call,
 * so a changed host or visibility is picked up without being told. Before cancelling, the code
 * checks that this anchor is the coordinator's current one, so that it doesn't end another
 * control's bubble.
 */
#include "core/Views/TooltipAnchor.h"

#include "core/AppKit/ScreenGeometry.h"
#include "core/Views/TooltipCoordinator.h"
#include "core/Views/TooltipHost.h"
#include "core/Views/ViewAppearance.h"
#include "platform/preferences/DesktopPreferences.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace vanto {

namespace {

// Compares the window of the modal's parent, so a dialog parented to a nested child widget counts
// too. A modal without a parent does not.
bool hasModalChild(const QWidget *window)
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != window && modal->parentWidget() && modal->parentWidget()->window() == window;
}

} // namespace

TooltipAnchor::TooltipAnchor(QWidget *control, TooltipCoordinator &coordinator)
    : QObject(control)
    , m_coordinator(&coordinator)
{
    // find() and hostInstalled() search by this exact name; the three literals must stay the same.
    setObjectName(QStringLiteral("vantoTooltipAnchor"));
    control->installEventFilter(this);
}

TooltipAnchor::~TooltipAnchor()
{
    if (isCoordinatorAnchor())
        m_coordinator->cancel();
}

TooltipAnchor *TooltipAnchor::find(const QWidget *control)
{
    // Direct children only: a recursive search could return the anchor of a control nested inside
    // this one.
    return control ? control->findChild<TooltipAnchor *>(QStringLiteral("vantoTooltipAnchor"), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

// Anchors attached before the host existed may have set a native tooltip; running the fallback
// again clears it. The search covers the whole subtree.
void TooltipAnchor::hostInstalled(QWidget *container)
{
    const QList<TooltipAnchor *> anchors =
        container->findChildren<TooltipAnchor *>(QStringLiteral("vantoTooltipAnchor"));
    for (TooltipAnchor *anchor : anchors) {
        if (anchor->m_hasAttachment)
            anchor->applyFallback();
    }
}

TooltipAnchor *TooltipAnchor::attach(QWidget *control, const TooltipAttachment &attachment,
                                     TooltipCoordinator *coordinator)
{
    TooltipAnchor *anchor = find(control);
    // An existing anchor keeps its coordinator: the argument counts only on the first attach.
    if (!anchor)
        anchor = new TooltipAnchor(control, coordinator ? *coordinator : TooltipCoordinator::shared());
    anchor->update(attachment);
    return anchor;
}

TooltipAnchor *corvoTooltip(QWidget *control, const TooltipAttachment &attachment, TooltipCoordinator *coordinator)
{
    return TooltipAnchor::attach(control, attachment, coordinator);
}

TooltipAnchor *corvoTooltip(QWidget *control, const QString &message, TooltipCoordinator *coordinator)
{
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent(message);
    return TooltipAnchor::attach(control, attachment, coordinator);
}

QWidget *TooltipAnchor::control() const
{
    // The cast holds because the constructor takes a QWidget as parent.
    return static_cast<QWidget *>(parent());
}

bool TooltipAnchor::isCoordinatorAnchor() const
{
    return m_coordinator && m_coordinator->anchor() == this;
}

// Empty means no attachment or no host, while a disabled scope or an empty tooltip still gives a
// payload, with enabled false. update() relies on the difference.
std::optional<TooltipPayload> TooltipAnchor::payload() const
{
    if (!m_hasAttachment)
        return std::nullopt;
    const QWidget *widget = control();
    const TooltipHost::Resolution resolution = TooltipHost::resolve(widget);
    if (!resolution.host)
        return std::nullopt;
    TooltipPayload payload;
    payload.content = m_attachment.tooltip;
    // The attachment's own configuration wins over the host's, and whichever is used gets
    // normalized.
    payload.configuration = m_attachment.configuration.value_or(resolution.host->configuration).normalized();
    payload.style = m_attachment.style.value_or(resolution.host->style);
    payload.identity = m_attachment.identity;
    payload.enabled = resolution.scopeEnabled && !m_attachment.tooltip.isEmpty();
    payload.feedback = m_attachment.feedback;
    payload.environment.rightToLeft = widget->isRightToLeft();
    payload.environment.dark = ViewAppearance::isDark(widget);
    payload.environment.locale = widget->locale();
    if (const DesktopPreferences *preferences = m_coordinator ? m_coordinator->preferences() : nullptr) {
        payload.environment.reduceMotion = preferences->reduceMotion();
        payload.environment.increasedContrast = preferences->increasedContrast();
    }
    return payload;
}

std::optional<QRectF> TooltipAnchor::screenAnchor() const
{
    const std::optional<TooltipPayload> current = payload();
    if (!current || !current->enabled)
        return std::nullopt;
    const QWidget *widget = control();
    const QWidget *window = widget->window();
    if (!window->isVisible() || window->isMinimized() || hasModalChild(window))
        return std::nullopt;
    if (!widget->isVisible())
        return std::nullopt;
    // Only the part not clipped by ancestors counts: a control 100 wide with 40 scrolled into view
    // gives an anchor 40 wide, and one scrolled out entirely gives none.
    const QRect visible = widget->visibleRegion().boundingRect();
    if (visible.isEmpty())
        return std::nullopt;
    const QRectF global(widget->mapToGlobal(visible.topLeft()), visible.size());
    return ScreenGeometry::toDesign(global);
}

void TooltipAnchor::applyFallback()
{
    QWidget *widget = control();
    const QString description = m_attachment.tooltip.accessibilityDescription();
    // Setting an unchanged value still sends change events: only what differs is set.
    if (TooltipHost::resolve(widget).host) {
        // With a host the native tooltip must be empty, or Qt would show it beside the engine's
        // bubble.
        if (!widget->toolTip().isEmpty())
            widget->setToolTip(QString());
        if (widget->accessibleDescription() != description)
            widget->setAccessibleDescription(description);
    } else if (m_attachment.nativeFallback && widget->toolTip() != description) {
        // Qt puts the tooltip into the accessible description itself.
        widget->setToolTip(description);
    }
}

void TooltipAnchor::update(const TooltipAttachment &next)
{
    const bool hadAttachment = m_hasAttachment;
    // A first attachment counts as unchanged only when it carries no valid identity.
    const bool identityUnchanged = hadAttachment ? m_attachment.identity == next.identity : !next.identity.isValid();
    // Read before m_attachment is overwritten below, as the old id is needed for the comparison
    // further down.
    const std::optional<QUuid> previousFeedbackId =
        hadAttachment && m_attachment.feedback ? std::optional<QUuid>(m_attachment.feedback->id()) : std::nullopt;
    const bool feedbackRemoved = previousFeedbackId && !next.feedback;
    m_attachment = next;
    m_hasAttachment = true;
    applyFallback();

    const std::optional<TooltipPayload> current = payload();
    if (!m_coordinator)
        return;
    if (!current) {
        // No host: the engine stays out, and a bubble this control owned ends.
        if (isCoordinatorAnchor())
            m_coordinator->cancel();
        return;
    }
    if (!identityUnchanged || !current->enabled || feedbackRemoved) {
        if (isCoordinatorAnchor())
            m_coordinator->cancel();
        return;
    }
    // Comparing ids keeps a repeated update with the same feedback from showing it again.
    if (current->feedback && current->feedback->id() != previousFeedbackId) {
        m_coordinator->showFeedback(*current->feedback, this);
        return;
    }
    if (isCoordinatorAnchor()) {
        if (!screenAnchor())
            m_coordinator->cancel();
        else if (m_coordinator->timing().isVisible())
            m_coordinator->present(false);
    }
}

// Returns false on every path, so the control still handles its own events.
bool TooltipAnchor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != control() || !m_coordinator)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        if (m_hasAttachment) {
            // Moving an ancestor sends this control no ParentChange, so the host is resolved again
            // here.
            applyFallback();
            m_coordinator->enter(this);
        }
        break;
    case QEvent::ToolTip:
        // Qt shows the control's own tooltip right after this: only when no host is above it now.
        if (m_hasAttachment)
            applyFallback();
        break;
    case QEvent::Leave:
        // A feedback stays for its whole duration even when the mouse leaves.
        if (isCoordinatorAnchor() && !m_coordinator->activeFeedback())
            m_coordinator->cancel();
        break;
    // Unlike Leave, hiding ends a feedback too.
    case QEvent::Hide:
        if (isCoordinatorAnchor())
            m_coordinator->cancel();
        break;
    case QEvent::ParentChange:
        if (isCoordinatorAnchor())
            m_coordinator->cancel();
        if (m_hasAttachment)
            applyFallback();
        break;
    default:
        break;
    }
    return false;
}

} // namespace vanto
