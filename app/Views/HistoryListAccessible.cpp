/*
 * Gives a painted list accessible children, one per item, created on demand. child() turns a
 * position into an item identifier and finds or registers the row interface for it; the row then
 * looks up its position again at each question, so it never answers from a stale index. The hash
 * maps identifiers to the ids under which Qt's accessibility cache owns the rows, so a row is
 * removed through that cache and not by a plain delete. Rows of vanished items linger until a
 * sweep or the list's destructor.
 */
#include "app/Views/HistoryListAccessible.h"

#include "app/Models/LocalizationManager.h"
#include "app/Views/HistoryListModel.h"
#include "app/Views/HistoryListView.h"

#include <QAccessibleActionInterface>
#include <QPointer>
#include <QScrollBar>
#include <QUuid>

#include <optional>

namespace vanto {

// A row stands for its item, not for a position: a reload that moves the item moves the row with
// it, and one that drops the item leaves the row invalid.
class HistoryListAccessible::Row : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    Row(HistoryListView *view, const QUuid &id)
        : m_view(view)
        , m_id(id)
    {
    }

    const QUuid &id() const { return m_id; }
    // The item's place in the list now.
    std::optional<int> row() const { return m_view ? m_view->listModel().row(m_id) : std::nullopt; }

    // Valid only while the view exists and its model still lists the item.
    bool isValid() const override { return row().has_value(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const std::optional<int> at = row();
        // Only the name is answered; a row whose item is gone gives an empty text.
        if (t != QAccessible::Name || !at)
            return {};
        return m_view->model()->index(*at, 0).data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const std::optional<int> at = row();
        if (!at)
            return {};
        // visualRect() is in viewport coordinates, while accessibility wants screen coordinates,
        // so the corner is mapped and the size kept.
        const QRect cell = m_view->visualRect(m_view->model()->index(*at, 0));
        return QRect(m_view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const std::optional<int> at = row();
        if (!at) {
            // An item that has left the list is reported as invisible, and the index lookups below
            // are skipped.
            state.invisible = true;
            return state;
        }
        state.selectable = true;
        state.selected = m_view->isSelectedRow(*at);
        const QRect cell = m_view->visualRect(m_view->model()->index(*at, 0));
        // A row scrolled out of the viewport still exists as a child, so it is flagged instead of
        // dropped.
        state.offscreen = !cell.intersects(m_view->viewport()->rect());
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt finds the action interface through this call; without it the paste action would not
        // be offered.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pasteActionName()}; }
    void doAction(const QString &name) override
    {
        if (name != pasteActionName())
            return;
        // The position is resolved at the moment of the action, so after a reload the same item is
        // pasted, or nothing if it is gone.
        if (const std::optional<int> at = row())
            m_view->pasteRow(*at);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // A row can be held after the view is destroyed; the guarded pointer then reads null and row()
    // yields nothing.
    QPointer<HistoryListView> m_view;
    QUuid m_id;
};

namespace {

QAccessibleInterface *historyListAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(HistoryListView::staticMetaObject.className()))
        return new HistoryListAccessible(static_cast<HistoryListView *>(object));
    return nullptr;
}

} // namespace

void HistoryListAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(historyListAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

HistoryListAccessible::HistoryListAccessible(HistoryListView *view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

HistoryListAccessible::~HistoryListAccessible()
{
    // The cache owns the registered rows, so they have to be deleted by id there.
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

HistoryListView *HistoryListAccessible::view() const
{
    return static_cast<HistoryListView *>(widget());
}

QString HistoryListAccessible::pasteActionName()
{
    return L10n(QStringLiteral("action.paste"), QStringLiteral("Paste"));
}

int HistoryListAccessible::childCount() const
{
    return view()->model()->rowCount();
}

QAccessibleInterface *HistoryListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const QUuid id = view()->listModel().item(index).id();
    auto found = m_rows.constFind(id);
    // With 10 items the sweep starts at 2 * 10 + 256 = 276 kept rows. It runs before the
    // insertion, which then gives a fresh iterator, because the erasures invalidate the old one.
    if (found == m_rows.constEnd()) {
        // The rows of items long gone go once they outnumber the list.
        if (m_rows.size() >= 2 * childCount() + keptGoneRows)
            forgetGoneRows();
        // Registering hands the new row to the cache and returns the id that is kept here.
        found = m_rows.insert(id, QAccessible::registerAccessibleInterface(new Row(view(), id)));
    }
    return QAccessible::accessibleInterface(*found);
}

void HistoryListAccessible::forgetGoneRows() const
{
    for (auto row = m_rows.begin(); row != m_rows.end();) {
        if (view()->listModel().row(row.key())) {
            ++row;
        } else {
            // The interface is deleted before its entry, since the entry holds the only id kept
            // here for it.
            QAccessible::deleteAccessibleInterface(row.value());
            row = m_rows.erase(row);
        }
    }
}

int HistoryListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    // A reverse lookup that scans the hash. An interface that isn't one of the rows finds no key
    // and gives the null identifier, hence -1; so does a known row whose item is gone, through
    // value_or().
    const QUuid item = m_rows.key(id);
    if (item.isNull())
        return -1;
    return view()->listModel().row(item).value_or(-1);
}

QAccessibleInterface *HistoryListAccessible::childAt(int x, int y) const
{
    // The point arrives in screen coordinates; over empty space indexAt() returns an invalid index
    // and there is no child.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

} // namespace vanto
