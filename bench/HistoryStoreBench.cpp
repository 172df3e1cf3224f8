// Throughput and memory of the in-memory history store:
//  - saving into a full 256 MB history, one eviction per save;
//  - a search that matches nothing over 10,000 texts of about 10 KB (100 MB), ASCII and with
//    accents, beside a vectorised case-insensitive ASCII scan of the same bytes: the reference
//    for what the memory allows (the ratio of the two is the figure);
//  - resident memory of a full history against its byte estimate.

#include "app/Storage/InMemoryClipboardStore.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

#include <immintrin.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vanto {
namespace {

constexpr qint64 historyLimit = 256LL * 1024 * 1024;
const QDateTime epoch = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);

// A query whose start is frequent in the texts, so that candidates are checked often.
const QString missingQuery = QStringLiteral("THERMOPLASTIC WOMBATS");

const std::array<const char *, 64> words = {
    "the",     "of",      "and",    "to",      "in",      "that",    "is",       "was",      "he",     "for",
    "it",      "with",    "as",     "his",     "on",      "be",      "at",       "by",       "this",   "had",
    "not",     "are",     "but",    "from",    "or",      "have",    "an",       "they",     "which",  "one",
    "there",   "their",   "then",   "these",   "those",   "through", "thermal",  "theory",   "window", "buffer",
    "clipboard", "history", "memory", "search", "result", "value",   "function", "return",   "const",  "string",
    "Monday",  "Tuesday", "Paris",  "London",  "Server",  "Error:",  "{\"id\":", "42,",      "0x1F",   "TODO",
    "fn",      "=>",      "let",    "struct"};

// About `bytes` of ASCII prose and code, different for every seed.
std::string makeText(unsigned seed, size_t bytes)
{
    std::mt19937 random(seed);
    std::string text;
    text.reserve(bytes + 16);
    while (text.size() < bytes) {
        text += words[random() % words.size()];
        text += (random() % 12 == 0) ? '\n' : ' ';
    }
    text.resize(bytes);
    return text;
}

QUuid idFor(quint64 n)
{
    return QUuid(static_cast<uint>(n >> 32), static_cast<ushort>(n >> 16), static_cast<ushort>(n), 0x80, 0, 0, 0,
                 0, 0, 0, 0);
}

ClipboardItem textItem(quint64 n, const QString &text, const QString &hash)
{
    return ClipboardItem(idFor(n), ClipboardItemType::text, text, std::nullopt, hash,
                         epoch.addMSecs(static_cast<qint64>(n)), text.size(), false,
                         QStringLiteral("org.example.TextEditor"), QStringLiteral("Text Editor"), std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
}

qint64 residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE *file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return static_cast<qint64>(resident) * sysconf(_SC_PAGESIZE);
}

// Memory ------------------------------------------------------------------------------

enum class Content { text, image, mixed };

