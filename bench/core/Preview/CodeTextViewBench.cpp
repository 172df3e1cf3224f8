// The code text view's main-thread costs on a 2 MB text, each beside a reference in the same run:
//  - one typed character (the document change through the session edit to the scheduled scan)
//    beside one copy of that QString, into reused and into fresh memory;
//  - painting the find matches with 100,000 matches beside 100 matches, the visible ones the same.

#include "base/SerialQueue.h"
#include "core/Preview/CodeTextView.h"
#include "tests/support/FakeTime.h"

#include <benchmark/benchmark.h>

#include <QApplication>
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

void BM_TypeOneCharacter(benchmark::State &state)
{
    test::FakeTime time;
    TextEditorSession session(text2MB(0), 250000, 2097152, time);
    CodeTextView view(&session, time);
    view.resize(600, 400);
    QCoreApplication::processEvents();
    QTextCursor cursor(view.document());
    cursor.setPosition(view.document()->characterCount() / 2);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("x")); // as typing does, through the document
        benchmark::DoNotOptimize(session.revision());
    }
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

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
