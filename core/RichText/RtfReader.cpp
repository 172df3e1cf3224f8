/*
 * Turns RTF bytes into a RichText: one string, plus runs, formats, paragraphs and images that
 * refer to it. A single forward pass saves the GroupState at an opening brace and restores it at
 * the closing one, so settings end with their group. Text bytes gather in m_bytes and are decoded
 * before a control word or brace can change the font; all text then enters through append(), which
 * merges runs and keeps the length limit. Formats are resolved on first use, so the font and
 * colour tables must come before the text.
 */
#include "core/RichText/RtfReader.h"

#include "core/RichText/BoundedImageDecoder.h"
#include "core/RichText/RtfCodepages.h"
#include "core/RichText/RtfControlWords.h"

#include <QHash>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vanto::RtfReader {

namespace {

// Where the characters of the current group go. A group inherits this from the one around it, and
// its closing brace brings the outer value back.
enum class Destination { text, fontTable, colorTable, picture, skip };

// Character properties as the RTF states them; resolved against the tables when a run starts.
struct RawFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    RichTextCharFormat::VerticalAlignment vertical = RichTextCharFormat::VerticalAlignment::normal;
    // 24 half-points are 12 pt, the size that \plain and a zero or negative \fs also give.
    int halfPoints = 24;
    int font = -1; // -1: the document's default font
    // An index into the colour table; -1, like an index beyond the table, resolves to no colour.
    int foreground = -1;
    int background = -1;

    // append() extends the current run while this holds, and both format maps rely on it. A new
    // member takes part by itself, but formatIndex() must copy it to the fallback if it is to
    // survive the format cap.
    friend bool operator==(const RawFormat &, const RawFormat &) = default;
};

struct RawFormatHash {
    size_t operator()(const RawFormat &format) const
    {
        // The four flags take bits 0 to 3, the vertical alignment starts at bit 4 and the size at
        // bit 8: bold at 24 half-points gives 1 + 24 * 256 = 6145.
        const quint64 flags = quint64(format.bold) | quint64(format.italic) << 1 | quint64(format.underline) << 2
            | quint64(format.strikeOut) << 3 | quint64(format.vertical) << 4 | quint64(quint32(format.halfPoints)) << 8;
        // The indices overlap, since -1 becomes 0xffffffff and fills 32 bits. That can only cause
        // collisions, which operator== settles.
        const quint64 indices = quint64(quint32(format.font)) ^ quint64(quint32(format.foreground)) << 21
            ^ quint64(quint32(format.background)) << 42;
        return std::hash<quint64>()(flags * 0x9e3779b97f4a7c15ull ^ indices);
    }
};

// What a brace saves and restores. State that must outlive a group, such as the tables or the
// pending cell, belongs in Parser instead.
struct GroupState {
    Destination destination = Destination::text;
    RawFormat chars;
    RichTextParagraphFormat paragraph;
    int unicodeSkip = 1;
    // Set by \* and cleared when controlWord() reads it, so that it marks a single word.
    bool starred = false;
};

struct Font {
    QString family;
    int codepage = 0; // 0: the document's
};

// Longer numbers stop at this value, whose negative also fits an int.
constexpr int maxParameter = 0x7fffffff;
constexpr int maxIndentTwips = 31680; // 22 inches

// Reads one document, once: finish() moves the result out. It keeps pointers into the caller's
// bytes without copying them, so they must outlive the parser, as they do in read().
class Parser {
public:
    Parser(const QByteArray &data, const Limits &limits)
        : m_p(data.constData())
        , m_end(data.constData() + data.size())
        , m_limits(limits)
    {
    }

