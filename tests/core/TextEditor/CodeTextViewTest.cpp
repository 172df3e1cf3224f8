/*
 * Drives a CodeTextView and the TextEditorSession behind it with key presses, direct session edits
 * and a fake clock, and checks that view and session stay in step. A test calls open() to build
 * the pair, changes the text from one side or the other, and lets expectMirrored() compare the
 * view, its QTextDocument and the session. settle() moves the fake time on and drains the
 * background work, so that nothing depends on real delays. Copy and paste run through functions
 * set by the fixture, which lets a test decide what a paste yields and whether a copy succeeds.
 * The view is given a raw pointer to the session, so it must be deleted before the session is
 * replaced or destroyed.
 */
#include "core/TextEditor/CodeTextView.h"

#include "base/SerialQueue.h"
#include "core/Preview/PreviewFocus.h"
#include "core/Views/ViewAppearance.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThreadPool>
#include <QVBoxLayout>

namespace vanto {
namespace {

using namespace std::chrono_literals;

// Records the keys that the view passes on.
class KeyRecorder final : public QWidget {
public:
    // In order of arrival. KeyTable clears it before each case, so its size shows whether that one
    // key was passed on.
    QList<QKeyCombination> passed;

protected:
    // Qt offers a key event to the parent widget when the child has ignored it. The base class is
    // not called here, so the event is not ignored again and ends with the recorder.
    void keyPressEvent(QKeyEvent *event) override { passed.append(event->keyCombination()); }
};

// Holds one session and one view at a time. A test that needs several texts deletes the view and
// calls open() again, and must not keep pointers to the earlier pair.
class CodeTextViewTest : public ::testing::Test {
protected:
    // Replaces the session, which destroys the previous one, so a view from an earlier call has to
    // be deleted first. The view becomes a child of host, and it returns settled, with the first
    // round of delayed work behind it.
    void open(const QString &text, qint64 highlightLimit = 250000)
    {
        session = std::make_unique<TextEditorSession>(text, highlightLimit, 2097152, time);
        view = new CodeTextView(session.get(), time, &host);
        // A widget takes only one layout, so a second open() in the same test reuses the one from
        // the first.
        if (!host.layout())
            new QVBoxLayout(&host);
        host.layout()->addWidget(view);
        host.resize(400, 300);
        // Answers within the call, so a cut has succeeded or failed by the time the key press
        // returns. The text is recorded before the answer, so a copy told to fail is still counted
        // in copies.
        view->setCopyOutput([this](const TextEditorSnapshot &snapshot, std::function<void(bool)> done) {
            copies.append(snapshot.text);
            done(copySucceeds);
        });
        view->setPasteInput([this] { return pasteText; });
        settle();
    }

    // Deletes the view by hand although host owns it: host is declared before session and so is
    // destroyed after it, and would otherwise delete a view whose session is gone. Deleting a null
    // view does nothing, which covers tests that cleared the pointer.
    void TearDown() override
    {
        delete view;
        view = nullptr;
        if (session)
            session->dispose();
    }

    // Brings delayed and background work to rest. The order follows the work: the fake time makes
    // timers due, the session's worker and the thread pool run, and the event loop then delivers
    // their results. 100 ms is longer than the 80 ms colouring delay measured further down.
    void settle()
    {
        time.advance(100ms);
        session->worker().sync([] {});
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // Handles events that were posted while the first pass ran, such as a follow-up to a
        // delivered result.
        QCoreApplication::processEvents();
    }

    // Sends only the press, straight to the view, so it works without keyboard focus. The text
    // stays empty unless given, which suits the Ctrl combinations it is used for; typed letters go
    // through QTest instead, which fills in the text.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
        QApplication::sendEvent(view, &press);
    }

    // What the document should hold for a text: every line break is one block separator.
    static QString documentForm(const QString &text)
    {
        // For "a\r\nb\rc" the CR before the LF is skipped, the LF becomes a separator and so does
        // the lone CR, which gives five characters from six. U+2028 is not a line break here and
        // is kept as it is.
        QString form;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                continue;
            form.append(c == u'\n' || c == u'\r' || c == QChar(0x2029) ? QChar(QChar::ParagraphSeparator) : c);
        }
        return form;
    }

