/*
 * Checks how the open history panel answers keys: which ones it consumes, what they do, and when
 * it holds them back. A table of cases calls handleKeyDown directly, each row in its own KeyWorld,
 * and compares the returned value and then the effect on selection, pastes, menus, settings or
 * visibility. Further tests send Qt key events to the focused widget, which brings in the panel's
 * sharing of keys with text fields. The last two open the panel again while its list or a copy is
 * still on its way, so that keys queue up and have to act once the wait ends.
 */
#include "tests/app/AppKit/HistoryPanelTestSupport.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "core/Preview/PreviewFocus.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <future>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

constexpr std::uint32_t cmd = PanelKeyEvent::command, opt = PanelKeyEvent::option, shift = PanelKeyEvent::shift,
                        ctl = PanelKeyEvent::control;

// Without a code the event carries no key position, so a binding can match it by its characters
// alone, as in the row "Cmd+S by its letter".
PanelKeyEvent key(std::optional<std::uint16_t> code, const char *chars, std::uint32_t modifiers = 0, bool repeat = false)
{
    return PanelKeyEvent{code, QString::fromLatin1(chars), modifiers, repeat};
}

// The panel open on three text items, the newest selected, with a search field.
struct KeyWorld : PanelWorld {
    // The order counts: the items exist before the panel opens, and the selection is set only
    // after the opening has settled. The search field joins the panel's content last and takes the
    // focus, so every test starts with index 0 selected and the caret in an empty field.
    KeyWorld()
    {
        addItems(3);
        open();
        // The opening's list in place: keys before it wait for it.
        h.settle();
        h.manager->setSelectedIndex(0);
        search = new QLineEdit(panel->content());
        auto *layout = new QVBoxLayout(panel->content());
        layout->addWidget(search);
        // Qt gives the keyboard focus only within the active window, so the panel is activated
        // before setFocus, and the pending events are handled before a test relies on the focus.
        QApplication::setActiveWindow(panel.get());
        search->setFocus();
        QApplication::processEvents();
    }
    // Needs a list that is not empty, since at(0) asserts otherwise. An item without text gives an
    // empty string.
    QString newest() const { return h.manager->items().at(0).textContent().value_or(QString()); }
    int pasteCount() const { return int(pastes.size()); }
    // Owned by the panel's content through Qt's parent link, so the pointer is good only as long
    // as the panel is.
    QLineEdit *search = nullptr;
};

// One row of the table: setup runs first, then the event goes to the panel, then the effect is
// checked. The name is more than a label, as the loop below compares it to find the row that
// expects a delete request.
struct KeyCase {
    const char *name;
    std::function<void(KeyWorld &)> setup;
    PanelKeyEvent event;
    // The value handleKeyDown has to return. False means that the key is left for whoever has the
    // focus.
    bool consumed;
    // Checks the effect; false with a message fails the row.
    std::function<bool(KeyWorld &)> effect;
};

// Waits, because the paste may come after handleKeyDown has returned. The count must be exactly
// one, so a key that pasted twice at once would fail.
bool picked(KeyWorld &w)
{
    return waitUntil([&] { return w.pasteCount() == 1; });
}
// Settles first, so that a paste still on its way is counted before zero is accepted. Reading the
// count at once could pass too early.
bool nothingPicked(KeyWorld &w)
{
    w.h.settle();
    return w.pasteCount() == 0;
}
bool inSettings(KeyWorld &w)
{
    return w.h.navigation->mode().isSettings();
}

