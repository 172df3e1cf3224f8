#include "core/Preview/PreviewKind.h"

namespace vanto {

std::optional<PreviewKind> PreviewKinds::fromRawValue(const QString &raw)
{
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

QString PreviewKinds::symbol(PreviewKind kind)
{
    switch (kind) {
    case PreviewKind::text: return QStringLiteral("doc.text");
    case PreviewKind::image: return QStringLiteral("photo");
    case PreviewKind::file: return QStringLiteral("doc");
    case PreviewKind::link: return QStringLiteral("link");
    case PreviewKind::color: return QStringLiteral("paintpalette");
    }
    return {};
}

} // namespace vanto
