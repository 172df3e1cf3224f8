#pragma once

#include "app/Models/ClipboardText.h"
#include "app/Models/ClipboardTextFormats.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace vanto {

// What one accepted copy produces; the coordinator turns it into a history item.
struct CapturedClipboardPayload {
    // Plain text, exactly as read (surrounding white space included).
    struct Text {
        ClipboardText text;
        bool operator==(const Text &) const = default;
    };
    // Text offered with at least one rich representation; the text as read.
    struct RichText {
        ClipboardText text;
        ClipboardTextFormats formats;
        bool operator==(const RichText &) const = default;
    };
    // Clipboard image data, or the bytes of a copied image file (then with its path).
    struct Image {
        QByteArray data;
        std::optional<QString> originalFilePath;
        bool operator==(const Image &) const = default;
    };
    // A web address without surrounding white space, and its host (never empty).
    struct Link {
        QString url;
        QString domain;
        bool operator==(const Link &) const = default;
    };
    // One or more copied files: their file-reference text, a name (or a summary line) and
    // the size (the sum for several files; 0 where a size cannot be read).
    struct File {
        QString path;
        QString name;
        qint64 byteSize = 0;
        // The files as the capture worker parsed them from `path` (empty when not parsed); it
        // follows from `path`, so it takes no part in comparing.
        QList<QUrl> urls = {};
        bool operator==(const File &other) const
        {
            return path == other.path && name == other.name && byteSize == other.byteSize;
        }
    };
    // A colour written as hex text, as colour detection normalised it.
    struct Color {
        QString hex;
        bool operator==(const Color &) const = default;
    };

    using Content = std::variant<Text, RichText, Image, Link, File, Color>;

    Content content;
    std::optional<QString> sourceAppBundleId;
    std::optional<QString> sourceAppName;
    // The change count of the clipboard contents it was read from; none when it was not read
    // from the clipboard. Takes no part in comparing.
    std::optional<qint64> changeCount = std::nullopt;

    template <typename T>
    const T *as() const
    {
        return std::get_if<T>(&content);
    }

    bool operator==(const CapturedClipboardPayload &other) const
    {
        return content == other.content && sourceAppBundleId == other.sourceAppBundleId
            && sourceAppName == other.sourceAppName;
    }
};

} // namespace vanto
