/*
 * Shows one clipboard item as a toolbar above an access area, which holds either a lock with a
 * reveal button or the content for the item's type. refresh throws both parts away and builds them
 * again; what must outlive a rebuild (chosen file, colour, notation, text format, decoded image)
 * is kept in members, and the toolbar's actions read them when triggered. isAllowed decides at
 * each rebuild whether content may be made. Images are decoded on a worker pool and come back
 * through the GUI thread to rebuild the area. The compact form shortens text, waits while the
 * history is being navigated and registers its focused controls with the manager.
 */
#include "app/Views/Inspector/ItemPreviewView.h"

#include "app/Models/AppSettings.h"
#include "app/Models/ClipboardText.h"
#include "app/Models/LocalizationManager.h"
#include "app/Models/MemoryImagePreview.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardPreviewActions.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/Components/HiddenLockIcon.h"
#include "app/Views/DesignTokens.h"
#include "base/FreedMemory.h"
#include "base/LongJobPool.h"
#include "core/Preview/PreviewColorPalette.h"
#include "core/Preview/PreviewFileView.h"
#include "core/Preview/PreviewImageView.h"
#include "core/Preview/PreviewKind.h"
#include "core/Preview/PreviewLinkView.h"
#include "core/Preview/PreviewSymbols.h"
#include "core/Preview/PreviewTextView.h"
#include "core/Preview/PreviewToolbar.h"
#include "core/Views/TooltipAnchor.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vanto {

namespace {

const QColor systemGreen(52, 199, 89);

QString formatTitle(PreviewTextFormat format)
{
    // There is no default case, so a compiler can point out a format added later; a value outside
    // the list gets an empty title.
    switch (format) {
    case PreviewTextFormat::plainText:
        return L10n(QStringLiteral("preview.format.plain_text"), QStringLiteral("Plain Text"));
    case PreviewTextFormat::html:
        return L10n(QStringLiteral("preview.format.html"), QStringLiteral("HTML"));
    case PreviewTextFormat::rtf:
        return L10n(QStringLiteral("preview.format.rtf"), QStringLiteral("RTF"));
    case PreviewTextFormat::rtfd:
        return L10n(QStringLiteral("preview.format.rtfd"), QStringLiteral("RTFD"));
    }
    return {};
}

// The beginning of a kept text that a preview limited to `limit` characters reads: a text of
// megabytes is not decoded whole on the GUI thread to show its first characters.
QString beginningOfText(const QByteArray &utf8, int limit, bool *continues)
{
    // Example with a room of 5 and four emoji of 4 bytes, 16 bytes in all: take is 15, which lies
    // inside the fourth emoji, so it goes back to 12. The three decoded emoji are 6 units, one too
    // many, and a cut at 5 would split the third pair, so keep becomes 4. Two emoji are returned
    // and continues is true.
    const qsizetype room = PreviewTextContent::limitedRoom(limit);
    // A UTF-16 unit takes at most three bytes.
    qsizetype take = std::min(utf8.size(), 3 * room);
    if (take < utf8.size()) {
        // Not inside a character: back over its continuation bytes.
        while (take > 0 && (quint8(utf8.at(take)) & 0xC0) == 0x80)
            --take;
    }
    QString text = ClipboardText::decode(QByteArrayView(utf8).first(take));
    *continues = take < utf8.size();
    // Text with fewer than three bytes per unit decodes to more than the room: 15 bytes of ASCII
    // give 15 units where 5 are wanted.
    if (text.size() > room) {
        qsizetype keep = room;
        if (text.at(keep).isLowSurrogate() && text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
        *continues = true;
    }
    return text;
}

PreviewColor parsedColor(const ClipboardItem &item)
{
    // A missing or unreadable colour falls back to the same value that a locked item gets in
    // syncItemState.
    return PreviewColor::fromHex(item.colorHex().value_or(QString())).value_or(PreviewColor(0, 0, 0, 1));
}

} // namespace

ClipboardItemPreviewView::ClipboardItemPreviewView(const ClipboardItem &item, InMemoryClipboardStore &store,
                                                   bool compact, ClipboardManager &manager, AppSettings &settings,
                                                   Services services, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_store(store)
    , m_compact(compact)
    , m_manager(manager)
    , m_settings(settings)
    , m_services(std::move(services))
    , m_managerAlive(&manager)
{
    PreviewSymbols::load();
    // Each service the caller leaves empty gets its default here, so the rest of the class calls
    // them without a check.
    if (!m_services.makeTextView)
        m_services.makeTextView = [](PreviewTextContent content, std::optional<int> limit, QString notice,
                                     double fontSize, QWidget *parent) -> QWidget * {
            return new PreviewTextView(std::move(content), limit, std::move(notice), fontSize, parent);
        };
    if (!m_services.decodeImage)
        m_services.decodeImage = [](const QByteArray &data, int maxPixelSize) {
            return MemoryImagePreview::image(data, maxPixelSize);
        };
    if (!m_services.perform) {
        m_services.perform = [manager = &m_manager](PreviewAction action, const QUuid &id,
                                                    const std::optional<QUrl> &selectedFile, const PreviewColor &color,
                                                    PreviewColorFormat format) {
            manager->previewActions().perform(action, id, selectedFile, color, format);
        };
    }
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    HiddenItemSecurityManager &security = m_manager.hiddenItemSecurityManager();
    // Reveals and locks can be made outside this view; this signal is how it learns of them.
    connect(&security, &HiddenItemSecurityManager::hiddenItemSessionChanged, this,
            &ClipboardItemPreviewView::sessionChanged);
    // The toolbar's actions and the right to see the item are asked for again when the application
    // comes to the front, since they may have changed meanwhile.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refresh();
    });
    if (m_compact) {
        // Both signals below can fire at each step through the list. The remembered value lets
        // only a real change of the deferral rebuild the area.
        m_wasDeferred = isDeferred();
        const auto deferralMayHaveChanged = [this] {
            const bool deferred = isDeferred();
            if (deferred == m_wasDeferred)
                return;
            m_wasDeferred = deferred;
            // When the deferral begins, the image goes and a running decode loses its key, so its
            // late result is not shown during the navigation.
            if (deferred)
                clearImage();
            rebuildAccessArea();
        };
        connect(&m_manager, &ClipboardManager::isNavigatingHistoryChanged, this, deferralMayHaveChanged);
        connect(&m_manager.viewModel(), &ClipboardViewModel::selectedIndexChanged, this, deferralMayHaveChanged);
    }
    connect(&m_settings, &AppSettings::changed, this, &ClipboardItemPreviewView::refresh);
    // Comes before refresh, which reads the file, colour and format chosen here.
    syncItemState();
    refresh();
}

