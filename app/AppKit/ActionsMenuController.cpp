/*
 * Builds, shows and runs the pop-up menu of one history item. makeMenu stores a payload in its
 * entries, and choosing one triggers a handler that reads the payload back and hands the work to
 * the manager, its coordinator or a service callback. showMenu blocks in exec() while eventFilter,
 * installed on the open menu, turns key presses into entry choices. Preview actions and the
 * release of the modal flag run later through the scheduler, so they first check that their
 * situation still holds.
 */
#include "app/AppKit/ActionsMenuController.h"

#include "app/Views/HistoryPanelHandle.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardPreviewActions.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Services/history/FileReferenceActions.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Models/LocalizationManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "base/MainQueue.h"
#include "base/Scheduler.h"
#include "core/Services/CaptureToastCenter.h"
#include "platform/filemanager/FreedesktopFileManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace vanto {

namespace {

// What every other entry carries: a copy of the item as it was when the menu was built.
struct MenuItemCopy {
    // The optional keeps the struct default-constructible, which QVariant::value() needs; makeMenu
    // fills it in.
    std::optional<ClipboardItem> item;
};

// What a preview entry carries.
struct PreviewMenuRequest {
    // Only the id is kept, so previewAction reads the item from the store when the entry is
    // chosen.
    QUuid itemID;
    PreviewAction action = PreviewAction::quickView;
};

std::optional<ClipboardItem> entryItem(QAction *entry)
{
    // The type must match exactly: a preview entry carries a PreviewMenuRequest, so it yields
    // nothing here, as does a null entry or one without data.
    if (!entry || entry->data().metaType() != QMetaType::fromType<MenuItemCopy>())
        return std::nullopt;
    return entry->data().value<MenuItemCopy>().item;
}

// The enabled entry whose key equivalent the press is; none for Return while the user has
// highlighted an entry, which Return then chooses, as in any menu.
QAction *entryForKey(const QMenu &menu, const QKeyEvent &event)
{
    // The keypad's Enter counts as Return and the keypad modifier is dropped, since the comparison
    // below is exact: keypad Enter would otherwise never match Paste.
    int key = event.key();
    Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // Only plain Return gives way to the highlight. Shift+Return still picks Paste as Plain Text
    // while another entry is highlighted.
    if (key == Qt::Key_Return && modifiers == Qt::NoModifier && menu.activeAction())
        return nullptr;
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(key)));
    // The first match wins. Preview entries have an empty shortcut and are skipped, so keys cannot
    // choose them here.
    for (QAction *entry : menu.actions()) {
        if (entry->isEnabled() && !entry->isSeparator() && !entry->shortcut().isEmpty() && entry->shortcut() == pressed)
            return entry;
    }
    return nullptr;
}

} // namespace

ActionsMenuController &ActionsMenuController::shared()
{
    // Runs once, on the first call, and also gives the manager's preview actions their way to
    // reveal files. The controller has no parent and is not deleted here, so the reference stays
    // valid until the process ends.
    static auto *controller = [] {
        ClipboardManager &manager = ClipboardManager::shared();
        manager.previewActions().revealInFinder = [](const ClipboardItem &item) {
            return FileReferenceActions::revealInFinder(item, FreedesktopFileManager::shared(),
                                                        CaptureToastCenter::shared());
        };
        Services services;
        // The guarded pointer turns a preview action into a no-op if the manager is destroyed
        // before this controller.
        services.performPreviewAction = [manager = QPointer<ClipboardManager>(&manager)](PreviewAction action,
                                                                                        const QUuid &itemID) {
            if (manager)
                manager->previewActions().perform(action, itemID);
        };
        return new ActionsMenuController(manager, std::move(services));
    }();
    return *controller;
}

