/*
 * Builds the title and subtitle of a clipboard row in two stages. The content texts come from the
 * item alone, with no regard to the session, so for a hidden item they already hold its revealed
 * title. title() and subtitle() then ask the session whether the item is locked and pick either
 * those texts or a neutral wording. Show content texts of a hidden item only through these two. A
 * caller needing both lines can build the texts once and pass them to each.
 */
#include "app/Views/Row/RowSubtitleHelper.h"

#include "app/Views/Row/RowTextLine.h"

#include "app/Models/ClipboardItem.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LocalizationManager.h"
#include "app/Models/MemorySizeFormatter.h"

namespace vanto {

namespace {

// An item that is not hidden is never locked, whatever the session holds; a hidden one stays
// locked until its id is unlocked there.
bool isLocked(const ClipboardItem &item, const HiddenItemSecurityManager &session)
{
    return item.isHidden() && !session.isItemUnlockedInSession(item.id());
}

} // namespace

RowSubtitleHelper::ContentTexts RowSubtitleHelper::contentTexts(const ClipboardItem &item)
{
    ContentTexts texts = fullContentTexts(item);
    // Links, names and notes come from outside and may be any length: a row keeps what it can show.
    texts.title = RowTextLine::bounded(texts.title);
    texts.subtitle = RowTextLine::bounded(texts.subtitle);
    return texts;
}

RowSubtitleHelper::ContentTexts RowSubtitleHelper::fullContentTexts(const ClipboardItem &item)
{
    // Files return here with their count, so the hidden flag handling and the switch below serve
    // the other types only.
    if (item.type() == ClipboardItemType::file) {
        ClipboardItem::FileTexts files = item.fileTexts();
        return {std::move(files.title), std::move(files.subtitle), files.count};
    }
    ContentTexts texts;
    if (item.isHidden()) {
        // displayTitle() would give a hidden item's note or placeholder, so the flag is cleared on
        // a copy and the caller's item stays hidden.
        ClipboardItem revealed = item;
        revealed.setIsHidden(false);
        texts.title = revealed.displayTitle();
    } else {
        texts.title = item.displayTitle();
    }
    switch (item.type()) {
    case ClipboardItemType::image:
        texts.subtitle = L10nFormat(QStringLiteral("row.image"), QStringLiteral("Image · %@"),
                                    MemorySizeFormatter::string(item.byteSize()));
        break;
    case ClipboardItemType::link:
        texts.subtitle =
            item.urlDomain() ? *item.urlDomain() : L10n(QStringLiteral("row.web_link"), QStringLiteral("Web Link"));
        break;
    case ClipboardItemType::text:
        // With the fallback pattern, 120 characters give "Text · 120 chars".
        texts.subtitle = L10nFormat(QStringLiteral("row.text_chars"), QStringLiteral("Text · %d chars"),
                                    qlonglong(item.textPresentation().characterCount()));
        break;
    case ClipboardItemType::color:
        texts.subtitle =
            L10nFormat(QStringLiteral("row.color"), QStringLiteral("Color · %@"), item.colorHex().value_or(QString()));
        break;
    case ClipboardItemType::file:
        break;
    }
    return texts;
}

QString RowSubtitleHelper::title(const ClipboardItem &item, const HiddenItemSecurityManager &session,
                                 const ContentTexts &content)
{
    // A locked item's title is its note or "Hidden Item": nothing of its content.
    return isLocked(item, session) ? item.displayTitle() : content.title;
}

QString RowSubtitleHelper::subtitle(const ClipboardItem &item, const HiddenItemSecurityManager &session,
                                    const ContentTexts &content)
{
    // This test must come first: past it, isHidden() means hidden but unlocked.
    if (isLocked(item, session))
        return L10n(QStringLiteral("hidden.auth_required"), QStringLiteral("Hidden · Authentication required"));
    // Text and colours unlocked in the session never show their length or value here.
    if (item.isHidden() && (item.type() == ClipboardItemType::text || item.type() == ClipboardItemType::color))
        return L10n(QStringLiteral("row.unlocked_session"), QStringLiteral("Unlocked · Session"));
    // Unlocked images, links and files also end here, with their ordinary subtitle.
    return content.subtitle;
}

QString RowSubtitleHelper::title(const ClipboardItem &item, const HiddenItemSecurityManager &session)
{
    // Testing the lock first means a locked item's revealed title is never built.
    return isLocked(item, session) ? item.displayTitle() : title(item, session, contentTexts(item));
}

QString RowSubtitleHelper::subtitle(const ClipboardItem &item, const HiddenItemSecurityManager &session)
{
    // Empty texts will do, as the other overload returns before reading them when the item is
    // locked.
    if (isLocked(item, session))
        return subtitle(item, session, ContentTexts());
    return subtitle(item, session, contentTexts(item));
}

} // namespace vanto
