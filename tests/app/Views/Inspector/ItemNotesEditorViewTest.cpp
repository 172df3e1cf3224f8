/*
 * Drives the notes editor with clicks, keys and focus changes, then checks what its save callback
 * received, what its label shows and where the keyboard goes next. Most tests build a fresh editor
 * beside a second field, start an edit through the note's button and collect saved notes in a
 * list. The clock moves only when a test advances it, which makes the delay after a cancel exact.
 * The focus test builds its own window, because it needs a search field and a scrolling area
 * around the editor.
 */
#include "app/Views/Inspector/ItemNotesEditorView.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "app/Views/Components/PaintedButton.h"
#include "tests/app/Views/Inspector/InspectorTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

enum class Ending { returnKey, escape, escapeThenFocusLoss, focusLoss, cancelPressLosingFocus, disappearing, itemChange };

// The save callback captures this object's address, so an instance has to stay where it was built.
struct EditorWorld {
    explicit EditorWorld(const std::optional<QString> &initial)
    {
        window.resize(320, 80);
        auto *column = new QVBoxLayout(&window);
        editor = new ItemNotesEditorView(
            id, initial, [this](const QString &notes) { saved << notes; }, *world.h.settings,
            world.h.manager->viewModel(), &world.h.time);
        column->addWidget(editor);
        // Gives the focus somewhere to go, so that a test can take it from the note's field.
        other = new QLineEdit;
        column->addWidget(other);
        window.show();
        window.activateWindow();
        // A widget reports focus only in the active window, so the wait in type() depends on this
        // one.
        waitUntil([&] { return QApplication::activeWindow() == &window; });
    }
    bool editingFlag() const { return world.h.manager->viewModel().isEditingNotes(); }
    // Starts editing from the note and types over the field.
    void type(const QString &text)
    {
        editor->noteButton()->click();
        // A failed ASSERT leaves only this function; callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(waitUntil([&] { return editor->field()->hasFocus(); }));
        editor->field()->setText(text);
    }

    // Outlives the window below, since the editor holds on to its settings, view model and clock.
    InspectorWorld world;
    QUuid id = QUuid::createUuid();
    // Before the window: an editor closed with the window still reports its edit.
    QStringList saved;
    QWidget window;
    ItemNotesEditorView *editor = nullptr;
    QLineEdit *other = nullptr;
};

} // namespace

// Every way an edit ends, with what reaches the host's callback.
TEST(ItemNotesEditorViewTest, EachWayOfEndingAnEditStoresWhatItShould)
{
    struct Case {
        std::optional<QString> initial;
        QString typed;
        Ending ending;
        QStringList saved;
    };
    // Return saves the trimmed text even when nothing changed: "same" over "same" still gives one
    // call, and an emptied field gives one call with an empty string. Hiding the editor compares
    // first: "old " trims to "old", equals the initial note and saves nothing.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("  bank login  "), Ending::returnKey, {QStringLiteral("bank login")}},
        {QStringLiteral("same"), QStringLiteral("same"), Ending::returnKey, {QStringLiteral("same")}},
        {QStringLiteral("old"), QString(), Ending::returnKey, {QString()}},
        {QStringLiteral("old"), QStringLiteral("new"), Ending::escape, {}},
        {QStringLiteral("old"), QStringLiteral("new"), Ending::escapeThenFocusLoss, {}},
        {QStringLiteral("old"), QStringLiteral(" new "), Ending::focusLoss, {QStringLiteral("new")}},
        {QStringLiteral("old"), QStringLiteral("new"), Ending::cancelPressLosingFocus, {}},
        {QStringLiteral("old"), QStringLiteral("new "), Ending::disappearing, {QStringLiteral("new")}},
        {QStringLiteral("old"), QStringLiteral("old "), Ending::disappearing, {}},
        {QStringLiteral("old"), QStringLiteral("old"), Ending::itemChange, {QStringLiteral("old")}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n++);
        EditorWorld w(c.initial);
        ASSERT_NO_FATAL_FAILURE(w.type(c.typed));
        EXPECT_TRUE(w.editingFlag());
        QLineEdit *field = w.editor->field();
        switch (c.ending) {
        case Ending::returnKey:
            QTest::keyClick(field, Qt::Key_Return);
            break;
        case Ending::escape:
            QTest::keyClick(field, Qt::Key_Escape);
            // Escape puts the initial note back in the field, with no note becoming an empty text.
            EXPECT_EQ(field->text(), c.initial.value_or(QString()));
            break;
        case Ending::escapeThenFocusLoss:
            QTest::keyClick(field, Qt::Key_Escape);
            // Focus comes and goes after the cancel with the clock standing still, so the latch is
            // still shut when the focus-loss save could run.
            field->setFocus();
            w.other->setFocus();
            break;
        case Ending::focusLoss:
            w.other->setFocus();
            break;
        case Ending::cancelPressLosingFocus:
            // The focus leaves between press and release, before a click is complete. The press
            // alone must therefore stop the focus-loss save, or "new" would be stored.
            QTest::mousePress(w.editor->cancelButton(), Qt::LeftButton);
            w.other->setFocus();
            QTest::mouseRelease(w.editor->cancelButton(), Qt::LeftButton);
            break;
        case Ending::disappearing:
            w.editor->hide();
            break;
        case Ending::itemChange:
            // The new callback discards its text, so the "old" expected in the list can only have
            // come through the previous item's callback.
            w.editor->setItemId(QUuid::createUuid(), QStringLiteral("next"), [](const QString &) {});
            EXPECT_EQ(w.editor->noteLabel()->text(), QStringLiteral("next"));
            break;
        }
        // Comparing the whole list also catches a second save, such as one from Return and another
        // from the focus loss that follows.
        EXPECT_EQ(w.saved, c.saved);
        EXPECT_FALSE(w.editor->isEditing());
        EXPECT_FALSE(w.editingFlag());
    }
}

