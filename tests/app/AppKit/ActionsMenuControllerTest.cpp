/*
 * Drives the item actions menu against an in-memory clipboard world: it checks which entries a
 * menu holds, what each one does to history, pasteboard and panel, and how the open menu handles
 * keys. Most tests build a menu, trigger one entry by its title and read the effect from the
 * fakes. The tests of the open menu post a zero timer before calling showMenu, because that call
 * blocks until the menu closes and the timer is what acts inside it. Time is the harness's own
 * clock, so each delay is stepped by hand to the millisecond.
 */
#include "app/AppKit/ActionsMenuController.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "core/Models/FileReferenceCodec.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include "tests/app/Views/FakeHistoryPanel.h"
#include "tests/app/Views/ViewTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using Payload = CapturedClipboardPayload;

namespace {

// A pasteboard without a string reads as an empty text, so a comparison with the expected text
// fails plainly instead of reading a missing value.
QString pasteboardText(FakePasteboard &board)
{
    return QString::fromUtf8(board.data(PasteboardType::string).value_or(QByteArray()));
}

// One menu controller with the services it acts through, each of which only records its call in a
// field here. The callbacks capture this, so a world must stay where it was built.
struct MenuWorld {
    MenuWorld()
    {
        ActionsMenuController::Services services;
        services.scheduler = &h.time;
        services.panel = &panel;
        services.beep = [this] { ++beeps; };
        services.revealInFinder = [this](const ClipboardItem &item) {
            revealed.append(item.id());
            return true;
        };
        // Keeps the action together with the item's id, so a test can tell a preview run on the
        // wrong item from the right one.
        services.performPreviewAction = [this](PreviewAction action, const QUuid &id) { performed.append({action, id}); };
        controller = std::make_unique<ActionsMenuController>(*h.manager, services);
        // Reads the field at each call, so a test can withdraw the access after the world is built
        // by setting previewAccess to false.
        h.manager->previewAccess = [this] { return previewAccess; };
        // The window stands in as the parent for showMenu and is shown up front, as the menu opens
        // over it.
        window.resize(360, 480);
        window.show();
    }

    // The menu's entries as "title [keys]" lines, "-" for a separator.
    QStringList describe(const ClipboardItem &item)
    {
        // The caller owns the menu that makeMenu returns, and the unique_ptr frees it once its
        // entries are turned into lines.
        std::unique_ptr<QMenu> menu(controller->makeMenu(item));
        QStringList lines;
        for (QAction *entry : menu->actions()) {
            if (entry->isSeparator())
                lines << QStringLiteral("-");
            else if (entry->shortcut().isEmpty())
                lines << entry->text();
            else
                lines << entry->text() + QStringLiteral(" [") + entry->shortcut().toString() + QStringLiteral("]");
        }
        return lines;
    }

    // Finds the first entry with exactly this title, without its keys, and returns null when the
    // menu has none. Callers check for null where the entry's presence is part of the test.
    QAction *entryTitled(QMenu &menu, const QString &title)
    {
        for (QAction *entry : menu.actions()) {
            if (entry->text() == title)
                return entry;
        }
        return nullptr;
    }

    // Triggers the entry of a freshly built menu for the item.
    void choose(const ClipboardItem &item, const QString &title)
    {
        // The menu is gone when this function returns. An entry that works later, as Quick View
        // does after 200 ms, therefore has to run without the menu it was chosen from.
        std::unique_ptr<QMenu> menu(controller->makeMenu(item));
        QAction *entry = entryTitled(*menu, title);
        // A fatal assertion leaves only this helper, not the calling test. The title in the
        // message tells which choice failed, since one test may make several.
        ASSERT_NE(entry, nullptr) << title.toStdString();
        entry->trigger();
    }

    // Returns a copy of the item as it stands right after the capture. It relies on the newest
    // capture being first in the list, and later changes in the store don't reach the copy.
    ClipboardItem captureText(const QString &text)
    {
        // Not a fatal assertion, because those need a function that returns void.
        EXPECT_TRUE(h.capture(Payload::Text{text}));
        return h.manager->items().first();
    }

