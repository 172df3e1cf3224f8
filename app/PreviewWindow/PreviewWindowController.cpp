/*
 * Runs one reusable window that shows a clipboard item in an image or text session and guards its
 * unsaved edits. A request passes from present() through requestClose(), which may ask about the
 * edits, to load(), which replaces the old session with a new one. forceClose() skips the question
 * and drops everything at once. Answers that arrive late are checked against m_alive, for the
 * controller, and m_lifecycle, for the content they were meant for. One event filter serves the
 * window's close, move and state events as well as the keys sent to widgets inside it.
 */
#include "app/PreviewWindow/PreviewWindowController.h"
#include "core/TextEditor/TextEditorSession.h"

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Models/ClipboardText.h"
#include "app/Models/EditorLocalization.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardPreviewActions.h"
#include "app/Services/history/ClipboardPreviewLabels.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/Components/VantoTooltipHost.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Preview/PreviewWindowContent.h"
#include "base/FreedMemory.h"
#include "base/MainQueue.h"
#include "base/Scheduler.h"
#include "core/AppKit/ScreenGeometry.h"
#include "core/TextEditor/CodeTextView.h"
#include "core/ImageEditor/ImageEditorSession.h"
#include "core/Views/TooltipHost.h"
#include "core/Views/ViewAppearance.h"
#include "platform/defaults/UserDefaults.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace vanto {