TEST(HistoryPanelKeyMapTest, KeysModifiersModesAndGates)
{
    const auto none = [](KeyWorld &) {};
    const auto settings = [](KeyWorld &w) { w.h.navigation->openSettings(SettingsCategory::general); };
    // Hides the newest item and reloads, so that the list shows the stored state. Index 0 is
    // selected again afterwards, so the key acts on the hidden item whatever the reload did to the
    // selection.
    const auto hiddenSelected = [](KeyWorld &w) {
        w.h.manager->toggleHidden(w.h.manager->items().at(0).id(), [](auto) {});
        w.h.reload();
        w.h.manager->setSelectedIndex(0);
    };
    const KeyCase cases[] = {
        // Settings and Escape, in both modes.
        {"Cmd+comma opens the settings", none, key(43, ",", cmd), true, inSettings},
        {"Cmd+S by its letter", none, key(std::nullopt, "s", cmd), true, inSettings},
        {"Cmd+comma in the settings goes back", settings, key(43, ",", cmd), true,
         [](KeyWorld &w) { return !inSettings(w); }},
        {"Escape in the settings goes back and keeps the search", [](KeyWorld &w) {
             // Sets a query before entering the settings, so that Escape has two things it could
             // undo. The effect then proves that it left the settings and kept both the query and
             // the open panel.
             w.h.manager->setSearchQuery(QStringLiteral("item"));
             w.h.navigation->openSettings(SettingsCategory::general);
         }, key(53, ""), true,
         [](KeyWorld &w) { return !inSettings(w) && w.h.manager->searchQuery() == "item" && w.panel->isVisible(); }},
        {"Escape clears the search", [](KeyWorld &w) { w.h.manager->setSearchQuery(QStringLiteral("item")); },
         key(53, ""), true, [](KeyWorld &w) { return w.h.manager->searchQuery().isEmpty() && w.panel->isVisible(); }},
        {"Escape closes", none, key(53, ""), true, [](KeyWorld &w) { return !w.panel->isVisible(); }},
        {"Cmd+Escape is Escape", none, key(53, "", cmd), true, [](KeyWorld &w) { return !w.panel->isVisible(); }},
        {"Shift+Escape is Escape", none, key(53, "", shift), true, [](KeyWorld &w) { return !w.panel->isVisible(); }},
        {"other keys in the settings are left", settings, key(36, ""), false, nothingPicked},

        // Presentation.
        {"Cmd+M switches the presentation", none, key(46, "m", cmd), true,
         [](KeyWorld &w) { return w.h.settings->clipboardPresentation() == ClipboardPresentation::advanced; }},
        {"held Cmd+M switches once", none, key(46, "m", cmd, true), true,
         [](KeyWorld &w) { return w.h.settings->clipboardPresentation() == ClipboardPresentation::simple; }},
        {"Cmd+Shift+M is not Cmd+M", none, key(46, "m", cmd | shift), false,
         [](KeyWorld &w) { return w.h.settings->clipboardPresentation() == ClipboardPresentation::simple; }},

        // Picks.
        {"Return picks", none, key(36, ""), true, picked},
        {"keypad Enter picks", none, key(76, ""), true, picked},
        {"Shift+Return picks as plain text", none, key(36, "", shift), true, picked},
        {"Control+Return is left", none, key(36, "", ctl), false, nothingPicked},
        {"Cmd+1 picks the first", none, key(18, "1", cmd), true, picked},
        {"keypad 1 with Cmd picks the first", none, key(83, "1", cmd), true, picked},
        {"Cmd+3 picks the third", none, key(20, "3", cmd), true, picked},
        {"Cmd+4 beyond three items is left", none, key(21, "4", cmd), false, nothingPicked},

        // Item commands.
        {"Option+H hides", none, key(4, "h", opt), true,
         [](KeyWorld &w) { return waitUntil([&] { return w.h.stored().front().isHidden(); }); }},
        {"Option+H on a hidden item beeps", hiddenSelected, key(4, "h", opt), true,
         [](KeyWorld &w) { return w.beeps == 1; }},
        {"Option+Shift+H is left", none, key(4, "h", opt | shift), false, [](KeyWorld &w) { return w.beeps == 0; }},
        {"Option+U on a visible item beeps", none, key(32, "u", opt), true, [](KeyWorld &w) { return w.beeps == 1; }},
        {"Option+U by position wins over the letter h", none, key(32, "h", opt), true,
         [](KeyWorld &w) { return w.beeps == 1; }},
        {"Option+P pins", none, key(35, "p", opt), true,
         [](KeyWorld &w) { return waitUntil([&] { return w.h.manager->items().at(0).isPinned(); }); }},
        {"Cmd+C copies the selected item", [](KeyWorld &w) { w.h.fakePasteboard.simulateCopy(QStringLiteral("x")); },
         key(8, "c", cmd), true,
         [](KeyWorld &w) {
             // The setup put "x" on the pasteboard, so finding the newest item's text there shows
             // that the key itself wrote it. The data is compared as UTF-8 bytes.
             return waitUntil([&] {
                 return w.h.fakePasteboard.data(PasteboardType::string) == w.newest().toUtf8();
             });
         }},
        {"Cmd+C with selected text is left to the text", [](KeyWorld &w) {
             // Selected text in the focused field takes precedence over the selected item. The
             // effect accepts anything, so what this row proves is the false returned by
             // handleKeyDown.
             w.search->setText(QStringLiteral("abc"));
             w.search->selectAll();
         }, key(8, "c", cmd), false, [](KeyWorld &) { return true; }},
        {"Cmd+R on a text item is left", none, key(15, "r", cmd), false,
         [](KeyWorld &w) { return w.revealed.empty(); }},
        {"Cmd+Backspace asks to delete", none, key(51, "", cmd), true, nullptr},
        {"Cmd+Backspace in a search holding text deletes a word", [](KeyWorld &w) { w.search->setText("abc"); },
         key(51, "", cmd), false, nullptr},

        // Navigation.
        {"Right opens the actions menu", none, key(124, ""), true, [](KeyWorld &w) { return w.menus.size() == 1; }},
        {"Down moves and marks the history navigated", none, key(125, ""), true,
         [](KeyWorld &w) { return w.h.manager->selectedIndex() == 1 && w.h.manager->isNavigatingHistory(); }},
        {"Up at the top stays", none, key(126, ""), true, [](KeyWorld &w) { return w.h.manager->selectedIndex() == 0; }},
        {"Left is left", none, key(std::nullopt, ""), false, nothingPicked},

        // Gates.
        {"a locked history swallows every key", [](KeyWorld &w) { w.access->endSession(); }, key(36, ""), true,
         nothingPicked},
        {"a modal alert gets the keys", [](KeyWorld &w) { w.h.manager->setModalPresented(true); }, key(36, ""), false,
         nothingPicked},
        {"the note editor gets the keys", [](KeyWorld &w) { w.h.manager->setEditingNotes(true); }, key(53, ""), false,
         [](KeyWorld &w) { return w.panel->isVisible(); }},
        {"a focused preview gets the keys", [](KeyWorld &w) { w.h.manager->previewFocusOwners().insert(QUuid::createUuid()); },
         key(125, ""), false, [](KeyWorld &w) { return w.h.manager->selectedIndex() == 0; }},
        {"a preview input's child gets the keys", [](KeyWorld &w) {
             // The focus goes to the inner field, which has no object name of its own; only its
             // parent carries the identifier. The row therefore passes only if the gate also looks
             // at the ancestors of the focused widget. Both widgets belong to the panel's content
             // and go with it.
             auto *preview = new QWidget(w.panel->content());
             preview->setObjectName(QString::fromLatin1(PreviewFocus::inputIdentifier));
             auto *inner = new QLineEdit(preview);
             preview->show();
             inner->setFocus();
         }, key(125, ""), false, [](KeyWorld &w) { return w.h.manager->selectedIndex() == 0; }},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row, so that a hidden item, a closed panel or an ended session
        // cannot carry over into the next.
        KeyWorld world;
        c.setup(world);
        // Attached after the setup, so it counts only requests made from the key press on.
        QSignalSpy deletes(world.h.manager.get(), &ClipboardManager::quickClipboardRequestDeleteSelected);
        EXPECT_EQ(world.panel->handleKeyDown(c.event), c.consumed);
        // Rows with nullptr have no effect to check beyond the delete count below, and calling an
        // empty std::function would throw.
        if (c.effect) {
            EXPECT_TRUE(c.effect(world));
        }
        // Checked for every row: one request for the row with this exact name, none for the
        // others. Renaming that row means changing this string too.
        EXPECT_EQ(deletes.size(), QString::fromLatin1(c.name) == "Cmd+Backspace asks to delete" ? 1 : 0);
    }
}