    // Members are destroyed in reverse order, so the controller goes before the panel and the
    // harness whose addresses it was given. Keep those two declared above it.
    CoordinatorHarness h;
    FakeHistoryPanel panel;
    std::unique_ptr<ActionsMenuController> controller;
    QWidget window;
    int beeps = 0;
    bool previewAccess = true;
    QList<QUuid> revealed;
    QList<QPair<PreviewAction, QUuid>> performed;
};

} // namespace

// Compares whole menus, so a missing, additional or moved entry fails as well as a wrong key. The
// kinds differ in more than titles: a file has no plain paste and shows its folder entry without
// keys, an image has that entry with Ctrl+R, and a hidden image loses it.
TEST(ActionsMenuControllerTest, EntriesFollowTheItemsKindAndState)
{
    MenuWorld world;
    QTemporaryDir dir;
    // The file is never created, so the entries have to follow from the item's stored path alone.
    const QString path = dir.filePath(QStringLiteral("copied.png"));
    // A file item carries its paths as an encoded list of URLs, while the image cases below store
    // the bare path in the same field.
    const QString files = FileReferenceCodec::encode({QUrl::fromLocalFile(path)});
    struct Case {
        const char *name;
        ClipboardItem item;
        QStringList expected;
    };
    const Case cases[] = {
        {"text", makeItem(),
         {"Paste [Return]", "Paste as Plain Text [Shift+Return]", "Copy to Clipboard [Ctrl+C]", "-", "Quick View",
          "Save Text As…", "-", "Pin Item [Alt+P]", "Hide Item [Alt+H]", "-", "Delete Item [Ctrl+Backspace]"}},
        {"pinned text", makeItem(ItemTraits().isPinned()),
         {"Paste [Return]", "Paste as Plain Text [Shift+Return]", "Copy to Clipboard [Ctrl+C]", "-", "Quick View",
          "Save Text As…", "-", "Unpin Item [Alt+P]", "Hide Item [Alt+H]", "-", "Delete Item [Ctrl+Backspace]"}},
        {"file", makeItem(ItemTraits().ofType(ClipboardItemType::file).withText(std::nullopt).withFilePath(files)),
         {"Paste [Return]", "Copy to Clipboard [Ctrl+C]", "-", "Quick View", "Open", "Open With…", "Show in File Manager",
          "-", "Pin Item [Alt+P]", "Hide Item [Alt+H]", "-", "Delete Item [Ctrl+Backspace]"}},
        {"image copied from a file",
         makeItem(ItemTraits().ofType(ClipboardItemType::image).withText(std::nullopt).withFilePath(path)),
         {"Paste [Return]", "Paste as Plain Text [Shift+Return]", "Copy to Clipboard [Ctrl+C]", "-", "Enlarge Preview",
          "Save Image As…", "-", "Pin Item [Alt+P]", "Hide Item [Alt+H]", "Show in File Manager [Ctrl+R]", "-",
          "Delete Item [Ctrl+Backspace]"}},
        {"hidden image copied from a file",
         makeItem(ItemTraits().ofType(ClipboardItemType::image).withText(std::nullopt).withFilePath(path).isHidden()),
         {"Paste [Return]", "Paste as Plain Text [Shift+Return]", "Copy to Clipboard [Ctrl+C]", "-", "Enlarge Preview",
          "Save Image As…", "-", "Pin Item [Alt+P]", "Unhide Item [Alt+U]", "-", "Delete Item [Ctrl+Backspace]"}},
    };
    // Joining the entries into one string makes a failure print both menus in full on a line each,
    // with the case's name behind them.
    for (const Case &c : cases)
        EXPECT_EQ(world.describe(c.item).join(QStringLiteral(" | ")).toStdString(),
                  c.expected.join(QStringLiteral(" | ")).toStdString())
            << c.name;
}

