/*
 * Sizes the strip of line numbers beside the text and works out which numbers stand at which
 * height. The line starts in the mirror are the source for both, so the numbers count the text's
 * own lines and not the document's blocks. refreshRuler() reserves the margin and requests a
 * repaint; rulerLabels() walks the visible blocks, or asks the surface while one exists.
 */
#include "core/TextEditor/CodeTextView.h"

#include "core/TextEditor/CodeLineRuler.h"
#include "core/TextEditor/CodeTextSurface.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vanto {

// The line ruler: its width, its font and the numbers it shows for the lines in view.

qreal CodeTextView::rulerThickness() const
{
    // The width follows the digits of the line count: at 13 points, 1000 lines give 13 * 0.65 * 4
    // + 18 = 51.8, while 99 lines give 34.9 and fall back to 42.
    const qsizetype lines = m_mirror.lines().starts.size();
    const qsizetype digits = QString::number(lines).size();
    return std::max(42.0, editorFont().pointSizeF() * 0.65 * double(digits) + 18);
}

QFont CodeTextView::rulerFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(std::max(9.0, editorFont().pointSizeF() - 2));
    return font;
}

QList<CodeLineNumberLabel> CodeTextView::rulerLabels() const
{
    if (m_surface)
        return m_surface->lineNumberLabels();
    QList<CodeLineNumberLabel> labels;
    const QList<qsizetype> &starts = m_mirror.lines().starts;
    if (starts.isEmpty())
        return labels;
    const QPointF offset = contentOffset();
    const int height = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF geometry = blockBoundingGeometry(block).translated(offset);
        if (geometry.top() > height)
            break;
        const qsizetype blockStart = sessionOffset(block.position());
        // The last block reaches one past the text, so that an empty last line, whose start equals
        // the text's size, still gets a number.
        const qsizetype blockEnd = block.next().isValid() ? sessionOffset(block.next().position()) : m_mirror.text().size() + 1;
        // A block that merely continues a line after a display break holds no line start, so it
        // gets no label.
        auto it = std::lower_bound(starts.cbegin(), starts.cend(), blockStart);
        for (; it != starts.cend() && *it < blockEnd; ++it) {
            if (*it > m_mirror.text().size())
                break;
            const int inBlock = documentPosition(*it) - block.position();
            qreal y = geometry.top();
            if (QTextLayout *layout = block.layout(); layout && layout->lineCount() > 0) {
                const QTextLine line = layout->lineForTextPosition(std::min(inBlock, block.length() - 1));
                if (line.isValid())
                    y += line.y();
            }
            labels.append({qsizetype(it - starts.cbegin()) + 1, y + 1});
        }
    }
    return labels;
}

void CodeTextView::refreshRuler()
{
    // The surface numbers a long text's lines itself.
    if (!m_ruler || m_surface)
        return;
    const int width = m_showsLineNumbers ? int(std::ceil(rulerThickness())) : 0;
    // The margins are set just when the width changes, as setting them lays the viewport out
    // again.
    if (viewportMargins().left() != width)
        setViewportMargins(width, 0, 0, 0);
    const QRect contents = contentsRect();
    m_ruler->setGeometry(contents.left(), contents.top(), width, contents.height());
    m_ruler->update();
}

} // namespace vanto
