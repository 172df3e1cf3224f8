#include "app/AppKit/HistoryPanel.h"

#include "app/AppKit/ActionsMenuController.h"
#include "app/AppKit/PanelInputSnapshot.h"
#include "app/AppKit/PanelPlacement.h"
#include "app/AppKit/PreviewWindowQuitHandle.h"
#include "app/Models/AppNavigationState.h"
#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Services/history/PreviewWindowControlling.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "base/Scheduler.h"
#include "core/AppKit/RoundedWindowCorners.h"
#include "core/AppKit/ScreenGeometry.h"
#include "core/AppKit/WindowBackgroundDrag.h"
#include "core/Views/ViewAppearance.h"
#include "platform/compositor/CompositorWatch.h"
#include "platform/windows/PanelWindowSystem.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace vanto {

namespace {

PreviewWindowQuitHandle *previewHandle(const ClipboardManager &manager)
{
    return dynamic_cast<PreviewWindowQuitHandle *>(manager.previewWindow());
}

bool previewHoldsItem(const ClipboardManager &manager)
{
    PreviewWindowQuitHandle *preview = previewHandle(manager);
    return preview && preview->ownerID().has_value();
}

} // namespace

// --- Creation -----------------------------------------------------------------------------------

struct HistoryPanel::Opening {
    QUuid id;
    std::optional<RunningApplication> target;
    bool inSettingsMode = false;
    PanelAnchor anchor;
    std::optional<FocusedInputDesktop> desktop;
    std::optional<SettingsCategory> settingsSection;
    std::function<void()> onShown;
    std::optional<QRectF> inputRect;
    // The access was granted, and the new copy and the paste permission checked, while the
    // lookup ran.
    bool contentReady = false;
    // The process whose input the lookup that counts reads.
    std::optional<qint64> lookupProcess;
    // That lookup found a terminal focused.
    bool focusedIsTerminal = false;
};

HistoryPanel &HistoryPanel::shared()
{
    // Lives until the process ends.
    static auto *panel = [] {
        auto *made = new HistoryPanel(systemEnvironment());
        // Hiding or unhiding from the actions menu brings this panel back to the front.
        ActionsMenuController::shared().setPanel(made);
        return made;
    }();
    return *panel;
}

HistoryPanel::HistoryPanel(Environment environment, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_env(std::move(environment))
    , m_manager(*m_env.clipboardManager)
    , m_historyAccess(*m_env.historyAccess)
    , m_scheduler(m_env.scheduler ? *m_env.scheduler : Scheduler::mainQueue())
{
    setWindowTitle(QStringLiteral("Nimbra Vanto"));
    // The window manager reads the icon again at every mapping: the application's 256-pixel
    // icon cost each opening a quarter of a megabyte over the wire.
    setWindowIcon(QIcon(QApplication::windowIcon().pixmap(32, 32)));
    // The card draws its own rounded, shadowed outline on a clear window where a compositor
    // shows clear pixels; without one the window takes the screen's plain visual.
    setAttribute(Qt::WA_TranslucentBackground, isCompositing());
    // The panel takes the keyboard itself, with the user's timestamp.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(currentContentSize(m_manager.settings(), m_manager.navigationState().mode()));

    QPointer<ClipboardHistoryAccessController> access(&m_historyAccess);
    m_manager.previewAccess = [access] { return access && access->isSessionAuthorized(); };

    m_content = m_env.makeContent ? m_env.makeContent(*this) : new QWidget;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    m_corners = new RoundedWindowCorners(*this, cornerRadius);
    // Keys that came before the opening's list act once it is there.
    connect(&m_manager, &ClipboardManager::listPublished, this, &HistoryPanel::listPublished);

    QPointer<HistoryPanel> self(this);
    // A copy the monitor stopped taking in without handing it over leaves no list of its own.
    m_manager.monitor().onTakingInEnded = [self] {
        if (self)
            self->releaseWaitingKeysIfReady();
    };
    m_manager.setOnDismissRequested([self](qint64 changeCount, const QByteArray &marker) {
        // After the coordinator's own work for the pick.
        QMetaObject::invokeMethod(
            self.data(),
            [self, changeCount, marker] {
                if (self)
                    self->handleItemSelection(changeCount, marker);
            },
            Qt::QueuedConnection);
    });

    updateAppearance();
    setupSettingsObserver();
    if (m_env.compositor)
        connect(m_env.compositor, &CompositorWatch::compositingChanged, this, [this] {
            if (!isVisible())
                matchVisualToCompositor();
            updateWindowShape();
            update();
        });
    updateWindowShape();
    qApp->installEventFilter(this);
    // Frameless: without this only a window manager's own Alt+drag would move the panel.
    m_backgroundDrag = new WindowBackgroundDrag(*this);
    // Key status follows the window system's focus: Qt reports no activation for a focus that
    // comes back shortly after it left, as after the step back of a direct paste.
    if (m_env.windowSystem) {
        m_env.windowSystem->watchFocus(*this, [self] {
            if (self)
                self->becomeKey();
        });
    }
    // Keys typed since the hot key's press belong to whichever of our windows takes the focus
    // (the panel, or a dialog that asks before it opens).
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (window)
            releaseHeldKeys();
    });
}