namespace {

// The top-level window: the window manager's frame, on top, without a minimise button.
class PreviewNativeWindow : public QWidget {
public:
    // CustomizeWindowHint switches off the default decorations, so each part of the title bar that
    // is wanted has to be listed.
    PreviewNativeWindow()
        : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                               | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::WindowMaximizeButtonHint)
    {
        setObjectName(QStringLiteral("PreviewWindow"));
        // The controller owns the window through a unique_ptr and shows it again later, so closing
        // must not delete it.
        setAttribute(Qt::WA_DeleteOnClose, false);
        // Closing this window must not count as closing the program's last window, which would
        // make Qt quit.
        setAttribute(Qt::WA_QuitOnClose, false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
};

} // namespace

// --- Construction --------------------------------------------------------------------------------

PreviewWindowController::PreviewWindowController(ClipboardManager &manager, Services services)
    : m_manager(&manager)
    , m_services(std::move(services))
{
    m_window = std::make_unique<PreviewNativeWindow>();
    m_window->resize(int(defaultWidth), int(defaultHeight));
    m_window->installEventFilter(this);
    // The filter on the application is what sees keys on their way to widgets inside the window.
    // It also sees those of other windows, which eventFilter() has to sort out.
    qApp->installEventFilter(this);
    m_content = new PreviewWindowContent(*this, m_window.get());
    m_window->layout()->addWidget(m_content);
    new VantoTooltipHost(manager.settings(), m_content);

    // Holds the window weakly, so a copy of this function called after the window is deleted does
    // nothing.
    activateApplication = [window = QPointer<QWidget>(m_window.get())] {
        if (!window)
            return;
        window->raise();
        window->activateWindow();
    };

    // Both act after the announcement, on the state it announced.
    const std::weak_ptr<int> alive = m_alive;
    // Any change in the manager can make the shown item invalid, so each one leads to a new check,
    // which either refreshes the content or closes the window.
    connect(&manager, &ClipboardManager::objectWillChange, this, [this, alive] {
        MainQueue::async([this, alive] {
            if (!alive.expired())
                validateOwner();
        });
    });
    connect(&manager.settings(), &AppSettings::changed, this, [this, alive] {
        MainQueue::async([this, alive] {
            if (!alive.expired()) {
                updateAppearance();
                m_content->refresh();
            }
        });
    });
    updateAppearance();
    restoreGeometry();
}

PreviewWindowController::~PreviewWindowController()
{
    // Late answers of a prompt ended here find the controller gone.
    m_alive.reset();
    qApp->removeEventFilter(this);
    endSheet();
    if (m_editor)
        m_editor->dispose();
    if (m_textEditor)
        m_textEditor->dispose();
    // Deletes the views while both sessions still exist; the session members are destroyed only
    // after this body has run.
    m_window.reset();
}

void PreviewWindowController::install(ClipboardManager &manager, std::function<void()> terminate)
{
    // The factory keeps its own copy of terminate and gives it to each window it makes, so it does
    // not depend on the caller staying around.
    manager.makePreviewWindow = [terminate](ClipboardManager &owner) -> std::unique_ptr<PreviewWindowControlling> {
        auto window = std::make_unique<PreviewWindowController>(owner);
        window->terminateApplication = terminate;
        return window;
    };
}

// --- State ---------------------------------------------------------------------------------------

bool PreviewWindowController::hasUnexportedChanges() const
{
    // At most one session exists, because load() releases both and then creates one or none. An
    // image session therefore answers alone.
    if (m_editor)
        return m_editor->hasUnexportedChanges();
    return m_textEditor && m_textEditor->hasUnexportedChanges();
}

void PreviewWindowController::setBusy(bool busy)
{
    // While this is set, requestClose() refuses at once, so neither closing nor presenting another
    // item can pull the content away from a running operation.
    m_isBusy = busy;
    if (m_textEditor) {
        // The view is read-only while busy, so the text cannot be edited there in the meantime.
        // The cast gives null when the native view is absent or of another kind.
        if (auto *view = dynamic_cast<CodeTextView *>(m_textEditor->nativeView()))
            view->setEditable(!busy);
    }
    announce();
}

void PreviewWindowController::announce()
{
    // Listeners hear of the change first, then the window's own content is refreshed; the state
    // must already be complete when this is called.
    emit objectWillChange();
    m_content->refresh();
}

void PreviewWindowController::setModal(bool modal)
{
    if (m_manager)
        m_manager->setModalPresented(modal);
    // No tooltip over a sheet or a save dialog.
    TooltipHost::setScopeEnabled(m_content, !modal);
}

// Checks from the outside in: access to previews, the request made when the item was presented,
// then the item itself. A hidden item can pass with external false and still fail with external
// true, so it may be shown but not exported.
bool PreviewWindowController::valid(bool external) const
{
    if (!m_manager || !m_manager->previewAccess())
        return false;
    if (!m_request || !m_request->valid(m_manager->store(), m_manager->hiddenItemSecurityManager()))
        return false;
    if (!m_ownerID)
        return false;
    const std::optional<ClipboardItem> item = m_manager->store().item(*m_ownerID);
    if (!item)
        return false;
    return !external || !item->isHidden();
}

void PreviewWindowController::validateOwner()
{
    if (!m_ownerID)
        return;
    // An item that is still valid may have changed, so its view is refreshed. An invalid one
    // closes without a question, and edits not yet exported are lost.
    if (valid(false))
        announce();
    else
        forceClose(std::nullopt);
}

void PreviewWindowController::present(const QUuid &itemID)
{
    if (!m_manager || !m_manager->previewAccess())
        return;
    const std::optional<ClipboardItem> item = m_manager->store().item(itemID);
    if (!item)
        return;
    HiddenItemSecurityManager &security = m_manager->hiddenItemSecurityManager();
    // A hidden item is shown only after it has been unlocked in this session; otherwise the call
    // ends without any effect.
    if (item->isHidden() && !security.isItemUnlockedInSession(itemID))
        return;
    // Runs before the comparison below. If the shown item has become invalid, this closes it and
    // clears m_ownerID, so asking for the same item goes on to the full load instead of just
    // raising the window.
    validateOwner();
    // The item is already open, so its session and edits are kept and the window only comes to the
    // front.
    if (m_ownerID == itemID) {
        constrainToScreens();
        if (activateApplication)
            activateApplication();
        m_window->show();
        m_window->raise();
        return;
    }
    const ClipboardPreviewRequest request = ClipboardPreviewRequest::make(*item, security, false);
    const std::weak_ptr<int> alive = m_alive;
    // The request is dropped silently while a prompt is open or an operation is busy, because no
    // cancel callback is passed.
    requestClose(
        [this, alive, itemID, request] {
            if (!alive.expired())
                load(itemID, request);
        },
        {});
}

void PreviewWindowController::load(const QUuid &itemID, const ClipboardPreviewRequest &request)
{
    if (!m_manager || !m_window)
        return;
    ClipboardManager &manager = *m_manager;
    // Checked again although present() did so, since the answer to the discard prompt may come
    // much later, when the item could be locked, changed or deleted.
    if (!request.valid(manager.store(), manager.hiddenItemSecurityManager()) || !manager.previewAccess())
        return;
    const std::optional<ClipboardItem> item = manager.store().item(itemID);
    if (!item)
        return;

    // The old sessions and views go before the new owner is recorded, so old content is never
    // paired with the new item.
    releaseContent();
    m_ownerID = itemID;
    m_request = request;
    m_lifecycle = QUuid::createUuid();
    const QUuid token = m_lifecycle;

    // If the image data cannot be found, or the item is neither image nor text, no session is
    // created and the window has only its read-only preview.
    if (item->type() == ClipboardItemType::image && item->imageID()) {
        if (std::optional<QByteArray> data = manager.store().imageData(*item->imageID()))
            m_editor = std::make_unique<ImageEditorSession>(std::move(*data), imageExportLimitBytes);
    } else if (item->type() == ClipboardItemType::text) {
        Scheduler &scheduler = m_services.scheduler ? *m_services.scheduler : Scheduler::mainQueue();
        const ClipboardText text = item->text().value_or(ClipboardText());
        // The limit itself still counts as short: 262144 bytes are converted here, while 262145
        // are passed as a reader. The reader captures the text by value, so it does not refer to
        // the local variable after this method returns.
        if (text.byteSize() > textReadInBackgroundBytes) {
            m_textEditor = std::make_unique<TextEditorSession>(
                TextEditorSession::TextReader([text] { return text.toString(); }), textHighlightLimitBytes,
                textJSONLimitBytes, scheduler);
        } else {
            m_textEditor = std::make_unique<TextEditorSession>(text.toString(), textHighlightLimitBytes,
                                                               textJSONLimitBytes, scheduler);
        }
        m_textEditor->selectLanguage(std::nullopt);
    }

    InMemoryClipboardStore &store = manager.store();
    manager.navigationState().showItemPreview(itemID, [&store](const QUuid &id) { return store.item(id); });
    m_window->setWindowTitle(item->typeDisplayName() + QStringLiteral(" — ")
                             + L10n(QStringLiteral("editor.preview"), QStringLiteral("Preview")));
    // The content is brought up to date before the window is shown, so the previous item does not
    // appear first.
    announce();
    updateAppearance();
    // The screens may have changed since the window was last visible, so its frame is fitted to
    // them again.
    constrainToScreens();
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    if (activateApplication)
        activateApplication();

    const std::weak_ptr<int> alive = m_alive;
    // Focus waits for a later turn of the main queue, after the window has been shown. If the
    // content is replaced or released before then, the token no longer matches and the new
    // content's focus is left alone.
    MainQueue::async([this, alive, token] {
        if (!alive.expired() && m_lifecycle == token)
            focusContent();
    });
}

void PreviewWindowController::focusContent()
{
    // The text editor's own view, else the shown view itself (not one of its fields, which
    // would keep the editor's keys): keys then start inside the content, not nowhere.
    QWidget *target = nullptr;
    // The cast gives null when the native view is not a widget, and the choice then falls through
    // to the shown view and at last to the content widget.
    if (m_textEditor)
        target = dynamic_cast<QWidget *>(m_textEditor->nativeView());
    if (!target)
        target = m_content->view();
    if (!target)
        target = m_content;
    target->setFocus(Qt::OtherFocusReason);
}

void PreviewWindowController::releaseContent()
{
    // A new id makes each callback that captured the old one stale, so a late answer cannot act on
    // content that comes afterwards.
    m_lifecycle = QUuid::createUuid();
    // Moving the sessions out first makes editor() and textEditor() return null while the views
    // are being cleared.
    std::unique_ptr<ImageEditorSession> image = std::move(m_editor);
    std::unique_ptr<TextEditorSession> text = std::move(m_textEditor);
    m_isBusy = false;
    m_textUpdateMessage.reset();
    // The views go before the sessions they show.
    m_content->clear();
    // Deleted after the views, which are deleted later too: they may be inside an event now.
    if (image) {
        // The session is disposed of now but deleted by the event loop. release() gives up
        // ownership, so the unique_ptr does not delete it a second time.
        image->dispose();
        image.release()->deleteLater();
    }
    if (text) {
        text->dispose();
        text.release()->deleteLater();
    }
    // What the content held goes back to the system, not only to the allocator.
    FreedMemory::releaseAfterDeletions();
}

// --- Geometry ------------------------------------------------------------------------------------

QRectF PreviewWindowController::clampedFrame(const QRectF &given, const QList<QRectF> &screens)
{
    // Without screens there is nothing to fit to, so even an unusable frame comes back unchanged;
    // restoreGeometry() covers that case itself.
    if (screens.isEmpty())
        return given;
    QRectF frame = given;
    const bool finite = std::isfinite(frame.x()) && std::isfinite(frame.y()) && std::isfinite(frame.width())
        && std::isfinite(frame.height());
    // An unusable frame becomes the default size centred on the first screen. On a screen from 0,
    // 0 of 1920 by 1080 that is x 960 - 480 = 480 and y 540 - 360 = 180.
    if (!finite || frame.width() <= 0 || frame.height() <= 0) {
        const QRectF &first = screens.first();
        frame = QRectF(first.center().x() - defaultWidth / 2, first.center().y() - defaultHeight / 2, defaultWidth,
                       defaultHeight);
    }
    QRectF screen = screens.first();
    // Starts below zero so that the first screen is taken even when the frame touches none of
    // them. The strict comparison lets the earlier screen win a tie.
    double bestArea = -1;
    for (const QRectF &candidate : screens) {
        const QRectF overlap = candidate.intersected(frame);
        const double area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            screen = candidate;
        }
    }
    // The size is raised to the minimum but never beyond the screen: a width of 500 becomes 640 on
    // a screen 1920 wide, and 600 on one 600 wide.
    const double width = std::min(std::max(frame.width(), std::min(screen.width(), minimumWidth)), screen.width());
    const double height =
        std::min(std::max(frame.height(), std::min(screen.height(), minimumHeight)), screen.height());
    // Moves the frame inside after its size is settled, since the far limit depends on the width.
    // With a screen from 0 to 1920, a frame at 1800 that is 960 wide moves to 1920 - 960 = 960.
    const double x = std::min(std::max(screen.left(), frame.left()), screen.left() + screen.width() - width);
    const double y = std::min(std::max(screen.top(), frame.top()), screen.top() + screen.height() - height);
    return QRectF(x, y, width, height);
}