    std::optional<RichText> run()
    {
        static constexpr std::string_view header = "{\\rtf";
        if (m_end - m_p < qsizetype(header.size()) || std::string_view(m_p, header.size()) != header)
            return std::nullopt;
        // Reserve for the most the data can hold, so that a large document is never copied
        // while it grows; pages that stay unused are never touched. finish() trims the text in
        // place; the runs keep their room, as trimming a list copies it, doubling its cost.
        m_text.text.reserve(std::min<qsizetype>(m_end - m_p, m_limits.maxTextLength));
        m_text.charRuns.reserve(std::min<qsizetype>(m_end - m_p, m_limits.maxTextLength) / 8);
        // Once the text limit is reached the rest of the input is not even parsed, and finish()
        // returns what fitted.
        while (m_p < m_end && !m_full) {
            const char c = *m_p++;
            switch (c) {
            case '{':
                flushBytes();
                m_skip = 0;
                // Counts the groups already open: with maxDepth 2, a third nested opening brace
                // rejects the document.
                if (int(m_stack.size()) >= m_limits.maxDepth)
                    return std::nullopt;
                // The inner group starts as a copy of the outer one, apart from the star.
                m_stack.push_back(m_state);
                m_state.starred = false;
                break;
            case '}':
                // Must come before endGroup(): the waiting bytes belong to the closing group's
                // font and format.
                flushBytes();
                m_skip = 0;
                if (m_stack.empty())
                    break; // a closing brace before any opening one cannot happen past the header
                endGroup();
                if (m_stack.empty())
                    return finish(); // the outermost group closed; what follows is not RTF
                break;
            case '\\':
                if (!controlWord())
                    return std::nullopt;
                break;
            case '\r':
            case '\n':
                break;
            default:
                character(c);
                break;
            }
        }
        return finish();
    }

private:
    // ---- reading ----

    bool controlWord()
    {
        if (m_p >= m_end)
            return true;
        const char first = *m_p;
        if (!isLetter(first)) {
            ++m_p;
            controlSymbol(first);
            return true;
        }
        const char *wordStart = m_p;
        while (m_p < m_end && isLetter(*m_p))
            ++m_p;
        const std::string_view word(wordStart, m_p - wordStart);
        bool hasParameter = false;
        bool negative = false;
        qint64 parameter = 0;
        // A minus is a sign only before a digit: \li-720 gives -720, while \b-x leaves "-x" to be
        // read as text.
        if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && isDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        while (m_p < m_end && isDigit(*m_p)) {
            hasParameter = true;
            // Capping after each digit keeps the next multiplication far inside qint64, however
            // many digits follow.
            parameter = std::min<qint64>(parameter * 10 + (*m_p - '0'), maxParameter);
            ++m_p;
        }
        // One space ends the word and is part of it; a second space is text.
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        const int value = int(negative ? -parameter : parameter);

        const auto found = controlWords().find(word);
        // Handled before the skip test, because binary data may contain braces and backslashes and
        // has to be jumped over even inside a skipped group.
        if (found != controlWords().end() && found->second == Word::bin)
            return binary(hasParameter ? value : 0);

        // The word may change the font or the format, so the waiting bytes are decoded under the
        // old ones first.
        flushBytes();
        // The fallback after \u is counted in characters; a control word ends it.
        m_skip = 0;
        const bool starred = m_state.starred;
        m_state.starred = false;
        // Skipping lasts until the group's brace closes; words inside are read only to find where
        // they end.
        if (m_state.destination == Destination::skip)
            return true;
        // Without \* only the word is ignored: {\foo text} shows "text", {\*\foo text} shows
        // nothing.
        if (found == controlWords().end()) {
            if (starred)
                m_state.destination = Destination::skip;
            return true;
        }
        apply(found->second, hasParameter, value, starred);
        return true;
    }

    void controlSymbol(char symbol)
    {
        switch (symbol) {
        case '\'': {
            // \'e9 gives 14 * 16 + 9 = 233. With fewer than two hex digits the escape yields no
            // byte.
            int byte = 0;
            for (int n = 0; n < 2; ++n) {
                const int digit = m_p < m_end ? hexValue(*m_p) : -1;
                if (digit < 0)
                    return;
                byte = byte * 16 + digit;
                ++m_p;
            }
            // The whole escape counts as one fallback character, though it takes four in the
            // source.
            if (m_skip > 0) {
                --m_skip;
                return;
            }
            // There is no flush here: a double-byte character may be written as two escapes, or as
            // an escape and a plain byte, and its bytes must reach the decoder together.
            if (m_state.destination == Destination::text)
                m_bytes.append(char(byte));
            else if (m_state.destination == Destination::fontTable)
                appendFontName(char(byte));
            return;
        }
        case '{':
        case '}':
        case '\\':
            // Escaped, these are ordinary characters and join the waiting bytes like any other.
            character(symbol);
            return;
        case '*':
            m_state.starred = true;
            return;
        case '\r':
        case '\n':
            // A backslash at a line end acts like \par. Of a \r\n pair only the first is taken
            // here; run() ignores the second.
            flushBytes();
            m_skip = 0;
            if (m_state.destination == Destination::text)
                endParagraph();
            return;
        case '~':
            emitUnit(u'\u00a0');
            return;
        case '_':
            emitUnit(u'\u2011');
            return;
        case '\t':
            emitUnit(u'\t');
            return;
        default:
            // \- (optional hyphen), \: and \| show nothing; they still count as fallback.
            flushBytes();
            if (m_skip > 0)
                --m_skip;
            return;
        }
    }

