#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace vanto {

// Rich representations of a copied text, each absent unless the clipboard offered it.
struct ClipboardTextFormats {
    ClipboardTextFormats() = default;
    ClipboardTextFormats(std::optional<QByteArray> rtf, std::optional<QByteArray> html,
                         std::optional<QByteArray> rtfd)
        : rtf(std::move(rtf))
        , html(std::move(html))
        , rtfd(std::move(rtfd))
    {
    }

    std::optional<QByteArray> rtf;
    std::optional<QByteArray> html;
    std::optional<QByteArray> rtfd;

    // Sum of the lengths of the present buffers.
    qint64 byteCount() const;
    // True only when all three are absent; a present empty buffer counts.
    bool isEmpty() const;

    friend bool operator==(const ClipboardTextFormats &, const ClipboardTextFormats &) = default;
};

} // namespace vanto
