// The code text view's main-thread costs on a 2 MB text, which its surface shows, each beside a
// reference in the same run:
//  - one typed character (the key through the surface's edit request and the session edit to the
//    scheduled scan) beside one copy of that QString, into reused and into fresh memory, and
//    beside the same character typed into a plain text view;
//  - painting the find matches with 100,000 matches beside 100 matches, the visible ones the same;
//  - Backspace over a flag (two code points, which the session takes whole), beside putting the
//    whole text back into a document;
//  - one character typed into a line of 120,040 characters in the document, plain and with line
//    separators.

#include "base/SerialQueue.h"
#include "core/TextEditor/CodeTextView.h"
#include "tests/support/FakeTime.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <vector>

namespace vanto {
namespace {

using namespace std::chrono_literals;

// 2 MB in lines of 40 characters, with `matches` occurrences of "needle" every 20 characters from
// the start, so that the visible part holds the same matches whatever their number.
QString text2MB(int matches)
{
    constexpr qsizetype size = 2 * 1024 * 1024;
    QString line = QStringLiteral("the quiet river carries bright leaves.\n");
    QString text;
    text.reserve(size + 64);
    while (text.size() < size)
        text += line;
    text.truncate(size);
    constexpr qsizetype step = 20;
    for (int i = 0; i < matches; ++i)
        text.replace(i * step, 6, QStringLiteral("needle"));
    return text;
}

// A long text is taken in on a worker.
bool takesInItsText(CodeTextView &view)
{
    QElapsedTimer clock;
    clock.start();
    while (view.isLoading() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !view.isLoading();
}

void sendKey(CodeTextView &view, Qt::Key key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&view, &press);
}

void BM_TypeOneCharacter(benchmark::State &state)
{
    test::FakeTime time;
    const QString text = text2MB(0);
    TextEditorSession session(text, 250000, 2097152, time);
    CodeTextView view(&session, time);
    view.resize(600, 400);
    if (!takesInItsText(view))
        state.SkipWithError("the text was not taken in");
    session.select({text.size() / 2, 0});
    for (auto _ : state) {
        sendKey(view, Qt::Key_X, QStringLiteral("x")); // as typing does, through the surface
        benchmark::DoNotOptimize(session.revision());
    }
    if (session.text().size() != text.size() + state.iterations())
        state.SkipWithError("a key was not typed");
    session.dispose();
}
BENCHMARK(BM_TypeOneCharacter)->Iterations(1500)->Unit(benchmark::kMicrosecond);

// Qt's own share of the above: the same character typed into a plain text view of the same text.
void BM_TypeIntoAPlainTextView(benchmark::State &state)
{
    QPlainTextEdit view;
    view.setPlainText(text2MB(0));
    view.resize(600, 400);
    QCoreApplication::processEvents();
    QTextCursor cursor(view.document());
    cursor.setPosition(view.document()->characterCount() / 2);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("x"));
        benchmark::DoNotOptimize(view.document()->characterCount());
    }
}
BENCHMARK(BM_TypeIntoAPlainTextView)->Iterations(40)->Unit(benchmark::kMicrosecond);

// One typed character in a line of 120,040 characters, laid out and painted: plain (0), and with a
// line separator every 3,000 characters (1), which QTextDocument keeps inside the block.
void BM_TypeIntoALongLine(benchmark::State &state)
{
    test::FakeTime time;
    const QString unit = QString(2999, u'w') + (state.range(0) ? QChar(QChar::LineSeparator) : QChar(u'w'));
    const QString text = unit.repeated(40) + QString(40, u'w');
    TextEditorSession session(text, 250000, 2097152, time);
    CodeTextView view(&session, time);
    view.resize(600, 400);
    view.show();
    if (!takesInItsText(view) || view.surface())
        state.SkipWithError("the text is not in the document");
    session.select({text.size() / 2, 0});
    QCoreApplication::processEvents();
    for (auto _ : state) {
        sendKey(view, Qt::Key_X, QStringLiteral("x"));
        QCoreApplication::processEvents();
        view.viewport()->repaint();
    }
    if (session.text().size() != text.size() + state.iterations())
        state.SkipWithError("a key was not typed");
    session.dispose();
}
BENCHMARK(BM_TypeIntoALongLine)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_CopyTheText(benchmark::State &state)
{
    const QString text = text2MB(0);
    for (auto _ : state) {
        QString copy(text.constData(), text.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyTheText)->Unit(benchmark::kMicrosecond);

// The same copy into fresh memory: each typed character leaves the previous text on the undo
// stack, so its copy never lands in memory that was freed just before.
void BM_CopyTheTextKeepingCopies(benchmark::State &state)
{
    const QString text = text2MB(0);
    std::vector<QString> kept;
    for (auto _ : state) {
        kept.emplace_back(text.constData(), text.size());
        benchmark::DoNotOptimize(kept.back().data());
    }
}
BENCHMARK(BM_CopyTheTextKeepingCopies)->Iterations(40)->Unit(benchmark::kMicrosecond);

void BM_PaintFind(benchmark::State &state)
{
    test::FakeTime time;
    TextEditorSession session(text2MB(int(state.range(0))), 250000, 2097152, time);
    CodeTextView view(&session, time);
    view.resize(600, 400);
    if (!takesInItsText(view))
        state.SkipWithError("the text was not taken in");
    session.setShowsFind(true);
    session.setFindText(QStringLiteral("needle"));
    time.advance(200ms);
    session.worker().sync([] {});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (session.matches().size() != state.range(0))
        state.SkipWithError("the scan did not find every match");
    for (auto _ : state) {
        view.paintFind();
        benchmark::DoNotOptimize(view.findHighlightCount());
    }
    session.dispose();
}
BENCHMARK(BM_PaintFind)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Flags every 1,000 characters, Backspace after one after the other from the end.
void BM_BackspaceOverAFlag(benchmark::State &state)
{
    constexpr int flags = 400;
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    QString text = text2MB(0);
    QList<qsizetype> ends;
    for (int i = 0; i < flags; ++i) {
        const qsizetype at = 1000 * (i + 1) + i * flag.size();
        text.insert(at, flag);
        ends.append(at + flag.size());
    }
    test::FakeTime time;
    TextEditorSession session(text, 250000, 2097152, time);
    CodeTextView view(&session, time);
    view.resize(600, 400);
    if (!takesInItsText(view))
        state.SkipWithError("the text was not taken in");
    qsizetype next = flags;
    for (auto _ : state) {
        session.select({ends[--next], 0});
        sendKey(view, Qt::Key_Backspace);
        benchmark::DoNotOptimize(session.revision());
    }
    if (session.text().size() != text.size() - state.iterations() * flag.size() || view.text() != session.text())
        state.SkipWithError("a flag was not removed whole");
    session.dispose();
}
BENCHMARK(BM_BackspaceOverAFlag)->Iterations(400)->Unit(benchmark::kMicrosecond);

// What the view did before on such a key: the whole text put back into its document.
void BM_PutTheWholeTextBack(benchmark::State &state)
{
    const QString text = text2MB(0);
    QPlainTextEdit view;
    view.setPlainText(text);
    view.resize(600, 400);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        view.document()->setPlainText(text);
        benchmark::DoNotOptimize(view.document()->characterCount());
    }
}
BENCHMARK(BM_PutTheWholeTextBack)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vanto