HistoryPanel::~HistoryPanel()
{
    stopCopyWaitLimit();
    if (m_inputGeometryRequest)
        m_inputGeometryRequest->cancel();
}

// --- Sizes ---------------------------------------------------------------------------------------

double HistoryPanel::panelWidth(double o, ClipboardPresentation presentation)
{
    if (presentation == ClipboardPresentation::advanced)
        return SettingsLayout::windowWidth(o);
    return o >= 0 ? 360 + 16 * o : 360;
}

double HistoryPanel::panelHeight(double o, ClipboardPresentation presentation)
{
    if (presentation == ClipboardPresentation::advanced)
        return AdvancedClipboardLayout::panelHeight(o);
    return o >= 0 ? 480 + 20 * o : 480;
}

QSizeF HistoryPanel::contentSize(const AppSettings &settings, const MainViewMode &mode)
{
    const ClipboardPresentation presentation =
        mode.isSettings() ? ClipboardPresentation::advanced : settings.clipboardPresentation();
    const double o = settings.fontScaleOffset();
    return {panelWidth(o, presentation), panelHeight(o, presentation)};
}

QSize HistoryPanel::currentContentSize(const AppSettings &settings, const MainViewMode &mode) const
{
    const QSizeF size = contentSize(settings, mode);
    return {int(std::lround(size.width())), int(std::lround(size.height()))};
}

QRectF HistoryPanel::designFrame() const
{
    return ScreenGeometry::toDesign(QRectF(geometry()));
}

void HistoryPanel::setDesignFrame(const QRectF &frame, bool animate)
{
    const QRect target = ScreenGeometry::toQt(frame).toRect();
    if (m_frameAnimation)
        m_frameAnimation->stop();
    m_animationTarget.reset();
    if (!animate || !isVisible()) {
        setFixedSize(target.size());
        setGeometry(target);
        return;
    }
    if (!m_frameAnimation) {
        m_frameAnimation = new QPropertyAnimation(this, "geometry", this);
        m_frameAnimation->setDuration(200);
        m_frameAnimation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_frameAnimation, &QPropertyAnimation::finished, this, [this] {
            if (m_animationTarget)
                setFixedSize(ScreenGeometry::toQt(*m_animationTarget).toRect().size());
            m_animationTarget.reset();
        });
    }
    // The size moves with the frame; it is fixed again at the end.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_animationTarget = frame;
    m_frameAnimation->setStartValue(geometry());
    m_frameAnimation->setEndValue(target);
    m_frameAnimation->start();
}

std::optional<QRectF> HistoryPanel::frameAnimationTarget() const
{
    return m_animationTarget;
}

void HistoryPanel::updateWindowSizeForCurrentSettings(bool animated)
{
    const QSize size = currentContentSize(m_manager.settings(), m_manager.navigationState().mode());
    const QRectF current = m_animationTarget.value_or(designFrame());
    // Qt's fixed size is the frame's size, so a change this small leaves both alone.
    if (std::abs(size.width() - current.width()) <= 1 && std::abs(size.height() - current.height()) <= 1)
        return;
    double x = current.x();
    double y = current.y() - (size.height() - current.height()); // the top edge stays
    const QList<Screen> screens = m_env.screens ? m_env.screens() : QList<Screen>{};
    QList<QRectF> frames;
    for (const Screen &screen : screens)
        frames << screen.frame;
    std::optional<qsizetype> index = PanelPlacement::screenIndex(current, current.center(), frames);
    if (!index && m_env.mainScreenIndex)
        index = m_env.mainScreenIndex();
    if (index && *index < screens.size()) {
        const QRectF visible = screens[*index].visibleFrame;
        const double m = PanelPlacement::margin;
        // Where the panel is larger than the visible frame, the lower-left bound wins.
        x = std::max(visible.left() + m, std::min(x, visible.right() - size.width() - m));
        y = std::max(visible.top() + m, std::min(y, visible.bottom() - size.height() - m));
    }
    setDesignFrame(QRectF(x, y, size.width(), size.height()), animated);
}