QString PreviewWindowController::frameText(const QRectF &frame)
{
    // Writes for example {{480, 180}, {960, 720}}. Fifteen significant digits keep fractional
    // positions, and frameFromText() reads the same order back.
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(frame.x(), 0, 'g', 15)
        .arg(frame.y(), 0, 'g', 15)
        .arg(frame.width(), 0, 'g', 15)
        .arg(frame.height(), 0, 'g', 15);
}

std::optional<QRectF> PreviewWindowController::frameFromText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    QList<double> values;
    // Only the first four numbers in the first 256 characters count; braces and other text between
    // them are skipped, so damaged settings cannot cause a long scan.
    auto matches = number.globalMatch(text.left(256));
    while (matches.hasNext() && values.size() < 4)
        values << matches.next().captured().toDouble();
    if (values.size() < 4)
        return std::nullopt;
    const QRectF frame(values[0], values[1], values[2], values[3]);
    // A number such as 1e999 matches the pattern but converts to infinity, so the values are
    // tested as well as counted.
    if (!std::isfinite(frame.x()) || !std::isfinite(frame.y()) || !std::isfinite(frame.width())
        || !std::isfinite(frame.height()) || frame.width() <= 0 || frame.height() <= 0) {
        return std::nullopt;
    }
    return frame;
}

