// The text preview over the largest texts it is given, on the benchmark's own X server: one line of
// 20 MB, and 10 MB of <div> nested 910,000 deep, whole (as the preview window shows it) and cut
// at 4,000 characters (as the inspector does), and floods of empty paragraphs and line breaks. For each: how long until the document is shown
// and until it is laid out whole, the GUI thread's longest stall meanwhile (test::StallMeter),
// the peak resident memory above the start while the view lived over the size the history holds
// (UTF-16 for a text, the bytes for HTML), and what a second and a third open and close of the
// same content left resident beyond the one before. Targets: stalls under 100 ms (aim 50), a peak
// of at most three times the held size, nothing left behind (an allocator may keep one freed
// copy for reuse, not one per opening).
// Run a release build.

#include "bench/ProcessMemory.h"
#include "bench/BenchmarkDisplay.h"
#include "core/Preview/PreviewTextView.h"
#include "tests/support/StallMeter.h"
#include "tests/support/Wait.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>

#include <memory>

namespace vanto {
namespace {

constexpr int givingUpMs = 180000;

// What is resident once freed memory went back to the system.
qint64 settledResident()
{
    malloc_trim(0);
    return bench::statusBytes("VmRSS:");
}

double megabytes(qint64 bytes)
{
    return double(bytes) / (1 << 20);
}

struct Showing {
    qint64 shownMs = -1;
    qint64 laidOutMs = -1;
    qint64 stallMs = 0;
    qint64 peakAboveStart = 0;
};

// Opens the content in a view, waits until it is laid out, then closes it.
Showing showOnce(const PreviewTextContent &content, std::optional<int> limit)
{
    Showing result;
    const qint64 before = bench::startPeak();
    auto window = std::make_unique<QWidget>();
    window->resize(700, 600);
    window->show();
    test::waitUntil([&] { return window->isVisible(); });
    test::StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    auto *view = new PreviewTextView(content, limit, QStringLiteral("Cut"), 13, window.get());
    bool laidOut = false;
    QObject::connect(view, &PreviewTextView::documentLaidOut, [&] { laidOut = true; });
    view->resize(window->size());
    view->show();
    if (test::waitUntil([&] { return view->shownDocument() != nullptr; }, givingUpMs)) {
        result.shownMs = clock.elapsed();
        if (test::waitUntil([&] { return laidOut; }, givingUpMs))
            result.laidOutMs = clock.elapsed();
    }
    result.stallMs = meter.longestGapMs();
    result.peakAboveStart = bench::statusBytes("VmHWM:") - before;
    window.reset();
    return result;
}

void measure(benchmark::State &state, const PreviewTextContent &content, std::optional<int> limit, qint64 textBytes)
{
    for (auto _ : state) {
        const qint64 start = settledResident();
        const Showing first = showOnce(content, limit);
        const qint64 afterFirst = settledResident();
        const Showing second = showOnce(content, limit);
        const qint64 afterSecond = settledResident();
        showOnce(content, limit);
        const qint64 afterThird = settledResident();
        state.counters["shown_ms"] = double(first.shownMs);
        state.counters["laid_out_ms"] = double(first.laidOutMs);
        state.counters["stall_ms"] = double(std::min(first.stallMs, second.stallMs));
        state.counters["peak_MB_above_start"] = megabytes(first.peakAboveStart);
        state.counters["peak_over_held"] = double(first.peakAboveStart) / double(textBytes);
        state.counters["kept_after_close_MB"] = megabytes(afterFirst - start);
        state.counters["second_growth_MB"] = megabytes(afterSecond - afterFirst);
        state.counters["third_growth_MB"] = megabytes(afterThird - afterSecond);
        state.counters["held_MB"] = megabytes(textBytes);
    }
}

QString oneLine(qsizetype size)
{
    QString text;
    text.reserve(size);
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("word%1 ").arg(i % 1000);
    text.truncate(size);
    return text;
}

QByteArray nestedDivs(int levels)
{
    return "<html><body>" + QByteArray("<div>").repeated(levels) + "deep" + QByteArray("</div>").repeated(levels)
        + "</body></html>";
}

void BM_OneLineOf20MB(benchmark::State &state)
{
    const QString text = oneLine(20'000'000);
    measure(state, {text, std::nullopt, std::nullopt, std::nullopt}, std::nullopt, text.size() * 2);
}

void BM_NestedDivsOf10MB(benchmark::State &state)
{
    const QByteArray html = nestedDivs(910'000);
    const PreviewTextContent content{QStringLiteral("deep"), std::nullopt, std::nullopt, html};
    measure(state, content, state.range(0) ? std::optional<int>(4000) : std::nullopt, html.size());
}

// Floods of empty paragraphs and line breaks, whole as the preview window shows them: 0: a million
// line feeds as plain text; 1: 1 MB and 2: 8 MB of RTF \par; 3: 1 MB of RTF \line; 4: 1 MB
// of HTML <p></p>; 5: 1 MB of HTML <br>. Held: the text's UTF-16, or the markup's bytes.
void BM_ParagraphFloods(benchmark::State &state)
{
    const auto rtf = [](qsizetype size, const QByteArray &word) {
        return "{\\rtf1\\ansi " + word.repeated(size / word.size()) + '}';
    };
    const auto html = [](qsizetype size, const QByteArray &element) {
        return "<html><body>" + element.repeated(size / element.size()) + "</body></html>";
    };
    PreviewTextContent content{QStringLiteral("flood"), std::nullopt, std::nullopt, std::nullopt};
    qint64 held = 0;
    switch (state.range(0)) {
    case 0: content.plain = QStringLiteral("x") + QString(1'000'000, u'\n'); held = content.plain.size() * 2; break;
    case 1: content.rtf = rtf(1 << 20, "\\par "); break;
    case 2: content.rtf = rtf(8 << 20, "\\par "); break;
    case 3: content.rtf = rtf(1 << 20, "\\line "); break;
    case 4: content.html = html(1 << 20, "<p></p>"); break;
    case 5: content.html = html(1 << 20, "<br>"); break;
    }
    if (held == 0)
        held = content.rtf ? content.rtf->size() : content.html->size();
    measure(state, content, std::nullopt, held);
}

BENCHMARK(BM_OneLineOf20MB)->Iterations(1)->Unit(benchmark::kMillisecond);
// 0: whole, as in the preview window; 1: cut at 4,000 characters, as in the inspector.
BENCHMARK(BM_NestedDivsOf10MB)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphFloods)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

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
