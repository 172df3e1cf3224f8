/*
 * Translates keyboard shortcuts between three modifier encodings and turns them into display text,
 * driven by constant tables that are scanned in order. The modifier functions all loop over one
 * table of four rows, so the conversions and the symbol order cannot drift apart. The table of key
 * labels is read both ways: from code to label for display, and from label to code when a Qt key
 * is looked up. The functions keep no state.
 */
#include "core/Services/KeyHelper.h"

#include <array>

namespace vanto::KeyHelper {

namespace {

// One modifier as a stored mask, an event flag and a Qt flag, with its symbol. Each mask is a
// single bit, so a plain & is enough to test it.
struct ModifierRow {
    std::uint32_t carbon;
    std::uint64_t event;
    Qt::KeyboardModifier qt;
    const char16_t *symbol;
};

// Display order: control, option, shift, command.
constexpr std::array<ModifierRow, 4> modifierRows{{
    {controlKey, controlFlag, Qt::ControlModifier, u"\u2303"},
    {optionKey, optionFlag, Qt::AltModifier, u"\u2325"},
    {shiftKey, shiftFlag, Qt::ShiftModifier, u"\u21E7"},
    {cmdKey, commandFlag, Qt::MetaModifier, u"\u2318"},
}};

struct KeyLabel {
    std::uint32_t code;
    const char16_t *label;
};

// Codes are key positions and follow no character order: 22 is "6" and 23 is "5". Labels must stay
// unique, as the lookup from Qt keys returns the first match.
constexpr std::array<KeyLabel, 59> keyLabels{{
    {0, u"A"},    {1, u"S"},    {2, u"D"},    {3, u"F"},    {4, u"H"},    {5, u"G"},
    {6, u"Z"},    {7, u"X"},    {8, u"C"},    {9, u"V"},    {11, u"B"},   {12, u"Q"},
    {13, u"W"},   {14, u"E"},   {15, u"R"},   {16, u"Y"},   {17, u"T"},   {18, u"1"},
    {19, u"2"},   {20, u"3"},   {21, u"4"},   {22, u"6"},   {23, u"5"},   {24, u"="},
    {25, u"9"},   {26, u"7"},   {27, u"-"},   {28, u"8"},   {29, u"0"},   {30, u"]"},
    {31, u"O"},   {32, u"U"},   {33, u"["},   {34, u"I"},   {35, u"P"},   {36, u"\u21B5"},
    {37, u"L"},   {38, u"J"},   {39, u"'"},   {40, u"K"},   {41, u";"},   {42, u"\\"},
    {43, u","},   {44, u"/"},   {45, u"N"},   {46, u"M"},   {47, u"."},   {49, u"Space"},
    {50, u"`"},   {96, u"F5"},  {97, u"F6"},  {98, u"F7"},  {99, u"F3"},  {100, u"F8"},
    {101, u"F9"}, {109, u"F10"}, {118, u"F4"}, {120, u"F2"}, {122, u"F1"},
}};

struct QtKeyCode {
    int key;
    std::uint32_t code;
};

// Keys beyond the labelled table, and the shifted symbols of the US layout.
constexpr std::array<QtKeyCode, 42> otherQtKeys{{
    {Qt::Key_Return, 36}, {Qt::Key_Enter, 76}, {Qt::Key_Tab, 48}, {Qt::Key_Backtab, 48},
    {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53}, {Qt::Key_Delete, 117}, {Qt::Key_Insert, 114},
    {Qt::Key_Home, 115}, {Qt::Key_End, 119}, {Qt::Key_PageUp, 116}, {Qt::Key_PageDown, 121},
    {Qt::Key_Left, 123}, {Qt::Key_Right, 124}, {Qt::Key_Down, 125}, {Qt::Key_Up, 126},
    {Qt::Key_F11, 103}, {Qt::Key_F12, 111},
    {Qt::Key_Exclam, 18}, {Qt::Key_At, 19}, {Qt::Key_NumberSign, 20}, {Qt::Key_Dollar, 21},
    {Qt::Key_Percent, 23}, {Qt::Key_AsciiCircum, 22}, {Qt::Key_Ampersand, 26}, {Qt::Key_Asterisk, 28},
    {Qt::Key_ParenLeft, 25}, {Qt::Key_ParenRight, 29}, {Qt::Key_Underscore, 27}, {Qt::Key_Plus, 24},
    {Qt::Key_BraceLeft, 33}, {Qt::Key_BraceRight, 30}, {Qt::Key_Colon, 41}, {Qt::Key_QuoteDbl, 39},
    {Qt::Key_Less, 43}, {Qt::Key_Greater, 47}, {Qt::Key_Question, 44}, {Qt::Key_AsciiTilde, 50},
    {Qt::Key_Bar, 42}, {Qt::Key_Space, 49}, {Qt::Key_F1, 122}, {Qt::Key_F2, 120},
}};

} // namespace

QString keyCodeToString(std::uint32_t keyCode)
{
    for (const KeyLabel &key : keyLabels) {
        if (key.code == keyCode)
            return QString::fromUtf16(key.label);
    }
    // A code without a row still gets a name: 48 gives "Key 48", while 9 gives "V".
    return QStringLiteral("Key ") + QString::number(keyCode);
}

QStringList carbonModifiersToSymbols(std::uint32_t modifiers)
{
    QStringList symbols;
    // Walking the table rather than the bits fixes the order: 0x1200 gives control, then shift.
    // Bits without a row are ignored, and 0 gives an empty list.
    for (const ModifierRow &row : modifierRows) {
        if (modifiers & row.carbon)
            symbols.append(QString::fromUtf16(row.symbol));
    }
    return symbols;
}

QString carbonModifiersToString(std::uint32_t modifiers)
{
    return carbonModifiersToSymbols(modifiers).join(QString());
}

QStringList shortcutKeySymbols(std::uint32_t keyCode, std::uint32_t modifiers)
{
    QStringList symbols = carbonModifiersToSymbols(modifiers);
    const QString label = keyCodeToString(keyCode);
    if (!label.isEmpty())
        symbols.append(label);
    return symbols;
}

// Joins without a separator, so code 9 with mask 0x1200 reads ⌃⇧V.
QString formatShortcut(std::uint32_t keyCode, std::uint32_t modifiers)
{
    return carbonModifiersToString(modifiers) + keyCodeToString(keyCode);
}

std::uint32_t cocoaToCarbonModifiers(std::uint64_t flags)
{
    std::uint32_t modifiers = 0;
    // Flags outside the table are dropped: 0x60000 becomes 0x1000 | 0x200 = 0x1200.
    for (const ModifierRow &row : modifierRows) {
        if (flags & row.event)
            modifiers |= row.carbon;
    }
    return modifiers;
}

std::uint64_t carbonModifiersToCocoa(std::uint32_t modifiers)
{
    std::uint64_t flags = 0;
    for (const ModifierRow &row : modifierRows) {
        if (modifiers & row.carbon)
            flags |= row.event;
    }
    return flags;
}

std::uint32_t qtToCarbonModifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint32_t result = 0;
    // Qt flags without a row, such as the keypad modifier, do not reach the stored mask.
    for (const ModifierRow &row : modifierRows) {
        if (modifiers.testFlag(row.qt))
            result |= row.carbon;
    }
    return result;
}

