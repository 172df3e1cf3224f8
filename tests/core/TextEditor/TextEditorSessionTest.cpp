/*
 * Drives an editor session through its public calls and compares the text, selection, revisions,
 * statuses and history that result. The sessions run on the fixture's fake clock, so delayed scans
 * and language guesses come due when a test moves time, then run on the session's worker and come
 * back through the main event loop. Without a view the session applies edits to its own text; with
 * one attached, an edit goes to the view, which reports the new text and caret back. Two helper
 * views and a reader that blocks until released let the tests hold the session at points between
 * these steps.
 */
#include "core/TextEditor/TextEditorSession.h"

#include "base/AbandonableWorkers.h"
#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "core/Preview/GraphemeClusters.h"
#include "core/TextEditor/CodeTextGeometry.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vanto {
namespace {

using namespace std::chrono_literals;

class TextEditorSessionTest : public ::testing::Test {
protected:
    // The JSON limit is a parameter so that a test can set it to the exact size of its input. The
    // session's delays run on the fixture's clock, which outlives a session held in a test body.
    std::unique_ptr<TextEditorSession> open(const QString &text, qint64 jsonLimit = 2097152)
    {
        return std::make_unique<TextEditorSession>(text, 250000, jsonLimit, time);
    }

    // Lets the delays pass, runs the worker's jobs and delivers their results.
    void settle(TextEditorSession &session, std::chrono::milliseconds by = 200ms)
    {
        // The order matters: advancing the clock lets due delays queue their jobs, the empty
        // sync() returns once the jobs queued before it are done, and processEvents() then
        // delivers their results to this thread. Syncing first would miss jobs that the clock had
        // not yet released.
        time.advance(by);
        session.worker().sync([] {});
        QCoreApplication::processEvents();
    }

    // What the text view reports after the user typed.
    static void type(TextEditorSession &session, const QString &text)
    {
        // The text goes first because the caret at text.size() is a position in the new text,
        // which may lie past the end of the old one.
        session.nativeChanged(text);
        session.nativeSelectionChanged({text.size(), 0});
    }

