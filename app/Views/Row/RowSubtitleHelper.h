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

    static QString title(const ClipboardItem &item, const HiddenItemSecurityManager &session);
    static QString subtitle(const ClipboardItem &item, const HiddenItemSecurityManager &session);
};

} // namespace vanto
