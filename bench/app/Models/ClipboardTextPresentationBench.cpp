/*
 * Times building a ClipboardTextPresentation from generated mixed-script text, and countCharacters
 * alone on the same text, both at 1 << 20 for comparison.
 */
#include "app/Models/ClipboardTextPresentation.h"

#include <benchmark/benchmark.h>

using namespace vanto;

namespace {

// The size counts UTF-16 units, not bytes, and the last line stays whole, so the text can run
// slightly past it.
QString largeText(qsizetype bytes)
{
    QString text = QStringLiteral("A short first line\r\n");
    // The thumb with its skin tone and the flag take four UTF-16 units each, so units outnumber
    // visible characters.
    const QString line = QString::fromUtf8("Lorem ipsum dolor sit amet, é ñ 👍🏽 🇩🇪 consectetur adipiscing elit.\n");
    while (text.size() < bytes)
        text += line;
    return text;
}

} // namespace

// Assigning a text computes its preview and count once; the preview must not grow with the text.
static void BM_PresentationOfLargeText(benchmark::State &state)
{
    const QString text = largeText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardTextPresentation(text));
    // Two bytes per UTF-16 unit: 1 << 20 units count as about 2 MiB per iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_PresentationOfLargeText)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

static void BM_CharacterCount(benchmark::State &state)
{
    const QString text = largeText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardTextPresentation::countCharacters(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_CharacterCount)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
