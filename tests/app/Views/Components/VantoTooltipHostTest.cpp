/*
 * Checks the style and settings that the app's tooltip host offers to the controls beneath its
 * root widget. Each test builds real settings over fake services, then finds the host by resolving
 * from a child control, the way a tooltip's anchor would reach it. Changes to text size or theme
 * are made through the settings and read back from the host's style, and the last test compares an
 * anchor with its own style to one without.
 */
#include "app/Views/Components/VantoTooltipHost.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Views/DesignTokens.h"
#include "core/Views/TooltipAnchor.h"
#include "core/Views/TooltipCoordinator.h"
#include "core/Views/TooltipHost.h"
#include "core/Views/ViewAppearance.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/FakeTime.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/login/FakeLoginItemService.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// Member order matters here. The settings hold pointers to the fakes above them, and the host
// refers to the settings. Members are destroyed from last to first, so root deletes the host and
// the control before the settings go, and the settings go before the fakes.
class VantoTooltipHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppSettings::Services services;
        services.launchAtLogin = &manager;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        // Answers success for any key and modifiers, so no hot key is asked of the system.
        services.canRegisterHotKey = [](std::uint32_t, std::uint32_t) { return HotKeyResult::success(); };
        settings = std::make_unique<AppSettings>(defaults, false, QString(), std::move(services));
        control = new QWidget(&root);
        // Both widgets are children of root, which owns and deletes them; the raw pointers are for
        // access.
        host = new VantoTooltipHost(*settings, &root);
    }

    // Resolves again on each call, so a test sees the style as it is after its latest change.
    TooltipStyle hostStyle() const { return TooltipHost::resolve(control).host->style; }

    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    LaunchAtLoginManager manager{loginItem};
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    std::unique_ptr<AppSettings> settings;
    QWidget root;
    QWidget *control = nullptr;
    VantoTooltipHost *host = nullptr;
};

} // namespace

TEST_F(VantoTooltipHostTest, FontsFollowTheTextSize)
{
    struct Case {
        const char *scale;
        int pixels;
    };
    // Tiny is not one of the other four size names and gives the same 12 pixels as Normal.
    for (const Case &c : {Case{"Small", 11}, Case{"Normal", 12}, Case{"Large", 14}, Case{"Huge", 16}, Case{"Tiny", 12}}) {
        settings->setFontSizeScale(c.scale);
        EXPECT_EQ(hostStyle().font.pixelSize(), c.pixels) << c.scale;
        EXPECT_EQ(hostStyle().titleFont.pixelSize(), c.pixels) << c.scale;
        EXPECT_EQ(hostStyle().titleFont.weight(), QFont::DemiBold);
    }
}

TEST_F(VantoTooltipHostTest, StyleAndConfigurationFromTheTokens)
{
    const TooltipStyle style = hostStyle();
    EXPECT_EQ(style.foreground, DesignTokens::hudPrimaryText());
    EXPECT_EQ(style.secondary, DesignTokens::hudSecondaryText());
    EXPECT_EQ(style.background.kind, TooltipBackground::Kind::color);
    EXPECT_EQ(style.background.color, DesignTokens::hudSurface());
    EXPECT_EQ(style.border, DesignTokens::hudBorder());
    // A plain TooltipStyle has no arrow, so this value comes from the host. The last test relies
    // on that difference.
    EXPECT_TRUE(style.showsArrow);
    EXPECT_EQ(style.arrowSize, QSizeF(12, 6));
    EXPECT_EQ(style.arrowCornerRadius, 1.5);
    // The rest keeps the defaults.
    EXPECT_EQ(style.borderWidth, 1);
    EXPECT_EQ(style.cornerRadius, 7);
    EXPECT_EQ(style.contentInset(), 10);
    // Compared with a default-made configuration: the host changes the style and leaves the
    // configuration alone.
    EXPECT_EQ(TooltipHost::resolve(control).host->configuration, TooltipConfiguration());
    EXPECT_TRUE(TooltipHost::resolve(control).scopeEnabled);
    EXPECT_EQ(control->locale().name(), QLocale("en").name());
}

TEST_F(VantoTooltipHostTest, TheThemeChoosesTheTokenVariants)
{
    struct Case {
        const char *theme;
        bool systemDark;
        bool dark;
    };
    // The dark and light themes are paired with the opposite system setting, which shows that they
    // override it. The system theme appears with both settings and follows each.
    const Case cases[] = {
        {"dark", false, true}, {"system", true, true}, {"light", true, false}, {"system", false, false},
    };
    for (const Case &c : cases) {
        system.setDark(c.systemDark);
        settings->setThemeAppearance(c.theme);
        EXPECT_EQ(ViewAppearance::isDark(control), c.dark) << c.theme << " " << c.systemDark;
        // Resolving against the control picks the variant by that widget's appearance, so this
        // also checks that the theme reaches the children of root.
        EXPECT_EQ(hostStyle().foreground.resolved(control), c.dark ? DesignTokens::hudPrimaryText().dark
                                                                  : DesignTokens::hudPrimaryText().bright);
    }
}

TEST_F(VantoTooltipHostTest, AControlsOwnStyleIsKept)
{
    test::FakeTime time;
    // A coordinator of its own on fake time keeps this test away from shared tooltip state and
    // real timers.
    TooltipCoordinator coordinator(makeTooltipScheduler(time));
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent("Own");
    // An explicit style, though it holds nothing but defaults, still counts as the control's own.
    // Its missing arrow must not be replaced by the host's.
    attachment.style = TooltipStyle();
    TooltipAnchor *own = corvoTooltip(control, attachment, &coordinator);
    EXPECT_FALSE(own->payload()->style.showsArrow);
    // With no style set the attachment falls back to the host's, which shows the arrow. A second
    // widget is used so that the first anchor has no part in the result.
    attachment.style.reset();
    auto *plain = new QWidget(&root);
    EXPECT_TRUE(corvoTooltip(plain, attachment, &coordinator)->payload()->style.showsArrow);
}