TEST(ActionsMenuControllerTest, PreviewEntriesShowTheirReasonOrTitleAsTooltip)
{
    MenuWorld world;
    // Hiding the item turns off saving but not Quick View, so one menu shows both forms of the
    // tooltip.
    std::unique_ptr<QMenu> menu(world.controller->makeMenu(makeItem(ItemTraits().isHidden())));
    EXPECT_TRUE(menu->toolTipsVisible());
    EXPECT_EQ(menu->title(), QStringLiteral("Actions"));
    QAction *quickView = world.entryTitled(*menu, QStringLiteral("Quick View"));
    QAction *save = world.entryTitled(*menu, QStringLiteral("Save Text As…"));
    EXPECT_TRUE(quickView->isEnabled());
    EXPECT_EQ(quickView->toolTip(), QStringLiteral("Quick View"));
    // A disabled entry gives its reason as the tooltip; an enabled one, like Quick View above,
    // repeats its title.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->toolTip(), QStringLiteral("Unhide this item before saving or opening it externally."));
}

// The entry is present for every link in the table, and only its enabled state and tooltip depend
// on the address.
TEST(ActionsMenuControllerTest, OpenLinkIsOfferedOnlyForStrictWebAddresses)
{
    MenuWorld world;
    const QString invalid = QStringLiteral("This link cannot be opened. Only HTTP and HTTPS links are supported.");
    struct Case {
        const char *text;
        bool enabled;
    };
    const Case cases[] = {
        {" HTTPS://example.org\n", true},
        {"ftp://host", false},
        {"https://example.org/a path", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<QMenu> menu(world.controller->makeMenu(
            makeItem(ItemTraits().ofType(ClipboardItemType::link).withText(QString::fromUtf8(c.text)))));
        QAction *open = world.entryTitled(*menu, QStringLiteral("Open Link"));
        // Fatal, as the lines below dereference the entry.
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->isEnabled(), c.enabled);
        EXPECT_EQ(open->toolTip(), c.enabled ? QStringLiteral("Open Link") : invalid);
    }
}

