/*
 * Checks how the history memory limit is changed from the General tab. A choice in the limit menu
 * applies at once when nothing has to go, asks with the number of removals when something does,
 * and shows a failure when pinned and hidden items alone exceed the limit. Delete plans again
 * before it removes anything, because the history may have changed while the question was open.
 * The manager's modal flag is up while a question or a failure is open, and cancelling, deleting,
 * dismissing and leaving the tab have to lower it.
 */
#include "app/Views/Settings/GeneralSettingsTab.h"

#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/Settings/ClipboardHistorySettingsSection.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/Wait.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace vanto;
using namespace vanto::test;

namespace {

// A history of large texts under a 256 MB limit, so that 64 MB removes some of them.
struct LimitWorld {
    explicit LimitWorld(int texts = 6)
        : h(qint64(256) << 20)
    {
        // The settings count in megabytes, the harness above in bytes (256 << 20 is 268,435,456),
        // and both have to start at the same limit. At 12 MB a text the usual six make 72 MB,
        // which fits.
        h.settings->saveHistoryMemoryLimit(256);
        for (int i = 0; i < texts; ++i)
            add();
        open();
    }
    // A text of 12 M characters, newer than those before, put in the store as a capture puts it
    // (through the coordinator it takes seconds each).
    void add()
    {
        const int n = added++;
        // 12 << 20 is 12,582,912 characters. Each text repeats a letter of its own, so no two
        // items have the same content.
        const QString text(12 << 20, QChar(u'a' + n));
        const ClipboardItem item(QUuid::createUuid(), ClipboardItemType::text, text, std::nullopt,
                                 QStringLiteral("limit-test-%1").arg(n), start.addSecs(n), text.size() * 2, false,
                                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 false, std::nullopt);
        EXPECT_TRUE(h.store->saveOrUpdate(item));
    }
    // Also replaces an open tab, which the popover test uses to get a new one for each text size.
    // The modal flag goes to the harness's manager, where the tests read it.
    void open()
    {
        GeneralSettingsTab::Services services;
        services.coordinator = &h.coordinator();
        services.setModalPresented = [this](bool presented) { h.manager->setModalPresented(presented); };
        tab = std::make_unique<GeneralSettingsTab>(*h.settings, *h.navigation, services);
    }
    ClipboardHistorySettingsSection &section() const { return *tab->historySection(); }
    // Finds the entry by its data, the size in megabytes, and triggers it as a click would. A size
    // that the menu does not offer does nothing and gives no failure.
    void choose(int mb) const
    {
        for (QAction *item : section().memoryLimitButton()->menu()->actions())
            if (item->data().toInt() == mb)
                item->trigger();
    }
    // Asks the store for the plan without carrying it out, so a test can learn the expected count
    // before it chooses. Six texts under 64 MB give 1: 72 MB less one text is 60 MB.
    qint64 removals(int mb) const { return h.store->limitChangePlan(qint64(mb) << 20).value().removalCount; }
    // The question's message and destructive button, or nothing while none is shown.
    std::optional<std::pair<QString, QString>> question() const
    {
        QMessageBox *box = section().limitConfirmation();
        if (!box)
            return std::nullopt;
        // Whichever button is not Cancel counts as the destructive one, so its text can be
        // compared and not merely searched for.
        for (QAbstractButton *button : box->buttons())
            if (button->text() != QStringLiteral("Cancel"))
                return std::pair(box->text(), button->text());
        return std::nullopt;
    }
    static std::pair<QString, QString> asking(qint64 n)
    {
        return {QStringLiteral("This removes %1 oldest unpinned and unhidden items. Pinned and hidden items are "
                               "preserved.")
                    .arg(n),
                QStringLiteral("Delete %1 items").arg(n)};
    }
    void answerDelete() const { answer(false); }
    void answerCancel() const { answer(true); }
    // Needs an open question, as the box is used without a check. The comparison picks Cancel when
    // cancel is true and the other button when it is false. Returning right after the click keeps
    // the loop off a box that the click may have closed.
    void answer(bool cancel) const
    {
        for (QAbstractButton *button : section().limitConfirmation()->buttons())
            if ((button->text() == QStringLiteral("Cancel")) == cancel) {
                button->click();
                return;
            }
    }
    // The sizes the limit menu ticks.
    QList<int> ticked() const
    {
        // A list and not a single size, so that two ticks, or none, show up as a difference.
        QList<int> sizes;
        for (QAction *item : section().memoryLimitButton()->menu()->actions())
            if (item->isChecked())
                sizes << item->data().toInt();
        return sizes;
    }

    CoordinatorHarness h;
    // A day back, so that the seconds added for each text keep them in order and still in the
    // past.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    int added = 0;
    // Uses the harness's settings, navigation and coordinator, so it is declared after h and
    // destroyed before it.
    std::unique_ptr<GeneralSettingsTab> tab;
};

} // namespace

