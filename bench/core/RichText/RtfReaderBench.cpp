// Reading RTF against a plain byte scan of the same data, and hostile inputs against the
// ordinary 8 MB document. Run a release build:
//   rtf_reader_bench --benchmark_counters_tabular=true
// The figures that matter are ratios within one run: a read stays within 50 times the scan of
// its data, and each hostile input within 2 times the 8 MB document.
#include "core/RichText/RtfReader.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

using vanto::RtfReader::read;

constexpr qsizetype small = qsizetype(64) << 10;
constexpr qsizetype large = qsizetype(8) << 20;

// A document as word processors write them: tables, formatting, code-page and Unicode text.
QByteArray document(qsizetype size)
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

QByteArray deepNesting(qsizetype size)
{
    const int depth = vanto::RtfReader::Limits().maxDepth - 1;
    const QByteArray unit = QByteArray(depth, '{') + "x" + QByteArray(depth, '}');
    QByteArray data = "{\\rtf1 ";
    while (data.size() + unit.size() + 1 < size)
        data += unit;
    return data + '}';
}

QByteArray hugeBinary(qsizetype size)
{
    const QByteArray head = "{\\rtf1 {\\pict\\pngblip\\bin";
    const qsizetype length = size - head.size() - 16;
    return head + QByteArray::number(length) + ' ' + QByteArray(length, '\x89') + "}}";
}

QByteArray millionColours()
{
    return "{\\rtf1{\\colortbl;" + QByteArray("\\red1;").repeated(1000000) + "}\\cf999999 x}";
}

const QByteArray &input(int which)
{
    static const QByteArray inputs[] = {document(small), document(large), deepNesting(large), hugeBinary(large),
                                        millionColours()};
    return inputs[which];
}

// What any reader must at least do: look at every byte once.
void scan(benchmark::State &state)
{
    const QByteArray &data = input(int(state.range(0)));
    for (auto _ : state) {
        qsizetype controls = 0;
        for (const char c : data)
            controls += (c == '\\' || c == '{' || c == '}');
        benchmark::DoNotOptimize(controls);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

void readRtf(benchmark::State &state)
{
    const QByteArray &data = input(int(state.range(0)));
    for (auto _ : state) {
        auto text = read(data);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

} // namespace

BENCHMARK(scan)->Arg(0)->Arg(1)->Name("scan/document")->Unit(benchmark::kMillisecond);
BENCHMARK(readRtf)->Arg(0)->Arg(1)->Name("read/document")->Unit(benchmark::kMillisecond);
BENCHMARK(readRtf)->Arg(2)->Name("read/hostile/deepNesting")->Unit(benchmark::kMillisecond);
BENCHMARK(readRtf)->Arg(3)->Name("read/hostile/hugeBin")->Unit(benchmark::kMillisecond);
BENCHMARK(readRtf)->Arg(4)->Name("read/hostile/millionColours")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
