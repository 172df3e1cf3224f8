#pragma once

#include "app/Services/capture/ClipboardFileReadRequest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace vanto {

// What a copied list of files comes to, worked out off the main thread: the list may name a
// million files, each of them to be looked at on disk.
struct ClipboardFileList {
    enum class Kind {
        NoFiles,  // not one local file in the list
        Files,    // the files below
        TooLarge, // the parsed list would take more memory than the budget allows
    };

    Kind kind = Kind::NoFiles;
    // The file-reference text of all files, in order.
    QString referenceText;
    // Last path components of the first three files.
    QStringList firstNames;
    qint64 count = 0;
    // Sum of the files' sizes; 0 for a file whose size cannot be read.
    qint64 totalSize = 0;
    QUrl firstURL;
    // Every file, as parsed here, so that no view parses the list again on the GUI thread.
    QList<QUrl> urls;
};

class ClipboardFileListReader {
public:
    using Completion = std::function<void(const ClipboardFileList &)>;

    // Parses and sizes the list on a worker thread; the completion runs on the main thread,
    // and never once the request was cancelled.
    static void read(QByteArray list, qint64 byteBudget, std::shared_ptr<ClipboardFileReadRequest> request,
                     Completion completion);

    // The blocking work. The budget bounds what the parsed list takes in memory; a cancelled
    // request ends it early (the result is then of no use).
    static ClipboardFileList summarize(const QByteArray &list, qint64 byteBudget,
                                       const ClipboardFileReadRequest &request);
};

} // namespace vanto