    void character(char c)
    {
        // Fallback is counted one character at a time, so the loops below, which take many at
        // once, run only when none is left to skip.
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        switch (m_state.destination) {
        case Destination::text: {
            if (c == '\t') {
                emitUnit(u'\t');
                return;
            }
            // Other control characters are dropped and never reach the text.
            if (uchar(c) < 0x20)
                return;
            m_bytes.append(c);
            // Take the rest of a plain run at once.
            const char *start = m_p;
            while (m_p < m_end && isPlain(*m_p))
                ++m_p;
            m_bytes.append(start, m_p - start);
            return;
        }
        case Destination::fontTable:
            // The semicolon stores the entry and resets m_fontIndex, so the commit at the end of
            // the group does not store it again.
            if (c == ';')
                commitFont();
            else
                appendFontName(c);
            return;
        case Destination::colorTable:
            if (c == ';')
                commitColor();
            return;
        case Destination::picture:
            pictureDigit(c);
            // Hex data comes in long stretches, read here without a trip through run() for each
            // digit.
            while (m_p < m_end && isPlain(*m_p))
                pictureDigit(*m_p++);
            return;
        case Destination::skip:
            while (m_p < m_end && isPlain(*m_p))
                ++m_p;
            return;
        }
    }

    bool binary(int length)
    {
        flushBytes();
        m_skip = 0;
        // A negative length or one past the end rejects the whole document; zero is accepted and
        // moves nothing.
        if (length < 0 || length > m_end - m_p)
            return false; // claims data that is not there
        // Raw bytes go straight to the picture, with no hex pairs to join.
        if (m_state.destination == Destination::picture)
            pictureBytes(m_p, length);
        m_p += length;
        return true;
    }

