// app/Services/history: the history as the views see it: the facade, its view model, the
// coordinator between clipboard and store, item and preview actions. May include
// app/Services/capture and hiddenitems, app/Storage, app/Models, core, platform interfaces and
// base.

#pragma once

#include "app/Models/ClipboardItem.h"
#include "app/Models/FileExportNotice.h"
#include "app/Services/hiddenitems/AuthenticationFailure.h"
#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Models/HistoryNotice.h"
#include "base/Result.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vanto {

class AppNavigationState;
class AppSettings;
class CapturePauseController;
class ClipboardMonitor;
class ClipboardPreviewActions;
class ClipboardViewModel;
class HiddenItemSecurityManager;
class InMemoryClipboardStore;
class Pasteboard;
class PreviewWindowControlling;

// The history facade: the one object every view of the history binds to. It publishes the
// visible list with the store's totals and the notices shown as banners, owns the list view
// model, the coordinator, the capture-pause controller, the preview actions and the preview
// window, and refers to the hidden-item session and the navigation state. It forwards the item
// commands to the coordinator, runs the keyboard navigation of the list, and hides, unhides,
// reveals and conceals items.
//
// Every assignment of a published property announces objectWillChange() first and then its own
// change signal, also when the value stays the same. Main thread only.
class ClipboardManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<vanto::ClipboardItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(qint64 totalItemCount READ totalItemCount NOTIFY totalItemCountChanged)
    Q_PROPERTY(qint64 historyEstimatedBytes READ historyEstimatedBytes NOTIFY historyEstimatedBytesChanged)
    Q_PROPERTY(qint64 historyLimitBytes READ historyLimitBytes NOTIFY historyLimitBytesChanged)
    Q_PROPERTY(std::optional<vanto::HistoryNotice> historyNotice READ historyNotice WRITE setHistoryNotice NOTIFY
                   historyNoticeChanged)
    Q_PROPERTY(std::optional<vanto::FileExportNotice> fileExportNotice READ fileExportNotice WRITE
                   setFileExportNotice NOTIFY fileExportNoticeChanged)
    Q_PROPERTY(bool isNavigatingHistory READ isNavigatingHistory WRITE setNavigatingHistory NOTIFY
                   isNavigatingHistoryChanged)

