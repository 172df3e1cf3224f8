#include "core/Preview/GraphemeClusters.h"

#include <QList>
#include <QString>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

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

// Points the breaker at the text without copying it (setting a UnicodeString, even an alias,
// copies the whole text into the breaker's character iterator). Closes the UText on leaving.
class BreakerText {
public:
    BreakerText(icu::BreakIterator *breaker, QStringView text)
        : m_breaker(breaker)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_text = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()), int64_t(text.size()), &status);
        if (U_SUCCESS(status))
            m_breaker->setText(m_text, status);
        m_ok = U_SUCCESS(status);
    }
    ~BreakerText()
    {
        // Drop the breaker's hold on the text before it can go away.
        UErrorCode status = U_ZERO_ERROR;
        static const UChar none = 0;
        UText *empty = utext_openUChars(nullptr, &none, 0, &status);
        if (U_SUCCESS(status))
            m_breaker->setText(empty, status);
        utext_close(empty);
        utext_close(m_text);
    }
    BreakerText(const BreakerText &) = delete;
    BreakerText &operator=(const BreakerText &) = delete;
    bool ok() const { return m_ok; }

private:
    icu::BreakIterator *m_breaker;
    UText *m_text = nullptr;
    bool m_ok = false;
};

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
    // Offsets are 32-bit here; a text beyond that (over 4 GB) is counted up to it.
    const qsizetype length = std::min<qsizetype>(text.size(), std::numeric_limits<int32_t>::max());
    const BreakerText attached(breaker, text.first(length));
    if (!attached.ok()) {
        result.count = text.toString().toUcs4().size();
        return result;
    }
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
    return result;
}

// A caret at the end of a line of megabytes is counted in milliseconds this way.
qint64 count(QStringView text)
{
    return countOverAscii(text.utf16(), text.size(), [text](qsizetype begin, qsizetype end) {
        return scan(text.sliced(begin, end - begin), std::numeric_limits<qint64>::max()).count;
    });
}

Range composedRange(QStringView text, Range range)
{
    const qsizetype size = text.size();
    if (range.location < 0 || range.length < 0 || range.location > size || range.length > size - range.location)
        return range;
    icu::BreakIterator *breaker = characterBreaker();
    if (!breaker || size > std::numeric_limits<int32_t>::max())
        return range;
    const BreakerText attached(breaker, text);
    if (!attached.ok())
        return range;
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
    return result;
}

} // namespace vanto::GraphemeClusters
