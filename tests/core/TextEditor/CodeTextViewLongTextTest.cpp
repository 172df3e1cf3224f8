// A text longer than the loader's threshold in the code text view: a surface over the view paints
// the mirror's text, the document stays empty, and the keys, edits, find and colours reach the
// session as they do through the document.

#include "core/TextEditor/CodeTextView.h"

#include "tests/core/TextEditor/CodeTextViewHarness.h"

#include "base/SerialQueue.h"
#include "core/TextEditor/CodeTextGeometry.h"
#include "core/TextEditor/CodeTextSurface.h"
#include "core/Views/ViewAppearance.h"
#include "tests/support/FakeTime.h"
#include "tests/support/HeldWorkers.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QThreadPool>
#include <QVBoxLayout>

namespace vanto {
namespace {

using namespace std::chrono_literals;

// Lines of 61 units, one more than the view shows through its document.
QString longLines(const QString &line = QStringLiteral("a line of the log that holds a needle, then some more words"))
{
    // The text ends with a newline, so its last line is empty. The loop stops at the first length
    // above backgroundUnits, which keeps the text no longer than the surface needs.
    QString text;
    while (text.size() <= CodeTextViewLoader::backgroundUnits)
        text += line + u'\n';
    return text;
}

// The harness owns the session, the host and the view and tears them down, the view before the
// session it points to. Tests start through open(), except the one about loading, because open()
// returns only when loading is over.
class CodeTextViewLongTextTest : public test::CodeTextViewHarness {
protected:
    // An ASSERT that fails in here leaves only this helper, not the test that called it, so tests
    // check the surface again before they use it.
    void open(const QString &text)
    {
        session = std::make_unique<TextEditorSession>(text, 250000, 2097152, time);
        view = new CodeTextView(session.get(), time, &host);
        // With a layout the view follows the host's size, so a test can resize the view by
        // resizing the host. The host owns the layout.
        if (!host.layout())
            new QVBoxLayout(&host);
        host.layout()->addWidget(view);
        host.resize(500, 400);
        host.show();
        // Loading ends on a worker, so this waits in real time. The delays run on the fake clock
        // instead and stand still until settle() moves it.
        ASSERT_TRUE(test::waitUntil([this] { return view->isVisible() && !view->isLoading(); }, 60000));
        settle();
    }

    // The view shows the session's text through the surface alone.
    void expectShownBySurface()
    {
        // Stops here when there is no surface, since the range below is read through the pointer.
        ASSERT_NE(view->surface(), nullptr);
        // An empty document still counts one character, its closing paragraph separator.
        EXPECT_EQ(view->document()->characterCount(), 1);
        EXPECT_EQ(view->text(), session->text());
        // Equal pointers prove that view and session share one buffer. The comparison above would
        // also pass with a second copy of a long text.
        EXPECT_EQ(view->text().constData(), session->text().constData());
        // The starts are worked out afresh from the session's text, so after an edit or undo any
        // the view failed to update would differ.
        EXPECT_EQ(view->logicalLines().starts, CodeTextGeometry::lineStarts(session->text()));
        const TextRange shown = view->surface()->visibleRange();
        EXPECT_GE(shown.location, 0);
        EXPECT_GT(shown.length, 0);
        EXPECT_LE(shown.end(), session->text().size());
    }
};

TEST_F(CodeTextViewLongTextTest, TheSurfaceShowsTheTextAndTakesTheViewsPlaceAndKeys)
{
    const QString text = longLines();
    open(text);
    expectShownBySurface();
    CodeTextSurface *surface = view->surface();
    EXPECT_EQ(surface->geometry(), view->rect());
    EXPECT_TRUE(surface->isVisible());
    EXPECT_EQ(view->focusProxy(), surface);
    EXPECT_EQ(surface->font(), view->font());
    EXPECT_TRUE(view->rulerLabels().size() > 0);
    EXPECT_EQ(view->rulerLabels().first().number, 1);

    // The view passes focus to its proxy, so the surface is what ends up with it.
    view->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return surface->hasFocus(); }));
    host.resize(640, 480);
    // Equal geometry alone already holds before the resize arrives. The host was 500 wide, so a
    // view wider than 500 proves that the new size got through.
    ASSERT_TRUE(test::waitUntil([&] { return surface->geometry() == view->rect() && view->width() > 500; }));

    // Ctrl+End reaches the last line, whose number the ruler's labels then hold.
    QTest::keyClick(surface, Qt::Key_End, Qt::ControlModifier);
    settle();
    EXPECT_EQ(session->selection(), (TextRange{text.size(), 0}));
    EXPECT_EQ(view->selectedRange(), (TextRange{text.size(), 0}));
    EXPECT_EQ(surface->visibleRange().end(), text.size());
    // Labels count from 1, so the number of line starts is also the number of the last line, here
    // the empty one after the final newline.
    const qsizetype lines = view->logicalLines().starts.size();
    EXPECT_EQ(view->rulerLabels().last().number, lines);

    // The view's own shortcuts act through the surface; read-only asks for no edits.
    QTest::keyClick(surface, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(session->selection(), (TextRange{0, text.size()}));
    view->setEditable(false);
    EXPECT_TRUE(surface->isReadOnly());
    // The whole text is still selected from Ctrl+A, so a key that got through would replace all of
    // it and the next check could not miss it.
    QTest::keyClick(surface, Qt::Key_Q);
    EXPECT_EQ(session->text(), text);
    view->setEditable(true);
    EXPECT_FALSE(surface->isReadOnly());
}

