#pragma once

#include "app/Models/AppSettings.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace vanto {

class DesktopPreferences;
class MenuBarClickSelector;

// One segment of the selector: its title, white on the accent capsule when selected. The
// selector paints the capsules behind it.
class MenuBarClickSegment : public QAbstractButton {
    Q_OBJECT
public:
    MenuBarClickSegment(MenuBarClickAction action, const QString &title, double fontScaleOffset,
                        MenuBarClickSelector &selector);
    MenuBarClickAction action() const { return m_action; }
    bool isSelected() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MenuBarClickAction m_action;
    MenuBarClickSelector &m_selector;
};

// What a left click on the tray icon does: Show Menu or Open Clipboard History, bound to the
// setting, which it writes at once. A sliding accent capsule marks the choice (at once under
// reduce motion), a hover capsule the other segment under the pointer; the left and right arrow
// keys choose while a segment holds the focus.
class MenuBarClickSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMs = 200;

    // `preferences` gives reduce motion; none: the capsule slides.
    MenuBarClickSelector(AppSettings &settings, double fontScaleOffset, const DesktopPreferences *preferences,
                         QWidget *parent = nullptr);
    ~MenuBarClickSelector() override;

    MenuBarClickAction selection() const { return m_settings.menuBarLeftClickAction(); }
    std::optional<MenuBarClickAction> hoveredAction() const { return m_hovered; }
    std::optional<MenuBarClickAction> focusedAction() const { return m_focused; }
    MenuBarClickSegment *segment(MenuBarClickAction action) const;

    // The capsules as drawn now, in the selector's coordinates; no hover capsule while the
    // pointer is over no segment or over the selected one.
    QRectF selectionCapsule() const;
    std::optional<QRectF> hoverCapsule() const;
    QVariantAnimation *selectionAnimation() const { return m_animation; }

    // What the segments report.
    void choose(MenuBarClickAction action);
    void setHovered(MenuBarClickAction action, bool inside);
    void setFocused(MenuBarClickAction action, bool focused);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF segmentCapsule(double position) const;
    void followSelection();

    AppSettings &m_settings;
    QPointer<const DesktopPreferences> m_preferences;
    MenuBarClickSegment *m_showMenu;
    MenuBarClickSegment *m_openHistory;
    std::optional<MenuBarClickAction> m_hovered;
    std::optional<MenuBarClickAction> m_focused;
    MenuBarClickAction m_shownSelection;
    // Where the accent capsule stands: 0 over the first segment, 1 over the second.
    double m_position = 0;
    QVariantAnimation *m_animation;
};

} // namespace vanto
