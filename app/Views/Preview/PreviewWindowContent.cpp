/*
 * Keeps one child view in the preview window in step with the controller. refresh() looks for an
 * image session first, then a text session whose item is in the store, then the item alone, and
 * settles on no view when it finds none of them. It compares the kind, session address and item id
 * it remembered with what it finds; a mismatch builds a new view through show(), otherwise the
 * present view only gets new style, flags or item. The editors' callbacks go straight to the
 * controller, so copying and saving do not pass through this widget.
 */
#include "app/Views/Preview/PreviewWindowContent.h"

#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/Models/AppSettings.h"
#include "app/Models/EditorLocalization.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Inspector/ItemPreviewView.h"
#include "base/Scheduler.h"
#include "core/TextEditor/CodeEditorView.h"
#include "core/ImageEditor/ImageEditorSession.h"
#include "core/ImageEditor/ImageEditorView.h"
#include "core/RichText/PreviewTextContent.h"
#include "core/Views/ViewAppearance.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace vanto {

namespace {

// Upper limit for the longer side of the rendered image. A 4096 x 1024 image gets scale 2048 /
// 4096 = 0.5 and is rendered at 2048 x 512; for 800 x 600 the quotient is 2.56, which the minimum
// cuts to 1.0, so it is never rendered enlarged.
constexpr double standInPixels = 2048;

// Shows the session's current image, rendered off the main thread, fitted into the view.
class ReadOnlyImageView : public QLabel {
public:
    explicit ReadOnlyImageView(ImageEditorSession &session)
        : m_session(&session)
    {
        setObjectName(QStringLiteral("PreviewReadOnlyImage"));
        setAlignment(Qt::AlignCenter);
        // Without an explicit minimum the label would ask for the size of its pixmap, and the
        // window could not be made smaller than the last fitted image.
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
        // The last image stays up while a load runs or after it failed. The size test also keeps
        // the division below away from zero.
        if (!m_session || m_session->isLoading() || m_session->failure() || m_session->size().isEmpty())
            return;
        const QSizeF size = m_session->size();
        const double scale = std::min(1.0, standInPixels / std::max(size.width(), size.height()));
        // The render may finish after this view was replaced, so the callback holds a guarded
        // pointer and drops the result when the view is gone.
        QPointer<ReadOnlyImageView> self(this);
        m_session->renderRegion(QRectF(QPointF(0, 0), size), scale, [self](QImage image) {
            if (!self || image.isNull())
                return;
            // The unfitted image is kept so that each resize scales from it; scaling the shown
            // pixmap again would lose detail with every step.
            self->m_image = std::move(image);
            self->fit();
        });
    }

