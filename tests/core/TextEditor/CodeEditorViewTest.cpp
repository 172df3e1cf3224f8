/*
 * Drives a real CodeEditorView over a TextEditorSession on fake time and reads the result back
 * from its widgets. Each test calls open, changes the session or clicks child widgets found by
 * object name, and calls settle before it checks anything that arrives late. The view is built on
 * the session's plain pointer, so the view has to go first whenever the two are replaced or torn
 * down. Copy, save and update end in lambdas that record into the fixture's fields and answer with
 * its success flags, so a test steers an outcome by setting a flag before the click.
 */
#include "core/TextEditor/CodeEditorView.h"

#include "base/SerialQueue.h"
#include "core/TextEditor/CodeLanguage.h"
#include "core/TextEditor/CodeTextView.h"
#include "core/Views/TooltipAnchor.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolButton>

namespace vanto {
namespace {

using namespace std::chrono_literals;

// English texts for the keys the view asks for; a key without a row reads as itself.
QString label(const QString &key)
{
    // The missing rows matter too: expectations such as "update_hint", "group_Text" and
    // "language_python" count on the key coming back unchanged.
    static const QHash<QString, QString> english{
        {"line", "Line"},
        {"column", "Column"},
        {"characters", "characters"},
        {"selected", "selected"},
        {"json_valid", "Valid JSON"},
        {"json_invalid", "Invalid JSON"},
        {"json_limit", "JSON tools limit:"},
        {"copied", "Copied to clipboard!"},
        {"save", QString::fromUtf8("Save Text As\u2026")},
        {"save_original", QString::fromUtf8("Save Original As\u2026")},
        {"unhide_save", "Unhide this item before saving it."},
        {"working_text", "Editor"},
        {"original", "Original"},
        {"updated", "Item updated!"},
    };
    return english.value(key, key);
}

class CodeEditorViewTest : public ::testing::Test {
protected:
    // May be called several times in one test. Each call builds a new session and a new view, so
    // widget pointers taken from find before the call must not be used after it.
    void open(const QString &text, std::optional<PreviewTextContent> original = std::nullopt, bool withUpdate = true,
              qint64 highlightLimit = 250000)
    {
        // The old view is destroyed while its session still lives; the next line replaces that
        // session.
        view.reset();
        session = std::make_unique<TextEditorSession>(text, highlightLimit, 2097152, time);
        CodeEditorView::Actions actions;
        // The completion runs inside the click itself, so feedback can be checked without
        // settling. The text is recorded before the answer, so a failed copy is in the list as
        // well.
        actions.copy = [this](const TextEditorSnapshot &snapshot, CodeEditorView::Completion done) {
            copies.append(snapshot.text);
            done(copySucceeds);
        };
        actions.paste = [] { return std::optional<QString>(); };
        actions.save = [this] { ++saves; };
        actions.saveOriginal = [this] { ++originalSaves; };
        // Leaving the function empty is how a caller says that items cannot be updated. The flag
        // is read at click time through this, not when the view opens.
        if (withUpdate)
            actions.update = [this](CodeEditorView::Completion done) { done(updateSucceeds); };
        view = std::make_unique<CodeEditorView>(session.get(), time, PreviewStyle{}, label, original, true,
                                                std::move(actions));
        view->resize(700, 400);
        // Lets the first delayed and background work finish, so that each test starts from a view
        // at rest.
        settle();
    }

    // Same order as in open: the view goes while the session is alive, then the session is
    // disposed. A test that never called open has no session, hence the check.
    void TearDown() override
    {
        view.reset();
        if (session)
            session->dispose();
    }

    void settle()
    {
        // The order follows the path of the work. Advancing the clock releases what waits on a
        // delay, the empty job returns once the worker has done what was queued before it, and the
        // thread pool is then drained. Results posted to the main thread are delivered last.
        time.advance(200ms);
        session->worker().sync([] {});
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // A second turn for work that the handlers of the first one set off.
        QCoreApplication::processEvents();
    }

    // Gives null when the view has no such child or it is of another type.
    // StatusLinesAndOutputEnabling uses that to show that a button was not made.
    template <typename T>
    T *find(const QString &name) const
    {
        return view->findChild<T *>(name);
    }