TEST_F(CodeTextViewLongTextTest, EndAndHomeOnALineOfAMegabyte)
{
    // One line with no newline, hence the single start at 0. The test relies on backgroundUnits
    // being below 1,000,000, or there would be no surface.
    const QString text = QString(1'000'000, u'x');
    open(text);
    expectShownBySurface();
    EXPECT_EQ(view->logicalLines().starts, QList<qsizetype>{0});
    // Without wrapping, End and Home go to the ends of the whole line, Shift keeping the anchor.
    session->setWrapsLongLines(false);
    settle();
    // These keys go to the view rather than to the surface, so the way from one to the other is
    // covered as well.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(session->selection(), (TextRange{text.size(), 0}));
    EXPECT_EQ(view->surface()->visibleRange().end(), text.size());
    // The anchor stays at 1,000,000 while the caret goes to 0. The range is given from its lower
    // end, so it reads {0, 1000000}.
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(session->selection(), (TextRange{0, text.size()}));
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(session->selection(), (TextRange{0, 0}));
    EXPECT_EQ(view->surface()->visibleRange().location, 0);
}

TEST_F(CodeTextViewLongTextTest, TypingThroughTheSurfaceIsOneUndoStepAndUndoRestoresTheText)
{
    const QString text = longLines();
    open(text);
    CodeTextSurface *surface = view->surface();
    ASSERT_NE(surface, nullptr);
    view->setFocus();
    session->select({62, 0}); // the start of the second line
    settle();
    EXPECT_EQ(surface->selectedRange(), (TextRange{62, 0}));

    // The caret goes from 62 to 65 with "new", to 66 with Return, back to 65 with Backspace and to
    // 66 again. What remains is "new" and one newline, four units. The fake clock stands still
    // between the keys.
    QTest::keyClicks(surface, QStringLiteral("new"));
    QTest::keyClick(surface, Qt::Key_Return);
    QTest::keyClick(surface, Qt::Key_Backspace);
    QTest::keyClick(surface, Qt::Key_Return);
    const QString typed = QString(text).insert(62, QStringLiteral("new\n"));
    EXPECT_EQ(session->text(), typed);
    EXPECT_EQ(session->selection(), (TextRange{66, 0}));
    EXPECT_EQ(surface->selectedRange(), (TextRange{66, 0}));
    expectShownBySurface();

    // One undo must take back all the keys, the Backspace among them. That canUndo() is then false
    // shows that no second step was left.
    QTest::keyClick(surface, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(session->text(), text);
    EXPECT_FALSE(session->canUndo());
    expectShownBySurface();
    QTest::keyClick(surface, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session->text(), typed);
    expectShownBySurface();
}

TEST_F(CodeTextViewLongTextTest, TheSelectionAndKeysThatComeWhileLoadingApplyToTheSurface)
{
    const QString text = longLines();
    {
        // Holds the load back until the block ends. open() can't be used here, as it would wait
        // for a load that cannot finish.
        test::HeldWorkers workers;
        session = std::make_unique<TextEditorSession>(text, 250000, 2097152, time);
        view = new CodeTextView(session.get(), time, &host);
        host.show();
        ASSERT_TRUE(view->isLoading());
        EXPECT_EQ(view->surface(), nullptr);
        // Anchor 70 and caret 75. The two Shift+Right presses must be applied after this
        // selection, which takes the caret to 77 and the length to 7.
        session->select({70, 5});
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    }
    ASSERT_TRUE(test::waitUntil([this] { return !view->isLoading(); }, 60000));
    expectShownBySurface();
    EXPECT_EQ(view->surface()->anchor(), 70);
    EXPECT_EQ(view->surface()->caret(), 77);
    EXPECT_EQ(session->selection(), (TextRange{70, 7}));
}

// The surface's context menu is the view's: Select All from it selects the whole text.
TEST_F(CodeTextViewLongTextTest, TheSurfacesContextMenuIsTheViews)
{
    const QString text = longLines();
    open(text);
    ASSERT_NE(view->surface(), nullptr);
    QStringList shown;
    // Queued before the signal is emitted, because the menu runs its own event loop inside that
    // call and the test gets control back only when the menu closes.
    QTimer::singleShot(0, view, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Without a menu the list stays empty, and the comparison after the signal fails instead
        // of a null pointer being used.
        if (!menu)
            return;
        // A separator is an action with empty text, which accounts for the "" in the expected
        // list.
        for (QAction *action : menu->actions())
            shown.append(action->text());
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Select All"))
                action->trigger();
        // Triggering an action from code does not close the menu, so it is closed here to end its
        // event loop.
        menu->close();
    });
    emit view->surface()->contextMenuRequested(view->mapToGlobal(QPoint(20, 20)));
    EXPECT_EQ(shown, (QStringList{"Cut", "Copy", "Paste", "", "Select All"}));
    EXPECT_EQ(session->selection(), (TextRange{0, text.size()}));
}

