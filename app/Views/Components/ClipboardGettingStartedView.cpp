/*
 * Fills a tip card with the texts, icon and style that suit the current tip and settings. A new
 * tip, a settings change and a permission notice all lead to rebuild(), which reads the settings
 * and the permission afresh and hands the card a complete set of content. The static text
 * functions take the tip and conditions as arguments, so rebuild() can ask them about every tip
 * and not only the one on show.
 */
#include "app/Views/Components/ClipboardGettingStartedView.h"

#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "core/Views/GettingStartedTipView.h"
#include "core/Views/SymbolImage.h"

#include <QVBoxLayout>

namespace vanto {

namespace {

QString text(const char *key, const char *english)
{
    return L10n(QString::fromUtf8(key), QString::fromUtf8(english));
}

// Symbols are drawn large and scaled down by the card.
constexpr double symbolRenderSize = 64;

} // namespace

ClipboardGettingStartedView::ClipboardGettingStartedView(GettingStartedTip tip, AppSettings &settings,
                                                         std::function<bool()> hasPastePermission,
                                                         std::function<QImage()> menuBarImage, Actions actions,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_tip(tip)
    , m_settings(settings)
    , m_hasPastePermission(std::move(hasPastePermission))
    , m_menuBarImage(std::move(menuBarImage))
    , m_actions(std::move(actions))
{
    // The layout has to exist before the first rebuild(), which adds the new card through
    // layout().
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With this view as the receiver, Qt drops the connection when the view is destroyed, even
    // though the settings live on.
    connect(&settings, &AppSettings::changed, this, &ClipboardGettingStartedView::rebuild);
    rebuild();
}

void ClipboardGettingStartedView::setTip(GettingStartedTip tip)
{
    // The same tip isn't filtered out: setting it again still rebuilds the content.
    m_tip = tip;
    rebuild();
}

QString ClipboardGettingStartedView::title(GettingStartedTip tip, bool directPaste)
{
    switch (tip) {
    case GettingStartedTip::menuBar:
        return text("onboarding.menu_bar_title", "Find us in the menu bar");
    case GettingStartedTip::paste:
        // The title follows the direct paste setting alone. The permission alters only the
        // message, so granting it never changes the heading.
        return directPaste ? text("onboarding.paste_title", "Paste an item") : text("onboarding.copy_title", "Copy an item");
    case GettingStartedTip::search:
        return text("onboarding.search_title", "Find an item quickly");
    case GettingStartedTip::filters:
        return text("onboarding.filters_title", "Narrow your list");
    case GettingStartedTip::itemActions:
        return text("onboarding.actions_title", "More actions for each item");
    case GettingStartedTip::preview:
        return text("onboarding.preview_title", "Preview and details");
    case GettingStartedTip::settings:
        return text("onboarding.settings_title", "View these tips again");
    }
    // Reached only by a value that is none of the enumerators. Leaving out a default case lets the
    // compiler warn when a new tip lacks a title here, and the same holds for the switches in
    // message() and symbolName().
    return {};
}

QString ClipboardGettingStartedView::pasteMessage(bool directPaste, bool hasPastePermission)
{
    // Direct paste is tested first, so the permission doesn't matter while it is off: (false,
    // true) gives the copy text, (true, false) the text that asks for Accessibility, and (true,
    // true) the paste text.
    if (!directPaste)
        return text("onboarding.copy_message", "Double-click an item or select it and press Return to copy. Switch to "
                                               "your destination app and press ⌘V.");
    if (!hasPastePermission)
        return text("onboarding.paste_permission_message",
                    "Double-click an item or select it and press Return to copy. Enable Accessibility in Settings → "
                    "General for direct pasting.");
    return text("onboarding.paste_message",
                "Double-click an item or select it and press Return to paste into your previous app.");
}

QString ClipboardGettingStartedView::message(GettingStartedTip tip, bool directPaste, bool hasPastePermission,
                                             ClipboardPresentation presentation)
{
    // Only the filters and preview tips depend on the layout. Any presentation other than advanced
    // gets the simple wording.
    const bool advanced = presentation == ClipboardPresentation::advanced;
    switch (tip) {
    case GettingStartedTip::menuBar:
        return text("onboarding.menu_bar_message",
                    "Click this icon at the top of your screen, then choose Open Nimbra Vanto.");
    case GettingStartedTip::paste:
        return pasteMessage(directPaste, hasPastePermission);
    case GettingStartedTip::search:
        return text("onboarding.search_message",
                    "Use Search to find text, links or files. Combine it with filters to narrow the list.");
    case GettingStartedTip::filters:
        return advanced ? text("onboarding.filters_advanced_message",
                               "Use the menu beside Search to filter by type, Pinned or Hidden. Reset Filters clears "
                               "the search and all filters.")
                        : text("onboarding.filters_simple_message",
                               "Use the icons below the list to filter by type. Click the selected type again to "
                               "clear that type filter.");
    case GettingStartedTip::itemActions:
        return text("onboarding.actions_message",
                    "Click ••• on a row for actions such as Copy, Pin, Hide and Delete. Pin keeps an item at the top.");
    case GettingStartedTip::preview:
        return advanced ? text("onboarding.preview_advanced_message",
                               "Select an item to see its preview, details and actions. Click Simple or press ⌘M to "
                               "return to the list.")
                        : text("onboarding.preview_simple_message",
                               "Click Advanced at the bottom right to see previews, details and actions. Press ⌘M to "
                               "switch between Simple and Advanced.");
    case GettingStartedTip::settings:
        return text("onboarding.settings_message",
                    "To view these tips again, open Settings → General → Getting Started and click Show Tips.");
    }
    return {};
}

SymbolName ClipboardGettingStartedView::symbolName(GettingStartedTip tip)
{
    switch (tip) {
    case GettingStartedTip::menuBar:
        return SymbolName("doc.on.clipboard");
    case GettingStartedTip::paste:
        return SymbolName("return");
    case GettingStartedTip::search:
        return SymbolName("magnifyingglass");
    case GettingStartedTip::filters:
        return SymbolName("line.3.horizontal.circle");
    case GettingStartedTip::itemActions:
        return SymbolName("ellipsis.circle");
    case GettingStartedTip::preview:
        return SymbolName("sidebar.right");
    case GettingStartedTip::settings:
        return SymbolName("gearshape");
    }
    return {};
}

ClipboardGuidanceStyle ClipboardGettingStartedView::style(double fontScaleOffset)
{
    return ClipboardGuidanceStyle(DesignTokens::hudPrimaryText(), DesignTokens::hudSecondaryText(),
                                  DesignTokens::hudAccentText(), DesignTokens::hudSurface(), DesignTokens::hudBorder(),
                                  fontScaleOffset, DesignTokens::hudAccent());
}

// Tries the tray image for the menu-bar tip and falls back to the tip's symbol, both when no image
// function was given and when it returns a null image. The function is called again at each
// rebuild, so a tray icon that appears later is picked up then.
QImage ClipboardGettingStartedView::icon() const
{
    if (m_tip == GettingStartedTip::menuBar && m_menuBarImage) {
        const QImage image = m_menuBarImage();
        if (!image.isNull())
            return image;
    }
    ClipboardGuidanceStyle::loadSymbols();
    return SymbolImage::pixmap(symbolName(m_tip), symbolRenderSize, Qt::black).toImage();
}

void ClipboardGettingStartedView::rebuild()
{
    const bool directPaste = m_settings.directPaste();
    // The function may be empty, and calling an empty std::function throws, so it is tested first.
    // No function counts as no permission.
    const bool permission = m_hasPastePermission && m_hasPastePermission();
    GettingStartedTipView::Content content;
    content.icon = icon();
    content.title = title(m_tip, directPaste);
    content.message = message(m_tip, directPaste, permission, m_settings.clipboardPresentation());
    // The reserved lists hold the texts of all tips, the current one included, under the same
    // settings as the visible text. They are collected anew each time because direct paste, the
    // permission, the layout and the language can change any of them.
    for (const GettingStartedTip tip : GettingStartedTips::allCases) {
        content.reservedTitles.append(title(tip, directPaste));
        content.reservedMessages.append(message(tip, directPaste, permission, m_settings.clipboardPresentation()));
    }
    // The size is cast because %d expects an int and size() returns a wider unsigned type.
    content.progress = L10nFormat(QStringLiteral("onboarding.progress"), QStringLiteral("%d of %d"),
                                  GettingStartedTips::stepNumber(m_tip), int(GettingStartedTips::allCases.size()));
    content.actionTitle = GettingStartedTips::isLast(m_tip) ? text("onboarding.done", "Got it")
                                                            : text("onboarding.next", "Next tip");
    content.skipTitle = text("onboarding.skip", "Skip tips");
    // On the first tip the previous title stays as Content initialises it, since there is no step
    // to go back to.
    if (!GettingStartedTips::isFirst(m_tip))
        content.previousTitle = text("onboarding.previous", "Previous tip");
    // The card's struct takes dismiss before previous, while this class's own Actions declares
    // them the other way round. All three have the same type, so a swapped order would compile and
    // wire the buttons wrongly. These are copies: m_actions must keep its callbacks for the next
    // rebuild, and only the copy is moved from.
    GettingStartedTipView::Actions actions{m_actions.onAdvance, m_actions.onDismiss, m_actions.onPrevious};
    const ClipboardGuidanceStyle cardStyle = style(m_settings.fontScaleOffset());
    // The first call, from the constructor, creates the card as a child of this view. Later calls
    // update that same card, so a pointer from card() stays good across tip and settings changes.
    if (!m_card) {
        m_card = new GettingStartedTipView(content, cardStyle, std::move(actions), this);
        layout()->addWidget(m_card);
        return;
    }
    m_card->setStyle(cardStyle);
    m_card->setContent(content, std::move(actions));
}

} // namespace vanto