    // Carries out a known word outside skipped groups. Destination words come first, so that \*
    // does not hide those that are understood: the picture in {\*\shppict{\pict ...}} is still
    // read.
    void apply(Word word, bool hasParameter, int value, bool starred)
    {
        // \b and \b1 switch bold on, \b0 switches it off.
        const bool on = !hasParameter || value != 0;
        RawFormat &chars = m_state.chars;
        RichTextParagraphFormat &paragraph = m_state.paragraph;
        const Destination destination = m_state.destination;
        switch (word) {
        case Word::rtf:
            return;
        case Word::fonttbl:
            m_state.destination = Destination::fontTable;
            return;
        case Word::colortbl:
            m_state.destination = Destination::colorTable;
            return;
        case Word::pict:
            // Skips a picture inside a picture, as resetting m_picture here would lose the outer
            // one's bytes.
            if (destination == Destination::picture) {
                m_state.destination = Destination::skip;
                return;
            }
            m_state.destination = Destination::picture;
            m_picture = {};
            return;
        case Word::shppict:
        case Word::fldrslt:
        case Word::result:
            return; // read like the text around them
        case Word::skipped:
            m_state.destination = Destination::skip;
            return;
        default:
            break;
        }
        // An unknown destination behind \* is skipped whole, whatever words it starts with.
        if (starred) {
            m_state.destination = Destination::skip;
            return;
        }
        switch (word) {
        case Word::ansi: m_codepage = 1252; return;
        case Word::mac: m_codepage = 10000; return;
        case Word::pc: m_codepage = 437; return;
        case Word::pca: m_codepage = 850; return;
        case Word::ansicpg:
            // Zero and negative values keep the code page set so far.
            if (value > 0)
                m_codepage = value;
            return;
        case Word::deff:
            m_defaultFont = value;
            return;
        case Word::f:
            // In the font table \f opens an entry, elsewhere it selects one. Committing first
            // keeps a previous entry that had no closing semicolon.
            if (destination == Destination::fontTable) {
                commitFont();
                m_fontIndex = value;
                m_fontCodepage = 0;
            } else {
                chars.font = value;
            }
            return;
        case Word::fcharset:
            if (destination == Destination::fontTable)
                m_fontCodepage = RtfCodepages::ofCharset(value);
            return;
        case Word::cpg:
            if (destination == Destination::fontTable && value > 0)
                m_fontCodepage = value;
            return;
        case Word::red: m_color[0] = std::clamp(value, 0, 255); return;
        case Word::green: m_color[1] = std::clamp(value, 0, 255); return;
        case Word::blue: m_color[2] = std::clamp(value, 0, 255); return;
        // Resets the characters only; \pard does the same for the paragraph, and neither touches
        // the other.
        case Word::plain: chars = RawFormat(); return;
        case Word::b: chars.bold = on; return;
        case Word::i: chars.italic = on; return;
        case Word::ul: chars.underline = on; return;
        case Word::ulnone: chars.underline = false; return;
        case Word::strike:
        case Word::striked: chars.strikeOut = on; return;
        // \fs28 is 14 pt, and \fs9000 is held to 3276 half-points.
        case Word::fs: chars.halfPoints = value > 0 ? std::min(value, 3276) : 24; return;
        case Word::cf: chars.foreground = value; return;
        case Word::cb: chars.background = value; return;
        case Word::super: chars.vertical = RichTextCharFormat::VerticalAlignment::superscript; return;
        case Word::sub: chars.vertical = RichTextCharFormat::VerticalAlignment::subscript; return;
        case Word::nosupersub: chars.vertical = RichTextCharFormat::VerticalAlignment::normal; return;
        case Word::uc: m_state.unicodeSkip = std::clamp(value, 0, 8); return;
        case Word::u: unicode(value); return;
        case Word::pard: paragraph = {}; return;
        case Word::ql: paragraph.alignment = RichTextParagraphFormat::Alignment::left; return;
        case Word::qc: paragraph.alignment = RichTextParagraphFormat::Alignment::center; return;
        case Word::qr: paragraph.alignment = RichTextParagraphFormat::Alignment::right; return;
        case Word::qj: paragraph.alignment = RichTextParagraphFormat::Alignment::justify; return;
        case Word::li: paragraph.leftIndent = indent(value); return;
        case Word::ri: paragraph.rightIndent = indent(value); return;
        // May be negative, which makes a hanging indent; the spacing below is held at zero or
        // more.
        case Word::fi: paragraph.firstLineIndent = indent(value); return;
        case Word::sb: paragraph.spaceBefore = std::clamp(value, 0, maxIndentTwips); return;
        case Word::sa: paragraph.spaceAfter = std::clamp(value, 0, maxIndentTwips); return;
        case Word::par:
            if (destination == Destination::text)
                endParagraph();
            return;
        case Word::line: emitUnit(RichText::lineBreak.unicode()); return;
        case Word::tab: emitUnit(u'\t'); return;
        case Word::cell:
            if (destination != Destination::text)
                return;
            // Cells are separated by tabs: the tab waits for the next cell's content.
            if (m_pendingCell) {
                m_pendingCell = false;
                append(u"\t");
            }
            m_pendingCell = true;
            return;
        case Word::row:
            if (destination != Destination::text)
                return;
            // The last cell of a row gets no tab: a\cell b\cell\row gives a, a tab, b and the
            // newline.
            m_pendingCell = false;
            endParagraph();
            return;
        case Word::emdash: emitUnit(u'\u2014'); return;
        case Word::endash: emitUnit(u'\u2013'); return;
        case Word::bullet: emitUnit(u'\u2022'); return;
        case Word::lquote: emitUnit(u'\u2018'); return;
        case Word::rquote: emitUnit(u'\u2019'); return;
        case Word::ldblquote: emitUnit(u'\u201c'); return;
        case Word::rdblquote: emitUnit(u'\u201d'); return;
        case Word::emspace: emitUnit(u'\u2003'); return;
        case Word::enspace: emitUnit(u'\u2002'); return;
        case Word::qmspace: emitUnit(u'\u2005'); return;
        case Word::zwj: emitUnit(u'\u200d'); return;
        case Word::zwnj: emitUnit(u'\u200c'); return;
        case Word::ltrmark: emitUnit(u'\u200e'); return;
        case Word::rtlmark: emitUnit(u'\u200f'); return;
        case Word::pngblip:
            if (destination == Destination::picture)
                m_picture.format = "png";
            return;
        case Word::jpegblip:
            if (destination == Destination::picture)
                m_picture.format = "jpeg";
            return;
        case Word::otherblip:
            if (destination == Destination::picture)
                m_picture.format = "unsupported";
            return;
        case Word::picwgoal: m_picture.widthGoal = std::max(value, 0); return;
        case Word::pichgoal: m_picture.heightGoal = std::max(value, 0); return;
        case Word::picscalex: m_picture.scaleX = std::clamp(value, 1, 1000); return;
        case Word::picscaley: m_picture.scaleY = std::clamp(value, 1, 1000); return;
        default:
            return;
        }
    }