ClipboardItemPreviewView::~ClipboardItemPreviewView()
{
    // What the full form held (a whole text, its layout) goes back to the system once it is
    // gone; the compact one holds little, and goes at every step through the list.
    if (!m_compact)
        FreedMemory::releaseAfterDeletions();
    // The children go after this body: a focused toolbar or file list then tells of its lost
    // focus to a view that is no longer one.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    // The panel must not go on leaving keys to controls that are gone. A view whose deletion was
    // deferred may outlive the facade.
    if (!m_managerAlive)
        return;
    // In the full form none of these ids was ever entered, as setFocusOwner ignores it; removing
    // an absent id does nothing.
    QSet<QUuid> &owners = m_manager.previewFocusOwners();
    owners.remove(m_toolbarFocusID);
    owners.remove(m_paletteFocusID);
    owners.remove(m_fileFocusID);
}

void ClipboardItemPreviewView::setItem(const ClipboardItem &item)
{
    // Setting an item also resets the choices made for it: plain text, hex notation, its own
    // colour and its first file. The image cache is left alone if the item may be shown, so the
    // same image is not decoded again.
    m_item = item;
    syncItemState();
    refresh();
}

bool ClipboardItemPreviewView::isAllowed() const
{
    // Asks the store and not m_item, whose hidden flag may be out of date. An item no longer in
    // the store counts as not allowed and gets the lock.
    const std::optional<ClipboardItem> stored = m_store.item(m_item.id());
    if (!stored)
        return false;
    return !stored->isHidden() || m_manager.hiddenItemSecurityManager().isItemUnlockedInSession(stored->id());
}

bool ClipboardItemPreviewView::isDeferred() const
{
    // The full form does not wait, whatever the manager says.
    return m_compact && m_manager.shouldDeferHistoryPreview();
}

void ClipboardItemPreviewView::setColorFormat(PreviewColorFormat format)
{
    // Nothing is rebuilt: a palette on screen keeps its notation until the next rebuild, while a
    // toolbar action uses the new one at once.
    m_colorFormat = format;
}

