/*
 * Takes the permission notice of the General settings tab through its recovery steps, over a fake
 * platform and a fake clock. The tests change one permission flag, and a change shows only after
 * something reads it: a press on Restart, a refresh of the helper or the building of the tab.
 * Grant asks for the permission and starts the wait for the user's return; the return check and
 * its delay then lead on to the restart offer. Relaunches are counted, not carried out.
 */
#include "app/Views/Settings/AccessibilityPermissionNotice.h"

#include "app/AppKit/AppRestartController.h"
#include "app/Services/paste/PasteHelper.h"
#include "app/Views/Settings/ClipboardHistorySettingsSection.h"
#include "app/Views/Settings/GeneralSettingsTab.h"
#include "core/Services/PermissionRecoveryController.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/FakeTime.h"
#include "tests/support/platform/windows/FakeApplicationWindows.h"

#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;
using namespace vanto::test;
using namespace std::chrono_literals;

namespace {

// The General tab over a paste helper whose permission the test sets, and a restart that only
// counts its relaunches.
struct NoticeWorld {
    NoticeWorld()
    {
        // Set before the helper exists, so that even a read made while it is built finds the
        // permission missing.
        windows.permission = false;
        // The controller gets a function, not a value: it looks at the flag at each call, so a
        // test only has to change the flag. Helper and controller share one clock, so advancing it
        // moves both.
        helper = std::make_unique<PasteHelper>(
            PasteHelper::Environment{&windows, &time, [] { return 0.0; }},
            std::make_unique<PermissionRecoveryController>([this] { return windows.permission; }, time), false);
        restart.historyCount = [] { return 0; };
        restart.prepareCurrentRelaunch = [this] {
            ++relaunches;
            return Result<void, RelaunchError>::success();
        };
        // Agreeing to terminate ends nothing here, so a test can look at the state while the
        // restart is pending.
        restart.terminate = [] { return true; };
    }
    // Kept apart from the constructor, so that a test can change the permission and refresh the
    // helper before the tab is built.
    void open()
    {
        GeneralSettingsTab::Services services;
        services.pasteHelper = helper.get();
        services.restartController = &restart;
        tab = std::make_unique<GeneralSettingsTab>(*h.settings, *h.navigation, services);
    }
    AccessibilityPermissionNotice &notice() const { return *tab->permissionNotice(); }
    // isHidden reads the widget's own state. isVisible would be false for the whole tab, since no
    // test here shows it in a window.
    bool noticeShown() const { return !tab->permissionNotice()->isHidden(); }
    bool restartShown() const { return !notice().restartButton()->isHidden(); }

    CoordinatorHarness h;
    FakeTime time;
    FakeApplicationWindows windows;
    std::unique_ptr<PasteHelper> helper;
    AppRestartController restart;
    int relaunches = 0;
    // Declared last and so destroyed first: it is given bare pointers to the helper and the
    // restart controller, which have to outlive it.
    std::unique_ptr<GeneralSettingsTab> tab;
};

} // namespace

