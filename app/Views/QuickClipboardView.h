#pragma once

#include "app/Models/ClipboardItem.h"
#include "app/Views/ItemInspectorFactory.h"
#include "core/Services/GettingStartedTip.h"

#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAbstractAnimation;
class QBoxLayout;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vanto {

class AppNavigationState;
class AppSettings;
class ClipboardGettingStartedView;
class ClipboardManager;
class DelayedWorkItem;
class HistoryListView;
class HistoryPanelHandle;
class PastePermissionStatus;
class QuickEmptyStateView;
class QuickSearchBarView;
class DesktopPreferences;
class Scheduler;
class SimpleTypeFilterBarView;

// The clipboard content of the history panel: the search area, the Accessibility notice while
// pasting lacks permission, the getting-started card, and the history list or its empty state;
// beside it the inspector (advanced presentation) or under it the type filter bar (simple). It
// owns the first reload and the search field's focus, the road of a deletion with its question,
// and the wiring of the inspector's actions. It stays alive while the settings are shown, so its
// search text, focus, pending deletion and scroll position survive a visit there.
class QuickClipboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchFocusDelayMs = 50;
    // How long the dismissed Accessibility notice takes to fade and fold away.
    static constexpr int noticeDismissalMs = 350;
    // While an arrow key is held on the middle rows, the inspector follows the selection once it
    // has rested this long (or at once when the key is released or an end row is reached).
    static constexpr int inspectorRestMs = 100;

    struct Services {
        // The paste permission; none: a status of its own, granted.
        PastePermissionStatus *pastePermission = nullptr;
        // The panel hosting the view, which also opens a row's actions menu; none: nothing is
        // brought to the front and a row's actions button only selects the row.
        HistoryPanelHandle *panel = nullptr;
        // The inspector of the advanced presentation; none: an empty pane.
        ItemInspectorFactory makeInspector;
        // The delayed search focus; none: the main queue.
        Scheduler *scheduler = nullptr;
        // Reduce motion; none: motion allowed.
        DesktopPreferences *preferences = nullptr;
        // The system beep after a failed hide or unhide; none: the desktop's bell.
        std::function<void()> beep;
        // The tray icon's image for the first tip's card.
        std::function<QImage()> menuBarImage;
    };

    QuickClipboardView(ClipboardManager &clipboardManager, std::function<void()> onOpenSettings, Services services,
                       QWidget *parent = nullptr);
    ~QuickClipboardView() override;

    // The item at the selected index, none when the index lies outside the list.
    std::optional<ClipboardItem> selectedItem() const;
    // The current tip while the list is shown with no menu, alert, sheet or preview up.
    std::optional<GettingStartedTip> highlightedTip() const;

    bool isSearchFocused() const { return m_isSearchFocused; }
    void setSearchFocused(bool focused);

    // Deletes the item, asking first where the settings say so: pinned or hidden items by
    // confirmDeletePinnedItem, any other by confirmDeleteAnyItem.
    void handleDelete(const ClipboardItem &item);
    // Hides the Accessibility notice for good.
    void handleDismissAccessibilityNotice();
    // The inspector's actions for the item selected now.
    ItemInspectorCallbacks inspectorCallbacks();
    double inspectorWidth() const;

    QuickSearchBarView *searchBar() const { return m_searchBar; }
    QWidget *accessibilityNotice() const { return m_notice; }
    QPushButton *noticeSettingsButton() const { return m_noticeSettingsButton; }
    QToolButton *noticeDismissButton() const { return m_noticeDismissButton; }
    // The notice folding away after its dismissal, while it does.
    QAbstractAnimation *noticeDismissal() const;
    ClipboardGettingStartedView *gettingStartedCard() const { return m_gettingStartedCard; }
    HistoryListView *listView() const { return m_listView; }
    QuickEmptyStateView *emptyState() const { return m_emptyState; }
    SimpleTypeFilterBarView *typeFilterBar() const { return m_typeFilterBar; }
    QWidget *inspector() const { return m_inspector; }
    // The delete question while it is up.
    QMessageBox *deleteConfirmation() const { return m_deleteConfirmation; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildNotice();
    void refreshNotice();
    void refreshGettingStarted();
    void refreshPresentation();
    void refreshListArea();
    // Builds the inspector again only for another item or presentation; a newer version of the
    // item shown goes to the live inspector.
    void refreshInspector();
    // After a reload, before the selection is put back on its item.
    void itemsReloaded();
    void rebuildInspector(const std::optional<ClipboardItem> &item);
    void handInspectorItem(const ClipboardItem &item);
    void modeChanged();

    ClipboardManager &m_manager;
    AppSettings &m_settings;
    AppNavigationState &m_navigation;
    std::function<void()> m_onOpenSettings;
    Services m_services;
    std::unique_ptr<PastePermissionStatus> m_ownPastePermission;
    PastePermissionStatus *m_pastePermission;

    bool m_isSearchFocused = false;
    // The coordinator's reload whose list was published last.
    std::uint64_t m_publishedReload = 0;
    std::optional<ClipboardItem> m_itemPendingDeletion;
    QPointer<QMessageBox> m_deleteConfirmation;
    std::shared_ptr<DelayedWorkItem> m_searchFocusWork;

    QBoxLayout *m_searchArea = nullptr;
    QuickSearchBarView *m_searchBar = nullptr;
    QWidget *m_notice = nullptr;
    QPointer<QAbstractAnimation> m_noticeDismissal;
    QPushButton *m_noticeSettingsButton = nullptr;
    QToolButton *m_noticeDismissButton = nullptr;
    QBoxLayout *m_cardArea = nullptr;
    ClipboardGettingStartedView *m_gettingStartedCard = nullptr;
    QStackedWidget *m_listArea = nullptr;
    HistoryListView *m_listView = nullptr;
    QuickEmptyStateView *m_emptyState = nullptr;
    QWidget *m_inspectorDivider = nullptr;
    QBoxLayout *m_contentRow = nullptr;
    QWidget *m_inspectorPane = nullptr;
    QWidget *m_inspector = nullptr;
    // The item the inspector was built for and the version it was handed last.
    std::optional<QUuid> m_inspectorItemID;
    std::optional<ClipboardItem> m_inspectorItem;
    std::shared_ptr<DelayedWorkItem> m_inspectorRest;
    QWidget *m_typeFilterDivider = nullptr;
    SimpleTypeFilterBarView *m_typeFilterBar = nullptr;
};

} // namespace vanto