TEST(MemoryLimitFlowTest, TheSameOrALargerLimitAppliesWithoutAQuestionAndALowerOneAsksWithItsCount)
{
    LimitWorld world;
    const size_t count = world.h.stored().size();
    ASSERT_EQ(count, 6u);
    EXPECT_EQ(world.section().memoryLimitButton()->text(), QStringLiteral("256 MB"));

    // The size in force: nothing asked, applied again.
    world.choose(256);
    EXPECT_FALSE(world.section().limitConfirmation());
    EXPECT_EQ(world.h.settings->historyMemoryLimitMB(), 256);

    const qint64 n = world.removals(64);
    ASSERT_GE(n, 1);
    world.choose(64);
    // The question is there as soon as the choice returns, so this needs no wait; its closing
    // does.
    QMessageBox *question = world.section().limitConfirmation();
    ASSERT_TRUE(question);
    EXPECT_TRUE(world.h.manager->isModalPresented());
    EXPECT_EQ(question->text(), QStringLiteral("This removes %1 oldest unpinned and unhidden items. Pinned and hidden "
                                               "items are preserved.")
                                    .arg(n));
    QAbstractButton *remove = nullptr;
    QAbstractButton *cancel = nullptr;
    // Sorts the buttons into the two pointers by their text. If one of them is missing, its
    // pointer stays null and the check below fails.
    for (QAbstractButton *button : question->buttons())
        (button->text() == QStringLiteral("Cancel") ? cancel : remove) = button;
    ASSERT_TRUE(remove && cancel);
    EXPECT_EQ(remove->text(), QStringLiteral("Delete %1 items").arg(n));
    // Nothing changes until the user answers.
    EXPECT_EQ(world.h.defaults.integer(AppSettings::historyMemoryLimitKey), 256);

    cancel->click();
    EXPECT_TRUE(waitUntil([&] { return !world.section().limitConfirmation(); }, 5000));
    EXPECT_FALSE(world.h.manager->isModalPresented());
    EXPECT_EQ(world.h.stored().size(), count);
    EXPECT_EQ(world.h.settings->historyMemoryLimitMB(), 256);

    world.choose(64);
    // The second choice opens a new question, so the pointer to the first must not be used again.
    question = world.section().limitConfirmation();
    ASSERT_TRUE(question);
    for (QAbstractButton *button : question->buttons())
        if (button->text() != QStringLiteral("Cancel"))
            button->click();
    // The removal may end after the click has returned, so wait for the history to shrink, with
    // one removal from 6 to 5, before reading the limit, the flag and the label.
    EXPECT_TRUE(waitUntil([&] { return world.h.stored().size() == count - size_t(n); }, 5000));
    EXPECT_EQ(world.h.defaults.integer(AppSettings::historyMemoryLimitKey), 64);
    EXPECT_FALSE(world.h.manager->isModalPresented());
    EXPECT_EQ(world.section().memoryLimitButton()->text(), QStringLiteral("64 MB"));

    // Raising never asks.
    world.choose(128);
    EXPECT_FALSE(world.section().limitConfirmation());
    EXPECT_EQ(world.h.settings->historyMemoryLimitMB(), 128);
}

// A click ticks the item it lands on: the tick has to come back to the size in force, whatever
// the answer, and never stand on two sizes.
TEST(MemoryLimitFlowTest, TheMenuTicksTheSizeInForceAlone)
{
    LimitWorld world;
    struct Step {
        const char *what;
        std::function<void()> act;
        QList<int> ticked;
    };
    // The steps build on each other in one world, so their order matters. Choosing the size in
    // force is a case of its own because triggering a ticked entry can clear its tick.
    const Step steps[] = {
        {"at the start", [] {}, {256}},
        {"while asking about 64 MB", [&] { world.choose(64); }, {256}},
        {"after Cancel",
         [&] {
             world.answerCancel();
             EXPECT_TRUE(waitUntil([&] { return !world.section().limitConfirmation(); }, 5000));
         },
         {256}},
        {"after choosing the size in force", [&] { world.choose(256); }, {256}},
        {"after Delete",
         [&] {
             world.choose(64);
             world.answerDelete();
             // The lower limit may be applied after the press on Delete has returned, and until
             // then the tick still belongs to 256.
             EXPECT_TRUE(waitUntil([&] { return world.h.settings->historyMemoryLimitMB() == 64; }, 5000));
         },
         {64}},
        {"after raising to 128 MB", [&] { world.choose(128); }, {128}},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(world.ticked(), step.ticked) << step.what;
    }
}

TEST(MemoryLimitFlowTest, LeavingTheTabClosesTheQuestionAndLowersTheModalFlag)
{
    LimitWorld world;
    world.choose(64);
    ASSERT_TRUE(world.section().limitConfirmation());
    ASSERT_TRUE(world.h.manager->isModalPresented());
    // Nobody answers the question here: teardown itself has to close it, and at once, as the
    // checks below do not wait. It counts as a refusal, so history and limit stay as they were.
    world.tab->teardown();
    EXPECT_FALSE(world.section().limitConfirmation());
    EXPECT_FALSE(world.h.manager->isModalPresented());
    EXPECT_EQ(world.h.stored().size(), 6u);
    EXPECT_EQ(world.h.settings->historyMemoryLimitMB(), 256);
}