// The view model's modal flag is set while a menu is open and falls 150 ms after it closes. The
// first half measures that delay, the second checks that an earlier menu's pending release can't
// clear the flag of a later one.
TEST(ActionsMenuControllerTest, LeftClosesTheMenuWithoutAChoiceAndTheModalFlagOutlivesItBriefly)
{
    MenuWorld world;
    const ClipboardItem item = world.captureText(QStringLiteral("one"));
    ClipboardViewModel &viewModel = world.h.manager->viewModel();
    // Watches for a delete request, one sign that the Left key chose an entry instead of only
    // closing the menu.
    QSignalSpy deletes(world.h.manager.get(), &ClipboardManager::quickClipboardRequestDeleteSelected);

    bool sawOpenMenu = false;
    bool modalWhileOpen = false;
    // Must be posted before showMenu, which runs its own event loop and returns only when the menu
    // has closed. The findings go into the outer variables and are checked after that.
    QTimer::singleShot(0, [&] {
        QMenu *menu = world.controller->activeTrackingMenu();
        sawOpenMenu = menu && QApplication::activePopupWidget() == menu;
        modalWhileOpen = viewModel.isModalPresented();
        if (menu)
            QTest::keyClick(menu, Qt::Key_Left);
    });
    world.controller->showMenu(item, QPoint(10, 10), &world.window);
    EXPECT_TRUE(sawOpenMenu);
    EXPECT_TRUE(modalWhileOpen);
    // Once showMenu returns, the controller must no longer hand out the closed menu.
    EXPECT_EQ(world.controller->activeTrackingMenu(), nullptr);
    EXPECT_EQ(deletes.count(), 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // 100 ms after the close the flag still holds; the next 50 ms complete the 150 and release it.
    world.h.time.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(viewModel.isModalPresented());
    world.h.time.advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(viewModel.isModalPresented());

    // A menu opened again within 0.15 s keeps the flag: the first menu's release is stale.
    QTimer::singleShot(0, [&] { QApplication::activePopupWidget()->close(); });
    world.controller->showMenu(item, QPoint(10, 10), &world.window);
    // Leaves the first menu's release 50 ms away when the second menu opens.
    world.h.time.advance(std::chrono::milliseconds(100));
    // Moves the clock another 100 ms while the second menu is open. That is 200 ms after the first
    // menu closed, past its release at 150, so the flag survives only if that release no longer
    // counts.
    QTimer::singleShot(0, [&] {
        modalWhileOpen = viewModel.isModalPresented();
        world.h.time.advance(std::chrono::milliseconds(100));
        modalWhileOpen = modalWhileOpen && viewModel.isModalPresented();
        QApplication::activePopupWidget()->close();
    });
    world.controller->showMenu(item, QPoint(10, 10), &world.window);
    EXPECT_TRUE(modalWhileOpen);
    // The second menu's own delay starts at its close: still set at 149 ms, cleared at 150.
    world.h.time.advance(std::chrono::milliseconds(149));
    EXPECT_TRUE(viewModel.isModalPresented());
    world.h.time.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(viewModel.isModalPresented());
}

// Sends a real key to the open menu and works out from the side effects which entry it chose. Each
// case names the one effect it expects, so a key that sets off two entries fails too.
TEST(ActionsMenuControllerTest, AnEntrysKeysChooseItWhileTheMenuIsOpen)
{
    struct Case {
        const char *name;
        QKeyCombination keys;
        // The entry the user highlighted before the key, if any.
        const char *highlighted;
        const char *outcome;
    };
    // Plain Return goes to the highlighted entry if there is one and to Paste otherwise. The other
    // keys belong to a fixed entry: Shift+Return pastes plain text even with Pin Item highlighted.
    const Case cases[] = {
        {"Return", QKeyCombination(Qt::Key_Return), nullptr, "paste"},
        {"keypad Enter", QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter), nullptr, "paste"},
        {"Shift+Return", QKeyCombination(Qt::ShiftModifier, Qt::Key_Return), nullptr, "paste plain"},
        {"Return on a highlighted entry", QKeyCombination(Qt::Key_Return), "Pin Item", "pin"},
        {"Shift+Return on a highlighted entry", QKeyCombination(Qt::ShiftModifier, Qt::Key_Return), "Pin Item",
         "paste plain"},
        {"Ctrl+C", QKeyCombination(Qt::ControlModifier, Qt::Key_C), nullptr, "copy"},
        {"Alt+P", QKeyCombination(Qt::AltModifier, Qt::Key_P), nullptr, "pin"},
        {"Ctrl+Backspace", QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace), nullptr, "delete"},
        {"Ctrl+X, no entry's", QKeyCombination(Qt::ControlModifier, Qt::Key_X), nullptr, "still open"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so a pin or a paste can't carry over into the next one's
        // outcome.
        MenuWorld world;
        // Rich text is needed to tell the two pastes apart, as only the full one puts HTML on the
        // pasteboard.
        ASSERT_TRUE(world.h.capture(Payload::RichText{QStringLiteral("rich"),
                                                      {std::nullopt, QByteArray("<b>rich</b>"), std::nullopt}}));
        const ClipboardItem item = world.h.manager->items().first();
        // Replaces the pasteboard's content, so that finding "rich" there afterwards proves that
        // the menu wrote it.
        world.h.fakePasteboard.simulateCopy(QStringLiteral("elsewhere"));
        int picks = 0;
        world.h.coordinator().hasAccessibilityPermission = [] { return true; };
        // Counts requests to dismiss the panel. A paste makes one and a copy makes none, which is
        // how the two are told apart below.
        world.h.manager->setOnDismissRequested([&](qint64, const QByteArray &) { ++picks; });
        QSignalSpy deletes(world.h.manager.get(), &ClipboardManager::quickClipboardRequestDeleteSelected);

        bool stillOpen = false;
        QTimer::singleShot(0, [&] {
            QMenu *menu = world.controller->activeTrackingMenu();
            // Without a menu no key is sent, the outcome stays empty and the comparison at the end
            // fails.
            if (!menu)
                return;
            // Sets the highlight directly, in place of the user's arrow keys or mouse.
            if (c.highlighted)
                menu->setActiveAction(world.entryTitled(*menu, QString::fromUtf8(c.highlighted)));
            QTest::keyClick(menu, c.keys.key(), c.keys.keyboardModifiers());
            // A key that chose an entry has closed the menu by now. One that belongs to no entry
            // leaves it open, and it has to be closed here or showMenu would not return.
            stillOpen = QApplication::activePopupWidget() == menu;
            if (stillOpen)
                menu->close();
        });
        world.controller->showMenu(item, QPoint(10, 10), &world.window);

        QStringList outcome;
        if (stillOpen)
            outcome << QStringLiteral("still open");
        // The dismissal is tested first, because a paste writes the pasteboard as well and would
        // otherwise read as a copy.
        if (picks > 0)
            outcome << (world.h.fakePasteboard.data(PasteboardType::html) ? QStringLiteral("paste")
                                                                          : QStringLiteral("paste plain"));
        else if (pasteboardText(world.h.fakePasteboard) == QStringLiteral("rich"))
            outcome << QStringLiteral("copy");
        // Read from the store, since item is a copy made before the key and keeps its old state.
        if (world.h.store->item(item.id())->isPinned())
            outcome << QStringLiteral("pin");
        if (!deletes.isEmpty())
            outcome << QStringLiteral("delete");
        // Several effects join with " + ", so a stray pin beside a paste gives "paste + pin" and
        // matches no case.
        EXPECT_EQ(outcome.join(QStringLiteral(" + ")).toStdString(), c.outcome);
    }
}

