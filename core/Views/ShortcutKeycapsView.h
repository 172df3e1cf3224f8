#pragma once

#include "core/Views/ClipboardGuidanceStyle.h"
#include "core/Views/TimingCurve.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vanto {

class Clock;
class DelayedWorkItem;
class DesktopPreferences;
class Scheduler;

// A keyboard shortcut drawn as a row of raised key caps, one per symbol. With an action the
// caps are buttons: hovering lifts the row and runs one press wave across the caps from left to
// right, and a click on any cap runs the action. Its tooltip is the tooltip engine's; where no
// tooltip host is installed a small hint bubble of its own shows instead. Main thread only.
class ShortcutKeycapsView : public QWidget {
    Q_OBJECT
public:
    enum class KeyPressPhase { idle, pressed, settled };

    // Room around the caps for the lift, the press and the glow.
    static constexpr int overflow = 8;
    static constexpr double capSpacing = 8;

    ShortcutKeycapsView(const QStringList &keys, const QString &accessibilityLabel, const ClipboardGuidanceStyle &style,
                        std::optional<QString> actionTooltip = std::nullopt,
                        std::function<void()> onActivate = {}, QWidget *parent = nullptr);
    ~ShortcutKeycapsView() override;

    // Collaborators: time for the press wave and the animations, and the desktop's reduce-motion
    // preference (none: motion allowed). Defaults: the system clock, the main queue and no
    // preferences.
    void setTiming(Clock &clock, Scheduler &scheduler);
    void setPreferences(DesktopPreferences *preferences);

    // Changing the keys while hovered restarts the wave.
    void setKeys(const QStringList &keys);
    void setStyle(const ClipboardGuidanceStyle &style);
    QStringList keys() const { return m_keys; }

    // Cap side: 32 points, plus twice a positive text-size offset.
    double capSize() const;
    // Medium weight, min(0.56 × side, offset + 18) points, falling back to a font that holds
    // the modifier symbols.
    QFont labelFont() const;
    static QStringList labelFontFamilies();

    bool isHovered() const { return m_isHovered; }
    KeyPressPhase phase(int index) const;
    int pressGeneration() const { return m_pressGeneration; }
    // The bubble is wanted (it fades in and out).
    bool isHintBubbleVisible() const;
    double hintBubbleOpacity() const;
    QWidget *hintBubble() const { return m_bubble; }
    // The cap's square before the press and the lift, in the view's coordinates.
    QRectF capRect(int index) const;
    // As drawn now: the cap's downward offset and scale, and the row's scale.
    double capOffset(int index) const;
    double capScale(int index) const;
    double rowScale() const;
    // Cap buttons (with an action only), in order.
    std::vector<QWidget *> capButtons() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class CapButton;
    class HintBubble;
    struct Animation {
        double from = 0;
        double to = 0;
        QDateTime start;
        double duration = 0;
        TimingCurve curve = TimingCurve::easeInOut();
        double valueAt(const QDateTime &now) const;
        bool isRunning(const QDateTime &now) const;
    };
    struct CapMotion {
        Animation offset;
        Animation scale;
    };

    bool reduceMotion() const;
    void setHovered(bool inside);
    void reduceMotionChanged(bool reduce);
    void startPressSequence();
    void stopPressSequence();
    void runPress(int index, int generation, int step);
    bool isCurrent(int generation) const;
    void setPhase(int index, KeyPressPhase phase, double duration, TimingCurve curve);
    void animateHover(bool hovered);
    void requestFrame();
    void rebuildButtons();
    void updateTooltip();
    void updateBubble();
    void syncBubble();
    void paintCap(QPainter &painter, int index, double hover);

    QStringList m_keys;
    QString m_accessibilityLabel;
    ClipboardGuidanceStyle m_style;
    std::optional<QString> m_actionTooltip;
    std::function<void()> m_onActivate;
    Clock *m_clock;
    Scheduler *m_scheduler;
    QPointer<DesktopPreferences> m_preferences;

    bool m_isHovered = false;
    std::map<int, KeyPressPhase> m_pressPhases;
    int m_pressGeneration = 0;
    std::map<int, CapMotion> m_motions;
    Animation m_hover;
    Animation m_bubbleFade;
    std::shared_ptr<DelayedWorkItem> m_frame;
    std::vector<CapButton *> m_buttons;
    QPointer<QWidget> m_bubble; // a HintBubble in the window
};

} // namespace vanto
