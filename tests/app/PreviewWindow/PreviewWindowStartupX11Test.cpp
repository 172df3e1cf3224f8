/*
 * Drives the launched application in-process on a test X display, from a clipboard copy to program
 * exit. A real xclip copy has to reach the history first, because the item found there supplies
 * the actions menu, and the menu opens the editor window. The edit made in that window is what
 * gives the tray's quit something to ask about. Each stage polls for up to 30 seconds before the
 * next one uses its result, so the steps can't be reordered.
 */
#include "app/AppKit/ActionsMenuController.h"
#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/MenuBarController.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "core/TextEditor/TextEditorSession.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Preview/PreviewWindowContent.h"
#include "core/TextEditor/CodeEditorView.h"
#include "tests/support/PopupMenuDriver.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vanto;

// The program's own wiring: Quick View from an item's actions menu opens the editor, and the
// tray's Quit asks about the edits; Cancel keeps the program running. One test: the wired
// services are process-wide.
TEST(PreviewWindowStartupX11Test, QuickViewOpensTheEditorAndQuitAsksAboutItsEdits)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);
    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    AppDelegate &delegate = program.launch();
    ClipboardManager &manager = program.manager();
    // Answers the quit confirmation in code, so the only dialog left to click is the sheet on the
    // preview window.
    delegate.quitConfirmation().presentConfirmation = [] { return QuitConfirmationController::Decision{true, false}; };

    // X11 selections are served by the client that owns them, so the handle stays in scope while
    // the program reads the text.
    auto owner = display->copyWithXclip("copied with xclip");
    ASSERT_TRUE(owner);
    std::optional<ClipboardItem> copied;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (const ClipboardItem &item : manager.items()) {
                if (item.textContent() == QStringLiteral("copied with xclip"))
                    copied = item;
            }
            return copied.has_value();
        },
        30000));

    // Previews are allowed once the history panel has checked the history lock (it opens at launch).
    ASSERT_TRUE(test::waitUntil([&] { return manager.previewAccess(); }, 30000));
    std::unique_ptr<QMenu> menu(ActionsMenuController::shared().makeMenu(*copied));
    QAction *quickView = test::menuAction(menu.get(), QStringLiteral("Quick View"));
    ASSERT_TRUE(quickView);
    quickView->trigger();
    PreviewWindowController *window = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The cast gives null both when no window exists yet and when it is of another type,
            // and either way the poll goes on. windowHandle() can be null until the native window
            // is created, so it is tested before isExposed().
            window = dynamic_cast<PreviewWindowController *>(manager.previewWindow());
            return window && window->window()->isVisible() && window->window()->windowHandle()
                && window->window()->windowHandle()->isExposed();
        },
        30000));
    ASSERT_TRUE(window->textEditor());
    EXPECT_TRUE(qobject_cast<CodeEditorView *>(window->content()->view()));

    window->textEditor()->replaceText(QStringLiteral("copied with xclip, edited"));
    ASSERT_TRUE(window->hasUnexportedChanges());
    {
        std::unique_ptr<QMenu> tray(MenuBarController::shared().buildMenu());
        QAction *quit = test::menuAction(tray.get(), QStringLiteral("Quit Nimbra Vanto"));
        ASSERT_TRUE(quit);
        // trigger() has to return while the question is still open, since Cancel is clicked
        // further down on this same thread.
        quit->trigger();
    }
    ASSERT_TRUE(test::waitUntil([&] { return window->sheet() && window->sheet()->isVisible(); }, 30000));
    QAbstractButton *cancel = nullptr;
    for (QAbstractButton *button : window->sheet()->buttons()) {
        // The comparison is exact, so a label with a mnemonic, such as "&Cancel", would leave
        // cancel null.
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    }
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(test::waitUntil([&] { return !window->pendingPrompt(); }, 30000));
    // Checked only once the prompt is gone, as a count of 0 would prove nothing while the question
    // was still pending.
    EXPECT_EQ(program.exits(), 0);
    EXPECT_TRUE(manager.monitor().isStarted());
    EXPECT_EQ(window->ownerID(), copied->id());
    EXPECT_TRUE(window->hasUnexportedChanges());

    // Ending for real: the edits go, the program ends.
    window->forceClose(std::nullopt);
    delegate.terminate();
    // Read without polling, so terminate() must have recorded the exit by the time it returns.
    EXPECT_EQ(program.exits(), 1);
}