// The latch after a cancel shuts the save paths for 0.15 s; starting to edit opens them again.
TEST(ItemNotesEditorViewTest, TheCancelLatchLastsFifteenHundredthsOfASecondOrUntilTheNextEdit)
{
    EditorWorld w(QStringLiteral("old"));
    ASSERT_NO_FATAL_FAILURE(w.type(QStringLiteral("new")));
    QTest::keyClick(w.editor->field(), Qt::Key_Escape);
    EXPECT_TRUE(w.editor->isCancelling());
    w.world.h.time.advance(std::chrono::milliseconds(149));
    EXPECT_TRUE(w.editor->isCancelling());
    // 149 ms plus 1 ms makes exactly 150 ms, the first moment at which the latch is open.
    w.world.h.time.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(w.editor->isCancelling());

    // The test does not advance the clock between this Escape and the next edit, so elapsed time
    // is not what opens the latch.
    QTest::keyClick(w.editor->field(), Qt::Key_Escape);
    ASSERT_NO_FATAL_FAILURE(w.type(QStringLiteral("again")));
    EXPECT_FALSE(w.editor->isCancelling());
    QTest::keyClick(w.editor->field(), Qt::Key_Return);
    EXPECT_EQ(w.saved, QStringList{QStringLiteral("again")});
}

// The shown note is the trimmed note, or "Add note" for none or only spaces; shown as plain text.
TEST(ItemNotesEditorViewTest, ANoteOfSpacesShowsAddNote)
{
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, QStringLiteral("Add note")},
        {QStringLiteral("   "), QStringLiteral("Add note")},
        {QStringLiteral("  <b>bold</b> "), QStringLiteral("<b>bold</b>")},
    };
    for (const auto &[initial, shown] : cases) {
        EditorWorld w(initial);
        EXPECT_EQ(w.editor->noteLabel()->text(), shown);
        EXPECT_EQ(w.editor->noteLabel()->textFormat(), Qt::PlainText);
    }
    // A new note from the host shows while not editing, and waits while editing.
    EditorWorld w(QStringLiteral("first"));
    // The id stays the same here; only the note changes, as when the host stores a new version.
    w.editor->setInitialNotes(QStringLiteral("second"));
    EXPECT_EQ(w.editor->noteLabel()->text(), QStringLiteral("second"));
    ASSERT_NO_FATAL_FAILURE(w.type(QStringLiteral("typing")));
    w.editor->setInitialNotes(QStringLiteral("third"));
    EXPECT_EQ(w.editor->editText(), QStringLiteral("typing"));
}

// Keys typed at the window after an edit ends reach the search field that had the keyboard before
// it, however the edit ended. As in the panel, the editor lies in a scrolling area, which the click
// on the note gives the focus to first; keys and the click go through the window, as the desktop's.
TEST(ItemNotesEditorViewTest, TypingGoesBackToTheSearchFieldWhenAnEditEnds)
{
    // The item-change case sends no key to end the edit, so its key is just a filler.
    const struct {
        const char *name;
        Qt::Key key;
        bool throughItemChange;
    } cases[] = {
        {"Return", Qt::Key_Return, false},
        {"Escape", Qt::Key_Escape, false},
        {"another item", Qt::Key_unknown, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InspectorWorld world;
        QWidget window;
        window.resize(320, 160);
        auto *column = new QVBoxLayout(&window);
        auto *search = new QLineEdit;
        column->addWidget(search);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto *editor = new ItemNotesEditorView(QUuid::createUuid(), QStringLiteral("old"), [](const QString &) {},
                                               *world.h.settings, world.h.manager->viewModel(), &world.h.time);
        scroll->setWidget(editor);
        column->addWidget(scroll);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
        // The search field must hold the focus before the click, or the editor would have nothing
        // to give it back to.
        search->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return search->hasFocus(); }));

        QTest::mouseClick(editor->noteButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return editor->field()->hasFocus(); }));
        QWindow *handle = window.windowHandle();
        // Shows that window keys go to the note during the edit: an "x" reaching the search field
        // would spoil the "abc" expected below.
        QTest::keyClick(handle, 'x');
        if (c.throughItemChange)
            editor->setItemId(QUuid::createUuid(), QStringLiteral("next"), [](const QString &) {});
        else
            QTest::keyClick(handle, c.key);
        ASSERT_FALSE(editor->isEditing());
        // Sent without waiting, so the focus must already be back when the edit ends; a late
        // return would lose the first letters.
        for (const char letter : {'a', 'b', 'c'})
            QTest::keyClick(handle, letter);
        EXPECT_EQ(search->text(), QStringLiteral("abc"));
        EXPECT_TRUE(search->hasFocus());
    }
}
