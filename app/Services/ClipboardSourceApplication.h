#pragma once

#include <QString>

#include <optional>

namespace vanto {

// A plain snapshot of an application a copy is attributed to; never a live handle.
struct ClipboardSourceApplication {
    std::optional<QString> bundleID;
    std::optional<QString> name;

    bool operator==(const ClipboardSourceApplication &) const = default;
};

} // namespace vanto