ClipboardItem imageItem(quint64 n, const QByteArray &data)
{
    const QString hash = ClipboardItem::computeImageHash(data);
    return ClipboardItem(idFor(n), ClipboardItemType::image, std::nullopt, hash, hash,
                         epoch.addMSecs(static_cast<qint64>(n)), data.size(), false, QStringLiteral("org.example.Paint"),
                         QStringLiteral("Paint"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                         std::nullopt);
}

QByteArray noise(unsigned seed, qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    std::mt19937 random(seed);
    for (qsizetype i = 0; i + 4 <= size; i += 4) {
        const quint32 word = random();
        std::memcpy(data.data() + i, &word, 4);
    }
    return data;
}

// Fills a fresh store well past its limit with distinct content (every text and image has
// bytes of its own, dropped by the caller after the save), then reports the resident
// memory it added against its estimate.
void BM_ResidentMemoryWhenFull(benchmark::State &state)
{
    const auto content = static_cast<Content>(state.range(0));
    for (auto _ : state) {
        malloc_trim(0);
        const qint64 before = residentBytes();
        auto store = std::make_unique<InMemoryClipboardStore>(historyLimit);
        qint64 offered = 0;
        for (quint64 n = 1; offered < historyLimit + historyLimit / 4; ++n) {
            const bool image = content == Content::image || (content == Content::mixed && n % 20 == 0);
            bool saved = false;
            if (image) {
                const QByteArray data = noise(static_cast<unsigned>(n), 256 * 1024);
                saved = bool(store->saveOrUpdate(imageItem(n, data), data, noise(~static_cast<unsigned>(n), 16 * 1024)));
                offered += data.size() + 16 * 1024;
            } else {
                const size_t size = content == Content::mixed ? 512 + n % 4096 : 10 * 1024;
                const QString text = QString::fromLatin1(makeText(static_cast<unsigned>(n), size));
                saved = bool(store->saveOrUpdate(textItem(n, text, ClipboardItem::computeTextHash(text))));
                offered += text.size() + 1000;
            }
            if (!saved) {
                state.SkipWithError("save failed");
                return;
            }
        }
        const qint64 resident = residentBytes() - before;
        const HistorySnapshot full = store->snapshot(std::nullopt, ClipboardItemType::color);
        state.counters["estimated_MB"] = double(full.estimatedBytes) / (1024 * 1024);
        state.counters["resident_MB"] = double(resident) / (1024 * 1024);
        state.counters["resident_per_estimate"] = double(resident) / double(full.estimatedBytes);
        state.counters["records"] = double(full.totalCount);
        store.reset();
    }
}
BENCHMARK(BM_ResidentMemoryWhenFull)
    ->ArgName("content_text10KB_image256KB_mixed")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Saving into a full history ------------------------------------------------------------

// Items told apart by id and hash only, all sharing one text buffer: the store
// deduplicates by hash, and the benchmark's own memory stays small. There are more of
// them than the history holds, so each one is gone again when it is saved anew.
void BM_SaveWhileEvicting(benchmark::State &state)
{
    const auto textBytes = static_cast<size_t>(state.range(0));
    const QString text = QString::fromLatin1(makeText(7, textBytes));
    const size_t count = static_cast<size_t>(historyLimit / (800 + static_cast<qint64>(textBytes)));
    std::vector<ClipboardItem> pool;
    pool.reserve(count);
    for (size_t i = 0; i < count; ++i)
        pool.push_back(textItem(i, text, ClipboardItem::computeTextHash(QString::number(i))));

    InMemoryClipboardStore store(historyLimit);
    qint64 clock = 0;
    auto saveNext = [&](size_t index) {
        ClipboardItem item = pool[index];
        item.setCreatedAt(epoch.addMSecs(++clock));
        return bool(store.saveOrUpdate(item));
    };
    for (size_t i = 0; i < count; ++i)
        saveNext(i);
    const qint64 recordsWhenFull = store.snapshot(std::nullopt, ClipboardItemType::color).totalCount;
    if (static_cast<size_t>(recordsWhenFull) >= count) {
        state.SkipWithError("the pool does not fill the history");
        return;
    }

    size_t next = 0;
    for (auto _ : state) {
        if (!saveNext(next)) {
            state.SkipWithError("save failed");
            return;
        }
        next = next + 1 == count ? 0 : next + 1;
    }
    const qint64 recordsAfter = store.snapshot(std::nullopt, ClipboardItemType::color).totalCount;
    state.SetItemsProcessed(state.iterations());
    state.counters["records"] = double(recordsAfter);
    state.counters["evictions_per_save"] = double(recordsWhenFull - recordsAfter + state.iterations())
        / double(state.iterations());
}
BENCHMARK(BM_SaveWhileEvicting)->ArgName("text_bytes")->Arg(1024)->Arg(10 * 1024);

// Search -----------------------------------------------------------------------------------

struct Corpus {
    std::unique_ptr<InMemoryClipboardStore> store;
    std::vector<std::string> texts; // the same texts as UTF-8
    qint64 bytes = 0;
};

// `count` texts of about 10 KB; accented ones hold a word beyond ASCII every kilobyte or so.
const Corpus &corpus(size_t count, bool accented)
{
    static std::unique_ptr<Corpus> built[2];
    std::unique_ptr<Corpus> &slot = built[accented ? 1 : 0];
    if (slot)
        return *slot;
    slot = std::make_unique<Corpus>();
    slot->store = std::make_unique<InMemoryClipboardStore>(historyLimit);
    const std::array<const char *, 4> foreign = {"café", "Straße", "naïve", "“quoted”"};
    for (size_t n = 1; n <= count; ++n) {
        std::string utf8 = makeText(static_cast<unsigned>(n * 7919), 10 * 1024);
        if (accented) {
            for (size_t at = 1000; at + 16 < utf8.size(); at += 1000)
                utf8.replace(at, 8, std::string(" ") + foreign[(n + at) % foreign.size()] + " ");
        }
        const QString text = QString::fromStdString(utf8);
        if (!slot->store->saveOrUpdate(textItem(n, text, ClipboardItem::computeTextHash(text))))
            std::abort();
        slot->bytes += static_cast<qint64>(utf8.size());
        slot->texts.push_back(std::move(utf8));
    }
    return *slot;
}

void BM_SnapshotSearchNoMatch(benchmark::State &state)
{
    const Corpus &texts = corpus(static_cast<size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        const HistorySnapshot snapshot = texts.store->snapshot(missingQuery);
        if (!snapshot.items.empty()) {
            state.SkipWithError("the query matched");
            return;
        }
        benchmark::DoNotOptimize(snapshot.totalCount);
    }
    state.SetBytesProcessed(state.iterations() * texts.bytes);
}

// The yardstick: a vectorised case-insensitive scan of the same texts' UTF-8 bytes, taken as
// ASCII. Every block is lower-cased in full; positions where the needle's first and last
// letters both sit are checked byte by byte.
__attribute__((target("avx2"))) inline __m256i lowerBlock(const char *at)
{
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    const __m256i upper = _mm256_and_si256(_mm256_cmpgt_epi8(block, _mm256_set1_epi8('A' - 1)),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8('Z' + 1), block));
    return _mm256_or_si256(block, _mm256_and_si256(upper, _mm256_set1_epi8(0x20)));
}