    // Reads the raw characters one by one, because QTextDocument::toPlainText() turns separators
    // into line feeds and no-break spaces into spaces and would hide a difference. The last
    // character is left out: a QTextDocument always ends in one separator that belongs to no text.
    QString documentChars() const
    {
        QString chars;
        for (int i = 0; i < view->document()->characterCount() - 1; ++i)
            chars.append(view->document()->characterAt(i));
        return chars;
    }

    // Compares three things: the text as the view reports it, the characters its document really
    // holds, and the line starts it keeps against a fresh count from the session's text. The
    // second check fits only lines short enough to have no display breaks, since each break adds a
    // block that documentForm() does not know of.
    void expectMirrored()
    {
        EXPECT_EQ(view->text(), session->text());
        EXPECT_EQ(documentChars(), documentForm(session->text()));
        EXPECT_EQ(view->logicalLines().starts, CodeTextGeometry::lineStarts(session->text()));
    }

    test::FakeTime time;
    // Declared before session, so it outlives it.
    QWidget host;
    std::unique_ptr<TextEditorSession> session;
    // Owned by host through the Qt parent, but deleted by the tests and by TearDown() before the
    // session goes.
    CodeTextView *view = nullptr;
    QStringList copies;
    bool copySucceeds = true;
    // An empty optional means that there is nothing to paste, which differs from pasting an empty
    // string.
    std::optional<QString> pasteText;
};

// Every kind of line ending, plus characters that a careless conversion would change: a line
// separator that does not end a block, a no-break space, a NUL, half of a surrogate pair and a
// paragraph separator. The text is 36 UTF-16 units long and has 34 characters in the document,
// because each of its two CR LF pairs shows as one separator.
const QString mixed = QStringLiteral("one\r\ntwo\rthree") + QChar(0x2028) + QStringLiteral("four") + QChar(0x00A0) + QStringLiteral("five\n")
    + QChar(0) + QChar(0xD800) + QStringLiteral("six") + QChar(0x2029) + QStringLiteral("end\r\n");

// Loading, selecting all and copying must count as no edit: no new revision, nothing to undo and
// nothing to export. Only the paste at the end changes the text, and one undo takes that back.
TEST_F(CodeTextViewTest, MixedLineEndingsRoundTripWithoutChange)
{
    open(mixed);
    const QUuid revision = session->revision();
    expectMirrored();
    EXPECT_EQ(view->objectName(), QString::fromLatin1(PreviewFocus::inputIdentifier));
    EXPECT_FALSE(session->hasUnexportedChanges());
    EXPECT_FALSE(session->canUndo());
    EXPECT_EQ(session->revision(), revision);

    key(Qt::Key_A, Qt::ControlModifier);
    settle();
    // Selections are counted in the session's units, so this is all 36 and not the document's 34.
    EXPECT_EQ(session->selection(), (TextRange{0, mixed.size()}));
    key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0], mixed);
    EXPECT_EQ(session->snapshot(false)->text, mixed);
    EXPECT_FALSE(session->hasUnexportedChanges());

    // A pasted CR LF, then undo: exactly the text it was.
    session->select({3, 0}); // between "one" and its CR LF
    pasteText = QStringLiteral("\r\n");
    key(Qt::Key_V, Qt::ControlModifier);
    // The pasted pair lands before the existing one, giving two CR LF in a row. Neither may be
    // merged or turned into a plain line feed.
    EXPECT_EQ(session->text(), QString(mixed).insert(3, QStringLiteral("\r\n")));
    expectMirrored();
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(session->text(), mixed);
    EXPECT_FALSE(session->canUndo());
    expectMirrored();
}

// Each case edits the result of the one before, so the ranges refer to the text as it has become
// by then and not to the starting text. Reordering the cases changes what they hit.
TEST_F(CodeTextViewTest, EditsAtEveryKindOfPlaceStayMirrored)
{
    struct Case {
        TextRange range;
        QString replacement;
    };
    // Inside a CR LF, across line breaks, at both ends, deleting pairs and forming new ones.
    const std::vector<Case> cases{
        {{4, 0}, "x"},      {{3, 2}, ""},        {{3, 0}, "\r"},   {{0, 0}, "\n"},
        {{8, 3}, "\r\n\r"}, {{5, 1}, "\n"},      {{0, 6}, "a\rb"}, {{10, 0}, "\r\n"},
        {{2, 0}, "\r\n"},   {{1, 1}, QString()},
    };
    open(mixed);
    QStringList texts{session->text()};
    for (const Case &c : cases) {
        // The number is the case's place in the list, counted from 1, since texts starts with the
        // opening text.
        SCOPED_TRACE(texts.size());
        // The session widens a range to whole characters (a CR LF is one).
        const TextRange r = session->safeRange(c.range);
        session->edit(c.range, c.replacement);
        QString expected = texts.last();
        expected.replace(r.location, r.length, c.replacement);
        EXPECT_EQ(session->text(), expected) << c.replacement.toStdString();
        expectMirrored();
        texts.append(expected);
    }
    // The last entry is the text now shown, so undoing starts from the one before it. Ten edits
    // must take exactly ten undos, with the view in step after each.
    for (qsizetype i = texts.size() - 2; i >= 0; --i) {
        session->undo();
        EXPECT_EQ(session->text(), texts[i]);
        expectMirrored();
    }
}

