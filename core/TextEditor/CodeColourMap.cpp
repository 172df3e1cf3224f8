/*
 * Computes a role for each unit of a text by running the language's expressions over it, and packs
 * two units into a byte. build() makes two passes: first the enclosing rules, whose matches are
 * merged so that none overlap, then the remaining rules, which may paint over each other but not
 * into an enclosing match. A flag beside each role records enclosure, so the second pass can check
 * the map itself instead of a list of ranges.
 */
#include "core/TextEditor/CodeColourMap.h"

#include "core/TextEditor/CodeRegex.h"
#include "core/TextEditor/CodeSyntaxRules.h"
#include "core/TextEditor/TextMeasure.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vanto {

namespace {

// A half byte holds the role plus 1 in its low three bits, with 0 for no colour, and the enclosed
// flag above them. Role values can therefore go up to 6; a 7 would become 8 and read as the flag.
constexpr uchar roleBits = 0x7;
constexpr uchar enclosedBit = 0x8;

uchar nibbleOf(CodeTokenRole role, bool enclosed)
{
    return uchar(int(role) + 1) | (enclosed ? enclosedBit : 0);
}

uchar nibbleAt(const uchar *bytes, qsizetype i)
{
    const uchar b = bytes[i / 2];
    return (i & 1) ? uchar(b >> 4) : uchar(b & 0xF);
}

// Sets the units [from, to) to `nibble`, a byte at a time between the ends.
void paint(uchar *bytes, qsizetype from, qsizetype to, uchar nibble)
{
    // An odd start takes only the high half of its byte, an odd end only the low half. For [3, 9),
    // unit 3 is the high half of byte 1, units 4 to 7 fill bytes 2 and 3, and unit 8 is the low
    // half of byte 4.
    qsizetype i = from;
    if ((i & 1) && i < to) {
        bytes[i / 2] = uchar((bytes[i / 2] & 0x0F) | (nibble << 4));
        ++i;
    }
    const qsizetype pairsEnd = to & ~qsizetype(1);
    if (i < pairsEnd) {
        std::memset(bytes + i / 2, nibble | (nibble << 4), size_t((pairsEnd - i) / 2));
        i = pairsEnd;
    }
    if (i < to)
        bytes[i / 2] = uchar((bytes[i / 2] & 0xF0) | nibble);
}

// Walks the range in the same three steps as paint(), testing two units at once in the middle. An
// empty range gives false.
bool anyEnclosed(const uchar *bytes, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    if ((i & 1) && i < to) {
        if (bytes[i / 2] & (enclosedBit << 4))
            return true;
        ++i;
    }
    const qsizetype pairsEnd = to & ~qsizetype(1);
    for (; i < pairsEnd; i += 2) {
        if (bytes[i / 2] & (enclosedBit | (enclosedBit << 4)))
            return true;
    }
    return i < to && (bytes[i / 2] & enclosedBit);
}

// One enclosing rule's matches, walked beside the others'.
struct Cursor {
    QRegularExpressionMatchIterator matches;
    CodeTokenRole role;
    qsizetype start = 0;
    qsizetype length = 0;
    bool live = false;

    void advance()
    {
        live = false;
        // Matches of zero length are passed over, since they cover no unit. live stays false once
        // the iterator runs out.
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            if (m.capturedLength() > 0) {
                start = m.capturedStart();
                length = m.capturedLength();
                live = true;
                return;
            }
        }
    }
};

} // namespace