    // The order of these three fields matters: members are destroyed from the last to the first,
    // so the view goes before the session, and the clock given to both goes after them.
    test::FakeTime time;
    std::unique_ptr<TextEditorSession> session;
    std::unique_ptr<CodeEditorView> view;
    // Every text handed to the copy action, in order, whether or not the copy then succeeded.
    QStringList copies;
    bool copySucceeds = true;
    bool updateSucceeds = true;
    int saves = 0;
    int originalSaves = 0;
};

TEST_F(CodeEditorViewTest, StatusLinesAndOutputEnabling)
{
    // An empty document still has a caret position, counted from 1, but gives nothing to copy or
    // update.
    open(QString());
    EXPECT_EQ(view->statusLine(), "Line 1, Column 1");
    EXPECT_EQ(view->countLine(), QString::fromUtf8("0 characters \u00b7 0 selected"));
    EXPECT_FALSE(find<QPushButton>("copyAll")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("copySelection")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("update")->isEnabled());

    open(QStringLiteral("ab\ncd"));
    // The selection is a start and a length. In "ab\ncd" the second line starts at offset 3, so
    // offset 4 is its second column. The line break counts as a character, which makes 5.
    session->select({4, 1});
    settle();
    EXPECT_EQ(view->statusLine(), "Line 2, Column 2");
    EXPECT_EQ(view->countLine(), QString::fromUtf8("5 characters \u00b7 1 selected"));
    EXPECT_TRUE(find<QPushButton>("copySelection")->isEnabled());
    // Busy takes effect at once, without settle. It locks editing and output but leaves the zoom
    // alone, since zooming changes no text.
    view->setBusy(true);
    EXPECT_FALSE(find<QPushButton>("copySelection")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("copyAll")->isEnabled());
    EXPECT_FALSE(find<QToolButton>("save")->isEnabled());
    EXPECT_FALSE(view->textArea()->isEditable());
    EXPECT_TRUE(find<QToolButton>("zoom_in")->isEnabled());
    view->setBusy(false);
    EXPECT_TRUE(view->textArea()->isEditable());

    // Without an update function there is no Update Item button.
    open(QStringLiteral("x"), std::nullopt, false);
    EXPECT_EQ(find<QPushButton>("update"), nullptr);
}

// The limit itself is still within bounds: with a limit of 100, a text of 100 bytes shows no note
// and one of 101 does. Plain text shows none even above the limit.
TEST_F(CodeEditorViewTest, LargeTextNoteAtTheLimit)
{
    struct Case {
        int bytes;
        QString language;
        bool note;
    };
    const std::vector<Case> cases{
        {100, "json", false}, {101, "json", true}, {101, "plain-text", false}, {101, "python", true}};
    for (const Case &c : cases) {
        // The letter takes one byte in UTF-8, so the number of characters is also the number of
        // bytes.
        open(QString(c.bytes, u'a'), std::nullopt, true, 100);
        // Chosen outright, so that the outcome does not hang on what detection makes of a run of
        // one letter.
        session->selectLanguage(c.language);
        settle();
        EXPECT_EQ(view->showsLargeTextNote(), c.note) << c.bytes << " " << c.language.toStdString();
    }
}

TEST_F(CodeEditorViewTest, JsonRowAndZoom)
{
    // The third line is three spaces, "1", a space and "2}". After the value 1 only a comma or a
    // closing brace may follow, so the error stands at the 2, in column 6.
    open(QStringLiteral("{\n\"a\":\n   1 2}"));
    session->selectLanguage(QStringLiteral("json"));
    session->processJSON(CodeJSONAction::Validate);
    settle();
    EXPECT_EQ(view->jsonStatusText(), QString::fromUtf8("Invalid JSON \u2014 Line 3, Column 6"));
    // Units go by 1024: 2 * 1024 * 1024 = 2097152.
    EXPECT_EQ(CodeEditorView::byteCount(2097152), "2 MB");
    // A verdict on JSON means nothing for another language, so the row must be gone after the
    // switch.
    session->selectLanguage(QStringLiteral("python"));
    settle();
    EXPECT_FALSE(view->jsonStatusText());

    struct Case {
        QString button;
        int clicks;
        QString shown;
    };
    // The clicks overshoot on purpose, so both ends of the range are checked as hard stops. The
    // second case goes on from the 50% that the first one left.
    const std::vector<Case> cases{{"zoom_out", 20, "50%"}, {"zoom_in", 30, "300%"}};
    for (const Case &c : cases) {
        for (int i = 0; i < c.clicks; ++i)
            find<QToolButton>(c.button)->click();
        settle();
        EXPECT_EQ(view->zoomText(), c.shown);
    }
    // Clicking the percentage must leave 300% for the normal size first: a single step out then
    // reads 91%, which is 100 / 1.1 = 90.9 rounded.
    find<QPushButton>("zoomPercent")->click();
    find<QToolButton>("zoom_out")->click();
    settle();
    EXPECT_EQ(view->zoomText(), "91%");
}

TEST_F(CodeEditorViewTest, OriginalFormatPickerItems)
{
    // The fields are given by position: the plain text, then RTFD, RTF and HTML. The picker lists
    // the forms the other way round, HTML first, after the editor.
    PreviewTextContent plain{QStringLiteral("x"), {}, {}, {}};
    PreviewTextContent html{QStringLiteral("x"), {}, {}, QByteArray("<b>x</b>")};
    PreviewTextContent all{QStringLiteral("x"), QByteArray("d"), QByteArray("{\\rtf1 x}"), QByteArray("<b>x</b>")};
    open(QStringLiteral("x"), plain);
    // With no other form to choose there is no picker at all, not a picker with the editor as its
    // only entry.
    EXPECT_TRUE(view->originalFormatItems().isEmpty());
    open(QStringLiteral("x"), html);
    EXPECT_EQ(view->originalFormatItems(), (QStringList{"Editor", "Original HTML"}));
    open(QStringLiteral("x"), all);
    EXPECT_EQ(view->originalFormatItems(), (QStringList{"Editor", "Original HTML", "Original RTF", "Original RTFD"}));

    session->setOriginalFormat(PreviewTextFormat::html);
    settle();
    // The window is never shown in this test, so isVisible would be false for all widgets.
    // isVisibleTo tells whether the button would appear once the view is shown.
    EXPECT_TRUE(find<QPushButton>("saveOriginal")->isVisibleTo(view.get()));
    EXPECT_FALSE(find<QPushButton>("copyAll")->isVisibleTo(view.get()));
    find<QPushButton>("saveOriginal")->click();
    EXPECT_EQ(originalSaves, 1);
}

// How much of the editing area shows pure red.
double redShare(const QImage &shot)
{
    // Only the share of the pixels is returned, so the result does not depend on the screen's
    // scale factor.
    qint64 red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // The comparison adds 0 or 1. The bounds leave some room around pure red, so pixels
            // slightly off through blending still count.
            red += pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
        }
    // An empty image gives 0 instead of a division by zero.
    return double(red) / std::max(1, shot.width() * shot.height());
}

// The original form is drawn over the working text, in its own format, and the hidden working
// text takes neither keys nor focus.
TEST_F(CodeEditorViewTest, TheOriginalFormIsDrawnOverTheWorkingText)
{
    // Forty wide letters make the highlighted run large enough to pass the share of 1% asked for
    // below.
    const QString block = QString(40, u'M');
    // Both forms paint the same block on red at 24 points: RTF counts \fs in half points, so 48 is
    // 24, and \highlight1 is the first colour after the empty default entry. Only the style
    // differs, bold in one and italic in the other, so each case can tell which form was drawn.
    PreviewTextContent content{
        QStringLiteral("bold plain"), {},
        QByteArray("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\fs48 {\\b\\highlight1 ") + block.toLatin1()
            + QByteArray("} plain}"),
        QByteArray("<p style=\"font-size:24pt\"><i style=\"background-color:#ff0000\">") + block.toLatin1()
            + QByteArray("</i> text</p>")};
    open(QStringLiteral("working text"), content);
    view->show();
    view->activateWindow();
    // Without an active window the application has no focus widget, and the focus checks below
    // would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->textArea()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == view->textArea(); }));
    QWidget *area = view->textArea()->parentWidget();
    // The starting point: no red in the area before an original is shown, so red found later comes
    // from the original.
    EXPECT_EQ(redShare(area->grab().toImage()), 0);

    struct Case {
        PreviewTextFormat format;
        QString shown;
        std::function<bool(const QTextCharFormat &)> styled;
    };
    const std::vector<Case> cases{
        {PreviewTextFormat::rtf, block + QStringLiteral(" plain"),
         [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; }},
        {PreviewTextFormat::html, block + QStringLiteral(" text"),
         [](const QTextCharFormat &f) { return f.fontItalic(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.format).toStdString());
        session->setOriginalFormat(c.format);
        settle();
        // Looked up again for each format, so the test does not rely on one browser being kept for
        // both.
        auto *browser = view->findChild<QWidget *>("originalForm")->findChild<QTextBrowser *>();
        ASSERT_TRUE(browser);
        EXPECT_EQ(browser->toPlainText(), c.shown);
        // Both contents begin with the styled block, so the first fragment of the first block
        // carries the format to check.
        EXPECT_TRUE(c.styled(browser->document()->firstBlock().begin().fragment().charFormat()));
        // The original's highlighted run is on screen, in front of the working text.
        ASSERT_TRUE(test::waitUntil([&] { return redShare(area->grab().toImage()) > 0.01; }));

        // Keys reach no text, and the focus chain passes the working text by.
        const auto receiver = [&] { return QApplication::focusWidget() ? QApplication::focusWidget() : view.get(); };
        // Keys go to whichever widget has the focus, or to the view when none has it, much as real
        // typing would arrive.
        QTest::keyClicks(receiver(), QStringLiteral("typed"));
        EXPECT_EQ(session->text(), QStringLiteral("working text"));
        // Checked after each press and not just at the end, since the focus could pass through the
        // working text and move on.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(receiver(), Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), view->textArea());
        }
        // Tab may have left the focus on some control; clearing it gives the next format a start
        // without that leftover.
        if (QApplication::focusWidget())
            QApplication::focusWidget()->clearFocus();
    }

    // Back to the editor: the working text, with the focus.
    session->setOriginalFormat(std::nullopt);
    settle();
    // The test asks for no focus here: the view itself has to hand it back when the editor
    // returns.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == view->textArea(); }));
    EXPECT_EQ(redShare(area->grab().toImage()), 0);
    // The words land in front of the old text, so the caret is still at the start and the keys
    // sent while the original was shown left no trace.
    QTest::keyClicks(view->textArea(), QStringLiteral("new "));
    EXPECT_EQ(session->text(), QStringLiteral("new working text"));
}

TEST_F(CodeEditorViewTest, SaveTooltipAndCopyFeedback)
{
    open(QStringLiteral("hello"));
    // The tooltip changes with the state: it gives the reason while saving is barred and the
    // command otherwise, with the shortcut added to both.
    view->setCanSave(false);
    auto *save = find<QToolButton>("save");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(TooltipAnchor::find(save)->attachment().tooltip.message,
              QStringLiteral("Unhide this item before saving it. (Ctrl+S)"));
    view->setCanSave(true);
    EXPECT_EQ(TooltipAnchor::find(save)->attachment().tooltip.message,
              QString::fromUtf8("Save Text As\u2026 (Ctrl+S)"));

    // A failed copy shows nothing; a copy from the text area's command shows the feedback.
    copySucceeds = false;
    find<QPushButton>("copyAll")->click();
    EXPECT_FALSE(view->copyFeedback());
    copySucceeds = true;
    // The selection covers the whole text, so this copy records "hello" just as the button does.
    session->select({0, 5});
    view->textArea()->output(false);
    ASSERT_TRUE(view->copyFeedback());
    EXPECT_EQ(view->copyFeedback()->content.message, "Copied to clipboard!");
    EXPECT_DOUBLE_EQ(view->copyFeedback()->duration, 1.2);
    // The copy came from the text area, yet its feedback is attached to the Copy All button, the
    // one place where it is shown.
    EXPECT_EQ(TooltipAnchor::find(find<QPushButton>("copyAll"))->attachment().feedback, view->copyFeedback());
    // The message is the same each time, so only a new id can tell the tooltip that a second copy
    // took place.
    const QUuid first = view->copyFeedback()->id();
    find<QPushButton>("copyAll")->click();
    EXPECT_NE(view->copyFeedback()->id(), first);
    // Three entries: the failed click, the text area's command and the last click.
    EXPECT_EQ(copies, (QStringList{"hello", "hello", "hello"}));
}

TEST_F(CodeEditorViewTest, UpdateItemFeedback)
{
    open(QStringLiteral("old"));
    auto *update = find<QPushButton>("update");
    EXPECT_FALSE(update->isEnabled()); // nothing to write back yet
    // The button follows the session's text, so it is enabled only after the change has settled.
    session->replaceText(QStringLiteral("new"));
    settle();
    ASSERT_TRUE(update->isEnabled());

    updateSucceeds = false;
    update->click();
    EXPECT_FALSE(view->updateFeedback());
    updateSucceeds = true;
    update->click();
    ASSERT_TRUE(view->updateFeedback());
    EXPECT_EQ(view->updateFeedback()->content.message, "Item updated!");
    EXPECT_DOUBLE_EQ(view->updateFeedback()->duration, 1.2);
    const TooltipAttachment attached = TooltipAnchor::find(update)->attachment();
    EXPECT_EQ(attached.feedback, view->updateFeedback());
    // The feedback is attached beside the ordinary tooltip and does not replace it.
    EXPECT_EQ(attached.tooltip.message, "update_hint");
    // The two kinds of feedback are kept apart: an update must not light up the copy button.
    EXPECT_FALSE(view->copyFeedback());
    const QUuid first = view->updateFeedback()->id();
    // The update action here only answers and leaves the session alone, so the button stays
    // enabled and a second click gives new feedback.
    update->click();
    EXPECT_NE(view->updateFeedback()->id(), first);

    view->setBusy(true);
    EXPECT_FALSE(update->isEnabled());
}

TEST_F(CodeEditorViewTest, LanguageMenuListsEveryLanguageUnderItsGroup)
{
    open(QStringLiteral("x"));
    // No language means automatic detection, so the detection entry is the one with the tick.
    session->selectLanguage(std::nullopt);
    settle();
    // The same menu is read again after each choice, so the ticks have to change in place.
    QMenu *menu = find<QToolButton>("languageMenu")->menu();
    // Turns the menu into lines that can be compared in one go: "--" for a bare separator, "# "
    // before the title of a section, which Qt keeps as a separator with text, and " *" after a
    // ticked entry.
    const auto readMenu = [&] {
        QStringList lines;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                lines.append(action->text().isEmpty() ? QStringLiteral("--") : QStringLiteral("# ") + action->text());
            else
                lines.append(action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
        }
        return lines;
    };
    QStringList expected{"auto_detect *", "--"};
    // The groups stand in a fixed order, and within a group the languages keep the order of
    // CodeLanguage::options().
    for (const QString group : {"Text", "Shell", "SQL", "Data & Config", "Programming", "Web", "Other"}) {
        expected.append(QStringLiteral("# group_") + group);
        for (const CodeLanguageOption &option : CodeLanguage::options())
            if (option.group == group)
                expected.append(QStringLiteral("language_") + option.id);
    }
    EXPECT_EQ(readMenu(), expected);
    // 2 stands for the detection entry and the separator below it, 7 for the headings. A language
    // with a group outside the list above would be left out of expected and make the sizes differ.
    EXPECT_EQ(expected.size(), 2 + 7 + CodeLanguage::options().size()); // every language has its group

    // Choosing a language ticks it alone; choosing detection again ticks that.
    const auto item = [&](const QString &text) {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        return static_cast<QAction *>(nullptr);
    };
    item("language_python")->trigger();
    settle();
    EXPECT_EQ(session->languageID(), "python");
    EXPECT_FALSE(session->automaticallyDetectsLanguage());
    // Keeping only the ticked lines shows in one comparison that the new entry has a tick and the
    // former one lost it.
    EXPECT_EQ(readMenu().filter(QStringLiteral(" *")), QStringList{"language_python *"});
    EXPECT_EQ(find<QToolButton>("languageMenu")->text(), "language_python");
    item("auto_detect")->trigger();
    settle();
    EXPECT_TRUE(session->automaticallyDetectsLanguage());
    EXPECT_EQ(readMenu().filter(QStringLiteral(" *")), QStringList{"auto_detect *"});
    // Only the start is compared, because which language is detected for "x" does not matter here.
    EXPECT_TRUE(find<QToolButton>("languageMenu")->text().startsWith("auto_short: language_"));
}

// Taller than the screen, the language menu scrolls in one column: a heading never stands
// apart from its languages.
TEST_F(CodeEditorViewTest, TheLanguageMenuIsOneColumnWithinTheScreen)
{
    open(QStringLiteral("x"));
    view->show();
    QMenu *menu = find<QToolButton>("languageMenu")->menu();
    const QRect screen = view->screen()->availableGeometry();
    // Rows tall enough that the menu is taller than the screen, as on a short screen.
    QFont large = menu->font();
    // About thirty rows of this size fill the screen.
    large.setPixelSize(screen.height() / 30);
    menu->setFont(large);
    // If the menu fitted on the screen, the checks below would pass without any scrolling.
    ASSERT_GT(menu->actions().size() * menu->fontMetrics().height(), screen.height());
    // popup returns at once, where exec would block the test until the menu closed.
    menu->popup(screen.topLeft());
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
    EXPECT_LE(menu->height(), screen.height());
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions)
        EXPECT_EQ(menu->actionGeometry(action).x(), menu->actionGeometry(actions.first()).x())
            << action->text().toStdString();
    // With the equal left edges above, this rules out a second column, whose first row would jump
    // back to the top.
    for (qsizetype i = 1; i < actions.size(); ++i)
        EXPECT_GE(menu->actionGeometry(actions[i]).top(), menu->actionGeometry(actions[i - 1]).bottom())
            << actions[i]->text().toStdString();
    // An open popup holds the mouse and keyboard, so it is closed before other tests run.
    menu->hide();
}