    void fit()
    {
        // A resize can come before the first render has delivered. Fitting keeps the proportions
        // and also enlarges: 100 x 50 in a 400 x 400 view becomes 400 x 200.
        if (m_image.isNull())
            return;
        setPixmap(QPixmap::fromImage(m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }

    QPointer<ImageEditorSession> m_session;
    QImage m_image;
};

// The item's rich forms for the editor's original-form picker. The plain text is left out: the
// editor takes its session's text for it rather than a second decoded copy of a long text.
PreviewTextContent richForms(const ClipboardItem &item)
{
    PreviewTextContent content;
    // An item without stored formats yields an empty content, which leaves the picker no rich
    // form.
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

// Style, label and flags are taken from the host once, at building. Later changes reach the editor
// through its setters in PreviewWindowContent::refresh().
QWidget *makeImageEditorView(ImageEditorSession &session, const PreviewImageEditorHost &host)
{
    ImageEditorView::Actions actions;
    actions.copy = host.copy;
    actions.save = host.save;
    actions.copyColor = host.copyColor;
    ImageEditorServices editorServices;
    editorServices.preferences = PreviewWindowContent::services().preferences;
    // A host that leaves canSave unset counts as unable to save, and one without busy as idle.
    auto *view = new ImageEditorView(&session, host.style, host.label, host.canSave && host.canSave(),
                                     std::move(actions), editorServices);
    view->setBusy(host.busy && host.busy());
    return view;
}

PreviewWindowContent::Services &PreviewWindowContent::services()
{
    // One instance shared by the whole process and handed out by reference, so a change affects
    // views built afterwards but not those already standing.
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
    // Without a manager the style falls back to the light colours and a scale offset of 0.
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
        // Detaching takes the old view out of the layout at once, while its deletion waits for the
        // event loop, so a refresh that began inside that view can still return through it.
        m_view->hide();
        m_view->deleteLater();
        m_view->setParent(nullptr);
    }
    m_kind = kind;
    m_view = view;
    // Adding to the layout makes this widget the parent and thereby the owner of the new view.
    if (view)
        layout()->addWidget(view);
}

void PreviewWindowContent::clear()
{
    // Forgetting kind, session and item makes the next refresh() build a new view even when the
    // controller still offers the same session.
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
    // The callbacks below capture this raw pointer, so the controller must outlive the views built
    // here.
    PreviewWindowController *controller = &m_controller;

    if (ImageEditorSession *session = m_controller.editor()) {
        // The session is compared by address and never used through this pointer. The same session
        // keeps its editor, and with it whatever state the editor holds.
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
            // An empty factory falls back to the read-only view, so an image session is shown
            // either way.
            show(Kind::image, factory ? factory(*session, host) : makeReadOnlyImageView(*session, host));
            m_shownSession = session;
            m_shownItem = owner;
        } else if (auto *editor = qobject_cast<ImageEditorView *>(m_view.data())) {
            // The factory may return some other widget, hence the checked cast; such a view is
            // merely repainted.
            editor->setPreviewStyle(style());
            editor->setBusy(busy);
            editor->setCanSave(canSave && m_controller.editor());
        } else if (m_view) {
            m_view->update();
        }
        return;
    }

    // The editor needs the item for its rich forms. A session whose item is no longer in the store
    // falls through to the empty state.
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
                [](const QString &key) { return TextEditorLocalization::text(key); }, richForms(*item), canSave,
                std::move(actions));
            show(Kind::text, view);
            m_shownSession = session;
            m_shownItem = owner;
        }
        // The unchecked cast relies on Kind::text being set only just above, together with a
        // CodeEditorView.
        auto *view = static_cast<CodeEditorView *>(m_view.data());
        // Runs after a fresh build as well as on later refreshes, so theme, busy state and message
        // change without replacing the editor.
        view->setPreviewStyle(style());
        view->setBusy(busy);
        view->setCanSave(canSave);
        view->setUpdateMessage(m_controller.textUpdateMessage());
        return;
    }

    if (item) {
        // The kind is tested too, because the image and text branches store the same owner: when
        // an item's editing session ends, its id still matches but the view must change.
        if (m_kind != Kind::readOnly || m_shownItem != owner) {
            // Another item gets a fresh preview with fresh state.
            show(Kind::readOnly, makeReadOnly(*item));
            m_shownSession = nullptr;
            m_shownItem = owner;
        } else if (auto *preview = qobject_cast<ClipboardItemPreviewView *>(m_view.data());
                   preview && !(preview->item() == *item)) {
            // The preview follows the store's version of the item.
            preview->setItem(*item);
        }
        return;
    }

    if (m_kind != Kind::empty) {
        show(Kind::empty, nullptr);
        m_shownSession = nullptr;
        m_shownItem.reset();
    }
}

QWidget *PreviewWindowContent::makeReadOnly(const ClipboardItem &item)
{
    ClipboardManager *manager = m_controller.manager();
    // refresh() finds an item only through a manager, so this guards other callers. The view is
    // returned without a parent; show() adopts it.
    if (!manager)
        return nullptr;
    // The item preview's full form: the item's actions in its toolbar, the file picker, the
    // link's host and the palette, with the same texts as the inspector's.
    return new ClipboardItemPreviewView(item, manager->store(), false, *manager, manager->settings());
}

} // namespace vanto