// Every case gets a fresh session and view, so that the undo at the end can only lead back to the
// case's own first text.
TEST_F(CodeTextViewTest, WholeTextReplacements)
{
    struct Case {
        QString from;
        QString to;
    };
    // Nothing in common, from and to the empty text, and a shared start or end.
    const std::vector<Case> cases{
        {"old", "new"}, {"", "abc"}, {"abc", ""}, {"a\r\nb", "a\nb"}, {"x\r\n", "y\r\n"}, {"same", "same"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from.toStdString() + " -> " + c.to.toStdString());
        // Must come before open(), which destroys the session that this view points to. On the
        // first pass the pointer is null and nothing happens.
        delete view;
        open(c.from);
        session->replaceText(c.to);
        EXPECT_EQ(session->text(), c.to);
        expectMirrored();
        // Holds for "same" to "same" as well: replacing a text with an equal one still makes an
        // undo step.
        ASSERT_TRUE(session->canUndo());
        session->undo();
        EXPECT_EQ(session->text(), c.from);
        expectMirrored();
    }
}

// A whole-text replacement touches only what differs; texts with nothing in common at either
// end, or an empty text, are replaced whole.
TEST_F(CodeTextViewTest, WholeTextReplacementsStayMirrored)
{
    // Unlike the test above, one view takes the whole series, so each text is compared with the
    // one left by the last. "newer" and "newest" share "newe", "abc" and "xyz" share nothing, and
    // the second "xyz" changes nothing.
    open(QStringLiteral("hello edited"));
    for (const char *next : {"newer", "newest", "", "abc", "xyz", "xyz", "a\r\nb"}) {
        const QString text = QString::fromUtf8(next);
        session->replaceText(text);
        EXPECT_EQ(session->text(), text) << next;
        expectMirrored();
    }
}

// Follows the caret through typing, Enter and Backspace, then checks where one undo step ends and
// the next begins.
TEST_F(CodeTextViewTest, TypingKeepsTheCaretAndMakesOneUndoStep)
{
    open(QStringLiteral("ab\r\ncd"));
    view->setFocus();
    session->select({4, 0}); // the start of "cd"
    settle();
    QTest::keyClick(view, Qt::Key_X, Qt::NoModifier);
    EXPECT_EQ(session->text(), "ab\r\nxcd");
    EXPECT_EQ(session->selection(), (TextRange{5, 0}));
    EXPECT_EQ(view->selectedRange(), (TextRange{5, 0}));
    // Enter inserts a line feed, whatever the text's own line endings.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(session->text(), "ab\r\nx\ncd");
    expectMirrored();
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Backspace);
    // One Backspace for the line feed and one for the "x", with the caret back at 4, just after
    // the CR LF.
    EXPECT_EQ(session->text(), "ab\r\ncd");
    // Backspace over a CR LF takes the pair.
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(session->text(), "abcd");
    expectMirrored();
    // The whole run is one step.
    key(Qt::Key_Z, Qt::ControlModifier);
    // One undo takes back five keys: the "x", Enter and three Backspaces. The selection from
    // before the run comes back with the text.
    EXPECT_EQ(session->text(), "ab\r\ncd");
    EXPECT_EQ(session->selection(), (TextRange{4, 0}));
    EXPECT_FALSE(session->canUndo());
    expectMirrored();

    // Moving the caret ends a run; so does a paste.
    QTest::keyClicks(view, QStringLiteral("yz"));
    // Puts the caret between "y" and "z", so the "w" starts a new step although it follows
    // directly in time.
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_W);
    pasteText = QStringLiteral("P");
    key(Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(view, QStringLiteral("qr"));
    EXPECT_EQ(session->text(), "ab\r\nywPqrzcd");
    // Four steps, newest first: "qr", the pasted "P", the "w" and the "yz".
    const QStringList afterEachUndo{"ab\r\nywPzcd", "ab\r\nywzcd", "ab\r\nyzcd", "ab\r\ncd"};
    for (const QString &expected : afterEachUndo) {
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(session->text(), expected);
        expectMirrored();
    }
    EXPECT_FALSE(session->canUndo());
}

