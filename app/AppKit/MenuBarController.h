#pragma once

#include "app/Models/AppSettings.h"
#include "core/Services/CapturePauseController.h"
#include "core/Services/CapturePauseState.h"
#include "platform/appearance/SystemAppearance.h"
#include "platform/tray/StatusItem.h"

#include <QAction>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>


namespace vanto {

class Clock;
class DelayedWorkItem;
class GettingStartedHighlightPulse;
class Scheduler;

// The application's item in the tray: its icon with the copy flash, the pause badge and the
// getting-started ring; what a click does; and the menu with the capture-pause controls and
// the application commands, built afresh at every opening. Main thread only.
class MenuBarController : public QObject {
    Q_OBJECT
public:
    // What a plain left click does (the settings' menu-bar left-click action).
    using ClickAction = MenuBarClickAction;

    struct DurationRow {
        int seconds;
        const char *labelKey;
        const char *englishLabel;
    };
    static constexpr DurationRow durationRows[] = {
        {300, "capture.duration.5_minutes", "5 minutes"},
        {1800, "capture.duration.30_minutes", "30 minutes"},
        {3600, "capture.duration.1_hour", "1 hour"},
    };
    static constexpr double flashDuration = 0.4;

    // The status item, clock and scheduler must outlive the controller.
    MenuBarController(StatusItem &statusItem, Clock &clock, Scheduler &scheduler, QObject *parent = nullptr);
    ~MenuBarController() override;

    // The process-wide item over the desktop's tray, created on first use and reading the
    // settings model; start-up wires the capture pause, the panel and the commands before
    // calling setup().
    static MenuBarController &shared();

    // Once: icon, badge, click handling, the first menu.
    void setup();

    static QColor systemBlue() { return QColor(0, 122, 255); }
    static QColor systemRed() { return QColor(255, 59, 48); }
    // A red flash always shows; any other colour is a blue flash, shown only while the flash
    // setting is on and capture is not paused. The icon returns to plain `duration` seconds
    // after the last flash.
    void flash(const QColor &color, double duration);

    // Shows the global shortcut beside the open command; call after the shortcut changed.
    void updateOpenHistoryShortcut();
    // The capture-pause state or its remaining time changed: ends a flash, shows or hides the
    // badge and moves the countdown of an open menu on.
    void capturePauseStateDidChange();
    // The getting-started ring on the icon.
    void setGuidanceHighlighted(bool highlighted);
    bool isGuidanceHighlighted() const { return m_guidanceHighlighted; }
    // Whether the ring belongs on the icon: the menu-bar tip is current and the authorized
    // list is on screen with nothing in front of it.
    static bool shouldHighlightGuidance(bool isMenuBarTipCurrent, bool isSessionAuthorized, bool isClipboardMode,
                                        bool isModalPresented, bool hasItemPreview);

    static ClickAction clickAction(std::optional<StatusItemClick> event, ClickAction leftClickAction);
    void statusBarButtonClicked(std::optional<StatusItemClick> event);

    // Makes a new menu (the previous one is released) and returns it.
    QMenu *buildMenu();
    QMenu *contextMenu() const { return m_contextMenu; }
    // The countdown line of the current menu while it shows a timed pause.
    QAction *pauseCountdownItem() const { return m_pauseCountdownItem; }
    QAction *openHistoryItem() const { return m_openHistoryItem; }
    QAction *historyAccessItem() const { return m_historyAccessItem; }
    QAction *checkForUpdatesItem() const { return m_checkForUpdatesItem; }
    QString resumeCountdownTitle(const QDateTime &date) const;
    // The key sequence shown for a stored shortcut; empty for a key without a label.
    static QKeySequence menuShortcut(std::uint32_t keyCode, std::uint32_t modifiers);

    // Commands of the menu.
    void openHistory();
    void performHistoryAccessAction();
    void openWebsite();
    void checkForUpdates();
    void openSettings();
    void clearHistory();
    void quitApp();
    // The sender's data: a number of seconds; anything else does nothing.
    void pauseForDuration(const QVariant &representedObject);
    void extendPause(const QVariant &representedObject);
    void pauseIndefinitely();
    void resumeCapture();

