#include "app/AppKit/HistoryPanel.h"

#include "app/Models/AppNavigationState.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardManager.h"
#include "core/Preview/PreviewFocus.h"
#include "core/Services/CapturePauseController.h"
#include "platform/windows/PanelWindowSystem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace vanto {

namespace {

constexpr std::uint16_t returnKey = DesignKeyPress::returnKey, keypadEnter = DesignKeyPress::keypadEnter,
                        escapeKey = DesignKeyPress::escapeKey, deleteKey = DesignKeyPress::deleteKey,
                        rightArrow = DesignKeyPress::rightArrow, downArrow = DesignKeyPress::downArrow,
                        upArrow = DesignKeyPress::upArrow, commaKey = 43, sKey = 1, mKey = 46, hKey = 4, uKey = 32,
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

} // namespace

// --- Key events ---------------------------------------------------------------------------------

PanelKeyEvent PanelKeyEvent::from(const QKeyEvent &event)
{
    const DesignKeyPress press = DesignKeyPress::from(event);
    return PanelKeyEvent{press.keyCode, press.characters, press.modifiers, event.isAutoRepeat()};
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
    if (type == QEvent::Hide) {
        windowHidden(watched);
        return QWidget::eventFilter(watched, event);
    }
    if (type == QEvent::WindowActivate && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
        m_lastActiveWindow = static_cast<QWidget *>(watched);
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    // A key from the window system comes to the window first: whatever went before is done.
    if (watched == static_cast<QObject *>(windowHandle())) {
        m_keyInFlight = nullptr;
        return false;
    }
    // Once per key, where Qt delivers it first: the focus widget, else the panel itself. A key
    // the focus widget passes on to its parents is not seen again, also when the widget gave its
    // focus away while it took the key (the note field's Return ends its editing).
    if (!isVisible() || !ownsWidget(watched))
        return false;
    if (event == m_keyInFlight && type == m_keyInFlightType && m_keyReceiver && watched != m_keyReceiver
        && static_cast<QWidget *>(watched)->isAncestorOf(qobject_cast<QWidget *>(m_keyReceiver.data())))
        return false;
    m_keyInFlight = event;
    m_keyInFlightType = type;
    m_keyReceiver = watched;
    // The window's own focus widget, which Qt delivers to also before it counts the window
    // active (a key right after the opening).
    QWidget *focus = focusWidget();
    QWidget *first = focus ? focus : this;
    if (watched != first)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const PanelKeyEvent key = PanelKeyEvent::from(*keyEvent);
    if (type == QEvent::KeyRelease)
        return keyUp(key, keyEvent);
    if (type == QEvent::ShortcutOverride) {
        // Claiming the override keeps an application shortcut from taking the key first.
        const bool claimed = decideKey(key).has_value();
        if (claimed)
            event->accept();
        return claimed;
    }
    return keyDown(key, keyEvent);
}

bool HistoryPanel::handleKeyUp(const PanelKeyEvent &event)
{
    return keyUp(event, nullptr);
}

bool HistoryPanel::handleKeyDown(const PanelKeyEvent &event)
{
    return keyDown(event, nullptr);
}

bool HistoryPanel::keyUp(const PanelKeyEvent &event, const QKeyEvent *original)
{
    if (!event.keyCode)
        return false;
    // The release of a key that waits comes after it.
    if (!m_waitingKeys.empty()) {
        m_waitingKeys.push_back({event, true, original ? std::shared_ptr<QKeyEvent>(original->clone()) : nullptr});
        return true;
    }
    return m_manager.endHistoryNavigation(*event.keyCode);
}

bool HistoryPanel::keyDown(const PanelKeyEvent &event, const QKeyEvent *original)
{
    const std::optional<KeyDecision> decision = decideKey(event);
    if (!decision)
        return false;
    if (decision->command != KeyCommand::swallow && keysWait()) {
        m_waitingKeys.push_back({event, false, original ? std::shared_ptr<QKeyEvent>(original->clone()) : nullptr});
        return true;
    }
    performKey(*decision);
    return true;
}

// --- Keys before the list is in place -----------------------------------------------------------

void HistoryPanel::listPublished()
{
    m_publishedGeneration = m_manager.coordinator().reloadGeneration();
    releaseWaitingKeysIfReady();
}

bool HistoryPanel::copyOnItsWay() const
{
    return m_manager.monitor().isTakingIn() && !m_manager.capturePauseController().isPaused();
}

void HistoryPanel::releaseWaitingKeysIfReady()
{
    // A copy still being taken in comes with a list of its own: one the monitor is reading, a
    // capture under way, or the reload it started.
    ClipboardCoordinator &coordinator = m_manager.coordinator();
    if (!m_awaitingList || coordinator.hasPendingCaptures() || m_publishedGeneration != coordinator.reloadGeneration())
        return;
    if (copyOnItsWay() && !m_copyWaitOver) {
        if (!m_copyWaitLimit.isActive())
            m_copyWaitLimit.start();
        return;
    }
    m_copyWaitLimit.stop();
    m_awaitingList = false;
    if (!isVisible()) {
        forgetWaitingKeys();
        return;
    }
    // On a later turn: the list's own completion (a new copy's selection) comes first.
    if (!m_waitingKeys.empty() && !m_waitingKeyScheduled) {
        m_waitingKeyScheduled = true;
        QTimer::singleShot(0, this, &HistoryPanel::actOnNextWaitingKey);
    }
}

void HistoryPanel::actOnNextWaitingKey()
{
    m_waitingKeyScheduled = false;
    if (m_waitingKeys.empty() || m_awaitingList)
        return;
    if (!isVisible()) {
        forgetWaitingKeys();
        return;
    }
    const WaitingKey waiting = std::move(m_waitingKeys.front());
    m_waitingKeys.pop_front();
    // One key a turn, the next one scheduled first: a menu that this key opens runs its own loop,
    // in which the keys behind it reach the menu.
    if (!m_waitingKeys.empty()) {
        m_waitingKeyScheduled = true;
        QTimer::singleShot(0, this, &HistoryPanel::actOnNextWaitingKey);
    }
    QWidget *popup = QApplication::activePopupWidget();
    QWidget *modal = QApplication::activeModalWidget();
    QWidget *above = popup ? popup : (modal && modal != this ? modal : nullptr);
    if (above && waiting.original) {
        QWidget *receiver = above->focusWidget() ? above->focusWidget() : above;
        QCoreApplication::sendEvent(receiver, waiting.original.get());
        return;
    }
    if (waiting.release) {
        m_manager.endHistoryNavigation(*waiting.key.keyCode);
        return;
    }
    if (const std::optional<KeyDecision> decision = decideKey(waiting.key))
        performKey(*decision);
}

void HistoryPanel::forgetWaitingKeys()
{
    m_awaitingList = false;
    m_copyWaitLimit.stop();
    m_waitingKeys.clear();
}

// --- The keyboard after a window of ours closes -------------------------------------------------

void HistoryPanel::windowHidden(QObject *watched)
{
    auto *window = qobject_cast<QWidget *>(watched);
    if (!window || window == this || !window->isWindow() || !isVisible())
        return;
    const Qt::WindowType kind = window->windowType();
    if (kind == Qt::Popup || kind == Qt::ToolTip || kind == Qt::SplashScreen)
        return;
    // Only a window that held the keyboard hands it back: the user may be elsewhere. A dialog
    // that grabs the keyboard (the password's) leaves none of ours active while it is up.
    QWidget *active = QApplication::activeWindow();
    if (active != window && (active || m_lastActiveWindow != window))
        return;
    QPointer<HistoryPanel> self(this);
    // After the hide is through: a dialog's loop ends and its modal flag comes down first.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->takeKeyboardBack();
        },
        Qt::QueuedConnection);
}

