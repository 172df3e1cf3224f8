#pragma once

#include "app/Models/ClipboardItemType.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace vanto {

class ClipboardManager;

// The Filters menu of the search bar: built afresh at every opening from the list view model's
// filters, with one entry per item type, the pinned and hidden filters, and the reset while
// anything narrows the list. Every choice is one filter assignment, so one onFilterChanged.
// It leaves the list's modal flag alone. Main thread only.
class FilterMenuCoordinator : public QObject {
    Q_OBJECT
public:
    static FilterMenuCoordinator &shared();

    // The history facade; the search bar sets it before every opening. Without it the menu
    // and its entries do nothing.
    QPointer<ClipboardManager> clipboardManager;

    // How a built menu is shown; by default at the pointer, returning when it has closed.
    std::function<void(QMenu &menu, QWidget *from)> presentMenu;

    FilterMenuCoordinator();

    // The type's raw value with its first letter capitalised ("Text", ..., "Color"): the names
    // the menu and the Filters button use, not looked up.
    static QString typeTitle(ClipboardItemType type);

    // The menu for the current filters; none without a facade.
    std::unique_ptr<QMenu> buildMenu();
    void showMenu(QWidget *from = nullptr);

    void selectAllItems();
    // Takes the type from the entry's data; an entry without a type does nothing.
    void selectType(QAction *entry);
    void togglePinned();
    void toggleHidden();
    void resetFilters();
};

} // namespace vanto
