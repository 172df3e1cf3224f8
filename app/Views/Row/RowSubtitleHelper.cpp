#include "app/Views/Row/RowSubtitleHelper.h"

#include "app/Models/ClipboardItem.h"
#include "app/Services/HiddenItemSecurityManager.h"
#include "app/Services/LocalizationManager.h"
#include "app/Services/MemorySizeFormatter.h"

namespace vanto {

QString RowSubtitleHelper::title(const ClipboardItem &item, const HiddenItemSecurityManager &session)
{
    if (!item.isHidden() || !session.isItemUnlockedInSession(item.id()))
        return item.displayTitle();
    ClipboardItem revealed = item;
    revealed.setIsHidden(false);
    return revealed.displayTitle();
}

QString RowSubtitleHelper::subtitle(const ClipboardItem &item, const HiddenItemSecurityManager &session)
{
    const bool hidden = item.isHidden();
    if (hidden && !session.isItemUnlockedInSession(item.id()))
        return L10n(QStringLiteral("hidden.auth_required"), QStringLiteral("Hidden · Authentication required"));
    switch (item.type()) {
    case ClipboardItemType::image:
        return L10nFormat(QStringLiteral("row.image"), QStringLiteral("Image · %@"),
                          MemorySizeFormatter::string(item.byteSize()));
    case ClipboardItemType::link:
        return item.urlDomain() ? *item.urlDomain() : L10n(QStringLiteral("row.web_link"), QStringLiteral("Web Link"));
    case ClipboardItemType::file:
        return item.fileSubtitle();
    case ClipboardItemType::text:
    case ClipboardItemType::color:
        break;
    }
    // Text and colours unlocked in the session never show their length or value here.
    if (hidden)
        return L10n(QStringLiteral("row.unlocked_session"), QStringLiteral("Unlocked · Session"));
    if (item.type() == ClipboardItemType::text)
        return L10nFormat(QStringLiteral("row.text_chars"), QStringLiteral("Text · %d chars"),
                          qlonglong(item.textPresentation().characterCount()));
    return L10nFormat(QStringLiteral("row.color"), QStringLiteral("Color · %@"), item.colorHex().value_or(QString()));
}

} // namespace vanto
