#pragma once

#include "core/Preview/PreviewKind.h"
#include "core/Views/SymbolName.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vanto {

enum class PreviewAction { quickView, open, openWith, saveImage, revealInFinder, palette, copyColor };

struct PreviewActions {
    static constexpr std::array<PreviewAction, 7> allCases{
        PreviewAction::quickView, PreviewAction::open,    PreviewAction::openWith, PreviewAction::saveImage,
        PreviewAction::revealInFinder, PreviewAction::palette, PreviewAction::copyColor};
    // An alias, not a raw value.
    static constexpr PreviewAction save = PreviewAction::saveImage;

    static std::optional<PreviewAction> fromRawValue(const QString &raw);
    static QString rawValue(PreviewAction action);
    static SymbolName symbol(PreviewAction action);
    // Actions that hand the item to another application or to the file system.
    static bool isExternal(PreviewAction action);
    static QList<PreviewAction> toolbar(PreviewKind kind);
};

} // namespace vanto