// Backspace takes the whole character before the caret, however many code points make it, and
// the caret stays where the deletion ended.
TEST_F(CodeTextViewTest, BackspaceOverACharacterOfSeveralCodePointsLeavesTheCaretWhereItEnded)
{
    struct Case {
        const char *name;
        QString before; // the caret sits at the "|"
        QString after;
    };
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const std::vector<Case> cases{
        {"decomposed accent", QStringLiteral("xe\u0301|yz"), QStringLiteral("x|yz")},
        {"two accents", QStringLiteral("ao\u0308\u0301|"), QStringLiteral("a|")},
        {"flag", QStringLiteral("a\U0001F1E9\U0001F1EA|bcdef"), QStringLiteral("a|bcdef")},
        {"skin tone", QStringLiteral("a\U0001F44D\U0001F3FD|b"), QStringLiteral("a|b")},
        {"joined family", QStringLiteral("a") + family + QStringLiteral("|xyz"), QStringLiteral("a|xyz")},
        {"after a line break", QStringLiteral("a\r\n\U0001F1E9\U0001F1EA|b"), QStringLiteral("a\r\n|b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete view;
        open(QString(c.before).remove(u'|'));
        view->setFocus();
        // The bar's index is also the caret's offset once the bar is removed, counted in UTF-16
        // units. In the flag case it is 5: one for the "a" and two for each of the flag's two code
        // points. After the Backspace the caret must be at 1.
        session->select({c.before.indexOf(u'|'), 0});
        settle();
        QTest::keyClick(view, Qt::Key_Backspace);
        const TextRange caret{c.after.indexOf(u'|'), 0};
        EXPECT_EQ(session->text(), QString(c.after).remove(u'|'));
        EXPECT_EQ(session->selection(), caret);
        EXPECT_EQ(view->selectedRange(), caret);
        expectMirrored();
        // The caret is checked a second time after the delayed work has run, as a late update from
        // the view or the session could still move it.
        settle();
        EXPECT_EQ(session->selection(), caret);
        EXPECT_EQ(view->selectedRange(), caret);
        // The next key works on the text as shown.
        QTest::keyClick(view, Qt::Key_Q);
        EXPECT_EQ(session->text(), QString(c.after).replace(u'|', u'q'));
        expectMirrored();
    }

    // Only the edited line is written back: the others keep their colours until the next colouring.
    delete view;
    // The flag takes units 2 to 5, so offset 6 used below lies between it and the closing quote.
    // The second line is there to show that its colours survive an edit of the first.
    open(QStringLiteral("[\"\U0001F1E9\U0001F1EA\",\n\"b\"]"));
    session->selectLanguage(QStringLiteral("json"));
    // Waits for the last line to be coloured, since the check at the end would mean nothing
    // without colours to lose. The clock has to move inside the wait because colouring starts only
    // after a delay in fake time.
    ASSERT_TRUE(test::waitUntil([&] {
        time.advance(100ms);
        QCoreApplication::processEvents();
        return !view->document()->lastBlock().layout()->formats().isEmpty();
    }));
    view->setFocus();
    session->select({6, 0});
    settle();
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(session->text(), QStringLiteral("[\"\",\n\"b\"]"));
    expectMirrored();
    // Checked without settling first: the fake time has not moved since the key, so a new
    // colouring cannot have stood in for the old one.
    EXPECT_FALSE(view->document()->lastBlock().layout()->formats().isEmpty());
}

// Checks for each key whether it copies, changes the text or goes on to the parent widget. A key
// that the view claims is kept even when it has no effect, as with a copy without selection or a
// cut in a read-only view.
TEST_F(CodeTextViewTest, KeyTable)
{
    open(QStringLiteral("hello world"));
    KeyRecorder parent;
    view->setParent(&parent);
    settle();

    struct Case {
        QString name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool editable;
        TextRange selection;
        int copies;
        bool passedOn;
        QString text;
    };
    const std::vector<Case> cases{
        {"copy without selection", Qt::Key_C, Qt::ControlModifier, true, {3, 0}, 0, false, "hello world"},
        {"copy", Qt::Key_C, Qt::ControlModifier, true, {0, 5}, 1, false, "hello world"},
        {"cut read-only", Qt::Key_X, Qt::ControlModifier, false, {0, 5}, 0, false, "hello world"},
        {"cut", Qt::Key_X, Qt::ControlModifier, true, {0, 6}, 1, false, "world"},
        {"ctrl+shift+c", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true, {0, 5}, 0, true, "hello world"},
    };
    for (const Case &c : cases) {
        // Sets the text back, since a cut in an earlier case has shortened it.
        session->replaceText("hello world");
        session->select(c.selection);
        view->setEditable(c.editable);
        copies.clear();
        parent.passed.clear();
        key(c.key, c.modifiers);
        EXPECT_EQ(copies.size(), c.copies) << c.name.toStdString();
        EXPECT_EQ(parent.passed.size(), c.passedOn ? 1 : 0) << c.name.toStdString();
        EXPECT_EQ(session->text(), c.text) << c.name.toStdString();
        view->setEditable(true);
    }
    // Must happen before parent goes out of scope: a QWidget deletes its children, and TearDown()
    // would then delete the view a second time.
    view->setParent(&host);
}

// A cut removes the text only once the copy has reported success, and only if the text is still
// the one that was copied. The three parts cover a failed copy, a late answer after an edit, and a
// late answer that still counts.
TEST_F(CodeTextViewTest, ACutWhoseCopyFailsOrIsOvertakenLeavesTheText)
{
    open(QStringLiteral("hello world"));
    copySucceeds = false;
    session->select({0, 6});
    // The argument makes this a cut and not a plain copy.
    view->output(true);
    EXPECT_EQ(session->text(), "hello world");

    // The copy completes after the text changed.
    std::function<void(bool)> pending;
    // Keeps the callback instead of calling it, so the test chooses when the copy completes.
    view->setCopyOutput([&](const TextEditorSnapshot &, std::function<void(bool)> done) { pending = done; });
    session->select({0, 6});
    view->output(true);
    // The edit is at the far end, outside the selected "hello ", and still makes the pending cut
    // void.
    session->edit({11, 0}, "!");
    pending(true);
    EXPECT_EQ(session->text(), "hello world!");

    // A successful cut is one undo step, also when the view became read-only meanwhile.
    session->select({0, 6});
    view->output(true);
    view->setEditable(false);
    pending(true);
    EXPECT_EQ(session->text(), "world!");
    view->setEditable(true);
    // One undo restores only the cut text; the "!" from the earlier edit stays.
    session->undo();
    EXPECT_EQ(session->text(), "hello world!");
}

// The limit of 40 leaves room for the 8 units of the first text and is passed on purpose in the
// last part.
TEST_F(CodeTextViewTest, ColoursArriveAfterTheDelayAndStaleOnesAreDropped)
{
    open(QStringLiteral("{\"a\": 1}"), 40);
    session->selectLanguage(QStringLiteral("json"));
    QCoreApplication::processEvents();
    const QUuid revision = session->revision();
    // One millisecond short of the delay. Waiting for the pool and running the events makes sure
    // that a colouring started too early would be seen.
    time.advance(79ms);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->appliedTokens().isEmpty());
    time.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return !view->appliedTokens().isEmpty(); }));
    EXPECT_FALSE(view->document()->begin().layout()->formats().isEmpty());
    // Colours are display-only.
    EXPECT_EQ(session->revision(), revision);
    EXPECT_FALSE(session->canUndo());
    EXPECT_EQ(documentChars(), session->text());

    // A result for a text that changed meanwhile is dropped.
    session->edit({8, 0}, " ");
    QCoreApplication::processEvents();
    const auto before = view->appliedTokens();
    time.advance(80ms);
    // The colouring is now finished, but its result has not been delivered, because no events have
    // run. The edit on the next line comes in between and makes that result stale.
    QThreadPool::globalInstance()->waitForDone();
    session->edit({0, 0}, "[");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->appliedTokens(), before);
    time.advance(80ms);
    ASSERT_TRUE(test::waitUntil([&] { return view->appliedTokens() != before; }));
    // The text now begins with [{"a", so the key's quote is at 2, where it was at 1 before.
    EXPECT_EQ(view->appliedTokens().first().location, 2); // the key, one further on

    // Over the limit the colours go.
    session->edit({0, 0}, QString(40, u' '));
    QCoreApplication::processEvents();
    time.advance(80ms);
    ASSERT_TRUE(test::waitUntil([&] { return view->appliedTokens().isEmpty(); }));
    EXPECT_TRUE(view->document()->begin().layout()->formats().isEmpty());
}