__attribute__((target("avx2"))) bool containsCaseless(const std::string &text, const std::string &needle)
{
    const size_t n = text.size();
    const size_t m = needle.size();
    if (m == 0 || m > n)
        return m == 0;
    auto lowerByte = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    auto matchesAt = [&](size_t at) {
        for (size_t k = 1; k + 1 < m; ++k) {
            if (lowerByte(text[at + k]) != needle[k])
                return false;
        }
        return true;
    };
    const __m256i first = _mm256_set1_epi8(needle.front());
    const __m256i last = _mm256_set1_epi8(needle.back());
    size_t i = 0;
    for (; i + m - 1 + 32 <= n; i += 32) {
        auto candidates = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_cmpeq_epi8(lowerBlock(text.data() + i), first),
            _mm256_cmpeq_epi8(lowerBlock(text.data() + i + m - 1), last))));
        while (candidates != 0) {
            if (matchesAt(i + static_cast<size_t>(__builtin_ctz(candidates))))
                return true;
            candidates &= candidates - 1;
        }
    }
    for (; i + m <= n; ++i) {
        if (lowerByte(text[i]) == needle.front() && lowerByte(text[i + m - 1]) == needle.back() && matchesAt(i))
            return true;
    }
    return false;
}

void BM_VectorisedCaseInsensitiveScan(benchmark::State &state)
{
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    const Corpus &texts = corpus(static_cast<size_t>(state.range(0)), state.range(1) != 0);
    const std::string needle = missingQuery.toLower().toStdString();
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string &text : texts.texts)
            found += containsCaseless(text, needle);
        if (found != 0) {
            state.SkipWithError("the query matched");
            return;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * texts.bytes);
}

// What saving a text with accents adds: its folded form, made once (1 MB of text).
void BM_PrepareAccentedText(benchmark::State &state)
{
    std::string utf8 = makeText(11, 1024 * 1024);
    for (size_t at = 1000; at + 16 < utf8.size(); at += 1000)
        utf8.replace(at, 8, " Straße ");
    const QString text = QString::fromStdString(utf8);
    const QByteArray bytes = QByteArray::fromStdString(utf8);
    for (auto _ : state) {
        const auto prepared = HistorySearchMatcher::prepare(bytes, [&text] { return text; });
        benchmark::DoNotOptimize(prepared.extraBytes());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<qint64>(utf8.size()));
}
BENCHMARK(BM_PrepareAccentedText)->Unit(benchmark::kMillisecond);

// A reload without search or filters: every record copied and sorted.
void BM_SnapshotEverything(benchmark::State &state)
{
    const Corpus &texts = corpus(10000, false);
    for (auto _ : state) {
        const HistorySnapshot snapshot = texts.store->snapshot();
        benchmark::DoNotOptimize(snapshot.items.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

BENCHMARK(BM_SnapshotEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotSearchNoMatch)->ArgNames({"texts", "accented"})->Args({10000, 0})->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorisedCaseInsensitiveScan)->ArgNames({"texts", "accented"})->Args({10000, 0})->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vanto

BENCHMARK_MAIN();
