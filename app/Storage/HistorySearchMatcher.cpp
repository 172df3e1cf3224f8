/*
 * Decides whether a search query occurs in a text, ignoring case and the difference between
 * composed and decomposed characters. The constructor folds and composes the query once; a field
 * gets the same treatment only when a quick scan meets a character beyond ASCII or the locale is
 * Turkic. The variants for stored UTF-8 answer nullopt when they cannot settle the question.
 * prepare() folds a text ahead of time, and matchesPrepared() then searches the resulting bytes,
 * with vector instructions on x86-64.
 */
#include "app/Storage/HistorySearchMatcher.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <QString>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vanto {

namespace {

// ICU counts in 32-bit lengths, and folding may triple a text.
constexpr qsizetype maxFoldableLength = INT32_MAX / 4;

inline char16_t asciiLower(char16_t c)
{
    // Anything below 'A' wraps to a huge unsigned value, so a single comparison covers both ends
    // of the range. 'Q' (0x51) becomes 0x71, while '[' gives exactly 26 and stays.
    return static_cast<char16_t>(static_cast<unsigned>(c - u'A') < 26u ? (c | 0x20) : c);
}

bool isAsciiOnly(std::u16string_view text)
{
    // A unit beyond ASCII leaves a high bit set in the union, so one test at the end covers the
    // whole text. Empty text counts as ASCII.
    char16_t bits = 0;
    for (char16_t c : text)
        bits |= c;
    return bits < 0x80;
}

bool isMark(UChar32 c)
{
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// Whether a match ending at `end` would split a character from the mark that follows it.
bool endsInsideCharacter(std::u16string_view text, size_t end)
{
    // U+0300 is the first combining mark, so a lower unit settles the question without a property
    // lookup. For a mark that stays separate, take x followed by U+0301: they have no composed
    // form, and a search for "x" must not match there.
    if (end >= text.size() || text[end] < 0x300)
        return false;
    UChar32 next;
    // Reads a whole code point, because some marks lie beyond U+FFFF and take a surrogate pair.
    // The macro advances `end`, which is this function's own copy.
    U16_NEXT(text.data(), end, text.size(), next);
    return isMark(next);
}

// The same for UTF-8 bytes; every character below U+0300 has a lead byte below 0xCC.
bool endsInsideCharacter(std::string_view text, size_t end)
{
    if (end >= text.size() || static_cast<unsigned char>(text[end]) < 0xCC)
        return false;
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data() + end);
    // Four bytes is the longest sequence U8_NEXT can need, and the cap keeps the length within 32
    // bits for a large text.
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size() - end, 4));
    int32_t i = 0;
    UChar32 next;
    U8_NEXT(bytes, i, length, next);
    // An ill-formed sequence (a kept lone surrogate) is no mark, as the surrogate is not.
    return next >= 0 && isMark(next);
}

bool foldCase(const char16_t *source, int32_t length, bool turkic, std::u16string &out)
{
    const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    // A first guess of one and a half times the length, at least 16 units: 100 units get room for
    // 150. If that is too small, ICU reports the length it needs and the second call uses exactly
    // that.
    out.resize(std::max<size_t>(static_cast<size_t>(length) * 3 / 2, 16));
    UErrorCode error = U_ZERO_ERROR;
    int32_t written = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), source, length, options, &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(written));
        // ICU functions return at once when handed a failed status, so the retry needs a fresh
        // one.
        error = U_ZERO_ERROR;
        written = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), source, length, options, &error);
    }
    // A result that fills the buffer exactly has no room for a terminator. ICU reports that as a
    // warning, which U_FAILURE does not count.
    if (U_FAILURE(error))
        return false;
    out.resize(static_cast<size_t>(written));
    return true;
}

bool compose(const std::u16string &source, std::u16string &out)
{
    UErrorCode error = U_ZERO_ERROR;
    // A shared instance owned by ICU, not to be closed here.
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&error);
    if (U_FAILURE(error))
        return false;
    const auto length = static_cast<int32_t>(source.size());
    // Composition rarely lengthens a text, so a quarter more is the first guess; the retry on
    // overflow works as in foldCase().
    out.resize(std::max<size_t>(source.size() + source.size() / 4, 16));
    int32_t written = unorm2_normalize(nfc, source.data(), length, out.data(), static_cast<int32_t>(out.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(written));
        error = U_ZERO_ERROR;
        written = unorm2_normalize(nfc, source.data(), length, out.data(), static_cast<int32_t>(out.size()), &error);
    }
    if (U_FAILURE(error))
        return false;
    out.resize(static_cast<size_t>(written));
    return true;
}