void HistoryPanel::setupSettingsObserver()
{
    AppSettings &settings = m_manager.settings();
    // Deliveries come on a later turn, so each reaction reads the values already stored.
    connect(&settings, &AppSettings::clipboardPresentationChanged, this,
            [this] { updateWindowSizeForCurrentSettings(false); }, Qt::QueuedConnection);
    connect(&m_manager.navigationState(), &AppNavigationState::modeChanged, this,
            [this] { updateWindowSizeForCurrentSettings(false); }, Qt::QueuedConnection);
    connect(&settings, &AppSettings::fontSizeScaleChanged, this, [this] { updateWindowSizeForCurrentSettings(true); },
            Qt::QueuedConnection);
    // The theme setting and the system appearance (the settings announce both).
    connect(&settings, &AppSettings::changed, this, [this] { updateAppearance(); }, Qt::QueuedConnection);
}

void HistoryPanel::updateAppearance()
{
    ViewAppearance::set(this, m_manager.settings().isEffectiveDark());
    update();
}

bool HistoryPanel::isCompositing() const
{
    return !m_env.compositor || m_env.compositor->isCompositing();
}

void HistoryPanel::matchVisualToCompositor()
{
    const bool translucent = isCompositing();
    if (testAttribute(Qt::WA_TranslucentBackground) == translucent)
        return;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Qt sets this with a clear background and leaves it: the plain window's edge pixels would
    // then blend with black instead of the window's ground.
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    // An X window keeps the visual it was made with: the next showing makes a new one. A shown
    // panel keeps its window until it hides, its corners cut by the shape meanwhile.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    updateWindowShape();
}

void HistoryPanel::paintEvent(QPaintEvent *event)
{
    // Where nothing composites the window, whatever its visual, the card's soft edge blends with
    // the card's own ground inside the shape, never with the clear black of an alpha channel.
    if (isCompositing() && testAttribute(Qt::WA_TranslucentBackground))
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), m_manager.settings().isEffectiveDark() ? DesignSystem::backgroundDark()
                                                                            : DesignSystem::backgroundLight());
}

void HistoryPanel::updateWindowShape()
{
    // The card is opaque; only the pixels beyond its rounded corners are clear, and without a
    // compositor, or in a window made without an alpha channel, they would show black.
    m_corners->setShaped(!(isCompositing() && testAttribute(Qt::WA_TranslucentBackground)));
}

// --- Showing -------------------------------------------------------------------------------------

void HistoryPanel::makeKeyAndOrderFront()
{
    if (!m_historyAccess.isSessionAuthorized()) {
        releaseHeldKeys();
        return;
    }
    if (!isVisible())
        matchVisualToCompositor();
    if (m_env.windowSystem)
        m_env.windowSystem->preparePanel(*this);
    show();
    raise();
    if (m_env.windowSystem)
        m_env.windowSystem->takeKeyboard(*this, m_userTime);
    else
        activateWindow();
    // A window manager that does not hand the panel the keyboard would leave the desktop without
    // one until the hold's limit; a later press's hold is its own opening's.
    QPointer<HistoryPanel> self(this);
    const std::uint32_t press = m_env.hotKeyPressTime ? m_env.hotKeyPressTime() : 0;
    QTimer::singleShot(keyboardAfterShowingMs, this, [self, press] {
        if (self && !QGuiApplication::focusWindow()
            && (self->m_env.hotKeyPressTime ? self->m_env.hotKeyPressTime() : 0) == press)
            self->releaseHeldKeys();
    });
}

void HistoryPanel::toggle(const PanelAnchor &anchor)
{
    if (isVisible() || m_historyAccess.isAuthenticating() || m_openingID)
        closePanel(false);
    else
        showPanel(false, anchor);
}

