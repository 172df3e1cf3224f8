#pragma once

#include "app/AppKit/DesignKeyPress.h"
#include "app/AppKit/HistoryPanelControl.h"
#include "app/Views/HistoryPanelHandle.h"
#include "app/AppKit/PanelAnchor.h"
#include "app/Models/AppSettings.h"
#include "app/Models/ClipboardItem.h"
#include "app/Models/MainViewMode.h"
#include "app/Services/paste/PastePanelFocusState.h"
#include "app/Services/paste/PasteRequestGate.h"
#include "app/Services/paste/PasteResult.h"
#include "core/Services/FocusedInputLocatorTypes.h"
#include "core/Services/FocusedInputLookup.h"
#include "platform/clipboard/PasteboardTiming.h"
#include "platform/workspace/Workspace.h"

#include <QEvent>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QPropertyAnimation;

namespace vanto {

class ClipboardHistoryAccessController;
class ClipboardManager;
class CompositorWatch;
class DelayedWorkItem;
class PanelWindowSystem;
class Scheduler;
class RoundedWindowCorners;
class WindowBackgroundDrag;

// One key press as the panel's keyboard map sees it: the position code of the key (its place on a
// US keyboard, so that shortcuts keep their place under any layout; none for keys the map does not
// know by position), the characters of the key without modifiers, lower-cased, and the modifiers
// as the bit flags below.
struct PanelKeyEvent {
    static constexpr std::uint32_t shift = DesignKeyPress::shift;
    static constexpr std::uint32_t control = DesignKeyPress::control;
    static constexpr std::uint32_t option = DesignKeyPress::option;
    static constexpr std::uint32_t command = DesignKeyPress::command;

    std::optional<std::uint16_t> keyCode;
    QString characters;
    std::uint32_t modifiers = 0;
    bool isRepeat = false;

    // From a key press or shortcut override that Qt delivers.
    static PanelKeyEvent from(const QKeyEvent &event);
};

// The one window of the history: a frameless tool window floating over every other window,
// showing the history list or the settings. The hot key, the tray item, another start's "show"
// and the launch option open it, beside the focused text input of the previous application or
// below the tray item; it handles the keyboard itself, closes when it loses the keyboard unless
// something still needs it, and hands a picked item to the paste into the previous application.
//
// Geometry is in y-up points (origin at the bottom left of the primary screen, y up), in which the
// placement rules read naturally, and converted to Qt's once, where the frame is set. Main thread only.
class HistoryPanel : public QWidget, public HistoryPanelControl, public HistoryPanelHandle {
    Q_OBJECT
    // A press and drag on the background, never on a control, moves the panel while this is true.
    Q_PROPERTY(bool movableByBackground READ isMovableByBackground WRITE setMovableByBackground)
public:
    // A screen in y-up points.
    struct Screen {
        QRectF frame;
        QRectF visibleFrame;
    };

    // `focusedIsTerminal`: the opening's lookup found the target's focused element a terminal.
    using PasteToTarget = std::function<void(std::optional<RunningApplication> target, bool directPaste, bool hideApp,
                                             bool focusedIsTerminal, std::function<bool()> maySendPaste,
                                             std::function<void(PasteResult)> completion)>;
    using LocateFocusedInput = std::function<std::shared_ptr<FocusedInputLookup>(
        qint64 pid, FocusedInputDesktop desktop, FocusedInputLookup::Completion completion)>;

    // The panel's collaborators and its seams to the system; systemEnvironment() gives the
    // program's.
    struct Environment {
        ClipboardManager *clipboardManager = nullptr;
        ClipboardHistoryAccessController *historyAccess = nullptr;
        // The content, made once at creation; none: an empty widget.
        std::function<QWidget *(HistoryPanel &)> makeContent;
        // None: Qt's own show and activation.
        PanelWindowSystem *windowSystem = nullptr;
        // Whether translucent pixels show; none: they always do.
        CompositorWatch *compositor = nullptr;
        // Times the keys' wait for a copy; none: the main queue.
        Scheduler *scheduler = nullptr;