// Two presses move the selection from 0 to 1 to 2, the second being an auto-repeat, so a held
// arrow keeps moving. This differs from Cmd+M, whose repeat is consumed without effect. The first
// release ends the navigating state and is consumed; a second finds nothing held and is left.
TEST(HistoryPanelKeyMapTest, ArrowKeyReleasesEndTheHeldNavigation)
{
    KeyWorld world;
    EXPECT_TRUE(world.panel->handleKeyDown(key(125, "")));
    EXPECT_TRUE(world.panel->handleKeyDown(key(125, "", 0, true)));
    EXPECT_EQ(world.h.manager->selectedIndex(), 2);
    EXPECT_TRUE(world.panel->handleKeyUp(key(125, "")));
    EXPECT_FALSE(world.h.manager->isNavigatingHistory());
    EXPECT_FALSE(world.panel->handleKeyUp(key(125, ""))); // no longer held
}

TEST(HistoryPanelKeyMapTest, KeysAreKnownByPositionAndModifiersMapToTheDesign)
{
    // X key code 116 is Down wherever the layout puts its letters; 39 is S.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, 116, 0, 0);
    EXPECT_EQ(PanelKeyEvent::from(down).keyCode, 125);
    // The event's text is the control character that Ctrl+S produces: S is the 19th letter, and
    // 0x13 is 19. The characters must still come out as "s", or bindings matched by letter would
    // miss the key. All four modifiers are set at once, so none may be dropped in the mapping.
    QKeyEvent s(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier,
                39, 0, 0, QStringLiteral("\x13"));
    const PanelKeyEvent mapped = PanelKeyEvent::from(s);
    EXPECT_EQ(mapped.keyCode, 1);
    EXPECT_EQ(mapped.characters, "s");
    EXPECT_EQ(mapped.modifiers, cmd | opt | ctl | shift);
    // The native scan code is 0 here, so the position has to come from the Qt key and the keypad
    // flag. The result is 83, the keypad's 1, and not 18, which the table uses for the 1 of the
    // digit row.
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_1, Qt::KeypadModifier | Qt::ControlModifier, 0, 0, 0);
    EXPECT_EQ(PanelKeyEvent::from(keypad).keyCode, 83);
    EXPECT_EQ(PanelKeyEvent::from(keypad).modifiers, cmd); // the keypad flag never counts
}

