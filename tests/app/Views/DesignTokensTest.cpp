/*
 * Checks the colour tokens by value and by how a widget picks between their dark and bright
 * variants. The first test resolves each token with a plain flag and compares it with fixed
 * colours; the second resolves against a control, where the nearest ancestor with an appearance
 * decides. Tokens are shared objects, so changing an appearance or a parent changes which variant
 * is read, not the token.
 */
#include "app/Views/DesignTokens.h"
#include "core/Views/ViewAppearance.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace vanto;

TEST(DesignTokens, ValuesInBothVariants)
{
    struct Case {
        const char *name;
        // A reference, so the loop resolves the shared token itself and not a copy of it.
        const DynamicColor &token;
        QColor dark;
        QColor bright;
    };
    const Case cases[] = {
        {"hudBackground", DesignTokens::hudBackground(), QColor(32, 35, 41), QColor(247, 248, 250)},
        {"hudSurface", DesignTokens::hudSurface(), QColor(41, 45, 53), QColor(255, 255, 255)},
        {"hudHover", DesignTokens::hudHover(), QColor(55, 61, 73), QColor(235, 241, 250)},
        {"hudAccent", DesignTokens::hudAccent(), QColor(52, 120, 246), QColor(35, 102, 232)},
        {"hudPrimaryText", DesignTokens::hudPrimaryText(), QColor(237, 241, 247), QColor(32, 37, 47)},
        {"hudSecondaryText", DesignTokens::hudSecondaryText(), QColor(162, 170, 184), QColor(94, 103, 119)},
        {"hudSecurity", DesignTokens::hudSecurity(), QColor(242, 184, 75), QColor(148, 97, 22)},
        {"hudDestructive", DesignTokens::hudDestructive(), QColor(240, 100, 100), QColor(198, 63, 63)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // rgba() includes the alpha, and the expected colours are built without one, so this also
        // requires the tokens to be opaque.
        EXPECT_EQ(c.token.resolved(true).rgba(), c.dark.rgba());
        EXPECT_EQ(c.token.resolved(false).rgba(), c.bright.rgba());
        EXPECT_EQ(c.token.resolved(true).spec(), QColor::Rgb); // sRGB components
    }
    const QColor darkBorder = DesignTokens::hudBorder().resolved(true);
    const QColor brightBorder = DesignTokens::hudBorder().resolved(false);
    EXPECT_EQ(darkBorder.rgb(), QColor(255, 255, 255).rgb());
    // The tolerance is finer than an 8-bit step. Alpha 0.10 stored as 26 of 255 would be 0.10196,
    // off by about 0.002, and would fail.
    EXPECT_NEAR(darkBorder.alphaF(), 0.10, 1e-4);
    EXPECT_EQ(brightBorder.rgb(), QColor(0, 0, 0).rgb());
    EXPECT_NEAR(brightBorder.alphaF(), 0.08, 1e-4);
    // The same shared token every time.
    EXPECT_EQ(&DesignTokens::hudAccent(), &DesignTokens::hudAccent());
    EXPECT_EQ(DesignSystem::backgroundDark(), DesignTokens::hudBackground().dark);
    EXPECT_EQ(DesignSystem::backgroundLight(), DesignTokens::hudBackground().bright);
}

TEST(DesignTokens, TheWindowChoosesTheVariantWhenPainting)
{
    QWidget window;
    auto *inner = new QWidget(&window);
    // Three levels deep, so a setting on the window has to pass through inner to reach the
    // control.
    auto *control = new QWidget(inner);
    // No appearance set anywhere: bright.
    EXPECT_EQ(DesignTokens::hudBorder().resolved(control), DesignTokens::hudBorder().bright);
    ViewAppearance::set(&window, true);
    EXPECT_EQ(DesignTokens::hudBorder().resolved(control), DesignTokens::hudBorder().dark);
    // A nearer setting wins; moving the control elsewhere changes the variant, not the token.
    ViewAppearance::set(inner, false);
    EXPECT_EQ(DesignTokens::hudBorder().resolved(control), DesignTokens::hudBorder().bright);
    QWidget brightWindow;
    // The control leaves both earlier settings behind and now takes its variant, and its
    // ownership, from the new parent.
    control->setParent(&brightWindow);
    ViewAppearance::set(&brightWindow, true);
    EXPECT_EQ(DesignTokens::hudSurface().resolved(control), DesignTokens::hudSurface().dark);
    // Null removes the setting instead of choosing bright. With none left among the ancestors, the
    // bright default applies.
    ViewAppearance::set(&brightWindow, std::nullopt);
    EXPECT_EQ(DesignTokens::hudSurface().resolved(control), DesignTokens::hudSurface().bright);
}
