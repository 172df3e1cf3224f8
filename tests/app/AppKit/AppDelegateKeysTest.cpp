#include "tests/app/AppKit/AppShellTestWorld.h"

#include "app/AppKit/HistoryPanel.h"
#include "tests/support/PanelOnFakes.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace vanto;
using test::AppShellTestWorld;
using Decision = QuitConfirmationController::Decision;

// The application-wide Quit acts in the panel as it does in the preview window: Ctrl+Q starts
// the quit, whose question comes up as the history holds an item; answered with Quit, the
// program ends.
TEST(AppDelegateKeysTest, CtrlQInThePanelStartsTheQuit)
{
    test::PanelOnFakes program;
    HistoryPanel &panel = program.panel();
    AppShellTestWorld world;
    AppDelegate::Services services = world.services();
    services.getHistoryPanel = [&panel]() -> HistoryPanelControl * { return &panel; };
    world.delegate = std::make_unique<AppDelegate>(services);
    world.delegate->applicationDidFinishLaunching();
    world.addItem(QStringLiteral("kept"));
    int questions = 0;
    Decision answer;
    world.delegate->quitConfirmation().presentConfirmation = [&] {
        ++questions;
        return answer;
    };

    panel.showPanel(false, PanelAnchor::statusItem(QRectF(600, 880, 24, 24)));
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible(); }));
    panel.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &panel; }));
    QWidget *focus = panel.focusWidget() ? panel.focusWidget() : &panel;

    QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(world.delegate->hasTerminated());

    answer = Decision{true, false};
    QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(world.delegate->hasTerminated());
    EXPECT_EQ(world.journal.count(QStringLiteral("exit")), 1);
}