public:
    // The names of the facade's two list requests, delivered as the signals of the same names.
    static constexpr const char *requestDeleteSelectedNotification = "quickClipboardRequestDeleteSelected";
    static constexpr const char *scrollToItemNotification = "quickClipboardScrollToItem";

    // The byte limit shown until the first snapshot arrives: 128 MiB.
    static constexpr qint64 initialHistoryLimitBytes = 134217728;

    // Arrow keys of the list (virtual key codes).
    static constexpr quint16 downArrowKeyCode = 125;
    static constexpr quint16 upArrowKeyCode = 126;

    using HiddenStateResult = Result<bool, AuthenticationFailure>;
    using RevealResult = Result<QString, AuthenticationFailure>;
    using PreviewWindowFactory = std::function<std::unique_ptr<PreviewWindowControlling>(ClipboardManager &)>;

    // What shared() is built over besides the process-wide objects: the general clipboard and
    // the system's sounds, each reached on first use.
    struct SharedPlatform {
        std::function<Pasteboard &()> pasteboard;
        std::function<void(const QString &name)> playSound;
    };

    // The process-wide facade, created on first use on the main thread: the general clipboard's
    // monitor (0.3 s poll) over the shared focus tracker, the settings, a store under the chosen
    // memory limit, the shared hidden-item session and navigation state, and the history-window
    // lock. The monitor is not started: the capture-pause controller starts capture later.
    static ClipboardManager &shared();
    // Names the system's side of shared(); the start-up calls it before the first shared().
    static void configureShared(SharedPlatform platform);

    // Over the shared hidden-item session and navigation state; no store: a new one under the
    // chosen memory limit.
    ClipboardManager(std::shared_ptr<InMemoryClipboardStore> store, std::shared_ptr<ClipboardMonitor> monitor,
                     AppSettings &settings, QObject *parent = nullptr);
    // Builds the coordinator over the store, the monitor and the settings, and the capture-pause
    // controller that starts and stops the monitor; wires the list view model, the monitor, the
    // hidden-item session and the navigation state's preview hooks, and loads the (empty) list.
    // The monitor is not started. The settings, the hidden-item session and the navigation state
    // must outlive the facade.
    ClipboardManager(std::shared_ptr<InMemoryClipboardStore> store, std::shared_ptr<ClipboardMonitor> monitor,
                     AppSettings &settings, HiddenItemSecurityManager &hiddenItemSecurityManager,
                     AppNavigationState &navigationState, ClipboardCoordinator::Services services = {},
                     QObject *parent = nullptr);
    ~ClipboardManager() override;

    // Published state; the coordinator writes it from its reloads and reports.
    const QList<ClipboardItem> &items() const { return m_items; }
    void setItems(const QList<ClipboardItem> &items);
    // Every record in the store, not only the visible ones.
    qint64 totalItemCount() const { return m_totalItemCount; }
    void setTotalItemCount(qint64 count);
    qint64 historyEstimatedBytes() const { return m_historyEstimatedBytes; }
    void setHistoryEstimatedBytes(qint64 bytes);
    qint64 historyLimitBytes() const { return m_historyLimitBytes; }
    void setHistoryLimitBytes(qint64 bytes);
    const std::optional<HistoryNotice> &historyNotice() const { return m_historyNotice; }
    void setHistoryNotice(const std::optional<HistoryNotice> &notice);
    const std::optional<FileExportNotice> &fileExportNotice() const { return m_fileExportNotice; }
    void setFileExportNotice(const std::optional<FileExportNotice> &notice);
    // An up or down arrow key is held in the history list.
    bool isNavigatingHistory() const { return m_isNavigatingHistory; }
    void setNavigatingHistory(bool navigating);

    // Plain state of the list's keyboard handling: the arrow keys held (125 and 126 only) and
    // the previews whose text input holds the keyboard focus.
    QSet<quint16> &historyNavigationKeys() { return m_historyNavigationKeys; }
    QSet<QUuid> &previewFocusOwners() { return m_previewFocusOwners; }

    // Whether item previews, the preview window, preview actions and copies out of the editors
    // are allowed now. False until the history panel installs its check of the history lock.
    std::function<bool()> previewAccess = [] { return false; };

    // The preview actions, created on first use and kept.
    ClipboardPreviewActions &previewActions();
    // Stops the running preview action of the item (none: any), when preview actions exist.
    void cancelPreviewActions(const std::optional<QUuid> &ownerID);
    // The preview window once created; none before. Code that only acts on an existing window
    // uses this one.
    PreviewWindowControlling *previewWindow() const { return m_previewWindow.get(); }
    // Creates the preview window on first use through the factory; none without a factory.
    PreviewWindowControlling *ensurePreviewWindow();
    // Installed by the preview window's module.
    PreviewWindowFactory makePreviewWindow;

    // Collaborators.
    ClipboardViewModel &viewModel() const { return *m_viewModel; }
    ClipboardCoordinator &coordinator() const { return *m_coordinator; }
    CapturePauseController &capturePauseController() const { return *m_capturePauseController; }
    HiddenItemSecurityManager &hiddenItemSecurityManager() const { return m_hiddenItemSecurityManager; }
    AppNavigationState &navigationState() const { return m_navigationState; }
    InMemoryClipboardStore &store() const { return m_coordinator->store(); }
    ClipboardMonitor &monitor() const { return m_coordinator->monitor(); }
    AppSettings &settings() const { return m_coordinator->settings(); }

    // The coordinator's callback after a write for pasting (change count and marker of the write).
    std::function<void(qint64, const QByteArray &)> onDismissRequested() const;
    void setOnDismissRequested(std::function<void(qint64, const QByteArray &)> callback);

    // The list view model's state, read and written through the facade. Search and filter
    // assignments go through the view model's setters, which schedule a debounced reload.
    int selectedIndex() const;
    void setSelectedIndex(int index);
    bool shouldScrollToSelected() const;
    void setShouldScrollToSelected(bool value);
    QString searchQuery() const;
    void setSearchQuery(const QString &query);
    std::optional<ClipboardItemType> selectedFilterType() const;
    void setSelectedFilterType(std::optional<ClipboardItemType> type);
    std::optional<QString> selectedFilterApp() const;
    void setSelectedFilterApp(const std::optional<QString> &app);
    std::optional<bool> selectedFilterPinned() const;
    void setSelectedFilterPinned(std::optional<bool> pinned);
    std::optional<bool> selectedFilterHidden() const;
    void setSelectedFilterHidden(std::optional<bool> hidden);
    bool isModalPresented() const;
    void setModalPresented(bool presented);
    bool isEditingNotes() const;
    void setEditingNotes(bool editing);
    std::optional<QRectF> selectedRowRect() const;
    void setSelectedRowRect(const std::optional<QRectF> &rect);
    std::optional<ClipboardItem> selectedItem() const;
    bool isFiltered() const;
    // Reading: the selected item's identifier. Writing: selects the first row with that identifier.
    std::optional<QUuid> focusedItemId() const;
    void setFocusedItemId(const std::optional<QUuid> &id);

    // Commands handed to the coordinator. Paste and copy do nothing while the history is
    // locked behind authentication.
    void selectItem(int row, bool asPlainText);
    // The first row with that identifier; an identifier not listed does nothing.
    void selectItem(const QUuid &id, bool asPlainText);
    void selectFocused(bool asPlainText);
    // A hidden item is revealed first (which may prompt); `completion` gets whether anything
    // was written, false when the coordinator no longer holds this facade.
    void copyToPasteboard(const ClipboardItem &item, bool asPlainText, std::function<void(bool)> completion = {});
    bool writeToPasteboard(const ClipboardItem &item, bool asPlainText);
    void togglePin(const QUuid &id);
    void togglePin(int row);
    void deleteItem(const QUuid &id);
    void deleteItem(int row);
    void clearAll();
    void reloadItems();
    void handleCapturedPayload(const CapturedClipboardPayload &payload);
    void resetFilters();

    // Keyboard navigation of the list. The panel calls begin, then navigate, for every key-down
    // (repeats included) of the arrow keys, and end for every key-up.
    // Only the arrow keys count.
    void beginHistoryNavigation(quint16 keyCode);
    // Whether the key was held.
    bool endHistoryNavigation(quint16 keyCode);
    void navigateUp();
    void navigateDown();
    // While an arrow key is held and the selection lies strictly between the first and the
    // last row, the inspector's preview holds back its content.
    bool shouldDeferHistoryPreview() const;

    // Hidden items. Look-ups search the visible `items`.
    // Hides an item at once (the completion has run when this returns) or unhides it after a
    // prompt, which always shows, also for an item unlocked in the session. The completion gets
    // the new hidden state; it is not called when the facade is gone by the reply.
    void toggleHidden(const QUuid &id, std::function<void(HiddenStateResult)> completion);
    // The item's text (empty when it has none): at once for a visible item or one unlocked in
    // the session, otherwise after a prompt that unlocks it.
    void revealHiddenContent(const ClipboardItem &item, std::function<void(RevealResult)> completion);
    // Locks an unlocked item again at once.
    void concealHiddenContent(const ClipboardItem &item);
    // Blank notes remove the notes; notes the history limit cannot take show a notice.
    void updateNotes(const QUuid &id, const QString &notes);

