/*
 * Keeps the tray icon and its menu in step with capture pauses, copy flashes, guidance and the
 * desktop's colours. A template image is tinted into the plain icon, the plain or flash image
 * becomes the button image, and refreshIcon() adds badge and ring and sends the result to the
 * status item. Clicks either toggle the panel or build a fresh menu, whose rows call the pause
 * controller or callbacks supplied from outside. Setters may run before setup(), but drawing
 * starts only with it. Timers go through the scheduler and hold a QPointer, so a late one finds a
 * destroyed controller gone.
 */
#include "app/AppKit/MenuBarController.h"

#include "app/AppKit/MenuBarIconRenderer.h"
#include "app/Models/LocalizationManager.h"
#include "core/Services/CapturePauseController.h"
#include "base/Clock.h"
#include "base/DelayedWorkItem.h"
#include "core/Services/KeyHelper.h"
#include "base/Scheduler.h"
#include "core/Views/GettingStartedHighlightPulse.h"
#include "platform/appearance/PortalSystemAppearance.h"
#include "platform/tray/QtStatusItem.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPalette>

#include <chrono>
#include <cmath>

namespace vanto {

namespace {

using namespace std::chrono_literals;

// Each new icon travels to the tray host, so the tray's ring redraws less often than the window's.
constexpr auto ringFrameInterval = std::chrono::milliseconds(1000 / GettingStartedHighlightPulse::trayFramesPerSecond);
// A flash longer than this is a caller's mistake, not a wish.
constexpr double longestFlash = 60.0;

QString text(const char *key, const char *english)
{
    return L10n(QString::fromUtf8(key), QString::fromUtf8(english));
}

QString formatText(const char *key, const char *english, const QString &argument)
{
    return LocalizationManager::format(text(key, english), {argument});
}

// Accepts numeric types only. QVariant would also convert a string such as "300", but here that
// gives nothing and the command is ignored.
std::optional<double> secondsFrom(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

// The status item is used by reference and not owned, so it has to stay alive while the controller
// draws or shows menus.
MenuBarController::MenuBarController(StatusItem &statusItem, Clock &clock, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_statusItem(statusItem)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
}

// The menus have no parent, so nothing else would delete them. Pending timers are cancelled as
// well, although their QPointer would already make them do nothing.
MenuBarController::~MenuBarController()
{
    if (m_flashWorkItem)
        m_flashWorkItem->cancel();
    if (m_ringWorkItem)
        m_ringWorkItem->cancel();
    delete m_contextMenu;
    delete m_retiredMenu;
}

// The first call needs a running QApplication: both objects are children of qApp and are deleted
// with it. The statics are plain pointers, so nothing more is destroyed at exit.
MenuBarController &MenuBarController::shared()
{
    static QtStatusItem *statusItem = new QtStatusItem(qApp);
    static MenuBarController *controller = [] {
        auto *c = new MenuBarController(*statusItem, Clock::system(), Scheduler::mainQueue(), qApp);
        // The settings are read through callbacks at each use, so a changed click action, flash
        // choice or hotkey counts from the next click, flash or menu without a notification.
        c->leftClickAction = [] { return AppSettings::shared().menuBarLeftClickAction(); };
        c->flashMenuBarIconOnCopy = [] { return AppSettings::shared().flashMenuBarIconOnCopy(); };
        c->hotKeyKeyCode = [] { return AppSettings::shared().hotKeyKeyCode(); };
        c->hotKeyModifiers = [] { return AppSettings::shared().hotKeyModifiers(); };
        // These setters redraw, but before setup() the drawing methods return early, so no icon
        // reaches the tray yet.
        c->setHighlightPulse(&GettingStartedHighlightPulse::shared());
        c->setSystemAppearance(&PortalSystemAppearance::shared());
        return c;
    }();
    return *controller;
}

void MenuBarController::setup()
{
    if (m_isSetUp)
        return;
    // Set before the icon work because refreshIcon() draws nothing while it is false; the
    // updateStatusIcon() call below would then leave the tray without an icon.
    m_isSetUp = true;
    // The icon and clicks are installed even while no tray runs: a tray that starts after us
    // (as at login) picks the item up.
    loadIcon();
    m_statusItem.setToolTip(QStringLiteral("Nimbra Vanto"));
    connect(&m_statusItem, &StatusItem::clicked, this,
            [this](const StatusItemClick &click) { statusBarButtonClicked(click); });
    buildMenu();
    // Picks up a pause that began before setup, so that the item is first shown with the right
    // badge.
    updateStatusIcon();
    m_statusItem.show();
}

// The old source is disconnected first, or its changes would go on retinting the icon. Null is
// accepted and leaves the icon tinted as for a light desktop, unless iconColor is set.
void MenuBarController::setSystemAppearance(SystemAppearance *appearance)
{
    if (m_systemAppearance)
        disconnect(m_systemAppearance, nullptr, this, nullptr);
    m_systemAppearance = appearance;
    // The artwork is a template: its tint follows the desktop's scheme, as the tray's does.
    if (appearance)
        connect(appearance, &SystemAppearance::changed, this, &MenuBarController::updateIconTint);
    updateIconTint();
}

QColor MenuBarController::plainIconColor() const
{
    if (iconColor)
        return iconColor();
    // The tray belongs to the desktop: Vanto's own theme says nothing about its background.
    return m_systemAppearance && m_systemAppearance->isDark() ? QColor(Qt::white) : QColor(Qt::black);
}

void MenuBarController::updateIconTint()
{
    if (!m_isSetUp)
        return;
    // A flash in progress keeps its colour; the plain icon it returns to takes the new tint.
    const std::optional<QImage> flashImage = isFlashing() ? std::optional<QImage>(m_buttonImage) : std::nullopt;
    // This overwrites m_buttonImage with the plain icon, which is why a running flash was copied
    // beforehand and is put back below.
    loadIcon();
    if (m_templateImage.isNull())
        return; // loadIcon() showed the pictograph in the new colour
    if (flashImage)
        m_buttonImage = *flashImage;
    refreshIcon();
}

void MenuBarController::loadIcon()
{
    // Tries three sources in turn: the bundled artwork, a theme symbol, then a drawn pictograph.
    // With either of the first two it only prepares the images, and the caller has to redraw.
    const QColor color = plainIconColor();
    m_templateImage = MenuBarIconRenderer::loadTemplateImage(QStringLiteral("MenuBarIcon"));
    if (m_templateImage.isNull())
        m_templateImage = MenuBarIconRenderer::themeSymbolImage();
    if (m_templateImage.isNull()) {
        // Only the pictograph: shown, but nothing to tint.
        m_defaultImage = QImage();
        // The null images act as a marker: performFlash() and refreshIcon() return when they see
        // them, so no flash, badge or ring is drawn over the pictograph. For the same reason the
        // icon is sent to the tray directly here.
        m_buttonImage = QImage();
        m_currentIcon = MenuBarIconRenderer::titleImage(color);
        m_statusItem.setIcon(m_currentIcon);
        return;
    }
    m_defaultImage = MenuBarIconRenderer::tintedImage(m_templateImage, color);
    m_buttonImage = m_defaultImage;
}

// --- Icon feedback -------------------------------------------------------------------------

void MenuBarController::flash(const QColor &color, double duration)
{
    // The colour only selects between two flashes: system red, which ignores the user's setting,
    // and blue for anything else, which needs the setting switched on. An unset callback counts as
    // off.
    const bool red = color == systemRed();
    if (!red && !(flashMenuBarIconOnCopy && flashMenuBarIconOnCopy()))
        return;
    QPointer<MenuBarController> self(this);
    // Deferred by a zero delay so that the caller returns before the icon is composed and sent to
    // the tray.
    m_scheduler.schedule(0ms, [self, red, duration] {
        if (self)
            self->performFlash(red, duration);
    });
}

void MenuBarController::performFlash(bool red, double duration)
{
    if (!m_isSetUp || m_defaultImage.isNull())
        return;
    // While capture is paused a blue flash is dropped, but a red one still shows.
    if (!red && m_capturePause && m_capturePause->isPaused())
        return;
    // A reference to the cached image, so the tint made on the first flash of each kind is stored
    // in the member and reused.
    QImage &tinted = red ? m_redImage : m_blueImage;
    if (tinted.isNull())
        tinted = MenuBarIconRenderer::tintedImage(m_templateImage, red ? systemRed() : systemBlue());
    m_buttonImage = tinted;
    refreshIcon();

    // Without this the earlier flash's timer would cut the new one short. With two one-second
    // flashes, the second starting at 0.6 s, the icon returns to plain at 1.6 s and not at 1.0 s.
    if (m_flashWorkItem)
        m_flashWorkItem->cancel();
    // The finite test has to come first, since clamping leaves NaN as it is and rounding that has
    // no defined result. So 0.35 becomes 350 ms, -1 becomes 0, 90 becomes 60000 ms, and NaN or
    // infinity becomes 0.
    const double seconds = std::isfinite(duration) ? std::clamp(duration, 0.0, longestFlash) : 0.0;
    QPointer<MenuBarController> self(this);
    m_flashWorkItem = m_scheduler.schedule(std::chrono::milliseconds(std::llround(seconds * 1000)), [self] {
        if (self)
            self->restorePlainIcon();
    });
}

// Reads m_defaultImage when the timer fires, not when the flash began, so a tint changed in
// between is the one shown.
void MenuBarController::restorePlainIcon()
{
    m_buttonImage = m_defaultImage;
    refreshIcon();
}

// Ends a running flash at once and takes the badge from the pause controller. The pending restore
// is dropped because its work is done here.
void MenuBarController::updateStatusIcon()
{
    if (m_flashWorkItem) {
        m_flashWorkItem->cancel();
        m_flashWorkItem.reset();
    }
    m_buttonImage = m_defaultImage;
    m_badgeVisible = m_capturePause && m_capturePause->isPaused();
    refreshIcon();
}

// Composes the icon from the current button image, badge, ring level and accent. Callers change
// one of these and then call it; before setup(), or with only the pictograph, it does nothing.
void MenuBarController::refreshIcon()
{
    if (!m_isSetUp || m_buttonImage.isNull())
        return;
    const QColor accent = accentColor ? accentColor() : QApplication::palette().color(QPalette::Highlight);
    m_currentIcon = MenuBarIconRenderer::compose(m_buttonImage, m_badgeVisible, ringLevel(), accent);
    m_statusItem.setIcon(m_currentIcon);
}

// An empty result means no ring at all, which differs from a level of 0. Without a pulse source
// the ring stands still at full strength.
std::optional<double> MenuBarController::ringLevel() const
{
    if (!m_guidanceHighlighted)
        return std::nullopt;
    return m_pulse ? m_pulse->level() : 1.0;
}

// The redraw shows the new level at once, and updateRingAnimation() then starts or stops the
// timer. The same pair runs when reduced motion is switched, so an animated ring can come to rest
// and start again.
void MenuBarController::setHighlightPulse(GettingStartedHighlightPulse *pulse)
{
    if (m_pulse)
        disconnect(m_pulse, nullptr, this, nullptr);
    m_pulse = pulse;
    if (pulse)
        connect(pulse, &GettingStartedHighlightPulse::reduceMotionChanged, this, [this] {
            refreshIcon();
            updateRingAnimation();
        });
    refreshIcon();
    updateRingAnimation();
}

void MenuBarController::setGuidanceHighlighted(bool highlighted)
{
    if (highlighted == m_guidanceHighlighted)
        return;
    m_guidanceHighlighted = highlighted;
    refreshIcon();
    updateRingAnimation();
}

// Runs the ring as a chain of one-shot timers: each draws a frame, then calls this method again to
// decide whether another follows. It can be called at any time, as the conditions are checked
// afresh.
void MenuBarController::updateRingAnimation()
{
    // Without a tray no frame is seen: the icon then holds its last one, and the program sleeps.
    const bool pulse =
        m_guidanceHighlighted && m_isSetUp && m_pulse && !m_pulse->reduceMotion() && m_statusItem.isAvailable();
    if (!pulse) {
        if (m_ringWorkItem) {
            m_ringWorkItem->cancel();
            m_ringWorkItem.reset();
        }
        return;
    }
    // A frame is already on its way. Scheduling another would start a second chain and double the
    // redraws.
    if (m_ringWorkItem && !m_ringWorkItem->isCancelled() && !m_ringWorkItem->hasRun())
        return;
    QPointer<MenuBarController> self(this);
    m_ringWorkItem = m_scheduler.schedule(ringFrameInterval, [self] {
        if (!self)
            return;
        // Cleared before the next round, so that the pending check above cannot mistake the item
        // now running for one still to come.
        self->m_ringWorkItem.reset();
        self->refreshIcon();
        self->updateRingAnimation();
    });
}

// Depends on its arguments alone. The ring needs the tip, an authorized session and clipboard mode
// together, and either a modal or an item preview is enough to hide it.
bool MenuBarController::shouldHighlightGuidance(bool isMenuBarTipCurrent, bool isSessionAuthorized,
                                                bool isClipboardMode, bool isModalPresented, bool hasItemPreview)
{
    return isMenuBarTipCurrent && isSessionAuthorized && isClipboardMode && !isModalPresented && !hasItemPreview;
}

void MenuBarController::setCapturePauseController(CapturePauseController *controller)
{
    // Setting the same controller again would connect its signals twice, and each tick would then
    // update the icon twice.
    if (m_capturePause == controller)
        return;
    if (m_capturePause)
        disconnect(m_capturePause, nullptr, this, nullptr);
    m_capturePause = controller;
    if (controller) {
        connect(controller, &CapturePauseController::stateChanged, this, &MenuBarController::capturePauseStateDidChange);
        connect(controller, &CapturePauseController::remainingSecondsChanged, this,
                &MenuBarController::capturePauseStateDidChange);
    }
    // Called for null too, so that a badge left by the previous controller disappears.
    capturePauseStateDidChange();
}

// Reached on state changes and on each change of the remaining seconds. The icon is updated even
// with no menu open, while the countdown row is touched only if one is there.
void MenuBarController::capturePauseStateDidChange()
{
    updateStatusIcon();
    refreshCountdown();
}

// --- Clicks --------------------------------------------------------------------------------

MenuBarController::ClickAction MenuBarController::clickAction(std::optional<StatusItemClick> event,
                                                              ClickAction leftClickAction)
{
    // With no event, or a button other than left and right, the history opens whatever the
    // left-click setting says.
    if (!event || event->button == StatusItemClick::Button::other)
        return ClickAction::openClipboardHistory;
    const ClickAction opposite =
        leftClickAction == ClickAction::openClipboardHistory ? ClickAction::showMenu : ClickAction::openClipboardHistory;
    // A right click or Control gives the opposite of the left action. If left shows the menu,
    // right opens the history, and so does Control with left. Control with right does not flip it
    // back.
    if (event->button == StatusItemClick::Button::right || event->controlHeld)
        return opposite;
    return leftClickAction;
}

void MenuBarController::statusBarButtonClicked(std::optional<StatusItemClick> event)
{
    // Without a callback a left click shows the menu, so Quit and Settings stay within reach.
    const ClickAction configured = leftClickAction ? leftClickAction() : ClickAction::showMenu;
    switch (clickAction(event, configured)) {
    case ClickAction::openClipboardHistory:
        if (togglePanel)
            togglePanel(panelAnchorRect());
        break;
    case ClickAction::showMenu:
        showMenu();
        break;
    }
}

void MenuBarController::showMenu()
{
    // The menu is rebuilt for each showing, which keeps its language, hotkey hint and capture rows
    // current.
    m_statusItem.popUpMenu(buildMenu());
}

// An empty result means no tray is available, and the panel has to place itself without an anchor.
std::optional<QRect> MenuBarController::panelAnchorRect() const
{
    if (!m_statusItem.isAvailable())
        return std::nullopt;
    const QRect geometry = m_statusItem.geometry();
    if (geometry.isValid())
        return geometry;
    // Some trays do not tell where the item is; the pointer is on it right after a click.
    const QPoint pointer = QCursor::pos();
    // Makes a 24 by 24 square around the pointer: at (500, 300) it starts at (488, 288).
    return QRect(pointer - QPoint(12, 12), QSize(24, 24));
}

// --- Menu ----------------------------------------------------------------------------------

QMenu *MenuBarController::buildMenu()
{
    // The menu before this one may still be closing: it goes when the next one is built, or with
    // this controller, never left to a deferred delete that an ending program may not run.
    if (m_contextMenu) {
        // At most two menus exist at a time: the current one and the one before it. Building a
        // third deletes the first, which has had time to close by then.
        delete m_retiredMenu;
        m_retiredMenu = m_contextMenu;
    }
    auto *menu = new QMenu();
    m_contextMenu = menu;
    // The old pointer belongs to the retired menu, which will be deleted. It is set again below
    // only when a timed pause gives the new menu a countdown row.
    m_pauseCountdownItem = nullptr;
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The member pointers refer to the newest menu's rows, so a retired menu must not refresh
        // them.
        if (menu != m_contextMenu)
            return;
        refreshCountdown();
        updateHistoryAccessItem();
        updateCheckForUpdatesItem();
    });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // Later pause ticks leave the closed menu alone.
        if (menu == m_contextMenu)
            m_pauseCountdownItem = nullptr;
    });

    buildCaptureMenu(menu);

    m_openHistoryItem = menu->addAction(text("menu.open", "Open Nimbra Vanto"), this, [this] { openHistory(); });
    m_historyAccessItem = menu->addAction(text("history.access.lock", "Lock Clipboard History"), this,
                                          [this] { performHistoryAccessAction(); });
    updateHistoryAccessItem();
    updateOpenHistoryShortcut();
    menu->addSeparator();
    menu->addAction(text("menu.visit_website", "Visit Website…"), this, [this] { openWebsite(); });
    m_checkForUpdatesItem =
        menu->addAction(text("updates.check", "Check for Updates"), this, [this] { checkForUpdates(); });
    updateCheckForUpdatesItem();
    menu->addSeparator();
    QAction *settings = menu->addAction(text("common.settings", "Settings"), this, [this] { openSettings(); });
    settings->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Comma));
    menu->addSeparator();
    menu->addAction(text("history.clear_all", "Clear All Clipboard History"), this, [this] { clearHistory(); });
    menu->addSeparator();
    QAction *quit = menu->addAction(text("menu.quit", "Quit Nimbra Vanto"), this, [this] { quitApp(); });
    quit->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Q));
    for (QAction *action : {settings, quit}) {
        // Shown as a hint only: the menu is not a window whose keys they should catch.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
    }
    return menu;
}

