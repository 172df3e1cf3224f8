/*
 * Builds the Filters menu from the view model's current state and writes the user's choice back to
 * it. showMenu() builds a menu, hands it to presentMenu and destroys it afterwards, so check marks
 * are computed anew and never updated in place. The entries call the slots below, which read the
 * view model again when triggered. The type, pinned and hidden slots work as toggles: choosing the
 * active filter clears it.
 */
#include "app/AppKit/FilterMenuCoordinator.h"

#include "app/Services/history/ClipboardManager.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Models/LocalizationManager.h"

#include <QCursor>
#include <QMenu>

namespace vanto {

FilterMenuCoordinator &FilterMenuCoordinator::shared()
{
    static FilterMenuCoordinator *instance = new FilterMenuCoordinator; // lives for the whole process
    return *instance;
}

// exec() runs its own event loop, so the chosen entry's slot has run by the time it returns.
FilterMenuCoordinator::FilterMenuCoordinator()
    : presentMenu([](QMenu &menu, QWidget *) { menu.exec(QCursor::pos()); })
{
}

QString FilterMenuCoordinator::typeTitle(ClipboardItemType type)
{
    QString title = rawValue(type);
    // An empty title has no first character to index.
    if (!title.isEmpty())
        title[0] = title[0].toUpper();
    return title;
}

std::unique_ptr<QMenu> FilterMenuCoordinator::buildMenu()
{
    if (!clipboardManager)
        return nullptr;
    const ClipboardViewModel &viewModel = clipboardManager->viewModel();
    auto menu = std::make_unique<QMenu>(QStringLiteral("Filters"));
    menu->setToolTipsVisible(true);
    // Slots that take the QAction receive their own entry, the others are called without
    // arguments; the check happens at compile time, so one helper serves both kinds.
    auto add = [&](const QString &title, bool checked, auto slot) {
        QAction *action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::triggered, this, [this, action, slot] {
            if constexpr (std::is_invocable_v<decltype(slot), FilterMenuCoordinator *, QAction *>)
                (this->*slot)(action);
            else
                (this->*slot)();
        });
        return action;
    };
    add(L10n(QStringLiteral("panel.filter_all_items"), QStringLiteral("All Items")), !viewModel.isFiltered(),
        &FilterMenuCoordinator::selectAllItems);
    menu->addSeparator();
    // The raw value goes into the entry's data because selectType() reads the type from there, not
    // from the title shown. Attaching it after the connection is fine, as it is read only on a
    // click.
    for (ClipboardItemType type : allClipboardItemTypes())
        add(typeTitle(type), viewModel.selectedFilterType() == type, &FilterMenuCoordinator::selectType)
            ->setData(rawValue(type));
    menu->addSeparator();
    // Comparing the optional with true leaves the entry unchecked both for an unset filter and for
    // one set to false.
    add(L10n(QStringLiteral("panel.filter_pinned"), QStringLiteral("Pinned Only")),
        viewModel.selectedFilterPinned() == true, &FilterMenuCoordinator::togglePinned);
    add(L10n(QStringLiteral("panel.filter_locked"), QStringLiteral("Hidden Only")),
        viewModel.selectedFilterHidden() == true, &FilterMenuCoordinator::toggleHidden);
    // Any character counts as a search, spaces included.
    if (viewModel.isFiltered() || !viewModel.searchQuery().isEmpty()) {
        menu->addSeparator();
        menu->addAction(L10n(QStringLiteral("panel.reset_filters"), QStringLiteral("Reset Filters")), this,
                        &FilterMenuCoordinator::resetFilters);
    }
    return menu;
}

void FilterMenuCoordinator::showMenu(QWidget *from)
{
    // The menu lives only until this returns, so a replacement for presentMenu must not keep a
    // reference to it.
    const std::unique_ptr<QMenu> menu = buildMenu();
    if (menu && presentMenu)
        presentMenu(*menu, from);
}

void FilterMenuCoordinator::selectAllItems()
{
    resetFilters();
}

void FilterMenuCoordinator::selectType(QAction *entry)
{
    // The manager is checked again here because the QPointer becomes null if it is destroyed while
    // the menu is open.
    if (!clipboardManager || !entry)
        return;
    const std::optional<ClipboardItemType> type = clipboardItemTypeFromRawValue(entry->data().toString());
    if (!type)
        return;
    ClipboardViewModel &viewModel = clipboardManager->viewModel();
    // With Text active, choosing Text clears the filter, while choosing another type replaces it
    // in one assignment.
    viewModel.setSelectedFilterType(viewModel.selectedFilterType() == type ? std::nullopt : type);
}

void FilterMenuCoordinator::togglePinned()
{
    if (!clipboardManager)
        return;
    ClipboardViewModel &viewModel = clipboardManager->viewModel();
    // Switches between true and unset: a filter that is unset or false becomes true, and false is
    // never stored.
    viewModel.setSelectedFilterPinned(viewModel.selectedFilterPinned() == true ? std::nullopt : std::optional(true));
}

void FilterMenuCoordinator::toggleHidden()
{
    if (!clipboardManager)
        return;
    ClipboardViewModel &viewModel = clipboardManager->viewModel();
    viewModel.setSelectedFilterHidden(viewModel.selectedFilterHidden() == true ? std::nullopt : std::optional(true));
}

void FilterMenuCoordinator::resetFilters()
{
    if (clipboardManager)
        clipboardManager->viewModel().resetFilters();
}

} // namespace vanto
