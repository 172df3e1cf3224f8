/*
 * Turns a Qt key event into a key code, characters and modifier flags that keep their meaning
 * across keyboard layouts. from() tries the X position table first and falls back to Qt's key
 * name. The characters come from Qt's key where it names a letter, digit or listed sign, and from
 * the event's text otherwise.
 */
#include "app/AppKit/DesignKeyPress.h"

#include "platform/x11/X11KeyPositions.h"

#include <QKeyEvent>

namespace vanto {

namespace {

// Where Qt knows no X key code (synthesised events): the keys the maps need by position.
std::optional<std::uint16_t> designKeyCodeOfQtKey(const QKeyEvent &event)
{
    using K = DesignKeyPress;
    // Only the digits need this flag: Qt has separate names for Return and the keypad's Enter.
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Return: return K::returnKey;
    case Qt::Key_Enter: return K::keypadEnter;
    case Qt::Key_Escape: return K::escapeKey;
    case Qt::Key_Backspace: return K::deleteKey;
    case Qt::Key_Right: return K::rightArrow;
    case Qt::Key_Down: return K::downArrow;
    case Qt::Key_Up: return K::upArrow;
    default: break;
    }
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9) {
        static const std::uint16_t row[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        static const std::uint16_t pad[] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
        // The digit is the index into both tables: Key_7 gives row[7] = 26, or pad[7] = 89 on the
        // keypad.
        const int digit = event.key() - Qt::Key_0;
        return keypad ? pad[digit] : row[digit];
    }
    return std::nullopt;
}

// With Ctrl held the text is a control character: these keys are named by Qt's key.
QString designCharactersOf(const QKeyEvent &event)
{
    const int qtKey = event.key();
    // Qt names a letter key the same with or without Shift, so Shift+A and Ctrl+A both give "a".
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QChar(u'a' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return QChar(u'0' + (qtKey - Qt::Key_0));
    switch (qtKey) {
    case Qt::Key_Comma: return QStringLiteral(",");
    case Qt::Key_Plus: return QStringLiteral("+");
    case Qt::Key_Equal: return QStringLiteral("=");
    case Qt::Key_Minus: return QStringLiteral("-");
    default: return event.text().toLower();
    }
}

} // namespace

DesignKeyPress DesignKeyPress::from(const QKeyEvent &event)
{
    DesignKeyPress key;
    if (event.nativeScanCode() != 0)
        key.keyCode = X11KeyPositions::designKeyCode(event.nativeScanCode());
    // Also reached when the event has an X key code for which the position table gives nothing.
    if (!key.keyCode)
        key.keyCode = designKeyCodeOfQtKey(event);
    key.characters = designCharactersOf(event);
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier)
        key.modifiers |= shift;
    if (modifiers & Qt::ControlModifier)
        key.modifiers |= command;
    if (modifiers & Qt::AltModifier)
        key.modifiers |= option;
    if (modifiers & Qt::MetaModifier)
        key.modifiers |= control;
    return key;
}

} // namespace vanto
