// Character counts between two places of a text looked up from marks every few code units: the
// same counts a walk with ICU gives, on texts whose characters span marks, before and after edits,
// and a lookup walks only near its ends.

#include "core/TextEditor/CodeTextColumns.h"

#include "core/Preview/GraphemeClusters.h"
#include "core/TextEditor/CodeTextGeometry.h"
#include "tests/support/Utf16Units.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>

namespace vanto {
namespace {

// Texts whose characters are longer than a unit, so that marks fall inside them.
const QList<QString> &columnsCases()
{
    // The five regional indicators form two flags and leave one over; which ones pair depends on
    // counting from the start of the run, so a mark inside it cannot be judged from its neighbours
    // alone. The e with 40 marks is one character spanning many small strides, and the last case
    // holds unpaired surrogates.
    static const QList<QString> cases{
        QString(),
        QStringLiteral("plain ascii words"),
        QStringLiteral("a\r\nb\r\n\r\nc\rd\ne"),
        test::utf16Units({'a', 0x301, 0x302, 'b', 0x300, 'c'}),
        test::utf16Units({'x', 0xD83D, 0xDC69, 0x200D, 0xD83D, 0xDC69, 0x200D, 0xD83D, 0xDC67, 'y'}),
        test::utf16Units({0xD83C, 0xDDE9, 0xD83C, 0xDDEA, 0xD83C, 0xDDEB, 0xD83C, 0xDDF7, 0xD83C, 0xDDEE}),
        test::utf16Units({0x1100, 0x1161, 0x11A8, 'k', 0xAC00, 0x11A8}),
        test::utf16Units({'l', 0x85, 'm', 0x85, 0x85, 'n', 0x2028, 'o'}),
        QStringLiteral("e") + QString(40, QChar(0x301)) + QStringLiteral("nd"),
        test::utf16Units({0xD800, 'a', 0xDC00, 0xDBFF}),
    };
    return cases;
}

// Asks for the character around every unit and keeps each start once, as units of one character
// give the same start. The end of the text is added as a last place, so an empty text gives just
// 0.
QList<qsizetype> characterStarts(const QString &text)
{
    QList<qsizetype> starts;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const qsizetype start = i < text.size() ? GraphemeClusters::composedRange(text, {i, 0}).location : i;
        if (starts.isEmpty() || starts.last() != start)
            starts.append(start);
    }
    return starts;
}

// Both ends must be character starts: a slice that cuts through a character would count its parts.
qint64 countedByWalk(QStringView text, qsizetype from, qsizetype to)
{
    return GraphemeClusters::count(text.sliced(from, to - from));
}

// The start of the line holding `offset` when LF, CR, CR LF, U+0085, U+2028 and U+2029 end lines.
qsizetype walkedLineStart(const QString &text, qsizetype offset)
{
    qsizetype p = offset;
    // Stops right after the nearest line end. Between a CR and its LF it would stop too, but the
    // callers pass character starts, which do not fall there.
    while (p > 0 && !QStringLiteral("\n\r\u0085\u2028\u2029").contains(text[p - 1]))
        --p;
    return p;
}

TEST(CodeTextColumnsTest, CountsBetweenCharacterStartsAsAWalkDoes)
{
    for (const QString &text : columnsCases()) {
        const QList<qsizetype> starts = characterStarts(text);
        // Stride 1 is finer than the characters, while 4096 is longer than any of these texts, so
        // both extremes are covered.
        for (const qsizetype stride : {1, 2, 3, 5, 4096}) {
            const CodeTextColumns columns = CodeTextColumns::build(text, stride);
            SCOPED_TRACE(text.toStdString() + " stride " + std::to_string(stride));
            EXPECT_EQ(columns.total(), GraphemeClusters::count(text));
            for (const qsizetype from : starts) {
                for (const qsizetype to : starts) {
                    if (from <= to) {
                        EXPECT_EQ(columns.charactersBetween(text, from, to), countedByWalk(text, from, to))
                            << from << ".." << to;
                    }
                }
            }
        }
    }
}

TEST(CodeTextColumnsTest, LineStartsCountTheNextLineCharacterToo)
{
    for (const QString &text : columnsCases()) {
        const QList<qsizetype> index = CodeTextGeometry::lineStarts(text);
        const CodeTextColumns columns = CodeTextColumns::build(text, 2);
        for (const qsizetype offset : characterStarts(text)) {
            // The last line start at or before the offset; the index begins with 0, so there is
            // one to step back to. This index does not split at U+0085, which lineStart has to
            // find itself: in the case with l, m and n, offset 5 has index start 0 but its line
            // starts at 5.
            const qsizetype indexStart = *(std::upper_bound(index.cbegin(), index.cend(), offset) - 1);
            EXPECT_EQ(columns.lineStart(text, indexStart, offset), walkedLineStart(text, offset))
                << text.toStdString() << " at " << offset;
        }
    }
}

TEST(CodeTextColumnsTest, AnEditKeepsWhatLiesBeforeIt)
{
    struct Edit {
        qsizetype location;
        qsizetype length;
        QString replacement;
    };
    // The inserted marks join the character before them, so an edit can change a character that
    // starts ahead of its location.
    const QList<Edit> edits{{0, 1, QStringLiteral("\u0301")}, {3, 0, QStringLiteral("\u0300\u0300")},
                            {2, 2, QString()}, {5, 0, QStringLiteral("\r\n\u0085x")}};
    for (const QString &before : columnsCases()) {
        for (const Edit &edit : edits) {
            // Skips edits that reach past the end of this text; the empty text takes none of them.
            if (edit.location + edit.length > before.size())
                continue;
            CodeTextColumns columns = CodeTextColumns::build(before, 2);
            QString after = before;
            after.replace(edit.location, edit.length, edit.replacement);
            // The columns do not see the edit themselves: the new text is handed to each lookup.
            // What was recorded from the edit on must be dropped before the first lookup, or old
            // counts would be used for the new text.
            columns.forgetFrom(edit.location);
            SCOPED_TRACE(after.toStdString());
            const QList<qsizetype> starts = characterStarts(after);
            // Built afresh from the edited text, so that only the columns carry state over the
            // edit.
            const QList<qsizetype> index = CodeTextGeometry::lineStarts(after);
            for (const qsizetype to : starts) {
                EXPECT_EQ(columns.charactersBetween(after, 0, to), countedByWalk(after, 0, to)) << to;
                const qsizetype indexStart = *(std::upper_bound(index.cbegin(), index.cend(), to) - 1);
                EXPECT_EQ(columns.lineStart(after, indexStart, to), walkedLineStart(after, to)) << to;
            }
        }
    }
}

TEST(CodeTextColumnsTest, ALookupWalksOnlyNearItsEnds)
{
    // 14 units repeated 50000 times make 700000 units without a line end the line index knows, so
    // 0 is the right index start below.
    const QString line = QStringLiteral("caf\u00e9 na\u0301ive \u0085 ").repeated(50000);
    const CodeTextColumns columns = CodeTextColumns::build(line);
    // The counter belongs to the class and not to one object, so only the difference from here on
    // is meaningful.
    const qint64 before = CodeTextColumns::walkedUnits();
    const qsizetype end = line.size();
    EXPECT_EQ(columns.charactersBetween(line, 3, end), countedByWalk(line, 3, end));
    EXPECT_EQ(columns.lineStart(line, 0, end), walkedLineStart(line, end));
    // One bound covers both lookups together. It is a few strides, however long the text is, so a
    // walk over the whole text would fail it.
    EXPECT_LE(CodeTextColumns::walkedUnits() - before, 3 * CodeTextColumns::defaultStride);
}

} // namespace
} // namespace vanto