    // Restores the outer state before finishing anything, so that a picture's placeholder gets the
    // format and destination of the text around it. The caller has flushed the bytes and checked
    // that the stack is not empty.
    void endGroup()
    {
        const GroupState closed = m_state;
        m_state = m_stack.back();
        m_stack.pop_back();
        if (closed.destination == Destination::fontTable)
            commitFont();
        // Groups inside \pict inherit its destination; the picture is complete only when the
        // outermost of them closes.
        if (closed.destination == Destination::picture && m_state.destination != Destination::picture)
            finishPicture();
    }

    // ---- text ----

    void unicode(int value)
    {
        // Set before the checks, so that the fallback is left out even when the value itself
        // yields no text.
        m_skip = m_state.unicodeSkip;
        if (m_state.destination != Destination::text || value < -32768 || value > 0xffff)
            return;
        // Values above 32767 are written as negative numbers: -10179 + 65536 = 55357, which is
        // 0xd83d, a high surrogate.
        const char16_t unit = char16_t(value < 0 ? value + 0x10000 : value);
        if (QChar::isHighSurrogate(unit)) {
            dropLoneSurrogate();
            m_highSurrogate = unit;
        } else if (QChar::isLowSurrogate(unit)) {
            if (m_highSurrogate) {
                const char16_t pair[2] = {m_highSurrogate, unit};
                m_highSurrogate = 0;
                append(QStringView(pair, 2));
            } else {
                append(u"\ufffd");
            }
        } else if (unit >= 0x20 || unit == u'\t') {
            append(QStringView(&unit, 1));
        }
        // \u's own fallback follows; it must not be taken for a lone surrogate's neighbour.
    }

    void emitUnit(char16_t unit)
    {
        // Keeps the order: bytes read before this unit must enter the text before it.
        flushBytes();
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (m_state.destination == Destination::text)
            append(QStringView(&unit, 1));
    }

    void endParagraph()
    {
        // Decoded first, so that the bytes land in front of the newline and inside this paragraph.
        flushBytes();
        append(u"\n");
        // The limit was hit, so finish() records the shortened paragraph instead.
        if (m_full)
            return;
        // The run includes its newline: "ab" and \par from position 10 give start 10 and length 3,
        // and the next paragraph starts at 13.
        m_text.paragraphRuns.append({m_paragraphStart, m_text.text.size() - m_paragraphStart, m_state.paragraph});
        m_paragraphStart = m_text.text.size();
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        // Uses the font in force now, which is why callers flush before changing it.
        const QString decoded = m_codepages.decode(m_bytes, currentCodepage());
        m_bytes.clear();
        append(decoded);
    }

    void dropLoneSurrogate()
    {
        if (!m_highSurrogate)
            return;
        // Cleared before the call, because append() comes back here while it is set.
        m_highSurrogate = 0;
        append(u"\ufffd");
    }

