// The editor core against large and hostile input, each beside a reference in the same run:
//  - detection of typical prose of 128 KB, 1 MB and 16 MB (the sample is the first 128 KB),
//    and of two hostile 128 KB samples built against the "sql" and "xml" rules, beside
//    line starts of a 128 KB sample; the patterns of those two rules run once on their
//    hostile sample for comparison;
//  - colouring 250,000-byte JSON, C-like, SQL, Markdown and shell texts beside their
//    25,000-byte versions, as tokens and as a colour map, with the resident peak of one
//    colouring (peak_MB), and an over-limit text beside encoding it to count its bytes;
//  - format and minify of 2 MB of JSON beside QJsonDocument reading and indenting it;
//  - a one-character edit of a 2 MB, 50,000-line index beside a rebuild.

#include "bench/ProcessMemory.h"
#include "core/TextEditor/CodeColourMap.h"
#include "core/TextEditor/CodeJSON.h"
#include "core/TextEditor/CodeLanguageDetector.h"
#include "core/TextEditor/CodeRegex.h"
#include "core/TextEditor/CodeSyntaxHighlighter.h"
#include "core/TextEditor/CodeTextGeometry.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

#include <malloc.h>

#include <functional>
#include <map>

namespace vanto {
namespace {

constexpr qint64 sampleBytes = 131072;
constexpr qint64 highlightLimit = 250000;

// Repeats numbered variations of a snippet until the text has `bytes` ASCII bytes.
QString repeated(qsizetype bytes, const std::function<QString(int)> &piece)
{
    QString text;
    text.reserve(bytes + 256);
    for (int n = 0; text.size() < bytes; ++n)
        text += piece(n);
    text.truncate(bytes);
    return text;
}

QString prose(qsizetype bytes)
{
    static const QStringList words{"the",   "quiet", "river",  "carries", "bright", "leaves", "past",  "old",
                                   "stone", "walls", "while",  "birds",   "circle", "above",  "fields", "of",
                                   "wheat", "and",   "barley", "under",   "a",      "pale",   "autumn", "sky"};
    return repeated(bytes, [](int n) {
        QString line;
        for (int w = 0; w < 12; ++w)
            line += words.at((n * 7 + w * 5) % words.size()) + u' ';
        return line + QStringLiteral("again.\n");
    });
}

QString hostileSql()
{
    return repeated(sampleBytes, [](int n) {
        return QStringLiteral("select a%1, b\n/* note %1\nselect c%1 x\n").arg(n);
    });
}

QString hostileXml()
{
    return repeated(sampleBytes, [](int n) { return QStringLiteral("<item id=\"%1\">\n  <entry-%1 x>\n").arg(n); });
}

// A JSON array of whole records, about `bytes` long.
QString jsonText(qsizetype bytes)
{
    QString text = QStringLiteral("[\n");
    for (int n = 0; text.size() < bytes - 200; ++n)
        text += QStringLiteral("  {\"id\": %1, \"name\": \"item %1\", \"tags\": [\"a\", \"b\"], \"price\": %1.25, "
                               "\"active\": true, \"note\": null},\n")
                    .arg(n);
    return text + QStringLiteral("  0\n]");
}

const QString &text(const char *kind, qsizetype bytes)
{
    static std::map<std::pair<std::string, qsizetype>, QString> cache;
    auto &slot = cache[{kind, bytes}];
    if (!slot.isEmpty())
        return slot;
    const std::string k = kind;
    if (k == "prose") {
        slot = prose(bytes);
    } else if (k == "json") {
        slot = repeated(bytes, [](int n) {
            return QStringLiteral("{\"id\": %1, \"name\": \"item %1\", \"on\": true, \"v\": [1.5, null]},\n").arg(n);
        });
    } else if (k == "c") {
        slot = repeated(bytes, [](int n) {
            return QStringLiteral("static int count%1(const char *s) {\n    // counts \"quoted\" text\n"
                                  "    int n = %1; /* start */\n    while (*s) { if (*s++ == 'x') n += 2; }\n"
                                  "    return n;\n}\n")
                .arg(n);
        });
    } else if (k == "sql") {
        slot = repeated(bytes, [](int n) {
            return QStringLiteral("-- report %1\nSELECT id, name FROM users WHERE id = %1 AND name <> 'x''y'\n"
                                  "  ORDER BY name LIMIT 10; /* done */\n")
                .arg(n);
        });
    } else if (k == "markdown") {
        slot = repeated(bytes, [](int n) {
            return QStringLiteral("## Section %1\nSome text with `code %1` and a [link](http://x/%1).\n\n").arg(n);
        });
    } else if (k == "shell") {
        slot = repeated(bytes, [](int n) {
            return QStringLiteral("# step %1\nsudo apt-get install -y pkg%1 \"$HOME/x\" ${PATH}\necho 'done' | tee -a log\n")
                .arg(n);
        });
    }
    return slot;
}

void BM_DetectTypical(benchmark::State &state)
{
    const QString &t = text("prose", state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeLanguageDetector::detect(t, sampleBytes));
}
BENCHMARK(BM_DetectTypical)->Arg(131072)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_DetectHostile(benchmark::State &state)
{
    const QString t = state.range(0) == 0 ? hostileSql() : hostileXml();
    state.SetLabel(state.range(0) == 0 ? "sql" : "xml");
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeLanguageDetector::detect(t, sampleBytes));
}
BENCHMARK(BM_DetectHostile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LineStartsOfSample(benchmark::State &state)
{
    const QString &t = text("prose", sampleBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeTextGeometry::lineStarts(t));
}
BENCHMARK(BM_LineStartsOfSample)->Unit(benchmark::kMillisecond);

// The patterns of the two rules, run by the engine, on their hostile samples, for comparison (one run).
void BM_RulePatternOnHostile(benchmark::State &state)
{
    const bool sql = state.range(0) == 0;
    const QRegularExpression pattern = CodeRegex::compile(
        sql ? QStringLiteral(R"((?is)^\s*(?:--[^\n]*\n|/\*.*?\*/\s*)*(?:select\b[\s\S]*?\bfrom\b|with\s+\w+\s+as\s*\(|)"
                             R"(insert\s+into\b|update\s+\S+\s+set\b|delete\s+from\b|create\s+(?:or\s+replace\s+)?)"
                             R"((?:table|view|index|procedure|function)\b|alter\s+table\b|drop\s+(?:table|view|index)\b))")
            : QStringLiteral(R"(^\s*(?:<\?xml\b|<([A-Za-z_][\w:.-]*)\b[^>]*>[\s\S]*</\1\s*>))"),
        QRegularExpression::MultilineOption);
    const QString t = sql ? hostileSql() : hostileXml();
    state.SetLabel(sql ? "sql" : "xml");
    for (auto _ : state)
        benchmark::DoNotOptimize(pattern.match(t).hasMatch());
}
BENCHMARK(BM_RulePatternOnHostile)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The resident peak of one run of `colour`, in MiB: the heap's free memory goes back first, or
// the run would reuse what earlier runs left resident and show no peak.
double peakMB(const std::function<void()> &colour)
{
    malloc_trim(0);
    const qint64 before = bench::startPeak();
    colour();
    return double(bench::statusBytes("VmHWM:") - before) / (1 << 20);
}

void BM_Colour(benchmark::State &state, const char *kind, const char *language)
{
    const QString &t = text(kind, state.range(0));
    state.counters["peak_MB"] = peakMB([&] {
        benchmark::DoNotOptimize(CodeSyntaxHighlighter::tokens(t, QString::fromLatin1(language), highlightLimit));
    });
    qsizetype count = 0;
    for (auto _ : state) {
        const auto tokens = CodeSyntaxHighlighter::tokens(t, QString::fromLatin1(language), highlightLimit);
        count = tokens.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["tokens"] = double(count);
}
BENCHMARK_CAPTURE(BM_Colour, json, "json", "json")->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Colour, c, "c", "c")->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Colour, sql, "sql", "sql")->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Colour, markdown, "markdown", "markdown")->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Colour, shell, "shell", "shell")->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);

