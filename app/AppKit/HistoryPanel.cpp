#include "app/AppKit/HistoryPanel.h"

#include "app/AppKit/ActionsMenuController.h"
#include "app/AppKit/ModalAlert.h"
#include "app/AppKit/PanelInputSnapshot.h"
#include "app/AppKit/PanelPlacement.h"
#include "app/AppKit/PastePermissionStatus.h"
#include "app/AppKit/PreviewWindowQuitHandle.h"
#include "app/Models/AppNavigationState.h"
#include "app/Services/AppFocusTracker.h"
#include "app/Services/ClipboardCoordinator.h"
#include "app/Services/ClipboardHistoryAccessController.h"
#include "app/Services/ClipboardManager.h"
#include "app/Services/ClipboardMonitor.h"
#include "app/Services/FileReferenceActions.h"
#include "app/Services/HiddenItemSecurityManager.h"
#include "app/Services/LocalizationManager.h"
#include "app/Services/PasteHelper.h"
#include "app/Services/PreviewWindowControlling.h"
#include "app/Views/Components/AdvancedClipboardLayout.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/RootContainerView.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "core/AppKit/ScreenGeometry.h"
#include "core/Preview/PreviewFocus.h"
#include "core/Services/CaptureToastCenter.h"
#include "core/Services/FocusedInputLocator.h"
#include "core/Services/PermissionRecoveryController.h"
#include "core/Views/ViewAppearance.h"
#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "platform/filemanager/FreedesktopFileManager.h"
#include "platform/hotkey/X11GlobalHotKey.h"
#include "platform/keyboard/X11KeyPositions.h"
#include "platform/preferences/PortalDesktopPreferences.h"
#include "platform/windows/PanelWindowSystem.h"
#include "platform/windows/X11ApplicationWindows.h"
#include "platform/windows/X11PanelWindowSystem.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace vanto {

namespace {

constexpr std::uint16_t returnKey = 36, keypadEnter = 76, escapeKey = 53, deleteKey = 51, rightArrow = 124,
                        downArrow = 125, upArrow = 126, commaKey = 43, sKey = 1, mKey = 46, hKey = 4, uKey = 32,
                        pKey = 35, cKey = 8, rKey = 15;

std::optional<int> digitPosition(std::optional<std::uint16_t> keyCode)
{
    if (!keyCode)
        return std::nullopt;
    static const std::uint16_t row[] = {18, 19, 20, 21, 23, 22, 26, 28, 25, 29};
    static const std::uint16_t keypad[] = {83, 84, 85, 86, 87, 88, 89, 91, 92, 82};
    for (int i = 0; i < 10; ++i) {
        if (*keyCode == row[i] || *keyCode == keypad[i])
            return i;
    }
    return std::nullopt;
}

// Where Qt knows no X key code (another platform, synthesised events): the keys the map needs
// by position, from Qt's key.
std::optional<std::uint16_t> keyCodeFromQtKey(const QKeyEvent &event)
{
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Return: return returnKey;
    case Qt::Key_Enter: return keypadEnter;
    case Qt::Key_Escape: return escapeKey;
    case Qt::Key_Backspace: return deleteKey;
    case Qt::Key_Right: return rightArrow;
    case Qt::Key_Down: return downArrow;
    case Qt::Key_Up: return upArrow;
    default: break;
    }
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9) {
        static const std::uint16_t row[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        static const std::uint16_t pad[] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
        const int digit = event.key() - Qt::Key_0;
        return keypad ? pad[digit] : row[digit];
    }
    return std::nullopt;
}

// A text view in the panel whose selection Ctrl+C should copy.
bool hasSelectedText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->hasSelectedText();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return text->textCursor().hasSelection();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->textCursor().hasSelection();
    return false;
}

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

// --- Key events ---------------------------------------------------------------------------------

PanelKeyEvent PanelKeyEvent::from(const QKeyEvent &event)
{
    PanelKeyEvent key;
    if (event.nativeScanCode() != 0)
        key.keyCode = X11KeyPositions::designKeyCode(event.nativeScanCode());
    if (!key.keyCode)
        key.keyCode = keyCodeFromQtKey(event);
    // With Ctrl held the text is a control character; the key names the letter of the layout.
    if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        key.characters = QChar(u'a' + (event.key() - Qt::Key_A));
    else if (event.key() == Qt::Key_Comma)
        key.characters = QStringLiteral(",");
    else
        key.characters = event.text().toLower();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier)
        key.modifiers |= shift;
    if (modifiers & Qt::ControlModifier)
        key.modifiers |= command;
    if (modifiers & Qt::AltModifier)
        key.modifiers |= option;
    if (modifiers & Qt::MetaModifier)
        key.modifiers |= control;
    key.isRepeat = event.isAutoRepeat();
    return key;
}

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
};