TEST_F(CodeTextViewLongTextTest, FormatShowsTheFormattedText)
{
    QString json = QStringLiteral("[");
    while (json.size() <= CodeTextViewLoader::backgroundUnits)
        json += QStringLiteral("{\"key\":\"value\",\"n\":[1,2,3]},");
    // The loop leaves a trailing comma, so one more element has to follow for the array to be
    // valid JSON.
    json += QStringLiteral("{}]");
    open(json);
    ASSERT_NE(view->surface(), nullptr);
    session->processJSON(CodeJSONAction::Format);
    ASSERT_TRUE(test::waitUntil([&] {
        // Each poll moves the clock and delivers events, since the result comes from background
        // work and nothing else would bring it forward.
        settle();
        return session->jsonStatus().has_value();
    }, 60000));
    ASSERT_EQ(session->jsonStatus()->kind, TextEditorJSONStatus::Kind::Valid);
    EXPECT_GT(session->text().size(), json.size());
    // The input had no newline and so only one line. This many starts show that the line table was
    // taken anew with the formatted text.
    EXPECT_GT(view->logicalLines().starts.size(), 1000);
    expectShownBySurface();
    EXPECT_TRUE(session->text().startsWith(view->text().left(view->surface()->visibleRange().end())));
}

TEST_F(CodeTextViewLongTextTest, FindAndColoursReachTheSurface)
{
    open(longLines(QStringLiteral("{\"log\": \"a line that holds a needle\", \"n\": 12}")));
    session->selectLanguage(QStringLiteral("json"));
    ASSERT_TRUE(test::waitUntil([&] {
        time.advance(100ms);
        QCoreApplication::processEvents();
        return !view->appliedColours().isEmpty();
    }, 60000));
    // The surface takes a map of the whole text, not a token list: the key a symbol, the number a number.
    EXPECT_TRUE(view->appliedTokens().isEmpty());
    EXPECT_EQ(view->appliedColours().unitCount(), view->text().size());
    // Counted from the last brace, 1 is the opening quote of the key, 9 the first letter of the
    // value, and the brace itself has no role. Looking at the last line shows that the map reaches
    // the end of the text.
    const qsizetype lastLine = view->text().lastIndexOf(u'{');
    EXPECT_EQ(view->appliedColours().roleAt(lastLine + 1), CodeTokenRole::Symbol);
    EXPECT_EQ(view->appliedColours().roleAt(lastLine + 9), CodeTokenRole::String);
    EXPECT_EQ(view->appliedColours().roleAt(view->text().lastIndexOf(u"12") + 1), CodeTokenRole::Number);
    EXPECT_EQ(view->appliedColours().roleAt(lastLine), std::nullopt);

    // A changed window appearance colours the text again, though the surface hides the document.
    int colourings = 0;
    QObject::connect(view, &CodeTextView::coloured, view, [&] { ++colourings; });
    // Sets the opposite of the current appearance, so it is a change whether the test starts light
    // or dark.
    ViewAppearance::set(&host, !ViewAppearance::isDark(view));
    ASSERT_TRUE(test::waitUntil([&] {
        time.advance(100ms);
        QCoreApplication::processEvents();
        return colourings > 0;
    }, 60000));
    ViewAppearance::set(&host, std::nullopt);

    session->setShowsFind(true);
    session->setFindText(QStringLiteral("needle"));
    settle();
    // So many matches give the limit of 100 below its meaning: painting all of them would exceed
    // it by far.
    ASSERT_GT(session->matches().size(), 1000);
    // Only the matches in view are painted, each over its word.
    ASSERT_GT(view->findHighlightCount(), 0);
    EXPECT_LT(view->findHighlightCount(), 100);
    EXPECT_EQ(view->findHighlightCount(), view->surface()->visibleFindMatches().size());
    // Highlights hold the view's own positions, which sessionOffset() turns into offsets in the
    // text before the word is cut out.
    for (const auto &[from, to] : view->findHighlights())
        EXPECT_EQ(view->text().mid(view->sessionOffset(from), view->sessionOffset(to) - view->sessionOffset(from)),
                  QStringLiteral("needle"));
    // The find text stays set; hiding find alone must clear the highlights.
    session->setShowsFind(false);
    settle();
    EXPECT_EQ(view->findHighlightCount(), 0);
}