ActionsMenuController::ActionsMenuController(ClipboardManager &manager, Services services, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_services(std::move(services))
{
    // After these defaults, scheduler, beep and revealInFinder are called without a check. The
    // panel and performPreviewAction may stay empty, so their callers test them.
    if (!m_services.scheduler)
        m_services.scheduler = &Scheduler::mainQueue();
    if (!m_services.beep)
        m_services.beep = [] { QApplication::beep(); };
    if (!m_services.revealInFinder)
        m_services.revealInFinder = [](const ClipboardItem &item) {
            return FileReferenceActions::revealInFinder(item, FreedesktopFileManager::shared(),
                                                        CaptureToastCenter::shared());
        };
}

ActionsMenuController::~ActionsMenuController() = default;

QMenu *ActionsMenuController::makeMenu(const ClipboardItem &item, QWidget *parent)
{
    auto *menu = new QMenu(L10n(QStringLiteral("footer.actions"), QStringLiteral("Actions")), parent);
    // QMenu shows no tool tips by default; without this the reason a preview entry is disabled
    // would stay invisible.
    menu->setToolTipsVisible(true);
    using EntryAction = void (ActionsMenuController::*)(QAction *);
    // Shortcut and data are set before the menu can open, because entryForKey matches on the one
    // and the handlers read the other. With this controller as the connection's context, entries
    // of a menu that outlives it do nothing.
    const auto add = [this, menu](const QString &title, const QKeySequence &keys, const QVariant &data,
                                  EntryAction action) {
        QAction *entry = menu->addAction(title);
        entry->setShortcut(keys);
        entry->setData(data);
        connect(entry, &QAction::triggered, this, [this, entry, action] { (this->*action)(entry); });
        return entry;
    };
    // One snapshot serves all entries except the preview ones; later changes to the history do not
    // reach it.
    const QVariant copy = QVariant::fromValue(MenuItemCopy{item});
    // Command is Ctrl here and Option is Alt.
    add(L10n(QStringLiteral("action.paste"), QStringLiteral("Paste")), QKeySequence(Qt::Key_Return), copy,
        &ActionsMenuController::pasteAction);
    if (item.supportsPlainTextPaste())
        add(L10n(QStringLiteral("action.paste_plain"), QStringLiteral("Paste as Plain Text")),
            QKeySequence(Qt::SHIFT | Qt::Key_Return), copy, &ActionsMenuController::pastePlainAction);
    add(L10n(QStringLiteral("action.copy"), QStringLiteral("Copy to Clipboard")), QKeySequence(Qt::CTRL | Qt::Key_C),
        copy, &ActionsMenuController::copyAction);
    menu->addSeparator();
    for (const PreviewActionDescriptor &descriptor : m_manager.previewActions().descriptors(item, std::nullopt, true)) {
        QAction *entry = add(descriptor.title, QKeySequence(),
                             QVariant::fromValue(PreviewMenuRequest{item.id(), descriptor.id}),
                             &ActionsMenuController::previewAction);
        entry->setEnabled(descriptor.enabled);
        entry->setToolTip(descriptor.disabledReason.value_or(descriptor.title));
    }
    menu->addSeparator();
    add(item.isPinned() ? L10n(QStringLiteral("action.unpin"), QStringLiteral("Unpin Item"))
                        : L10n(QStringLiteral("action.pin"), QStringLiteral("Pin Item")),
        QKeySequence(Qt::ALT | Qt::Key_P), copy, &ActionsMenuController::togglePinAction);
    // Title and key both follow the hidden state at build time: a visible item offers Hide with
    // Alt+H, a hidden one Unhide with Alt+U.
    add(item.isHidden() ? L10n(QStringLiteral("action.unlock"), QStringLiteral("Unhide Item"))
                        : L10n(QStringLiteral("action.lock"), QStringLiteral("Hide Item")),
        QKeySequence(Qt::ALT | (item.isHidden() ? Qt::Key_U : Qt::Key_H)), copy,
        &ActionsMenuController::toggleHiddenAction);
    // A file item reveals through its preview entry.
    if (!item.isHidden() && item.type() != ClipboardItemType::file && !item.fileURLs().isEmpty())
        add(L10n(QStringLiteral("action.reveal_finder"), QStringLiteral("Reveal in Finder")),
            QKeySequence(Qt::CTRL | Qt::Key_R), copy, &ActionsMenuController::revealInFinderAction);
    menu->addSeparator();
    add(L10n(QStringLiteral("action.delete_item"), QStringLiteral("Delete Item")),
        QKeySequence(Qt::CTRL | Qt::Key_Backspace), copy, &ActionsMenuController::deleteAction);
    return menu;
}

void ActionsMenuController::showMenu(const ClipboardItem &item, const QPoint &at, QWidget *in)
{
    QMenu *menu = makeMenu(item, in);
    // The filter and the tracked pointer must be in place before exec(), which does not return
    // until the menu closes; eventFilter ignores a menu that is not the tracked one.
    menu->installEventFilter(this);
    m_activeTrackingMenu = menu;
    // Example: the first menu gets 1 and closes, and a second opens 100 ms later with 2. The first
    // timer fires at 150 ms, finds 1 != 2 and leaves the flag up for the second menu's own timer.
    const std::uint64_t generation = ++m_menuGeneration;
    m_manager.viewModel().setModalPresented(true);
    // The point is in the widget's coordinates, or in global ones when there is no widget.
    menu->exec(in ? in->mapToGlobal(at) : at);
    m_activeTrackingMenu = nullptr;
    menu->deleteLater();
    // A menu opened again meanwhile keeps the flag raised.
    m_services.scheduler->schedule(std::chrono::milliseconds(modalReleaseDelayMs),
                                   [this, generation, manager = QPointer<ClipboardManager>(&m_manager)] {
                                       if (manager && generation == m_menuGeneration)
                                           manager->viewModel().setModalPresented(false);
                                   });
}

bool ActionsMenuController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    QMenu *menu = m_activeTrackingMenu;
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !menu || watched != menu)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    QAction *entry = entryForKey(*menu, *key);
    if (type == QEvent::ShortcutOverride) {
        // Claimed, so the key comes to the menu as a press instead of going to a shortcut.
        if (!entry)
            return false;
        event->accept();
        return true;
    }
    // Left is consumed so that QMenu does not act on it as well; no entry is triggered.
    if (key->key() == Qt::Key_Left) {
        menu->close();
        return true;
    }
    // Qt runs no shortcut of an entry in an open pop-up: the menu's own key equivalents are
    // handled here, closing the menu first as a click on the entry does.
    if (entry) {
        menu->close();
        entry->trigger();
        return true;
    }
    // Other keys, such as Up, Down, Escape or Return on a highlighted entry, keep QMenu's own
    // behaviour.
    return QObject::eventFilter(watched, event);
}