HistoryPanel::Environment HistoryPanel::systemEnvironment()
{
    Environment env;
    env.clipboardManager = &ClipboardManager::shared();
    env.historyAccess = &ClipboardHistoryAccessController::shared();
    env.makeContent = [](HistoryPanel &panel) -> QWidget * {
        // The views read the paste helper's permission; never destroyed, like the helper.
        static PastePermissionStatus *const pastePermission = [] {
            auto *status = new PastePermissionStatus;
            PasteHelper &helper = PasteHelper::shared();
            status->setHasPermission(helper.hasPermission());
            QObject::connect(&helper, &PasteHelper::hasPermissionChanged, status,
                             &PastePermissionStatus::setHasPermission);
            status->onRefresh = [] { PasteHelper::shared().refresh(); };
            return status;
        }();
        RootContainerView::Services services;
        services.panel = &panel;
        services.clipboardView.pastePermission = pastePermission;
        services.preferences = &PortalDesktopPreferences::shared();
        return new RootContainerView(services);
    };
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static X11PanelWindowSystem windowSystem;
        env.windowSystem = &windowSystem;
    }
    const auto isTerminated = [](const RunningApplication &app) {
        return X11ApplicationWindows::shared().isTerminated(app);
    };
    env.isTerminated = isTerminated;
    env.focusedInputProcessID = [isTerminated](const std::optional<RunningApplication> &app) -> std::optional<qint64> {
        if (!app || isTerminated(*app) || AppFocusTracker::shared().isOwn(*app) || app->processIdentifier <= 0)
            return std::nullopt;
        return app->processIdentifier;
    };
    env.capturePasteTarget = [] {
        AppFocusTracker::shared().updateCurrentFrontmost();
        return AppFocusTracker::shared().lastActiveApp();
    };
    env.canContinueOpening = [isTerminated](const std::optional<RunningApplication> &target) {
        AppFocusTracker &tracker = AppFocusTracker::shared();
        tracker.updateCurrentFrontmost();
        if (!target)
            return true;
        const std::optional<RunningApplication> &last = tracker.lastActiveApp();
        return !isTerminated(*target) && last && last->processIdentifier == target->processIdentifier;
    };
    env.screens = [] {
        QList<Screen> screens;
        for (QScreen *screen : QGuiApplication::screens())
            screens << Screen{ScreenGeometry::toDesign(screen->geometry()), ScreenGeometry::toDesign(screen->availableGeometry())};
        return screens;
    };
    env.focusedInputDesktop = [screens = env.screens]() -> std::optional<FocusedInputDesktop> {
        const QList<Screen> all = screens();
        if (all.isEmpty())
            return std::nullopt;
        FocusedInputDesktop desktop;
        desktop.primaryFrame = all.first().frame;
        for (const Screen &screen : all)
            desktop.screenFrames << screen.frame;
        return desktop;
    };
    env.mainScreenIndex = []() -> std::optional<qsizetype> {
        const QList<QScreen *> screens = QGuiApplication::screens();
        const qsizetype index = screens.indexOf(QGuiApplication::primaryScreen());
        return index >= 0 ? std::optional<qsizetype>(index) : std::nullopt;
    };
    env.mouseLocation = [] { return ScreenGeometry::toDesign(QRectF(QCursor::pos(), QSizeF(0, 0))).topLeft(); };
    env.pasteToTarget = [](std::optional<RunningApplication> target, bool directPaste, bool hideApp,
                           std::function<bool()> maySendPaste, std::function<void(PasteResult)> completion) {
        PasteHelper::shared().paste(std::move(target), directPaste, hideApp, std::move(maySendPaste),
                                    std::move(completion));
    };
    env.locateFocusedInput = [](qint64 pid, FocusedInputDesktop desktop, FocusedInputLookup::Completion completion) {
        static FocusedInputLocator locator(AtSpiAccessibilityTable::shared().client(), FocusedInputLocator::defaultBudget);
        return locator.locate(pid, std::move(desktop), std::move(completion));
    };
    env.lastActiveApp = [] { return AppFocusTracker::shared().lastActiveApp(); };
    env.setLastActiveApp = [](const std::optional<RunningApplication> &app) {
        AppFocusTracker::shared().setLastActiveApp(app);
    };
    env.activate = [](const RunningApplication &app) { X11ApplicationWindows::shared().activate(app); };
    env.hotKeyPressTime = [] { return X11GlobalHotKey::lastPressTime(); };
    env.refreshPastePermission = [] { PasteHelper::shared().permissionRecovery().refresh(); };
    env.showAccessFailedAlert = [] {
        ClipboardManager &manager = ClipboardManager::shared();
        ModalAlert::inform({[&manager] { return manager.isModalPresented(); },
                            [&manager](bool presented) { manager.setModalPresented(presented); }},
                           L10n(QStringLiteral("history.access.failed_title"), QStringLiteral("Could Not Open Clipboard History")),
                           L10n(QStringLiteral("history.access.failed_message"),
                                QStringLiteral("Authentication failed or is unavailable. Your clipboard history remains "
                                               "protected. Try opening the window again.")));
    };
    env.showActionsMenu = [](const ClipboardItem &item, const QPoint &at, QWidget *in) {
        ActionsMenuController::shared().showMenu(item, at, in);
    };
    env.revealFiles = [](const ClipboardItem &item) {
        return FileReferenceActions::revealInFinder(item, FreedesktopFileManager::shared(), CaptureToastCenter::shared());
    };
    env.beep = [] { QApplication::beep(); };
    return env;
}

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
{
    setWindowTitle(QStringLiteral("Nimbra Vanto"));
    // The card draws its own rounded, shadowed outline on a clear window.
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel takes the keyboard itself, with the user's timestamp.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(currentContentSize(m_manager.settings(), m_manager.navigationState().mode()));

    QPointer<ClipboardHistoryAccessController> access(&m_historyAccess);
    m_manager.previewAccess = [access] { return access && access->isSessionAuthorized(); };

    m_content = m_env.makeContent ? m_env.makeContent(*this) : new QWidget;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    QPointer<HistoryPanel> self(this);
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
    qApp->installEventFilter(this);
}

