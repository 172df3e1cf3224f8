/*
 * Checks what a TooltipDefaultView derives from its TooltipRenderContext: size, drawn edge, border
 * and fill. The tests start from the shared helper's context, change a style value or a flag such
 * as rightToLeft or increasedContrast, and build a new view for the changed context. The results
 * are compared with a plain view's size or with colours taken from the style.
 */
#include "core/Views/TooltipDefaultView.h"

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// The third content argument, the symbol, stays empty so that the symbol test can measure a view
// without one first. The message is long so that halving the width forces a wrap.
TooltipRenderContext contextWith(TooltipStyle style, TooltipEdge edge = TooltipEdge::bottom)
{
    TooltipRenderContext context;
    context.content = TooltipContent("A message that is long enough to wrap when it is narrow", QString("Title"),
                                     std::nullopt, QString("Ctrl+C"));
    context.style = style;
    context.attachmentEdge = edge;
    return context;
}

} // namespace

TEST(TooltipDefaultView, ArrowRoomIsAddedOnTheAttachmentEdgeOnly)
{
    TooltipStyle plain;
    TooltipStyle arrow;
    arrow.showsArrow = true;
    const QSize without = TooltipDefaultView(contextWith(plain)).sizeHint();
    // The arrow's depth of 5 goes to the height for a bottom edge and to the width for a leading
    // one; the other dimension must not change.
    EXPECT_EQ(TooltipDefaultView(contextWith(arrow, TooltipEdge::bottom)).sizeHint(), without + QSize(0, 5));
    EXPECT_EQ(TooltipDefaultView(contextWith(arrow, TooltipEdge::leading)).sizeHint(), without + QSize(5, 0));
    // Narrower than its ideal width, the text wraps and the bubble grows taller.
    const TooltipDefaultView view(contextWith(plain));
    EXPECT_EQ(view.heightForWidth(without.width()), without.height());
    EXPECT_GT(view.heightForWidth(without.width() / 2), without.height());
}

TEST(TooltipDefaultView, RightToLeftMirrorsTheSideEdges)
{
    TooltipStyle arrow;
    arrow.showsArrow = true;
    auto context = contextWith(arrow, TooltipEdge::leading);
    context.rightToLeft = true;
    // Only the side edges swap: leading is drawn as trailing in a right-to-left context, while top
    // stays top.
    EXPECT_EQ(TooltipDefaultView(context).surfaceEdge(), TooltipEdge::trailing);
    context.attachmentEdge = TooltipEdge::top;
    EXPECT_EQ(TooltipDefaultView(context).surfaceEdge(), TooltipEdge::top);
    context.rightToLeft = false;
    context.attachmentEdge = TooltipEdge::leading;
    EXPECT_EQ(TooltipDefaultView(context).surfaceEdge(), TooltipEdge::leading);
}

TEST(TooltipDefaultView, IncreasedContrastStrengthensTheBorder)
{
    TooltipStyle style;
    style.borderWidth = 0;
    auto context = contextWith(style);
    const TooltipDefaultView standard(context);
    EXPECT_EQ(standard.borderWidth(), 0);
    EXPECT_EQ(standard.borderColor(), style.border.bright);
    context.increasedContrast = true;
    const TooltipDefaultView strong(context);
    // Increased contrast overrides even a border width of 0, raising it to 1.5, and swaps the
    // border colour for the foreground at 60% opacity.
    EXPECT_EQ(strong.borderWidth(), 1.5);
    QColor expected = style.foreground.bright;
    expected.setAlphaF(0.6f);
    EXPECT_EQ(strong.borderColor(), expected);
}

TEST(TooltipDefaultView, AMaterialGivesWayToItsFallbackUnderIncreasedContrast)
{
    TooltipStyle style;
    style.background = TooltipBackground::translucent(QColor(255, 255, 255, 100), QColor(250, 250, 250));
    auto context = contextWith(style);
    EXPECT_EQ(TooltipDefaultView(context).fillColor(), QColor(255, 255, 255, 100));
    context.increasedContrast = true;
    EXPECT_EQ(TooltipDefaultView(context).fillColor(), QColor(250, 250, 250));
}

TEST(TooltipDefaultView, ASymbolStandsBeforeTheText)
{
    auto context = contextWith(TooltipStyle());
    const QSize plain = TooltipDefaultView(context).sizeHint();
    context.content.systemImage = SymbolName("checkmark");
    const TooltipDefaultView withSymbol(context);
    // The symbol is a square as high as a line of text. The cast drops the fraction, hence the
    // tolerance of 1 below.
    const int side = int(QFontMetricsF(context.style.font).height());
    EXPECT_NEAR(withSymbol.sizeHint().width(), plain.width() + side + TooltipDefaultView::symbolSpacing, 1);
    context.content.systemImage = SymbolName("no.such.symbol");
    // A name without a symbol takes no room at all, not even the spacing.
    EXPECT_EQ(TooltipDefaultView(context).sizeHint(), plain);
}