void ActionsMenuController::paste(QAction *entry, bool asPlainText)
{
    const std::optional<ClipboardItem> item = entryItem(entry);
    ClipboardManager *manager = m_manager.coordinator().manager();
    if (!item || !manager)
        return;
    // selectItem takes a row, and rows can shift while the menu is open. An item built from row 0
    // may sit at row 1 after a new copy arrives, so it is found by id. If it has left the list,
    // nothing is pasted.
    const QList<ClipboardItem> &items = manager->items();
    for (int row = 0; row < items.size(); ++row) {
        if (items.at(row).id() == item->id()) {
            m_manager.coordinator().selectItem(row, asPlainText);
            return;
        }
    }
}

void ActionsMenuController::pasteAction(QAction *entry)
{
    paste(entry, false);
}

void ActionsMenuController::pastePlainAction(QAction *entry)
{
    paste(entry, true);
}

void ActionsMenuController::copyAction(QAction *entry)
{
    // Works from the snapshot, so the item need not be in the current list.
    if (const std::optional<ClipboardItem> item = entryItem(entry))
        m_manager.coordinator().copyToPasteboard(*item, false);
}

void ActionsMenuController::previewAction(QAction *entry)
{
    if (!entry || entry->data().metaType() != QMetaType::fromType<PreviewMenuRequest>())
        return;
    const auto request = entry->data().value<PreviewMenuRequest>();
    // The baseline is the stored item at the moment of choice, not at menu building; an item
    // already gone from the store ends the action here.
    const std::optional<ClipboardItem> before = m_manager.store().item(request.itemID);
    if (!before)
        return;
    // Remembered now and compared after the delay: if the hidden-item session changes within those
    // 200 ms, the preview is dropped.
    const std::uint64_t generation = m_manager.hiddenItemSecurityManager().sessionGeneration();
    m_services.scheduler->schedule(
        std::chrono::milliseconds(previewDelayMs),
        [this, request, generation, hash = before->contentHash(), filePath = before->filePathUtf8(),
         manager = QPointer<ClipboardManager>(&m_manager)] {
            if (!manager || !manager->previewAccess())
                return;
            if (manager->hiddenItemSecurityManager().sessionGeneration() != generation)
                return;
            const std::optional<ClipboardItem> now = manager->store().item(request.itemID);
            // The id alone is not enough, since the item's content may be replaced during the
            // delay. A different hash or file path cancels the action; other fields are not
            // compared.
            if (!now || now->contentHash() != hash || now->filePathUtf8() != filePath)
                return;
            if (m_services.performPreviewAction)
                m_services.performPreviewAction(request.action, request.itemID);
        });
}

void ActionsMenuController::togglePinAction(QAction *entry)
{
    // Only the id is passed on; the snapshot's pinned state chose the entry's title but plays no
    // part here.
    if (const std::optional<ClipboardItem> item = entryItem(entry))
        m_manager.coordinator().togglePin(item->id());
}

void ActionsMenuController::toggleHiddenAction(QAction *entry)
{
    const std::optional<ClipboardItem> item = entryItem(entry);
    if (!item)
        return;
    m_manager.toggleHidden(item->id(), [this, controller = QPointer<ActionsMenuController>(this)](
                                           const ClipboardManager::HiddenStateResult &result) {
        // The result is a reference handed to the callback, so only this flag travels to the main
        // queue.
        const bool failed = !result.hasValue();
        MainQueue::async([controller, failed] {
            if (!controller)
                return;
            // The panel returns to the front after success and failure alike, and it is read at
            // this point, so a setPanel() call made meanwhile counts.
            if (controller->m_services.panel)
                controller->m_services.panel->makeKeyAndOrderFront();
            if (failed)
                controller->m_services.beep();
        });
    });
}

void ActionsMenuController::revealInFinderAction(QAction *entry)
{
    if (const std::optional<ClipboardItem> item = entryItem(entry))
        m_services.revealInFinder(*item);
}

void ActionsMenuController::deleteAction(QAction *entry)
{
    // Nothing is removed here: the signal carries the snapshot, and deleting is up to whoever is
    // connected to it.
    if (const std::optional<ClipboardItem> item = entryItem(entry))
        emit m_manager.quickClipboardRequestDeleteSelected(*item);
}

} // namespace vanto