    void append(QStringView units)
    {
        // The only way into the text. Outside a text destination, or once the limit is reached,
        // units are dropped.
        if (units.isEmpty() || m_state.destination != Destination::text || m_full)
            return;
        // A high surrogate that turns out to be alone is replaced before the new units, keeping
        // its place in the text.
        if (m_highSurrogate && !QChar::isLowSurrogate(units.front().unicode()))
            dropLoneSurrogate();
        if (m_pendingCell && units.front() != u'\n') {
            // Cleared before the nested call, which would otherwise call itself without end.
            m_pendingCell = false;
            append(u"\t");
        }
        if (m_text.text.size() + units.size() > m_limits.maxTextLength) {
            // Keep what fits, without splitting a surrogate pair, and read no further.
            m_full = true;
            // With a limit of 10 and 8 units present, 2 of 5 new units fit, or 1 if the third is
            // the low half of a pair.
            qsizetype room = std::max<qsizetype>(m_limits.maxTextLength - m_text.text.size(), 0);
            if (room > 0 && room < units.size() && units.at(room).isLowSurrogate())
                --room;
            units = units.left(room);
            if (units.isEmpty())
                return;
        }
        const qsizetype start = m_text.text.size();
        m_text.text.append(units);
        // Kept for finish(): by then the closing braces have restored an outer group's paragraph
        // format.
        m_lastParagraph = m_state.paragraph;
        // The common case, with no map lookup. Runs leave no gaps, since new text either extends
        // the last run or starts where it ends.
        if (!m_text.charRuns.isEmpty() && m_runFormat == m_state.chars) {
            m_text.charRuns.last().length += units.size();
            return;
        }
        m_runFormat = m_state.chars;
        const qsizetype format = formatIndex(m_state.chars);
        // Formats past the cap share their fallbacks: their runs join.
        if (!m_text.charRuns.isEmpty() && m_text.charRuns.last().format == format) {
            m_text.charRuns.last().length += units.size();
            return;
        }
        m_text.charRuns.append({start, units.size(), format});
    }

    qsizetype formatIndex(const RawFormat &raw)
    {
        // The format is resolved on first sight; a later change to the tables does not alter an
        // index already given out.
        const auto found = m_formatIndices.find(raw);
        if (found != m_formatIndices.end())
            return found->second;
        if (m_text.charFormats.size() >= m_limits.maxCharFormats) {
            // Every format costs the document that shows it; a text that changes font and colour
            // at each character would cost it hundreds of bytes per character.
            RawFormat fallback;
            // Font, size and colours fall back to the defaults, while the emphasis and the
            // vertical alignment are kept.
            fallback.bold = raw.bold;
            fallback.italic = raw.italic;
            fallback.underline = raw.underline;
            fallback.strikeOut = raw.strikeOut;
            fallback.vertical = raw.vertical;
            if (const auto listed = m_formatIndices.find(fallback); listed != m_formatIndices.end())
                return listed->second;
            // Four flags and three alignments allow 2 * 2 * 2 * 2 * 3 = 48 fallbacks, the most by
            // which the list can exceed its cap.
            const auto [kept, added] = m_fallbackIndices.try_emplace(fallback, m_text.charFormats.size());
            if (added)
                m_text.charFormats.append(resolve(fallback));
            return kept->second;
        }
        // The size before the append is the index the new format will have.
        m_formatIndices.emplace(raw, m_text.charFormats.size());
        m_text.charFormats.append(resolve(raw));
        return m_text.charFormats.size() - 1;
    }

    RichTextCharFormat resolve(const RawFormat &raw) const
    {
        RichTextCharFormat format;
        format.bold = raw.bold;
        format.italic = raw.italic;
        format.underline = raw.underline;
        format.strikeOut = raw.strikeOut;
        format.verticalAlignment = raw.vertical;
        format.halfPoints = raw.halfPoints;
        // An index missing from the table gives a default Font, and so an empty family.
        format.fontFamily = m_fonts.value(raw.font >= 0 ? raw.font : m_defaultFont).family;
        format.foreground = color(raw.foreground);
        format.background = color(raw.background);
        return format;
    }

