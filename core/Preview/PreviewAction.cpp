/*
 * Maps preview actions to their stored names, symbols and external flag, and preview kinds to the
 * actions they offer. These are pure lookups without shared state. rawValue() is the one table of
 * names, and fromRawValue() searches it backwards, so the two cannot drift apart.
 */
#include "core/Preview/PreviewAction.h"

namespace vanto {

std::optional<PreviewAction> PreviewActions::fromRawValue(const QString &raw)
{
    // An action is found only if allCases lists it, so a new enumerator has to be added there too.
    // Unknown or empty text matches nothing, and the comparison is case-sensitive.
    for (auto action : allCases) {
        if (rawValue(action) == raw)
            return action;
    }
    return std::nullopt;
}

QString PreviewActions::rawValue(PreviewAction action)
{
    switch (action) {
    case PreviewAction::quickView: return QStringLiteral("quickView");
    case PreviewAction::open: return QStringLiteral("open");
    case PreviewAction::openWith: return QStringLiteral("openWith");
    case PreviewAction::saveImage: return QStringLiteral("saveImage");
    case PreviewAction::revealInFinder: return QStringLiteral("revealInFinder");
    case PreviewAction::palette: return QStringLiteral("palette");
    case PreviewAction::copyColor: return QStringLiteral("copyColor");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn about a forgotten one.
    return {};
}

SymbolName PreviewActions::symbol(PreviewAction action)
{
    switch (action) {
    case PreviewAction::quickView: return SymbolName("arrow.down.left.and.arrow.up.right");
    case PreviewAction::open:
    case PreviewAction::openWith: return SymbolName("arrow.up.right.square");
    case PreviewAction::saveImage: return SymbolName("square.and.arrow.down");
    case PreviewAction::revealInFinder: return SymbolName("folder");
    case PreviewAction::palette: return SymbolName("paintpalette");
    case PreviewAction::copyColor: return SymbolName("doc.on.doc");
    }
    return {};
}

bool PreviewActions::isExternal(PreviewAction action)
{
    switch (action) {
    case PreviewAction::open:
    case PreviewAction::openWith:
    case PreviewAction::saveImage:
    case PreviewAction::revealInFinder: return true;
    case PreviewAction::quickView:
    case PreviewAction::palette:
    case PreviewAction::copyColor: return false;
    }
    return false;
}

QList<PreviewAction> PreviewActions::toolbar(PreviewKind kind)
{
    using A = PreviewAction;
    // No kind offers palette here, and saveImage comes with images alone.
    switch (kind) {
    case PreviewKind::text: return {A::quickView, A::open, A::openWith};
    case PreviewKind::image: return {A::quickView, A::open, A::saveImage};
    case PreviewKind::file: return {A::quickView, A::open, A::openWith, A::revealInFinder};
    case PreviewKind::link: return {A::open};
    case PreviewKind::color: return {A::copyColor};
    }
    return {};
}

} // namespace vanto
