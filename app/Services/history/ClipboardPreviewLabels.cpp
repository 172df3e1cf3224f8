/*
 * Maps preview actions, and two refusals that concern hidden items, to localized text. Each lookup
 * hands L10n a key together with the English wording. The functions keep no state of their own,
 * and the item's kind changes the title of only some actions.
 */
#include "app/Services/history/ClipboardPreviewLabels.h"

#include "app/Models/LocalizationManager.h"

namespace vanto {

QString ClipboardPreviewLabels::unhideRequired()
{
    return L10n(QStringLiteral("preview.unhide_required"),
                QStringLiteral("Unhide this item before saving or opening it externally."));
}

QString ClipboardPreviewLabels::revealRequired()
{
    return L10n(QStringLiteral("preview.reveal_required"),
                QStringLiteral("Reveal this item before copying the selected color."));
}

QString ClipboardPreviewLabels::title(PreviewAction action, PreviewKind kind)
{
    // No default branch: a value that matches no case drops out of the switch to the empty string
    // at the end.
    switch (action) {
    case PreviewAction::quickView:
        // Images and files have their own wording; any other kind, a link for example, gets "Quick
        // View".
        if (kind == PreviewKind::image)
            return L10n(QStringLiteral("inspector.full_size"), QStringLiteral("Enlarge Preview"));
        if (kind == PreviewKind::file)
            return L10n(QStringLiteral("preview.quick_look"), QStringLiteral("Quick Look"));
        return L10n(QStringLiteral("preview.quick_view"), QStringLiteral("Quick View"));
    case PreviewAction::open:
        if (kind == PreviewKind::link)
            return L10n(QStringLiteral("preview.open_link"), QStringLiteral("Open Link"));
        return L10n(QStringLiteral("preview.open"), QStringLiteral("Open"));
    case PreviewAction::openWith:
        return L10n(QStringLiteral("preview.open_with"), QStringLiteral("Open With\u2026"));
    case PreviewAction::saveImage:
        // The same action also serves text items, so the kind decides the wording: text gives
        // "Save Text As…", and every other kind gets the image title.
        if (kind == PreviewKind::text)
            return L10n(QStringLiteral("preview.save_text"), QStringLiteral("Save Text As\u2026"));
        return L10n(QStringLiteral("preview.save_image"), QStringLiteral("Save Image As\u2026"));
    case PreviewAction::revealInFinder:
        return L10n(QStringLiteral("action.reveal_finder"), QStringLiteral("Reveal in Finder"));
    case PreviewAction::palette:
        return L10n(QStringLiteral("preview.palette"), QStringLiteral("Open Color Palette"));
    case PreviewAction::copyColor:
        return L10n(QStringLiteral("preview.copy_color"), QStringLiteral("Copy Selected Color"));
    }
    return {};
}

} // namespace vanto
