#include "core/Preview/PreviewLink.h"

namespace vanto::PreviewLink {

std::optional<QUrl> url(const QString &text)
{
    // Strict parsing: a tolerant parse would quietly repair blanks and stray characters into an
    // address the user never copied.
    const QUrl parsed(text.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (parsed.host().isEmpty())
        return std::nullopt;
    return parsed;
}

} // namespace vanto::PreviewLink
