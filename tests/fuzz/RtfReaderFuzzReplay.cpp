// Replays the RTF fixtures and a fixed number of seeded mutations of them through the fuzz
// target, so that every build under the sanitizers runs it without a fuzzing engine.
//
//   rtf_reader_fuzz_replay [corpus folder] [mutations]
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void run(const QByteArray &input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
}

// Pieces of RTF that take the reader down its less travelled roads.
const char *const tokens[] = {
    "{", "}", "\\", "\\'", "\\'e9", "\\'82\\'a0", "\\u-10179?", "\\u", "\\uc0", "\\uc2", "\\bin", "\\bin2 ",
    "\\bin99999999 ", "\\pict\\pngblip ", "\\*", "{\\*\\x ", "\\par", "\\cell", "\\row", "\\f", "\\fcharset128 ",
    "\\ansicpg1251", "\\cf", "\\cb", ";", "\\red255", "{\\fonttbl", "{\\colortbl;", "\\fs-5", "99999999999",
    "-", " ", "\\field{\\*\\fldinst ", "{\\fldrslt ", "\\line", "\\tab", "\\~", "\\-"};

// Takes the input by value, so the corpus entry stays as it was. Each of the 1 to 8 edits works on
// the result of the one before.
QByteArray mutated(QByteArray input, std::mt19937 &random)
{
    // Gives 0 to bound - 1. A bound of 0 is raised to 1, which avoids a division by zero.
    const auto below = [&](qsizetype bound) { return qsizetype(random() % quint32(std::max<qsizetype>(bound, 1))); };
    const int edits = 1 + int(random() % 8);
    for (int edit = 0; edit < edits; ++edit) {
        switch (random() % 6) {
        case 0: // flip a byte
            if (!input.isEmpty())
                input[below(input.size())] = char(random());
            break;
        case 1: // insert a token
            // The size plus one lets the token also land after the last byte, and makes this work
            // on empty input.
            input.insert(below(input.size() + 1), tokens[below(std::size(tokens))]);
            break;
        case 2: // drop a range
            if (!input.isEmpty()) {
                const qsizetype at = below(input.size());
                // Drops 0 to 16 bytes without passing the end: at 15 of 20 bytes, at most 5 go.
                input.remove(at, below(std::min<qsizetype>(input.size() - at, 16) + 1));
            }
            break;
        case 3: // repeat a range
            // Stops repeating once the input has reached 64 KiB. One such edit adds at most 8
            // copies of 32 bytes, 256 in all.
            if (!input.isEmpty() && input.size() < (1 << 16)) {
                const qsizetype at = below(input.size());
                const QByteArray piece = input.mid(at, below(32) + 1);
                input.insert(below(input.size() + 1), piece.repeated(int(below(8)) + 1));
            }
            break;
        case 4: // cut the end
            // May leave nothing at all, which is why the edits that need a byte to work on check
            // for empty input first.
            input.truncate(below(input.size() + 1));
            break;
        default: // nest deeper
            input.insert(below(input.size() + 1), QByteArray(below(300), '{'));
            break;
        }
    }
    return input;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString folder = arguments.size() > 1
        ? arguments.at(1)
        : qEnvironmentVariable("VANTO_SOURCE_DIR") + QStringLiteral("/tests/core/RichText/rtf");
    // Text that is no number becomes 0, and then only the unchanged corpus is run.
    const int mutations = arguments.size() > 2 ? arguments.at(2).toInt() : 10000;

    QList<QByteArray> corpus;
    const QDir directory(folder);
    // Sorted by name, because the random numbers pick files by index and another order would
    // mutate other files.
    for (const QString &name : directory.entryList(QDir::Files, QDir::Name)) {
        QFile file(directory.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            corpus.append(file.readAll());
    }
    // A wrong folder must fail instead of passing with nothing run, and the choice of a file below
    // divides by the corpus size.
    if (corpus.isEmpty()) {
        std::fprintf(stderr, "no corpus in %s\n", qPrintable(folder));
        return 1;
    }
    for (const QByteArray &input : corpus)
        run(input);
    // The fixed seed gives the same sequence of random numbers on every run, so a failure can be
    // met again.
    std::mt19937 random(26);
    for (int n = 0; n < mutations; ++n)
        run(mutated(corpus.at(qsizetype(random() % quint32(corpus.size()))), random));
    std::printf("replayed %lld inputs and %d mutations\n", static_cast<long long>(corpus.size()), mutations);
    return 0;
}
