/*
 * Pins the text form of a list of file URLs in both directions. Ordinary paths are joined with
 * line feeds; as soon as one path contains a line feed itself, the whole list becomes a JSON array
 * behind a fixed prefix. Decoding recognises either form and gives an empty list if a single entry
 * is unacceptable. The exact strings matter, since text already written in this form has to stay
 * readable.
 */
#include "core/Models/FileReferenceCodec.h"

#include <gtest/gtest.h>

using namespace vanto;

static void PrintTo(const QUrl &url, std::ostream *os)
{
    *os << url.toString().toStdString();
}

// The quotes make an empty string and blanks at the ends visible in a failure message.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QList<QUrl> urls(const QStringList &paths)
{
    QList<QUrl> result;
    for (const QString &path : paths)
        result.append(QUrl::fromLocalFile(path));
    return result;
}

} // namespace

TEST(FileReferenceCodec, PlainFormJoinsPathsWithLineFeeds)
{
    const QList<QUrl> files = urls({"/Users/a/x.pdf", "/Users/a/y b.txt"});
    const QString text = FileReferenceCodec::encode(files);
    EXPECT_EQ(text, "/Users/a/x.pdf\n/Users/a/y b.txt");
    EXPECT_EQ(FileReferenceCodec::decode(text), files);

    EXPECT_EQ(FileReferenceCodec::encode({}), "");
    // A folder loses its trailing slash, except for the root, which would otherwise become an
    // empty path.
    EXPECT_EQ(FileReferenceCodec::encode(urls({"/tmp/folder/"})), "/tmp/folder");
    EXPECT_EQ(FileReferenceCodec::encode(urls({"/"})), "/");
    // Characters that mean something in URLs survive the round trip.
    const QList<QUrl> special = urls({"/a%20b", "/c#d?e", QString::fromUtf8("/ü €")});
    EXPECT_EQ(FileReferenceCodec::decode(FileReferenceCodec::encode(special)), special);
    // Percent-encoded characters are written decoded.
    EXPECT_EQ(FileReferenceCodec::encode({QUrl("file:///tmp/a%20b%23c")}), "/tmp/a b#c");
}

TEST(FileReferenceCodec, JsonFormEscapesLineFeedsAndSlashes)
{
    const QList<QUrl> single = urls({"/tmp/line\nbreak"});
    const QString text = FileReferenceCodec::encode(single);
    // In the raw literal \n is a backslash and a letter, so the encoded text contains no real line
    // feed and cannot be taken for the plain form's separator.
    EXPECT_EQ(text, R"(nimbra:file-paths:v1:["\/tmp\/line\nbreak"])");
    EXPECT_EQ(FileReferenceCodec::decode(text), single);

    // One path with a line feed puts the whole list in the JSON form.
    const QList<QUrl> three = urls({"/a", QString::fromUtf8("/b\n\"q\"\\ü\t"), "/c"});
    const QString mixed = FileReferenceCodec::encode(three);
    // Only the characters JSON requires and the slash are escaped; the ü stays as it is.
    EXPECT_EQ(mixed, QString::fromUtf8(R"(nimbra:file-paths:v1:["\/a","\/b\n\"q\"\\ü\t","\/c"])"));
    EXPECT_EQ(FileReferenceCodec::decode(mixed), three);
}

TEST(FileReferenceCodec, DecodesAllOrNothing)
{
    // An empty expected list means the whole text was refused: "/a\nrelative/b\n/c" has two good
    // paths, yet neither is returned. The NUL is appended as a QChar because a C string literal
    // would end at it.
    const struct {
        const char *name;
        std::optional<QString> text;
        QStringList expected;
    } cases[] = {
        {"absent", std::nullopt, {}},
        {"empty", QString(""), {}},
        {"stray line feeds ignored", QString("\n/a\n\n/b\n"), {"/a", "/b"}},
        {"carriage return kept in path", QString("/a\r\n/b"), {"/a\r", "/b"}},
        {"duplicates kept", QString("/a\n/a"), {"/a", "/a"}},
        {"relative path among absolute", QString("/a\nrelative/b\n/c"), {}},
        {"path with NUL", QString("/a\n/b") + QChar(u'\0') + QString("c"), {}},
        {"json empty array", QString("nimbra:file-paths:v1:[]"), {}},
        {"json empty string", QString(R"(nimbra:file-paths:v1:[""])"), {}},
        {"json not an array", QString(R"(nimbra:file-paths:v1:{"a":"/a"})"), {}},
        {"json with a number", QString(R"(nimbra:file-paths:v1:["/a",1])"), {}},
        {"json with a NUL escape", QString(R"(nimbra:file-paths:v1:["/a\u0000b"])"), {}},
        {"not json", QString("nimbra:file-paths:v1:/a"), {}},
        {"json relative", QString(R"(nimbra:file-paths:v1:["/a","b"])"), {}},
        {"leading slashes read as one", QString("//server/x\n///a"), {"/server/x", "/a"}},
        {"json unescaped slashes", QString(R"(nimbra:file-paths:v1:["/a/b","/c"])"), {"/a/b", "/c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // QUrl::fromLocalFile() would read "//server/x" as a host named server, which is why the
        // table expects a single leading slash for that case.
        EXPECT_EQ(FileReferenceCodec::decode(c.text), urls(c.expected));
    }
}