Qt::KeyboardModifiers carbonModifiersToQt(std::uint32_t modifiers)
{
    Qt::KeyboardModifiers result;
    for (const ModifierRow &row : modifierRows) {
        if (modifiers & row.carbon)
            result |= row.qt;
    }
    return result;
}

std::optional<std::uint32_t> qtKeyToKeyCode(int qtKey)
{
    // These entries go first because they hold keys that the label searches below cannot find:
    // Key_Exclam gives 18, the key labelled "1".
    for (const QtKeyCode &key : otherQtKeys) {
        if (key.key == qtKey)
            return key.code;
    }
    // Letters, digits and punctuation: Qt's key is the character, upper case for letters.
    if (qtKey > 0x20 && qtKey < 0x7f) {
        // Space, 0x20, is outside the range because its label is a word; the table above has it.
        // Key_V is 0x56, which becomes "V" and finds code 9.
        const QString character{QChar(char16_t(qtKey))};
        for (const KeyLabel &key : keyLabels) {
            if (QString::fromUtf16(key.label) == character)
                return key.code;
        }
    }
    // F3 to F10 by their labels.
    if (qtKey >= Qt::Key_F3 && qtKey <= Qt::Key_F10) {
        // Key_F5 is four after Key_F1, so the text is "F5", which finds code 96.
        const QString label = QStringLiteral("F") + QString::number(qtKey - Qt::Key_F1 + 1);
        for (const KeyLabel &key : keyLabels) {
            if (QString::fromUtf16(key.label) == label)
                return key.code;
        }
    }
    return std::nullopt;
}

} // namespace vanto::KeyHelper
