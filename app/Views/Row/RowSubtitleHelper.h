#pragma once

#include <QString>

namespace vanto {

class ClipboardItem;
class HiddenItemSecurityManager;

// The two lines of a history row. A hidden item that is not unlocked in the session shows
// neither its content nor its size; once unlocked it shows its ordinary title and, for images,
// links and files, its ordinary subtitle.
class RowSubtitleHelper {
public:
    RowSubtitleHelper() = delete;

    // What the row shows of the item's content when the item is not hidden, worked out once per
    // item: a file entry's list is decoded here, never while a row is drawn.
    struct ContentTexts {
        QString title;
        QString subtitle;
        // The files a file entry names; 0 for every other type.
        int fileCount = 0;

        friend bool operator==(const ContentTexts &, const ContentTexts &) = default;
    };
    static ContentTexts contentTexts(const ClipboardItem &item);

    // The row's lines from the item's content texts and its hidden state in the session.
    static QString title(const ClipboardItem &item, const HiddenItemSecurityManager &session,
                         const ContentTexts &content);
    static QString subtitle(const ClipboardItem &item, const HiddenItemSecurityManager &session,
                            const ContentTexts &content);
    // The same, working the content texts out on the spot.
    static QString title(const ClipboardItem &item, const HiddenItemSecurityManager &session);
    static QString subtitle(const ClipboardItem &item, const HiddenItemSecurityManager &session);

private:
    static ContentTexts fullContentTexts(const ClipboardItem &item);
};

} // namespace vanto