signals:
    // Announced before every change of published state.
    void objectWillChange();

    void itemsChanged(const QList<vanto::ClipboardItem> &items);
    void totalItemCountChanged(qint64 totalItemCount);
    void historyEstimatedBytesChanged(qint64 historyEstimatedBytes);
    void historyLimitBytesChanged(qint64 historyLimitBytes);
    void historyNoticeChanged(const std::optional<vanto::HistoryNotice> &historyNotice);
    void fileExportNoticeChanged(const std::optional<vanto::FileExportNotice> &fileExportNotice);
    void isNavigatingHistoryChanged(bool isNavigatingHistory);
    // A reload's list is in place with its selection, also when it equals the list before.
    void listPublished();

    // "quickClipboardRequestDeleteSelected": the item to delete, or none for the selected one.
    void quickClipboardRequestDeleteSelected(const std::optional<vanto::ClipboardItem> &item);
    // "quickClipboardScrollToItem": the list scrolls to the item's row.
    void quickClipboardScrollToItem(const QUuid &id);

private:
    void persistHidden(const QUuid &id, bool hidden, const std::function<void(HiddenStateResult)> &completion);
    std::optional<int> rowOf(const QUuid &id) const;
    void previewSessionReset();
    void previewDismissed(const std::optional<QUuid> &id);

    QList<ClipboardItem> m_items;
    qint64 m_totalItemCount = 0;
    qint64 m_historyEstimatedBytes = 0;
    qint64 m_historyLimitBytes = initialHistoryLimitBytes;
    std::optional<HistoryNotice> m_historyNotice;
    std::optional<FileExportNotice> m_fileExportNotice;
    bool m_isNavigatingHistory = false;
    QSet<quint16> m_historyNavigationKeys;
    QSet<QUuid> m_previewFocusOwners;

    ClipboardViewModel *m_viewModel; // child
    HiddenItemSecurityManager &m_hiddenItemSecurityManager;
    AppNavigationState &m_navigationState;
    std::unique_ptr<ClipboardCoordinator> m_coordinator;
    std::unique_ptr<CapturePauseController> m_capturePauseController;
    std::unique_ptr<ClipboardPreviewActions> m_previewActions;
    std::unique_ptr<PreviewWindowControlling> m_previewWindow;
};

} // namespace vanto
