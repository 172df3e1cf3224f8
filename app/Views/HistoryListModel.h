#pragma once

#include "app/Models/ClipboardItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

namespace vanto {

class HiddenItemSecurityManager;

// The published history items as a list model keyed by identifier. A reload replaces the list in
// one reset; the view keeps its selection and top row by identifier across it.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit HistoryListModel(const HiddenItemSecurityManager &session, QObject *parent = nullptr);

    void setItems(const QList<ClipboardItem> &items);
    const QList<ClipboardItem> &items() const { return m_items; }
    const ClipboardItem &item(int row) const { return m_items.at(row); }
    std::optional<int> row(const QUuid &id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the row title as the row shows it (hidden items stay hidden); IdRole: the identifier.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const HiddenItemSecurityManager &m_session;
    QList<ClipboardItem> m_items;
    QHash<QUuid, int> m_rows;
};

} // namespace vanto
