#include "core/Preview/GraphemeClusters.h"

#include <QList>
#include <QString>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <limits>
#include <memory>

namespace vanto::GraphemeClusters {

namespace {

// Creating a break iterator loads ICU data; each thread keeps one.
icu::BreakIterator *characterBreaker()
{
    thread_local std::unique_ptr<icu::BreakIterator> breaker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            created.reset();
        return created;
    }();
    return breaker.get();
}

} // namespace

Scan scan(QStringView text, qint64 limit)
{
    Scan result;
    if (text.isEmpty())
        return result;
    icu::BreakIterator *breaker = characterBreaker();
    if (!breaker) {
        // Without ICU data every code point counts alone; never expected on a real system.
        result.count = text.toString().toUcs4().size();
        return result;
    }
    // ICU takes 32-bit lengths; a text beyond that (over 4 GB) is counted up to it.
    const auto length = static_cast<int32_t>(std::min<qsizetype>(text.size(), std::numeric_limits<int32_t>::max()));
    const icu::UnicodeString alias(false, reinterpret_cast<const char16_t *>(text.utf16()), length);
    breaker->setText(alias);
    int32_t position = breaker->first();
    while (true) {
        const int32_t next = breaker->next();
        if (next == icu::BreakIterator::DONE)
            break;
        if (result.count == limit) {
            result.cutOffset = position;
            break;
        }
        ++result.count;
        position = next;
    }
    // Drop the alias before `text` can go away.
    breaker->setText(icu::UnicodeString());
    return result;
}

qint64 count(QStringView text)
{
    return scan(text, std::numeric_limits<qint64>::max()).count;
}

Range composedRange(QStringView text, Range range)
{
    const qsizetype size = text.size();
    if (range.location < 0 || range.length < 0 || range.location > size || range.length > size - range.location)
        return range;
    icu::BreakIterator *breaker = characterBreaker();
    if (!breaker || size > std::numeric_limits<int32_t>::max())
        return range;
    const icu::UnicodeString alias(false, reinterpret_cast<const char16_t *>(text.utf16()), static_cast<int32_t>(size));
    breaker->setText(alias);
    const auto startOf = [breaker](qsizetype offset) -> qsizetype {
        const auto at = static_cast<int32_t>(offset);
        if (breaker->isBoundary(at))
            return offset;
        const int32_t before = breaker->preceding(at);
        return before == icu::BreakIterator::DONE ? 0 : before;
    };
    const auto endOf = [breaker, size](qsizetype offset) -> qsizetype {
        const auto at = static_cast<int32_t>(offset);
        if (breaker->isBoundary(at))
            return offset;
        const int32_t after = breaker->following(at);
        return after == icu::BreakIterator::DONE ? size : after;
    };
    Range result;
    result.location = startOf(range.location);
    const qsizetype end = range.length > 0 ? endOf(range.location + range.length) : result.location;
    result.length = end - result.location;
    breaker->setText(icu::UnicodeString());
    return result;
}

} // namespace vanto::GraphemeClusters