        // Which process to ask for its focused input; none for none.
        std::function<std::optional<qint64>(const std::optional<RunningApplication> &)> focusedInputProcessID;
        // The application that will receive the paste.
        std::function<std::optional<RunningApplication>()> capturePasteTarget;
        // Whether a pending opening may still go on.
        std::function<bool(const std::optional<RunningApplication> &)> canContinueOpening;
        // The screen layout now; none without screens.
        std::function<std::optional<FocusedInputDesktop>()> focusedInputDesktop;
        PasteToTarget pasteToTarget;
        LocateFocusedInput locateFocusedInput;
        // The application the next paste goes to (the focus tracker's last active application).
        std::function<std::optional<RunningApplication>()> lastActiveApp;
        std::function<void(const std::optional<RunningApplication> &)> setLastActiveApp;
        std::function<bool(const RunningApplication &)> isTerminated;
        // Hands the focus to an application (the explicit step back of a direct paste).
        std::function<void(const RunningApplication &)> activate;
        std::function<QList<Screen>()> screens;
        // Index into screens() of the main screen; none without screens.
        std::function<std::optional<qsizetype>()> mainScreenIndex;
        std::function<QPointF()> mouseLocation;
        // The X timestamp of the last hot-key press.
        std::function<std::uint32_t()> hotKeyPressTime;
        // Lets go the keyboard that a hot-key press holds, typing the keys it held again into
        // the window that has the focus; none: nothing holds it.
        std::function<void()> releaseHeldKeys;
        // The X server's time now, for taking the keyboard back after a window of ours closed;
        // none or 0: unknown.
        std::function<std::uint32_t()> serverTime;
        std::function<void()> refreshPastePermission;
        // A direct paste typed nothing: the application (none when not known) has no key that
        // pastes the clipboard. Tells the user.
        std::function<void(const std::optional<RunningApplication> &)> pasteRefused;
        // The modal alert for an opening refused with an error.
        std::function<void()> showAccessFailedAlert;
        std::function<void(const ClipboardItem &, const QPoint &, QWidget *)> showActionsMenu;
        std::function<bool(const ClipboardItem &)> revealFiles;
        std::function<void()> beep;
    };

    static Environment systemEnvironment();
    // Where systemEnvironment() takes the compositor watch from; the start-up chooses it.
    static void configureSharedCompositor(std::function<CompositorWatch *()> provider);
    // The program's panel, made on first use over the shared facade and history lock.
    static HistoryPanel &shared();

    explicit HistoryPanel(Environment environment, QWidget *parent = nullptr);
    ~HistoryPanel() override;

    // --- Sizes -----------------------------------------------------------------------------------
    static double panelWidth(double fontScaleOffset, ClipboardPresentation presentation);
    static double panelHeight(double fontScaleOffset, ClipboardPresentation presentation);
    static QSizeF contentSize(const AppSettings &settings, const MainViewMode &mode);
    QSize currentContentSize(const AppSettings &settings, const MainViewMode &mode) const override;
    // Resizes to the settings and mode, keeping the top edge and staying 10 points inside the
    // screen's visible frame.
    void updateWindowSizeForCurrentSettings(bool animated);
    // The card's corner radius: painted clear under a compositor, else cut by the window's shape.
    static constexpr double cornerRadius = 12;
    // Whether clear pixels show what lies below (no compositor watch: they always do).
    bool isCompositing() const;
    // The frame in y-up points, and the frame a running animation moves to.
    QRectF designFrame() const;
    void setDesignFrame(const QRectF &frame, bool animate = false);
    std::optional<QRectF> frameAnimationTarget() const;

    // --- Showing and closing ----------------------------------------------------------------------
    void toggle(const PanelAnchor &anchor);
    void showPanel(bool inSettingsMode, const PanelAnchor &anchor = PanelAnchor::focusedInput(),
                   std::optional<SettingsCategory> settingsSection = std::nullopt, std::function<void()> onShown = {});
    void cancelPendingOpening();
    bool isOpening() const { return m_openingID.has_value(); }
    void openSettings(std::optional<SettingsCategory> section);
    void makeKeyAndOrderFront() override;
    void closePanel(bool force) override;
    void showActionsMenu(std::optional<ClipboardItem> item, std::optional<QRectF> rowRect);
    void showActionsMenu(const ClipboardItem &item, const QRectF &rowFrame) override
    {
        showActionsMenu(std::optional<ClipboardItem>(item), std::optional<QRectF>(rowFrame));
    }

    // Key status: the window's activation.
    bool isKeyWindow() const;
    void becomeKey();
    void resignKey();

    // --- The pick ---------------------------------------------------------------------------------
    void handleItemSelection(qint64 expectedClipboardChangeCount, const QByteArray &marker);
    PasteRequestGate &pasteRequestGate() { return m_pasteRequestGate; }
    PastePanelFocusState &pasteFocusState() { return m_pasteFocusState; }

    // --- Keys -------------------------------------------------------------------------------------
    // True: consumed. A key that comes before the list of an opening is in place waits for it,
    // and so do the keys behind it, typed text too, in the order they came.
    bool handleKeyDown(const PanelKeyEvent &event);
    bool handleKeyUp(const PanelKeyEvent &event);
    // Keys taken in and not yet acted on.
    qsizetype waitingKeyCount() const { return qsizetype(m_waitingKeys.size()); }
    // How long keys wait for a copy the monitor is taking in: an owner that never hands over its
    // contents holds them no longer.
    static constexpr std::chrono::milliseconds copyWaitLimit = PasteboardTiming::keyWaitLimit;
    // At most this many keys wait; later ones are dropped, as a key typed into a stalled program.
    static constexpr qsizetype waitingKeyLimit = 256;

    // --- HistoryPanelControl ----------------------------------------------------------------------
    bool isPanelVisible() const override { return isVisible(); }
    void showPanel(std::optional<QRect> anchor) override;
    void toggle(std::optional<QRect> anchor) override;
    void openSettings() override { openSettings(std::nullopt); }
    void showClearAllConfirmation() override;
    void lockClipboardHistory() override;
    void clearPendingPasteRequest() override { m_pasteRequestGate.request.reset(); }
    void orderOut() override;

