/*
 * Checks where lines start in a text and that an index of those starts stays right while the text
 * is edited. Fixed cases cover the separators and the edits that join or part a CR LF pair. Random
 * edits then carry one index through many steps, with a full rebuild as the reference after each.
 */
#include "core/TextEditor/CodeTextGeometry.h"

#include "tests/support/Utf16Units.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>

namespace vanto {
namespace {

TEST(CodeTextGeometryTest, LineStarts)
{
    using L = QList<qsizetype>;
    // A separator at the end opens an empty last line, so "a\n" has starts 0 and 2. CR LF counts
    // once but LF CR twice, and U+0085, vertical tab and form feed end no line.
    const std::vector<std::pair<QString, L>> cases{
        {"", L{0}},
        {test::utf16Units({'a', '\n', 'b'}), L{0, 2}},
        {test::utf16Units({'a', '\r', '\n', 'b'}), L{0, 3}},
        {test::utf16Units({'a', '\r', 'b'}), L{0, 2}},
        {test::utf16Units({'a', '\n'}), L{0, 2}},
        {test::utf16Units({'\r', '\r', '\n'}), L{0, 1, 3}},
        {test::utf16Units({'\n', '\r'}), L{0, 1, 2}},
        {test::utf16Units({0x2028}), L{0, 1}},
        {test::utf16Units({0x2029, 'x'}), L{0, 1}},
        {test::utf16Units({0x85}), L{0}},
        {test::utf16Units({0x0B, 0x0C}), L{0}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(CodeTextGeometry::lineStarts(text), expected) << text.toStdString();
}

// The location and newLength describe the changed range in the new text, and delta is the change
// in size, so newLength - delta units were removed. Going from "a\nb\nc" to "a\nc" gives 0 and -2:
// two units removed at 1.
struct EditCase {
    QString before;
    QString after;
    qsizetype location;
    qsizetype newLength;
    qsizetype delta;
    QList<qsizetype> starts;
};

TEST(CodeTextGeometryTest, EditsKeepTheIndexCurrent)
{
    const std::vector<EditCase> cases{
        {"ab\ncd", "axb\ncd", 1, 1, 1, {0, 4}},                                  // shift path
        {test::utf16Units({'a', '\r', 'x', '\n', 'b'}), test::utf16Units({'a', '\r', '\n', 'b'}), 2, 0, -1, {0, 3}}, // CR LF joined
        {test::utf16Units({'a', '\r', '\n', 'b'}), test::utf16Units({'a', '\r', 'x', '\n', 'b'}), 2, 1, 1, {0, 2, 4}}, // parted
        {"abc", "abc\n", 3, 1, 1, {0, 4}},
        {"a\nb\nc", "a\nc", 1, 0, -2, {0, 2}},
        {"ab\ncd", "ab\ncd!", 2, 0, 2, {0, 3}}, // a delta that does not fit: rebuilt
    };
    for (const auto &c : cases) {
        CodeTextLineIndex index{CodeTextGeometry::lineStarts(c.before), c.before.size()};
        index.processEdit(c.after, c.location, c.newLength, c.delta);
        EXPECT_EQ(index.starts, c.starts) << c.before.toStdString() << " -> " << c.after.toStdString();
        EXPECT_EQ(index.length, c.after.size());
        // The rebuild also guards the expected lists above against mistakes.
        EXPECT_EQ(index.starts, CodeTextGeometry::lineStarts(c.after));
    }
}

TEST(CodeTextGeometryTest, RandomEditSequencesMatchARebuild)
{
    // CR and LF are both frequent, so pairs are often joined and parted; U+0085 is there as a
    // character that must not split.
    const std::array<char16_t, 6> alphabet{u'a', u'\n', u'\r', 0x2028, u'b', 0x85};
    QRandomGenerator random(29);
    for (int round = 0; round < 200; ++round) {
        QString text;
        // Starts without a reset, so a default index has to suit the empty text.
        CodeTextLineIndex index;
        for (int step = 0; step < 60; ++step) {
            const qsizetype location = random.bounded(int(text.size()) + 1);
            // Removes at most 4 units and never more than are left after the location.
            const qsizetype removed = random.bounded(int(std::min<qsizetype>(text.size() - location, 4)) + 1);
            QString inserted;
            for (int n = random.bounded(5); n > 0; --n)
                inserted.append(QChar(alphabet[random.bounded(int(alphabet.size()))]));
            text.replace(location, removed, inserted);
            index.processEdit(text, location, inserted.size(), inserted.size() - removed);
            // Stops at the first difference, since every later step would build on the wrong
            // index.
            ASSERT_EQ(index.starts, CodeTextGeometry::lineStarts(text)) << "round " << round << " step " << step;
            ASSERT_EQ(index.length, text.size());
        }
    }
}

} // namespace
} // namespace vanto
