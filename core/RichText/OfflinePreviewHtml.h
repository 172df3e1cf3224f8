#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <optional>

namespace vanto {

// Wraps an item's HTML in one self-contained document whose head forbids every remote or
// active resource, cut at the preview's character limit without breaking tags.
namespace OfflinePreviewHtml {

inline constexpr char policy[] =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; script-src 'none'; "
    "connect-src 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";
inline constexpr char styleSheet[] =
    "html{color-scheme:light dark}body{font:13px -apple-system;overflow-wrap:anywhere;margin:8px}"
    "img{max-width:100%;height:auto}";
// The body font rule of the style sheet, the one place a preview sets its base size.
inline constexpr char fontRule[] = "font:13px -apple-system";

// The markup a cut document keeps at most beside its text, in UTF-16 units.
constexpr qsizetype markupLimitFor(qint64 characterLimit)
{
    return qsizetype(std::max<qint64>(characterLimit, 1) * 64);
}

// The complete document: the fixed head and `html` as the body, cut after `characterLimit`
// user-perceived characters of visible text, or once its markup passes
// markupLimitFor(characterLimit), with `notice` appended when that cuts anything.
QString document(const QString &html, std::optional<qint64> characterLimit, const QString &notice);

// The whole document around markup given as UTF-8, decoded straight into it; none when the bytes
// are not UTF-8 or hold no "<" and ">". Equal to document(decoded, std::nullopt, {}).
std::optional<QString> documentOfUtf8(const QByteArray &utf8);

// The document with its base font size set, rewritten inside the template's own style
// element only: the item's markup keeps whatever it says.
QString withBaseFontSize(QString document, double size);

} // namespace OfflinePreviewHtml
} // namespace vanto
