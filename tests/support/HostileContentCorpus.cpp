/*
 * Builds clipboard contents that are huge, deeply nested or made of special files, each with a
 * word to search for. hostileContentCorpus() scales the sizes through one helper, has the
 * generators write the text, JSON or RTF, and collects the entries in a fixed order. Their names
 * state the full size whatever the scale. The last entry touches the disk, as it makes a FIFO in
 * the caller's folder.
 */
#include "tests/support/HostileContentCorpus.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>

namespace vanto::test {

namespace {

// Cuts off the fraction, then applies the floor: 910000 at scale 0.01 gives 9100, while at
// 0.000001 it gives 0.91, cut to 0 and raised to 8.
qint64 corpusScaled(double scale, qint64 full, qint64 floor = 8)
{
    return std::max<qint64>(floor, qint64(double(full) * scale));
}

// Leaves `kind` at text, so the HTML, RTF and file entries set theirs afterwards.
HostileContent corpusText(const char *name, QString text, QString needle)
{
    HostileContent content;
    content.name = QString::fromLatin1(name);
    content.text = std::move(text);
    content.needle = std::move(needle);
    return content;
}

// Repeats `unit` until the result holds at least `bytes` bytes.
QString corpusRepeated(const QString &unit, qint64 bytes)
{
    // Counts in UTF-8 and rounds up to whole units: a 10-byte unit for 95 bytes is repeated (95 +
    // 9) / 10 = 10 times. The minimum of 1 keeps an empty unit from dividing by zero.
    const qint64 unitBytes = std::max<qint64>(1, unit.toUtf8().size());
    return unit.repeated(int(std::max<qint64>(1, (bytes + unitBytes - 1) / unitBytes)));
}

QString nestedJsonArray(qint64 depth)
{
    return QString(int(depth), u'[') + QStringLiteral("1") + QString(int(depth), u']');
}

// Each level is the value of the one around it: depth 2 gives {"a":{"a":1}}.
QString nestedJsonObject(qint64 depth)
{
    return QStringLiteral("{\"a\":").repeated(int(depth)) + QStringLiteral("1") + QString(int(depth), u'}');
}

QString minifiedJson(qint64 bytes)
{
    QString json = QStringLiteral("[");
    int i = 0;
    // Characters equal bytes here because the text is ASCII. The size is checked between objects,
    // so the last one may run past `bytes`.
    while (json.size() < bytes) {
        if (i)
            json += u',';
        json += QStringLiteral("{\"id\":%1,\"name\":\"item %1\",\"tags\":[\"a\",\"b\"],\"ok\":true,\"v\":%2}")
                    .arg(i)
                    .arg(i * 0.5);
        ++i;
    }
    return json + u']';
}

// Half the table entries name fonts, half colours; then paragraphs (a few at least) that use
// them, up to `bytes`.
QByteArray largeRtf(qint64 tableEntries, qint64 bytes)
{
    // At least 1, because the paragraphs below take their number modulo `half`.
    const qint64 half = std::max<qint64>(1, tableEntries / 2);
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (qint64 i = 0; i < half; ++i)
        rtf += "{\\f" + QByteArray::number(i) + ";}";
    rtf += "}{\\colortbl;";
    for (qint64 i = 0; i < half; ++i)
        rtf += "\\red" + QByteArray::number(i % 256) + ";";
    rtf += "}\n";
    // Eight paragraphs follow even when the tables alone are larger than `bytes`.
    for (qint64 paragraph = 0; rtf.size() < bytes || paragraph < 8; ++paragraph) {
        // The colour table opens with an empty entry, so the named colours count from 1 and the
        // fonts from 0: with `half` at 4, paragraph 5 uses font 1 and colour 2.
        rtf += "\\pard\\f" + QByteArray::number(paragraph % half) + "\\cf" + QByteArray::number(1 + paragraph % half)
               + " Paragraph " + QByteArray::number(paragraph) + " of a realistic letter, {\\b bold} and {\\i italic}.\\par\n";
    }
    return rtf + "}";
}

} // namespace

// Adds the plain and the rich form together, and one extra byte for each path: two 5-byte paths
// count 12.
qint64 HostileContent::byteSize() const
{
    qint64 size = text.toUtf8().size() + rich.size();
    for (const QString &path : paths)
        size += path.toUtf8().size() + 1;
    return size;
}

QList<HostileContent> hostileContentCorpus(double scale, const QString &specialFolder)
{
    QList<HostileContent> corpus;
    corpus << corpusText("one 20 MB line", corpusRepeated(QStringLiteral("abcdefghij"), corpusScaled(scale, 20000000)),
                         QStringLiteral("hij"));

    HostileContent html = corpusText("nested div HTML 10 MB", QStringLiteral("deep"), QStringLiteral("deep"));
    html.kind = HostileContent::Kind::html;
    // A level takes 11 bytes, five to open and six to close, so 910,000 levels make about 10 MB.
    const qint64 divs = corpusScaled(scale, 910000);
    html.rich = "<html><body>" + QByteArray("<div>").repeated(int(divs)) + "deep"
                + QByteArray("</div>").repeated(int(divs)) + "</body></html>";
    corpus << html;

    corpus << corpusText("minified JSON 5 MB", minifiedJson(corpusScaled(scale, 5000000)), QStringLiteral("name"));
    corpus << corpusText("JSON array 500,000 deep", nestedJsonArray(corpusScaled(scale, 500000)), QStringLiteral("1"));
    corpus << corpusText("JSON object 100,000 deep", nestedJsonObject(corpusScaled(scale, 100000)), QStringLiteral("a"));
    corpus << corpusText("400,000 combining marks on one letter",
                         QStringLiteral("a") + QString(int(corpusScaled(scale, 400000)), QChar(0x0301)), QStringLiteral("a"));
    corpus << corpusText("1 MB of hex-colour-like text", corpusRepeated(QStringLiteral("#a1b2c3 #fff "), corpusScaled(scale, 1000000)),
                         QStringLiteral("fff"));
    corpus << corpusText("long rgb() text",
                         corpusRepeated(QStringLiteral("rgb(12, 34, 56) rgba(1,2,3,0.5) "), corpusScaled(scale, 1000000)),
                         QStringLiteral("rgb"));
    corpus << corpusText("200 KB SQL, XML and quote soup",
                         corpusRepeated(QStringLiteral("SELECT * FROM t WHERE a = '<x y=\"1\">' AND b = \"'\" -- ` \n"),
                                        corpusScaled(scale, 200000)),
                         QStringLiteral("SELECT"));
    corpus << corpusText("200 KB of unterminated quotes", corpusRepeated(QStringLiteral("\"a '`b "), corpusScaled(scale, 200000)),
                         QStringLiteral("b"));

    HostileContent files = corpusText("100,000-path file list", QString(), QStringLiteral("file"));
    files.kind = HostileContent::Kind::files;
    for (qint64 i = 0, count = corpusScaled(scale, 100000); i < count; ++i)
        files.paths << QStringLiteral("/nonexistent/folder %1/file-%2.txt").arg(i % 97).arg(i);
    corpus << files;

    HostileContent rtf = corpusText("RTF 8 MB with 1 M-entry font and colour tables", QString(), QStringLiteral("Paragraph"));
    rtf.kind = HostileContent::Kind::rtf;
    rtf.rich = largeRtf(corpusScaled(scale, 1000000), corpusScaled(scale, 8000000));
    // Counting the paragraph ends gives the plain text one line for each RTF paragraph, however
    // many the size called for. The "\pard" at a paragraph's start does not match.
    const qint64 paragraphs = rtf.rich.count("\\par\n");
    for (qint64 i = 0; i < paragraphs; ++i)
        rtf.text += QStringLiteral("Paragraph %1 of a realistic letter, bold and italic.\n").arg(i);
    corpus << rtf;

    HostileContent special = corpusText("file list of special files", QString(), QStringLiteral("zero"));
    special.kind = HostileContent::Kind::files;
    const QString fifo = specialFolder + QStringLiteral("/pipe");
    // mkfifo() fails on a path that exists, so a pipe left by an earlier run goes first. Nothing
    // here opens the pipe for writing, so a blocking open for reading would wait.
    QFile::remove(fifo);
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    // Neither device ever reaches an end of file, so a reader has to set its own limit.
    special.paths = {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom")};
    corpus << special;
    return corpus;
}

// Made of whole lines, so it may exceed `bytes` by less than one line.
HostileContent plainTextReference(qint64 bytes)
{
    return corpusText("1 MB plain-text reference",
                      corpusRepeated(QStringLiteral("The quick brown fox jumps over the lazy dog, line after line.\n"),
                                     bytes),
                      QStringLiteral("fox"));
}

} // namespace vanto::test
