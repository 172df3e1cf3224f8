// core/Views: tooltips, keycaps, guidance views and highlights, the appearance of a widget. May
// include core/AppKit, platform interfaces and base.

#pragma once

#include "core/Views/TooltipFeedback.h"
#include "core/Views/TooltipScheduler.h"
#include "core/Views/TooltipTimingController.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

class QPropertyAnimation;
class QWidget;

namespace vanto {

class CompositorWatch;
class DesktopPreferences;
class TooltipAnchor;
class TooltipPanel;

// Serves the whole process: at most one bubble is on screen. Takes hovers and feedbacks from
// the anchors, lets the timing controller decide when a hover shows, measures the bubble (size
// hint, then height for width), places it and shows it in the panel, fading in unless motion is
// reduced. It hides the bubble when the owner window moves, resizes, hides, closes, is
// deactivated or minimised, when a menu or a modal window opens, when the screens change, when
// the application goes inactive, and on any press, key or wheel turn in the application (which
// still reach their target). Main thread only.
class TooltipCoordinator : public QObject {
    Q_OBJECT
public:
    explicit TooltipCoordinator(TooltipScheduler schedule, QObject *parent = nullptr);
    ~TooltipCoordinator() override;

    // The process-wide coordinator on the main queue, created on first use.
    static TooltipCoordinator &shared();

    // Reduce motion and increased contrast come from here; none: both off.
    void setPreferences(DesktopPreferences *preferences) { m_preferences = preferences; }
    DesktopPreferences *preferences() const { return m_preferences; }
    // Whether translucent pixels show; none: they always do. Without a compositor the bubble
    // paints opaque in a window shaped to its outline; a change hides the bubble shown.
    void setCompositor(CompositorWatch *compositor);
    // The candidate screens' visible frames in screen coordinates (y up); all screens by default.
    std::function<QList<QRectF>()> screenFrames;

    // The anchor's mouse entered: starts its delay (a repeated entry keeps what runs).
    void enter(TooltipAnchor *anchor);
    // Shows a feedback at once for its duration; nothing for empty content, a duration that is
    // not above 0 or not finite, or an anchor that cannot carry a tooltip now.
    void showFeedback(const TooltipFeedback &feedback, TooltipAnchor *anchor);
    // Ends the bubble, the delay, the feedback and the observation of the owner.
    void cancel();
    // Measures, places and shows the bubble for the current anchor; any failure cancels.
    void present(bool animated);

    TooltipAnchor *anchor() const;
    const std::optional<TooltipFeedback> &activeFeedback() const { return m_activeFeedback; }
    const TooltipTimingController &timing() const { return m_timing; }
    // None before the first presentation.
    TooltipPanel *panel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void observeOwner(QWidget *window);
    void stopObserving();
    void hidePanel();

    TooltipScheduler m_schedule;
    TooltipTimingController m_timing;
    std::optional<TooltipFeedback> m_activeFeedback;
    TooltipCancel m_cancelFeedback;
    QPointer<TooltipAnchor> m_anchor;
    QPointer<QWidget> m_observedWindow;
    QList<QMetaObject::Connection> m_observers;
    bool m_filtersApplication = false;
    TooltipPanel *m_panel = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    DesktopPreferences *m_preferences = nullptr;
    QPointer<CompositorWatch> m_compositor;
    QMetaObject::Connection m_compositorChange;
};

} // namespace vanto
