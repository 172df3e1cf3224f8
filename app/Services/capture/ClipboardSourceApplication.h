#pragma once

#include "platform/workspace/Workspace.h"

#include <QString>

#include <optional>

namespace vanto {

// A plain snapshot of an application a copy is attributed to; never a live handle.
struct ClipboardSourceApplication {
    std::optional<QString> bundleID;
    std::optional<QString> name;

    bool operator==(const ClipboardSourceApplication &) const = default;

    static std::optional<ClipboardSourceApplication> snapshot(const std::optional<RunningApplication> &application)
    {
        if (!application)
            return std::nullopt;
        return ClipboardSourceApplication{application->bundleIdentifier, application->localizedName};
    }
};

} // namespace vanto