// A colouring finished for a language no longer chosen is dropped; the next one's map shows.
TEST_F(CodeTextViewLongTextTest, AColouringForAnEarlierLanguageIsDropped)
{
    open(longLines(QStringLiteral("{\"log\": \"a needle\", \"n\": 12}")));
    QList<std::optional<CodeTokenRole>> keyRoles; // the first key's role at every colouring
    QObject::connect(view, &CodeTextView::coloured, view, [&] { keyRoles.append(view->appliedColours().roleAt(1)); });
    session->selectLanguage(QStringLiteral("json"));
    QCoreApplication::processEvents();
    time.advance(CodeTextView::colouringDelay);
    // The JSON colouring has now ended, but its result still waits for the GUI thread. No events
    // may be processed before the language changes, or that result would be applied and the test
    // would prove nothing.
    QThreadPool::globalInstance()->waitForDone();
    session->selectLanguage(QStringLiteral("python"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(keyRoles.isEmpty());
    EXPECT_TRUE(view->appliedColours().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] {
        time.advance(100ms);
        QCoreApplication::processEvents();
        return !keyRoles.isEmpty();
    }, 60000));
    // The key is a symbol in JSON but a string in Python, so the role tells whose colouring was
    // applied. Exactly one entry means the JSON one never was.
    EXPECT_EQ(keyRoles, (QList<std::optional<CodeTokenRole>>{CodeTokenRole::String}));
}

// Every whole-text take chooses again: a text the session empties goes back to the document.
TEST_F(CodeTextViewLongTextTest, AWholeTextResetToAShortTextGoesBackToTheDocument)
{
    open(longLines());
    ASSERT_NE(view->surface(), nullptr);
    view->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return view->surface() && view->surface()->hasFocus(); }));
    // Takes effect within the call, as no events are processed before the checks. TearDown
    // disposes the session again, so a repeated dispose() has to work.
    session->dispose();
    EXPECT_EQ(view->surface(), nullptr);
    EXPECT_EQ(view->focusProxy(), nullptr);
    EXPECT_TRUE(view->text().isEmpty());
    // The surface had the focus, so the view must take it back when the surface goes, or the
    // keyboard would be left with no target.
    EXPECT_TRUE(view->hasFocus());
}

} // namespace
} // namespace vanto