// The events go to the search field itself, not to handleKeyDown. Down moves the selection from 0
// to 1 although the field has the focus, so the panel sees the key first, while letters pass
// through to the field.
TEST(HistoryPanelKeyMapTest, TheFilterSeesKeysBeforeTheFocusedField)
{
    KeyWorld world;
    ASSERT_EQ(QApplication::focusWidget(), world.search);
    QTest::keyClick(world.search, Qt::Key_Down);
    EXPECT_EQ(world.h.manager->selectedIndex(), 1);
    // Typing still reaches the search field, and Ctrl+Backspace deletes its last word.
    QTest::keyClicks(world.search, QStringLiteral("ab cd"));
    EXPECT_EQ(world.search->text(), "ab cd");
    // Qt's Control arrives as the command modifier, so this is the Cmd+Backspace of the table.
    // Because the field holds text, "ab cd" becomes "ab " and no deletion of the item is
    // requested.
    QSignalSpy deletes(world.h.manager.get(), &ClipboardManager::quickClipboardRequestDeleteSelected);
    QTest::keyClick(world.search, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(world.search->text(), "ab ");
    EXPECT_EQ(deletes.size(), 0);
}

TEST(HistoryPanelKeyMapTest, AFieldThatEndsItsEditingOnReturnKeepsTheReturn)
{
    // As the note field: Return saves, the field gives its focus away, and Qt hands the unaccepted
    // key on to the field's parents.
    KeyWorld world;
    auto *note = new QLineEdit(world.panel->content());
    world.panel->content()->layout()->addWidget(note);
    // By the time the key travels on to the parents, the field has lost its focus and the editing
    // flag is off, so neither would stop the panel from treating Return as a pick. The test needs
    // both changes made inside this handler.
    QObject::connect(note, &QLineEdit::returnPressed, note, [&world, note] {
        note->clearFocus();
        world.h.manager->setEditingNotes(false);
    });
    note->setFocus();
    // Set by hand, as a plain QLineEdit does not tell the manager that notes are being edited.
    // With the flag on, the panel leaves keys to the field.
    world.h.manager->setEditingNotes(true);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), note);
    QTest::keyClick(note, Qt::Key_Return);
    EXPECT_TRUE(nothingPicked(world));
    EXPECT_TRUE(world.panel->isVisible());
}