void HistoryPanel::takeKeyboardBack()
{
    if (!isVisible() || !m_historyAccess.isSessionAuthorized())
        return;
    // Another window of ours took it meanwhile (a dialog that follows the one closed).
    QWidget *active = QApplication::activeWindow();
    if (active && active != this && active->isVisible())
        return;
    raise();
    // A fresh time: the window manager refuses a request older than the input of the window it
    // gave the focus to in the meantime.
    const std::uint32_t time = m_env.serverTime ? m_env.serverTime() : 0;
    if (m_env.windowSystem)
        m_env.windowSystem->takeKeyboard(*this, time);
    else
        activateWindow();
}

std::optional<HistoryPanel::KeyDecision> HistoryPanel::decideKey(const PanelKeyEvent &event) const
{
    // The gates: a locked history swallows every key; a modal presentation, the note editor and
    // the preview inputs keep theirs.
    if (!m_historyAccess.isSessionAuthorized())
        return KeyDecision{KeyCommand::swallow};
    if (m_manager.isModalPresented() || m_manager.isEditingNotes() || !m_manager.previewFocusOwners().isEmpty())
        return std::nullopt;
    QWidget *focus = focusWidget();
    if (PreviewFocus::ownsInput(focus))
        return std::nullopt;

    const std::uint32_t mods = event.modifiers;
    const auto code = [&](std::uint16_t value) { return event.keyCode == value; };
    const auto chars = [&](const char *value) { return event.characters == QLatin1String(value); };
    // In the list and in the settings: the settings toggle and Escape.
    if (mods == PanelKeyEvent::command && (chars(",") || code(commaKey) || chars("s") || code(sKey)))
        return KeyDecision{KeyCommand::toggleSettings};
    if (code(escapeKey))
        return KeyDecision{KeyCommand::escape};
    // The rest belongs to the list.
    if (m_manager.navigationState().mode().isSettings())
        return std::nullopt;
    // The presentation switch.
    if (mods == PanelKeyEvent::command && (code(mKey) || chars("m")))
        return KeyDecision{event.isRepeat ? KeyCommand::swallow : KeyCommand::presentation};
    // By modifiers: Alt, Ctrl, Shift or none. Before the opening's list is in place, a key that
    // needs an item is taken: it acts on the list once that is there.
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
            if (selected || m_awaitingList)
                return KeyDecision{KeyCommand::copy};
        }
        if ((code(rKey) || chars("r"))
            && (m_awaitingList || (selected && !selected->isHidden() && !selected->fileURLs().isEmpty())))
            return KeyDecision{KeyCommand::reveal};
        if (code(deleteKey)) {
            // In a search field holding text, Ctrl+Backspace deletes the previous word.
            const auto *line = qobject_cast<const QLineEdit *>(focus);
            if (line && line->window() == this && !line->text().isEmpty())
                return std::nullopt;
            return KeyDecision{KeyCommand::requestDelete};
        }
        if (const std::optional<int> position = digitPosition(event.keyCode)) {
            if (m_awaitingList || *position < m_manager.items().size())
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
