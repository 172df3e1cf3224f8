#include "app/Views/HistoryListAccessible.h"

#include "app/Services/LocalizationManager.h"
#include "app/Views/HistoryListView.h"

#include <QAccessibleActionInterface>
#include <QPointer>
#include <QScrollBar>

namespace vanto {

class HistoryListAccessible::Row : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    Row(HistoryListView *view, int row)
        : m_view(view)
        , m_row(row)
    {
    }

    bool isValid() const override { return m_view && m_row < m_view->model()->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return m_view->model()->index(m_row, 0).data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = m_view->visualRect(m_view->model()->index(m_row, 0));
        return QRect(m_view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invisible = true;
            return state;
        }
        state.selectable = true;
        state.selected = m_view->isSelectedRow(m_row);
        const QRect cell = m_view->visualRect(m_view->model()->index(m_row, 0));
        state.offscreen = !cell.intersects(m_view->viewport()->rect());
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pasteActionName()}; }
    void doAction(const QString &name) override
    {
        if (name == pasteActionName() && isValid())
            m_view->pasteRow(m_row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<HistoryListView> m_view;
    int m_row;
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
    auto found = m_rows.constFind(index);
    if (found == m_rows.constEnd())
        found = m_rows.insert(index, QAccessible::registerAccessibleInterface(new Row(view(), index)));
    return QAccessible::accessibleInterface(*found);
}

int HistoryListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    const int row = m_rows.key(id, -1);
    return row < childCount() ? row : -1;
}

QAccessibleInterface *HistoryListAccessible::childAt(int x, int y) const
{
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

} // namespace vanto