// Folds then composes; false when the text is too long for ICU or ICU failed.
bool normalizeForSearch(QStringView text, bool turkic, std::u16string &folded, std::u16string &out)
{
    // The limit is 536870911 units. Tripled by folding that is 1610612733, and compose()'s extra
    // quarter brings it to 2013265916, still below INT32_MAX, so the narrowing casts hold.
    if (text.size() > maxFoldableLength)
        return false;
    // Composition has to come second because folding can take characters apart: U+01F0 folds to j
    // and U+030C, which composition joins again.
    return foldCase(text.utf16(), static_cast<int32_t>(text.size()), turkic, folded) && compose(folded, out);
}

// notFound is final, as the whole field was ASCII. notAscii is no verdict, and the caller has to
// decide by other means.
enum class AsciiScan { found, notFound, notAscii };

// Case-insensitive search of a lower-case ASCII needle in a field, as long as the field is
// ASCII; gives up at the first other character, where folding rules beyond ASCII apply.
// A match found before that character stands: folding and composition leave ASCII alone
// unless a combining mark follows it, which the match check looks at.
AsciiScan scanAscii(std::u16string_view field, std::u16string_view needle)
{
    const size_t n = field.size();
    const size_t m = needle.size();
    const char16_t *h = field.data();
    // The needle must not be empty; the callers answer that case before they scan.
    const char16_t first = needle[0];
    // The unit at `pos` has already been compared, so the loop starts at 1. It may run past the
    // block in hand into units not yet checked for ASCII: those cannot equal an ASCII needle, and
    // a mark right after the match is caught at the end.
    auto matchesAt = [&](size_t pos) {
        if (pos + m > n)
            return false;
        for (size_t k = 1; k < m; ++k) {
            if (asciiLower(h[pos + k]) != needle[k])
                return false;
        }
        return !endsInsideCharacter(field, pos + m);
    };

    size_t i = 0;
#if defined(__SSE2__)
    // The case bit is for letters only. matchesAt() does not look at the first unit again, and
    // with the bit set a control character 0x10 would pass for '0' (0x30).
    const bool letter = first >= u'a' && first <= u'z';
    const __m128i wantedFirst = _mm_set1_epi16(static_cast<short>(first));
    const __m128i caseBit = _mm_set1_epi16(letter ? 0x20 : 0);
    const __m128i highBits = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i + 8 <= n; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
        // The block is ASCII only if the bits above the low seven are zero in all eight units,
        // which sets all 16 mask bits.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, highBits), _mm_setzero_si128())) != 0xFFFF)
            return AsciiScan::notAscii;
        // Setting the case bit maps exactly the two cases of a letter onto it, and only ASCII
        // units can reach an ASCII value; every candidate is checked in full anyway.
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(block, caseBit), wantedFirst)));
        while (candidates != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(candidates));
            // Each 16-bit unit owns two mask bits, so both are cleared and the bit number is
            // halved. A hit in unit 3 sets bits 6 and 7; the lowest is 6, and the position is i +
            // 3.
            candidates &= ~(3u << bit);
            if (matchesAt(i + bit / 2))
                return AsciiScan::found;
        }
    }
#endif
    // Takes the last units that do not fill a block, or the whole field where SSE2 is not
    // available.
    for (; i < n; ++i) {
        if (h[i] >= 0x80)
            return AsciiScan::notAscii;
        if (asciiLower(h[i]) == first && matchesAt(i))
            return AsciiScan::found;
    }
    return AsciiScan::notFound;
}

