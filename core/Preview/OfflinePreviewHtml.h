#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace vanto {

// Wraps an item's HTML in one self-contained document whose head forbids every remote or
// active resource, cut at the preview's character limit without breaking tags.
namespace OfflinePreviewHtml {

inline constexpr char scheme[] = "nimbra-preview";
inline constexpr char documentUrl[] = "nimbra-preview://document/index.html";
inline constexpr char policy[] =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; script-src 'none'; "
    "connect-src 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";
inline constexpr char styleSheet[] =
    "html{color-scheme:light dark}body{font:13px -apple-system;overflow-wrap:anywhere;margin:8px}"
    "img{max-width:100%;height:auto}";
// The body font rule of the style sheet, the one place a preview sets its base size.
inline constexpr char fontRule[] = "font:13px -apple-system";

QUrl url();

// The complete document: the fixed head and `html` as the body, cut after `characterLimit`
// user-perceived characters of visible text with `notice` appended when that cuts anything.
QString document(const QString &html, std::optional<qint64> characterLimit, const QString &notice);

// The document with its base font size set, rewritten inside the template's own style
// element only: the item's markup keeps whatever it says.
QString withBaseFontSize(const QString &document, double size);

bool permits(const QUrl &url);

// What a web engine's private scheme would answer: the document for its one URL, and
// "unsupported" for any other.
struct SchemeAnswer {
    bool served = false;
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};
SchemeAnswer answer(const QUrl &requested, const QString &document);

// Whether a web engine may follow a navigation: only the programmatic load of the document
// into the main frame. Link clicks, forms, history and reloads are refused.
enum class NavigationType { linkActivated, formSubmitted, backForward, reload, formResubmitted, other };
bool allowsNavigation(NavigationType type, bool targetsMainFrame, const QUrl &url);

} // namespace OfflinePreviewHtml
} // namespace vanto
