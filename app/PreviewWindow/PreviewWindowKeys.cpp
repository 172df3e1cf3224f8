/*
 * Turns key presses in the preview window into actions. A Qt event is reduced to a
 * PreviewWindowKey, decideKey chooses an effect without running it, and handleKey runs that effect
 * and reports whether the key was consumed. No effect at all means the key is not handled here,
 * while an effect holding an empty function swallows the key and does nothing. Window-wide keys
 * are tested first, then the key goes to the text or the image rules. The first match wins, so the
 * order of the tests is part of the behaviour.
 */
#include "app/PreviewWindow/PreviewWindowController.h"
#include "core/TextEditor/TextEditorSession.h"
#include "core/ImageEditor/ImageEditorSession.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vanto {

namespace {

constexpr std::uint32_t shift = PreviewWindowKey::shift;
constexpr std::uint32_t command = PreviewWindowKey::command;
constexpr std::uint32_t control = PreviewWindowKey::control;
// Option is in the mask although no shortcut uses it: Command+Option+S then differs from Command+S
// and does not save. Bits outside the mask are dropped before comparing.
constexpr std::uint32_t relevant = PreviewWindowKey::shift | PreviewWindowKey::command | PreviewWindowKey::control
    | PreviewWindowKey::option;
constexpr std::uint16_t escapeKeyCode = DesignKeyPress::escapeKey;

bool isTextView(const QWidget *widget)
{
    // Null is accepted and gives false, because qobject_cast passes null through. That happens
    // when no widget has the focus.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

} // namespace

PreviewWindowKey PreviewWindowKey::from(const QKeyEvent &event)
{
    const DesignKeyPress press = DesignKeyPress::from(event);
    return PreviewWindowKey{press.keyCode, press.characters, press.modifiers, event.key() == Qt::Key_F11};
}

bool PreviewWindowController::handleKey(const PreviewWindowKey &key)
{
    const std::optional<KeyEffect> effect = decideKey(key);
    if (!effect)
        return false;
    // The inner function is empty for Command+M, and calling an empty std::function would throw.
    if (*effect)
        (*effect)();
    return true;
}

std::optional<PreviewWindowController::KeyEffect> PreviewWindowController::decideKey(const PreviewWindowKey &key)
{
    const std::uint32_t mods = key.modifiers & relevant;
    const bool cmd = mods == command;
    const auto is = [&key](const char *text) { return key.characters == QLatin1String(text); };

    if (cmd && is("m"))
        return KeyEffect{};
    // While a sheet or save panel is up, none of the keys below are handled, Escape and close
    // included. Command+M is tested earlier and is still swallowed.
    if (m_sheet || m_savePanel)
        return std::nullopt;
    if (cmd && is("q"))
        return KeyEffect([this] {
            if (terminateApplication)
                terminateApplication();
        });
    if (cmd && is("w"))
        return KeyEffect([this] { performClose(); });
    if ((mods == (control | command) && is("f")) || (key.isFullScreenKey && mods == 0))
        return KeyEffect([this] { toggleFullScreen(); });
    // Modifiers are not compared here, so Shift+Escape acts like Escape.
    if (key.keyCode == escapeKeyCode)
        return KeyEffect([this] { escape(); });
    // While the original format is shown, the text shortcuts are off, including save and find.
    if (m_textEditor && !m_textEditor->originalFormat())
        return decideTextKey(key);
    if (m_editor)
        return decideImageKey(key);
    return std::nullopt;
}

std::optional<PreviewWindowController::KeyEffect> PreviewWindowController::decideTextKey(const PreviewWindowKey &key)
{
    const std::uint32_t mods = key.modifiers & relevant;
    const bool cmd = mods == command;
    const bool cmdShift = mods == (command | shift);
    const auto is = [&key](const char *text) { return key.characters == QLatin1String(text); };
    // The effects capture this bare pointer, so they must run while the session exists; handleKey
    // runs them at once.
    TextEditorSession *session = m_textEditor.get();

    // Save and find come before the focus and busy tests, so they also work from another text
    // field. saveText makes its own busy check.
    if (cmd && is("s"))
        return KeyEffect([this] { saveText(false); });
    if (cmd && is("f"))
        return KeyEffect([session] { session->setShowsFind(true); });
    // A key typed into another text field of the editor belongs to that field.
    QWidget *focus = QApplication::focusWidget();
    auto *own = dynamic_cast<QWidget *>(session->nativeView());
    // The editor's main view is itself a text view, so it is told apart by its address. Without
    // that exception, undo and zoom would stop working while the user types.
    if (isTextView(focus) && focus != own)
        return std::nullopt;
    if (m_isBusy)
        return std::nullopt;
    if (cmd && is("z"))
        return KeyEffect([session] { session->undo(); });
    if (cmdShift && is("z"))
        return KeyEffect([session] { session->redo(); });
    if (cmd && is("g"))
        return KeyEffect([session] { session->findNext(false); });
    if (cmdShift && is("g"))
        return KeyEffect([session] { session->findNext(true); });
    // Shift is accepted because many keyboard layouts need it to type a plus sign.
    if (cmd || cmdShift) {
        // Zoom is capped at 3.0: from 2.8 the product is 3.08, so 3.0 is set.
        if (is("+") || is("="))
            return KeyEffect([session] { session->setZoom(std::min(session->zoom() * 1.1, 3.0)); });
        if (is("-"))
            return KeyEffect([session] { session->setZoom(std::max(session->zoom() / 1.1, 0.5)); });
        if (is("0"))
            return KeyEffect([session] { session->setZoom(1.0); });
    }
    return std::nullopt;
}

std::optional<PreviewWindowController::KeyEffect> PreviewWindowController::decideImageKey(const PreviewWindowKey &key)
{
    const std::uint32_t mods = key.modifiers & relevant;
    const bool cmd = mods == command;
    const bool cmdShift = mods == (command | shift);
    const auto is = [&key](const char *text) { return key.characters == QLatin1String(text); };
    ImageEditorSession *session = m_editor.get();

    // The editor's own fields (a colour value) keep their keys.
    if (isTextView(QApplication::focusWidget()))
        return std::nullopt;
    if (m_isBusy || session->isLoading())
        return std::nullopt;
    if (cmd && is("a")) {
        return KeyEffect([session] {
            session->setTool(ImageEditorTool::select);
            // With everything selected, a following Command+C copies a selection, which copyImage
            // does not count as exporting the edits.
            session->setSelection(QRectF(QPointF(0, 0), session->size()));
        });
    }
    if (cmd && is("c"))
        return KeyEffect([this, session] { copyImage(session->selection().has_value()); });
    if (cmd && is("s"))
        return KeyEffect([this] { saveImage(); });
    if (cmd && is("z"))
        return KeyEffect([session] { session->undo(); });
    if (cmdShift && is("z"))
        return KeyEffect([session] { session->redo(); });
    if (cmd || cmdShift) {
        // Unlike the text zoom, no bound is applied here: 1.0 becomes 1.25, then 1.5625.
        if (is("+") || is("="))
            return KeyEffect([session] { session->setZoom(session->zoom() * 1.25); });
        if (is("-"))
            return KeyEffect([session] { session->setZoom(session->zoom() / 1.25); });
        if (is("0"))
            return KeyEffect([session] { session->fit(); });
        if (is("1"))
            return KeyEffect([session] { session->setZoom(1.0); });
    }
    return std::nullopt;
}

// Each press peels off one layer and returns, so the order decides what the user loses first. In a
// normal window with a selection and the select tool active, the first press clears the selection,
// the second returns to the pan tool and the third closes.
void PreviewWindowController::escape()
{
    if (m_textEditor && m_textEditor->showsFind()) {
        m_textEditor->setShowsFind(false);
        return;
    }
    if (m_textEditor && m_textEditor->originalFormat()) {
        m_textEditor->setOriginalFormat(std::nullopt);
        return;
    }
    if (m_editor && m_editor->isSampleLocked()) {
        m_editor->unlockSample();
        return;
    }
    if (m_editor && m_editor->selection()) {
        m_editor->setSelection(std::nullopt);
        return;
    }
    if (m_editor && m_editor->tool() != ImageEditorTool::pan) {
        m_editor->setTool(ImageEditorTool::pan);
        return;
    }
    if (isFullScreen()) {
        toggleFullScreen();
        return;
    }
    performClose();
}

} // namespace vanto
