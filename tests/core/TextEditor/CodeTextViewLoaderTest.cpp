// A long text in the code text view is taken in on a worker and shown by the view's surface: the
// GUI thread does none of it, the view takes no edits meanwhile, and what comes meanwhile (keys, a
// selection, a find) is neither lost nor applied to the wrong text.

#include "core/TextEditor/CodeTextView.h"

#include "core/TextEditor/CodeEditorView.h"

#include "base/AbandonableWorkers.h"
#include "base/SerialQueue.h"
#include "core/TextEditor/CodeTextGeometry.h"
#include "core/TextEditor/CodeTextSurface.h"
#include "tests/support/FakeTime.h"
#include "tests/support/HeldWorkers.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QThreadPool>

#include <algorithm>

namespace vanto {
namespace {

using namespace std::chrono_literals;

using test::HeldWorkers;

QString manyLines()
{
    QString text;
    while (text.size() <= CodeTextViewLoader::backgroundUnits)
        text += QStringLiteral("a line of the log, then a needle\r\n");
    return text;
}

class CodeTextViewLoaderTest : public ::testing::Test {
protected:
    void open(const QString &text)
    {
        session = std::make_unique<TextEditorSession>(text, 250000, 2097152, time);
        view = new CodeTextView(session.get(), time, &host);
        view->resize(400, 300);
        host.show();
    }

    void TearDown() override
    {
        delete view;
        if (session)
            session->dispose();
    }

    void settle()
    {
        time.advance(200ms);
        session->worker().sync([] {});
        QCoreApplication::processEvents();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
        QApplication::sendEvent(view, &press);
    }