std::optional<QImage> ClipboardItemPreviewView::cachedImage() const
{
    // Both ids must match, as the item may have changed since the decode. A failed decode also
    // gives an empty result; makeImageContent tells the two apart by the decoded flag.
    if (m_imageCache.itemID == m_item.id() && m_imageCache.imageID == m_item.imageID())
        return m_imageCache.image;
    return std::nullopt;
}

QString ClipboardItemPreviewView::truncatedNotice()
{
    // The number is part of the wording and is not taken from compactCharacterLimit, so the two
    // have to be changed together, in the translations as well.
    return L10n(QStringLiteral("inspector.preview_truncated"),
                QStringLiteral("… [Preview truncated at 4,000 characters]"));
}

std::optional<QUrl> ClipboardItemPreviewView::firstFile() const
{
    return ClipboardPreviewActions::firstAvailableFile(m_item.fileURLs());
}

void ClipboardItemPreviewView::clearImage()
{
    m_imageCache.clear();
    // Does not stop a decode already running; without its key, the result is dropped when it
    // arrives.
    m_pendingDecode.reset();
}

void ClipboardItemPreviewView::syncItemState()
{
    m_textPreviewFormat = PreviewTextFormat::plainText;
    m_colorFormat = PreviewColorFormat::hex;
    // For a locked item the members hold neither its colour, its file nor its image, so toolbar
    // actions are passed only neutral values.
    if (!isAllowed()) {
        m_selectedColor = PreviewColor(0, 0, 0, 1);
        m_selectedFile.reset();
        clearImage();
        return;
    }
    m_selectedColor = parsedColor(m_item);
    m_selectedFile = firstFile();
}

void ClipboardItemPreviewView::sessionChanged(const QUuid &id)
{
    // The stored item has the current hidden flag and colour; the view's own one serves if the
    // store has dropped it.
    const ClipboardItem current = m_store.item(m_item.id()).value_or(m_item);
    // A null id means the session as a whole changed and concerns every item; any other id
    // concerns that item alone.
    if (!id.isNull() && id != current.id())
        return;
    const bool allowed = isAllowed();
    if (!id.isNull()) {
        if (allowed) {
            // After a reveal the colour is read again, because syncItemState set a neutral one
            // while the item was locked. If it cannot be read, the selection stays as it was.
            if (current.isHidden()) {
                if (const std::optional<PreviewColor> color =
                        PreviewColor::fromHex(current.colorHex().value_or(QString())))
                    m_selectedColor = *color;
            }
            // A file already chosen is kept; only an empty choice, as after a lock, is filled.
            if (!m_selectedFile)
                m_selectedFile = firstFile();
        } else {
            clearImage();
            m_selectedColor = PreviewColor(0, 0, 0, 1);
            m_selectedFile.reset();
        }
    } else {
        // With the whole session changed, all choices start over, even for an item that is still
        // allowed; its image is then decoded again.
        clearImage();
        m_selectedColor = allowed ? parsedColor(current) : PreviewColor(0, 0, 0, 1);
        m_colorFormat = PreviewColorFormat::hex;
        m_selectedFile = allowed ? firstFile() : std::nullopt;
    }
    refresh();
}

PreviewStyle ClipboardItemPreviewView::style() const
{
    const bool dark = m_settings.isEffectiveDark();
    PreviewStyle style;
    style.surface = DesignTokens::hudSurface().resolved(dark);
    style.foreground = DesignTokens::hudPrimaryText().resolved(dark);
    style.secondary = DesignTokens::hudSecondaryText().resolved(dark);
    style.border = DesignTokens::hudBorder().resolved(dark);
    style.accent = DesignTokens::hudAccent().resolved(dark);
    // This is an offset added to font sizes, not a factor: with 2, the text view's 13 becomes 15.
    style.scale = m_settings.fontScaleOffset();
    return style;
}

PreviewTextContent ClipboardItemPreviewView::textContent(TextPart part) const
{
    PreviewTextContent content;
    // Decoding is the costly part, so the caller says how much it needs. The toolbar passes none,
    // as it only asks which formats exist; the compact form reads the beginning, the full form
    // everything.
    if (const std::optional<QByteArray> &utf8 = m_item.textContentUtf8()) {
        if (part == TextPart::beginning)
            content.plain = beginningOfText(*utf8, compactCharacterLimit, &content.plainContinues);
        else if (part == TextPart::whole)
            content.plain = ClipboardText::decode(*utf8);
    }
    if (const std::optional<ClipboardTextFormats> &formats = m_item.textFormats()) {
        content.rtfd = formats->rtfd;
        content.rtf = formats->rtf;
        content.html = formats->html;
    }
    return content;
}

