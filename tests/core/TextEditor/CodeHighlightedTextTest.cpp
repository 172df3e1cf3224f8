/*
 * Follows one CodeHighlightedText through a first colouring, a change of appearance, two quick
 * changes of text and a text over the limit, each step starting from what the last one left.
 * Colours arrive later from the thread pool, so the test waits for them and reads them back from
 * the document with colourAt.
 */
#include "core/TextEditor/CodeHighlightedText.h"

#include "tests/support/FontAdvances.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTextBlock>
#include <QThreadPool>

namespace vanto {
namespace {

// Format ranges count from the start of their block, so the position is made relative to it first.
// Without a covering range the colour is invalid.
QColor colourAt(const QPlainTextEdit &view, int position)
{
    const QTextBlock block = view.document()->findBlock(position);
    for (const QTextLayout::FormatRange &range : block.textFormats())
        if (position - block.position() >= range.start && position - block.position() < range.start + range.length)
            return range.format.foreground().color();
    return {};
}

TEST(CodeHighlightedTextTest, ColoursOffTheMainThreadAndDropsOvertakenRuns)
{
    CodeHighlightedText view(QStringLiteral("{\"a\": 1}"), QStringLiteral("json"));
    // No value means that no run has finished; an empty list, as at the end, means one finished
    // without colours.
    EXPECT_FALSE(view.highlighted());
    EXPECT_TRUE(test::hasEqualAdvances(view.font()));
    ASSERT_TRUE(test::waitUntil([&] { return view.highlighted().has_value(); }));
    EXPECT_FALSE(view.highlighted()->isEmpty());
    const QColor bright = colourAt(view, 1);
    EXPECT_NE(bright, view.palette().color(QPalette::Text));

    // The appearance recolours.
    view.setDark(true);
    ASSERT_TRUE(test::waitUntil([&] { return colourAt(view, 1) != bright; }));

    // Two quick changes: only the second is stored.
    QSignalSpy coloured(&view, &CodeHighlightedText::coloured);
    view.setText(QStringLiteral("[1]"));
    view.setText(QStringLiteral("[\"xy\"]"));
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(test::waitUntil([&] { return coloured.count() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(coloured.count(), 1);
    ASSERT_FALSE(view.highlighted()->isEmpty());
    // The string "xy" is 4 long with its quotes, while the 1 of the first text would give 1.
    EXPECT_EQ(view.highlighted()->first().length, 4);

    // Over the limit: monospaced, in the text colour, uncoloured.
    view.setText(QStringLiteral("[\"x\"]") + QString(int(CodeHighlightedText::byteLimit), u' '));
    ASSERT_TRUE(test::waitUntil([&] { return view.highlighted() && view.highlighted()->isEmpty(); }));
    EXPECT_EQ(colourAt(view, 1), view.palette().color(QPalette::Text));
}

} // namespace
} // namespace vanto
