#pragma once

#include "app/Models/ClipboardText.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vanto {

// The one-line preview and the character count of an entry's text, computed once per
// assignment so that redraws never walk a large text.
class ClipboardTextPresentation {
public:
    ClipboardTextPresentation() = default;
    explicit ClipboardTextPresentation(const std::optional<QString> &text);
    explicit ClipboardTextPresentation(const QString &text)
        : ClipboardTextPresentation(ClipboardText(text))
    {
    }
    explicit ClipboardTextPresentation(const ClipboardText &text);

    const QString &preview() const { return m_preview; }
    qint64 characterCount() const { return m_characterCount; }

    // Number of user-perceived characters (extended grapheme clusters).
    static qint64 countCharacters(const QString &text);
    static qint64 countCharacters(const ClipboardText &text);

    friend bool operator==(const ClipboardTextPresentation &, const ClipboardTextPresentation &) = default;

private:
    static QString makePreview(QByteArrayView text);

    QString m_preview;
    qint64 m_characterCount = 0;
};

} // namespace vanto