void HistoryPanel::toggle(std::optional<QRect> anchor)
{
    // Without an anchor it is the hot key: its press is the user action the focus request names.
    m_userTime = !anchor && m_env.hotKeyPressTime ? m_env.hotKeyPressTime() : 0;
    toggle(anchor ? PanelAnchor::statusItem(ScreenGeometry::toDesign(QRectF(*anchor))) : PanelAnchor::focusedInput());
    // Closed, or refused at once: the keys typed meanwhile go where they would have gone.
    if (!m_openingID && !isVisible())
        releaseHeldKeys();
}

void HistoryPanel::releaseHeldKeys()
{
    if (m_env.releaseHeldKeys)
        m_env.releaseHeldKeys();
}

void HistoryPanel::showPanel(std::optional<QRect> anchor)
{
    m_userTime = 0;
    showPanel(false, anchor ? PanelAnchor::statusItem(ScreenGeometry::toDesign(QRectF(*anchor))) : PanelAnchor::focusedInput());
}

void HistoryPanel::showPanel(bool inSettingsMode, const PanelAnchor &anchor, std::optional<SettingsCategory> settingsSection,
                             std::function<void()> onShown)
{
    // An authentication for opening is already on screen.
    if (m_historyAccess.isAuthenticating())
        return;
    // A newer opening replaces a pending one; it records the paste target and the screens now.
    cancelPendingOpening();
    auto opening = std::make_shared<Opening>(Opening{QUuid::createUuid(), std::nullopt, inSettingsMode, anchor,
                                                     std::nullopt, settingsSection, std::move(onShown), std::nullopt, false, std::nullopt, false});
    m_openingID = opening->id;
    opening->desktop = m_env.focusedInputDesktop ? m_env.focusedInputDesktop() : std::nullopt;

    // The focused input of the target, within the locator's budget. Its lookup starts on the
    // application last in front while the front is read again, which most often finds it there
    // still; another one gets a lookup of its own.
    const bool locates = anchor.isFocusedInput() && opening->desktop && m_env.locateFocusedInput && m_env.focusedInputProcessID;
    std::optional<qint64> located;
    if (locates && m_env.lastActiveApp) {
        located = m_env.focusedInputProcessID(m_env.lastActiveApp());
        if (located)
            locateInput(opening, *located);
    }
    opening->target = m_env.capturePasteTarget ? m_env.capturePasteTarget() : std::nullopt;
    const std::optional<qint64> pid = locates ? m_env.focusedInputProcessID(opening->target) : std::nullopt;
    if (pid != located) {
        if (m_inputGeometryRequest)
            m_inputGeometryRequest->cancel();
        m_inputGeometryRequest.reset();
        opening->lookupProcess.reset();
        if (pid)
            locateInput(opening, *pid);
    }
    if (m_inputGeometryRequest) {
        // Meanwhile, when the opening asks no authentication that might refuse it: the access,
        // whose grant the views follow, and the content.
        if (!m_historyAccess.requiresAuthenticationForOpening()) {
            m_historyAccess.requestAccess({});
            prepareContent(*opening);
            opening->contentReady = true;
        }
        return;
    }
    // No lookup: on at once.
    continueOpening(opening, std::nullopt);
}

void HistoryPanel::locateInput(const std::shared_ptr<Opening> &opening, qint64 pid)
{
    QPointer<HistoryPanel> self(this);
    opening->lookupProcess = pid;
    m_inputGeometryRequest = m_env.locateFocusedInput(pid, *opening->desktop, [self, opening, pid](const FocusedInputOutcome &outcome) {
        // A lookup replaced by another one of the same opening does not count.
        if (!self || opening->lookupProcess != pid)
            return;
        const std::optional<FocusedInputGeometry> geometry = outcome.geometry();
        opening->focusedIsTerminal = outcome.focusedIsTerminal();
        self->continueOpening(opening, geometry ? std::optional<QRectF>(geometry->bounds) : std::nullopt);
    });
}

void HistoryPanel::continueOpening(const std::shared_ptr<Opening> &opening, std::optional<QRectF> rect)
{
    if (m_openingID != opening->id)
        return;
    m_inputGeometryRequest.reset();
    // The target quit, or another application came to the front meanwhile.
    if (m_env.canContinueOpening && !m_env.canContinueOpening(opening->target)) {
        cancelPendingOpening();
        releaseHeldKeys();
        // The access granted ahead ends with the opening.
        if (opening->contentReady && !isVisible())
            m_historyAccess.endSession();
        return;
    }
    opening->inputRect = rect;
    QPointer<HistoryPanel> self(this);
    m_historyAccess.requestAccess([self, opening](bool granted) {
        if (self)
            self->accessStep(opening, granted);
    });
}

