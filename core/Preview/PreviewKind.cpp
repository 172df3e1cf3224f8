/*
 * Maps each preview kind to its raw name and its symbol; reading a name back searches through the
 * names rawValue writes, so the two directions cannot disagree.
 */
#include "core/Preview/PreviewKind.h"

namespace vanto {

std::optional<PreviewKind> PreviewKinds::fromRawValue(const QString &raw)
{
    // The match is exact: "image" gives PreviewKind::image, "Image" gives none. A kind missing
    // from allCases would have a name but never be read back.
    for (auto kind : allCases) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString PreviewKinds::rawValue(PreviewKind kind)
{
    switch (kind) {
    case PreviewKind::text: return QStringLiteral("text");
    case PreviewKind::image: return QStringLiteral("image");
    case PreviewKind::file: return QStringLiteral("file");
    case PreviewKind::link: return QStringLiteral("link");
    case PreviewKind::color: return QStringLiteral("color");
    }
    return {};
}

SymbolName PreviewKinds::symbol(PreviewKind kind)
{
    switch (kind) {
    case PreviewKind::text: return SymbolName("doc.text");
    case PreviewKind::image: return SymbolName("photo");
    case PreviewKind::file: return SymbolName("doc");
    case PreviewKind::link: return SymbolName("link");
    case PreviewKind::color: return SymbolName("paintpalette");
    }
    return {};
}

} // namespace vanto
