/*
 * Free functions that keep a QTextDocument in step with the text a CodeTextMirror holds, and that
 * colour and measure what it shows. Differences are found by comparing documentChar() with
 * characterAt(), where a line end is a block separator on both sides, and by shrinking a span from
 * its front and then from its back. Token and match offsets go through the mirror to become
 * document positions. Nothing is kept between calls, so the mirror passed in must already hold the
 * text that the offsets and positions refer to.
 */
#include "core/TextEditor/CodeTextDocumentSync.h"

#include "core/TextEditor/CodeTextMirror.h"

#include <QHash>
#include <QTextBlock>
#include <QTextLayout>

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace vanto::CodeTextDocumentSync {

bool writeDifference(QTextDocument &document, const CodeTextMirror &mirror, std::pair<int, int> window)
{
    // Only the part that differs is written back, so the rest keeps its layout and colours. The
    // comparison keeps to the window (positions in the document as it is): past it the document
    // and the text agree, shifted by the difference of their lengths.
    const int oldLength = int(mirror.documentLength());
    // characterCount() includes the separator that closes the last block, which documentLength()
    // leaves out.
    const int newLength = document.characterCount() - 1;
    const int shift = newLength - oldLength;
    int start = std::clamp(window.first - 2, 0, std::min(oldLength, newLength));
    const int windowEnd = int(std::min<qint64>(qint64(window.second) + 2, newLength));
    while (start < oldLength && start < newLength && start < windowEnd
           && mirror.documentChar(start) == document.characterAt(start))
        ++start;
    // Both ends must name the same place in the agreeing tail, so they stay `shift` apart. With a
    // document of 12, a mirror of 10, start at 3 and a window ending at 5, newEnd is 7 and oldEnd
    // 5. The bound start + shift keeps oldEnd from falling before start when the document is the
    // longer one.
    int newEnd = std::max(windowEnd, start + std::max(shift, 0));
    int oldEnd = newEnd - shift;
    // Ends outside either side are replaced by the two full lengths, which are `shift` apart as
    // well.
    if (newEnd > newLength || oldEnd > oldLength || oldEnd < start) {
        newEnd = newLength;
        oldEnd = oldLength;
    }
    while (oldEnd > start && newEnd > start && mirror.documentChar(oldEnd - 1) == document.characterAt(newEnd - 1)) {
        --oldEnd;
        --newEnd;
    }
    if (start != oldEnd || start != newEnd) {
        QString missing;
        missing.reserve(oldEnd - start);
        for (int i = start; i < oldEnd; ++i)
            missing.append(mirror.documentChar(i));
        // insertText() replaces the selection and starts a block at each separator in `missing`,
        // so line ends and display breaks come back as blocks.
        QTextCursor cursor(&document);
        cursor.setPosition(start);
        cursor.setPosition(newEnd, QTextCursor::KeepAnchor);
        cursor.insertText(missing);
    }
    // A window that missed part of the difference leaves the lengths apart.
    return mirror.documentLength() == document.characterCount() - 1;
}

std::pair<qsizetype, qsizetype> commonEnds(QStringView a, QStringView b)
{
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(a.size(), b.size());
    while (prefix < shorter && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // Bounded by what the prefix left of the shorter text: "aa" against "aaa" gives 2 and 0, since
    // a suffix of 2 would count the same characters twice.
    while (suffix < shorter - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    return {prefix, suffix};
}

std::tuple<int, int, int> changedSpan(const QTextDocument &document, const CodeTextMirror &mirror, int oldEnd,
                                      int newEnd, int position)
{
    // In a run of equal characters the change is placed at the run's end: an "a" typed at 0 into
    // "aa", with oldEnd 2 and newEnd 3, gives {2, 2, 3}.
    int start = std::min(position, std::min(oldEnd, newEnd));
    while (start < oldEnd && start < newEnd && mirror.documentChar(start) == document.characterAt(start))
        ++start;
    while (oldEnd > start && newEnd > start && mirror.documentChar(oldEnd - 1) == document.characterAt(newEnd - 1)) {
        --oldEnd;
        --newEnd;
    }
    return {start, oldEnd, newEnd};
}

QList<QRectF> rangeRects(const QTextDocument &document, int from, int to,
                         const std::function<QPointF(const QTextBlock &)> &origin)
{
    QList<QRectF> rects;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        const int start = std::max(from, block.position()) - block.position();
        // The block's length includes its separator, which gets no rectangle. For [5, 12) and a
        // block at 3 of length 6, start is 2 and end is 5.
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        const QPointF at = origin(block) + layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int a = std::max(start, line.textStart());
            const int b = std::min(end, line.textStart() + line.textLength());
            if (a >= b)
                continue;
            const qreal left = line.cursorToX(a);
            const qreal right = line.cursorToX(b);
            // In right-to-left text the later position lies further left, hence the minimum and
            // the absolute width.
            rects.append(QRectF(std::min(left, right), line.y(), std::abs(right - left), line.height()).translated(at));
        }
    }
    return rects;
}

void applyTokenFormats(QTextDocument &document, const CodeTextMirror &mirror, const QList<CodeSyntaxToken> &tokens,
                       bool dark, const QColor &secondary, bool clearsOld)
{
    std::vector<QList<QTextLayout::FormatRange>> perBlock(document.blockCount());
    // One format per role, shared by all its ranges: tens of thousands of tokens would otherwise
    // each keep a format of their own.
    QHash<int, QTextCharFormat> roleFormats;
    for (const CodeSyntaxToken &token : tokens) {
        // Tokens that do not fit the mirror's present text are skipped, as their offsets could not
        // be mapped.
        if (token.location < 0 || token.length <= 0 || token.location + token.length > mirror.text().size())
            continue;
        auto known = roleFormats.find(int(token.role));
        if (known == roleFormats.end()) {
            QTextCharFormat made;
            const auto rgb = codeTokenRoleColor(token.role, dark);
            made.setForeground(rgb ? QColor::fromRgbF(float((*rgb)[0]), float((*rgb)[1]), float((*rgb)[2])) : secondary);
            known = roleFormats.insert(int(token.role), made);
        }
        // Taken after the insert, which may move the hash's values, and used only within this
        // round of the loop.
        const QTextCharFormat &format = known.value();
        const int start = mirror.documentPosition(token.location);
        const int end = mirror.documentPosition(token.location + token.length);
        // A token over several lines gets one range in each block, counted from that block's
        // start; a piece that covers only the separator is empty and left out.
        for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            const int from = std::max(start, block.position()) - block.position();
            const int to = std::min(end, block.position() + block.length() - 1) - block.position();
            if (to > from)
                perBlock[block.blockNumber()].append({from, to - from, format});
        }
    }
    int dirtyFrom = -1;
    int dirtyTo = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        auto &formats = perBlock[block.blockNumber()];
        if (formats.isEmpty() && !clearsOld)
            continue;
        QTextLayout *layout = block.layout();
        // Blocks without old or new colours stay out of the dirty span, so they alone cause no
        // repaint.
        if (formats.isEmpty() && layout->formats().isEmpty())
            continue;
        layout->setFormats(formats);
        if (dirtyFrom < 0)
            dirtyFrom = block.position();
        dirtyTo = block.position() + block.length();
    }
    // One span from the first changed block to the last, reported once after all layouts are set;
    // unchanged blocks in between are included.
    if (dirtyFrom >= 0)
        document.markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
}

QList<std::pair<int, int>> visibleMatches(const QList<TextRange> &matches, const CodeTextMirror &mirror,
                                          qsizetype visibleStart, qsizetype visibleEnd)
{
    QList<std::pair<int, int>> ranges;
    // The search needs the matches sorted by location.
    auto it = std::lower_bound(matches.cbegin(), matches.cend(), visibleStart,
                               [](const TextRange &m, qsizetype offset) { return m.location < offset; });
    // The match before the first one found may still reach into view: with visibleStart 100, a
    // match over [90, 105) is stepped back to and kept because 105 > 100. Only one step is taken,
    // which is enough as long as matches do not overlap.
    if (it != matches.cbegin())
        --it;
    for (; it != matches.cend() && it->location <= visibleEnd; ++it)
        if (it->end() <= mirror.text().size() && it->end() > visibleStart)
            ranges.append({mirror.documentPosition(it->location), mirror.documentPosition(it->end())});
    return ranges;
}

} // namespace vanto::CodeTextDocumentSync
