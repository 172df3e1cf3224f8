/*
 * Pins the conversions between key codes, modifier masks, Qt keys and the symbols shown for a
 * shortcut. Three modifier encodings meet here: the 0x1B00 family used for registration, the
 * 0x1E0000 family of Cocoa event flags, and Qt's own flags. Each conversion carries over four
 * modifiers and drops every other bit the tests give it. The tables spell out expected values by
 * hand, and the round trips check that opposite conversions agree.
 */
#include "core/Services/KeyHelper.h"

#include <gtest/gtest.h>

using namespace vanto;

TEST(KeyHelper, LabelsEveryKeyOfTheTableAndNamesTheOthersByCode)
{
    // The codes follow no alphabetical or numerical order, for example 22 is "6" and 23 is "5", so
    // a label cannot be computed from its code. A code without a label gets "Key " and its number,
    // up to the largest 32-bit value.
    const struct {
        std::uint32_t code;
        const char *label;
    } cases[] = {
        {0, "A"},   {1, "S"},   {2, "D"},   {3, "F"},   {4, "H"},    {5, "G"},   {6, "Z"},    {7, "X"},
        {8, "C"},   {9, "V"},   {11, "B"},  {12, "Q"},  {13, "W"},   {14, "E"},  {15, "R"},   {16, "Y"},
        {17, "T"},  {18, "1"},  {19, "2"},  {20, "3"},  {21, "4"},   {22, "6"},  {23, "5"},   {24, "="},
        {25, "9"},  {26, "7"},  {27, "-"},  {28, "8"},  {29, "0"},   {30, "]"},  {31, "O"},   {32, "U"},
        {33, "["},  {34, "I"},  {35, "P"},  {36, "\u21B5"}, {37, "L"}, {38, "J"}, {39, "'"},  {40, "K"},
        {41, ";"},  {42, "\\"}, {43, ","},  {44, "/"},  {45, "N"},   {46, "M"},  {47, "."},   {49, "Space"},
        {50, "`"},  {96, "F5"}, {97, "F6"}, {98, "F7"}, {99, "F3"},  {100, "F8"}, {101, "F9"}, {109, "F10"},
        {118, "F4"}, {120, "F2"}, {122, "F1"},
        // Outside the table.
        {10, "Key 10"}, {48, "Key 48"}, {51, "Key 51"}, {53, "Key 53"}, {103, "Key 103"},
        {111, "Key 111"}, {123, "Key 123"}, {200, "Key 200"}, {4294967295u, "Key 4294967295"},
    };
    // Counts the rows whose label is not the "Key " fallback. This guards the table above: 49
    // labelled codes from 0 to 50 and ten function keys make 59, so a row lost in an edit is
    // noticed.
    int labelled = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(KeyHelper::keyCodeToString(c.code), QString::fromUtf8(c.label)) << c.code;
        labelled += QString::fromUtf8(c.label).startsWith("Key ") ? 0 : 1;
    }
    EXPECT_EQ(labelled, 59);
}