void MenuBarController::buildCaptureMenu(QMenu *menu)
{
    // With no pause controller the menu shows capture as active.
    const CapturePauseState state = m_capturePause ? m_capturePause->state() : CapturePauseState::active();
    QAction *status = nullptr;
    switch (state.kind()) {
    case CapturePauseState::Kind::paused:
        status = menu->addAction(text("capture.state.paused", "Clipboard capture paused"));
        break;
    case CapturePauseState::Kind::active:
        status = menu->addAction(text("capture.status.active", "Clipboard Capture Active"));
        break;
    case CapturePauseState::Kind::pausedIndefinitely:
        status = menu->addAction(text("capture.status.paused_indefinitely", "Paused until you resume"));
        break;
    }
    // The status row is information, not a command. It is dereferenced without a test, so a new
    // state kind needs its own case in the switch above.
    status->setEnabled(false);

    // The rows follow the state: a timed pause can be resumed or lengthened, an indefinite one
    // only resumed, and active capture only paused.
    switch (state.kind()) {
    case CapturePauseState::Kind::paused: {
        QAction *countdown = menu->addAction(resumeCountdownTitle(state.until()));
        countdown->setEnabled(false);
        m_pauseCountdownItem = countdown;
        menu->addAction(text("capture.action.resume_now", "Resume Now"), this, [this] { resumeCapture(); });
        durationSubmenu(menu, text("capture.action.pause_longer", "Pause Longer…"), true);
        break;
    }
    case CapturePauseState::Kind::pausedIndefinitely:
        menu->addAction(text("capture.action.resume_now", "Resume Now"), this, [this] { resumeCapture(); });
        break;
    case CapturePauseState::Kind::active:
        durationSubmenu(menu, text("capture.action.pause_for", "Pause for…"), false);
        break;
    }
    menu->addSeparator();
}

