#pragma once

#include "app/Models/ClipboardItem.h"
#include "core/Preview/PreviewAction.h"

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QUuid>

#include <cstdint>
#include <functional>

class QAction;
class QWidget;

namespace vanto {

class ClipboardManager;
class HistoryPanelHandle;
class Scheduler;

// The pop-up menu of one history item: paste, paste as plain text, copy, the item's preview
// actions, pin, hide, reveal its files and delete. A fresh menu is built at every opening; every
// entry carries what it acts on, so a choice acts on the item as it was when the menu was built
// (paste looks the item up in the current list). While a menu is open, and for 0.15 s after it
// closed, the list counts as showing a modal interface; Left arrow closes the menu without
// running an entry, and an entry's key equivalent chooses it. Main thread only.
class ActionsMenuController : public QObject {
    Q_OBJECT
public:
    static constexpr int modalReleaseDelayMs = 150;
    static constexpr int previewDelayMs = 200;

    struct Services {
        // Timers of the two delays; none: the main queue's.
        Scheduler *scheduler = nullptr;
        // The panel hosting the list; none: nothing is brought to the front.
        HistoryPanelHandle *panel = nullptr;
        // The system beep after a failed hide or unhide; none: the desktop's bell.
        std::function<void()> beep;
        // Reveals an item's files; none: FileReferenceActions::revealInFinder through the desktop's
        // file manager.
        std::function<bool(const ClipboardItem &)> revealInFinder;
        // Runs one preview action on the item with that id, as the inspector's actions do; none:
        // the preview entries are offered but do nothing.
        std::function<void(PreviewAction, const QUuid &)> performPreviewAction;
    };

    // The process-wide controller over the shared facade, created on first use. The shared
    // history panel hands itself over with setPanel().
    static ActionsMenuController &shared();

    ActionsMenuController(ClipboardManager &manager, Services services, QObject *parent = nullptr);
    ~ActionsMenuController() override;

    // Builds the menu and shows it with its top-left corner at the point of the view; returns
    // when the menu has closed.
    void showMenu(const ClipboardItem &item, const QPoint &at, QWidget *in);
    // A new menu for the item; the caller owns it.
    QMenu *makeMenu(const ClipboardItem &item, QWidget *parent = nullptr);

    // The panel that hide and unhide bring back to the front; none: nothing is.
    void setPanel(HistoryPanelHandle *panel) { m_services.panel = panel; }

    // The open actions menu, none when no menu is open.
    QMenu *activeTrackingMenu() const { return m_activeTrackingMenu.data(); }

    // Entry actions: each reads the entry's item (or preview request) and does nothing when it
    // is missing or of another kind.
    void pasteAction(QAction *entry);
    void pastePlainAction(QAction *entry);
    void copyAction(QAction *entry);
    void previewAction(QAction *entry);
    void togglePinAction(QAction *entry);
    void toggleHiddenAction(QAction *entry);
    void revealInFinderAction(QAction *entry);
    void deleteAction(QAction *entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paste(QAction *entry, bool asPlainText);

    ClipboardManager &m_manager;
    Services m_services;
    QPointer<QMenu> m_activeTrackingMenu;
    // Bumped at every opening: the modal flag is lowered only for the newest menu.
    std::uint64_t m_menuGeneration = 0;
};

} // namespace vanto