// scanAscii over UTF-8 bytes: ASCII bytes are exactly the ASCII units of the decoded text,
// so both scans decide alike.
AsciiScan scanAsciiBytes(std::string_view field, std::u16string_view needle)
{
    const size_t n = field.size();
    const size_t m = needle.size();
    const char *h = field.data();
    const auto first = static_cast<char>(needle[0]);
    auto lower = [](char c) { return static_cast<char>(static_cast<unsigned char>(c - 'A') < 26u ? (c | 0x20) : c); };
    auto matchesAt = [&](size_t pos) {
        if (pos + m > n)
            return false;
        for (size_t k = 1; k < m; ++k) {
            // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended;
            // widened to 128 or more, it cannot equal an ASCII needle unit.
            if (static_cast<char16_t>(static_cast<unsigned char>(lower(h[pos + k]))) != needle[k])
                return false;
        }
        return !endsInsideCharacter(field, pos + m);
    };

    size_t i = 0;
#if defined(__SSE2__)
    const bool letter = first >= 'a' && first <= 'z';
    const __m128i wantedFirst = _mm_set1_epi8(first);
    const __m128i caseBit = _mm_set1_epi8(letter ? 0x20 : 0);
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
        // The mask collects the top bit of each byte, which is set exactly for bytes outside
        // ASCII.
        if (_mm_movemask_epi8(block) != 0)
            return AsciiScan::notAscii;
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, caseBit), wantedFirst)));
        while (candidates != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(candidates));
            // One mask bit per byte here, so clearing the lowest set bit moves on to the next
            // candidate.
            candidates &= candidates - 1;
            if (matchesAt(i + bit))
                return AsciiScan::found;
        }
    }
#endif
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(h[i]) >= 0x80)
            return AsciiScan::notAscii;
        if (lower(h[i]) == first && matchesAt(i))
            return AsciiScan::found;
    }
    return AsciiScan::notFound;
}

bool isAsciiOnly(std::string_view bytes)
{
    size_t i = 0;
    // Tests the top bits of eight bytes at once. The copy through memcpy allows any alignment, and
    // the loop after it takes the up to seven bytes left.
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}


// UTF-8 as the item stores its text: a lone surrogate takes the three-byte form of its unit.
// Written into a buffer of exactly its size, which large texts are worth.
QByteArray encodeStored(std::u16string_view text)
{
    auto isPair = [&text](size_t i) {
        return U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]);
    };
    // The first pass counts and the second writes, with no bounds check. Both must sort the units
    // into the same cases, or the second would leave bytes unset or run past the buffer.
    qsizetype length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80)
            length += 1;
        else if (c < 0x800)
            length += 2;
        else if (isPair(i))
            length += 4, ++i;
        else
            length += 3;
    }
    QByteArray out(length, Qt::Uninitialized);
    char *at = out.data();
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            *at++ = static_cast<char>(c);
            continue;
        }
        if (c < 0x800) {
            *at++ = static_cast<char>(0xC0 | (c >> 6));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        if (isPair(i)) {
            // The pair D83D DE00 joins into U+1F600 and is written as F0 9F 98 80. A lone D83D
            // takes the other branch and becomes ED A0 BD.
            c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
            ++i;
            *at++ = static_cast<char>(0xF0 | (c >> 18));
            *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        } else {
            *at++ = static_cast<char>(0xE0 | (c >> 12));
        }
        *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Folds then composes, as normalizeForSearch does under the general rules, into buffers of
// exactly the size needed (never filled beforehand), and composes only what is not composed.
std::optional<QString> foldAndCompose(QStringView text)
{
    if (text.size() > maxFoldableLength)
        return std::nullopt;
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode error = U_ZERO_ERROR;
    // A call without a buffer only measures. It reports an overflow along with the length, so that
    // one error is expected here; an empty result reports none.
    const int32_t foldedLength = u_strFoldCase(nullptr, 0, text.utf16(), length, U_FOLD_CASE_DEFAULT, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        return std::nullopt;
    // The size is exact, so ICU adds no terminator; QString keeps its own after the data.
    QString folded(foldedLength, Qt::Uninitialized);
    error = U_ZERO_ERROR;
    u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), foldedLength, text.utf16(), length, U_FOLD_CASE_DEFAULT,
                  &error);
    if (U_FAILURE(error))
        return std::nullopt;
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&error);
    if (U_FAILURE(error))
        return std::nullopt;
    const auto *source = reinterpret_cast<const UChar *>(folded.utf16());
    // The check returns how long a prefix is surely composed already. If that is the whole text,
    // the folded string is the result and a second buffer is saved; where ICU is unsure the span
    // stops short and the text is normalized.
    if (unorm2_spanQuickCheckYes(nfc, source, foldedLength, &error) == foldedLength && U_SUCCESS(error))
        return folded;
    error = U_ZERO_ERROR;
    // Measures first and fills afterwards, as for the folding above.
    const int32_t composedLength = unorm2_normalize(nfc, source, foldedLength, nullptr, 0, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        return std::nullopt;
    QString composed(composedLength, Qt::Uninitialized);
    error = U_ZERO_ERROR;
    unorm2_normalize(nfc, source, foldedLength, reinterpret_cast<UChar *>(composed.data()), composedLength, &error);
    if (U_FAILURE(error))
        return std::nullopt;
    return composed;
}