QMenu *MenuBarController::durationSubmenu(QMenu *parent, const QString &title, bool longer)
{
    QMenu *submenu = parent->addMenu(title);
    for (const DurationRow &row : durationRows) {
        const QString label = text(row.labelKey, row.englishLabel);
        QAction *item = submenu->addAction(longer ? formatText("capture.action.add_duration", "Add %@", label) : label);
        // Stored as a double, one of the types secondsFrom() accepts when the row is triggered.
        item->setData(double(row.seconds));
        // A row of 900 seconds, say, adds 900 to a running pause in the longer form and otherwise
        // starts a pause of 900. The item is both sender and data source, so the captured pointer
        // is valid whenever this runs.
        connect(item, &QAction::triggered, this, [this, item, longer] {
            if (longer)
                extendPause(item->data());
            else
                pauseForDuration(item->data());
        });
    }
    submenu->addSeparator();
    submenu->addAction(longer ? text("capture.action.pause_indefinitely", "Pause Indefinitely")
                              : text("capture.duration.until_resume", "Until I Resume"),
                       this, [this] { pauseIndefinitely(); });
    return submenu;
}

QString MenuBarController::resumeCountdownTitle(const QDateTime &date) const
{
    // Uses the injected clock. With 1 ms left this gives 1 second, with 1000 ms also 1, with 1001
    // ms 2, and a date already past gives 0. Rounding up avoids showing 0 while the pause still
    // runs.
    const qint64 milliseconds = m_clock.now().msecsTo(date);
    // Whole seconds, rounded up; nothing left reads 0.
    qint64 seconds = milliseconds > 0 ? (milliseconds + 999) / 1000 : 0;
    if (seconds < 1)
        seconds = 0;
    return formatText("capture.resumes_in", "Resumes in %@", CapturePauseController::formatDuration(seconds));
}