QList<QRectF> PreviewWindowController::screens() const
{
    return m_services.screenFrames ? m_services.screenFrames() : ScreenGeometry::visibleFrames();
}

QRectF PreviewWindowController::frame() const
{
    // Uses the area inside the window manager's decorations, and setFrame() writes that same area.
    // A frame that is saved and restored therefore does not shift by the height of the title bar.
    return ScreenGeometry::toDesign(QRectF(m_window->geometry()));
}

void PreviewWindowController::setFrame(const QRectF &frame)
{
    // Rounds outwards to whole pixels: an x of 100.2 with a width of 640 covers 100 to 741.
    m_window->setGeometry(ScreenGeometry::toQt(frame).toAlignedRect());
}

bool PreviewWindowController::isFullScreen() const
{
    return m_window->windowState() & Qt::WindowFullScreen;
}

void PreviewWindowController::restoreGeometry()
{
    if (!m_window || !m_manager)
        return;
    const QList<QRectF> screenFrames = screens();
    QRectF stored(0, 0, 0, 0); // garbled or missing: the default frame on the first screen
    if (const std::optional<QString> text = m_manager->settings().defaults().string(frameDefaultsKey)) {
        if (const std::optional<QRectF> frame = frameFromText(*text))
            stored = *frame;
    }
    // With neither a stored frame nor a screen, clampedFrame() would hand back the empty
    // rectangle, so the window's present frame is used instead.
    if (stored.isEmpty() && screenFrames.isEmpty())
        stored = frame();
    setFrame(clampedFrame(stored, screenFrames));

    QSizeF available(minimumWidth, minimumHeight);
    if (QScreen *screen = m_window->screen())
        available = screen->availableGeometry().size();
    const int chrome = std::max(0, m_window->frameGeometry().height() - m_window->geometry().height());
    // The minimum shrinks on small screens so that the window still fits with its title bar. With
    // 500 points available and 30 of decoration, the minimum height is 470 instead of 480.
    m_window->setMinimumSize(int(std::min(available.width(), minimumWidth)),
                             int(std::max(1.0, std::min(available.height() - chrome, minimumHeight))));
}

