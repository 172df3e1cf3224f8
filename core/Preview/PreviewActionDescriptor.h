#pragma once

#include "core/Preview/PreviewAction.h"

#include <QString>

#include <optional>

namespace vanto {

// One offered action as a header button or menu entry shows it.
struct PreviewActionDescriptor {
    PreviewAction id;
    QString title;
    bool enabled = true;
    std::optional<QString> disabledReason;

    // The reason wins whenever there is one, enabled or not.
    QString tooltip() const { return disabledReason.value_or(title); }

    bool operator==(const PreviewActionDescriptor &) const = default;
};

} // namespace vanto
