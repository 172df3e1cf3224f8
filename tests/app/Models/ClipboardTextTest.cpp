/*
 * Checks that a text taken from UTF-8 bytes and the same text built from a QString compare equal
 * and convert back alike. Valid bytes given to fromUtf8() are shared as they came, while malformed
 * ones or a leading byte-order mark must give the text QString::fromUtf8() gives. Trimming and
 * blankness are measured against QString::trimmed().
 */
#include "app/Models/ClipboardText.h"

#include <gtest/gtest.h>

using namespace vanto;

TEST(ClipboardText, KeepsValidUtf8FromAClientAsItArrived)
{
    // The explicit 16 keeps the NUL inside the array; without it the literal would end after 11
    // bytes.
    const QByteArray bytes = QByteArray("caf\xc3\xa9 \xf0\x9f\x91\x8d \0 end", 16);
    const ClipboardText text = ClipboardText::fromUtf8(bytes);
    EXPECT_EQ(text.utf8().constData(), bytes.constData()); // shared, not copied
    EXPECT_EQ(text.toString(), QString::fromUtf8(bytes));
    EXPECT_EQ(text, ClipboardText(QString::fromUtf8(bytes)));
}

TEST(ClipboardText, ReadsOtherBytesFromAClientAsQtReadsThem)
{
    const QByteArray cases[] = {
        "\xff",                 // never a UTF-8 byte
        "a\xc3",                // cut short
        "\xc0\xaf",             // overlong
        "x\xed\xa0\x80y",       // an encoded surrogate
        "\xf4\x90\x80\x80",     // beyond U+10FFFF
        "\xef\xbb\xbf" "abc",   // a leading byte-order mark
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString expected = QString::fromUtf8(bytes);
        const ClipboardText text = ClipboardText::fromUtf8(bytes);
        EXPECT_EQ(text.toString(), expected);
        EXPECT_EQ(text, ClipboardText(expected));
    }
}

TEST(ClipboardText, KeepsALoneSurrogate)
{
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDC4D);
    const ClipboardText text(lone);
    // The letters take one byte each and the surrogates three each: 1 + 3 + 1 + 3 = 8. The b
    // between the halves keeps them from joining into one four-byte character.
    EXPECT_EQ(text.byteSize(), 8);
    EXPECT_EQ(text.toString(), lone);
    EXPECT_NE(text, ClipboardText(QStringLiteral("a?b?")));
}

TEST(ClipboardText, TrimsAsQStringTrims)
{
    const QString cases[] = {
        "", "  \n\t ", "abc", " \r\nabc\r\n ", QString::fromUtf8("\u00a0\u3000x y\u2028\u0085"),
        QString::fromUtf8("\u200bx\u200b"), // a zero-width space is no white space
        QStringLiteral("\n") + QChar(0xDC00) + QStringLiteral(" "),
    };
    for (const QString &string : cases) {
        SCOPED_TRACE(string.toStdString());
        const ClipboardText text(string);
        EXPECT_EQ(text.trimmed(), string.trimmed());
        EXPECT_EQ(text.isBlank(), string.trimmed().isEmpty());
    }
}
