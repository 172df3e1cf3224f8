/*
 * Checks the pass that flattens markup nested past a depth limit: a tag opened below the limit
 * goes together with its end tag, while its text moves up to the nearest element that stays. One
 * table runs small inputs at an explicit depth and compares the exact output. A second test uses
 * inputs hundreds of thousands of tags long, where a recursive walk or repeated rescanning would
 * show as a crash or a stall.
 */
#include "core/RichText/OfflineHtmlNesting.h"

#include <gtest/gtest.h>

namespace vanto {
namespace {

TEST(OfflineHtmlNestingTest, TagsBelowTheDepthAreDroppedAndEverythingTheyHoldIsKept)
{
    // With depth 1, "mixed elements" keeps b at level 1 and drops i and u at levels 2 and 3, so x,
    // y and z all end up directly inside b. The last cases use depth 64 because they test the
    // merging of empty elements, not the bound. In the long run of breaks, 1 + 3 * 30 = 91 line
    // breaks become 91 separators in one span, while the pair between b and c stays.
    const struct {
        const char *name;
        QString html;
        int depth;
        QString flattened;
    } cases[] = {
        {"shallow markup stays", QStringLiteral("<div><p>a</p><p>b</p></div>"), 2,
         QStringLiteral("<div><p>a</p><p>b</p></div>")},
        {"deeper divs", QStringLiteral("<div><div><div>x</div></div></div>"), 2, QStringLiteral("<div><div>x</div></div>")},
        {"mixed elements", QStringLiteral("<b><i><u>x</u>y</i>z</b>"), 1, QStringLiteral("<b>xyz</b>")},
        {"void and self-closed elements open nothing",
         QStringLiteral("<div><br><img src=\"a.png\"><span/><div>x</div></div>"), 2,
         QStringLiteral("<div><br><img src=\"a.png\"><span/><div>x</div></div>")},
        {"comments and raw text hold no tags",
         QStringLiteral("<div><!-- <div><div> --><style>div<div>{}</style><div>x</div></div>"), 2,
         QStringLiteral("<div><!-- <div><div> --><style>div<div>{}</style><div>x</div></div>")},
        {"siblings whose end tags are left out do not nest",
         QStringLiteral("<ul><li>a<li>b<li>c</ul><p>d<p>e<p>f"), 2,
         QStringLiteral("<ul><li>a<li>b<li>c</ul><p>d<p>e<p>f")},
        {"an outer end tag closes what was dropped inside it",
         QStringLiteral("<div><div><span><b>x</div>y</div><i>z</i>"), 2,
         QStringLiteral("<div><div>x</div>y</div><i>z</i>")},
        {"names in any letter case", QStringLiteral("<DIV><div><Div>x</DIV></div></div>"), 1,
         QStringLiteral("<DIV>x</div>")},
        {"attributes go with their tag", QStringLiteral("<a href=\"u\"><b style=\"color:red\">x</b></a>"), 1,
         QStringLiteral("<a href=\"u\">x</a>")},
        {"a run of empty paragraphs or divisions is one",
         QStringLiteral("a<p></p><p></p><P></P><div></div><div></div>b<p></p>"), 64,
         QStringLiteral("a<p></p><div></div>b<p></p>")},
        {"a long run of line breaks is one element",
         QStringLiteral("a<br>") + QStringLiteral("<br><BR/><br />").repeated(30) + QStringLiteral("b<br><br>c<br class=\"x\">"),
         64,
         QStringLiteral("a<span style=\"white-space:pre-wrap\">") + QString(91, QChar::LineSeparator)
             + QStringLiteral("</span>b<br><br>c<br class=\"x\">")},
        {"empty ones with attributes or apart stay",
         QStringLiteral("<p class=\"x\"></p><p class=\"x\"></p><p></p> <p></p><p>x</p><p>x</p>"), 64,
         QStringLiteral("<p class=\"x\"></p><p class=\"x\"></p><p></p> <p></p><p>x</p><p>x</p>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OfflineHtmlNesting::flattened(c.html, c.depth), c.flattened);
    }
}

TEST(OfflineHtmlNestingTest, HundredsOfThousandsOfLevelsKeepTheBoundAndTheText)
{
    // A walk that calls itself once per level would risk running out of stack at this depth.
    const int levels = 300000;
    const QString nested =
        QStringLiteral("<div>").repeated(levels) + QStringLiteral("deep") + QStringLiteral("</div>").repeated(levels)
        + QStringLiteral("after");
    // The call below passes no depth, so this also fixes maxDepth as the default bound. The
    // trailing "after" shows that the end tags of dropped elements close nothing that was kept.
    const int depth = OfflineHtmlNesting::maxDepth;
    EXPECT_EQ(OfflineHtmlNesting::flattened(nested),
              QStringLiteral("<div>").repeated(depth) + QStringLiteral("deep") + QStringLiteral("</div>").repeated(depth)
                  + QStringLiteral("after"));

    // Floods of "<" before one ">" open nothing and are each looked at once.
    for (const QString &flood : {QStringLiteral("<").repeated(levels) + QStringLiteral(">"),
                                 QStringLiteral("a < ").repeated(levels) + QStringLiteral("<b>x</b>")}) {
        // Looking for ">" afresh from each "<" of the first flood would take about 300000 * 300000
        // / 2 = 45 billion steps. In the second flood a space follows each "<", so those stay text
        // and the b element at the end is still within the bound.
        EXPECT_EQ(OfflineHtmlNesting::flattened(flood), flood);
    }
}

} // namespace
} // namespace vanto