    QWidget *content() const { return m_content; }
    bool isMovableByBackground() const { return m_movableByBackground; }
    void setMovableByBackground(bool movable) { m_movableByBackground = movable; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How long a shown panel waits for the keyboard before the hot key's held keys go back.
    static constexpr int keyboardAfterShowingMs = 1500;
    // Lets the hot key's held keys go (see Environment::releaseHeldKeys).
    void releaseHeldKeys();
    struct Opening;
    enum class KeyCommand {
        swallow, toggleSettings, escape, presentation, pickPlain, pick, hide, unhide, pin, copy, reveal,
        requestDelete, pickAt, actionsMenu, down, up,
    };
    struct KeyDecision {
        KeyCommand command;
        int position = -1;
    };

    // A key taken in before the opening's list was in place, with Qt's own event when it came
    // through Qt, for a menu or dialog that a key before it opens, or the focused field that
    // takes a key the map leaves.
    struct WaitingKey {
        PanelKeyEvent key;
        bool release = false;
        std::shared_ptr<QKeyEvent> original;
    };

    std::optional<KeyDecision> decideKey(const PanelKeyEvent &event) const;
    void performKey(const KeyDecision &decision);
    bool keyDown(const PanelKeyEvent &event, const QKeyEvent *original);
    bool keyUp(const PanelKeyEvent &event, const QKeyEvent *original);
    void queueKey(const PanelKeyEvent &event, bool release, const QKeyEvent *original);
    // Whether keys wait now: the opening's list is not in place, or keys before still wait.
    bool keysWait() const { return m_awaitingList || !m_waitingKeys.empty(); }
    void listPublished();
    // Releases the waiting keys once the opening's list is in place and no copy is on its way
    // to it.
    void releaseWaitingKeysIfReady();
    // Whether the monitor is still taking in a copy, which then comes with a list of its own.
    bool copyOnItsWay() const;
    void actOnNextWaitingKey();
    void forgetWaitingKeys();
    void stopCopyWaitLimit();
    // The keyboard comes back to the shown panel when a window of ours that held it closes.
    void windowHidden(QObject *window);
    void takeKeyboardBack();
    void handleEscape();
    void locateInput(const std::shared_ptr<Opening> &opening, qint64 pid);
    void continueOpening(const std::shared_ptr<Opening> &opening, std::optional<QRectF> rect);
    // What the opening shows that does not wait for where the panel goes: the mode, a copy made
    // just before, the paste permission, the size.
    void prepareContent(const Opening &opening);
    void accessStep(const std::shared_ptr<Opening> &opening, bool granted);
    void presentAuthorizedPanel(const Opening &opening, std::optional<QRectF> rect);
    std::optional<QRectF> placedFrame(const PanelAnchor &anchor, const QSizeF &size, std::optional<QRectF> rect,
                                      const std::optional<FocusedInputDesktop> &desktop) const;
    void stepBack(const std::optional<RunningApplication> &target);
    void finishClose();
    void returnToList();
    void updateAppearance();
    void updateWindowShape();
    // Gives the native window the visual the compositor calls for; while hidden only.
    void matchVisualToCompositor();
    void setupSettingsObserver();
    bool ownsWidget(const QObject *object) const;

    Environment m_env;
    ClipboardManager &m_manager;
    ClipboardHistoryAccessController &m_historyAccess;
    QWidget *m_content = nullptr;
    PastePanelFocusState m_pasteFocusState;
    PasteRequestGate m_pasteRequestGate;
    std::shared_ptr<FocusedInputLookup> m_inputGeometryRequest;
    // The paste target whose focused element the last opening's lookup found a terminal.
    std::optional<RunningApplication> m_terminalTarget;
    std::optional<QUuid> m_openingID;
    std::uint32_t m_userTime = 0;
    QPropertyAnimation *m_frameAnimation = nullptr;
    std::optional<QRectF> m_animationTarget;
    bool m_movableByBackground = true;
    WindowBackgroundDrag *m_backgroundDrag = nullptr;
    RoundedWindowCorners *m_corners = nullptr;
    // From the opening's reload until its list is in place with every copy on its way to it.
    bool m_awaitingList = false;
    // The reload whose list was published last.
    std::uint64_t m_publishedGeneration = 0;
    Scheduler &m_scheduler;
    // Ends the keys' wait for a copy after copyWaitLimit.
    std::shared_ptr<DelayedWorkItem> m_copyWaitLimit;
    bool m_copyWaitOver = false;
    std::deque<WaitingKey> m_waitingKeys;
    bool m_waitingKeyScheduled = false;
    // A waiting key handed on to the focused field, which the filter lets through.
    const QEvent *m_replayedKey = nullptr;
    // The key event Qt is handing on from its first receiver to the parents.
    const QEvent *m_keyInFlight = nullptr;
    QEvent::Type m_keyInFlightType = QEvent::None;
    QPointer<QObject> m_keyReceiver;
    // The window of ours that became active last.
    QPointer<QWidget> m_lastActiveWindow;
};

} // namespace vanto
