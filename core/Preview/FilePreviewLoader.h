#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace vanto {

// What the file preview shows for one file, read off the GUI thread.
struct FilePreviewContent {
    enum class Kind { unavailable, text, image, card };

    Kind kind = Kind::unavailable;
    // text: the head of the file, decoded as UTF-8
    QString text;
    bool truncated = false;
    // image: the first frame, scaled to the view
    QImage image;
    // card (every kind fills the name)
    QString name;
    QString typeName;
    QString iconName;
    QString genericIconName;
    qint64 size = -1; // none for folders and special files
    QDateTime modified;
    bool folder = false;
    int entries = -1; // folders: entries counted, up to the cap
    bool moreEntries = false;
};

namespace FilePreviewLoader {

// Text-like files show at most this many bytes, as source.
inline constexpr qint64 textByteLimit = 256 * 1024;
// A folder's entries are counted up to this many.
inline constexpr int folderEntryLimit = 1000;

// Answers true once nobody waits for the load any more (its view went, or the program ends).
using Abandoned = std::function<bool()>;

// Reads what to show for the file at the path. Only regular files are opened (FIFOs, devices and
// sockets never are); images are scaled to fit `pixelSize`. Blocking: call it off the GUI thread.
// `abandoned` is asked before each step that reads or uses the process's shared type and image
// tables; once it answers true the load leaves off and gives what it has.
FilePreviewContent load(const QString &path, const QSize &pixelSize, const Abandoned &abandoned = {});

} // namespace FilePreviewLoader
} // namespace vanto
