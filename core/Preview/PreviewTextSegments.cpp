#include "core/Preview/PreviewTextSegments.h"

#include "core/Preview/DisplaySegments.h"
#include "core/Preview/TextLineEnds.h"
#include "core/RichText/RichText.h"
#include "core/RichText/RichTextDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace vanto::PreviewTextSegments {

namespace {

constexpr int continuationProperty = QTextFormat::UserProperty + 0x5E6;

bool isContinuation(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(continuationProperty);
}

QTextBlockFormat continuationOf(QTextBlockFormat format)
{
    format.setProperty(continuationProperty, true);
    format.setTopMargin(0);
    format.setTextIndent(0);
    return format;
}

// A line of a paragraph shown as its own block: the block's end stands for the line separator.
QTextBlockFormat lineContinuationOf(QTextBlockFormat format)
{
    format.setTopMargin(0);
    format.setTextIndent(0);
    return format;
}

// In a block too long to lay out at once, a line separator this far from the last end ends a
// block of its own: a flood of line breaks in one paragraph is laid out in short blocks.
bool endsLinePiece(QChar c, qsizetype pieceUnits)
{
    return c == QChar::LineSeparator && pieceUnits >= RichTextDocument::joinedBlockUnits;
}

// Where the filled document starts a block: a paragraph's end, and inside a paragraph what the
// text cursor takes for one.
bool startsBlock(QChar c)
{
    return TextLineEnds::startsBlock(c);
}

} // namespace

qsizetype segmentLongBlocks(QTextDocument &document)
{
    qsizetype made = 0;
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.length() - 1 <= DisplaySegments::longestSegment)
            continue;
        const QString text = block.text();
        const QList<qsizetype> cuts = DisplaySegments::breaks(text, 0, text.size(), DisplaySegments::LineEnds::BlocksAndLineSeparators);
        // Where the block's line separators end a block instead, and where display breaks go.
        QList<std::pair<qsizetype, bool>> ends; // offset, and whether a line separator goes
        qsizetype nextCut = 0;
        qsizetype pieceStart = 0;
        for (qsizetype at = 0; at < text.size(); ++at) {
            if (nextCut < cuts.size() && cuts.at(nextCut) == at) {
                ends.append({at, false});
                pieceStart = at;
                ++nextCut;
            } else if (endsLinePiece(text.at(at), at - pieceStart)) {
                ends.append({at, true});
                pieceStart = at + 1;
            }
        }
        if (ends.isEmpty())
            continue;
        const QTextBlockFormat original = block.blockFormat();
        // The paragraph's spacing after it goes below its last piece only.
        const auto spacedOnce = [&original](QTextBlockFormat format, bool last) {
            if (!last && original.bottomMargin() != 0)
                format.setBottomMargin(0);
            return format;
        };
        const QTextBlockFormat display = continuationOf(original);
        const QTextBlockFormat line = lineContinuationOf(original);
        const int start = block.position();
        // From the last end back, so that the earlier ones keep their positions; the block
        // handle stays on the first piece, and the loop goes on over the new, short ones.
        cursor.beginEditBlock();
        for (auto it = ends.crbegin(); it != ends.crend(); ++it) {
            cursor.setPosition(start + int(it->first));
            if (it->second)
                cursor.setPosition(start + int(it->first) + 1, QTextCursor::KeepAnchor);
            cursor.insertBlock(spacedOnce(it->second ? line : display, it == ends.crbegin()), cursor.charFormat());
        }
        if (original.bottomMargin() != 0) {
            cursor.setPosition(start);
            cursor.setBlockFormat(spacedOnce(original, false));
        }
        cursor.endEditBlock();
        made += ends.size();
    }
    return made;
}