TEST_F(CodeTextViewTest, ColoursFollowTheWindowAppearance)
{
    open(QStringLiteral("{\"a\": 1}"));
    session->selectLanguage(QStringLiteral("json"));
    host.show();
    // The first token's colour in the document, and the colour its role has in each appearance.
    const auto shown = [&] {
        // The text is a single line, so the first format of the first block belongs to the first
        // token.
        const auto formats = view->document()->begin().layout()->formats();
        return formats.isEmpty() ? QColor() : formats.first().format.foreground().color();
    };
    // May be called only when there are applied tokens. A role without a colour of its own gives
    // an invalid QColor.
    const auto expected = [&](bool dark) {
        const auto rgb = codeTokenRoleColor(view->appliedTokens().first().role, dark);
        return rgb ? QColor::fromRgbF(float((*rgb)[0]), float((*rgb)[1]), float((*rgb)[2])) : QColor();
    };
    // The appearance is the window's own (the settings'), whatever the desktop palette says.
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark);
        ViewAppearance::set(&host, dark);
        // The order of the tests matters: the empty check guards first() in expected(), and the
        // validity check keeps two invalid colours from passing as a match while nothing is
        // coloured yet.
        ASSERT_TRUE(test::waitUntil([&] {
            time.advance(100ms);
            QCoreApplication::processEvents();
            return !view->appliedTokens().isEmpty() && expected(dark).isValid() && shown() == expected(dark);
        }));
        // If both appearances gave the token the same colour, the wait above would pass without
        // any switch.
        EXPECT_NE(expected(dark), expected(!dark));
    }
    ViewAppearance::set(&host, std::nullopt);
}