bool hasLoneSurrogate(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // A well-formed pair is stepped over as a whole, so its second half is not taken for a
        // lone surrogate.
        if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]))
            ++i;
        else if (U16_IS_SURROGATE(text[i]))
            return true;
    }
    return false;
}

inline char foldAsciiByte(char c)
{
    // Bytes below 'A' wrap to 191 and more, and those from 0x80 up land between 63 and 190. Only A
    // to Z falls under 26, so the bytes of longer UTF-8 sequences pass through unchanged.
    return static_cast<char>(static_cast<unsigned char>(c - 'A') < 26u ? (c | 0x20) : c);
}

// A substring search whose candidates are the places where the needle's first and last bytes
// both sit, found a vector at a time; `caseless` compares ASCII letters without their case
// (the needle is then lower case). Marks: a match must not end inside a character.
struct ByteSearch {
    // These are views: the caller keeps the bytes alive and unchanged while the search runs.
    std::string_view haystack;
    std::string_view needle;
    bool caseless;
    bool checkMarks;

    // Compares only what lies between the needle's ends, which the caller has matched already. It
    // checks no bounds either: the caller must make sure that the needle fits at `pos`.
    bool matchesAt(size_t pos) const
    {
        const char *h = haystack.data() + pos;
        const size_t m = needle.size();
        if (caseless) {
            // Written as k + 1 < m so that needles of one or two bytes skip the loop. In the other
            // branch, m > 2 keeps m - 2 from wrapping for a one-byte needle.
            for (size_t k = 1; k + 1 < m; ++k) {
                if (foldAsciiByte(h[k]) != needle[k])
                    return false;
            }
        } else if (m > 2 && std::memcmp(h + 1, needle.data() + 1, m - 2) != 0) {
            return false;
        }
        return !checkMarks || !endsInsideCharacter(haystack, pos + m);
    }

    // From `from` to the end, one byte at a time.
    bool scalarFrom(size_t from) const
    {
        const size_t m = needle.size();
        const char first = needle.front();
        const char last = needle.back();
        // Stops at the last place where the whole needle fits, which keeps both reads here and
        // those in matchesAt() inside the haystack.
        for (size_t i = from; i + m <= haystack.size(); ++i) {
            const char a = caseless ? foldAsciiByte(haystack[i]) : haystack[i];
            const char b = caseless ? foldAsciiByte(haystack[i + m - 1]) : haystack[i + m - 1];
            if (a == first && b == last && matchesAt(i))
                return true;
        }
        return false;
    }

    // Setting the case bit maps exactly the two cases of a letter onto the letter; the needle's
    // other bytes are compared as they are.
    char caseBit(char c) const { return caseless && c >= 'a' && c <= 'z' ? 0x20 : 0; }

#if defined(__x86_64__)
    bool sse2() const
    {
        const size_t n = haystack.size();
        const size_t m = needle.size();
        const char *h = haystack.data();
        const __m128i first = _mm_set1_epi8(needle.front());
        const __m128i last = _mm_set1_epi8(needle.back());
        const __m128i firstBit = _mm_set1_epi8(caseBit(needle.front()));
        const __m128i lastBit = _mm_set1_epi8(caseBit(needle.back()));
        size_t i = 0;
        // The second load starts m - 1 bytes further on and must still end inside the haystack.
        // With 40 bytes and a needle of 5, blocks start at 0 and 16 (16 + 4 + 16 = 36); at 32 the
        // sum is 52, so scalarFrom(32) tries positions 32 to 35.
        for (; i + m - 1 + 16 <= n; i += 16) {
            const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i)), firstBit);
            const __m128i b =
                _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + m - 1)), lastBit);
            // A bit survives only where the first byte matches at that place and the last byte
            // matches m - 1 further on, which leaves few places for the full comparison.
            auto candidates = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
            while (candidates != 0) {
                if (matchesAt(i + static_cast<size_t>(__builtin_ctz(candidates))))
                    return true;
                candidates &= candidates - 1;
            }
        }
        return scalarFrom(i);
    }

    // The attribute allows AVX2 instructions in this function alone. It may be called only after
    // run() has found that the processor has them.
    __attribute__((target("avx2"))) bool avx2() const
    {
        const size_t n = haystack.size();
        const size_t m = needle.size();
        const char *h = haystack.data();
        const __m256i first = _mm256_set1_epi8(needle.front());
        const __m256i last = _mm256_set1_epi8(needle.back());
        const __m256i firstBit = _mm256_set1_epi8(caseBit(needle.front()));
        const __m256i lastBit = _mm256_set1_epi8(caseBit(needle.back()));
        size_t i = 0;
        // The same bound as in sse2() with 32 bytes: for 40 bytes and a needle of 5, the block at
        // 0 needs 36, and the remaining positions go to scalarFrom(32).
        for (; i + m - 1 + 32 <= n; i += 32) {
            const __m256i a =
                _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(h + i)), firstBit);
            const __m256i b =
                _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(h + i + m - 1)), lastBit);
            auto candidates = static_cast<unsigned>(
                _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
            while (candidates != 0) {
                if (matchesAt(i + static_cast<size_t>(__builtin_ctz(candidates))))
                    return true;
                candidates &= candidates - 1;
            }
        }
        return scalarFrom(i);
    }