bool fillSegmented(QTextDocument &document, const RichText &text)
{
    const QStringView whole(text.text);
    const bool plainParagraphs = std::all_of(text.paragraphRuns.cbegin(), text.paragraphRuns.cend(),
                                             [](const RichTextParagraphRun &run) { return run.format == RichTextParagraphFormat(); });
    // The first character goes in through the rich-text filler, which gives the document its
    // formats; the rest is added in their pieces with the same ones.
    if (whole.isEmpty() || startsBlock(whole.front()) || text.charFormats.size() != 1 || !text.images.isEmpty()
        || !plainParagraphs)
        return false;
    RichTextDocument::fill(&document, text.left(1));
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat characters = cursor.charFormat();
    const QTextBlockFormat paragraph = cursor.blockFormat();
    const QTextBlockFormat continuation = continuationOf(paragraph);

    const QList<qsizetype> cuts = DisplaySegments::breaks(whole, 0, whole.size(), DisplaySegments::LineEnds::BlocksAndLineSeparators);
    qsizetype nextCut = 0;
    // A paragraph's last line feed is the paragraph's own end, which the document leaves out.
    const qsizetype end = whole.endsWith(u'\n') ? whole.size() - 1 : whole.size();
    // A piece holding joined paragraphs is copied with their ends made line separators; any
    // other is the text's own.
    bool pieceJoins = false;
    const auto insertPiece = [&](qsizetype from, qsizetype to) {
        if (to <= from)
            return;
        if (!pieceJoins) {
            cursor.insertText(QString::fromRawData(whole.data() + from, to - from), characters);
            return;
        }
        QString piece = whole.sliced(from, to - from).toString();
        for (QChar &c : piece) {
            if (startsBlock(c))
                c = QChar::LineSeparator;
        }
        cursor.insertText(piece, characters);
        pieceJoins = false;
    };
    // A paragraph too long to lay out at once has its line separators end blocks as well.
    const auto isLongFrom = [&](qsizetype start) {
        qsizetype at = start;
        while (at < end && !startsBlock(whole.at(at)))
            ++at;
        return at - start > DisplaySegments::longestSegment;
    };
    const QTextBlockFormat line = lineContinuationOf(paragraph);
    cursor.beginEditBlock();
    qsizetype pieceStart = 1;
    // The paragraphs' blocks (as the filler makes them, before any cut) and where the last began.
    qsizetype blocks = 1;
    qsizetype paragraphStart = 0;
    // Where the block being filled began.
    qsizetype blockStart = 0;
    bool longParagraph = isLongFrom(0);
    for (qsizetype at = 1; at < end; ++at) {
        const bool cut = nextCut < cuts.size() && cuts.at(nextCut) == at;
        const bool lineCut = !cut && longParagraph && endsLinePiece(whole.at(at), at - blockStart);
        if (!cut && !lineCut && !startsBlock(whole.at(at)))
            continue;
        if (!cut && !lineCut) {
            longParagraph = isLongFrom(at + 1);
            qsizetype next = at + 1;
            while (next < end && !startsBlock(whole.at(next)) && next - at <= RichTextDocument::joinedParagraphUnits)
                ++next;
            if (RichTextDocument::joinsParagraph(blocks, at - paragraphStart, next - at - 1)
                && (nextCut >= cuts.size() || cuts.at(nextCut) > next)) {
                pieceJoins = true;
                continue;
            }
        }
        insertPiece(pieceStart, at);
        if (cut) {
            ++nextCut;
            cursor.insertBlock(continuation, characters);
            pieceStart = at;
        } else if (lineCut) {
            cursor.insertBlock(line, characters);
            pieceStart = at + 1;
        } else {
            cursor.insertBlock(paragraph, characters);
            pieceStart = at + 1;
            paragraphStart = pieceStart;
            ++blocks;
        }
        blockStart = pieceStart;
    }
    insertPiece(pieceStart, end);
    cursor.endEditBlock();
    return true;
}

std::optional<QString> joinedSelection(const QTextCursor &cursor)
{
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument *document = cursor.document();
    if (!document || start == end)
        return std::nullopt;
    QString text;
    bool joined = false;
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.position() > start) {
            if (isContinuation(block))
                joined = true;
            else
                text.append(u'\n');
        }
        const int from = std::max(start, block.position()) - block.position();
        const int to = std::min(end, block.position() + block.length() - 1) - block.position();
        if (to > from)
            text.append(QStringView(block.text()).mid(from, to - from));
    }
    // As Qt's own plain text: a line break within a paragraph is a line feed, a no-break space a space.
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    if (!joined)
        return std::nullopt;
    return text;
}

} // namespace vanto::PreviewTextSegments