TEST(MemoryLimitFlowTest, PinnedAndHiddenItemsTooLargeForTheLimitGiveTheFailureWithoutAQuestion)
{
    LimitWorld world(6);
    const std::vector<ClipboardItem> items = world.h.stored();
    // Odd places are pinned and even ones hidden, three of each. None of the six may be removed
    // then, and their 72 MB stay above the 64 MB chosen below.
    for (size_t i = 0; i < items.size(); ++i)
        ASSERT_TRUE(i % 2 ? world.h.store->togglePin(items[i].id()) : world.h.store->updateItemHidden(items[i].id(), true));
    world.choose(64);
    EXPECT_FALSE(world.section().limitConfirmation());
    QMessageBox *failure = world.section().limitFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), QStringLiteral("Pinned and hidden items exceed the selected limit. Your limit and history "
                                              "have not been changed."));
    EXPECT_TRUE(world.h.manager->isModalPresented());
    EXPECT_EQ(world.h.stored().size(), 6u);
    EXPECT_EQ(world.h.settings->historyMemoryLimitMB(), 256);
    // The setting in use and the stored value are checked separately, since a refused limit must
    // reach neither.
    EXPECT_EQ(world.h.defaults.integer(AppSettings::historyMemoryLimitKey), 256);
    // The failure holds the modal flag just as a question does, so dismissing it has to lower the
    // flag.
    failure->buttons().first()->click();
    EXPECT_TRUE(waitUntil([&] { return !world.section().limitFailure(); }, 5000));
    EXPECT_FALSE(world.h.manager->isModalPresented());
}

// Six texts of 12 MB: lowering to 64 MB removes exactly one.
TEST(MemoryLimitFlowTest, ANewItemBeforeDeletePlansAgainAndAsksAgainWithTheNewCount)
{
    LimitWorld world(6);
    ASSERT_EQ(world.removals(64), 1);
    world.choose(64);
    EXPECT_EQ(world.question(), LimitWorld::asking(1)) << "the same wording for one item";

    // Goes straight into the store while the question is open, so the number it shows is out of
    // date: 7 texts make 84 MB, and two have to go to reach 60 MB.
    world.add();
    ASSERT_EQ(world.removals(64), 2);
    world.answerDelete();
    // Waits for the new wording and not just for a box, since the first question could still be
    // there.
    ASSERT_TRUE(waitUntil([&] { return world.question() == LimitWorld::asking(2); }, 5000));
    EXPECT_EQ(world.h.stored().size(), 7u) << "nothing removed on the stale plan";
    EXPECT_EQ(world.h.defaults.integer(AppSettings::historyMemoryLimitKey), 256);
    // The flag has to stay up from one question to the next, as the user has not settled the
    // matter yet.
    EXPECT_TRUE(world.h.manager->isModalPresented());

    world.answerDelete();
    // The history has not changed since the second question, so Delete now removes its two: 7 less
    // 2 is 5.
    EXPECT_TRUE(waitUntil([&] { return world.h.stored().size() == 5u; }, 5000));
    EXPECT_EQ(world.h.defaults.integer(AppSettings::historyMemoryLimitKey), 64);
    EXPECT_FALSE(world.section().limitConfirmation());
    EXPECT_FALSE(world.h.manager->isModalPresented());
}

TEST(MemoryLimitFlowTest, AChangeBeforeDeleteThatLeavesNothingToRemoveAppliesWithoutAnotherQuestion)
{
    LimitWorld world(6);
    world.choose(64);
    ASSERT_EQ(world.question(), LimitWorld::asking(1));
    // Five texts make 60 MB, which fits under 64 MB, so the open question now announces a removal
    // that is no longer needed.
    world.h.store->deleteItem(world.h.stored().front().id());
    ASSERT_EQ(world.removals(64), 0);
    world.answerDelete();
    // Waits for the stored limit, because the history does not shrink here and could not tell when
    // the change is done.
    EXPECT_TRUE(waitUntil([&] { return world.h.defaults.integer(AppSettings::historyMemoryLimitKey) == 64; }, 5000));
    EXPECT_FALSE(world.section().limitConfirmation());
    EXPECT_EQ(world.h.stored().size(), 5u);
    EXPECT_FALSE(world.h.manager->isModalPresented());
}

TEST(MemoryLimitFlowTest, TheMemoryPopoverWidensWithTheTextSize)
{
    // The popover's width does not need a history, so the world starts without the large texts.
    LimitWorld world(0);
    struct Case {
        const char *size;
        int width;
    };
    // Small keeps the 320 of Normal instead of getting narrower. Above that the width grows by 32
    // with each size, to 352 and then 384.
    for (const Case c : {Case{"Small", 320}, Case{"Normal", 320}, Case{"Large", 352}, Case{"Huge", 384}}) {
        SCOPED_TRACE(c.size);
        world.h.settings->setFontSizeScale(QString::fromLatin1(c.size));
        // A new tab for each size, so the width is measured on a popover that belongs to a tab
        // built with that size.
        world.open();
        world.section().setMemoryInfoShown(true);
        EXPECT_EQ(world.section().memoryInfoPopover()->width(), c.width);
        // Closed again before the next round replaces the tab.
        world.section().setMemoryInfoShown(false);
    }
}