    test::FakeTime time;
    QWidget host;
    std::unique_ptr<TextEditorSession> session;
    CodeTextView *view = nullptr;
};

TEST_F(CodeTextViewLoaderTest, ALongTextLoadsOnAWorkerAndWhatCameMeanwhileAppliesAfter)
{
    const QString text = manyLines();
    HeldWorkers workers;
    open(text);
    // Nothing of the text went into the document on the GUI thread.
    EXPECT_LE(view->document()->characterCount(), 1);
    EXPECT_TRUE(view->isLoading());
    EXPECT_EQ(view->text(), text);
    EXPECT_FALSE(view->isEditable());

    // An edit meanwhile is refused whole; find counts lines in the whole text.
    session->edit({0, 0}, QStringLiteral("lost"));
    session->setFindText(QStringLiteral("needle"));
    settle();
    EXPECT_EQ(session->text(), text);
    EXPECT_EQ(session->lineOffsets(), CodeTextGeometry::lineStarts(text));
    EXPECT_EQ(session->matches().size(), text.count(QStringLiteral("needle")));
    // Keys meanwhile wait for the text.
    session->select({5, 0});
    key(Qt::Key_End, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    EXPECT_EQ(session->text(), text);

    workers.release();
    ASSERT_TRUE(test::waitUntil([this] { return !view->isLoading(); }, 60000));
    EXPECT_TRUE(view->isEditable());
    EXPECT_EQ(session->text(), text + u'z');
    EXPECT_EQ(view->text(), session->text());
    EXPECT_EQ(session->selection(), (TextRange{text.size() + 1, 0}));
    // The surface shows the text, whose end the keys reached; the document stays empty.
    ASSERT_NE(view->surface(), nullptr);
    EXPECT_EQ(view->surface()->selectedRange(), (TextRange{text.size() + 1, 0}));
    EXPECT_EQ(view->surface()->visibleRange().end(), text.size() + 1);
    EXPECT_EQ(view->document()->characterCount(), 1);
    EXPECT_EQ(view->logicalLines().starts, CodeTextGeometry::lineStarts(session->text()));
}

// The session reads its text on a worker: the view waits for it as for a load, and shows the
// session's own decoded text, not a copy of it.
TEST_F(CodeTextViewLoaderTest, AViewWaitsForTheTextItsSessionReads)
{
    for (const QString &text : {manyLines(), QStringLiteral("short\r\ntext")}) {
        SCOPED_TRACE(text.size());
        delete view;
        view = nullptr;
        {
            HeldWorkers workers;
            session = std::make_unique<TextEditorSession>(TextEditorSession::TextReader([text] { return text; }),
                                                          250000, 2097152, time);
            view = new CodeTextView(session.get(), time, &host);
            host.show();
            settle();
            EXPECT_TRUE(view->isLoading());
            EXPECT_FALSE(view->isEditable());
            key(Qt::Key_End, Qt::ControlModifier);
        }
        ASSERT_TRUE(test::waitUntil([this] { return !view->isLoading(); }, 60000));
        EXPECT_TRUE(view->isEditable());
        EXPECT_EQ(view->text().constData(), session->text().constData());
        EXPECT_EQ(session->text(), text);
        EXPECT_EQ(session->selection(), (TextRange{text.size(), 0}));
        // Only a long text is shown by the surface; a short one by the document, as ever.
        const bool isLong = text.size() > CodeTextViewLoader::backgroundUnits;
        EXPECT_EQ(view->surface() != nullptr, isLong);
        EXPECT_EQ(view->document()->characterCount() - 1, isLong ? 0 : text.size() - text.count(u'\n'));
        session->dispose();
    }
}

TEST_F(CodeTextViewLoaderTest, TheEditorShowsItsProgressWhileTheTextLoads)
{
    HeldWorkers workers;
    session = std::make_unique<TextEditorSession>(manyLines(), 250000, 2097152, time);
    CodeEditorView editor(session.get(), time, PreviewStyle{}, [](const QString &key) { return key; }, std::nullopt,
                          false, {});
    settle();
    const auto progressShown = [&] {
        const QList<QProgressBar *> bars = editor.findChildren<QProgressBar *>();
        return std::any_of(bars.cbegin(), bars.cend(), [&](QProgressBar *bar) { return bar->isVisibleTo(&editor); });
    };
    EXPECT_TRUE(progressShown());
    workers.release();
    ASSERT_TRUE(test::waitUntil([&] { return !editor.textArea()->isLoading(); }, 60000));
    settle();
    EXPECT_FALSE(progressShown());
}

TEST_F(CodeTextViewLoaderTest, AViewClosedWhileLoadingDropsTheResult)
{
    HeldWorkers workers;
    open(manyLines());
    ASSERT_TRUE(view->isLoading());
    delete view;
    view = nullptr;
    workers.release();
    // A load that starts after its view went builds nothing; one already running is dropped.
    ASSERT_TRUE(test::waitUntil([] { return !AbandonableWorkers::shared().isBusy(); }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(session->text(), manyLines());
}

// The worker's mirror shares the text rather than copying it.
TEST(CodeTextViewLoaderBuildTest, TheMirrorSharesTheTextItIsBuiltFrom)
{
    const QString text = manyLines();
    const CodeTextViewLoader::Result built = CodeTextViewLoader::build(text);
    EXPECT_EQ(built.mirror.text().constData(), text.constData());
    EXPECT_EQ(built.mirror.lines().starts, CodeTextGeometry::lineStarts(text));
}

TEST_F(CodeTextViewLoaderTest, ADisposedSessionWhileLoadingEmptiesTheViewAndDropsTheLoad)
{
    HeldWorkers workers;
    open(manyLines());
    ASSERT_TRUE(view->isLoading());
    // The session goes while its text loads: the view is empty at once and stays so.
    session->dispose();
    EXPECT_FALSE(view->isLoading());
    workers.release();
    ASSERT_TRUE(test::waitUntil([] { return !AbandonableWorkers::shared().isBusy(); }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->document()->characterCount(), 1);
    EXPECT_TRUE(view->text().isEmpty());
}

} // namespace
} // namespace vanto

namespace vanto {
namespace {

// A view closed just as its colouring ends on a pool thread: the worker must not look at the view
// (the sanitizer build reports a look at one half destroyed).
TEST(CodeTextViewColouringTest, AViewClosedAsItsColouringEndsIsNotTouchedFromTheWorker)
{
    test::FakeTime time;
    const QString code = QStringLiteral("int twice(int a) { return a * 2; } // \"note\"\n").repeated(40);
    int coloured = 0;
    for (int i = 0; i < 300; ++i) {
        TextEditorSession session(code, 250000, 2097152, time);
        auto *view = new CodeTextView(&session, time);
        QObject::connect(view, &CodeTextView::coloured, [&coloured] { ++coloured; });
        // The colouring starts on a pool thread and the view goes while it runs.
        time.advance(CodeTextView::colouringDelay);
        delete view;
        session.dispose();
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // Every colouring ended after its view: none was applied.
    EXPECT_EQ(coloured, 0);
}

} // namespace
} // namespace vanto
