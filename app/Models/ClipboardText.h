#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vanto {

// A text as the history keeps it: UTF-8, except that a lone surrogate, which UTF-8 cannot
// express, is kept as the three-byte form of its code unit, so that decoding gives back exactly
// the text encoded. Text read from the clipboard stays in the bytes it arrived in: no UTF-16
// copy is made to keep, hash or measure it.
class ClipboardText {
public:
    ClipboardText() = default;
    ClipboardText(const QString &text)
        : m_bytes(encode(text))
    {
    }
    ClipboardText(QStringView text)
        : m_bytes(encode(text))
    {
    }
    // Read as QString reads a literal (UTF-8).
    ClipboardText(const char *utf8)
        : ClipboardText(QString::fromUtf8(utf8))
    {
    }

    // Bytes from another client. Valid UTF-8 is kept as it is (shared, not copied); anything
    // else reads as QString::fromUtf8 reads it: a malformed sequence becomes U+FFFD and a
    // leading byte-order mark is dropped.
    static ClipboardText fromUtf8(const QByteArray &bytes);
    // Bytes already in the kept form (from ClipboardText::utf8() or a stored item).
    static ClipboardText fromStored(const QByteArray &bytes);

    const QByteArray &utf8() const { return m_bytes; }
    qsizetype byteSize() const { return m_bytes.size(); }
    QString toString() const { return decode(m_bytes); }

    // Byte offsets of the text without the white space and line breaks QString::trimmed takes
    // off both ends; begin == end for a blank text.
    struct Range {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    Range trimmedRange() const { return trimmedRange(m_bytes); }
    bool isBlank() const;
    // The text trimmed as QString::trimmed would, decoding only that part.
    QString trimmed() const;

    friend bool operator==(const ClipboardText &, const ClipboardText &) = default;

    // The kept form of a text, in a buffer of exactly its size, and back.
    static QByteArray encode(QStringView text);
    static QString decode(QByteArrayView bytes);
    // Bytes decode() has read in this process: a long text takes a while to decode, so views
    // share one decoded copy, and tests check that they do.
    static qint64 decodedBytes();
    // Bytes the kept form of a text takes (a lone surrogate three).
    static qsizetype encodedLength(QStringView text);
    static Range trimmedRange(QByteArrayView bytes);

    // Reads the scalar starting at `bytes[index]` of kept bytes (a lone surrogate is its own
    // scalar) and its length in bytes; the length of the scalar that ends at `end`.
    static char32_t scalarAt(QByteArrayView bytes, qsizetype index, qsizetype *length);
    static qsizetype lengthBefore(QByteArrayView bytes, qsizetype end);
    // The white-space-and-newline set QString::trimmed takes off.
    static bool isTrimmedScalar(char32_t scalar);

private:
    QByteArray m_bytes;
};

} // namespace vanto