    // The icon as last handed to the status item, and its parts.
    QImage currentIcon() const { return m_currentIcon; }
    QImage defaultImage() const { return m_defaultImage; }
    bool isFlashing() const { return m_buttonImage.cacheKey() != m_defaultImage.cacheKey(); }
    bool isPauseBadgeVisible() const { return m_badgeVisible; }
    // The status-item anchor in global coordinates (top-left origin): the item's geometry,
    // else a small square at the pointer; nothing when there is no status item.
    std::optional<QRect> panelAnchorRect() const;

    // Tints the plain icon afresh with the icon colour. Runs by itself on every change of the
    // desktop's scheme after setup().
    void updateIconTint();
    // The desktop's light or dark scheme, which the plain icon follows (black on a light one,
    // white on a dark one); none counts as light. Must outlive the controller.
    void setSystemAppearance(SystemAppearance *appearance);

    // The capture pause whose state the menu and the badge show; its changes are followed.
    void setCapturePauseController(CapturePauseController *controller);
    CapturePauseController *capturePauseController() const { return m_capturePause; }

    // Collaborators. Unset ones read as off / do nothing.
    std::function<ClickAction()> leftClickAction;
    std::function<bool()> flashMenuBarIconOnCopy;
    std::function<std::uint32_t()> hotKeyKeyCode;
    std::function<std::uint32_t()> hotKeyModifiers;
    std::function<bool()> requiresAuthenticationForOpening;
    // The panel; the rectangle is the status-item anchor, nothing means the focused input.
    std::function<void(std::optional<QRect>)> togglePanel;
    std::function<void(std::optional<QRect>)> showPanel;
    std::function<void()> openSettingsPanel;
    std::function<void()> showClearAllConfirmation;
    std::function<void()> lockClipboardHistory;
    std::function<void()> checkForUpdatesAction;
    // Whether a check can start now; "Check for Updates" is offered only then.
    std::function<bool()> canCheckForUpdates;
    std::function<void()> openWebsiteAction;
    std::function<void()> terminate;
    // A fixed colour for the plain icon instead of the desktop's scheme's; and the ring's colour.
    std::function<QColor()> iconColor;
    std::function<QColor()> accentColor;
    // The pulse the ring takes its strength from (the one of the rings in the window); without
    // one the ring holds still at full strength. Must outlive the controller.
    void setHighlightPulse(GettingStartedHighlightPulse *pulse);

private:
    QColor plainIconColor() const;
    void loadIcon();
    void updateStatusIcon();
    void refreshIcon();
    void refreshCountdown();
    void updateHistoryAccessItem();
    void updateCheckForUpdatesItem();
    void performFlash(bool red, double duration);
    void restorePlainIcon();
    void updateRingAnimation();
    void buildCaptureMenu(QMenu *menu);
    QMenu *durationSubmenu(QMenu *parent, const QString &title, bool longer);
    std::optional<double> ringLevel() const;
    void showMenu();

    QPointer<CapturePauseController> m_capturePause;
    QPointer<GettingStartedHighlightPulse> m_pulse;
    QPointer<SystemAppearance> m_systemAppearance;
    StatusItem &m_statusItem;
    Clock &m_clock;
    Scheduler &m_scheduler;
    bool m_isSetUp = false;
    QImage m_templateImage;
    QImage m_defaultImage;
    QImage m_blueImage;
    QImage m_redImage;
    QImage m_buttonImage;
    QImage m_currentIcon;
    bool m_badgeVisible = false;
    bool m_guidanceHighlighted = false;
    std::shared_ptr<DelayedWorkItem> m_flashWorkItem;
    std::shared_ptr<DelayedWorkItem> m_ringWorkItem;
    QPointer<QMenu> m_contextMenu;
    QPointer<QMenu> m_retiredMenu;
    QPointer<QAction> m_pauseCountdownItem;
    QPointer<QAction> m_openHistoryItem;
    QPointer<QAction> m_historyAccessItem;
    QPointer<QAction> m_checkForUpdatesItem;
};

} // namespace vanto
