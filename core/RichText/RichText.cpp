/*
 * Builds and cuts rich text while keeping its run lists in step with the string. Appending adds
 * text at the end and either lengthens the last runs or opens new ones; cutting copies runs up to
 * a length and shortens the one that crosses it. Both rely on the runs being in order and without
 * gaps.
 */
#include "core/RichText/RichText.h"

#include <algorithm>

namespace vanto {

void RichText::append(QStringView added, const RichTextCharFormat &format)
{
    if (added.isEmpty())
        return;
    const qsizetype start = text.size();
    text += added;
    qsizetype index = charFormats.indexOf(format);
    if (index < 0) {
        index = charFormats.size();
        charFormats.append(format);
    }
    if (!charRuns.isEmpty() && charRuns.last().format == index)
        charRuns.last().length += added.size();
    else
        charRuns.append({start, added.size(), index});

    // Appending "a\nb" to an empty text gives paragraphs {0, 2} and {2, 1}; a following "c"
    // lengthens the second to {2, 2}.
    qsizetype position = start;
    while (position < text.size()) {
        const bool open = !paragraphRuns.isEmpty()
            && text.at(paragraphRuns.last().start + paragraphRuns.last().length - 1) != QLatin1Char('\n');
        if (!open)
            paragraphRuns.append({position, 0, {}});
        const qsizetype newline = text.indexOf(QLatin1Char('\n'), position);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        paragraphRuns.last().length += end - position;
        position = end;
    }
}

RichText RichText::left(qsizetype length) const
{
    RichText cut;
    length = std::clamp<qsizetype>(length, 0, text.size());
    cut.text = text.left(length);
    // The formats are kept whole, even those no remaining run uses, so that the copied runs'
    // indices stay valid.
    cut.charFormats = charFormats;
    for (const RichTextCharRun &run : charRuns) {
        if (run.start >= length)
            break;
        cut.charRuns.append({run.start, std::min(run.length, length - run.start), run.format});
    }
    for (const RichTextParagraphRun &run : paragraphRuns) {
        if (run.start >= length)
            break;
        cut.paragraphRuns.append({run.start, std::min(run.length, length - run.start), run.format});
    }
    for (const RichTextImage &image : images) {
        if (image.position >= length)
            break;
        cut.images.append(image);
    }
    return cut;
}

} // namespace vanto
