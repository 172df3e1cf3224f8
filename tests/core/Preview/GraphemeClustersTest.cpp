/*
 * Compares GraphemeClusters::count() with a full scan on texts from a shared list, alone and
 * framed by ASCII with CR LF pairs.
 */
#include "core/Preview/GraphemeClusters.h"
#include "tests/support/GraphemeBorderTexts.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vanto;

namespace {

// The largest possible limit lets the scan run through the whole text.
qint64 icuCount(QStringView text)
{
    return GraphemeClusters::scan(text, std::numeric_limits<qint64>::max()).count;
}

} // namespace

TEST(GraphemeClusters, CountingAsciiByItsUnitsGivesWhatIcuGives)
{
    for (const QString &text : test::graphemeBorderTexts()) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(GraphemeClusters::count(text), icuCount(text));
        // Inside longer ASCII, as a caret's line would hold it.
        const QString framed = QStringLiteral("ab\r\ncd ") + text + QStringLiteral(" ef\r\n");
        EXPECT_EQ(GraphemeClusters::count(framed), icuCount(framed));
    }
}
