#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vanto::test {

// One hostile copy as the clipboard offers it: plain text, text with an HTML or RTF form, or a
// list of file paths (which need not exist).
struct HostileContent {
    enum class Kind { text, html, rtf, files };
    QString name;
    Kind kind = Kind::text;
    QString text;
    QByteArray rich;    // the HTML or RTF bytes
    QStringList paths;  // absolute paths, for a file list
    // A word that occurs in the text, to find.
    QString needle;

    // The byte size of what was offered.
    qint64 byteSize() const;
};

// Hostile copies (megabyte lines, deep JSON, mark floods, FIFOs), generated at `scale` of their full size
// (1: full size, 20 MB for the longest; 0.01 for a quick replay). Nesting depths and counts
// scale too, never below a handful. `specialFolder` receives a FIFO for the file list that
// names special files (with /dev/zero and /dev/urandom).
QList<HostileContent> hostileContentCorpus(double scale, const QString &specialFolder);

// An ordinary text of about `bytes` bytes in lines of prose: the reference beside the corpus.
HostileContent plainTextReference(qint64 bytes);

} // namespace vanto::test