void MenuBarController::refreshCountdown()
{
    // There is no countdown row unless the current menu was built during a timed pause, and it is
    // forgotten when that menu hides.
    if (!m_pauseCountdownItem || !m_capturePause)
        return;
    const CapturePauseState state = m_capturePause->state();
    if (state.kind() == CapturePauseState::Kind::paused)
        m_pauseCountdownItem->setText(resumeCountdownTitle(state.until()));
}

void MenuBarController::updateHistoryAccessItem()
{
    if (!m_historyAccessItem)
        return;
    // An unset callback counts as not locked, so the row then offers locking.
    const bool locked = requiresAuthenticationForOpening && requiresAuthenticationForOpening();
    m_historyAccessItem->setText(locked ? text("history.access.unlock", "Unlock Clipboard History…")
                                        : text("history.access.lock", "Lock Clipboard History"));
}

// Turns the stored hotkey into a Qt shortcut for display. A label of "V" with modifiers that map
// to Control gives Ctrl+V. An empty result means no hint is shown.
QKeySequence MenuBarController::menuShortcut(std::uint32_t keyCode, std::uint32_t modifiers)
{
    const QString label = KeyHelper::keyCodeToString(keyCode);
    // Labels with this prefix name no key that Qt could parse.
    if (label.startsWith(QLatin1String("Key ")))
        return {};
    int key = 0;
    // The return symbol is a display glyph and not a Qt key name, so it is mapped by hand.
    if (label == QStringLiteral("\u21B5")) {
        key = Qt::Key_Return;
    } else {
        const QKeySequence parsed = QKeySequence::fromString(label, QKeySequence::PortableText);
        // Rejects labels that parse to nothing or to several keys, so that parsed[0] below exists.
        // Only its key is used, as the modifiers come from the parameter.
        if (parsed.count() != 1)
            return {};
        key = parsed[0].key();
    }
    if (key == 0 || key == Qt::Key_unknown)
        return {};
    return QKeySequence(QKeyCombination(KeyHelper::carbonModifiersToQt(modifiers), Qt::Key(key)));
}

