#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vanto {

// The one rule for whether a link item's text can be opened as a web address.
namespace PreviewLink {

// The text, trimmed, when it parses strictly as an http or https address with a host (of any
// letter case; QUrl writes the scheme in lower case).
std::optional<QUrl> url(const QString &text);

} // namespace PreviewLink
} // namespace vanto
