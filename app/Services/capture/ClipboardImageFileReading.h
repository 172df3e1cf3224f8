#pragma once

#include "app/Services/capture/ClipboardFileReadRequest.h"
#include "app/Services/capture/ClipboardImageFileResult.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace vanto {

// How the monitor reads a copied image file.
class ClipboardImageFileReading {
public:
    using Completion = std::function<void(const ClipboardImageFileResult &)>;

    virtual ~ClipboardImageFileReading() = default;
    // Starts the read and returns at once. The completion runs at most once, on the main
    // thread, and never after the request was cancelled.
    virtual void read(const QUrl &url, qint64 byteLimit, std::shared_ptr<ClipboardFileReadRequest> request,
                      Completion completion) = 0;
};

} // namespace vanto
