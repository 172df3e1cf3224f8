// platform/filemanager: showing files in the desktop's file manager over D-Bus. May include base.

#pragma once

#include <QList>
#include <QUrl>

namespace vanto {

// The desktop's file manager, asked to show files selected in their folders. Main thread only;
// asking never waits for the file manager.
class FileManager {
public:
    virtual ~FileManager() = default;

    // Shows the local files (file: URLs), selected; an empty list does nothing.
    virtual void showItems(const QList<QUrl> &files) = 0;
};

} // namespace vanto
