// core/Preview: the preview engine and the editors' cores: kinds, actions, preview focus,
// character counts. May include platform interfaces and base.

#pragma once

#include "core/Views/SymbolName.h"

#include <QString>

#include <array>
#include <optional>

namespace vanto {

// What kind of preview an item gets; the raw values are the item type names.
enum class PreviewKind { text, image, file, link, color };

struct PreviewKinds {
    static constexpr std::array<PreviewKind, 5> allCases{PreviewKind::text, PreviewKind::image, PreviewKind::file,
                                                         PreviewKind::link, PreviewKind::color};
    static std::optional<PreviewKind> fromRawValue(const QString &raw);
    static QString rawValue(PreviewKind kind);
    static SymbolName symbol(PreviewKind kind);
};

} // namespace vanto
