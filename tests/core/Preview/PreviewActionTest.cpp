/*
 * Pins the fixed tables behind preview kinds and actions: their raw strings, which actions count
 * as external, and the ordered toolbar for each kind. Raw values are sent through both
 * conversions, so a changed string or a missing case in one direction shows up. The tooltip rule
 * of the action descriptor is checked on its own.
 */
#include "core/Preview/PreviewAction.h"
#include "core/Preview/PreviewActionDescriptor.h"
#include "core/Preview/PreviewKind.h"

#include <gtest/gtest.h>

using namespace vanto;
using A = PreviewAction;

TEST(PreviewKind, RawValuesAreExactAndRoundTrip)
{
    // The count is fixed here so that adding a kind also means revisiting the toolbar expectations
    // below, which have one line per kind.
    EXPECT_EQ(PreviewKinds::allCases.size(), 5u);
    for (auto kind : PreviewKinds::allCases)
        EXPECT_EQ(PreviewKinds::fromRawValue(PreviewKinds::rawValue(kind)), kind);
    EXPECT_EQ(PreviewKinds::fromRawValue("color"), PreviewKind::color);
    // Matching is case-sensitive.
    EXPECT_FALSE(PreviewKinds::fromRawValue("Color"));
    EXPECT_FALSE(PreviewKinds::fromRawValue(""));
}

TEST(PreviewAction, SaveIsAnAliasNotARawValue)
{
    EXPECT_EQ(PreviewActions::allCases.size(), 7u);
    // The alias exists as a constant equal to saveImage, but the string "save" must not parse.
    EXPECT_FALSE(PreviewActions::fromRawValue("save"));
    EXPECT_EQ(PreviewActions::save, A::saveImage);
    for (auto action : PreviewActions::allCases)
        EXPECT_EQ(PreviewActions::fromRawValue(PreviewActions::rawValue(action)), action);
}

TEST(PreviewAction, ExternalActionsAndToolbars)
{
    // One row for each of the seven actions; a new action needs a row of its own here.
    const struct {
        A action;
        bool external;
    } externals[] = {{A::quickView, false}, {A::open, true},     {A::openWith, true},  {A::saveImage, true},
                     {A::revealInFinder, true}, {A::palette, false}, {A::copyColor, false}};
    for (const auto &row : externals)
        EXPECT_EQ(PreviewActions::isExternal(row.action), row.external) << PreviewActions::rawValue(row.action).toStdString();

    // Lists are compared element by element, so the order of the buttons matters as well as their
    // presence.
    EXPECT_EQ(PreviewActions::toolbar(PreviewKind::text), (QList<A>{A::quickView, A::open, A::openWith}));
    EXPECT_EQ(PreviewActions::toolbar(PreviewKind::image), (QList<A>{A::quickView, A::open, A::saveImage}));
    EXPECT_EQ(PreviewActions::toolbar(PreviewKind::file),
              (QList<A>{A::quickView, A::open, A::openWith, A::revealInFinder}));
    EXPECT_EQ(PreviewActions::toolbar(PreviewKind::link), (QList<A>{A::open}));
    EXPECT_EQ(PreviewActions::toolbar(PreviewKind::color), (QList<A>{A::copyColor}));
    EXPECT_EQ(PreviewActions::symbol(A::open), PreviewActions::symbol(A::openWith));
}

TEST(PreviewActionDescriptor, TooltipPrefersTheReasonEvenWhenEnabled)
{
    PreviewActionDescriptor plain{A::open, "Open", true, std::nullopt};
    PreviewActionDescriptor noted{A::open, "Open", true, QString("Opens in the browser")};
    EXPECT_EQ(plain.tooltip(), "Open");
    EXPECT_EQ(noted.tooltip(), "Opens in the browser");
}
