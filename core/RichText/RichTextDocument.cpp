/*
 * Turns a RichText value into the blocks, character formats and image resources of a
 * QTextDocument, replacing what the document held. It goes through the paragraphs once, with one
 * index into the character runs and one into the images; neither index ever goes back, so all
 * three lists must be ordered by position. Some paragraphs are joined to the block before them by
 * line separators instead of getting a block of their own.
 */
#include "core/RichText/RichTextDocument.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <optional>
#include <vector>

namespace vanto::RichTextDocument {

namespace {

// RTF measures in twentieths of a point; the document lays out in pixels at 96 per inch.
qreal pixelsOfTwips(int twips) { return twips / 15.0; }
// 72 points make an inch, so 72 points become 96 pixels.
qreal pixelsOfPoints(qreal points) { return points * 96.0 / 72.0; }

QTextCharFormat charFormat(const RichTextCharFormat &format)
{
    // Properties the source leaves unset are not set here either, so the document's defaults show
    // through.
    QTextCharFormat result;
    if (format.bold)
        result.setFontWeight(QFont::Bold);
    if (format.italic)
        result.setFontItalic(true);
    if (format.underline)
        result.setFontUnderline(true);
    if (format.strikeOut)
        result.setFontStrikeOut(true);
    if (format.verticalAlignment == RichTextCharFormat::VerticalAlignment::superscript)
        result.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (format.verticalAlignment == RichTextCharFormat::VerticalAlignment::subscript)
        result.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Half-points keep sizes such as 10.5 points whole: 21 becomes 10.5. Zero means no size and
    // sets nothing.
    if (format.halfPoints > 0)
        result.setFontPointSize(format.halfPoints / 2.0);
    if (!format.fontFamily.isEmpty())
        result.setFontFamilies({format.fontFamily});
    if (format.foreground)
        result.setForeground(QColor::fromRgb(*format.foreground));
    if (format.background)
        result.setBackground(QColor::fromRgb(*format.background));
    return result;
}

QTextBlockFormat blockFormat(const RichTextParagraphFormat &format)
{
    QTextBlockFormat result;
    switch (format.alignment) {
    case RichTextParagraphFormat::Alignment::left: result.setAlignment(Qt::AlignLeft); break;
    case RichTextParagraphFormat::Alignment::center: result.setAlignment(Qt::AlignHCenter); break;
    case RichTextParagraphFormat::Alignment::right: result.setAlignment(Qt::AlignRight); break;
    case RichTextParagraphFormat::Alignment::justify: result.setAlignment(Qt::AlignJustify); break;
    }
    // 1440 twips make an inch of 96 pixels, hence 15 to a pixel: an indent of 720 becomes 48.
    result.setLeftMargin(pixelsOfTwips(format.leftIndent));
    result.setRightMargin(pixelsOfTwips(format.rightIndent));
    result.setTextIndent(pixelsOfTwips(format.firstLineIndent));
    result.setTopMargin(pixelsOfTwips(format.spaceBefore));
    result.setBottomMargin(pixelsOfTwips(format.spaceAfter));
    return result;
}

} // namespace

void fill(QTextDocument *document, const RichText &richText)
{
    document->clear();
    QTextCursor cursor(document);
    // One edit: otherwise every insertion lays its block out again to place the cursor.
    cursor.beginEditBlock();
    // Each distinct format is converted once: runs share a handful of formats, and converting
    // one for every run took a tenth of the filling of a large document.
    std::vector<std::optional<QTextCharFormat>> converted(richText.charFormats.size());
    qsizetype runIndex = 0;
    qsizetype imageIndex = 0;
    qsizetype blocks = 0;
    qsizetype blockUnits = 0;
    // Joined empty paragraphs go in together: one insertion each cost more than their layout.
    qsizetype pendingSeparators = 0;
    // Separators are held back until text, a new block or the end of the document follows, and
    // then go in as one string.
    const auto insertSeparators = [&] {
        if (pendingSeparators > 0)
            cursor.insertText(QString(pendingSeparators, QChar::LineSeparator));
        pendingSeparators = 0;
    };
    for (const RichTextParagraphRun &paragraph : richText.paragraphRuns) {
        qsizetype end = paragraph.start + paragraph.length;
        if (end > paragraph.start && richText.text.at(end - 1) == QLatin1Char('\n'))
            --end; // the block itself stands for the paragraph's end
        // A cleared document still holds one block, so the first paragraph formats that one;
        // inserting another would leave an empty line on top.
        if (blocks == 0) {
            cursor.setBlockFormat(blockFormat(paragraph.format));
            ++blocks;
        } else if (joinsParagraph(blocks, blockUnits, end - paragraph.start)) {
            // The joined paragraph starts on a new line of the current block, so its own paragraph
            // format is not applied. The separator counts as one unit of the block.
            ++pendingSeparators;
            ++blockUnits;
        } else {
            // Held separators belong to the block being left, so they go in before the next one
            // opens.
            insertSeparators();
            cursor.insertBlock(blockFormat(paragraph.format));
            ++blocks;
            blockUnits = 0;
        }
        blockUnits += end - paragraph.start;
        // The separators must precede this paragraph's text, or it would land on an earlier line.
        if (end > paragraph.start)
            insertSeparators();
        qsizetype position = paragraph.start;
        while (position < end && runIndex < richText.charRuns.size()) {
            const RichTextCharRun &run = richText.charRuns.at(runIndex);
            const qsizetype runEnd = run.start + run.length;
            // A run is passed over only once it ends at or before the position, because one run
            // may span several paragraphs. With "a\n" as one run, the first paragraph stops at 1,
            // and the run is left behind when the next paragraph starts at 2.
            if (runEnd <= position) {
                ++runIndex;
                continue;
            }
            // A piece ends with the run or the paragraph, whichever comes first, so it has a
            // single format and never includes the closing '\n'.
            const qsizetype pieceEnd = std::min(runEnd, end);
            std::optional<QTextCharFormat> &cached = converted[size_t(run.format)];
            if (!cached)
                cached = charFormat(richText.formatOf(run));
            const QTextCharFormat &format = *cached;
            qsizetype textStart = position;
            while (imageIndex < richText.images.size() && richText.images.at(imageIndex).position < pieceEnd) {
                const RichTextImage &image = richText.images.at(imageIndex++);
                // An image before the piece has no place left to go; without this check the text
                // length computed below would be negative.
                if (image.position < position)
                    continue;
                cursor.insertText(richText.text.mid(textStart, image.position - textStart), format);
                // The index has already moved on, so names count from 1 and each image gets a
                // resource name of its own.
                const QUrl name(QStringLiteral("%1:%2").arg(QLatin1String(imageScheme)).arg(imageIndex));
                document->addResource(QTextDocument::ImageResource, name, image.image);
                QTextImageFormat imageFormat;
                imageFormat.merge(format);
                imageFormat.setName(name.toString());
                // Without a display size, one image pixel takes one layout pixel; otherwise 72 by
                // 36 points become 96 by 48 pixels.
                const QSizeF size = image.displaySize.isEmpty()
                    ? QSizeF(image.image.size())
                    : QSizeF(pixelsOfPoints(image.displaySize.width()), pixelsOfPoints(image.displaySize.height()));
                imageFormat.setWidth(size.width());
                imageFormat.setHeight(size.height());
                cursor.insertImage(imageFormat);
                // Steps over the U+FFFC, which the inserted image replaces.
                textStart = image.position + 1;
            }
            if (textStart < pieceEnd)
                cursor.insertText(richText.text.mid(textStart, pieceEnd - textStart), format);
            position = pieceEnd;
        }
    }
    // Empty paragraphs joined at the very end have no later text or block to bring their
    // separators in.
    insertSeparators();
    cursor.endEditBlock();
}

} // namespace vanto::RichTextDocument
