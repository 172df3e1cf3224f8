// One fuzz input: read it as RTF and check what the reader promises of its result.
// Built as a libFuzzer target under clang, and replayed by RtfReaderFuzzReplay everywhere.
#include "core/RichText/RtfReader.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborting makes a broken promise end the process like a crash, which both the fuzzing engine and
// the replay notice.
[[noreturn]] void broken(const char *promise)
{
    std::fprintf(stderr, "RTF reader broke its promise: %s\n", promise);
    std::abort();
}

void check(const vanto::RichText &text)
{
    // Where the next run has to start. Runs of 3 and 2 characters must start at 0 and 3 and leave
    // 5 here, the length of the text; a gap or an overlap fails at the run after it. Empty text
    // must have no runs, since a run of length 0 is refused.
    qsizetype next = 0;
    for (const vanto::RichTextCharRun &run : text.charRuns) {
        if (run.start != next || run.length <= 0)
            broken("character runs cover the text in order");
        if (run.format < 0 || run.format >= text.charFormats.size())
            broken("character runs name a format of the text");
        next += run.length;
    }
    if (next != text.text.size())
        broken("character runs end with the text");
    next = 0;
    for (const vanto::RichTextParagraphRun &run : text.paragraphRuns) {
        if (run.start != next || run.length <= 0)
            broken("paragraph runs cover the text in order");
        next += run.length;
    }
    if (next != text.text.size())
        broken("paragraph runs end with the text");
    // Starts below 0 so that an image may stand at the very first character. Positions must then
    // rise strictly, so no two images share a placeholder.
    qsizetype previous = -1;
    for (const vanto::RichTextImage &image : text.images) {
        if (image.position <= previous || image.position >= text.text.size()
            || text.text.at(image.position) != vanto::RichText::objectReplacement || image.image.isNull())
            broken("each image stands at a placeholder of its own");
        previous = image.position;
    }
    if (text.text.size() > vanto::RtfReader::Limits().maxTextLength)
        broken("the text stays under its cap");
    // Cutting anywhere keeps the runs consistent too.
    const vanto::RichText half = text.left(text.text.size() / 2);
    qsizetype covered = 0;
    for (const vanto::RichTextCharRun &run : half.charRuns)
        covered += run.length;
    if (covered != half.text.size())
        broken("a cut keeps its runs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Wraps the fuzzer's buffer without copying it, so the bytes must stay valid until the check
    // is done.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // Input the reader turns down is no failure; only a returned text has promises to keep.
    if (const std::optional<vanto::RichText> text = vanto::RtfReader::read(bytes))
        check(*text);
    return 0;
}