void PreviewWindowController::saveGeometry()
{
    // Only the frame of a visible, normal window is worth keeping. Sizes reported in full screen
    // or on the way into or out of it would otherwise replace the one to return to.
    if (m_fullScreenTransition || !m_window || isFullScreen() || !m_window->isVisible() || !m_manager)
        return;
    m_manager->settings().defaults().setObject(frameDefaultsKey, frameText(frame()));
}

void PreviewWindowController::constrainToScreens()
{
    if (!m_window || isFullScreen())
        return;
    const QRectF current = frame();
    const QRectF clamped = clampedFrame(current, screens());
    // Compares whole-pixel rectangles, so a difference that rounding removes does not move the
    // window.
    if (clamped.toAlignedRect() != current.toAlignedRect())
        setFrame(clamped);
}

void PreviewWindowController::updateAppearance()
{
    if (!m_manager || !m_window)
        return;
    // The palette colours are resolved for the current mode, so this has to run again after each
    // settings change, not just once.
    const bool dark = m_manager->settings().isEffectiveDark();
    ViewAppearance::set(m_window.get(), dark);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, DesignTokens::hudBackground().resolved(dark));
    palette.setColor(QPalette::WindowText, DesignTokens::hudPrimaryText().resolved(dark));
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
}

void PreviewWindowController::toggleFullScreen()
{
    // Set before the state changes, because the moves and resizes that follow must not be saved.
    // The window's next state change event clears it.
    m_fullScreenTransition = true;
    if (isFullScreen())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowFullScreen);
    else
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
}

// --- Closing -------------------------------------------------------------------------------------