// Uses two items so that an entry acting on the wrong row shows: the first captured is not the
// newest in the list.
TEST(ActionsMenuControllerTest, EntriesActOnTheirItem)
{
    MenuWorld world;
    const ClipboardItem first = world.captureText(QStringLiteral("first"));
    const ClipboardItem second = world.captureText(QStringLiteral("second"));
    QSignalSpy deletes(world.h.manager.get(), &ClipboardManager::quickClipboardRequestDeleteSelected);

    // Delete asks the list, with the menu's own item.
    world.choose(first, QStringLiteral("Delete Item"));
    // Fatal, because the next line reads the arguments of the first signal.
    ASSERT_EQ(deletes.count(), 1);
    EXPECT_EQ(deletes.first().first().value<std::optional<ClipboardItem>>()->id(), first.id());

    // Copy writes the item as it was when the menu was built.
    world.choose(first, QStringLiteral("Copy to Clipboard"));
    EXPECT_EQ(pasteboardText(world.h.fakePasteboard), QStringLiteral("first"));

    // Paste finds the item's current row.
    world.choose(second, QStringLiteral("Paste"));
    EXPECT_EQ(pasteboardText(world.h.fakePasteboard), QStringLiteral("second"));

    world.choose(first, QStringLiteral("Pin Item"));
    EXPECT_TRUE(world.h.store->item(first.id())->isPinned());

    // This item was never put into the history, so the entry has to hand over the menu's own item
    // and not look it up.
    const ClipboardItem withFile = makeItem(ItemTraits().ofType(ClipboardItemType::image).withFilePath(QStringLiteral("/tmp/x.png")));
    world.choose(withFile, QStringLiteral("Show in File Manager"));
    EXPECT_EQ(world.revealed, QList<QUuid>{withFile.id()});

    // Paste of an item that left the list does nothing.
    world.h.manager->deleteItem(second.id());
    ASSERT_TRUE(world.h.reload());
    world.h.fakePasteboard.simulateCopy(QStringLiteral("elsewhere"));
    world.choose(second, QStringLiteral("Paste"));
    EXPECT_EQ(pasteboardText(world.h.fakePasteboard), QStringLiteral("elsewhere"));
}