void ClipboardItemPreviewView::refresh()
{
    rebuildToolbar();
    rebuildAccessArea();
}

void ClipboardItemPreviewView::rebuildToolbar()
{
    QList<PreviewActionDescriptor> actions;
    for (const PreviewActionDescriptor &descriptor :
         m_manager.previewActions().descriptors(m_item, m_selectedFile, false)) {
        // The full form does not offer to open a quick view.
        if (!m_compact && descriptor.id == PreviewAction::quickView)
            continue;
        // The palette has its own button for copying the colour, built in makeColorContent from
        // this same descriptor.
        if (m_item.type() == ClipboardItemType::color && descriptor.id == PreviewAction::copyColor)
            continue;
        actions << descriptor;
    }
    // The format picker of the full form, for a text offering more than one form.
    QWidget *accessory = nullptr;
    // The picker is left out for a locked item, so the toolbar does not tell which formats it was
    // copied in.
    if (!m_compact && m_item.type() == ClipboardItemType::text && isAllowed()) {
        const QList<PreviewTextFormat> formats = textContent(TextPart::none).availableFormats();
        if (formats.size() >= 2) {
            auto *picker = new QToolButton;
            picker->setObjectName(QStringLiteral("textFormatPicker"));
            picker->setPopupMode(QToolButton::InstantPopup);
            picker->setText(formatTitle(m_textPreviewFormat));
            const QString tip = L10n(QStringLiteral("preview.format"), QStringLiteral("Preview format"));
            picker->setAccessibleName(tip);
            corvoTooltip(picker, tip);
            auto *menu = new QMenu(picker);
            auto *group = new QActionGroup(menu);
            for (PreviewTextFormat format : formats) {
                QAction *action = menu->addAction(formatTitle(format));
                action->setCheckable(true);
                action->setChecked(format == m_textPreviewFormat);
                group->addAction(action);
                connect(action, &QAction::triggered, this, [this, format] {
                    m_textPreviewFormat = format;
                    // Queued because refresh replaces the toolbar and with it this picker and its
                    // menu, whose action is still sending the signal.
                    QMetaObject::invokeMethod(this, &ClipboardItemPreviewView::refresh, Qt::QueuedConnection);
                });
            }
            picker->setMenu(menu);
            accessory = picker;
        }
    }
    const PreviewKind kind = PreviewKinds::fromRawValue(rawValue(m_item.type())).value_or(PreviewKind::text);
    if (m_toolbar) {
        // The old toolbar's id leaves the focus owners first, or the panel could go on leaving
        // keys to a control that is no longer shown.
        setFocusOwner(m_toolbarFocusID, false);
        m_toolbar->hide();
        // Deleted later, because the rebuild can be started from inside a signal of a control in
        // this view.
        m_toolbar->deleteLater();
    }
    m_toolbar = new PreviewToolbar(kind, m_item.typeDisplayName(), actions, style(), accessory, this);
    // Position 0 keeps the new toolbar on top when the access area is already in the layout, as
    // after a change of the selected file.
    m_layout->insertWidget(0, m_toolbar);
    connect(m_toolbar, &PreviewToolbar::actionTriggered, this, [this](PreviewAction action) {
        // Members are read at the moment of the press, so the action gets the current colour and
        // notation without a new toolbar.
        m_services.perform(action, m_item.id(), m_selectedFile, m_selectedColor, m_colorFormat);
    });
    connect(m_toolbar, &PreviewToolbar::focusChanged, this,
            [this](bool focused) { setFocusOwner(m_toolbarFocusID, focused); });
}

void ClipboardItemPreviewView::setFocusOwner(const QUuid &id, bool focused)
{
    // Only the compact form shares the keyboard with the panel's list, so only its controls are
    // entered.
    if (!m_compact)
        return;
    if (focused)
        m_manager.previewFocusOwners().insert(id);
    else
        m_manager.previewFocusOwners().remove(id);
}