    test::FakeTime time;
};

TEST_F(TextEditorSessionTest, NewSessionScansAfterItsDelay)
{
    auto session = open("ab\r\ncd");
    EXPECT_FALSE(session->canReset());
    EXPECT_FALSE(session->hasUnexportedChanges());
    EXPECT_EQ(session->languageID(), "plain-text");
    // Until the first scan there is a single line start, even though the text has two lines.
    EXPECT_EQ(session->lineOffsets(), QList<qsizetype>{0});
    // 59 ms is one short of the delay, so the count stays 0; the further 1 ms makes the scan due
    // at 60.
    settle(*session, 59ms);
    EXPECT_EQ(session->characterCount(), 0);
    settle(*session, 1ms);
    // Six UTF-16 units make five characters because CR LF counts as one. Line starts are unit
    // offsets, so the second line begins at 4.
    EXPECT_EQ(session->characterCount(), 5);
    EXPECT_EQ(session->lineOffsets(), (QList<qsizetype>{0, 4}));
    session->select({6, 0});
    EXPECT_EQ(session->lineColumn(), (std::pair<qint64, qint64>{2, 3}));
    session->select({0, 0});
    EXPECT_EQ(session->lineColumn(), (std::pair<qint64, qint64>{1, 1}));
}

TEST_F(TextEditorSessionTest, RevisionsAndUnexportedChanges)
{
    auto session = open("abc");
    const QUuid first = session->revision();
    type(*session, "abcd");
    const QUuid second = session->revision();
    EXPECT_NE(second, first);
    EXPECT_TRUE(session->hasUnexportedChanges());
    // Returning to the original text yields a new revision, yet nothing is left to reset or
    // export: those answers come from comparing texts, not revisions.
    type(*session, "abc");
    EXPECT_NE(session->revision(), second);
    EXPECT_FALSE(session->canReset());
    EXPECT_FALSE(session->hasUnexportedChanges());

    // The same text again keeps the revision.
    const QUuid third = session->revision();
    session->nativeChanged("abc");
    EXPECT_EQ(session->revision(), third);

    // Export, type, undo back.
    session->edit({3, 0}, "!");
    const auto exported = session->snapshot(false);
    ASSERT_TRUE(exported);
    // From here "abc!" is the exported text, while the original that canReset() compares with is
    // still "abc".
    session->markExported(*exported);
    EXPECT_FALSE(session->hasUnexportedChanges());
    session->edit({4, 0}, "?");
    EXPECT_TRUE(session->hasUnexportedChanges());
    const auto stale = session->snapshot(false);
    session->edit({5, 0}, "?");
    session->markExported(*stale);
    EXPECT_TRUE(session->hasUnexportedChanges());
    // A snapshot of the selection, here "ab", does not count as an export of the whole text
    // either.
    session->select({0, 2});
    session->markExported(*session->snapshot(true));
    EXPECT_TRUE(session->hasUnexportedChanges());
    session->undo();
    session->undo();
    EXPECT_EQ(session->text(), "abc!");
    EXPECT_FALSE(session->hasUnexportedChanges());
    EXPECT_TRUE(session->canReset());
    EXPECT_TRUE(session->canRedo());
    session->redo();
    EXPECT_EQ(session->text(), "abc!?");
}

TEST_F(TextEditorSessionTest, CanonicallyEqualViewTextIsMirrored)
{
    const QString composed = QString::fromUtf8("caf\u00e9");
    const QString decomposedText = QString::fromUtf8("cafe\u0301");
    auto session = open(composed);
    const QUuid before = session->revision();
    // The two spellings differ in length, 4 units against 5. The session must take over the view's
    // spelling exactly, or its offsets would no longer fit the view's text; the new revision
    // reflects that, while the comparisons with the original treat both as equal.
    session->nativeChanged(decomposedText);
    EXPECT_EQ(session->text(), decomposedText);
    EXPECT_NE(session->revision(), before);
    EXPECT_FALSE(session->canReset());
    EXPECT_FALSE(session->hasUnexportedChanges());
    // The revision is the current one but the text is the composed spelling, so marking an export
    // has to compare canonically as well.
    session->markExported({composed, session->revision(), false});
    EXPECT_FALSE(session->hasUnexportedChanges());
}

TEST_F(TextEditorSessionTest, EditsAreComparedWithTheOriginalUnderCanonicalEquivalence)
{
    struct Case {
        QString original;
        QString edited;
        bool changed;
    };
    const std::vector<Case> cases{
        {"K", QString(QChar(0x212A)), false}, // the Kelvin sign is a K
        {QString::fromUtf8("caf\u00e9"), QString::fromUtf8("cafe\u0301"), false},
        {QString::fromUtf8("cafe\u0301"), QString::fromUtf8("caf\u00e9"), false},
        {"cafe", QString::fromUtf8("caf\u00e9"), true},
        {"abc", "abd", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edited.toStdString());
        auto session = open(c.original);
        session->replaceText(c.edited);
        EXPECT_EQ(session->text(), c.edited);
        EXPECT_EQ(session->canReset(), c.changed);
        EXPECT_EQ(session->hasUnexportedChanges(), c.changed);
        // Appending a unit and deleting it again returns to the edited text. The answer must come
        // back to what it was, so an edit in between may not leave the session marked as changed,
        // or as unchanged.
        session->type({session->text().size(), 0}, "x");
        session->type({session->text().size() - 1, 1}, "");
        EXPECT_EQ(session->canReset(), c.changed);
    }
}

TEST_F(TextEditorSessionTest, WriteBackBecomesTheOriginal)
{
    auto session = open("old");
    session->setOriginalFormat(PreviewTextFormat::html);
    session->replaceText("new");
    // Accepting the snapshot makes "new" the original and drops the format recorded for the old
    // one, so canReset() turns false and originalFormat() is empty.
    session->acceptUpdatedOriginal(*session->snapshot(false));
    EXPECT_FALSE(session->canReset());
    EXPECT_FALSE(session->hasUnexportedChanges());
    EXPECT_FALSE(session->originalFormat());
    session->replaceText("newer");
    // Reset goes back to the accepted "new", not to "old", and is itself a step that undo can take
    // back.
    session->reset();
    EXPECT_EQ(session->text(), "new");
    session->undo();
    EXPECT_EQ(session->text(), "newer");
}

TEST_F(TextEditorSessionTest, JSONToolsAndTheirLimits)
{
    const QString compact = "{\"a\":[1,2]}";
    // The compact text is 11 units and so is the limit. Formatting it gives 29 units, so the
    // refusal can come only after the worker has produced output, which is why the status is empty
    // until settle().
    auto session = open(compact, compact.size());
    session->processJSON(CodeJSONAction::Format); // the input fits, the output does not
    EXPECT_TRUE(session->isProcessing());
    EXPECT_FALSE(session->jsonStatus());
    settle(*session);
    EXPECT_EQ(session->jsonStatus(), TextEditorJSONStatus::tooLarge());
    EXPECT_FALSE(session->isProcessing());

    auto exact = open(compact, compact.size());
    exact->processJSON(CodeJSONAction::Validate);
    EXPECT_TRUE(exact->isProcessing());
    settle(*exact);
    EXPECT_EQ(exact->jsonStatus(), TextEditorJSONStatus::valid());
    // With a limit of 10 the 11-unit input is refused at once: the status is set without a
    // settle() and no job is running.
    auto over = open(compact, compact.size() - 1);
    over->processJSON(CodeJSONAction::Validate);
    EXPECT_EQ(over->jsonStatus(), TextEditorJSONStatus::tooLarge());
    EXPECT_FALSE(over->isProcessing());

    auto formatting = open(compact);
    formatting->processJSON(CodeJSONAction::Format);
    settle(*formatting);
    EXPECT_EQ(formatting->text(), "{\n  \"a\": [\n    1,\n    2\n  ]\n}");
    EXPECT_EQ(formatting->jsonStatus(), TextEditorJSONStatus::valid());
    EXPECT_TRUE(formatting->canUndo());
    formatting->undo();
    EXPECT_EQ(formatting->text(), compact);

    auto formatted = open("[\n  1\n]");
    // The output equals the input, so no undo step is recorded, though the text still counts as
    // valid.
    formatted->processJSON(CodeJSONAction::Format);
    settle(*formatted);
    EXPECT_FALSE(formatted->canUndo());
    EXPECT_EQ(formatted->jsonStatus(), TextEditorJSONStatus::valid());

    auto broken = open("[1,]");
    broken->processJSON(CodeJSONAction::Minify);
    settle(*broken);
    EXPECT_EQ(broken->jsonStatus(), TextEditorJSONStatus::invalid({3, 1, 4}));
    EXPECT_EQ(broken->text(), "[1,]");
}

TEST_F(TextEditorSessionTest, JSONToolsAnswerDeepNestingWithAStatus)
{
    QString objects;
    // The nested objects come to 600,001 units and the arrays below to 1,000,000, both under the
    // default limit of 2,097,152. Validation therefore has to go through the full depth, which
    // would exhaust the stack of a parser that recursed per level. Formatting fails on size
    // instead, because the indentation grows with the depth.
    for (int i = 0; i < 100000; ++i)
        objects += QStringLiteral("{\"a\":");
    objects += u'1' + QString(100000, u'}');
    const QString arrays = QString(500000, u'[') + QString(500000, u']');
    struct Case {
        QString text;
        CodeJSONAction action;
        TextEditorJSONStatus status;
    };
    // Valid however deep; a pretty-printed form over the limit says so.
    const std::vector<Case> cases{
        {arrays, CodeJSONAction::Validate, TextEditorJSONStatus::valid()},
        {arrays, CodeJSONAction::Format, TextEditorJSONStatus::tooLarge()},
        {objects, CodeJSONAction::Validate, TextEditorJSONStatus::valid()},
        {objects, CodeJSONAction::Format, TextEditorJSONStatus::tooLarge()},
    };
    for (const Case &c : cases) {
        auto session = open(c.text);
        // Detection is turned on and settled before the JSON tool runs, so that guessing the
        // language has to cope with the same depth.
        session->selectLanguage(std::nullopt);
        settle(*session);
        EXPECT_EQ(session->languageID(), "json");
        session->processJSON(c.action);
        settle(*session);
        EXPECT_FALSE(session->isProcessing());
        EXPECT_EQ(session->jsonStatus(), c.status) << c.text.left(8).toStdString();
        // Neither a validation nor a refused format may touch the text.
        EXPECT_EQ(session->text(), c.text);
    }
}

TEST_F(TextEditorSessionTest, TypingDropsARunningJSONJob)
{
    auto session = open("[1, 2]");
    session->processJSON(CodeJSONAction::Minify);
    // The job was started for "[1, 2]". Typing ends the processing state at once, and when the
    // worker's result comes in during settle() it is dropped, since applying it would overwrite
    // the newer text.
    type(*session, "[1, 2, 3]");
    EXPECT_FALSE(session->isProcessing());
    settle(*session);
    EXPECT_EQ(session->text(), "[1, 2, 3]");
    EXPECT_FALSE(session->jsonStatus());
    EXPECT_FALSE(session->isProcessing());
}

// A view that takes no edits, as a read-only text view does.
class ReadOnlyView final : public TextEditorNativeView {
public:
    bool isEditable() const override { return false; }
    // Counts the calls instead of applying them, so a test can tell that the session did not even
    // try to edit.
    void replaceRange(TextRange, const QString &) override { ++replacements; }
    TextRange selectedRange() const override { return selected; }
    void setSelectedRange(TextRange range) override { selected = range; }
    void scrollRangeToVisible(TextRange) override {}
    QList<qsizetype> lineStarts() const override { return {0}; }
    void detachSession() override { detached = true; }
    TextRange selected;
    int replacements = 0;
    bool detached = false;
};

TEST_F(TextEditorSessionTest, FormatIsValidOnlyWhenTheTextBecameTheOutput)
{
    // Formatting this text would change it, so the result needs an edit that the view refuses. The
    // session must ask isEditable() first and then report no status: "valid" would suggest that
    // the formatted text is in place.
    auto session = open("[1,2]");
    ReadOnlyView view;
    session->attachView(&view);
    session->processJSON(CodeJSONAction::Format);
    settle(*session);
    EXPECT_EQ(session->text(), "[1,2]");
    EXPECT_FALSE(session->jsonStatus());
    EXPECT_FALSE(session->isProcessing());
    EXPECT_EQ(view.replacements, 0);
    // The session holds a plain pointer to the view, which is declared later and so destroyed
    // earlier. Disposing tells the view to detach and clears the pointer.
    session->dispose();
    EXPECT_TRUE(view.detached);
    EXPECT_FALSE(session->nativeView());
}

// An editable view that applies edits and reports them back, keeping its own line index.
class EditableView final : public TextEditorNativeView {
public:
    explicit EditableView(TextEditorSession &session)
        : session(session)
        , text(session.text())
    {
    }
    bool isEditable() const override { return true; }
    // The index is updated from the text after the replacement, so the two must change in this
    // order, and both before the session is told. Inserting "\ncd" at 2 in "ab" gives a length
    // change of 3 - 0 = 3, starts {0, 3} and a caret at 5. The caret is reported last because it
    // is a position in the new text.
    void replaceRange(TextRange range, const QString &replacement) override
    {
        text.replace(range.location, range.length, replacement);
        index.processEdit(text, range.location, replacement.size(), replacement.size() - range.length);
        session.nativeChanged(text, index.starts);
        selected = {range.location + replacement.size(), 0};
        session.nativeSelectionChanged(selected);
    }
    TextRange selectedRange() const override { return selected; }
    void setSelectedRange(TextRange range) override { selected = range; }
    void scrollRangeToVisible(TextRange range) override { scrolledTo = range; }
    QList<qsizetype> lineStarts() const override { return index.starts; }
    void detachSession() override {}