void HistoryPanel::accessStep(const std::shared_ptr<Opening> &opening, bool granted)
{
    if (m_openingID != opening->id)
        return;
    m_openingID.reset();
    if (!granted) {
        releaseHeldKeys();
        // A cancelled authentication is not an error.
        if (m_historyAccess.authenticationError() && m_env.showAccessFailedAlert)
            m_env.showAccessFailedAlert();
        return;
    }
    const bool targetGone = opening->target && m_env.isTerminated && m_env.isTerminated(*opening->target);
    if (m_env.setLastActiveApp)
        m_env.setLastActiveApp(opening->target && !targetGone ? opening->target : std::nullopt);
    m_terminalTarget = opening->focusedIsTerminal ? opening->target : std::nullopt;
    if (targetGone)
        opening->inputRect.reset();
    presentAuthorizedPanel(*opening, opening->inputRect);
    if (isVisible() && opening->onShown)
        opening->onShown();
}

void HistoryPanel::presentAuthorizedPanel(const Opening &opening, std::optional<QRectF> rect)
{
    if (!opening.contentReady)
        prepareContent(opening);
    // The list reads the history as the window shows, unless a read has just started: started
    // here, where the check for a new copy has run.
    m_awaitingList = true;
    m_copyWaitOver = false;
    stopCopyWaitLimit();
    m_manager.coordinator().reloadItems();
    const QSize size = currentContentSize(m_manager.settings(), m_manager.navigationState().mode());
    setFixedSize(size);
    if (const std::optional<QRectF> frame = placedFrame(opening.anchor, QSizeF(size), rect, opening.desktop))
        setDesignFrame(*frame);
    makeKeyAndOrderFront();
}

void HistoryPanel::prepareContent(const Opening &opening)
{
    AppNavigationState &navigation = m_manager.navigationState();
    if (opening.inSettingsMode)
        navigation.openSettings(opening.settingsSection);
    else
        returnToList();
    // A copy made just before the opening is captured now, not at the next poll.
    m_manager.monitor().checkForChanges();
    if (m_env.refreshPastePermission)
        m_env.refreshPastePermission();
    setFixedSize(currentContentSize(m_manager.settings(), navigation.mode()));
}

std::optional<QRectF> HistoryPanel::placedFrame(const PanelAnchor &anchor, const QSizeF &size, std::optional<QRectF> rect,
                                                const std::optional<FocusedInputDesktop> &desktop) const
{
    const QList<Screen> screens = m_env.screens ? m_env.screens() : QList<Screen>{};
    QList<QRectF> frames;
    for (const Screen &screen : screens)
        frames << screen.frame;
    const std::function<QPointF()> mouse = [this] { return m_env.mouseLocation ? m_env.mouseLocation() : QPointF(); };
    std::optional<QRectF> usable;
    std::optional<qsizetype> index;
    if (const QRectF *item = anchor.statusItemRect()) {
        index = PanelPlacement::screenIndex(std::optional<QRectF>(*item), mouse, frames);
    } else {
        const std::optional<FocusedInputDesktop> current =
            m_env.focusedInputDesktop ? m_env.focusedInputDesktop() : std::nullopt;
        usable = PanelInputSnapshot::usableBounds(rect, desktop, current);
        index = PanelPlacement::screenIndex(usable, mouse, frames);
    }
    if (!index && m_env.mainScreenIndex)
        index = m_env.mainScreenIndex();
    if (!index || *index >= screens.size())
        return std::nullopt; // no screen at all: the size alone changes
    const QRectF visible = screens[*index].visibleFrame;
    if (const QRectF *item = anchor.statusItemRect())
        return PanelPlacement::frameBelow(size, *item, visible);
    return PanelPlacement::frame(size, usable, visible);
}

void HistoryPanel::returnToList()
{
    // Every mode change redraws the views: the list that already shows announces none.
    AppNavigationState &navigation = m_manager.navigationState();
    if (navigation.mode() != MainViewMode::clipboard())
        navigation.setMode(MainViewMode::clipboard());
}

