// What showing a large RTF costs, step by step, in time and in memory: the inspector's limited
// reading (4,000 characters), the whole reading, the document filled from it, and that document
// laid out at a page width. Inputs: an ordinary 8 MB document as word processors write it, one
// whose font and colour tables hold a million entries, both at once, and 8 MB that change font,
// colour and size at every character; floods of empty paragraphs and of line breaks.
// Run a release build:  rtf_document_bench --benchmark_counters_tabular=true
// Reported: time per step and peak_over_start_mb, the resident peak during the step above the
// resident size before it (VmHWM after resetting it); rtf_mb is the input's size; text_units,
// runs and formats describe the reading. The target is a peak of at most three times the
// input's size for the whole chain (read, fill, layout).
#include "bench/ProcessMemory.h"
#include "core/RichText/PreviewTextContent.h"
#include "core/RichText/RichTextDocument.h"
#include "core/RichText/RtfReader.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstring>
#include <malloc.h>
#include <memory>

namespace {

// A document as word processors write them (formatting, code-page and Unicode text, fields),
// its tables grown to `tableEntries` fonts and colours together, its text to `textSize` bytes.
QByteArray ordinaryRtf(qsizetype textSize, int tableEntries)
{
    QByteArray data = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}"
                      "{\\f1\\froman\\fcharset204 Times Cyr;}";
    for (int i = 2; i < tableEntries / 2; ++i)
        data += "{\\f" + QByteArray::number(i) + ";}";
    data += "}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;";
    for (int i = 3; i < tableEntries / 2; ++i)
        data += "\\red" + QByteArray::number(i % 256) + ";";
    data += "}\\uc1\n";
    const QByteArray paragraph =
        "\\pard\\ql\\li360\\sa120\\f0\\fs24 The quick brown fox jumps over the lazy dog, caf\\'e9 "
        "{\\b bold} {\\i italic} {\\cf1 red} {\\ul under} {\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} "
        "\\u8212? {\\field{\\*\\fldinst HYPERLINK \"https://example.org\"}{\\fldrslt link}}\\par\n";
    const qsizetype end = data.size() + textSize;
    for (int i = 0; data.size() + paragraph.size() + 1 < end || i < 8; ++i)
        data += paragraph;
    data += '}';
    return data;
}

// Every character in a format of its own, each naming fonts and colours of full tables.
QByteArray distinctFormatsRtf(qsizetype size)
{
    QByteArray data = "{\\rtf1\\ansi{\\fonttbl";
    for (int i = 0; i < 4096; ++i)
        data += "{\\f" + QByteArray::number(i) + " Face " + QByteArray::number(i) + ";}";
    data += "}{\\colortbl;";
    for (int i = 0; i < 4096; ++i)
        data += "\\red" + QByteArray::number(i % 256) + "\\green" + QByteArray::number(i / 256) + ";";
    data += "}\n";
    for (int i = 0; data.size() < size; ++i) {
        data += "\\f" + QByteArray::number(i % 4093) + "\\cf" + QByteArray::number(i % 4091) + "\\fs"
            + QByteArray::number(16 + i % 7) + " x";
        if (i % 64 == 63)
            data += "\\par\n";
    }
    data += '}';
    return data;
}

// A flood of empty paragraphs or line breaks, `size` bytes of one control word repeated.
QByteArray floodRtf(qsizetype size, const QByteArray &word)
{
    QByteArray data = "{\\rtf1\\ansi ";
    while (data.size() < size)
        data += word;
    data += '}';
    return data;
}

const QByteArray &input(int which)
{
    static const QByteArray inputs[] = {
        ordinaryRtf(qsizetype(8) << 20, 0),
        ordinaryRtf(0, 1000000),
        ordinaryRtf(qsizetype(8) << 20, 1000000),
        distinctFormatsRtf(qsizetype(8) << 20),
        floodRtf(qsizetype(1) << 20, "\\par "),
        floodRtf(qsizetype(8) << 20, "\\par "),
        floodRtf(qsizetype(1) << 20, "\\line "),
    };
    return inputs[which];
}

const char *inputName(int which)
{
    static const char *names[] = {"ordinary_8MB", "tables_1M_entries", "ordinary_8MB_tables_1M_entries", "distinct_formats_8MB",
                                  "par_flood_1MB",  "par_flood_8MB", "line_flood_1MB"};
    return names[which];
}

// Measures the resident peak of what runs between its start and peakOverStart().
class PeakMeter {
public:
    PeakMeter()
    {
        malloc_trim(0); // what earlier steps freed must not hide this one's peak
        vanto::bench::startPeak();
        m_start = vanto::bench::statusMB("VmRSS:");
    }
    double peakOverStart() const { return vanto::bench::statusMB("VmHWM:") - m_start; }

private:
    double m_start = 0;
};

enum class Step { limitedRead, read, fill, layout };

void laidOut(QTextDocument &document)
{
    document.setPageSize(QSizeF(800, -1));
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    layout->blockBoundingRect(document.lastBlock());
}

void BM_RtfDocument(benchmark::State &state)
{
    const QByteArray &rtf = input(int(state.range(0)));
    const Step step = Step(state.range(1));
    state.SetLabel(inputName(int(state.range(0))));
    double peak = 0;
    for (auto _ : state) {
        const PeakMeter meter;
        if (step == Step::limitedRead) {
            vanto::PreviewTextContent content;
            content.rtf = rtf;
            const auto document = content.document(4000, QStringLiteral("Truncated"));
            benchmark::DoNotOptimize(document);
        } else {
            std::optional<vanto::RichText> text = vanto::RtfReader::read(rtf);
            state.counters["text_units"] = double(text->text.size());
            state.counters["runs"] = double(text->charRuns.size());
            state.counters["formats"] = double(text->charFormats.size());
            if (step != Step::read) {
                QTextDocument document;
                document.setUndoRedoEnabled(false);
                vanto::RichTextDocument::fill(&document, *text);
                if (step == Step::layout)
                    laidOut(document);
                benchmark::DoNotOptimize(document);
            }
            benchmark::DoNotOptimize(text);
        }
        peak = std::max(peak, meter.peakOverStart());
    }
    state.counters["peak_over_start_mb"] = peak;
    state.counters["rtf_mb"] = double(rtf.size()) / 1048576;
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

} // namespace

BENCHMARK(BM_RtfDocument)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3}})
    ->ArgNames({"input", "step"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
