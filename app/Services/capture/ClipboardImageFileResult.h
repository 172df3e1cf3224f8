#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace vanto {

// What reading a copied image file gave.
struct ClipboardImageFileResult {
    enum class Kind {
        Data,      // the whole file, shorter than the byte limit
        Reference, // not available as data: keep a file reference of byteSize (0 when unknown)
        TooLarge,  // the file reaches or exceeds the byte limit
    };

    Kind kind = Kind::Reference;
    QByteArray data;
    qint64 byteSize = 0;

    static ClipboardImageFileResult fromData(QByteArray bytes) { return {Kind::Data, std::move(bytes), 0}; }
    static ClipboardImageFileResult reference(qint64 byteSize) { return {Kind::Reference, {}, byteSize}; }
    static ClipboardImageFileResult tooLarge() { return {Kind::TooLarge, {}, 0}; }

    bool operator==(const ClipboardImageFileResult &) const = default;
};

} // namespace vanto