TEST_F(CodeEditorViewTest, ShowingTheFindBarFocusesItsField)
{
    open(QStringLiteral("a b a"));
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->textArea()->setFocus();
    auto *field = find<QLineEdit>("findField");
    // From the session, from the text area's key and from the toolbar's toggle.
    const std::vector<std::function<void()>> ways{
        [&] { session->setShowsFind(true); },
        [&] { QTest::keyClick(view->textArea(), Qt::Key_F, Qt::ControlModifier); },
        [&] { find<QToolButton>("find")->click(); },
    };
    // Each round has to begin with the bar hidden and the focus in the text area. With the bar
    // left open, the toolbar's toggle would close it instead of showing it.
    for (std::size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        ways[i]();
        // Waits instead of checking at once, since the focus may move only after some turns of the
        // event loop.
        EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));
        session->setShowsFind(false);
        settle();
        view->textArea()->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == view->textArea(); }));
    }
}

TEST_F(CodeEditorViewTest, FindBar)
{
    PreviewTextContent html{QStringLiteral("x"), {}, {}, QByteArray("<b>x</b>")};
    open(QStringLiteral("a b a b a"), html);
    auto *bar = find<QWidget>("findBar");
    EXPECT_FALSE(bar->isVisibleTo(view.get()));
    session->setShowsFind(true);
    settle();
    EXPECT_TRUE(bar->isVisibleTo(view.get()));
    auto *field = find<QLineEdit>("findField");
    // QTest hands the keys straight to the field, so this works although the window is not shown.
    QTest::keyClicks(field, "a");
    settle();
    ASSERT_EQ(session->matches().size(), 3);
    // Return moves to a match and selects it; the find text is one letter, so the selection has
    // length 1.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(session->selection().length, 1);

    // Busy: the replace buttons go, the find controls stay.
    EXPECT_TRUE(find<QPushButton>("replaceButton")->isEnabled());
    view->setBusy(true);
    EXPECT_FALSE(find<QPushButton>("replaceButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("replaceAllButton")->isEnabled());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(find<QToolButton>("next_match")->isEnabled());
    view->setBusy(false);

    // The original form hides the bar; the editor shows it again with its find text.
    session->setOriginalFormat(PreviewTextFormat::html);
    settle();
    EXPECT_FALSE(bar->isVisibleTo(view.get()));
    session->setOriginalFormat(std::nullopt);
    settle();
    EXPECT_TRUE(bar->isVisibleTo(view.get()));
    EXPECT_EQ(field->text(), "a");

    find<QToolButton>("close_find")->click();
    settle();
    EXPECT_FALSE(bar->isVisibleTo(view.get()));
}

// The toolbar has three arrangements and the footer two. Each switch is tried at exactly the width
// of the current arrangement and at one less, so an error of a single point shows up. Outer
// margins are 8 in the toolbar and 10 in the footer.
TEST_F(CodeEditorViewTest, ToolbarAndFooterTakeTheFirstArrangementThatFits)
{
    open(QStringLiteral("some text"));
    view->show();
    auto *pickers = find<QWidget>("languagePickers");
    auto *display = find<QWidget>("displayTools");
    auto *editing = find<QWidget>("editingTools");
    auto *status = find<QWidget>("documentStatus");
    auto *output = find<QWidget>("outputTools");
    QWidget *toolbar = pickers->parentWidget();
    QWidget *footer = output->parentWidget();
    // The width is checked after the resize because a minimum size of the view could hold it
    // wider, and the steps below would then test another width than they name.
    const auto layOut = [&](int width) {
        view->resize(width, 500);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(view->width(), width);
    };
    // The groups are measured in the view's coordinates, so they can be compared whatever parent
    // they sit in.
    const auto top = [&](QWidget *w) { return w->mapTo(view.get(), QPoint(0, 0)).y(); };
    const auto left = [&](QWidget *w) { return w->mapTo(view.get(), QPoint(0, 0)).x(); };
    // The edge just past the widget, x plus width, so gaps add up without the one-off of
    // QRect::right.
    const auto right = [&](QWidget *w) { return w->mapTo(view.get(), QPoint(w->width(), 0)).x(); };

    // Wide: everything in one row.
    layOut(3000);
    EXPECT_EQ(view->toolbarArrangement(), 1);
    EXPECT_EQ(left(pickers), 8);
    EXPECT_EQ(left(display), right(pickers) + 8);
    EXPECT_EQ(left(editing), right(display) + 12);
    EXPECT_EQ(view->footerArrangement(), 1);
    EXPECT_EQ(right(output), 3000 - 10);
    // One row means that the two overlap in height; their tops may differ because their heights
    // do.
    EXPECT_LT(top(output), top(status) + status->height());

    // One point short of the row: the language tools above the editing tools.
    const int rowWidth = toolbar->sizeHint().width();
    // The size hint is that of the arrangement in use, so the width had to be read while
    // everything stood in one row.
    layOut(rowWidth);
    EXPECT_EQ(view->toolbarArrangement(), 1);
    layOut(rowWidth - 1);
    EXPECT_EQ(view->toolbarArrangement(), 2);
    EXPECT_EQ(top(display), top(pickers));
    EXPECT_EQ(left(display), right(pickers) + 8);
    EXPECT_EQ(left(editing), 8);
    EXPECT_GE(top(editing), top(pickers) + pickers->height() + 8);

    // One point short of that: pickers, display tools and editing tools each on a row of their own.
    const int twoRowWidth = toolbar->sizeHint().width();
    // Makes sure that the second arrangement really is narrower; otherwise there would be no width
    // at which it helps.
    ASSERT_LT(twoRowWidth, rowWidth);
    layOut(twoRowWidth - 1);
    EXPECT_EQ(view->toolbarArrangement(), 3);
    for (QWidget *w : {pickers, display, editing})
        EXPECT_EQ(left(w), 8);
    EXPECT_GE(top(display), top(pickers) + pickers->height() + 8);
    EXPECT_GE(top(editing), top(display) + display->height() + 8);

    // Nothing fits: the last arrangement.
    layOut(100);
    EXPECT_EQ(view->toolbarArrangement(), 3);
    // Shows that 100 is too narrow even for the last arrangement, which stays in use all the same.
    EXPECT_GT(toolbar->sizeHint().width(), 100);

    // The footer: one row while it fits, else the status above the output tools at the right.
    layOut(3000);
    // Read after going back to 3000, since in the narrow view the hint would be that of the
    // two-row footer.
    const int footerRowWidth = footer->sizeHint().width();
    layOut(footerRowWidth);
    EXPECT_EQ(view->footerArrangement(), 1);
    layOut(footerRowWidth - 1);
    EXPECT_EQ(view->footerArrangement(), 2);
    EXPECT_EQ(left(status), 10);
    EXPECT_GE(top(output), top(status) + status->height() + 8);
    EXPECT_EQ(right(output), footerRowWidth - 1 - 10);
}

} // namespace
} // namespace vanto