HistoryPanel::~HistoryPanel()
{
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

// --- Showing -------------------------------------------------------------------------------------

void HistoryPanel::makeKeyAndOrderFront()
{
    if (!m_historyAccess.isSessionAuthorized())
        return;
    if (m_env.windowSystem)
        m_env.windowSystem->preparePanel(*this);
    show();
    raise();
    if (m_env.windowSystem)
        m_env.windowSystem->takeKeyboard(*this, m_userTime);
    else
        activateWindow();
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
}

void HistoryPanel::showPanel(std::optional<QRect> anchor)
{
    m_userTime = 0;
    showPanel(false, anchor ? PanelAnchor::statusItem(ScreenGeometry::toDesign(QRectF(*anchor))) : PanelAnchor::focusedInput());
}

void HistoryPanel::showPanel(bool inSettingsMode, const PanelAnchor &anchor, std::optional<SettingsCategory> settingsSection,
                             std::function<void()> onShown)
{
    // 1. An authentication for opening is already on screen.
    if (m_historyAccess.isAuthenticating())
        return;
    // 2. to 5.
    cancelPendingOpening();
    auto opening = std::make_shared<Opening>(Opening{QUuid::createUuid(), std::nullopt, inSettingsMode, anchor,
                                                     std::nullopt, settingsSection, std::move(onShown), std::nullopt});
    m_openingID = opening->id;
    opening->target = m_env.capturePasteTarget ? m_env.capturePasteTarget() : std::nullopt;
    opening->desktop = m_env.focusedInputDesktop ? m_env.focusedInputDesktop() : std::nullopt;

    // 6. The focused input of the target, within the locator's budget.
    const std::optional<qint64> pid =
        anchor.isFocusedInput() && m_env.focusedInputProcessID ? m_env.focusedInputProcessID(opening->target) : std::nullopt;
    if (pid && opening->desktop && m_env.locateFocusedInput) {
        QPointer<HistoryPanel> self(this);
        m_inputGeometryRequest = m_env.locateFocusedInput(*pid, *opening->desktop, [self, opening](const FocusedInputOutcome &outcome) {
            if (!self)
                return;
            const std::optional<FocusedInputGeometry> geometry = outcome.geometry();
            self->continueOpening(opening, geometry ? std::optional<QRectF>(geometry->bounds) : std::nullopt);
        });
        return;
    }
    // 7. No lookup: on at once.
    continueOpening(opening, std::nullopt);
}

void HistoryPanel::continueOpening(const std::shared_ptr<Opening> &opening, std::optional<QRectF> rect)
{
    if (m_openingID != opening->id)
        return;
    m_inputGeometryRequest.reset();
    // The target quit, or another application came to the front meanwhile.
    if (m_env.canContinueOpening && !m_env.canContinueOpening(opening->target)) {
        cancelPendingOpening();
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
        // A cancelled authentication is not an error.
        if (m_historyAccess.authenticationError() && m_env.showAccessFailedAlert)
            m_env.showAccessFailedAlert();
        return;
    }
    const bool targetGone = opening->target && m_env.isTerminated && m_env.isTerminated(*opening->target);
    if (m_env.setLastActiveApp)
        m_env.setLastActiveApp(opening->target && !targetGone ? opening->target : std::nullopt);
    if (targetGone)
        opening->inputRect.reset();
    presentAuthorizedPanel(*opening, opening->inputRect);
    if (isVisible() && opening->onShown)
        opening->onShown();
}

void HistoryPanel::presentAuthorizedPanel(const Opening &opening, std::optional<QRectF> rect)
{
    AppNavigationState &navigation = m_manager.navigationState();
    if (opening.inSettingsMode)
        navigation.openSettings(opening.settingsSection);
    else
        navigation.setMode(MainViewMode::clipboard());
    // A copy made just before the opening is captured now, not at the next poll.
    m_manager.monitor().checkForChanges();
    m_manager.coordinator().reloadItems();
    if (m_env.refreshPastePermission)
        m_env.refreshPastePermission();
    const QSize size = currentContentSize(m_manager.settings(), navigation.mode());
    setFixedSize(size);
    if (const std::optional<QRectF> frame = placedFrame(opening.anchor, QSizeF(size), rect, opening.desktop))
        setDesignFrame(*frame);
    makeKeyAndOrderFront();
}

std::optional<QRectF> HistoryPanel::placedFrame(const PanelAnchor &anchor, const QSizeF &size, std::optional<QRectF> rect,
                                                const std::optional<FocusedInputDesktop> &desktop) const
{
    const QList<Screen> screens = m_env.screens ? m_env.screens() : QList<Screen>{};
    QList<QRectF> frames;
    for (const Screen &screen : screens)
        frames << screen.frame;
    const QPointF mouse = m_env.mouseLocation ? m_env.mouseLocation() : QPointF();
    std::optional<QRectF> usable;
    std::optional<qsizetype> index;
    if (const QRectF *item = anchor.statusItemRect()) {
        index = PanelPlacement::screenIndex(*item, mouse, frames);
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
    m_manager.navigationState().setMode(MainViewMode::clipboard());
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
    m_manager.navigationState().setMode(MainViewMode::clipboard());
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
    // 1.
    if (!m_historyAccess.isSessionAuthorized())
        return;
    // 2. Something newer on the clipboard makes the pick stale.
    Pasteboard &pasteboard = m_manager.monitor().pasteboard();
    if (pasteboard.changeCount() != expectedClipboardChangeCount)
        return;
    const std::optional<QByteArray> current = pasteboard.data(ClipboardCoordinator::exportMarkerType);
    if (!current || *current != marker || pasteboard.changeCount() != expectedClipboardChangeCount)
        return;
    // 3.
    AppSettings &settings = m_manager.settings();
    ClipboardCoordinator &coordinator = m_manager.coordinator();
    if (settings.directPaste() && !coordinator.hasAccessibilityPermission()) {
        coordinator.reportPastePermissionDenied();
        return;
    }
    // 4. A preview window holding an item keeps the panel open.
    const bool close = settings.closeAfterPaste() && !previewHoldsItem(m_manager);
    const bool direct = settings.directPaste();
    const std::optional<RunningApplication> target = m_env.lastActiveApp ? m_env.lastActiveApp() : std::nullopt;
    // 5.
    const QUuid focusID = QUuid::createUuid();
    const QUuid gateID = QUuid::createUuid();
    m_pasteFocusState.requestID = focusID;
    m_pasteFocusState.keepsPanelVisible = !close && direct;
    m_pasteRequestGate.request = PasteRequestGate::Request{gateID, expectedClipboardChangeCount, marker};
    // 6. Hiding leaves the gate alone, so the paste still goes ahead.
    if (close) {
        orderOut();
        m_manager.navigationState().setMode(MainViewMode::clipboard());
    } else if (direct) {
        stepBack(target);
    }
    // 7.
    QPointer<HistoryPanel> self(this);
    auto maySendPaste = [self, gateID] {
        return self && self->m_pasteRequestGate.allowsNow(gateID, self->m_manager.monitor().pasteboard());
    };
    auto completion = [self, gateID, focusID, direct, close](PasteResult result) {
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
    if (m_env.pasteToTarget)
        m_env.pasteToTarget(target, direct, close, std::move(maySendPaste), std::move(completion));
}

// --- Keys ----------------------------------------------------------------------------------------

bool HistoryPanel::ownsWidget(const QObject *object) const
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget->window() == this;
}

bool HistoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    // Once per key, where Qt delivers it first: the focus widget, else the panel itself. A key
    // the focus widget passes on to its parents is not seen again.
    if (!isVisible() || !ownsWidget(watched))
        return false;
    QWidget *focus = QApplication::focusWidget();
    QWidget *first = focus && focus->window() == this ? focus : this;
    if (watched != first)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const PanelKeyEvent key = PanelKeyEvent::from(*keyEvent);
    if (type == QEvent::KeyRelease)
        return handleKeyUp(key);
    if (type == QEvent::ShortcutOverride) {
        // Claiming the override keeps an application shortcut from taking the key first.
        const bool claimed = decideKey(key).has_value();
        if (claimed)
            event->accept();
        return claimed;
    }
    return handleKeyDown(key);
}

bool HistoryPanel::handleKeyUp(const PanelKeyEvent &event)
{
    return event.keyCode && m_manager.endHistoryNavigation(*event.keyCode);
}

bool HistoryPanel::handleKeyDown(const PanelKeyEvent &event)
{
    const std::optional<KeyDecision> decision = decideKey(event);
    if (!decision)
        return false;
    performKey(*decision);
    return true;
}

std::optional<HistoryPanel::KeyDecision> HistoryPanel::decideKey(const PanelKeyEvent &event) const
{
    // 1. to 5. The gates.
    if (!m_historyAccess.isSessionAuthorized())
        return KeyDecision{KeyCommand::swallow};
    if (m_manager.isModalPresented() || m_manager.isEditingNotes() || !m_manager.previewFocusOwners().isEmpty())
        return std::nullopt;
    QWidget *focus = QApplication::focusWidget();
    if (PreviewFocus::ownsInput(focus))
        return std::nullopt;

    const std::uint32_t mods = event.modifiers;
    const auto code = [&](std::uint16_t value) { return event.keyCode == value; };
    const auto chars = [&](const char *value) { return event.characters == QLatin1String(value); };
    // 6. and 7. In the list and in the settings.
    if (mods == PanelKeyEvent::command && (chars(",") || code(commaKey) || chars("s") || code(sKey)))
        return KeyDecision{KeyCommand::toggleSettings};
    if (code(escapeKey))
        return KeyDecision{KeyCommand::escape};
    // 8.
    if (m_manager.navigationState().mode().isSettings())
        return std::nullopt;
    // 9.
    if (mods == PanelKeyEvent::command && (code(mKey) || chars("m")))
        return KeyDecision{event.isRepeat ? KeyCommand::swallow : KeyCommand::presentation};
    // 10.
    const std::optional<ClipboardItem> selected = m_manager.selectedItem();
    switch (mods) {
    case PanelKeyEvent::option:
        // A key code match wins over the characters.
        if (code(hKey))
            return KeyDecision{KeyCommand::hide};
        if (code(uKey))
            return KeyDecision{KeyCommand::unhide};
        if (code(pKey))
            return KeyDecision{KeyCommand::pin};
        if (chars("h"))
            return KeyDecision{KeyCommand::hide};
        if (chars("u"))
            return KeyDecision{KeyCommand::unhide};
        if (chars("p"))
            return KeyDecision{KeyCommand::pin};
        return std::nullopt;
    case PanelKeyEvent::command: {
        if (code(cKey) || chars("c")) {
            if (focus && focus->window() == this && hasSelectedText(focus))
                return std::nullopt; // the text view copies its selection
            if (selected)
                return KeyDecision{KeyCommand::copy};
        }
        if ((code(rKey) || chars("r")) && selected && !selected->isHidden() && !selected->fileURLs().isEmpty())
            return KeyDecision{KeyCommand::reveal};
        if (code(deleteKey)) {
            // In a search field holding text, Ctrl+Backspace deletes the previous word.
            const auto *line = qobject_cast<const QLineEdit *>(focus);
            if (line && line->window() == this && !line->text().isEmpty())
                return std::nullopt;
            return KeyDecision{KeyCommand::requestDelete};
        }
        if (const std::optional<int> position = digitPosition(event.keyCode)) {
            if (*position < m_manager.items().size())
                return KeyDecision{KeyCommand::pickAt, *position};
        }
        return std::nullopt;
    }
    case PanelKeyEvent::shift:
        if (code(returnKey) || code(keypadEnter))
            return KeyDecision{KeyCommand::pickPlain};
        return std::nullopt;
    case 0:
        if (code(returnKey) || code(keypadEnter))
            return KeyDecision{KeyCommand::pick};
        if (code(rightArrow))
            return KeyDecision{KeyCommand::actionsMenu};
        if (code(downArrow))
            return KeyDecision{KeyCommand::down};
        if (code(upArrow))
            return KeyDecision{KeyCommand::up};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void HistoryPanel::performKey(const KeyDecision &decision)
{
    ClipboardCoordinator &coordinator = m_manager.coordinator();
    const std::optional<ClipboardItem> selected = m_manager.selectedItem();
    const auto toggleHidden = [this](const ClipboardItem &item) {
        QPointer<HistoryPanel> self(this);
        m_manager.toggleHidden(item.id(), [self](ClipboardManager::HiddenStateResult result) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, ok = bool(result)] {
                    if (!self)
                        return;
                    // The keyboard comes back after the authentication dialog.
                    self->makeKeyAndOrderFront();
                    if (!ok && self->m_env.beep)
                        self->m_env.beep();
                },
                Qt::QueuedConnection);
        });
    };
    switch (decision.command) {
    case KeyCommand::swallow:
        break;
    case KeyCommand::toggleSettings:
        m_manager.navigationState().toggleSettings();
        break;
    case KeyCommand::escape:
        handleEscape();
        break;
    case KeyCommand::presentation: {
        AppSettings &settings = m_manager.settings();
        settings.setClipboardPresentation(settings.clipboardPresentation() == ClipboardPresentation::simple
                                              ? ClipboardPresentation::advanced
                                              : ClipboardPresentation::simple);
        break;
    }
    case KeyCommand::pickPlain:
        coordinator.selectFocused(true);
        break;
    case KeyCommand::pick:
        coordinator.selectFocused(false);
        break;
    case KeyCommand::hide:
        if (selected && selected->isHidden() && m_env.beep)
            m_env.beep();
        else if (selected)
            toggleHidden(*selected);
        break;
    case KeyCommand::unhide:
        if (selected && selected->isHidden())
            toggleHidden(*selected);
        else if (selected && m_env.beep)
            m_env.beep();
        break;
    case KeyCommand::pin:
        if (selected)
            coordinator.togglePin(selected->id());
        break;
    case KeyCommand::copy:
        m_manager.copyToPasteboard(*selected, false, {});
        break;
    case KeyCommand::reveal:
        if (m_env.revealFiles)
            m_env.revealFiles(*selected);
        break;
    case KeyCommand::requestDelete:
        emit m_manager.quickClipboardRequestDeleteSelected(std::nullopt);
        break;
    case KeyCommand::pickAt:
        coordinator.selectItem(decision.position, false);
        break;
    case KeyCommand::actionsMenu:
        showActionsMenu(std::nullopt, std::nullopt);
        break;
    case KeyCommand::down:
        m_manager.beginHistoryNavigation(ClipboardManager::downArrowKeyCode);
        m_manager.navigateDown();
        break;
    case KeyCommand::up:
        m_manager.beginHistoryNavigation(ClipboardManager::upArrowKeyCode);
        m_manager.navigateUp();
        break;
    }
}

void HistoryPanel::handleEscape()
{
    AppNavigationState &navigation = m_manager.navigationState();
    if (navigation.mode().isSettings()) {
        navigation.setMode(MainViewMode::clipboard());
    } else if (!m_manager.searchQuery().isEmpty()) {
        // The view model's setter reloads the list.
        m_manager.setSearchQuery(QString());
    } else {
        closePanel(false);
    }
}

} // namespace vanto
