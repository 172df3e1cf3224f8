// One line of 20 MB in the code editor's text view and in the text preview, on the benchmark's own
// X server, beside 1 MB of ordinary lines from the same run; and the editor over the hostile
// corpus's minified JSON, hex-colour-like text and unterminated quotes at full size. For each
// step (open until usable, End, Home, find, zoom, close) the GUI thread's longest stall
// (test::StallMeter) and how long the step took; the peak resident memory above the start while
// the view lived, and what stays after the editor closed. Target: every stall under 100 ms (aim
// 50), peak at most three times the text. Run a release build.

#include "bench/ProcessMemory.h"
#include "base/Scheduler.h"
#include "base/SerialQueue.h"
#include "bench/BenchmarkDisplay.h"
#include "core/TextEditor/CodeTextSurface.h"
#include "core/TextEditor/CodeTextView.h"
#include "core/Preview/PreviewTextView.h"
#include "tests/support/HostileContentCorpus.h"
#include "tests/support/StallMeter.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <functional>
#include <memory>

namespace vanto {
namespace {

QString oneLine(qsizetype size)
{
    QString text;
    text.reserve(size);
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("word%1 ").arg(i % 1000);
    text.truncate(size);
    text.replace(size / 2, 6, QStringLiteral("needle"));
    return text;
}

QString ordinaryLines(qsizetype size)
{
    QString text;
    text.reserve(size);
    while (text.size() < size)
        text += QStringLiteral("the quiet river carries bright leaves.\n");
    text.truncate(size);
    text.replace(size / 2, 6, QStringLiteral("needle"));
    return text;
}

// Runs a step and waits until `done`, then 100 ms more for the paints that follow; reports the
// longest stall and the step's time under its name.
void step(benchmark::State &state, const char *name, const std::function<void()> &action,
          const std::function<bool()> &done)
{
    test::StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    action();
    test::waitUntil(done, 600000);
    const qint64 took = clock.elapsed();
    QElapsedTimer settle;
    settle.start();
    test::waitUntil([&] { return settle.elapsed() > 100; });
    state.counters[std::string(name) + "_stall_ms"] = double(meter.longestGapMs());
    state.counters[std::string(name) + "_ms"] = double(took);
}

void sendKey(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &press);
}

// What shows the editor's text: the surface's viewport for a long text.
QWidget *shownViewport(CodeTextView *view)
{
    return view->surface() ? view->surface()->viewport() : view->viewport();
}

void editor(benchmark::State &state, const QString &text, const QString &needle = QStringLiteral("needle"))
{
    MainQueueScheduler scheduler;
    for (auto _ : state) {
        const qint64 before = bench::startPeak();
        auto window = std::make_unique<QWidget>();
        window->resize(700, 600);
        window->show();
        test::waitUntil([&] { return window->isVisible(); });
        auto session = std::make_unique<TextEditorSession>(text, 250000, 2097152, scheduler);
        CodeTextView *view = nullptr;
        step(state, "open", [&] {
            view = new CodeTextView(session.get(), scheduler, window.get());
            view->resize(window->size());
            view->show();
            view->viewport()->repaint();
        }, [&] {
            if (!view->isVisible() || view->isLoading())
                return false;
            shownViewport(view)->repaint();
            return true;
        });
        view->setFocus();
        step(state, "end", [&] { sendKey(view, Qt::Key_End, Qt::ControlModifier); },
             [&] { return view->selectedRange().location == text.size(); });
        step(state, "home", [&] { sendKey(view, Qt::Key_Home, Qt::ControlModifier); },
             [&] { return view->selectedRange().location == 0; });
        step(state, "find", [&] {
            session->setShowsFind(true);
            session->setFindText(needle);
        }, [&] { return !session->matches().isEmpty(); });
        step(state, "zoom", [&] { session->setZoom(2); }, [&] {
            QCoreApplication::processEvents();
            shownViewport(view)->repaint();
            return true;
        });
        state.counters["peak_MB_above_start"] = double(bench::statusBytes("VmHWM:") - before) / (1 << 20);
        step(state, "close", [&] {
            session->dispose();
            window.reset();
            session.reset();
        }, [] { return true; });
        // What the closed editor built and still holds (glibc keeps some freed heap).
        state.counters["left_MB_after_close"] = double(bench::statusBytes("VmRSS:") - before) / (1 << 20);
        state.counters["text_MB"] = double(text.size() * 2) / (1 << 20);
    }
}

void preview(benchmark::State &state, const QString &text)
{
    for (auto _ : state) {
        const qint64 before = bench::startPeak();
        auto window = std::make_unique<QWidget>();
        window->resize(700, 600);
        window->show();
        test::waitUntil([&] { return window->isVisible(); });
        PreviewTextView *view = nullptr;
        bool laidOut = false;
        step(state, "open", [&] {
            view = new PreviewTextView({text, std::nullopt, std::nullopt, std::nullopt}, std::nullopt, QString(), 13,
                                       window.get());
            QObject::connect(view, &PreviewTextView::documentLaidOut, [&] { laidOut = true; });
            view->resize(window->size());
            view->show();
        }, [&] { return laidOut; });
        QScrollBar *bar = view->textArea()->verticalScrollBar();
        // The preview takes no keys to move: its scroll bar goes to the end and back, as End would.
        step(state, "end", [&] {
            bar->setValue(bar->maximum());
            view->textArea()->viewport()->repaint();
        }, [] { return true; });
        step(state, "home", [&] {
            bar->setValue(0);
            view->textArea()->viewport()->repaint();
        }, [] { return true; });
        step(state, "zoom", [&] { view->setFontSize(26); }, [&] { return !view->isConverting(); });
        state.counters["peak_MB_above_start"] = double(bench::statusBytes("VmHWM:") - before) / (1 << 20);
        step(state, "close", [&] { window.reset(); }, [] { return true; });
        state.counters["text_MB"] = double(text.size() * 2) / (1 << 20);
    }
}

void BM_EditorOneLineOf20MB(benchmark::State &state) { editor(state, oneLine(20'000'000)); }
void BM_EditorReference1MB(benchmark::State &state) { editor(state, ordinaryLines(1'000'000)); }
void BM_PreviewOneLineOf20MB(benchmark::State &state) { preview(state, oneLine(20'000'000)); }
void BM_PreviewReference1MB(benchmark::State &state) { preview(state, ordinaryLines(1'000'000)); }

// A text of the hostile corpus at full size, by name, in the editor.
void corpusEditor(benchmark::State &state, const char *name)
{
    QTemporaryDir folder;
    for (const test::HostileContent &content : test::hostileContentCorpus(1.0, folder.path()))
        if (content.name == QLatin1String(name))
            return editor(state, content.text, content.needle);
    state.SkipWithError("not in the corpus");
}

void BM_EditorMinifiedJson5MB(benchmark::State &state) { corpusEditor(state, "minified JSON 5 MB"); }
void BM_EditorHexColours1MB(benchmark::State &state) { corpusEditor(state, "1 MB of hex-colour-like text"); }
void BM_EditorUnterminatedQuotes200KB(benchmark::State &state) { corpusEditor(state, "200 KB of unterminated quotes"); }

BENCHMARK(BM_EditorReference1MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOneLineOf20MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorMinifiedJson5MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorHexColours1MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorUnterminatedQuotes200KB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewReference1MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewOneLineOf20MB)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::XvfbServer display;
    if (!vanto::bench::startBenchmarkDisplay(display))
        return 1;
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
