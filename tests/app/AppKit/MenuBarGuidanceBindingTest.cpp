/*
 * Checks that the guidance ring on the tray icon follows five inputs held by separate objects: the
 * current tip, the authorized session, the view mode, a modal and an item preview. GuidanceWorld
 * builds these objects, joins them to the controller through the binding, and moves them to a
 * wanted state in set(). The ring is read back from the controller, so the test covers the whole
 * path from a changed input through the binding to the highlight.
 */
#include "app/AppKit/MenuBarGuidanceBinding.h"

#include "app/AppKit/MenuBarController.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "core/Services/GettingStartedController.h"
#include "tests/app/AppKit/MenuBarTestSupport.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;
using namespace vanto::test;

namespace {

ClipboardItem capturedItem(CoordinatorHarness &h)
{
    EXPECT_TRUE(h.capture(CapturedClipboardPayload::Text{QStringLiteral("previewed")}));
    return h.stored().front();
}

// The ring's five inputs as the program holds them, each set through its own object.
struct GuidanceWorld {
    // Members are built in the order they are declared, so h must stay above access and item,
    // which are made from it. The binding comes last, when everything it refers to exists.
    GuidanceWorld()
        : item(capturedItem(h))
    {
        binding = new MenuBarGuidanceBinding(bar.controller, h.settings->gettingStarted(), access, *h.navigation,
                                             h.manager->viewModel());
    }

    void set(std::optional<GettingStartedTip> tip, bool authorized, bool settingsMode, bool modal, bool preview)
    {
        GettingStartedController &tips = h.settings->gettingStarted();
        // Starting over lets a row return to the tray tip after an earlier row went past it. The
        // wanted tip must be one that advance() reaches, or the loop below does not end.
        tips.restart();
        if (!tip)
            tips.dismiss();
        else
            while (tips.currentTip() != tip)
                tips.advance();
        if (authorized)
            access.requestAccess([](bool) {});
        else
            access.endSession();
        h.navigation->setMode(settingsMode ? MainViewMode::settings(SettingsCategory::general) : MainViewMode::clipboard());
        h.manager->viewModel().setModalPresented(modal);
        if (preview)
            h.navigation->showItemPreview(item.id(), [this](const QUuid &) { return std::optional<ClipboardItem>(item); });
        else
            h.navigation->dismissFullImage();
    }

    CoordinatorHarness h;
    MenuBarHarness bar;
    ClipboardHistoryAccessController access{[] { return false; }, h.authenticator};
    ClipboardItem item;
    MenuBarGuidanceBinding *binding = nullptr;
};

} // namespace

TEST(MenuBarGuidanceBindingTest, TheRingIsOnExactlyWhileTheTrayTipIsCurrentOnTheAuthorizedListWithNothingInFront)
{
    GuidanceWorld world;
    struct Case {
        const char *name;
        std::optional<GettingStartedTip> tip;
        bool authorized, settingsMode, modal, preview;
        bool ring;
    };
    // The rows run on one world, so each also tests the change from the row before. The last
    // repeats the first to show that the ring comes back.
    const Case cases[] = {
        {"tray tip on the list", GettingStartedTip::menuBar, true, false, false, false, true},
        {"a later tip", GettingStartedTip::paste, true, false, false, false, false},
        {"tips finished", std::nullopt, true, false, false, false, false},
        {"session ended", GettingStartedTip::menuBar, false, false, false, false, false},
        {"settings shown", GettingStartedTip::menuBar, true, true, false, false, false},
        {"an alert is up", GettingStartedTip::menuBar, true, false, true, false, false},
        {"an item previewed", GettingStartedTip::menuBar, true, false, false, true, false},
        {"back on the list", GettingStartedTip::menuBar, true, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.set(c.tip, c.authorized, c.settingsMode, c.modal, c.preview);
        // A row expecting no ring could pass for the wrong reason if set() had not taken effect,
        // so these inputs are checked first.
        ASSERT_EQ(world.access.isSessionAuthorized(), c.authorized);
        ASSERT_EQ(world.h.navigation->hasPreview(), c.preview);
        EXPECT_EQ(world.bar.controller.isGuidanceHighlighted(), c.ring);
    }

    // Each input alone turns it off and on again.
    world.h.navigation->setMode(MainViewMode::settings(SettingsCategory::general));
    EXPECT_FALSE(world.bar.controller.isGuidanceHighlighted());
    world.h.navigation->returnToClipboard();
    EXPECT_TRUE(world.bar.controller.isGuidanceHighlighted());
    world.h.settings->gettingStarted().advance();
    EXPECT_FALSE(world.bar.controller.isGuidanceHighlighted());
    world.h.settings->gettingStarted().restart();
    EXPECT_TRUE(world.bar.controller.isGuidanceHighlighted());
}