    TextEditorSession &session;
    QString text;
    // Built from `text`, so it has to be declared after it: members are initialised in the order
    // of declaration.
    CodeTextLineIndex index{CodeTextGeometry::lineStarts(text), text.size()};
    TextRange selected;
    TextRange scrolledTo;
};

TEST_F(TextEditorSessionTest, AnAttachedViewPerformsEditsAndSuppliesLineStarts)
{
    auto session = open("ab");
    EditableView view(*session);
    session->attachView(&view);
    // The session passes the edit to replaceRange() and takes its own text from the
    // nativeChanged() call made inside it. The view must therefore be attached before the first
    // edit.
    session->edit({2, 0}, "\ncd");
    EXPECT_EQ(session->text(), "ab\ncd");
    EXPECT_EQ(session->lineOffsets(), (QList<qsizetype>{0, 3})); // at once, from the view's index
    EXPECT_EQ(session->selection(), (TextRange{5, 0}));
    session->select({0, 1});
    EXPECT_EQ(view.selected, (TextRange{0, 1}));
    EXPECT_EQ(view.scrolledTo, (TextRange{0, 1}));
    // Undo and redo take the same route through the view, so both texts stay equal.
    session->undo();
    EXPECT_EQ(view.text, "ab");
    EXPECT_EQ(session->text(), "ab");
    session->redo();
    EXPECT_EQ(session->text(), "ab\ncd");
    // These starts are wrong for "ab\ncd", whose real ones are {0, 3}. Getting them back after the
    // scan shows that they were not computed anew.
    view.index.starts = {0, 1, 2}; // the scan takes the view's starts as they are
    session->refreshMatches();
    settle(*session);
    EXPECT_EQ(session->lineOffsets(), (QList<qsizetype>{0, 1, 2}));
    // The view is destroyed before the session here, so it is detached first to leave no dangling
    // pointer.
    session->attachView(nullptr);
}

TEST_F(TextEditorSessionTest, TabAndShiftTab)
{
    struct Case {
        QString text;
        TextRange selection;
        bool unindent;
        QString result;
        TextRange selected;
    };
    // A bare caret gets four spaces where it stands, while a selection or an unindent works on
    // whole lines and leaves them selected. Unindenting removes one tab or at most four spaces, so
    // six spaces become two. A selection that ends at the start of a line does not include that
    // line: {0, 2} in "a\nb\nc" indents `a` alone.
    const std::vector<Case> cases{
        {"ab", {1, 0}, false, "a    b", {5, 0}},
        {"\tx", {2, 0}, true, "x", {0, 1}},
        {"  x", {0, 0}, true, "x", {0, 1}},
        {"      x", {0, 0}, true, "  x", {0, 3}},
        {"a\nb\n", {0, 4}, false, "    a\n    b\n", {0, 12}},
        {"a\nb\nc", {0, 2}, false, "    a\nb\nc", {0, 6}},
        {"a\r\nb", {4, 0}, true, "a\r\nb", {3, 1}},
    };
    for (const auto &c : cases) {
        auto session = open(c.text);
        session->select(c.selection);
        session->indent(c.unindent);
        EXPECT_EQ(session->text(), c.result) << c.text.toStdString();
        EXPECT_EQ(session->selection(), c.selected) << c.text.toStdString();
        // In the last case there was nothing to remove, so the text must simply stay the same.
        session->undo();
        EXPECT_EQ(session->text(), c.text);
    }
}

TEST_F(TextEditorSessionTest, RangesCoverWholeCharacters)
{
    // The units are x at 0, e at 1, its accent at 2 and y at 3. A start inside a character moves
    // back to that character's start, an end inside the text is kept if it falls on a boundary,
    // and what lies past the end is cut to 4. So {2, 1} becomes {1, 2}, which is two units but one
    // character.
    auto session = open(QString::fromUtf8("xe\u0301y"));
    session->select({2, 0});
    EXPECT_EQ(session->selection(), (TextRange{1, 0}));
    session->select({2, 1});
    EXPECT_EQ(session->selection(), (TextRange{1, 2}));
    EXPECT_EQ(session->selectionCount(), 1);
    session->select({2, 2});
    EXPECT_EQ(session->selection(), (TextRange{1, 3}));
    EXPECT_EQ(session->selectionCount(), 2);
    session->select({3, 100});
    EXPECT_EQ(session->selection(), (TextRange{3, 1}));
    session->select({100, 0});
    EXPECT_EQ(session->selection(), (TextRange{4, 0}));
}

TEST_F(TextEditorSessionTest, LanguageChoiceAndDetection)
{
    auto session = open("#!/bin/bash\necho");
    // Identifiers are trimmed and matched without regard to case, aliases map to one name, and an
    // unknown one falls back to plain text. Making such a choice also turns detection off.
    const std::vector<std::pair<QString, QString>> choices{{" JSON ", "json"}, {"py", "python"}, {"cobol", "plain-text"}};
    for (const auto &[id, canonical] : choices) {
        session->selectLanguage(id);
        EXPECT_EQ(session->languageID(), canonical);
        EXPECT_FALSE(session->automaticallyDetectsLanguage());
    }
    EXPECT_FALSE(session->isDetectingLanguage());
    session->selectLanguage(std::nullopt);
    EXPECT_TRUE(session->automaticallyDetectsLanguage());
    EXPECT_TRUE(session->isDetectingLanguage());
    // The guess waits 100 ms: at 99 the old language still stands and the session still reports
    // that it is detecting.
    settle(*session, 99ms);
    EXPECT_EQ(session->languageID(), "plain-text");
    EXPECT_TRUE(session->isDetectingLanguage());
    settle(*session, 1ms);
    EXPECT_EQ(session->languageID(), "bash");
    EXPECT_FALSE(session->isDetectingLanguage());
    EXPECT_FALSE(session->showsJSONTools());

    // A detection overtaken by typing is dropped; the one after the last change applies.
    type(*session, "[1, 2]");
    time.advance(100ms);           // the detection of "[1, 2]" is queued on the worker
    type(*session, "# Title");     // and overtaken before its result arrives
    // Advancing by 0 runs the job already queued and delivers its answer, but leaves the delay for
    // "# Title" pending. The language stays "bash" because the answer belongs to replaced text.
    settle(*session, 0ms);
    EXPECT_EQ(session->languageID(), "bash");
    EXPECT_TRUE(session->isDetectingLanguage());
    settle(*session);
    EXPECT_EQ(session->languageID(), "markdown");
    EXPECT_FALSE(session->isDetectingLanguage());

    // A language chosen while a detection is pending wins, and no guess is awaited any more.
    type(*session, "{\"a\": 1}");
    EXPECT_TRUE(session->isDetectingLanguage());
    session->selectLanguage(QStringLiteral("sql"));
    EXPECT_FALSE(session->isDetectingLanguage());
    settle(*session);
    EXPECT_EQ(session->languageID(), "sql");
}

TEST_F(TextEditorSessionTest, DisposeEndsEverything)
{
    auto session = open("aaaa");
    // This and the language call leave delays pending, so that the pendingCount() check after
    // dispose() shows they were cancelled and not merely ignored later.
    session->setFindText("aa");
    session->selectLanguage(std::nullopt);
    session->dispose();
    EXPECT_FALSE(session->isDetectingLanguage());
    EXPECT_EQ(time.pendingCount(), 0);
    settle(*session);
    EXPECT_EQ(session->text(), "");
    EXPECT_TRUE(session->matches().isEmpty());
    EXPECT_EQ(session->characterCount(), 0);
    EXPECT_EQ(session->languageID(), "plain-text");
    EXPECT_FALSE(session->snapshot(false));
    // Calls after dispose() are accepted and do nothing, including a late report from a view.
    session->edit({0, 0}, "x");
    session->processJSON(CodeJSONAction::Validate);
    session->nativeChanged("typed");
    EXPECT_EQ(session->text(), "");
    EXPECT_FALSE(session->isProcessing());
    EXPECT_FALSE(session->jsonStatus());
}

TEST_F(TextEditorSessionTest, FindMatches)
{
    struct Case {
        QString text;
        QString find;
        bool caseSensitive;
        QList<TextRange> matches;
        qint64 characters;
    };
    // Matches do not overlap: after {0, 2} in "aaaa" the search goes on at 2, not 1. Searching
    // compares spellings literally, so a decomposed é does not find a composed one, unlike the
    // comparison with the original. The character count comes from the scan even when there is
    // nothing to find.
    const std::vector<Case> cases{
        {"aaaa", "aa", false, {{0, 2}, {2, 2}}, 4},
        {"Foo foo FOO", "foo", false, {{0, 3}, {4, 3}, {8, 3}}, 11},
        {"Foo foo FOO", "foo", true, {{4, 3}}, 11},
        {"abc", "", false, {}, 3},
        {QString::fromUtf8("\u00e9"), QString::fromUtf8("e\u0301"), false, {}, 1},
        {"", "a", false, {}, 0},
    };
    for (const auto &c : cases) {
        auto session = open(c.text);
        session->setFindText(c.find);
        session->setCaseSensitive(c.caseSensitive);
        settle(*session);
        EXPECT_EQ(session->matches(), c.matches) << c.text.toStdString();
        EXPECT_EQ(session->characterCount(), c.characters);
    }
}

TEST_F(TextEditorSessionTest, FindRescansOnlyWhenAsked)
{
    auto session = open("abab");
    session->setFindText("ab");
    settle(*session);
    ASSERT_EQ(session->matches().size(), 2);
    session->setFindText("ab");
    EXPECT_EQ(session->matches().size(), 2); // same text: no rescan
    // The old matches are dropped at once and stay empty until the new scan delivers, so callers
    // must expect a gap without matches.
    session->setCaseSensitive(false);
    EXPECT_TRUE(session->matches().isEmpty()); // the option always rescans
    settle(*session);
    EXPECT_EQ(session->matches().size(), 2);
}

TEST_F(TextEditorSessionTest, StepAndReplace)
{
    auto session = open("foo bar foo");
    session->setFindText("foo");
    settle(*session);
    // A caret at 0 takes the match that starts there. The next steps go to 8, then wrap to 0, and
    // the backward step wraps from the first match to the last.
    session->findNext(false);
    EXPECT_EQ(session->selection(), (TextRange{0, 3}));
    session->findNext(false);
    EXPECT_EQ(session->selection(), (TextRange{8, 3}));
    session->findNext(false);
    EXPECT_EQ(session->selection(), (TextRange{0, 3}));
    session->findNext(true);
    EXPECT_EQ(session->selection(), (TextRange{8, 3}));

    session->setReplacement("x");
    session->select({4, 0});
    session->replaceCurrent(); // not a match: only moves
    EXPECT_EQ(session->text(), "foo bar foo");
    EXPECT_EQ(session->selection(), (TextRange{8, 3}));
    // The match at {8, 3} is now selected, so this call replaces it. The caret lands after the
    // one-unit replacement, at 9, and the matches are cleared because their offsets belong to the
    // old text.
    session->replaceCurrent();
    EXPECT_EQ(session->text(), "foo bar x");
    EXPECT_EQ(session->selection(), (TextRange{9, 0}));
    EXPECT_TRUE(session->matches().isEmpty());
}

TEST_F(TextEditorSessionTest, TypingRunsAreOneUndoStep)
{
    // Type is the user's typing, which may join the current run; Edit is a separate change with
    // its own undo step; Select just moves the caret.
    struct Step {
        enum Kind { Type, Select, Edit } kind;
        TextRange range;
        QString text;
    };
    struct Case {
        const char *name;
        QString start;
        std::vector<Step> steps;
        // One entry per expected undo step, newest first, so the length of the list also states
        // how many steps the actions formed.
        QStringList afterEachUndo; // the last one is `start`
    };
    const QString acute = QString::fromUtf8("e\u0301");
    // In the second case the text goes "xa", "xa\n", "xa", "x", "", "y", and one undo brings back
    // "x" because each action starts where the last one left the caret. In the fourth, the
    // inserted "--" stands as a step of its own, so "bc" after it forms a third.
    const std::vector<Case> cases{
        {"a word", "", {{Step::Type, {0, 0}, "a"}, {Step::Type, {1, 0}, "b"}, {Step::Type, {2, 0}, "c"}}, {""}},
        {"line breaks and deletions continue the run",
         "x",
         {{Step::Type, {1, 0}, "a"},
          {Step::Type, {2, 0}, "\n"},
          {Step::Type, {2, 1}, ""},
          {Step::Type, {1, 1}, ""},
          {Step::Type, {0, 1}, ""},
          {Step::Type, {0, 0}, "y"}},
         {"x"}},
        {"a moved caret starts a new step",
         "",
         {{Step::Type, {0, 0}, "a"}, {Step::Type, {1, 0}, "b"}, {Step::Select, {0, 0}, {}}, {Step::Type, {0, 0}, "c"}},
         {"ab", ""}},
        {"an edit between ends the run",
         "",
         {{Step::Type, {0, 0}, "a"}, {Step::Edit, {1, 0}, "--"}, {Step::Type, {3, 0}, "b"}, {Step::Type, {4, 0}, "c"}},
         {"a--", "a", ""}},
        {"typing over a selection", "hello", {{Step::Select, {0, 5}, {}}, {Step::Type, {0, 5}, "H"}, {Step::Type, {1, 0}, "i"}}, {"hello"}},
        {"a combining mark typed alone", "e", {{Step::Type, {1, 0}, QString(QChar(0x0301))}}, {"e"}},
        {"deleting a whole character", acute + "x", {{Step::Type, {2, 1}, ""}, {Step::Type, {0, 2}, ""}}, {acute + "x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto session = open(c.start);
        for (const Step &step : c.steps) {
            if (step.kind == Step::Select)
                session->select(step.range);
            else if (step.kind == Step::Edit)
                session->edit(step.range, step.text);
            else
                session->type(step.range, step.text);
        }
        const QString typed = session->text();
        const TextRange caret = session->selection();
        for (const QString &expected : c.afterEachUndo) {
            ASSERT_TRUE(session->canUndo());
            session->undo();
            EXPECT_EQ(session->text(), expected);
        }
        // A step left over would mean that a run had been split more than expected.
        EXPECT_FALSE(session->canUndo());
        // Redoing the whole history has to restore the caret as well as the text.
        while (session->canRedo())
            session->redo();
        EXPECT_EQ(session->text(), typed);
        EXPECT_EQ(session->selection(), caret);
    }
}

TEST_F(TextEditorSessionTest, UndoForgetsStepsOfAChangeItDidNotMake)
{
    auto session = open("abc");
    session->edit({3, 0}, "def");
    // The recorded step describes a change at offset 3 of "abc", a place that "x" does not have.
    // The history is dropped, since replaying the step would damage the text, and undo() then does
    // nothing.
    session->nativeChanged("x"); // the view's text changed without the session
    EXPECT_FALSE(session->canUndo());
    session->undo();
    EXPECT_EQ(session->text(), "x");
}

TEST_F(TextEditorSessionTest, ReplaceAllIsOneStep)
{
    auto session = open("aaaa");
    session->setFindText("aa");
    session->setReplacement("aab");
    session->replaceAll(); // before the scan: nothing
    EXPECT_EQ(session->text(), "aaaa");
    settle(*session);
    // The matches at 0 and 2 each become "aab". The replacement itself contains "aa", but the
    // inserted text is not searched again, so the call ends with two replacements.
    session->replaceAll();
    EXPECT_EQ(session->text(), "aabaab");
    session->undo();
    EXPECT_EQ(session->text(), "aaaa");
    EXPECT_FALSE(session->canUndo());
}

TEST_F(TextEditorSessionTest, TheColumnOfALongLineIsLookedUpNotWalked)
{
    // One repeat is 12 units and 11 characters, because the combining accent joins its letter. The
    // line thus has 36,000 units and 33,000 characters and starts at offset 6, after "first\n".
    const QString line = QStringLiteral("na\u0301ive caf\u00e9 ").repeated(3000);
    const QString text = QStringLiteral("first\n") + line + QStringLiteral("\r\nlast");
    const qsizetype lineEnd = 6 + line.size();
    const qint64 characters = GraphemeClusters::count(line);
    auto session = open(text);
    settle(*session);
    // The counter is shared by the process, so the test measures the difference. The bound depends
    // on the stride and not on the line's length, which fails if either lookup walks the 36,000
    // units.
    const qint64 before = CodeTextColumns::walkedUnits();
    session->select({lineEnd, 0});
    EXPECT_EQ(session->lineColumn(), (std::pair<qint64, qint64>{2, characters + 1}));
    session->select({6, line.size()});
    EXPECT_EQ(session->selectionCount(), characters);
    const qint64 walked = CodeTextColumns::walkedUnits() - before;
    EXPECT_GT(walked, 0);
    EXPECT_LE(walked, 4 * CodeTextColumns::defaultStride);

    // An edit near the line's start: the column stays exact before the next scan (the line
    // number follows it), and after it.
    session->edit({8, 0}, QStringLiteral("\u00e9e\u0301"));
    // The insertion adds three units but two characters, so the offset moves by 3 while the column
    // goes from characters + 1 to characters + 3.
    session->select({lineEnd + 3, 0});
    EXPECT_EQ(session->lineColumn().second, characters + 3);
    settle(*session);
    EXPECT_EQ(session->lineColumn(), (std::pair<qint64, qint64>{2, characters + 3}));
}

// A text read on a worker, held back until released.
class HeldReader {
public:
    // The returned function keeps a pointer to this object, which must therefore outlive the read.
    // It records the read before it waits, so a test can see that reading has begun, and the wait
    // gives up the mutex so that reads() and release() can get in.
    TextEditorSession::TextReader reader(const QString &text)
    {
        return [this, text] {
            std::unique_lock lock(m_mutex);
            ++m_reads;
            m_readOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            m_wake.wait(lock, [this] { return m_released; });
            return text;
        };
    }
    // The flag stays set, so a read that starts after the release returns without waiting.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }
    int reads()
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }
    bool readOnMain()
    {
        std::lock_guard lock(m_mutex);
        return m_readOnMain;
    }
    // Lets a blocked reader go on when a test leaves early, as after a failed ASSERT.
    ~HeldReader() { release(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    int m_reads = 0;
    // Starts as true so that a test expecting false passes only if a read really ran on another
    // thread.
    bool m_readOnMain = true;
};

TEST_F(TextEditorSessionTest, ATextReadOnAWorkerIsWaitedForByWhatNeedsIt)
{
    HeldReader held;
    const QString text = QStringLiteral("{\"a\": [1, 2]}");
    TextEditorSession session(held.reader(text), 250000, 2097152, time);
    // These requests come before there is any text. They have to be kept and carried out when it
    // arrives, not answered for an empty text.
    session.selectLanguage(std::nullopt);
    session.setFindText(QStringLiteral("a"));
    session.processJSON(CodeJSONAction::Format);
    ASSERT_TRUE(test::waitUntil([&] { return held.reads() == 1; }));
    // The delays pass while the read is still blocked, and no result may appear yet.
    settle(session);
    EXPECT_TRUE(session.isReading());
    EXPECT_TRUE(session.text().isEmpty());
    EXPECT_TRUE(session.isDetectingLanguage());
    EXPECT_TRUE(session.isProcessing());
    EXPECT_TRUE(session.matches().isEmpty());
    // Edits and view reports are ignored during the read, as the arriving text would overwrite
    // them; they leave no undo step either.
    session.edit({0, 0}, QStringLiteral("typed"));
    session.nativeChanged(QStringLiteral("typed"));
    EXPECT_TRUE(session.text().isEmpty());
    EXPECT_FALSE(session.canUndo());

    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return !session.isReading(); }));
    EXPECT_EQ(held.reads(), 1);
    EXPECT_FALSE(held.readOnMain());
    EXPECT_EQ(session.original(), text);
    // The JSON tool asked for meanwhile ran over the text.
    session.worker().sync([] {});
    // The JSON job runs as soon as the text is there, so no time is advanced here. Detection and
    // the find scan wait for their delays and get them from the settle() below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(session.isProcessing());
    EXPECT_EQ(session.jsonStatus(), TextEditorJSONStatus::valid());
    EXPECT_EQ(session.text(), QStringLiteral("{\n  \"a\": [\n    1,\n    2\n  ]\n}"));
    settle(session);
    EXPECT_FALSE(session.isDetectingLanguage());
    EXPECT_EQ(session.languageID(), QStringLiteral("json"));
    EXPECT_EQ(session.matches().size(), 1);
    // Formatting changed the text, so it now differs from the original that was read.
    EXPECT_TRUE(session.hasUnexportedChanges());
}

TEST_F(TextEditorSessionTest, ASessionDisposedWhileReadingDropsTheText)
{
    HeldReader held;
    auto session = std::make_unique<TextEditorSession>(held.reader(QStringLiteral("late")), 250000, 2097152, time);
    ASSERT_TRUE(test::waitUntil([&] { return held.reads() == 1; }));
    // Disposing before the release makes sure that the text arrives at a session that is already
    // finished.
    session->dispose();
    held.release();
    // The worker's answer comes back and finds the session disposed.
    bool answered = false;
    // The flag is set through the main queue, so the wait below can end only after that queue has
    // run.
    AbandonableWorkers::shared().start([&answered] { MainQueue::async([&answered] { answered = true; }); });
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_FALSE(session->isReading());
    EXPECT_TRUE(session->text().isEmpty());
    EXPECT_TRUE(session->original().isEmpty());
}

TEST_F(TextEditorSessionTest, ASessionGoesWithoutWaitingForItsWorkersJob)
{
    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;
    bool released = false;
    // Atomic because it is read below without the mutex, while the job may still be running.
    std::atomic<bool> finished = false;
    auto session = open("text");
    session->worker().async([&] {
        std::unique_lock lock(mutex);
        started = true;
        wake.notify_all();
        // Bounded, so that a session that waits for the job still ends the test (failing it).
        wake.wait_for(lock, 20s, [&] { return released; });
        finished = true;
        wake.notify_all();
    });
    {
        // Makes sure the job is running, not merely queued, when the session is destroyed.
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return started; });
    }
    // If the destructor waited for the job, it would return after the job's 20 seconds with
    // `finished` already true, and the next check would fail.
    session.reset();
    EXPECT_FALSE(finished);
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    wake.notify_all();
    // The job uses these locals by reference, so the test may not return before the job has set
    // its last flag.
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return finished.load(); });
}

} // namespace
} // namespace vanto