void HistoryPanel::cancelPendingOpening()
{
    m_openingID.reset();
    if (m_inputGeometryRequest)
        m_inputGeometryRequest->cancel();
    m_inputGeometryRequest.reset();
}

void HistoryPanel::openSettings(std::optional<SettingsCategory> section)
{
    m_userTime = 0;
    if (isVisible() && m_historyAccess.isSessionAuthorized()) {
        m_manager.navigationState().openSettings(section);
        makeKeyAndOrderFront();
        return;
    }
    showPanel(true, PanelAnchor::focusedInput(), section);
}

void HistoryPanel::showClearAllConfirmation()
{
    m_userTime = 0;
    AppNavigationState &navigation = m_manager.navigationState();
    if (isVisible() && m_historyAccess.isSessionAuthorized()) {
        makeKeyAndOrderFront();
        navigation.showClearAllConfirmation();
        return;
    }
    QPointer<AppNavigationState> nav(&navigation);
    showPanel(false, PanelAnchor::focusedInput(), std::nullopt, [nav] {
        if (nav)
            nav->showClearAllConfirmation();
    });
}

void HistoryPanel::lockClipboardHistory()
{
    m_historyAccess.endSession();
    m_historyAccess.setLocked(true);
    m_pasteRequestGate.request.reset();
    orderOut();
    returnToList();
}

// --- Closing -------------------------------------------------------------------------------------

void HistoryPanel::closePanel(bool force)
{
    if (!force && previewHoldsItem(m_manager)) {
        // The preview window asks about unsaved edits first; kept edits keep the panel open.
        QPointer<HistoryPanel> self(this);
        previewHandle(m_manager)->requestClose(
            [self] {
                if (self)
                    self->finishClose();
            },
            [] {});
        return;
    }
    finishClose();
}

void HistoryPanel::finishClose()
{
    m_pasteRequestGate.request.reset();
    orderOut();
    returnToList();
}

void HistoryPanel::orderOut()
{
    cancelPendingOpening();
    m_pasteFocusState = PastePanelFocusState();
    m_historyAccess.endSession();
    m_manager.hiddenItemSecurityManager().resetSession();
    m_manager.navigationState().resetSessionPresentation();
    if (m_frameAnimation)
        m_frameAnimation->stop();
    m_animationTarget.reset();
    forgetWaitingKeys();
    if (m_env.windowSystem)
        m_env.windowSystem->returnKeyboard(*this);
    hide();
}

// --- Key status ----------------------------------------------------------------------------------

bool HistoryPanel::isKeyWindow() const
{
    return isVisible() && isActiveWindow();
}

bool HistoryPanel::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        becomeKey();
    else if (event->type() == QEvent::WindowDeactivate)
        resignKey();
    return QWidget::event(event);
}

void HistoryPanel::becomeKey()
{
    releaseHeldKeys();
    // Taking the keyboard back ends any paste still waiting.
    m_pasteFocusState = PastePanelFocusState();
    m_pasteRequestGate.request.reset();
}

void HistoryPanel::resignKey()
{
    m_manager.historyNavigationKeys().clear();
    if (m_manager.isNavigatingHistory())
        m_manager.setNavigatingHistory(false);
    // Hiding deactivates the window too; a hidden panel has nothing left to close.
    if (!isVisible())
        return;
    if (m_manager.hiddenItemSecurityManager().isAuthenticating() || m_pasteRequestGate.request
        || m_pasteFocusState.keepsPanelVisible || previewHoldsItem(m_manager) || m_manager.isModalPresented())
        return;
    closePanel(false);
}

void HistoryPanel::stepBack(const std::optional<RunningApplication> &target)
{
    // The pending paste keeps the panel on screen without the keyboard, which goes to the target.
    resignKey();
    if (target && m_env.activate)
        m_env.activate(*target);
}

// --- Actions menu --------------------------------------------------------------------------------

void HistoryPanel::showActionsMenu(std::optional<ClipboardItem> item, std::optional<QRectF> rowRect)
{
    if (!item)
        item = m_manager.selectedItem();
    if (!item || !m_content)
        return;
    if (!rowRect)
        rowRect = m_manager.selectedRowRect();
    QPointF point(410, m_content->height() / 2.0);
    if (rowRect)
        point = QPointF(std::min(415.0, rowRect->right() - 24), rowRect->center().y());
    if (m_env.showActionsMenu)
        m_env.showActionsMenu(*item, point.toPoint(), m_content);
}

