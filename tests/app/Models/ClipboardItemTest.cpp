/*
 * Pins down the observable behaviour of a clipboard entry: the titles, previews and dates it
 * shows, the file URLs it yields, how it compares, how copies share storage and how its strings
 * are kept as UTF-8. Most cases describe an entry through a small struct of defaults and a builder
 * that fills in the rest, then read its getters, often after calling setters. Larger groups are
 * tables of rows run in a loop, with a scoped trace naming the failing row. Dates are judged
 * against a fake clock, so no result depends on when the tests run.
 */
#include "app/Models/ClipboardItem.h"
#include "core/Models/FileReferenceCodec.h"
#include "tests/support/FakeTime.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vanto;

// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the global
// namespace, where QString itself lives. The quotes make leading and trailing blanks visible in a
// failure message, which matters for the trimming cases.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Both the creation date given to built items and the origin for the clock offsets in the date
// test. Noon UTC is still 15 December in zones up to just under twelve hours ahead.
const QDateTime creationDate(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// An aggregate with defaults, so a test names only what it cares about. Designated initializers
// must follow the declaration order, so reordering these members breaks the callers.
struct Fields {
    ClipboardItemType type = ClipboardItemType::text;
    std::optional<QString> text = std::nullopt;
    std::optional<QString> filePath = std::nullopt;
    std::optional<QString> colorHex = std::nullopt;
    std::optional<QString> notes = std::nullopt;
    bool hidden = false;
    qint64 byteSize = 0;
};

// Draws a new id on every call, so two items made from equal fields still compare unequal. The
// hash and the creation date are fixed, and the image, source app, domain and text formats stay
// absent.
ClipboardItem make(const Fields &f)
{
    return ClipboardItem(QUuid::createUuid(), f.type, f.text, std::nullopt, QStringLiteral("hash"), creationDate,
                         f.byteSize, false, std::nullopt, std::nullopt, std::nullopt, f.filePath, f.colorHex,
                         f.notes, f.hidden, std::nullopt);
}

const QString bullets = QString(12, QChar(0x2022));

} // namespace

TEST(ClipboardItemType, RawValuesAreExactNames)
{
    // Collecting the names while iterating fixes the order of the type list as well as the
    // spelling. The lookups below the loop show that matching is case-sensitive and does not trim.
    QStringList names;
    for (ClipboardItemType type : allClipboardItemTypes()) {
        names.append(rawValue(type));
        EXPECT_EQ(clipboardItemTypeFromRawValue(rawValue(type)), type);
    }
    EXPECT_EQ(names, (QStringList{"text", "image", "link", "file", "color"}));
    EXPECT_EQ(clipboardItemTypeFromRawValue("TEXT"), std::nullopt);
    EXPECT_EQ(clipboardItemTypeFromRawValue("text "), std::nullopt);
    EXPECT_EQ(displayName(ClipboardItemType::color), "Color");
}

TEST(ClipboardItem, AssigningTextRecomputesItsPresentation)
{
    // Blank text keeps its raw length of four (two spaces, a line feed, a space) although its
    // preview is empty, and the title then falls back to the type's name.
    ClipboardItem item = make({.text = QString("  \n ")});
    EXPECT_EQ(item.previewText(), "");
    EXPECT_EQ(item.characterCount(), 4);
    EXPECT_EQ(item.displayTitle(), "Text");

    // Twelve UTF-16 units, but CR LF counts as one character: 5 + 1 + 5 = 11. In the preview the
    // same pair collapses to a single space.
    item.setTextContent(QString("Hello\r\nthere"));
    EXPECT_EQ(item.previewText(), "Hello there");
    EXPECT_EQ(item.characterCount(), 11);
    EXPECT_EQ(item.textPresentation(), ClipboardTextPresentation(QString("Hello\r\nthere")));

    // Removing the text must reset the derived preview and count too, or the item would go on
    // showing the old words.
    item.setTextContent(std::nullopt);
    EXPECT_EQ(item.previewText(), "");
    EXPECT_EQ(item.characterCount(), 0);
}

