/*
 * Pins the exact bytes that go into the content hashes of a clipboard item, by hashing hand-built
 * input with Qt's own SHA-256 and comparing. Plain text and images are hashed as their bare bytes,
 * formatted text as a sequence of length-framed components. The remaining tests compare hashes
 * with each other, to show which differences in content must keep two items apart and which ways
 * of building the same text must not.
 */
#include "app/Models/ClipboardItem.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST(ContentHash, TextHashIsLowerCaseSha256OfUtf8)
{
    // A null string counts as zero bytes, so this is the SHA-256 of empty input.
    EXPECT_EQ(ClipboardItem::computeTextHash(QString()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const QString text = QString::fromUtf8("Grüße 👋");
    const QString hash = ClipboardItem::computeTextHash(text);
    EXPECT_EQ(hash, sha256(text.toUtf8()));
    EXPECT_EQ(hash.size(), 64);
    EXPECT_EQ(hash, hash.toLower());
    EXPECT_EQ(ClipboardItem::computeImageHash(QByteArray("\x89PNG", 4)), sha256(QByteArray("\x89PNG", 4)));
    // Many blocks, and a length that fills none.
    const QByteArray large = QByteArray("0123456789abcdef\xc3\xa9").repeated(60000) + "tail";
    // The 18-byte unit repeated 60,000 times gives 1,080,000 bytes, exactly 16,875 blocks of 64,
    // so the tail leaves four bytes in a last partial block.
    EXPECT_EQ(ClipboardItem::computeTextHash(QString::fromUtf8(large)), sha256(large));
    EXPECT_EQ(ClipboardItem::computeImageHash(large), sha256(large));
}

// Texts that differ only in lone surrogates: toUtf8() turns each into '?', and the two became
// one entry. The hash goes over the bytes the item keeps.
TEST(ContentHash, TextsWithDifferentLoneSurrogatesHashApart)
{
    const QString high = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const QString low = QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b");
    ASSERT_EQ(high.toUtf8(), low.toUtf8());
    EXPECT_NE(ClipboardItem::computeTextHash(high), ClipboardItem::computeTextHash(low));
    EXPECT_NE(ClipboardItem::computeFormattedTextHash(high, {}), ClipboardItem::computeFormattedTextHash(low, {}));
    EXPECT_NE(ClipboardItem::computeTextHash(high), ClipboardItem::computeTextHash(QStringLiteral("a?b")));
    // U+D800 is hashed as the three bytes ED A0 80. The literal is split because b is a hex digit
    // and would otherwise be read as part of the escape before it.
    EXPECT_EQ(ClipboardItem::computeTextHash(high), sha256(QByteArray("a\xED\xA0\x80" "b")));
}

TEST(ContentHash, FormattedHashFramesEachComponentByItsLength)
{
    // The text comes first as length, colon and bytes; each of the three absent formats then adds
    // -1: and no bytes.
    EXPECT_EQ(ClipboardItem::computeFormattedTextHash("abc", {}), sha256("3:abc-1:-1:-1:"));
    const QByteArray html = "<b>x</b>";
    EXPECT_EQ(ClipboardItem::computeFormattedTextHash("abc", {std::nullopt, html.left(5), std::nullopt}),
              sha256("3:abc-1:5:" + html.left(5) + "-1:"));
}

TEST(ContentHash, DistinguishesWhatAPlainConcatenationWouldNot)
{
    const QString plain = ClipboardItem::computeTextHash("abc");
    const QString richWithoutFormats = ClipboardItem::computeFormattedTextHash("abc", {});
    EXPECT_NE(plain, richWithoutFormats);

    const QString absentRtf = ClipboardItem::computeFormattedTextHash("abc", {});
    const QString emptyRtf = ClipboardItem::computeFormattedTextHash("abc", {QByteArray(""), std::nullopt, std::nullopt});
    EXPECT_NE(absentRtf, emptyRtf);

    // Framed by length, these are 2:ab1:c and 3:abc0: before the absent parts; joined without
    // lengths, both would be abc.
    const QString movedBytes =
        ClipboardItem::computeFormattedTextHash("ab", {QByteArray("c"), std::nullopt, std::nullopt});
    const QString kept = ClipboardItem::computeFormattedTextHash("abc", {QByteArray(""), std::nullopt, std::nullopt});
    EXPECT_NE(movedBytes, kept);

    // Precomposed é against e with a combining acute: no normalization.
    EXPECT_NE(ClipboardItem::computeTextHash(QString::fromUtf8("\u00e9")),
              ClipboardItem::computeTextHash(QString::fromUtf8("e\u0301")));
}

TEST(ContentHash, TextFromClipboardBytesHashesAsTheSameTextAssigned)
{
    const QByteArray cases[] = {"plain", "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x91\x8b", "bad \xff byte", "\xef\xbb\xbf" "bom"};
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        // Decoding replaces the bad byte and drops the byte-order mark, so for the last two cases
        // the hash must follow the decoded text and not the raw bytes.
        const QString string = QString::fromUtf8(bytes);
        const ClipboardText captured = ClipboardText::fromUtf8(bytes);
        EXPECT_EQ(ClipboardItem::computeTextHash(captured), ClipboardItem::computeTextHash(string));
        EXPECT_EQ(ClipboardItem::computeFormattedTextHash(captured, {std::nullopt, QByteArray("<i>"), std::nullopt}),
                  ClipboardItem::computeFormattedTextHash(string, {std::nullopt, QByteArray("<i>"), std::nullopt}));
    }
}
