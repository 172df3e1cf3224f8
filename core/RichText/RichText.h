#pragma once

#include <QImage>
#include <QList>
#include <QRgb>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vanto {

// A rich text as plain values: safe to build on any thread and to compare, and turned into a
// QTextDocument on the GUI thread (RichTextDocument). Paragraphs end with '\n', line breaks
// are U+2028 and every image stands at a U+FFFC of its own.
struct RichTextCharFormat {
    enum class VerticalAlignment { normal, superscript, subscript };

    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    VerticalAlignment verticalAlignment = VerticalAlignment::normal;
    int halfPoints = 0;          // 0: no size of its own
    QString fontFamily;          // empty: no font of its own
    std::optional<QRgb> foreground;
    std::optional<QRgb> background;

    friend bool operator==(const RichTextCharFormat &, const RichTextCharFormat &) = default;
};

struct RichTextParagraphFormat {
    enum class Alignment { left, center, right, justify };

    Alignment alignment = Alignment::left;
    // In twentieths of a point, as RTF writes them.
    int leftIndent = 0;
    int rightIndent = 0;
    int firstLineIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;

    friend bool operator==(const RichTextParagraphFormat &, const RichTextParagraphFormat &) = default;
};

struct RichTextCharRun {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype format = 0; // index into RichText::charFormats

    friend bool operator==(const RichTextCharRun &, const RichTextCharRun &) = default;
};

struct RichTextParagraphRun {
    qsizetype start = 0;
    qsizetype length = 0; // includes the closing '\n' when there is one
    RichTextParagraphFormat format;

    friend bool operator==(const RichTextParagraphRun &, const RichTextParagraphRun &) = default;
};

struct RichTextImage {
    qsizetype position = 0; // of its U+FFFC
    QImage image;
    QSizeF displaySize;     // in points; empty means the image's own size

    friend bool operator==(const RichTextImage &, const RichTextImage &) = default;
};

struct RichText {
    static constexpr QChar lineBreak = QChar(0x2028);
    static constexpr QChar objectReplacement = QChar(0xFFFC);

    QString text;
    QList<RichTextCharFormat> charFormats;     // each distinct format once
    QList<RichTextCharRun> charRuns;           // cover `text` in order, without gaps
    QList<RichTextParagraphRun> paragraphRuns; // cover `text` in order, without gaps
    QList<RichTextImage> images;               // by position

    // Appends text with the given character format; '\n' ends the open paragraph, and new
    // paragraphs take the default paragraph format.
    void append(QStringView added, const RichTextCharFormat &format = {});
    // The first `length` UTF-16 units with their runs and images.
    RichText left(qsizetype length) const;

    const RichTextCharFormat &formatOf(const RichTextCharRun &run) const { return charFormats.at(run.format); }

    friend bool operator==(const RichText &, const RichText &) = default;
};

} // namespace vanto

// Their members move by plain copies of bytes, which keeps long lists of runs cheap to grow.
Q_DECLARE_TYPEINFO(vanto::RichTextCharFormat, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(vanto::RichTextParagraphFormat, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(vanto::RichTextCharRun, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(vanto::RichTextParagraphRun, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(vanto::RichTextImage, Q_RELOCATABLE_TYPE);