void MenuBarController::updateOpenHistoryShortcut()
{
    if (!m_openHistoryItem)
        return;
    // Code and modifiers fall back to their defaults separately, so each callback may be left
    // unset by itself.
    const std::uint32_t keyCode = hotKeyKeyCode ? hotKeyKeyCode() : KeyHelper::defaultHotKeyKeyCode;
    const std::uint32_t modifiers = hotKeyModifiers ? hotKeyModifiers() : KeyHelper::defaultHotKeyModifiers;
    m_openHistoryItem->setShortcut(menuShortcut(keyCode, modifiers));
    // The global shortcut works everywhere already; in the menu it is only shown.
    m_openHistoryItem->setShortcutContext(Qt::WidgetShortcut);
    m_openHistoryItem->setShortcutVisibleInContextMenu(true);
}

// --- Commands ------------------------------------------------------------------------------

void MenuBarController::openHistory()
{
    // Uses showPanel where a click on the icon uses togglePanel.
    if (showPanel)
        showPanel(panelAnchorRect());
}

void MenuBarController::performHistoryAccessAction()
{
    // The lock state is asked for again at the click, not taken from the row's text. Unlocking has
    // no call of its own: it goes through opening the history.
    if (requiresAuthenticationForOpening && requiresAuthenticationForOpening())
        openHistory();
    else if (lockClipboardHistory)
        lockClipboardHistory();
}