TEST(ClipboardItem, HiddenItemsShowNothingOfTheirContent)
{
    // While hidden, the title comes from the trimmed notes alone, the preview is a row of bullets
    // and the count is zero, so not even the length of the text is given away.
    ClipboardItem item = make({.text = QString("secret words"), .notes = QString("  Bank  "), .hidden = true});
    EXPECT_EQ(item.displayTitle(), "Bank");
    EXPECT_EQ(item.previewText(), bullets);
    EXPECT_EQ(item.characterCount(), 0);
    // Notes made only of white space are treated like absent notes, so the title is the generic
    // one in both cases.
    item.setUserNotes(QString(" \n "));
    EXPECT_EQ(item.displayTitle(), "Hidden Item");
    item.setUserNotes(std::nullopt);
    EXPECT_EQ(item.displayTitle(), "Hidden Item");
    // Hiding only masks the content; clearing the flag brings back the real title and count
    // without the text being set again.
    item.setIsHidden(false);
    EXPECT_EQ(item.displayTitle(), "secret words");
    EXPECT_EQ(item.characterCount(), 12);
}

TEST(ClipboardItem, DisplayTitleByType)
{
    using T = ClipboardItemType;
    // The rows differ in their fallbacks: a blank image caption gives way to the type's name, but
    // a blank link stays an empty title, and only a link with no text at all reads "Link". A file
    // item ignores its text while its paths decode; "x.pdf" is not absolute, so there the text is
    // used, blanks included.
    const struct {
        const char *name;
        Fields fields;
        QString title;
    } cases[] = {
        {"text preview", {.type = T::text, .text = QString(" a\nb ")}, "a b"},
        {"absent text", {.type = T::text}, "Text"},
        {"image caption trimmed", {.type = T::image, .text = QString(" Shot \n")}, "Shot"},
        {"image blank caption", {.type = T::image, .text = QString("  ")}, "Image"},
        {"image without caption", {.type = T::image}, "Image"},
        {"link trimmed", {.type = T::link, .text = QString(" https://a.org/x \n")}, "https://a.org/x"},
        {"blank link stays empty", {.type = T::link, .text = QString(" \n ")}, ""},
        {"link without text", {.type = T::link}, "Link"},
        {"one file", {.type = T::file, .text = QString("ignored"), .filePath = QString("/a/b/report.pdf")},
         "report.pdf"},
        {"file batch", {.type = T::file, .filePath = QString("/a/x\n/a/y")}, "2 files (x, y)"},
        {"undecodable file keeps its text untrimmed",
         {.type = T::file, .text = QString(" x.pdf "), .filePath = QString("x.pdf")},
         " x.pdf "},
        {"undecodable file without text", {.type = T::file, .filePath = QString("x.pdf")}, "File"},
        {"colour hex first", {.type = T::color, .text = QString("#abc"), .colorHex = QString("#ABC")}, "#ABC"},
        {"colour text", {.type = T::color, .text = QString("#abc")}, "#abc"},
        {"colour without either", {.type = T::color}, "Color"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(make(c.fields).displayTitle(), c.title);
    }
}

TEST(ClipboardItem, FileBatchesSummariseTheirFirstThreeNames)
{
    const auto filesItem = [](const QString &paths, qint64 size) {
        return make({.type = ClipboardItemType::file, .filePath = paths, .byteSize = size});
    };
    // Only three names are listed; the ellipsis follows the third directly and stands for the
    // remaining two. With exactly three files there is none.
    const ClipboardItem five = filesItem("/d/a\n/d/b\n/d/c\n/d/d\n/d/e", 100);
    EXPECT_TRUE(five.isFileBatch());
    EXPECT_EQ(five.fileCount(), 5);
    EXPECT_EQ(five.fileBatchSummary(), QString::fromUtf8("5 files (a, b, c…)"));
    EXPECT_EQ(five.fileName(), five.fileBatchSummary());

    // Sizes use units of 1024: 1258291 / 1048576 is just under 1.2 and rounds to it, and 245760 /
    // 1024 below is exactly 240.
    const ClipboardItem three = filesItem("/d/a\n/d/b\n/d/c", 1258291);
    EXPECT_EQ(three.fileBatchSummary(), "3 files (a, b, c)");
    EXPECT_EQ(three.fileSubtitle(), QString::fromUtf8("3 files · 1.2 MB"));

    // The extension is what follows the last dot, so "Report.final.pdf" is a PDF. A name without a
    // dot, or whose only dot comes first as in ".profile", has no extension and is labelled
    // "File".
    const ClipboardItem one = filesItem("/d/Report.final.pdf", 245760);
    EXPECT_FALSE(one.isFileBatch());
    EXPECT_EQ(one.fileName(), QString("Report.final.pdf"));
    EXPECT_EQ(one.fileSubtitle(), QString::fromUtf8("PDF · 240 KB"));
    EXPECT_EQ(filesItem("/d/README", 12).fileSubtitle(), QString::fromUtf8("File · 12 B"));
    EXPECT_EQ(filesItem("/d/.profile", 12).fileSubtitle(), QString::fromUtf8("File · 12 B"));

    // One relative path voids the whole list instead of being skipped: no count, no batch and no
    // name, though the byte size is still shown.
    const ClipboardItem broken = filesItem("/d/a\nrelative", 12);
    EXPECT_EQ(broken.fileCount(), 0);
    EXPECT_FALSE(broken.isFileBatch());
    EXPECT_EQ(broken.fileName(), std::nullopt);
    EXPECT_EQ(broken.fileSubtitle(), QString::fromUtf8("File · 12 B"));
}

TEST(ClipboardItem, FileUrlsAndPlainTextPasteByType)
{
    // Plain text pasting depends on the type and, for images, only on a non-empty path. A relative
    // path or one holding a NUL therefore yields no URL yet still allows it, while file items
    // refuse it even with valid paths.
    const struct {
        const char *name;
        Fields fields;
        QList<QUrl> urls;
        bool plainText;
    } cases[] = {
        {"image from a file", {.type = ClipboardItemType::image, .filePath = QString("/p/a b.png")},
         {QUrl::fromLocalFile("/p/a b.png")}, true},
        {"image with a relative path", {.type = ClipboardItemType::image, .filePath = QString("a.png")}, {}, true},
        {"image with an empty path", {.type = ClipboardItemType::image, .filePath = QString("")}, {}, false},
        {"image without a path", {.type = ClipboardItemType::image}, {}, false},
        {"image path with a NUL", {.type = ClipboardItemType::image, .filePath = QString("/a") + QChar(u'\0')}, {}, true},
        {"files", {.type = ClipboardItemType::file, .filePath = QString("/a\n/b")},
         {QUrl::fromLocalFile("/a"), QUrl::fromLocalFile("/b")}, false},
        {"text ignores its path", {.type = ClipboardItemType::text, .filePath = QString("/a")}, {}, true},
        {"link", {.type = ClipboardItemType::link}, {}, true},
        {"colour", {.type = ClipboardItemType::color}, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ClipboardItem item = make(c.fields);
        EXPECT_EQ(item.fileURLs(), c.urls);
        EXPECT_EQ(item.supportsPlainTextPaste(), c.plainText);
        EXPECT_FALSE(c.fields.type == ClipboardItemType::image && item.isFileBatch());
    }
}

TEST(ClipboardItem, FileListsAnswerTheUrlsOfTheirPaths)
{
    // These paths hold characters that mean something in a URL or in the stored list. "/a\nb"
    // cannot be kept in a list split at line feeds, since it would read back as "/a" and the
    // relative "b"; the encoder has to choose another form for it.
    const struct {
        const char *name;
        QStringList paths;
    } cases[] = {
        {"one file", {"/a.txt"}},
        {"spaces", {"/my files/a b.txt", "/ leading"}},
        {"non-ASCII", {"/ü/日本語.txt", "/emoji \U0001F600"}},
        {"percent signs", {"/100%/a%20b", "/%41%"}},
        {"hash and query marks", {"/a#b?c", "/;x=1"}},
        {"a line feed, kept in the other form", {"/a\nb", "/c"}},
        {"extra leading slashes", {"//net/share", "///x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The expected URLs are also the input to the encoder, so the loop proves a full round
        // trip: paths to URLs, to the stored string, and back through the item.
        QList<QUrl> expected;
        for (const QString &path : c.paths)
            expected.append(FileReferenceCodec::fileURL(path));
        const ClipboardItem item =
            make({.type = ClipboardItemType::file, .filePath = FileReferenceCodec::encode(expected)});
        EXPECT_EQ(item.fileURLs(), expected);
        EXPECT_EQ(item.fileURLs(), FileReferenceCodec::decode(item.filePath()));
        EXPECT_EQ(item.fileCount(), expected.size());
    }
    // A list with one path that is not absolute is no list.
    const ClipboardItem invalid = make({.type = ClipboardItemType::file, .filePath = QString("/a\nb")});
    EXPECT_EQ(invalid.fileCount(), 0);
    EXPECT_EQ(invalid.fileURLs(), QList<QUrl>());
}

TEST(ClipboardItem, FormattedDateAtItsThresholds)
{
    test::FakeTime time(creationDate);
    const ClipboardItem item = make({});
    // Rows sit on both sides of each switch, and units are cut, not rounded: 59900 ms is "59s ago"
    // and 3599000 ms is "59m ago". From 24 hours on, the creation date is shown. A clock running
    // behind the creation date gives "Just now".
    const struct {
        qint64 elapsedMs;
        QString text;
    } cases[] = {
        {-5000, "Just now"},        {0, "Just now"},           {29900, "Just now"},
        {30000, "30s ago"},         {59900, "59s ago"},        {60000, "1m ago"},
        {3599000, "59m ago"},       {3600000, "1h ago"},       {86399000, "23h ago"},
        {86400000, "12/15/26"},     {86400000LL * 21, "12/15/26"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elapsedMs);
        time.setNow(creationDate.addMSecs(c.elapsedMs));
        EXPECT_EQ(item.formattedDate(time), c.text);
    }

    // Day and month carry no leading zero, and the date shown is that of creation, not the
    // clock's.
    ClipboardItem january = make({});
    january.setCreatedAt(QDateTime(QDate(2027, 1, 5), QTime(12, 0), Qt::UTC));
    time.setNow(QDateTime(QDate(2027, 2, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(january.formattedDate(time), "1/5/27");
}

TEST(ClipboardItem, EqualityComparesEveryField)
{
    const ClipboardItem item = make({.text = QString("same")});
    ClipboardItem copy = item;
    EXPECT_EQ(copy, item);
    // Same text, but the builder gave it another id, which is enough to make it unequal.
    EXPECT_NE(make({.text = QString("same")}), item);

    copy.setUserNotes(QString("note"));
    EXPECT_NE(copy, item);
    // Starting again from the original isolates the next change; otherwise the earlier difference
    // would hide a field that equality ignores.
    copy = item;
    copy.setIsPinned(true);
    EXPECT_NE(copy, item);
    copy = item;
    // An empty set of formats is not the same as no set at all, which is what the builder passes.
    copy.setTextFormats(ClipboardTextFormats());
    EXPECT_NE(copy, item);
    copy = item;
    copy.setCreatedAt(item.createdAt().addMSecs(1));
    EXPECT_NE(copy, item);
}

TEST(ClipboardItem, CopiesShareOneBodyUntilOneIsChanged)
{
    const QUuid id = QUuid::createUuid();
    // Reuses one id, unlike the shared builder, so that two separate constructions can be equal.
    // Nearly every field is filled, giving the setters below a value to replace.
    const auto build = [&id] {
        return ClipboardItem(id, ClipboardItemType::file, QString("text"), QString("image"), QString("hash"),
                             creationDate, 7, false, QString("bundle"), QString("app"), QString("domain"),
                             QString("/a b/ü%20.txt"), QString("#fff"), QString("notes"), false, std::nullopt);
    };
    const ClipboardItem item = build();
    // Built apart, so equal by their fields alone.
    const ClipboardItem twin = build();
    EXPECT_EQ(twin, item);
    // The getter returns a reference into the item's body, so comparing addresses tells whether
    // two items share that body. Equal values alone do not make them share.
    EXPECT_NE(&twin.contentHash(), &item.contentHash());

    const ClipboardItem shared = item;
    EXPECT_EQ(&shared.id(), &item.id());
    EXPECT_EQ(&shared.contentHash(), &item.contentHash());

    // Each change must produce a value different from the built one, because the loop expects
    // inequality afterwards. A new setter needs a row here to have its detaching covered.
    const struct {
        const char *name;
        std::function<void(ClipboardItem &)> change;
    } setters[] = {
        {"text", [](ClipboardItem &i) { i.setTextContent(QString("other")); }},
        {"no text", [](ClipboardItem &i) { i.clearText(); }},
        {"image", [](ClipboardItem &i) { i.setImageID(std::nullopt); }},
        {"hash", [](ClipboardItem &i) { i.setContentHash(QString("other")); }},
        {"date", [](ClipboardItem &i) { i.setCreatedAt(creationDate.addDays(1)); }},
        {"size", [](ClipboardItem &i) { i.setByteSize(8); }},
        {"pinned", [](ClipboardItem &i) { i.setIsPinned(true); }},
        {"bundle", [](ClipboardItem &i) { i.setSourceAppBundleId(QString("other")); }},
        {"app", [](ClipboardItem &i) { i.setSourceAppName(QString("other")); }},
        {"domain", [](ClipboardItem &i) { i.setUrlDomain(QString("other")); }},
        {"files", [](ClipboardItem &i) { i.setFilePath(QString("/other")); }},
        {"colour", [](ClipboardItem &i) { i.setColorHex(QString("#000")); }},
        {"notes", [](ClipboardItem &i) { i.setUserNotes(QString("other")); }},
        {"hidden", [](ClipboardItem &i) { i.setIsHidden(true); }},
        {"formats", [](ClipboardItem &i) { i.setTextFormats(ClipboardTextFormats()); }},
    };
    for (const auto &s : setters) {
        SCOPED_TRACE(s.name);
        // The copy shares its body until the setter runs and must then own another one. The
        // original has to stay equal to its twin, keep its URLs and go on sharing with the
        // untouched copy.
        ClipboardItem copy = item;
        s.change(copy);
        EXPECT_NE(copy, item);
        EXPECT_NE(&copy.id(), &item.id());
        EXPECT_EQ(item, twin);
        EXPECT_EQ(item.fileURLs(), QList<QUrl>{QUrl::fromLocalFile("/a b/ü%20.txt")});
        EXPECT_EQ(&shared.id(), &item.id());
    }
}

TEST(ClipboardTextFormats, CountsPresentBuffers)
{
    EXPECT_TRUE(ClipboardTextFormats().isEmpty());
    // A buffer that is present but has no bytes still counts as a format, so emptiness depends on
    // presence and not on the byte count.
    const ClipboardTextFormats emptyHtml(std::nullopt, QByteArray(), std::nullopt);
    EXPECT_FALSE(emptyHtml.isEmpty());
    EXPECT_EQ(emptyHtml.byteCount(), 0);
    EXPECT_NE(emptyHtml, ClipboardTextFormats());
    // 3 + 3 + 5 bytes make 11. The last comparison changes one byte and keeps the lengths, so
    // equality has to look at the contents.
    const ClipboardTextFormats all(QByteArray("rtf"), QByteArray("<p>"), QByteArray("rtfd!"));
    EXPECT_EQ(all.byteCount(), 11);
    EXPECT_EQ(all, ClipboardTextFormats(QByteArray("rtf"), QByteArray("<p>"), QByteArray("rtfd!")));
    EXPECT_NE(all, ClipboardTextFormats(QByteArray("rtf"), QByteArray("<p>"), QByteArray("rtfd?")));
}

TEST(ClipboardItem, TextAndFileReferenceAreStoredAsUtf8AndReadBackUnchanged)
{
    // A QString may hold half of a surrogate pair, for which strict UTF-8 has no form. The storage
    // writes it as a three-byte sequence, 0xD800 as ED A0 80 and 0xDFFF as ED BF BF, so that it
    // reads back unchanged.
    const QString loneHigh(QChar(0xD800));
    const QString loneLow(QChar(0xDFFF));
    // The row with a NUL passes its length because a plain literal would end at the zero byte.
    // Some literals are split, as in "\x9F" "e", since a hex escape would otherwise swallow the
    // following letter. A proper pair becomes four bytes, while a lone half beside it keeps three.
    const struct {
        const char *name;
        QString text;
        QByteArray stored;
    } cases[] = {
        {"empty", QString(), QByteArray()},
        {"ASCII", QStringLiteral("plain text\n"), "plain text\n"},
        {"NUL inside", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QByteArray("a\0b", 3)},
        {"leading U+FEFF is text, not a byte-order mark", QString(2, QChar(0xFEFF)) + QStringLiteral("x"),
         "\xEF\xBB\xBF\xEF\xBB\xBFx"},
        {"U+FEFF after a lone surrogate", QString(QChar(0xDC00)) + QChar(0xFEFF), "\xED\xB0\x80\xEF\xBB\xBF"},
        {"two-byte letters", QString::fromUtf8("Grüße"), "Gr\xC3\xBC\xC3\x9F" "e"},
        {"last code point before the surrogates", QString(QChar(0xD7FF)), "\xED\x9F\xBF"},
        {"first code point after them", QString(QChar(0xE000)), "\xEE\x80\x80"},
        {"replacement character", QString(QChar(0xFFFD)), "\xEF\xBF\xBD"},
        {"emoji", QString::fromUtf8("go 🚀"), "go \xF0\x9F\x9A\x80"},
        {"lone high surrogate at the end", QStringLiteral("ab") + loneHigh, "ab\xED\xA0\x80"},
        {"lone low surrogate at the start", loneLow + QStringLiteral("ab"), "\xED\xBF\xBF" "ab"},
        {"low before high is no pair", loneLow + loneHigh, "\xED\xBF\xBF\xED\xA0\x80"},
        {"lone surrogates beside a pair and text",
         QString::fromUtf8("é") + loneHigh + QString::fromUtf8("🚀x") + loneLow,
         "\xC3\xA9\xED\xA0\x80\xF0\x9F\x9A\x80x\xED\xBF\xBF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ClipboardItem item = make({.text = c.text});
        // Even the empty row must yield a value, because empty text is not absent text. The
        // assertion also ends the test before the optional is dereferenced.
        ASSERT_TRUE(item.textContentUtf8());
        EXPECT_EQ(item.textContentUtf8()->toHex(' '), c.stored.toHex(' '));
        // Held in a buffer of its own size: the point of keeping UTF-8 is the memory.
        EXPECT_EQ(item.textContentUtf8()->capacity(), item.textContentUtf8()->size());
        const std::optional<QString> read = item.textContent();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->size(), c.text.size());
        EXPECT_EQ(*read, c.text);
        EXPECT_EQ(item.textPresentation(), ClipboardTextPresentation(c.text));

        // Writing back what was read must give an equal item, which would fail if either direction
        // lost or altered a unit.
        ClipboardItem reassigned = item;
        reassigned.setTextContent(item.textContent());
        EXPECT_EQ(reassigned, item);

        // The file reference is stored the same way as the text, and its string comes back intact
        // even when it is no valid list of paths.
        const ClipboardItem files = make({.type = ClipboardItemType::file, .filePath = c.text});
        ASSERT_TRUE(files.filePathUtf8());
        EXPECT_EQ(files.filePathUtf8()->toHex(' '), c.stored.toHex(' '));
        EXPECT_EQ(files.filePathUtf8()->capacity(), files.filePathUtf8()->size());
        EXPECT_EQ(files.filePath(), c.text);
    }

    ClipboardItem item = make({.text = QString::fromUtf8("naïve")});
    item.setTextContent(std::nullopt);
    EXPECT_FALSE(item.textContentUtf8());
    EXPECT_FALSE(item.textContent());
    EXPECT_FALSE(make({}).textContentUtf8());
    // Set first and then removed, so the check covers dropping a stored value and not merely a
    // field that was never filled.
    item.setFilePath(QStringLiteral("/a"));
    item.setFilePath(std::nullopt);
    EXPECT_FALSE(item.filePathUtf8());
    EXPECT_FALSE(item.filePath());
}

TEST(ClipboardItem, EqualityComparesTheStoredText)
{
    ClipboardItem item = make({.text = QStringLiteral("a") + QChar(0xD800)});
    ClipboardItem other = item;
    EXPECT_EQ(other, item);
    // A lone surrogate is not the replacement character a lossy conversion would make of it.
    other.setTextContent(QStringLiteral("a") + QChar(0xFFFD));
    EXPECT_NE(other, item);
    // The two lone halves differ only in their lowest bit, so they must not be folded into one
    // common substitute.
    other.setTextContent(QStringLiteral("a") + QChar(0xD801));
    EXPECT_NE(other, item);
    other.setTextContent(std::nullopt);
    EXPECT_NE(other, item);
    other.setTextContent(QStringLiteral("a") + QChar(0xD800));
    EXPECT_EQ(other, item);
    // Empty and absent text give the same preview and count, so only the stored value can tell
    // these two items apart.
    item.setTextContent(QString());
    other.setTextContent(std::nullopt);
    EXPECT_NE(other, item);
}