void PreviewWindowController::requestClose(std::function<void()> then, std::function<void()> cancelled)
{
    // Captures by reference, which is fine only because it is called before this method returns;
    // the callbacks kept for later copy what they need.
    const auto cancel = [&cancelled] {
        if (cancelled)
            cancelled();
    };
    // One question at a time: a second request is cancelled at once and does not replace the
    // first.
    if (m_pendingPrompt || m_isBusy) {
        cancel();
        return;
    }
    // Nothing would be lost, so the action runs right here, before this method returns. Callers
    // must be ready for that.
    if (!hasUnexportedChanges() || !m_window) {
        if (then)
            then();
        return;
    }
    m_pendingPrompt = true;
    const QUuid token = m_lifecycle;

    // Shared by both callbacks below and all their copies, so exactly one outcome is reported,
    // once, even if a forced close and a button answer both arrive.
    auto answered = std::make_shared<bool>(false);
    const std::weak_ptr<int> alive = m_alive;
    auto guardedCancel = [this, alive, answered, cancelled] {
        if (*answered)
            return;
        *answered = true;
        // The member is touched only while the controller lives, but the caller still hears of the
        // cancellation after it is gone.
        if (!alive.expired())
            m_cancelPendingAction = nullptr;
        if (cancelled)
            cancelled();
    };
    auto guardedProceed = [this, alive, answered, then] {
        if (*answered)
            return;
        *answered = true;
        if (!alive.expired())
            m_cancelPendingAction = nullptr;
        if (then)
            then();
    };
    // Lets forceClose() cancel the waiting action without an answer from the prompt.
    m_cancelPendingAction = guardedCancel;

    DecisionHandler decide = [this, alive, token, guardedCancel, guardedProceed](int decision) {
        // The content the question was about has gone, so even Save or Discard counts as cancel.
        // The prompt state is left alone, since forceClose() has already reset it.
        if (alive.expired() || m_lifecycle != token) {
            guardedCancel();
            return;
        }
        m_pendingPrompt = false;
        setModal(false);
        if (decision == 0) {
            // Saving ends in one of the two callbacks: the action goes ahead only if the save
            // succeeded, and a failed save keeps the edits open. Until then m_cancelPendingAction
            // stays set, so a forced close can still cancel.
            auto finished = [guardedCancel, guardedProceed](bool saved) {
                saved ? guardedProceed() : guardedCancel();
            };
            if (m_textEditor)
                saveText(false, finished);
            else
                saveImage(finished);
        } else if (decision == 1) {
            // The edits are not cleared here; the action that follows releases the content along
            // with them.
            guardedProceed();
        } else {
            guardedCancel();
        }
    };

    if (discardDecision) {
        discardDecision(decide);
        return;
    }

    const bool text = m_textEditor != nullptr;
    auto *box = new QMessageBox(m_window.get());
    box->setIcon(QMessageBox::Warning);
    box->setText(text ? TextEditorLocalization::text(QStringLiteral("discard_title"))
                      : L10n(QStringLiteral("editor.discard_title"), QStringLiteral("Keep your image changes?")));
    box->setInformativeText(
        text ? TextEditorLocalization::text(QStringLiteral("discard_description"))
             : L10n(QStringLiteral("editor.discard_description"),
                    QStringLiteral("The current image changes have not been copied or saved.")));
    QPushButton *save = box->addButton(text ? TextEditorLocalization::text(QStringLiteral("save"))
                                            : L10n(QStringLiteral("preview.save_image"), QStringLiteral("Save Image As…")),
                                       QMessageBox::AcceptRole);
    QPushButton *discard =
        box->addButton(L10n(QStringLiteral("editor.discard"), QStringLiteral("Discard")), QMessageBox::DestructiveRole);
    QPushButton *cancelButton =
        box->addButton(L10n(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box->setEscapeButton(cancelButton);
    box->setDefaultButton(save);
    // An item that may not leave the program, such as a hidden one, cannot be saved. The prompt
    // then offers only Discard and Cancel, with Discard as the default.
    if (!valid(true) || !(m_editor || m_textEditor)) {
        save->setEnabled(false);
        save->setToolTip(ClipboardPreviewLabels::unhideRequired());
        box->setDefaultButton(discard);
    }
    setModal(true);
    showSheet(box, [box, save, discard, decide](int) {
        QAbstractButton *clicked = box->clickedButton();
        // Anything but the two named buttons is 2, cancel. That includes a box ended from code,
        // where no button was clicked.
        decide(clicked == save ? 0 : clicked == discard ? 1 : 2);
    });
}

void PreviewWindowController::showSheet(QMessageBox *box, std::function<void(int)> finished)
{
    // Blocks only the preview window. open() returns at once, and the answer comes through the
    // finished signal.
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = box;
    connect(box, &QDialog::finished, this, [this, box, finished](int result) {
        // Cleared before the answer is passed on, since that may show another box. The comparison
        // keeps a late signal from clearing a newer one.
        if (m_sheet == box)
            m_sheet = nullptr;
        finished(result);
    });
    box->open();
}

void PreviewWindowController::endSheet()
{
    if (QMessageBox *box = m_sheet.data()) {
        m_sheet = nullptr;
        // Its late answer finds the token changed.
        box->done(0);
        box->close();
    }
    // Rejecting a dialog lets it report its end like a cancelled one; a panel that is not a
    // QDialog can only be closed.
    if (auto *dialog = qobject_cast<QDialog *>(m_savePanel.data()))
        dialog->reject();
    else if (m_savePanel)
        m_savePanel->close();
}

void PreviewWindowController::forceClose(const std::optional<QUuid> &ifOwner)
{
    // With an owner given, only that item is closed: a call for one item has no effect while
    // another, or none, is shown.
    if (ifOwner && m_ownerID != ifOwner)
        return;
    const std::optional<QUuid> previous = m_ownerID;
    // Moved to a local before the call, because the callback clears this member and would
    // otherwise destroy itself while still running.
    std::function<void()> cancel = std::move(m_cancelPendingAction);
    m_cancelPendingAction = nullptr;
    // Changed before the sheet is ended, so that the answer the sheet gives on its way out is
    // already stale.
    m_lifecycle = QUuid::createUuid();
    m_pendingPrompt = false;
    if (cancel)
        cancel();
    endSheet();
    m_savePanel = nullptr;
    setModal(false);
    releaseContent();
    m_ownerID.reset();
    m_request.reset();
    announce();
    // Uses the copy taken at the start, as m_ownerID is empty by now.
    if (previous && m_manager) {
        m_manager->cancelPreviewActions(previous);
        m_manager->navigationState().dismissFullImage(previous);
    }
    // Hidden rather than closed: this may run inside the window's own close event.
    saveGeometry();
    // While this is set, a close event passes the filter and does not start another
    // requestClose(). The frame has to be saved before hiding, since saveGeometry() skips a window
    // that is not visible.
    m_closing = true;
    m_window->hide();
    m_closing = false;
}

void PreviewWindowController::performClose()
{
    // The close event this sends is caught by eventFilter(), which turns it into requestClose(),
    // so unexported edits are asked about.
    m_window->close();
}

// --- Window events and keys ----------------------------------------------------------------------

bool PreviewWindowController::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *window = m_window.get();
    if (watched == window) {
        switch (event->type()) {
        case QEvent::Close:
            if (m_closing) {
                saveGeometry();
                return false;
            }
            // The window stays open until requestClose() lets the action run. Without unexported
            // changes that happens inside this very event, and forceClose() hides the window.
            event->ignore();
            {
                const std::weak_ptr<int> alive = m_alive;
                requestClose(
                    [this, alive] {
                        if (!alive.expired())
                            forceClose(std::nullopt);
                    },
                    {});
            }
            return true;
        case QEvent::Move:
        case QEvent::Resize:
            saveGeometry();
            break;
        case QEvent::WindowStateChange: {
            const auto *change = static_cast<QWindowStateChangeEvent *>(event);
            // Never minimised: undone as soon as the window manager does it.
            if (window->windowState() & Qt::WindowMinimized) {
                // Waits until this event has been handled before changing the state again, then
                // checks that the window still exists and is still minimised.
                MainQueue::async([window = QPointer<QWidget>(window)] {
                    if (window && (window->windowState() & Qt::WindowMinimized))
                        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                });
            }
            const bool wasFull = change->oldState() & Qt::WindowFullScreen;
            m_fullScreenTransition = false;
            // The resizes on the way out of full screen were not saved, so the normal frame is
            // stored here, after the flag has been cleared.
            if (wasFull && !isFullScreen())
                saveGeometry();
            break;
        }
        default:
            break;
        }
    }

    // Keys reach the window itself when nothing inside it has the focus.
    const QEvent::Type type = event->type();
    // Other events, including the moves and resizes handled above, go on to their receivers
    // unchanged.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // A prompt or dialog over the preview is a window of its own, so its keys are left to it.
    if (!widget || widget->window() != window || !window->isVisible())
        return false;
    // Once per key, where Qt delivers it first.
    QWidget *focus = QApplication::focusWidget();
    QWidget *first = focus && focus->window() == window ? focus : window;
    // A key that a widget ignores is offered to its parents in turn, and each offer passes through
    // here; only the first one counts.
    if (watched != first)
        return false;
    const PreviewWindowKey key = PreviewWindowKey::from(*static_cast<QKeyEvent *>(event));
    if (type == QEvent::ShortcutOverride) {
        // Claimed here so that a text field's own Ctrl+Z or Ctrl+C does not take it first; the
        // key press that follows performs it.
        const bool claimed = decideKey(key).has_value();
        if (claimed)
            event->accept();
        return claimed;
    }
    // True stops the key here, so the focused widget does not see it; false lets it be typed or
    // handled as usual.
    return handleKey(key);
}

} // namespace vanto