// Blocks the search queue so that the opening's list cannot arrive, presses keys meanwhile, then
// releases the queue. The keys have to be consumed at once, wait without effect, and afterwards
// act in order on the list that holds the new copy.
TEST(HistoryPanelKeyMapTest, KeysBeforeTheOpeningsListActOnItOnceItIsThere)
{
    const struct {
        const char *name;
        std::vector<PanelKeyEvent> keys;
        std::function<bool(KeyWorld &)> effect;
    } cases[] = {
        {"Right opens the menu of the new copy", {key(124, "")},
         [](KeyWorld &w) {
             return waitUntil([&] { return w.menus.size() == 1; })
                 && w.menus.front().first == w.h.manager->items().at(0).id();
         }},
        {"Return picks the new copy", {key(36, "")}, picked},
        {"Cmd+1 picks the new copy", {key(18, "1", cmd)}, picked},
        {"Escape after Right comes after the menu", {key(124, ""), key(53, "")},
         [](KeyWorld &w) { return waitUntil([&] { return w.menus.size() == 1 && !w.panel->isVisible(); }); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeyWorld world;
        // KeyWorld has already opened the panel on three items. Closing it, clearing the store and
        // reloading leaves an empty history, so the new copy is the only item and index 0 can mean
        // nothing else.
        world.panel->closePanel(true);
        world.h.store->clearAll();
        ASSERT_TRUE(world.h.reload());
        // A copy that the opening takes in, whose list is held back on the search queue.
        world.h.fakePasteboard.simulateCopy(QStringLiteral("new copy"));
        // Declared after the world and so destroyed before it. If an assertion leaves the test
        // early, the abandoned promise still makes the future ready and the blocked task ends.
        std::promise<void> release;
        // A shared_future can be copied, so the closure holding it can be copied as well, which a
        // plain future would prevent.
        world.h.coordinator().searchQueue().async([held = release.get_future().share()] { held.wait(); });
        world.open();
        ASSERT_TRUE(world.panel->isVisible());
        for (const PanelKeyEvent &pressed : c.keys)
            EXPECT_TRUE(world.panel->handleKeyDown(pressed));
        // Every pressed key was taken and is still queued. The empty menus and the zero pastes
        // below show that none has acted yet.
        EXPECT_EQ(world.panel->waitingKeyCount(), qsizetype(c.keys.size()));
        EXPECT_TRUE(world.menus.empty());
        EXPECT_EQ(world.pasteCount(), 0);
        release.set_value();
        EXPECT_TRUE(c.effect(world));
        // One item means that the copy was taken in exactly once, and a count of zero below means
        // that the queue was drained.
        EXPECT_EQ(world.h.manager->items().size(), 1);
        EXPECT_EQ(world.panel->waitingKeyCount(), 0);
    }
}

// Here the list is ready but the monitor has not finished with a copy, which also makes keys wait.
// The three rows end that wait in different ways, and the item whose menu opens tells which list
// the key acted on.
TEST(HistoryPanelKeyMapTest, KeysWaitWhileTheMonitorStillTakesInACopy)
{
    // The text of the item whose menu Right opened.
    const auto menuText = [](KeyWorld &w) -> QString {
        // The fallback strings stand in for an item's text, so a failed comparison says whether
        // the menu never opened or its item is missing from the list.
        if (!waitUntil([&] { return w.menus.size() == 1; }))
            return QStringLiteral("(no menu)");
        for (const ClipboardItem &item : w.h.manager->items())
            if (item.id() == w.menus.front().first)
                return item.textContent().value_or(QString());
        return QStringLiteral("(not listed)");
    };
    // Plays the pasteboard's own notice of a change, passing the current change count to the
    // handler.
    const auto report = [](KeyWorld &w) { w.h.fakePasteboard.onChange(w.h.fakePasteboard.changeCount()); };
    const struct {
        const char *name;
        const char *copied;
        // Ends the monitor's work on the copy.
        std::function<void(KeyWorld &)> finish;
        // Whether Right opens the menu of the copy, else of the item selected before.
        bool onTheCopy;
    } cases[] = {
        {"the contents arrive: the key acts on the new copy", "new copy", report, true},
        {"nothing to take: the key acts on the list as it is", "   ", report, false},
        {"capture stopped: the key acts at once", "new copy", [](KeyWorld &w) { w.h.monitor->stop(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeyWorld world;
        world.panel->closePanel(true);
        world.h.fakePasteboard.setReportsChanges(true);
        world.h.monitor->start();
        // A copy whose contents the pasteboard is still fetching when the panel opens.
        world.h.fakePasteboard.simulateCopy(QString::fromLatin1(c.copied));
        world.h.fakePasteboard.setNotReady(true);
        world.open();
        ASSERT_TRUE(world.panel->isVisible());
        EXPECT_TRUE(world.panel->handleKeyDown(key(124, "")));
        // Everything else is given time to finish, so a key still waiting after this can only be
        // waiting for the copy.
        world.h.settle();
        EXPECT_EQ(world.panel->waitingKeyCount(), 1);
        EXPECT_TRUE(world.menus.empty());
        // Taken before the copy can come in, because a new item may change what is selected. The
        // last two rows compare the menu's item with this one.
        const std::optional<ClipboardItem> before = world.h.manager->viewModel().selectedItem();
        ASSERT_TRUE(before);
        // The contents become readable before finish runs, so that the report finds them. For the
        // copy of three spaces nothing is taken, and the expected text is that of the earlier
        // selection.
        world.h.fakePasteboard.setNotReady(false);
        c.finish(world);
        EXPECT_EQ(menuText(world), c.onTheCopy ? QString::fromLatin1(c.copied) : before->textContent().value_or(QString()));
        EXPECT_EQ(world.panel->waitingKeyCount(), 0);
    }
}

} // namespace