#endif

    bool run() const
    {
        if (needle.empty())
            return true;
        if (needle.size() > haystack.size())
            return false;
#if defined(__x86_64__)
        // The processor is asked once per process. SSE2 needs no such question, as it is part of
        // x86-64 itself.
        static const bool hasAvx2 = __builtin_cpu_supports("avx2");
        return hasAvx2 ? avx2() : sse2();
#else
        return scalarFrom(0);
#endif
    }
};

} // namespace

HistorySearchMatcher::HistorySearchMatcher(QStringView query, const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    m_turkic = language == QLocale::Turkish || language == QLocale::Azerbaijani;
    // An empty query leaves the needle empty, which the match methods answer with true before
    // looking at the text.
    if (query.isEmpty())
        return;
    std::u16string folded;
    // A query that cannot be folded is kept as typed, replacing whatever the failed attempt left
    // in the needle.
    if (!normalizeForSearch(query, m_turkic, folded, m_needle))
        m_needle.assign(reinterpret_cast<const char16_t *>(query.utf16()), static_cast<size_t>(query.size()));
    m_asciiNeedle = isAsciiOnly(m_needle);
    // With a lone surrogate, bytes and units would decide differently: D83D is found inside the
    // pair D83D DE00, but its bytes ED A0 BD do not occur in F0 9F 98 80. The byte needle then
    // stays empty, and matchesPrepared() takes that as a sign to decline.
    if (!hasLoneSurrogate(m_needle))
        m_needleUtf8 = encodeStored(m_needle).toStdString();
}

bool HistorySearchMatcher::matches(QStringView field) const
{
    if (m_needle.empty())
        return true;
    const std::u16string_view text(field.utf16(), static_cast<size_t>(field.size()));
    // The ASCII shortcuts do not hold under Turkic rules: there "I" folds to U+0131, so a needle
    // outside ASCII can match an ASCII field.
    if (!m_turkic) {
        if (m_asciiNeedle) {
            switch (scanAscii(text, m_needle)) {
            case AsciiScan::found:
                return true;
            case AsciiScan::notFound:
                return false;
            case AsciiScan::notAscii:
                break;
            }
        } else if (isAsciiOnly(text)) {
            // Folding keeps ASCII text ASCII, so it cannot hold a needle that is not.
            return false;
        }
    }
    return matchesFolded(field);
}

std::optional<bool> HistorySearchMatcher::matchesUtf8(QByteArrayView field) const
{
    if (m_needle.empty())
        return true;
    // Declined for the reason given in matches(): a Turkic search cannot use the ASCII rules.
    if (m_turkic)
        return std::nullopt;
    const std::string_view bytes(field.data(), static_cast<size_t>(field.size()));
    if (m_asciiNeedle) {
        switch (scanAsciiBytes(bytes, m_needle)) {
        case AsciiScan::found:
            return true;
        case AsciiScan::notFound:
            return false;
        case AsciiScan::notAscii:
            return std::nullopt;
        }
    }
    // Here the needle is not ASCII, so an ASCII field is a sure miss; other bytes would have to be
    // folded first.
    if (isAsciiOnly(bytes))
        return false;
    return std::nullopt;
}

