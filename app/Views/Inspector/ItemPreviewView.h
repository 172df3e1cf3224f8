#pragma once

#include "app/Models/ClipboardItem.h"
#include "core/Preview/PreviewAction.h"
#include "core/Preview/PreviewColor.h"
#include "core/Preview/PreviewStyle.h"
#include "core/RichText/PreviewTextContent.h"
#include "core/RichText/PreviewTextFormat.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vanto {

class AppSettings;
class ClipboardManager;
class InMemoryClipboardStore;
class PreviewToolbar;

// One history item shown by its type under a toolbar of its preview actions, behind the
// hidden-item gate: the compact form in the inspector, the full form in the preview window. The
// compact form holds its content back while an arrow key is held on a middle row. A stored image
// is decoded off the GUI thread, once per item and image identifier.
class ClipboardItemPreviewView : public QWidget {
    Q_OBJECT
public:
    // The text rendition: the content, the character limit (none: whole), the notice that ends a
    // cut text, and the font size.
    using TextViewFactory = std::function<QWidget *(PreviewTextContent content, std::optional<int> characterLimit,
                                                    QString truncatedNotice, double fontSize, QWidget *parent)>;
    struct Services {
        // None: the read-only text preview.
        TextViewFactory makeTextView;
        // Runs off the GUI thread. None: MemoryImagePreview.
        std::function<std::optional<QImage>(const QByteArray &data, int maxPixelSize)> decodeImage;
        // An action on the item, from the toolbar or the palette's copy button, with the palette's
        // colour and notation. None: the facade's preview actions.
        std::function<void(PreviewAction action, const QUuid &itemID, const std::optional<QUrl> &selectedFile,
                           const PreviewColor &color, PreviewColorFormat format)>
            perform;
    };

    static constexpr int compactCharacterLimit = 4000;
    static constexpr int maxImagePixelSize = 2048;
    // The widest the palette grows in the full form: a window's width would set its swatches
    // far apart and flatten its field.
    static constexpr int fullPaletteWidth = 440;

    ClipboardItemPreviewView(const ClipboardItem &item, InMemoryClipboardStore &store, bool compact,
                             ClipboardManager &manager, AppSettings &settings, Services services = {},
                             QWidget *parent = nullptr);
    ~ClipboardItemPreviewView() override;

    // A newly shown item, or a newer version of the one shown.
    void setItem(const ClipboardItem &item);
    const ClipboardItem &item() const { return m_item; }

    // The stored version exists and is visible, or hidden and unlocked in the session.
    bool isAllowed() const;
    bool isDeferred() const;

    PreviewToolbar *toolbar() const { return m_toolbar; }
    // The type's area (none while locked or deferred, or for a colour that does not parse).
    QWidget *content() const { return m_content; }
    QPushButton *revealButton() const { return m_revealButton; }
    QPushButton *hideButton() const { return m_hideButton; }
    QLabel *revealedHeader() const { return m_revealedHeader; }
    // Decodes started so far.
    int decodeCount() const { return m_decodeCount; }
    PreviewTextFormat textPreviewFormat() const { return m_textPreviewFormat; }
    PreviewColor selectedColor() const { return m_selectedColor; }
    PreviewColorFormat colorFormat() const { return m_colorFormat; }
    void setColorFormat(PreviewColorFormat format);
    const std::optional<QUrl> &selectedFile() const { return m_selectedFile; }
    // The decoded image of the current item, when it has arrived.
    std::optional<QImage> cachedImage() const;

    static QString truncatedNotice();

private:
    struct ImageCache {
        std::optional<QUuid> itemID;
        std::optional<QString> imageID;
        std::optional<QImage> image;
        bool decoded = false;
        void clear() { *this = {}; }
    };

    // Empties the cache; a decode under way is dropped when it returns.
    void clearImage();
    void syncItemState();
    void sessionChanged(const QUuid &id);
    void refresh();
    void rebuildAccessArea();
    void rebuildToolbar();
    QWidget *makeContent();
    QWidget *makeImageContent();
    QWidget *makeColorContent();
    void requestImage();
    PreviewStyle style() const;
    // How much of the plain text a content carries: the compact form's limit reads only the
    // beginning, and the formats offered need none of it.
    enum class TextPart { none, beginning, whole };
    PreviewTextContent textContent(TextPart part) const;
    void setFocusOwner(const QUuid &id, bool focused);
    void revealContent();
    void hideContent();
    std::optional<QUrl> firstFile() const;

    ClipboardItem m_item;
    InMemoryClipboardStore &m_store;
    bool m_compact;
    ClipboardManager &m_manager;
    AppSettings &m_settings;
    Services m_services;
    QPointer<ClipboardManager> m_managerAlive;

    PreviewColor m_selectedColor{0, 0, 0, 1};
    PreviewTextFormat m_textPreviewFormat = PreviewTextFormat::plainText;
    PreviewColorFormat m_colorFormat = PreviewColorFormat::hex;
    std::optional<QUrl> m_selectedFile;
    ImageCache m_imageCache;
    // The decode under way: its item and image identifiers.
    std::optional<std::pair<QUuid, std::optional<QString>>> m_pendingDecode;
    int m_decodeCount = 0;
    bool m_wasDeferred = false;
    const QUuid m_toolbarFocusID = QUuid::createUuid();
    const QUuid m_paletteFocusID = QUuid::createUuid();
    const QUuid m_fileFocusID = QUuid::createUuid();

    QVBoxLayout *m_layout;
    PreviewToolbar *m_toolbar = nullptr;
    QWidget *m_accessArea = nullptr;
    QPointer<QWidget> m_content;
    QPushButton *m_revealButton = nullptr;
    QPushButton *m_hideButton = nullptr;
    QLabel *m_revealedHeader = nullptr;
};

} // namespace vanto