CodeColourMap CodeColourMap::build(const QString &text, QStringView languageID, qint64 byteLimit)
{
    if (text.isEmpty() || utf8LengthExceeds(text, byteLimit))
        return {};
    const CodeSyntaxRules::Language language = CodeSyntaxRules::lookup(languageID);
    if (!language.rules)
        return {};
    // Match offsets in the subject index both the map and the text, so wellFormed() must keep the
    // number and position of the units.
    const QString subject = CodeRegex::wellFormed(text);
    const auto matchesOf = [&subject](const CodeSyntaxRules::Rule &rule) {
        return rule.expression.globalMatch(subject, 0, QRegularExpression::NormalMatch, CodeRegex::skipSubjectCheck);
    };

    // Rounded up, so 5 units take 3 bytes. The zero fill means uncoloured.
    QByteArray map((text.size() + 1) / 2, '\0');
    uchar *bytes = reinterpret_cast<uchar *>(map.data());
    bool coloured = false;

    // The enclosing matches merged by start (the longer first on equal starts, the earlier rule
    // on full ties), each kept when it starts where the last kept one ended or later.
    std::vector<Cursor> cursors;
    for (const CodeSyntaxRules::Rule &rule : *language.rules) {
        if (CodeSyntaxRules::encloses(rule.role)) {
            cursors.push_back({matchesOf(rule), rule.role});
            cursors.back().advance();
        }
    }
    // The end of the last kept match. If that covers [2, 10), a match starting at 5 is dropped
    // whole, while one starting at 10 is kept.
    qsizetype reach = 0;
    for (;;) {
        Cursor *next = nullptr;
        for (Cursor &c : cursors) {
            if (c.live && (!next || c.start < next->start || (c.start == next->start && c.length > next->length)))
                next = &c;
        }
        if (!next)
            break;
        if (next->start >= reach) {
            const qsizetype end = next->start + next->length;
            CodeTokenRole role = next->role;
            // A string that serves as a key is coloured as a symbol but still painted as enclosed,
            // so later rules stay out of it.
            if (language.stringKeys && role == CodeTokenRole::String && CodeSyntaxRules::colonFollows(text, end))
                role = CodeTokenRole::Symbol;
            paint(bytes, next->start, end, nibbleOf(role, true));
            reach = end;
            coloured = true;
        }
        next->advance();
    }
    cursors.clear();

    // The others in rule order, later ones over earlier ones, never into an enclosing match.
    for (const CodeSyntaxRules::Rule &rule : *language.rules) {
        if (CodeSyntaxRules::encloses(rule.role))
            continue;
        const uchar nibble = nibbleOf(rule.role, false);
        for (auto it = matchesOf(rule); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype from = m.capturedStart();
            const qsizetype to = m.capturedEnd();
            // One enclosed unit is enough to drop the whole match; it is not cut down to the free
            // part.
            if (to > from && !anyEnclosed(bytes, from, to)) {
                paint(bytes, from, to, nibble);
                coloured = true;
            }
        }
    }
    if (!coloured)
        return {};
    CodeColourMap result;
    result.m_bytes = std::move(map);
    result.m_units = text.size();
    return result;
}

std::optional<CodeTokenRole> CodeColourMap::roleAt(qsizetype offset) const
{
    if (offset < 0 || offset >= m_units)
        return std::nullopt;
    const uchar role = nibbleAt(reinterpret_cast<const uchar *>(m_bytes.constData()), offset) & roleBits;
    if (role == 0)
        return std::nullopt;
    return CodeTokenRole(role - 1);
}

bool CodeColourMap::enclosedAt(qsizetype offset) const
{
    if (offset < 0 || offset >= m_units)
        return false;
    return nibbleAt(reinterpret_cast<const uchar *>(m_bytes.constData()), offset) & enclosedBit;
}

QList<CodeColourMap::Run> CodeColourMap::runs(qsizetype start, qsizetype end) const
{
    QList<Run> out;
    start = std::max<qsizetype>(start, 0);
    // An empty map has 0 units, so the loop below does not start.
    end = std::min(end, m_units);
    const uchar *bytes = reinterpret_cast<const uchar *>(m_bytes.constData());
    qsizetype i = start;
    while (i < end) {
        const uchar role = nibbleAt(bytes, i) & roleBits;
        qsizetype j = i + 1;
        // Only roles are compared, so neighbouring matches of one role join even if just one is
        // enclosed. Stored values 1, 1, 0, 3 give a run of 2 units at 0 and one of 1 unit at 3.
        while (j < end && (nibbleAt(bytes, j) & roleBits) == role)
            ++j;
        if (role != 0)
            out.append({i, j - i, CodeTokenRole(role - 1)});
        i = j;
    }
    return out;
}

} // namespace vanto
