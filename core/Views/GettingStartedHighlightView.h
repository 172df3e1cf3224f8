#pragma once

#include "core/Views/DynamicColor.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace vanto {

class DelayedWorkItem;
class GettingStartedHighlightPulse;
class Scheduler;

// The pulsing ring that marks the control a getting-started tip is about: laid over the control
// (as its child, following its size), with the control's corner radius, transparent to the
// mouse so clicks reach the control. It redraws 30 times a second while highlighted, on screen
// and with motion allowed, and runs no timer otherwise.
class GettingStartedHighlightView : public QWidget {
    Q_OBJECT
public:
    explicit GettingStartedHighlightView(QWidget *control, GettingStartedHighlightPulse *pulse = nullptr,
                                         Scheduler *scheduler = nullptr);
    ~GettingStartedHighlightView() override;

    // The view over `control`, if one was laid there.
    static GettingStartedHighlightView *find(const QWidget *control);

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    DynamicColor color() const { return m_color; }
    void setColor(const DynamicColor &color);

    // A redraw is scheduled.
    bool isPulsing() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAnimation();

    GettingStartedHighlightPulse &m_pulse;
    Scheduler &m_scheduler;
    bool m_highlighted = false;
    double m_cornerRadius = 0;
    DynamicColor m_color;
    std::shared_ptr<DelayedWorkItem> m_frame;
};

// Switches the ring over `control` on or off, laying it there on first use; returns it. The
// pulse and the scheduler default to the shared pulse and the main queue.
GettingStartedHighlightView *gettingStartedHighlight(QWidget *control, bool isActive, double cornerRadius,
                                                     const DynamicColor &color,
                                                     GettingStartedHighlightPulse *pulse = nullptr,
                                                     Scheduler *scheduler = nullptr);

} // namespace vanto
