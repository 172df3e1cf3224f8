#include "app/Views/Preview/PreviewWindowContent.h"

#include "app/AppKit/PreviewWindowController.h"
#include "app/Models/AppSettings.h"
#include "app/Models/EditorLocalization.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardPreviewActions.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/DesignTokens.h"
#include "base/Scheduler.h"
#include "core/Preview/CodeEditorView.h"
#include "core/Preview/ImageEditorSession.h"
#include "core/Preview/ImageEditorView.h"
#include "core/Preview/PreviewColorPalette.h"
#include "core/Preview/PreviewFileView.h"
#include "core/Preview/PreviewLinkView.h"
#include "core/Preview/PreviewTextContent.h"
#include "core/Views/ViewAppearance.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace vanto {

namespace {

constexpr double standInPixels = 2048;

// Shows the session's current image, rendered off the main thread, fitted into the view.
class ReadOnlyImageView : public QLabel {
public:
    explicit ReadOnlyImageView(ImageEditorSession &session)
        : m_session(&session)
    {
        setObjectName(QStringLiteral("PreviewReadOnlyImage"));
        setAlignment(Qt::AlignCenter);
        setMinimumSize(1, 1);
        connect(&session, &ImageEditorSession::isLoadingChanged, this, [this] { render(); });
        connect(&session, &ImageEditorSession::revisionChanged, this, [this] { render(); });
        render();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void render()
    {
        if (!m_session || m_session->isLoading() || m_session->failure() || m_session->size().isEmpty())
            return;
        const QSizeF size = m_session->size();
        const double scale = std::min(1.0, standInPixels / std::max(size.width(), size.height()));
        QPointer<ReadOnlyImageView> self(this);
        m_session->renderRegion(QRectF(QPointF(0, 0), size), scale, [self](QImage image) {
            if (!self || image.isNull())
                return;
            self->m_image = std::move(image);
            self->fit();
        });
    }

    void fit()
    {
        if (m_image.isNull())
            return;
        setPixmap(QPixmap::fromImage(m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }

    QPointer<ImageEditorSession> m_session;
    QImage m_image;
};

PreviewTextContent textContent(const ClipboardItem &item)
{
    PreviewTextContent content;
    content.plain = item.textContent().value_or(QString());
    if (const std::optional<ClipboardTextFormats> &formats = item.textFormats()) {
        content.rtfd = formats->rtfd;
        content.rtf = formats->rtf;
        content.html = formats->html;
    }
    return content;
}

} // namespace

QWidget *makeReadOnlyImageView(ImageEditorSession &session, const PreviewImageEditorHost &host)
{
    Q_UNUSED(host);
    return new ReadOnlyImageView(session);
}

QWidget *makeImageEditorView(ImageEditorSession &session, const PreviewImageEditorHost &host)
{
    ImageEditorView::Actions actions;
    actions.copy = host.copy;
    actions.save = host.save;
    actions.copyColor = host.copyColor;
    ImageEditorServices editorServices;
    editorServices.preferences = PreviewWindowContent::services().preferences;
    auto *view = new ImageEditorView(&session, host.style, host.label, host.canSave && host.canSave(),
                                     std::move(actions), editorServices);
    view->setBusy(host.busy && host.busy());
    return view;
}

PreviewWindowContent::Services &PreviewWindowContent::services()
{
    static Services services;
    return services;
}

PreviewWindowContent::PreviewWindowContent(PreviewWindowController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("PreviewWindowContent"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

PreviewStyle PreviewWindowContent::style() const
{
    ClipboardManager *manager = m_controller.manager();
    const bool dark = manager && manager->settings().isEffectiveDark();
    PreviewStyle style;
    style.surface = DesignTokens::hudSurface().resolved(dark);
    style.foreground = DesignTokens::hudPrimaryText().resolved(dark);
    style.secondary = DesignTokens::hudSecondaryText().resolved(dark);
    style.border = DesignTokens::hudBorder().resolved(dark);
    style.accent = DesignTokens::hudAccent().resolved(dark);
    style.scale = manager ? manager->settings().fontScaleOffset() : 0;
    return style;
}

void PreviewWindowContent::show(Kind kind, QWidget *view)
{
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
        m_view->setParent(nullptr);
    }
    m_kind = kind;
    m_view = view;
    if (view)
        layout()->addWidget(view);
}

void PreviewWindowContent::clear()
{
    show(Kind::empty, nullptr);
    m_shownSession = nullptr;
    m_shownItem.reset();
}

void PreviewWindowContent::refresh()
{
    ClipboardManager *manager = m_controller.manager();
    const std::optional<QUuid> owner = m_controller.ownerID();
    const std::optional<ClipboardItem> item = manager && owner ? manager->store().item(*owner) : std::nullopt;
    const bool canSave = m_controller.valid(true);
    const bool busy = m_controller.isBusy();
    PreviewWindowController *controller = &m_controller;

    if (ImageEditorSession *session = m_controller.editor()) {
        if (m_kind != Kind::image || m_shownSession != session) {
            PreviewImageEditorHost host;
            host.style = style();
            host.label = [](const QString &key) { return ImageEditorLocalization::text(key); };
            host.canSave = [controller] { return controller->valid(true) && controller->editor(); };
            host.busy = [controller] { return controller->isBusy(); };
            host.copy = [controller](bool selection, std::function<void(bool)> done) {
                controller->copyImage(selection, std::move(done));
            };
            host.save = [controller] { controller->saveImage(); };
            host.copyColor = [controller](const PreviewColor &color, PreviewColorFormat format,
                                          std::function<void(bool)> done) {
                controller->copyColor(color, format, std::move(done));
            };
            const PreviewImageEditorFactory &factory = services().imageEditor;
            show(Kind::image, factory ? factory(*session, host) : makeReadOnlyImageView(*session, host));
            m_shownSession = session;
            m_shownItem = owner;
        } else if (auto *editor = qobject_cast<ImageEditorView *>(m_view.data())) {
            editor->setPreviewStyle(style());
            editor->setBusy(busy);
            editor->setCanSave(canSave && m_controller.editor());
        } else if (m_view) {
            m_view->update();
        }
        return;
    }

    if (TextEditorSession *session = m_controller.textEditor(); session && item) {
        if (m_kind != Kind::text || m_shownSession != session) {
            CodeEditorView::Actions actions;
            actions.copy = [controller](const TextEditorSnapshot &snapshot, CodeEditorView::Completion done) {
                controller->copyText(snapshot, std::move(done));
            };
            actions.paste = [controller] { return controller->pasteText(); };
            actions.save = [controller] { controller->saveText(false); };
            actions.saveOriginal = [controller] { controller->saveText(true); };
            actions.update = [controller](CodeEditorView::Completion done) { controller->updateText(std::move(done)); };
            auto *view = new CodeEditorView(
                session, Scheduler::mainQueue(), style(),
                [](const QString &key) { return TextEditorLocalization::text(key); }, textContent(*item), canSave,
                std::move(actions));
            show(Kind::text, view);
            m_shownSession = session;
            m_shownItem = owner;
        }
        auto *view = static_cast<CodeEditorView *>(m_view.data());
        view->setPreviewStyle(style());
        view->setBusy(busy);
        view->setCanSave(canSave);
        view->setUpdateMessage(m_controller.textUpdateMessage());
        return;
    }

    if (item) {
        if (m_kind != Kind::readOnly || m_shownItem != owner) {
            show(Kind::readOnly, makeReadOnly(*owner));
            m_shownSession = nullptr;
            m_shownItem = owner;
        }
        return;
    }

    if (m_kind != Kind::empty) {
        show(Kind::empty, nullptr);
        m_shownSession = nullptr;
        m_shownItem.reset();
    }
}

QWidget *PreviewWindowContent::makeReadOnly(const QUuid &id)
{
    ClipboardManager *manager = m_controller.manager();
    const std::optional<ClipboardItem> item = manager ? manager->store().item(id) : std::nullopt;
    if (!item)
        return nullptr;
    const PreviewStyle previewStyle = style();
    switch (item->type()) {
    case ClipboardItemType::link:
        return new PreviewLinkView(item->textContent().value_or(QString()),
                                   L10n(QStringLiteral("preview.open_in_browser"), QStringLiteral("Open in Browser")),
                                   previewStyle);
    case ClipboardItemType::file: {
        auto *view = new PreviewFileView(L10n(QStringLiteral("files.unavailable"),
                                              QStringLiteral("Missing or inaccessible")),
                                         L10n(QStringLiteral("files.empty"), QStringLiteral("No files")),
                                         L10n(QStringLiteral("files.selection"), QStringLiteral("File")),
                                         previewStyle);
        view->setUrls(item->fileURLs());
        return view;
    }
    case ClipboardItemType::color: {
        const QString hex = item->colorHex().value_or(item->textContent().value_or(QString()));
        const std::optional<PreviewColor> color = PreviewColor::parse(hex, PreviewColorFormat::hex);
        if (!color)
            break;
        PreviewColorPalette::Options options;
        options.original = *color;
        options.selected = *color;
        options.labels = {L10n(QStringLiteral("preview.color_original"), QStringLiteral("Original")),
                          L10n(QStringLiteral("preview.color_selected"), QStringLiteral("Selected")),
                          L10n(QStringLiteral("preview.color_hue"), QStringLiteral("Hue")),
                          L10n(QStringLiteral("preview.color_opacity"), QStringLiteral("Opacity")),
                          L10n(QStringLiteral("preview.color_value"), QStringLiteral("Value")),
                          L10n(QStringLiteral("preview.color_invalid"), QStringLiteral("Invalid color")),
                          L10n(QStringLiteral("preview.color_field"), QStringLiteral("Saturation and brightness"))};
        options.style = {previewStyle.foreground, previewStyle.secondary, previewStyle.border, previewStyle.scale};
        options.copyLabel = L10n(QStringLiteral("preview.copy_selected_color"), QStringLiteral("Copy Selected Color"));
        // The palette reads its own choice at the moment of the copy.
        auto shown = std::make_shared<QPointer<PreviewColorPalette>>();
        options.onCopy = [shown, owner = QPointer<ClipboardManager>(manager), id] {
            if (!*shown || !owner)
                return;
            owner->previewActions().perform(PreviewAction::copyColor, id, std::nullopt, (*shown)->selectedColor(),
                                            (*shown)->format());
        };
        auto *palette = new PreviewColorPalette(std::move(options));
        palette->setObjectName(QStringLiteral("PreviewWindowPalette"));
        *shown = palette;
        return palette;
    }
    case ClipboardItemType::image:
    case ClipboardItemType::text:
        break;
    }
    auto *label = new QLabel(L10n(QStringLiteral("preview.unavailable"), QStringLiteral("No preview available")));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace vanto