TEST_F(CodeTextViewTest, RulerThicknessAndNumbers)
{
    struct Case {
        int lines;
        double zoom;
        double thickness;
        double numberSize;
    };
    // The thickness stays at 42 for one and two digits, then grows to 43.35 with the third and by
    // a further 8.45 to 51.8 with the fourth. The number size follows the zoom, from 9 at half
    // size to 37 at three times, and there even a single line needs more than 42.
    const std::vector<Case> cases{
        {1, 1.0, 42, 11},      {99, 1.0, 42, 11},    {100, 1.0, 43.35, 11},
        {1000, 1.0, 51.8, 11}, {1, 3.0, 43.35, 37},  {1, 0.5, 42, 9},
    };
    for (const Case &c : cases) {
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines.append(QString::number(i));
        // join() puts breaks only between the items, so the text has exactly c.lines lines. A
        // break at the end would add an empty one.
        open(lines.join(u'\n'));
        session->setZoom(c.zoom);
        settle();
        EXPECT_NEAR(view->rulerThickness(), c.thickness, 1e-9) << c.lines << " " << c.zoom;
        EXPECT_DOUBLE_EQ(view->rulerFont().pointSizeF(), c.numberSize) << c.lines << " " << c.zoom;
        delete view;
        view = nullptr;
        session->dispose();
    }
    view = nullptr;

    // A wrapped line has one number; an empty last line has its own.
    open(QString(120, u'w') + QStringLiteral("\nx\n"));
    host.show();
    ASSERT_TRUE(test::waitUntil([&] { return view->isVisible(); }));
    settle();
    // The label check at the end needs this: only when the first line fills at least three rows
    // does the second number sit more than two line spacings below the first.
    ASSERT_GT(view->document()->begin().layout()->lineCount(), 2);
    const auto labels = view->rulerLabels();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0].number, 1);
    EXPECT_EQ(labels[1].number, 2);
    EXPECT_EQ(labels[2].number, 3);
    EXPECT_GT(labels[1].y, labels[0].y + 2 * QFontMetricsF(view->font()).lineSpacing());
}

} // namespace
} // namespace vanto