TEST(KeyHelper, ModifierSymbolsKeepTheirFixedOrder)
{
    // The symbols come out as control, option, shift, command, whatever the size of their bits. In
    // the last row only 0x0200 lies within 0x1B00, so a mask full of foreign bits still yields
    // shift alone.
    const struct {
        std::uint32_t mask;
        QStringList symbols;
    } cases[] = {
        {0, {}},
        {0x1200, {"\u2303", "\u21E7"}},
        {0x1B00, {"\u2303", "\u2325", "\u21E7", "\u2318"}},
        {0x0100 | 0x0800, {"\u2325", "\u2318"}},
        {0x0001, {}},
        {0xFFFF0000u | 0x0200 | 0x00FF, {"\u21E7"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KeyHelper::carbonModifiersToSymbols(c.mask), c.symbols) << c.mask;
        EXPECT_EQ(KeyHelper::carbonModifiersToString(c.mask), c.symbols.join(QString())) << c.mask;
    }
    EXPECT_EQ(KeyHelper::carbonModifiersToString(0x1B00), QString::fromUtf8("\u2303\u2325\u21E7\u2318"));
}

TEST(KeyHelper, ShortcutSymbolsAndTheDefaultShortcut)
{
    EXPECT_EQ(KeyHelper::defaultHotKeyKeyCode, 9u);
    EXPECT_EQ(KeyHelper::defaultHotKeyModifiers, 0x1200u);
    EXPECT_EQ(KeyHelper::shortcutKeySymbols(KeyHelper::defaultHotKeyKeyCode, KeyHelper::defaultHotKeyModifiers),
              (QStringList{"\u2303", "\u21E7", "V"}));
    EXPECT_EQ(KeyHelper::formatShortcut(9, 0x1200), QString::fromUtf8("\u2303\u21E7V"));
    // With no modifiers the list holds just the key, with no empty entry in front.
    EXPECT_EQ(KeyHelper::shortcutKeySymbols(9, 0), QStringList{"V"});
    EXPECT_EQ(KeyHelper::shortcutKeySymbols(49, 0x100), (QStringList{"\u2318", "Space"}));
    EXPECT_EQ(KeyHelper::formatShortcut(53, 0x800), QString::fromUtf8("\u2325Key 53"));
}

TEST(KeyHelper, ModifierConversionsAgreeInBothDirections)
{
    // Each row lists the event flags and the mask they must give. Control, for one, is 0x40000 on
    // one side and 0x1000 on the other.
    const struct {
        std::uint64_t flags;
        std::uint32_t carbon;
    } cases[] = {
        {0, 0},
        {0x40000, 0x1000},
        {0x80000, 0x800},
        {0x20000, 0x200},
        {0x100000, 0x100},
        {0x40000 | 0x20000, 0x1200},
        {0x40000 | 0x80000 | 0x20000 | 0x100000, 0x1B00},
        // Caps lock (0x10000) and the function-key flag (0x800000) are dropped.
        {0x10000 | 0x800000 | 0x40000 | 0x20000, 0x1200},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KeyHelper::cocoaToCarbonModifiers(c.flags), c.carbon) << c.flags;
        // The way back can restore only the four modifier flags, whose sum is 0x1E0000. In the
        // last row 0x870000 masked this way leaves 0x60000, which is control and shift.
        EXPECT_EQ(KeyHelper::carbonModifiersToCocoa(c.carbon), c.flags & 0x1E0000u) << c.carbon;
        EXPECT_EQ(KeyHelper::carbonModifiersToCocoa(KeyHelper::cocoaToCarbonModifiers(c.flags)),
                  c.flags & 0x1E0000u);
    }
    EXPECT_EQ(KeyHelper::carbonModifiersToCocoa(0x0001 | 0x1000), 0x40000u);
}

TEST(KeyHelper, QtModifiersMapAsTheGlobalGrabDoes)
{
    EXPECT_EQ(KeyHelper::qtToCarbonModifiers(Qt::ControlModifier | Qt::ShiftModifier), 0x1200u);
    // Alt gives 0x800 and Meta 0x100, which add up to 0x900; the keypad flag has no counterpart
    // and vanishes.
    EXPECT_EQ(KeyHelper::qtToCarbonModifiers(Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier), 0x900u);
    EXPECT_EQ(KeyHelper::carbonModifiersToQt(0x1B00),
              Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_EQ(KeyHelper::carbonModifiersToQt(0x0001), Qt::KeyboardModifiers());
}

TEST(KeyHelper, QtKeysGiveTheKeyCodeOfTheirUsKey)
{
    // A key typed with Shift is traced back to the key that produced it, so Key_Plus and Key_Equal
    // both give 24. Bare modifiers and keys without a place on the US layout give nothing. The
    // empty optional is needed because 0 is a real code, that of A.
    const struct {
        int qtKey;
        std::optional<std::uint32_t> code;
    } cases[] = {
        {Qt::Key_V, 9},          {Qt::Key_A, 0},          {Qt::Key_0, 29},         {Qt::Key_5, 23},
        {Qt::Key_Equal, 24},     {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backslash, 42}, {Qt::Key_Space, 49},
        {Qt::Key_Return, 36},    {Qt::Key_F1, 122},       {Qt::Key_F5, 96},        {Qt::Key_F10, 109},
        {Qt::Key_F12, 111},      {Qt::Key_Escape, 53},    {Qt::Key_Up, 126},
        // Shift+1 arrives as "!", Shift+/ as "?".
        {Qt::Key_Exclam, 18},    {Qt::Key_Question, 44},  {Qt::Key_Plus, 24},
        {Qt::Key_Shift, std::nullopt}, {Qt::Key_Control, std::nullopt}, {Qt::Key_VolumeUp, std::nullopt},
        {Qt::Key_Adiaeresis, std::nullopt}, {0, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyHelper::qtKeyToKeyCode(c.qtKey), c.code) << std::hex << c.qtKey;
    // Every key labelled with a character comes back to its own code.
    int characters = 0;
    // Qt numbers its printable ASCII keys by their character, upper case for letters, so a
    // one-character label can be passed back as a Qt key.
    for (std::uint32_t code = 0; code <= 50; ++code) {
        const QString label = KeyHelper::keyCodeToString(code);
        // Of the 51 codes this leaves out four: 10 and 48, which have no label, 36, whose symbol
        // is not ASCII, and 49, whose label is a word. The 47 that remain must all survive the
        // round trip.
        if (label.size() == 1 && label.at(0).unicode() < 0x80) {
            EXPECT_EQ(KeyHelper::qtKeyToKeyCode(label.at(0).unicode()), code) << code;
            ++characters;
        }
    }
    EXPECT_EQ(characters, 47);
}
