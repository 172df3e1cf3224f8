#pragma once

#include "platform/filemanager/FileManager.h"

#include <QList>

namespace vanto {

// Records what it was asked to show.
class FakeFileManager final : public FileManager {
public:
    void showItems(const QList<QUrl> &files) override { requests.append(files); }

    QList<QList<QUrl>> requests;
};

} // namespace vanto
