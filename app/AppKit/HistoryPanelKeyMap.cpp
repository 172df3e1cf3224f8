#include "app/AppKit/HistoryPanel.h"

#include "app/Models/AppNavigationState.h"
#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardManager.h"
#include "core/Preview/PreviewFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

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
    // The gates: a locked history swallows every key; a modal presentation, the note editor and
    // the preview inputs keep theirs.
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
    // By modifiers: Alt, Ctrl, Shift or none.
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
