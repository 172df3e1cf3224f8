#include "tests/support/PopupMenuDriver.h"

#include <QMenu>
#include <QPoint>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace vanto;

namespace {

// A menu whose step fails fatally: its exec must return by itself. Should it not, the backstop
// closes it a minute later with a second failure, which EXPECT_FATAL_FAILURE does not accept.
void failInsideARunningMenu()
{
    QMenu menu;
    menu.addAction(QStringLiteral("Entry"));
    test::PopupMenuDriver driver([](QMenu &shown) {
        ASSERT_EQ(shown.actions().size(), 2) << "deliberate failure inside the menu";
    });
    QTimer backstop;
    backstop.setSingleShot(true);
    QObject::connect(&backstop, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the menu was still open";
        menu.close();
    });
    backstop.start(60000);
    menu.exec(QPoint(20, 20));
    EXPECT_TRUE(driver.failed());
    EXPECT_FALSE(menu.isVisible());
}

} // namespace

TEST(PopupMenuDriverTest, AFatalFailureInsideARunningMenuEndsItsLoop)
{
    EXPECT_FATAL_FAILURE(failInsideARunningMenu(), "deliberate failure inside the menu");
}

// A step that passes drives the menu as the test means: its entry is chosen from inside exec.
TEST(PopupMenuDriverTest, APassingStepChoosesFromTheRunningMenu)
{
    QMenu menu;
    QAction *entry = menu.addAction(QStringLiteral("Entry"));
    int chosen = 0;
    QObject::connect(entry, &QAction::triggered, [&] { ++chosen; });
    test::PopupMenuDriver driver([&](QMenu &shown) {
        ASSERT_EQ(&shown, &menu);
        entry->trigger();
        shown.close();
    });
    menu.exec(QPoint(20, 20));
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(driver.failed());
}