void ClipboardItemPreviewView::rebuildAccessArea()
{
    if (m_accessArea) {
        // Both ids are given up whichever content was there; the area being replaced may have held
        // the focus in its file list or its palette.
        setFocusOwner(m_fileFocusID, false);
        setFocusOwner(m_paletteFocusID, false);
        m_accessArea->hide();
        // The reveal and hide buttons live in this area and their clicks can lead here, so it must
        // outlast the running signal.
        m_accessArea->deleteLater();
    }
    // These point into the old area, and not every path below sets them again.
    m_content = nullptr;
    m_revealButton = nullptr;
    m_hideButton = nullptr;
    m_revealedHeader = nullptr;
    m_accessArea = new QWidget(this);
    auto *column = new QVBoxLayout(m_accessArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const double offset = m_settings.fontScaleOffset();

    if (!isAllowed()) {
        // Image and pending decode go with the lock, so a result arriving afterwards finds no
        // matching key. No content widget is made on this path.
        clearImage();
        column->addStretch(1);
        auto *lock = new HiddenLockIcon(true, 26, DesignTokens::hudSecurity().resolved(m_settings.isEffectiveDark()));
        column->addWidget(lock, 0, Qt::AlignHCenter);
        column->addSpacing(10);
        m_revealButton = new QPushButton(L10n(QStringLiteral("inspector.reveal_content"), QStringLiteral("Reveal Content")));
        // Keeps Return from pressing the button by itself when the view sits in a dialog.
        m_revealButton->setAutoDefault(false);
        connect(m_revealButton, &QPushButton::clicked, this, &ClipboardItemPreviewView::revealContent);
        column->addWidget(m_revealButton, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_layout->addWidget(m_accessArea, 1);
        return;
    }
    // Reached only for an item revealed in this session, as a locked one has returned above.
    if (m_item.isHidden()) {
        auto *header = new QWidget;
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(8, 8, 8, 8);
        row->addWidget(new HiddenLockIcon(false, 11, systemGreen));
        QFont font = header->font();
        font.setPointSizeF(std::max(1.0, 11 + offset));
        m_revealedHeader = new QLabel(L10n(QStringLiteral("inspector.revealed_preview"), QStringLiteral("Revealed Preview")));
        m_revealedHeader->setFont(font);
        QPalette green = m_revealedHeader->palette();
        // One palette serves label and button: the label draws with WindowText, the button with
        // ButtonText.
        green.setColor(QPalette::WindowText, systemGreen);
        green.setColor(QPalette::ButtonText, systemGreen);
        m_revealedHeader->setPalette(green);
        row->addWidget(m_revealedHeader);
        row->addStretch(1);
        m_hideButton = new QPushButton(L10n(QStringLiteral("inspector.hide_content"), QStringLiteral("Hide")));
        m_hideButton->setFlat(true);
        m_hideButton->setAutoDefault(false);
        m_hideButton->setFont(font);
        m_hideButton->setPalette(green);
        connect(m_hideButton, &QPushButton::clicked, this, &ClipboardItemPreviewView::hideContent);
        row->addWidget(m_hideButton);
        column->addWidget(header);
    }
    // Only the content waits; the header of a revealed item with its Hide button stays in place.
    if (isDeferred()) {
        // Nothing is laid out while the arrow key travels the list.
        column->addStretch(1);
    } else if (QWidget *content = makeContent()) {
        m_content = content;
        if (m_item.type() == ClipboardItemType::color) {
            // The palette keeps its own height and, up to its widest, takes the width: centred.
            auto *row = new QHBoxLayout;
            row->addStretch(1);
            // At 1000 to 1 the palette takes nearly the whole row. Once it reaches its maximum
            // width, the two outer stretches share the rest evenly and centre it.
            row->addWidget(content, 1000);
            row->addStretch(1);
            column->addStretch(1);
            column->addLayout(row);
            column->addStretch(1);
        } else {
            column->addWidget(content, 1);
        }
    } else {
        // Without content, as for an unreadable colour, the stretch keeps a revealed item's header
        // at the top.
        column->addStretch(1);
    }
    m_layout->addWidget(m_accessArea, 1);
}

QWidget *ClipboardItemPreviewView::makeContent()
{
    const PreviewStyle previewStyle = style();
    switch (m_item.type()) {
    case ClipboardItemType::text: {
        // The widgets made here get no parent; the layout in rebuildAccessArea gives them one. The
        // compact form passes the beginning of the text with a limit and a notice, the full form
        // the whole text in the chosen format without a limit.
        PreviewTextContent content = textContent(m_compact ? TextPart::beginning : TextPart::whole);
        std::optional<int> limit = compactCharacterLimit;
        if (!m_compact) {
            content = content.selecting(m_textPreviewFormat);
            limit.reset();
        }
        return m_services.makeTextView(std::move(content), limit, truncatedNotice(), 13 + previewStyle.scale, nullptr);
    }
    case ClipboardItemType::image:
        return makeImageContent();
    case ClipboardItemType::link:
        return new PreviewLinkView(m_item.textContent().value_or(QString()),
                                   L10n(QStringLiteral("preview.browser_hint"), QStringLiteral("Open in your default browser")),
                                   previewStyle);
    case ClipboardItemType::file: {
        auto *files = new PreviewFileView(
            L10n(QStringLiteral("files.unavailable"), QStringLiteral("Missing or inaccessible")),
            L10n(QStringLiteral("files.invalid_preview"), QStringLiteral("The saved file references cannot be read.")),
            L10n(QStringLiteral("preview.file_selection"), QStringLiteral("Preview file")), previewStyle);
        // Files and selection are set before the signals are connected, so filling the list does
        // not set off a rebuild of the toolbar.
        files->setUrls(m_item.fileURLs());
        files->setSelected(m_selectedFile);
        connect(files, &PreviewFileView::selectedChanged, this, [this](const QUrl &selected) {
            m_selectedFile = selected;
            // Only the toolbar depends on the chosen file. Rebuilding the area too would throw
            // away the list the user is working in, and its focus.
            rebuildToolbar();
        });
        connect(files, &PreviewFileView::focusChanged, this,
                [this](bool focused) { setFocusOwner(m_fileFocusID, focused); });
        return files;
    }
    case ClipboardItemType::color:
        return makeColorContent();
    }
    return nullptr;
}

QWidget *ClipboardItemPreviewView::makeImageContent()
{
    if (const std::optional<QImage> image = cachedImage(); image && !image->isNull())
        return new PreviewImageView(*image);
    // A failed decode leaves decoded set and no usable image. Its arrival rebuilds the area, and
    // asking again right there would start decode after decode for a broken image. So this pass
    // clears the mark and shows the label, and the next rebuild makes a new request.
    const bool decodedNothing = m_imageCache.decoded && m_imageCache.itemID == m_item.id()
        && m_imageCache.imageID == m_item.imageID();
    // A failed decode is tried again at the next evaluation, not at once.
    if (decodedNothing)
        clearImage();
    else
        requestImage();
    // requestImage leaves no pending key when the item has no image id or the store has no data;
    // then the label below is shown at once.
    if (m_pendingDecode) {
        auto *waiting = new QWidget;
        waiting->setObjectName(QStringLiteral("imageDecoding"));
        return waiting;
    }
    auto *none = new QLabel(L10n(QStringLiteral("inspector.no_preview"), QStringLiteral("No preview available")));
    none->setObjectName(QStringLiteral("noPreview"));
    none->setAlignment(Qt::AlignCenter);
    QPalette palette = none->palette();
    palette.setColor(QPalette::WindowText, DesignTokens::hudSecondaryText().resolved(m_settings.isEffectiveDark()));
    none->setPalette(palette);
    return none;
}

void ClipboardItemPreviewView::requestImage()
{
    const std::pair<QUuid, std::optional<QString>> key{m_item.id(), m_item.imageID()};
    // However often the area is rebuilt during a decode, one job per item and image is enough.
    if (m_pendingDecode == key)
        return;
    // A decode for another item or image is given up here: its result will no longer match.
    m_pendingDecode.reset();
    if (!m_item.imageID())
        return;
    std::optional<QByteArray> data = m_store.imageData(*m_item.imageID());
    if (!data)
        return;
    m_pendingDecode = key;
    ++m_decodeCount;
    const QPointer<ClipboardItemPreviewView> self(this);
    // The job takes its own copy of the decoder and the data, so it touches nothing of the view,
    // which may be deleted on the GUI thread meanwhile.
    LongJobPool::shared().start([self, key, decode = m_services.decodeImage, data = std::move(*data)] {
        std::optional<QImage> image = decode(data, maxImagePixelSize);
        // Sent to the application object and not to the view, which may be gone; the guarded
        // pointer is then tested on the GUI thread, where the view is also deleted.
        QMetaObject::invokeMethod(
            qApp,
            [self, key, image = std::move(image)] {
                // A result for another item, image or a cleared cache is dropped.
                if (!self || self->m_pendingDecode != key)
                    return;
                // Reset before the rebuild below, or makeImageContent would still take the decode
                // for a running one and show the placeholder.
                self->m_pendingDecode.reset();
                self->m_imageCache.itemID = key.first;
                self->m_imageCache.imageID = key.second;
                self->m_imageCache.image = image;
                self->m_imageCache.decoded = true;
                // After a change to an item without an image, the old key may still be pending.
                // The result is then cached under its own ids, but the area now shows something
                // else and is left alone.
                if (self->m_item.id() == key.first && self->m_item.imageID() == key.second)
                    self->rebuildAccessArea();
            },
            Qt::QueuedConnection);
    });
}

QWidget *ClipboardItemPreviewView::makeColorContent()
{
    const std::optional<PreviewColor> original = PreviewColor::fromHex(m_item.colorHex().value_or(QString()));
    // An unreadable colour or a missing copy action gives no palette, and the caller leaves the
    // space empty.
    if (!original)
        return nullptr;
    std::optional<PreviewActionDescriptor> copy;
    for (const PreviewActionDescriptor &descriptor : m_manager.previewActions().descriptors(m_item, std::nullopt, false)) {
        if (descriptor.id == PreviewAction::copyColor) {
            copy = descriptor;
            break;
        }
    }
    if (!copy)
        return nullptr;
    const PreviewStyle previewStyle = style();
    PreviewColorPalette::Options options;
    options.original = *original;
    options.selected = m_selectedColor;
    options.format = m_colorFormat;
    // The labels are filled by position, so their order must follow the fields of the palette's
    // label type.
    options.labels = {
        L10n(QStringLiteral("preview.color_original"), QStringLiteral("Original")),
        L10n(QStringLiteral("preview.color_selected"), QStringLiteral("Selected")),
        L10n(QStringLiteral("preview.color_hue"), QStringLiteral("Hue")),
        L10n(QStringLiteral("preview.color_opacity"), QStringLiteral("Opacity")),
        L10n(QStringLiteral("preview.color_value"), QStringLiteral("Color value")),
        L10n(QStringLiteral("preview.color_invalid"), QStringLiteral("Enter a valid color value.")),
        L10n(QStringLiteral("preview.color_field"), QStringLiteral("Saturation and brightness")),
    };
    options.style = {previewStyle.foreground, previewStyle.secondary, previewStyle.border, previewStyle.scale};
    options.copyLabel = copy->title;
    options.copyEnabled = copy->enabled;
    options.copyDisabledReason = copy->disabledReason;
    // The colour and notation the palette shows at the moment of the press.
    options.onCopy = [this] {
        m_services.perform(PreviewAction::copyColor, m_item.id(), std::nullopt, m_selectedColor, m_colorFormat);
    };
    options.onFocusChanged = [this](bool focused) { setFocusOwner(m_paletteFocusID, focused); };
    auto *palette = new PreviewColorPalette(std::move(options));
    if (!m_compact)
        palette->setMaximumWidth(fullPaletteWidth);
    // The palette's changes go straight into the members: a later rebuild starts from them, and no
    // rebuild is made here, so the palette keeps its focus while the user drags or types.
    connect(palette, &PreviewColorPalette::selectedColorChanged, this,
            [this, palette] { m_selectedColor = palette->selectedColor(); });
    connect(palette, &PreviewColorPalette::formatChanged, this, [this, palette] { m_colorFormat = palette->format(); });
    return palette;
}

void ClipboardItemPreviewView::revealContent()
{
    const QPointer<ClipboardItemPreviewView> self(this);
    // The answer may come after the view is gone, hence the guarded pointer. The result itself is
    // not read: refresh asks isAllowed again, and a refused reveal shows the lock as before.
    m_manager.revealHiddenContent(m_item, [self](const ClipboardManager::RevealResult &) {
        if (self)
            self->refresh();
    });
}

void ClipboardItemPreviewView::hideContent()
{
    HiddenItemSecurityManager &security = m_manager.hiddenItemSecurityManager();
    const QUuid id = m_item.id();
    // Locked before the others are told, because listeners such as sessionChanged ask at once
    // whether the item may be shown.
    security.lockItemInSession(id);
    security.notifySessionChanged(id);
    emit m_manager.objectWillChange();
}

} // namespace vanto