    std::optional<QRgb> color(int index) const
    {
        // Covers -1 as well as documents that name a colour they never defined.
        if (index < 0 || index >= m_colors.size())
            return std::nullopt;
        return m_colors.at(index);
    }

    int currentCodepage() const
    {
        const int font = m_state.chars.font >= 0 ? m_state.chars.font : m_defaultFont;
        const auto found = m_fonts.constFind(font);
        // A font's own code page wins over the document's; 0 means that the font named none.
        if (found != m_fonts.constEnd() && found->codepage > 0)
            return found->codepage;
        return m_codepage;
    }

    // ---- tables ----

    void commitFont()
    {
        // A full table takes no new indices but still lets a known one be redefined. With no entry
        // open, only the reset below takes effect.
        if (m_fontIndex >= 0 && (m_fonts.size() < m_limits.maxTableEntries || m_fonts.contains(m_fontIndex))) {
            Font font;
            font.codepage = m_fontCodepage;
            // Decoded only now, when the entry's \fcharset or \cpg has been read.
            font.family = m_codepages.decode(m_fontName, m_fontCodepage > 0 ? m_fontCodepage : m_codepage).trimmed();
            m_fonts.insert(m_fontIndex, font);
        }
        m_fontIndex = -1;
        m_fontCodepage = 0;
        m_fontName.clear();
    }

    void appendFontName(char c)
    {
        // Bytes beyond the limit are dropped, so an unending name cannot grow the buffer.
        if (m_fontName.size() < m_limits.maxFontNameBytes)
            m_fontName.append(c);
    }

    void commitColor()
    {
        if (m_colors.size() < m_limits.maxTableEntries) {
            // {\colortbl;\red255;} gives entry 0 no colour and entry 1 pure red, as components
            // left out of a stated colour count as 0.
            if (m_color[0] < 0 && m_color[1] < 0 && m_color[2] < 0)
                m_colors.append(std::nullopt); // "auto": the reader's own colour
            else
                m_colors.append(qRgb(std::max(m_color[0], 0), std::max(m_color[1], 0), std::max(m_color[2], 0)));
        }
        // -1 marks a component as not given, which 0 could not.
        m_color[0] = m_color[1] = m_color[2] = -1;
    }

    // ---- pictures ----

    void pictureDigit(char c)
    {
        const int digit = hexValue(c);
        // Spaces and other characters between the digits are passed over without breaking a pair.
        if (digit < 0)
            return;
        // The first digit waits for the second: 8 and then 9 give 8 * 16 + 9 = 137.
        if (m_picture.nibble < 0) {
            m_picture.nibble = digit;
            return;
        }
        const char byte = char(m_picture.nibble * 16 + digit);
        m_picture.nibble = -1;
        pictureBytes(&byte, 1);
    }

    void pictureBytes(const char *bytes, qsizetype length)
    {
        if (m_picture.tooLarge)
            return;
        // The limit covers the whole document: with a limit of 100, 60 bytes in earlier pictures
        // and 30 in this one, 20 more are refused.
        if (m_pictureBytes + m_picture.bytes.size() + length > m_limits.maxPictureBytes) {
            m_picture.tooLarge = true;
            // Frees the bytes at once; tooLarge makes later data for this picture return early.
            m_picture.bytes.clear();
            return;
        }
        m_picture.bytes.append(bytes, length);
    }

    void finishPicture()
    {
        // Taken out and reset first, so that no early return below leaves old data behind.
        Picture picture = std::move(m_picture);
        m_picture = {};
        if (picture.tooLarge || picture.bytes.isEmpty()
            || (picture.format != "png" && picture.format != "jpeg"))
            return;
        // Counted before decoding, so a picture that fails to decode still uses up the byte
        // budget.
        m_pictureBytes += picture.bytes.size();
        // All the pictures of one document share one pixel budget, checked before decoding: a
        // picture of a few hundred kilobytes can claim a gigabyte of pixels.
        BoundedImageDecoder::Result decoded =
            BoundedImageDecoder::decode(picture.bytes, picture.format, m_limits.maxPicturePixels - m_picturePixels);
        if (decoded.status != BoundedImageDecoder::Status::decoded)
            return;
        // Widened before multiplying, as the product of two ints could overflow.
        m_picturePixels += qint64(decoded.image.width()) * decoded.image.height();
        QSizeF display;
        // Twips to points, then the percentage: 1440 twips at 50 percent are 1440 / 20 * 50 / 100
        // = 36 pt. If either goal is missing, the size stays unset.
        if (picture.widthGoal > 0 && picture.heightGoal > 0)
            display = QSizeF(picture.widthGoal / 20.0 * picture.scaleX / 100.0,
                             picture.heightGoal / 20.0 * picture.scaleY / 100.0);
        const qsizetype position = m_text.text.size();
        append(QStringView(&RichText::objectReplacement, 1));
        if (m_text.text.size() == position + 1)
            m_text.images.append({position, decoded.image, display});
    }