// --- The pick ------------------------------------------------------------------------------------

void HistoryPanel::handleItemSelection(qint64 expectedClipboardChangeCount, const QByteArray &marker)
{
    // A history that is not unlocked pastes nothing.
    if (!m_historyAccess.isSessionAuthorized())
        return;
    // Something newer on the clipboard makes the pick stale.
    Pasteboard &pasteboard = m_manager.monitor().pasteboard();
    if (pasteboard.changeCount() != expectedClipboardChangeCount)
        return;
    const std::optional<QByteArray> current = pasteboard.data(ClipboardCoordinator::exportMarkerType);
    if (!current || *current != marker || pasteboard.changeCount() != expectedClipboardChangeCount)
        return;
    // A direct paste without the permission to post keys shows why instead.
    AppSettings &settings = m_manager.settings();
    ClipboardCoordinator &coordinator = m_manager.coordinator();
    if (settings.directPaste() && !coordinator.hasAccessibilityPermission()) {
        coordinator.reportPastePermissionDenied();
        return;
    }
    // A preview window holding an item keeps the panel open.
    const bool close = settings.closeAfterPaste() && !previewHoldsItem(m_manager);
    const bool direct = settings.directPaste();
    const std::optional<RunningApplication> target = m_env.lastActiveApp ? m_env.lastActiveApp() : std::nullopt;
    // This pick's request: the focus state and the gate drop the older one.
    const QUuid focusID = QUuid::createUuid();
    const QUuid gateID = QUuid::createUuid();
    m_pasteFocusState.requestID = focusID;
    m_pasteFocusState.keepsPanelVisible = !close && direct;
    m_pasteRequestGate.request = PasteRequestGate::Request{gateID, expectedClipboardChangeCount, marker};
    // Close, or step back to the target for a direct paste. Hiding leaves the gate alone, so the paste still goes ahead.
    if (close) {
        orderOut();
        returnToList();
    } else if (direct) {
        stepBack(target);
    }
    // The paste helper activates the target and posts the paste only while the gate allows it;
    // its completion recovers a missing permission or takes the keyboard back.
    QPointer<HistoryPanel> self(this);
    auto maySendPaste = [self, gateID] {
        return self && self->m_pasteRequestGate.allowsNow(gateID, self->m_manager.monitor().pasteboard());
    };
    auto completion = [self, gateID, focusID, direct, close, target](PasteResult result) {
        if (!self)
            return;
        HistoryPanel &panel = *self;
        if (!panel.m_pasteRequestGate.finish(gateID))
            return; // a newer pick or a close made it stale
        const bool closeNow = panel.m_pasteFocusState.complete(focusID, result == PasteResult::completed);
        ClipboardCoordinator &coordinator = panel.m_manager.coordinator();
        if (result == PasteResult::permissionDenied) {
            if (panel.m_env.refreshPastePermission)
                panel.m_env.refreshPastePermission();
            panel.m_manager.settings().setHasDismissedAccessibilityBanner(false);
            if (panel.isVisible()) {
                coordinator.reportPastePermissionDenied();
            } else {
                QPointer<ClipboardManager> manager(&panel.m_manager);
                panel.showPanel(true, PanelAnchor::focusedInput(), SettingsCategory::general, [manager] {
                    if (manager)
                        manager->coordinator().reportPastePermissionDenied();
                });
            }
            return;
        }
        if (result == PasteResult::noPasteKey && panel.m_env.pasteRefused)
            panel.m_env.pasteRefused(target);
        // A paste that failed while the panel stayed visible closes it.
        if (closeNow && !panel.isKeyWindow()) {
            panel.closePanel(false);
            return;
        }
        if (result == PasteResult::completed && direct && !close && panel.isVisible()
            && panel.m_historyAccess.isSessionAuthorized()) {
            if (panel.m_env.windowSystem)
                panel.m_env.windowSystem->takeKeyboard(panel, 0);
            else
                panel.activateWindow();
        }
    };
    const bool focusedIsTerminal = target && target == m_terminalTarget;
    if (m_env.pasteToTarget)
        m_env.pasteToTarget(target, direct, close, focusedIsTerminal, std::move(maySendPaste), std::move(completion));
}

} // namespace vanto
