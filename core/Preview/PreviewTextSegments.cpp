#include "core/Preview/PreviewTextSegments.h"

#include "core/Preview/DisplaySegments.h"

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

} // namespace

qsizetype segmentLongBlocks(QTextDocument &document)
{
    qsizetype made = 0;
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.length() - 1 <= DisplaySegments::longestSegment)
            continue;
        const QString text = block.text();
        const QList<qsizetype> cuts = DisplaySegments::breaks(text, 0, text.size());
        if (cuts.isEmpty())
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setProperty(continuationProperty, true);
        format.setTopMargin(0);
        format.setTextIndent(0);
        const int start = block.position();
        // From the last cut back, so that the earlier ones keep their positions; the block
        // handle stays on the first piece, and the loop goes on over the new, short ones.
        cursor.beginEditBlock();
        for (auto it = cuts.crbegin(); it != cuts.crend(); ++it) {
            cursor.setPosition(start + int(*it));
            cursor.insertBlock(format, cursor.charFormat());
        }
        cursor.endEditBlock();
        made += cuts.size();
    }
    return made;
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
