#pragma once

#include "core/Views/TooltipConfiguration.h"
#include "core/Views/TooltipCoordinator.h"
#include "core/Views/TooltipContent.h"
#include "core/Views/TooltipFeedback.h"
#include "core/Views/TooltipStyle.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QVariant>

#include <optional>

class QWidget;

namespace vanto {

// What a control asks for: its tooltip and, optionally, its own timing, look, identity and a
// feedback message. Configuration and style, when given, replace the host's whole.
struct TooltipAttachment {
    TooltipContent tooltip;
    std::optional<TooltipConfiguration> configuration;
    std::optional<TooltipStyle> style;
    // A value the caller chooses (invalid: none); when it changes, the control's tooltip ends
    // and shows again only after the mouse has left and re-entered.
    QVariant identity;
    // A new feedback (another id) shows at once; the same one again does nothing; removing it hides it.
    std::optional<TooltipFeedback> feedback;
    // Without a host, use the control's own Qt tooltip (which also carries the accessible text).
    bool nativeFallback = true;
};

// The control's surroundings at the time of the payload.
struct TooltipEnvironment {
    bool rightToLeft = false;
    bool dark = false;
    bool reduceMotion = false;
    bool increasedContrast = false;
    QLocale locale;
};

// What the anchor hands to the coordinator.
struct TooltipPayload {
    TooltipContent content;
    TooltipConfiguration configuration; // normalised
    TooltipStyle style;
    QVariant identity;
    bool enabled = false;
    TooltipEnvironment environment;
    std::optional<TooltipFeedback> feedback;
};

// The tooltip engine's face towards a control: attached as a child object and event filter of
// the control, it follows the mouse entering and leaving, knows the control's visible rectangle
// on screen and hands hovers and feedbacks to the coordinator. It never consumes an event, so
// clicks always reach the control. Main thread only.
class TooltipAnchor : public QObject {
    Q_OBJECT
public:
    // Attaches to the control, or updates the anchor already there.
    static TooltipAnchor *attach(QWidget *control, const TooltipAttachment &attachment,
                                 TooltipCoordinator *coordinator = nullptr);
    static TooltipAnchor *find(const QWidget *control);
    // Puts the anchors at and below the container in step with a host that was just installed
    // there: their controls' own Qt tooltips give way to the bubble.
    static void hostInstalled(QWidget *container);
    ~TooltipAnchor() override;

    // Stores the new attachment and decides whether to hide, show a feedback or refresh.
    void update(const TooltipAttachment &attachment);

    QUuid id() const { return m_id; }
    QWidget *control() const;
    const TooltipAttachment &attachment() const { return m_attachment; }
    // The payload as of now, with the host resolved up the parent chain; none without a host.
    std::optional<TooltipPayload> payload() const;
    // The control's visible rectangle in screen coordinates (y up), or none when it cannot carry
    // a tooltip now (disabled, no visible window, hidden, scrolled out of view).
    std::optional<QRectF> screenAnchor() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TooltipAnchor(QWidget *control, TooltipCoordinator &coordinator);
    bool isCoordinatorAnchor() const;
    // Puts the control's own Qt tooltip and accessible description in step with the host. Decided
    // again at every hover, since a host may have arrived above the control since the last time.
    void applyFallback();

    QUuid m_id = QUuid::createUuid();
    TooltipAttachment m_attachment;
    bool m_hasAttachment = false;
    // The anchor never outlives its use of the coordinator: a coordinator that is gone makes it inert.
    QPointer<TooltipCoordinator> m_coordinator;
};

// The attach call; calling it again updates. The coordinator defaults to the shared one.
TooltipAnchor *corvoTooltip(QWidget *control, const TooltipAttachment &attachment,
                            TooltipCoordinator *coordinator = nullptr);
// The same for a tooltip that is only a message, with the host's timing and look.
TooltipAnchor *corvoTooltip(QWidget *control, const QString &message, TooltipCoordinator *coordinator = nullptr);

} // namespace vanto
