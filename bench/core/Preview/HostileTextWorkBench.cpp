// The work behind previews of hostile copies, measured on its own (it runs on workers; here it
// shows what each costs against a 1 MB plain-text reference of the same run):
// - BM_Detect/K: language detection on its 128 KB sample;
// - BM_Colour/K: syntax colouring, in the language detected (or "sql", "css", "json"), within
//   the 250,000-byte colouring limit;
// - BM_LimitedDocument/K: the inspector's 4,000-character document of a rich copy;
// - BM_FullRichText: the preview window's whole reading of the RTF copy.
// Run a release build:  hostile_text_work_bench --benchmark_counters_tabular=true
// Reported: time per operation and the peak resident size after the case (peak_rss_mb).
#include "core/TextEditor/CodeLanguageDetector.h"
#include "core/TextEditor/CodeSyntaxHighlighter.h"
#include "core/RichText/PreviewTextContent.h"
#include "core/RichText/RtfReader.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <sys/resource.h>

namespace {

constexpr qint64 sampleBytes = 131072;
constexpr qint64 colouringLimit = 250000;

QString repeatedTo(const QString &unit, qsizetype size)
{
    return unit.repeated(size / unit.size() + 1).left(size);
}

struct TextCase {
    const char *name;
    QString text;
    const char *language; // nullptr: the detected one
};

const std::vector<TextCase> &textCases()
{
    static const std::vector<TextCase> cases = [] {
        std::vector<TextCase> c;
        c.push_back({"plain_1MB", repeatedTo(QStringLiteral("The quick brown fox jumps over the lazy dog.\n"), 1 << 20), nullptr});
        c.push_back({"sql_xml_quote_soup_200KB",
                     repeatedTo(QStringLiteral("select <a x=\"1\">' from \"t\" /* <b> */ where '<c>' -- \n"), 200000), "sql"});
        c.push_back({"unterminated_quotes_200KB", repeatedTo(QStringLiteral("\"a 'b \\\"c "), 200000), "javascript"});
        c.push_back({"hex_colours_1MB", repeatedTo(QStringLiteral("#a1b2c3 #FFF #12345678 "), 1 << 20), "css"});
        c.push_back({"rgb_text_200KB", repeatedTo(QStringLiteral("rgb(12, 34, 56) rgba(1,2,3,0.5) "), 200000), "css"});
        c.push_back({"minified_json_200KB", repeatedTo(QStringLiteral("{\"k\":[1,2.5,\"s\",true,null],\"o\":{\"x\":\"y\"}},"), 200000), "json"});
        return c;
    }();
    return cases;
}

void reportPeak(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_Detect(benchmark::State &state)
{
    const TextCase &c = textCases().at(size_t(state.range(0)));
    state.SetLabel(c.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(vanto::CodeLanguageDetector::detect(c.text, sampleBytes));
    reportPeak(state);
}
BENCHMARK(BM_Detect)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_Colour(benchmark::State &state)
{
    const TextCase &c = textCases().at(size_t(state.range(0)));
    state.SetLabel(c.name);
    // Coloured within the limit, as the editor colours the part it may.
    const QString text = c.text.left(colouringLimit / 2);
    const QString language = c.language ? QString::fromLatin1(c.language)
                                        : vanto::CodeLanguageDetector::detect(text, sampleBytes);
    qsizetype count = 0;
    for (auto _ : state)
        count = vanto::CodeSyntaxHighlighter::tokens(text, language, colouringLimit).size();
    state.counters["tokens"] = double(count);
    reportPeak(state);
}
BENCHMARK(BM_Colour)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

vanto::PreviewTextContent richCase(int which)
{
    if (which == 0) {
        const int depth = 910000;
        return {QString(), {}, {}, "<html><body>" + QByteArray("<div>").repeated(depth) + "deep"
                    + QByteArray("</div>").repeated(depth) + "</body></html>"};
    }
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl";
    for (int i = 0; i < 1000000; ++i)
        rtf += "{\\f" + QByteArray::number(i) + " F;}";
    rtf += "}{\\colortbl;" + QByteArray("\\red1\\green2\\blue3;").repeated(1000000) + "}";
    const QByteArray paragraph = "\\pard\\f7\\cf3 The quick brown fox {\\b jumps} over the lazy dog.\\par\n";
    // Tables of a million entries each, then 2 MB of formatted text.
    const qsizetype end = rtf.size() + (qsizetype(2) << 20);
    while (rtf.size() < end)
        rtf += paragraph;
    return {QString(), {}, rtf + "}", {}};
}

void BM_LimitedDocument(benchmark::State &state)
{
    const int which = int(state.range(0));
    state.SetLabel(which == 0 ? "nested_div_html" : "rtf_million_entry_tables");
    const vanto::PreviewTextContent content = richCase(which);
    qsizetype size = 0;
    for (auto _ : state) {
        const vanto::PreviewTextContent::Document document = content.document(4000, QStringLiteral("cut"));
        size = document.text.size() + document.attributed.text.size();
    }
    state.counters["document_units"] = double(size);
    reportPeak(state);
}
BENCHMARK(BM_LimitedDocument)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The whole rich text of the original form, as the preview window reads it.
void BM_FullRichText(benchmark::State &state)
{
    state.SetLabel("rtf_million_entry_tables");
    const QByteArray rtf = *richCase(1).rtf;
    qsizetype runs = 0;
    for (auto _ : state) {
        const std::optional<vanto::RichText> read = vanto::RtfReader::read(rtf);
        runs = read ? read->charRuns.size() : -1;
    }
    state.counters["input_mb"] = double(rtf.size()) / (1 << 20);
    state.counters["runs"] = double(runs);
    reportPeak(state);
}
BENCHMARK(BM_FullRichText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