void BM_ColourMap(benchmark::State &state, const char *kind, const char *language)
{
    const QString &t = text(kind, state.range(0));
    state.counters["peak_MB"] = peakMB([&] {
        benchmark::DoNotOptimize(CodeColourMap::build(t, QString::fromLatin1(language), highlightLimit));
    });
    qsizetype bytes = 0;
    for (auto _ : state) {
        const CodeColourMap map = CodeColourMap::build(t, QString::fromLatin1(language), highlightLimit);
        bytes = map.byteSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["map_bytes"] = double(bytes);
}
BENCHMARK_CAPTURE(BM_ColourMap, json, "json", "json")->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColourMap, c, "c", "c")->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColourMap, sql, "sql", "sql")->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColourMap, markdown, "markdown", "markdown")->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColourMap, shell, "shell", "shell")->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);

// Over the limit by one byte: ASCII C code (0), and two-byte letters whose units alone do not
// decide it (1).
const QString &overLimit(int kind)
{
    static const QString ascii = text("c", highlightLimit + 1);
    static const QString twoByte = QString((highlightLimit + 2) / 2, QChar(0xE9)) + u'x';
    return kind == 0 ? ascii : twoByte;
}

void BM_ColourOverLimit(benchmark::State &state)
{
    const QString &t = overLimit(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeSyntaxHighlighter::tokens(t, u"c", highlightLimit));
}
BENCHMARK(BM_ColourOverLimit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CountUTF8BytesOfOverLimit(benchmark::State &state)
{
    const QString &t = overLimit(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(t.toUtf8().size());
}
BENCHMARK(BM_CountUTF8BytesOfOverLimit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

const QString &twoMegabytesOfJSON()
{
    static const QString json = jsonText(2 << 20);
    return json;
}

void BM_JSON(benchmark::State &state)
{
    const auto action = static_cast<CodeJSONAction>(state.range(0));
    state.SetLabel(action == CodeJSONAction::Format ? "format" : "minify");
    const QString &t = twoMegabytesOfJSON();
    for (auto _ : state) {
        auto result = CodeJSON::process(t, action, 2097152 * 4);
        if (!result.hasValue())
            state.SkipWithError("JSON failed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_JSON)->Arg(int(CodeJSONAction::Format))->Arg(int(CodeJSONAction::Minify))->Unit(benchmark::kMillisecond);

void BM_QJsonDocumentReadAndIndent(benchmark::State &state)
{
    const QString &t = twoMegabytesOfJSON();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(t.toUtf8());
        benchmark::DoNotOptimize(document.toJson(QJsonDocument::Indented));
    }
}
BENCHMARK(BM_QJsonDocumentReadAndIndent)->Unit(benchmark::kMillisecond);

// 2 MB in 50,000 lines of 41 units each (with the LF), the edit in the middle line.
struct IndexTexts {
    QString before;
    QString after;
    qsizetype location;
    IndexTexts()
    {
        const QString line = QString(40, u'x') + u'\n';
        for (int i = 0; i < 50000; ++i)
            before += line;
        before += QString((2 << 20) - before.size(), u'y');
        location = 25000 * line.size() + 10;
        after = before;
        after.insert(location, u'z');
    }
};

void BM_IndexOneCharacterEdit(benchmark::State &state)
{
    static const IndexTexts texts;
    CodeTextLineIndex index{CodeTextGeometry::lineStarts(texts.before), texts.before.size()};
    for (auto _ : state) {
        index.processEdit(texts.after, texts.location, 1, 1);
        index.processEdit(texts.before, texts.location, 0, -1);
    }
    state.SetItemsProcessed(state.iterations() * 2); // per edit: the time divided by 2
}
BENCHMARK(BM_IndexOneCharacterEdit)->Unit(benchmark::kMicrosecond);

void BM_IndexRebuild(benchmark::State &state)
{
    static const IndexTexts texts;
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeTextGeometry::lineStarts(texts.after));
}
BENCHMARK(BM_IndexRebuild)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vanto

BENCHMARK_MAIN();
