#pragma once

#include "app/Services/capture/ClipboardSourceApplication.h"

#include <QSet>
#include <QString>

#include <optional>

namespace vanto {

// Who a pasteboard change is attributed to, and every application that may have written it.
struct ClipboardSourceContext {
    std::optional<ClipboardSourceApplication> source;
    QSet<QString> candidates;

    bool operator==(const ClipboardSourceContext &) const = default;
};

} // namespace vanto