TEST(AccessibilityPermissionNoticeTest, EachRecoveryStepHasItsTextAndRestartShowsOnlyWhenItMayHelp)
{
    NoticeWorld world;
    world.open();
    ASSERT_TRUE(world.noticeShown());
    // The first block of the tab.
    EXPECT_EQ(world.tab->layout()->itemAt(0)->widget(), world.tab->permissionNotice());

    struct Step {
        std::function<void()> act;
        PermissionRecoveryState state;
        QString text;
        bool restart;
    };
    // The steps run in this order on one world, each from the state the one before left. The
    // permission stays missing throughout, so the check ends in the restart offer and the notice
    // never goes.
    const Step steps[] = {
        {[] {}, PermissionRecoveryState::notRequested,
         QStringLiteral("This allows Nimbra Vanto to paste content directly into the active application."), false},
        {[&] { QTest::mouseClick(world.notice().grantButton(), Qt::LeftButton); },
         PermissionRecoveryState::waitingForSettingsReturn,
         QStringLiteral("This X server offers no XTest extension. Enable XTest in the X server, then return here."), false},
        {[&] { world.helper->permissionRecovery().checkAfterSettingsReturn(); }, PermissionRecoveryState::checking,
         QStringLiteral("Checking for the X server's XTest extension…"), false},
        {[&] { world.time.advance(PermissionRecoveryController::returnCheckDelay); },
         PermissionRecoveryState::restartAvailable,
         QStringLiteral("If XTest is now enabled on the X server, restart Nimbra Vanto to use it."),
         true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        step.act();
        EXPECT_EQ(world.helper->permissionRecoveryState(), step.state);
        EXPECT_EQ(world.notice().descriptionLabel()->text(), step.text);
        EXPECT_EQ(AccessibilityPermissionNotice::description(step.state), step.text);
        EXPECT_EQ(world.restartShown(), step.restart);
        EXPECT_TRUE(world.noticeShown());
    }
    // One opening after all four steps: the press on Grant made it, and neither the return check
    // nor its delay added another.
    EXPECT_EQ(world.windows.settingsOpenings, 1);

    // Still missing: Restart App restarts; while that is pending it stays, disabled.
    EXPECT_TRUE(world.notice().restartButton()->isEnabled());
    QTest::mouseClick(world.notice().restartButton(), Qt::LeftButton);
    EXPECT_EQ(world.relaunches, 1);
    EXPECT_TRUE(world.restart.isRestartPending());
    EXPECT_TRUE(world.restartShown());
    EXPECT_FALSE(world.notice().restartButton()->isEnabled());
    EXPECT_TRUE(world.notice().grantButton()->isEnabled());
}

TEST(AccessibilityPermissionNoticeTest, RestartReadsThePermissionFirstAndAGrantedOneNeedsNoRestart)
{
    NoticeWorld world;
    world.open();
    // Request, return and delay, with the permission still missing, lead to the restart offer.
    QTest::mouseClick(world.notice().grantButton(), Qt::LeftButton);
    world.helper->permissionRecovery().checkAfterSettingsReturn();
    world.time.advance(PermissionRecoveryController::returnCheckDelay);
    ASSERT_TRUE(world.restartShown());

    // Granted meanwhile, not read yet: the press reads it, the notice goes and nothing restarts.
    world.windows.permission = true;
    ASSERT_TRUE(world.noticeShown());
    QTest::mouseClick(world.notice().restartButton(), Qt::LeftButton);
    EXPECT_EQ(world.relaunches, 0);
    // The count alone would miss a restart that was begun but not yet prepared.
    EXPECT_FALSE(world.restart.isRestartPending());
    EXPECT_FALSE(world.noticeShown());
}

TEST(AccessibilityPermissionNoticeTest, TheTabReadsThePermissionAgainWhenShown)
{
    // readBefore is what the helper learns from its refresh, now is what the platform says when
    // the tab opens. The notice has to show exactly when now is false.
    struct Case {
        bool readBefore;
        bool now;
        bool shown;
    };
    // What the helper last read does not count: the tab reads again.
    for (const Case c : {Case{false, true, false}, Case{true, false, true}, Case{false, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.readBefore << " -> " << c.now);
        NoticeWorld world;
        world.windows.permission = c.readBefore;
        // Gives the helper the older value before the flag changes, so there is an outdated answer
        // the tab could wrongly use.
        world.helper->refresh();
        world.windows.permission = c.now;
        world.open();
        EXPECT_EQ(world.noticeShown(), c.shown);
        EXPECT_EQ(world.helper->hasPermission(), c.now);
    }

    // Granted while the tab is open: the next read removes it.
    NoticeWorld world;
    world.open();
    ASSERT_TRUE(world.noticeShown());
    world.windows.permission = true;
    // No tab is built again here: the refresh alone has to reach the open notice.
    world.helper->refresh();
    EXPECT_FALSE(world.noticeShown());
}