bool HistorySearchMatcher::matchesFolded(QStringView field) const
{
    // The buffers keep their capacity from one call to the next on a thread, which saves
    // allocations when many fields are searched, and threads do not share them.
    thread_local std::u16string folded;
    thread_local std::u16string composed;
    // For text too long for ICU, or when ICU fails, Qt's case-insensitive search takes over,
    // without composition or the check for a following mark.
    if (!normalizeForSearch(field, m_turkic, folded, composed)) {
        const QString needle = QString::fromStdU16String(m_needle);
        return field.contains(needle, Qt::CaseInsensitive);
    }
    const std::u16string_view text(composed);
    // A hit cut off by a mark does not end the search. It resumes one unit further on, so
    // overlapping places are tried as well.
    for (size_t pos = text.find(m_needle); pos != std::u16string_view::npos; pos = text.find(m_needle, pos + 1)) {
        if (!endsInsideCharacter(text, pos + m_needle.size()))
            return true;
    }
    return false;
}

namespace {
// Counts the texts that prepare() set out to fold on this thread, including those where folding
// then failed; ASCII texts are not counted.
thread_local quint64 foldsOnThread = 0;
} // namespace

quint64 HistorySearchMatcher::foldsOnThisThread()
{
    return foldsOnThread;
}

// `utf8` and `decode` must stand for the same text. The decoding is left to a callback so that
// ASCII text, which is answered from its bytes, never pays for it.
HistorySearchMatcher::PreparedText HistorySearchMatcher::prepare(QByteArrayView utf8,
                                                                const std::function<QString()> &decode)
{
    PreparedText prepared;
    const std::string_view bytes(utf8.data(), static_cast<size_t>(utf8.size()));
    if (isAsciiOnly(bytes))
        return prepared;
    ++foldsOnThread;
    const std::optional<QString> composed = foldAndCompose(decode());
    if (!composed) {
        prepared.m_kind = PreparedText::Kind::unfoldable;
        return prepared;
    }
    // Encoded the way stored text is, lone surrogates included, so that the comparison with `utf8`
    // below is a fair one.
    QByteArray encoded = encodeStored(
        std::u16string_view(reinterpret_cast<const char16_t *>(composed->utf16()), static_cast<size_t>(composed->size())));
    // A text that folding leaves as it was, such as one already in lower case and composed, keeps
    // no second copy. matchesPrepared() then searches the bytes it is given, so it must be given
    // the same text again.
    if (QByteArrayView(encoded) == utf8) {
        prepared.m_kind = PreparedText::Kind::foldedIsText;
    } else {
        prepared.m_kind = PreparedText::Kind::folded;
        prepared.m_folded = std::move(encoded);
    }
    return prepared;
}

std::optional<bool> HistorySearchMatcher::matchesPrepared(QByteArrayView utf8, const PreparedText &prepared) const
{
    if (m_needle.empty())
        return true;
    // The prepared form was folded under the general rules, which cannot answer a Turkic query.
    if (m_turkic)
        return std::nullopt;
    const std::string_view bytes(utf8.data(), static_cast<size_t>(utf8.size()));
    switch (prepared.m_kind) {
    case PreparedText::Kind::ascii:
        // Folding keeps ASCII text ASCII, so it cannot hold a needle that is not.
        return m_asciiNeedle && ByteSearch{bytes, m_needleUtf8, true, false}.run();
    case PreparedText::Kind::folded:
    case PreparedText::Kind::foldedIsText: {
        // The needle itself is not empty at this point, so an empty byte form means that it holds
        // a lone surrogate.
        if (m_needleUtf8.empty())
            return std::nullopt;
        const std::string_view folded = prepared.m_kind == PreparedText::Kind::folded
            ? std::string_view(prepared.m_folded.constData(), static_cast<size_t>(prepared.m_folded.size()))
            : bytes;
        // Both sides are folded, so the bytes are compared exactly. Marks are checked here, unlike
        // for ASCII text, which cannot contain any.
        return ByteSearch{folded, m_needleUtf8, false, true}.run();
    }
    case PreparedText::Kind::unfoldable:
        break;
    }
    // Without a folded form, the stored bytes can still settle some cases, such as an ASCII needle
    // found before the first other character.
    return matchesUtf8(utf8);
}

} // namespace vanto
