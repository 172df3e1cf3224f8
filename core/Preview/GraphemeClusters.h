#pragma once

#include <QStringView>

#include <cstring>
#include <type_traits>

namespace vanto {

// User-perceived characters (extended grapheme clusters) by ICU's character walk: the row
// subtitles' counts, the previews' truncation and the editors' columns all count with it.
namespace GraphemeClusters {

struct Scan {
    qint64 count = 0;
    qsizetype cutOffset = -1; // start of cluster number limit + 1, when there is one
};

// Counts clusters up to `limit`; when more follow, `cutOffset` is where the next one starts.
Scan scan(QStringView text, qint64 limit);

// The same count as scan() without a limit, in time close to a plain pass over ASCII text.
qint64 count(QStringView text);

// Counts clusters of a text given as code units in which ASCII takes one unit (UTF-8 bytes or
// UTF-16): ASCII runs by their units, CR LF as one; each stretch around other characters, from
// the last certain border before it to the first after, by countStretch(begin, end). A border
// is certain between two ASCII characters other than CR LF: no rule joins such a pair, and none
// looks back past one.
template <typename Unit, typename CountStretch>
qint64 countOverAscii(const Unit *units, qsizetype size, CountStretch countStretch)
{
    static_assert(sizeof(Unit) == 1 || sizeof(Unit) == 2);
    const auto ascii = [units](qsizetype at) { return std::make_unsigned_t<Unit>(units[at]) < 0x80; };
    const auto border = [&](qsizetype at) {
        return ascii(at - 1) && ascii(at) && !(units[at - 1] == Unit('\r') && units[at] == Unit('\n'));
    };
    const auto asciiClusters = [units](qsizetype from, qsizetype to) {
        qint64 joined = 0;
        for (qsizetype i = from + 1; i < to; ++i)
            joined += (units[i - 1] == Unit('\r') && units[i] == Unit('\n')) ? 1 : 0;
        return qint64(to - from) - joined;
    };
    constexpr qsizetype perWord = qsizetype(8 / sizeof(Unit));
    constexpr quint64 highBits = sizeof(Unit) == 1 ? 0x8080808080808080ULL : 0xFF80FF80FF80FF80ULL;
    qint64 total = 0;
    qsizetype position = 0;
    while (position < size) {
        qsizetype other = position;
        for (quint64 word; other + perWord <= size; other += perWord) {
            std::memcpy(&word, units + other, sizeof word);
            if (word & highBits)
                break;
        }
        while (other < size && ascii(other))
            ++other;
        if (other == size) {
            total += asciiClusters(position, size);
            break;
        }
        qsizetype begin = other;
        while (begin > position && !border(begin))
            --begin;
        total += asciiClusters(position, begin);
        qsizetype end = other + 1;
        while (end < size && !border(end))
            ++end;
        total += countStretch(begin, end);
        position = end;
    }
    return total;
}

// The range (location, length) widened to whole clusters at both ends; an empty range moves to
// the start of the cluster that holds it. Both must lie within the text.
struct Range {
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const Range &, const Range &) = default;
};
Range composedRange(QStringView text, Range range);

} // namespace GraphemeClusters
} // namespace vanto
