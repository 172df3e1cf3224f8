// An 8 MB RTF shown in the text preview on its own X server: the GUI thread's longest stall
// (test::StallMeter) from handing the content to the view until the document is shown and laid
// out whole (and 200 ms after), the best of three tries. Target: under 50 ms. Run a release build.

#include "bench/BenchmarkDisplay.h"
#include "core/Preview/PreviewTextView.h"
#include "tests/support/StallMeter.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBrowser>
#include <QTextDocument>

#include <algorithm>

namespace vanto {
namespace {

// A document as word processors write them, as the RTF reader's benchmark reads it.
QByteArray rtfDocument(qsizetype size)
{
    QByteArray data = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}"
                      "{\\f1\\froman\\fcharset204 Times Cyr;}}{\\colortbl;\\red255\\green0\\blue0;"
                      "\\red0\\green0\\blue255;}\\uc1\n";
    const QByteArray paragraph =
        "\\pard\\ql\\li360\\sa120\\f0\\fs24 The quick brown fox jumps over the lazy dog, caf\\'e9 "
        "{\\b bold} {\\i italic} {\\cf1 red} {\\ul under} {\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} "
        "\\u8212? {\\field{\\*\\fldinst HYPERLINK \"https://example.org\"}{\\fldrslt link}}\\par\n";
    while (data.size() + paragraph.size() + 1 < size)
        data += paragraph;
    data += '}';
    return data;
}

struct Try {
    qint64 stallMs = 0;
    qint64 shownMs = 0;
    qint64 laidOutMs = 0;
};

Try showOnce(const PreviewTextContent &content)
{
    Try result;
    QWidget window;
    window.resize(520, 640);
    window.show();
    test::waitUntil([&] { return window.isVisible(); });
    QCoreApplication::processEvents();

    test::StallMeter meter;
    QElapsedTimer clock;
    clock.start();

    PreviewTextView view(content, std::nullopt, QString(), 13, &window);
    view.resize(window.size());
    view.show();
    bool laidOut = false;
    QObject::connect(&view, &PreviewTextView::documentLaidOut, [&] { laidOut = true; });
    test::waitUntil([&] { return view.shownDocument() != nullptr; }, 600000);
    result.shownMs = clock.elapsed();
    test::waitUntil([&] { return laidOut; }, 600000);
    result.laidOutMs = clock.elapsed();
    // Then the paints and scroll bar updates that follow.
    QElapsedTimer settle;
    settle.start();
    test::waitUntil([&] { return settle.elapsed() > 200; });
    result.stallMs = meter.longestGapMs();
    return result;
}

void BM_ShowEightMegabytesOfRtf(benchmark::State &state)
{
    const PreviewTextContent content{QStringLiteral("plain"), std::nullopt, rtfDocument(qsizetype(8) << 20),
                                     std::nullopt};
    for (auto _ : state) {
        Try best;
        qint64 worst = 0;
        for (int i = 0; i < 3; ++i) {
            const Try one = showOnce(content);
            if (i == 0 || one.stallMs < best.stallMs)
                best = one;
            worst = std::max(worst, one.stallMs);
        }
        state.counters["stall_ms"] = double(best.stallMs);
        state.counters["worst_stall_ms"] = double(worst);
        state.counters["shown_ms"] = double(best.shownMs);
        state.counters["laid_out_ms"] = double(best.laidOutMs);
    }
}
BENCHMARK(BM_ShowEightMegabytesOfRtf)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same meter over the same kind of wait with nothing to do: what the machine's load alone
// costs.
void BM_IdleReference(benchmark::State &state)
{
    for (auto _ : state) {
        qint64 best = 0;
        for (int i = 0; i < 3; ++i) {
            test::StallMeter meter;
            QElapsedTimer clock;
            clock.start();
            test::waitUntil([&] { return clock.elapsed() > 3000; }, 10000);
            best = i == 0 ? meter.longestGapMs() : std::min(best, meter.longestGapMs());
        }
        state.counters["stall_ms"] = double(best);
    }
}
BENCHMARK(BM_IdleReference)->Iterations(1)->Unit(benchmark::kMillisecond);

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