// The panel is brought to the front after a successful hide and after a failed one; only the
// failure adds a beep.
TEST(ActionsMenuControllerTest, AFailedHideBeepsOnceAfterBringingThePanelBack)
{
    MenuWorld world;
    const ClipboardItem item = world.captureText(QStringLiteral("one"));
    world.choose(item, QStringLiteral("Hide Item"));
    // The result arrives through the event loop, so the test waits for the front request before it
    // reads the beeps and the store.
    ASSERT_TRUE(waitUntil([&] { return world.panel.frontRequests == 1; }));
    EXPECT_EQ(world.beeps, 0);
    ASSERT_TRUE(world.h.store->item(item.id())->isHidden());

    // An item that is no longer listed cannot be toggled.
    world.choose(makeItem(), QStringLiteral("Hide Item"));
    // The front request is what is waited for, so the beep has to have happened by the time it is
    // seen.
    ASSERT_TRUE(waitUntil([&] { return world.panel.frontRequests == 2; }));
    EXPECT_EQ(world.beeps, 1);
}

// A preview runs 200 ms after its choice, and its conditions are looked at again then. The first
// block shows the normal run; in each later block one condition fails, so the count of performed
// actions must stay at 1.
TEST(ActionsMenuControllerTest, APreviewEntryRunsAfterItsDelayOnlyWhileTheItemIsUnchanged)
{
    MenuWorld world;
    const ClipboardItem text = world.captureText(QStringLiteral("text"));
    const QUuid id = text.id();

    world.choose(text, QStringLiteral("Quick View"));
    // One millisecond short of the delay nothing has run; the next one brings it to 200.
    world.h.time.advance(std::chrono::milliseconds(199));
    EXPECT_TRUE(world.performed.isEmpty());
    world.h.time.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(world.performed.size(), 1);
    EXPECT_EQ(world.performed.first(), qMakePair(PreviewAction::quickView, id));

    // The hidden-item session was reset (the panel closed) meanwhile.
    world.choose(text, QStringLiteral("Quick View"));
    world.h.hiddenItems->resetSession();
    world.h.time.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(world.performed.size(), 1);

    // The item's content changed meanwhile.
    world.choose(text, QStringLiteral("Quick View"));
    // Changes the stored item under the same id, with the hash computed from the new text so that
    // both agree. The hash it had before goes along as the second argument, and the assertion
    // makes sure that the store took the change.
    ASSERT_TRUE(world.h.store->updateText([&] {
                    ClipboardItem changed = *world.h.store->item(id);
                    changed.setTextContent(QStringLiteral("changed"));
                    changed.setContentHash(ClipboardItem::computeTextHash(QStringLiteral("changed")));
                    return changed;
                }(),
                                          text.contentHash())
                    .hasValue());
    world.h.time.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(world.performed.size(), 1);

    // The item's file path changed meanwhile (the same content copied again from another file).
    const QString hash = ClipboardItem::computeTextHash(QStringLiteral("from a file"));
    // Each call makes a new id but keeps text and hash, so the store sees the same content again,
    // with only the path different.
    auto fromFile = [&](const QString &path) {
        return ClipboardItem(QUuid::createUuid(), ClipboardItemType::text, QStringLiteral("from a file"), std::nullopt,
                             hash, QDateTime::currentDateTimeUtc(), 1, false, std::nullopt, std::nullopt, std::nullopt,
                             path, std::nullopt, std::nullopt, false, std::nullopt);
    };
    const auto saved = world.h.store->saveOrUpdate(fromFile(QStringLiteral("/tmp/a.txt")));
    ASSERT_TRUE(saved.hasValue());
    world.choose(saved.value(), QStringLiteral("Quick View"));
    ASSERT_TRUE(world.h.store->saveOrUpdate(fromFile(QStringLiteral("/tmp/b.txt"))).hasValue());
    // Makes sure that the second save updated the first item in place. Had it added another, the
    // chosen item would be unchanged and the block would test nothing.
    ASSERT_EQ(world.h.store->item(saved.value().id())->filePath(), QStringLiteral("/tmp/b.txt"));
    world.h.time.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(world.performed.size(), 1);

    // Previews not allowed (the history is locked).
    world.previewAccess = false;
    // Here the access is already off when the menu is built, unlike the blocks above, where the
    // change falls between the choice and the run.
    world.choose(world.h.manager->items().first(), QStringLiteral("Quick View"));
    world.h.time.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(world.performed.size(), 1);
}