    // ---- end ----

    std::optional<RichText> finish()
    {
        // Bytes and a lone surrogate may still be waiting when the input simply ends; both must be
        // in the text before the last paragraph is measured.
        flushBytes();
        dropLoneSurrogate();
        // Text after the last \par forms a final paragraph without a newline; if there is none, no
        // empty paragraph is added.
        if (m_paragraphStart < m_text.text.size())
            m_text.paragraphRuns.append({m_paragraphStart, m_text.text.size() - m_paragraphStart, m_lastParagraph});
        // Give back what the generous first guess did not use.
        m_text.text.squeeze();
        // Leaves the parser empty, so it cannot be run again.
        return std::move(m_text);
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isPlain(char c)
    {
        // Line ends are below 0x20 and stop the fast loops, which leaves them to run().
        return c != '\\' && c != '{' && c != '}' && uchar(c) >= 0x20;
    }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    // Both signs are kept, so the limit applies in each direction.
    static int indent(int twips) { return std::clamp(twips, -maxIndentTwips, maxIndentTwips); }

    // The picture being read. \pict resets it, and finishPicture() takes it when the group closes.
    struct Picture {
        // Stays empty until a blip word names the kind; finishPicture() accepts only "png" and
        // "jpeg".
        QByteArray format;
        QByteArray bytes;
        // The first hex digit of an unfinished byte, or -1 between bytes.
        int nibble = -1;
        bool tooLarge = false;
        int widthGoal = 0;
        int heightGoal = 0;
        // Percent, so 100 leaves the goal size as it is.
        int scaleX = 100;
        int scaleY = 100;
    };

    const char *m_p;
    const char *m_end;
    const Limits m_limits;

    std::vector<GroupState> m_stack;
    GroupState m_state;
    int m_skip = 0;
    bool m_full = false;

    RichText m_text;
    // The raw format of the last run, meaningful only once charRuns has an entry.
    RawFormat m_runFormat;
    std::unordered_map<RawFormat, qsizetype, RawFormatHash> m_formatIndices;
    // Fallback formats added past the cap, kept apart from those met in the text.
    std::unordered_map<RawFormat, qsizetype, RawFormatHash> m_fallbackIndices;
    qsizetype m_paragraphStart = 0;
    RichTextParagraphFormat m_lastParagraph;
    // A cell has ended and its tab is not yet written.
    bool m_pendingCell = false;
    char16_t m_highSurrogate = 0;
    // Undecoded text, all of it in the current font's code page.
    QByteArray m_bytes;

    int m_codepage = 1252;
    int m_defaultFont = -1;
    RtfCodepages m_codepages;
    QHash<int, Font> m_fonts;
    // The entry being read in the font table; -1 when none is open.
    int m_fontIndex = -1;
    int m_fontCodepage = 0;
    QByteArray m_fontName;
    QList<std::optional<QRgb>> m_colors;
    int m_color[3] = {-1, -1, -1};

    Picture m_picture;
    qsizetype m_pictureBytes = 0;
    // Pixels decoded so far; the next picture may use only what remains of the limit.
    qint64 m_picturePixels = 0;
};

} // namespace

// Returns nullopt for a wrong header, groups nested too deep or \bin data longer than the input.
// Reaching the text limit or a missing closing brace is no failure: what was read is returned.
std::optional<RichText> read(const QByteArray &data, const Limits &limits)
{
    return Parser(data, limits).run();
}

} // namespace vanto::RtfReader