// Like the next commands, this hands over to a callback set from outside, and the row does nothing
// while that is unset.
void MenuBarController::openWebsite()
{
    if (openWebsiteAction)
        openWebsiteAction();
}

void MenuBarController::updateCheckForUpdatesItem()
{
    // Off exactly when the About tab's button is: no update channel, or a check running.
    if (m_checkForUpdatesItem)
        m_checkForUpdatesItem->setEnabled(canCheckForUpdates && canCheckForUpdates());
}

void MenuBarController::checkForUpdates()
{
    if (checkForUpdatesAction)
        checkForUpdatesAction();
}

void MenuBarController::openSettings()
{
    if (openSettingsPanel)
        openSettingsPanel();
}

void MenuBarController::clearHistory()
{
    if (showClearAllConfirmation)
        showClearAllConfirmation();
}

void MenuBarController::quitApp()
{
    if (terminate)
        terminate();
}

// Nothing happens if the row's data is not a number or no controller is set. The value is in
// seconds, as durationSubmenu() stored it.
void MenuBarController::pauseForDuration(const QVariant &representedObject)
{
    if (const auto seconds = secondsFrom(representedObject); seconds && m_capturePause)
        m_capturePause->pause(*seconds);
}

void MenuBarController::extendPause(const QVariant &representedObject)
{
    // Calls extend() where pauseForDuration() calls pause(), so the controller can add to the time
    // left instead of starting anew.
    if (const auto seconds = secondsFrom(representedObject); seconds && m_capturePause)
        m_capturePause->extend(*seconds);
}

void MenuBarController::pauseIndefinitely()
{
    if (m_capturePause)
        m_capturePause->pauseIndefinitely();
}

void MenuBarController::resumeCapture()
{
    if (m_capturePause)
        m_capturePause->resume();
}

} // namespace vanto
