#pragma once

#include "app/Models/ClipboardItem.h"
#include "app/Views/Row/RowSubtitleHelper.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>
#include <unordered_map>

namespace vanto {

class HiddenItemSecurityManager;

// The published history items as a list model keyed by identifier. A reload replaces the list in
// one reset; the view keeps its selection and top row by identifier across it.
// Each item's content texts (title, subtitle, file count) are worked out when its row is first
// built and kept while its content stays the same, also while a search or filter leaves it out:
// drawing a row never decodes a file list.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };
    // The kept texts of items no longer listed are dropped once they outnumber the listed ones
    // by this many.
    static constexpr qsizetype unlistedTextsKept = 4096;

    explicit HistoryListModel(const HiddenItemSecurityManager &session, QObject *parent = nullptr);

    void setItems(const QList<ClipboardItem> &items);
    const QList<ClipboardItem> &items() const { return m_items; }
    const ClipboardItem &item(int row) const { return m_items.at(row); }
    const RowSubtitleHelper::ContentTexts &contentTexts(int row) const { return *m_texts.at(row); }
    std::optional<int> row(const QUuid &id) const;
    // Drops the kept texts of every item not listed now: the list shows the whole history, so
    // those items are gone.
    void forgetUnlistedTexts();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the row title as the row shows it (hidden items stay hidden); IdRole: the identifier.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Kept {
        QString contentHash;
        qint64 byteSize = 0;
        RowSubtitleHelper::ContentTexts texts;
    };
    struct IdHash {
        std::size_t operator()(const QUuid &id) const { return qHash(id); }
    };

    const HiddenItemSecurityManager &m_session;
    QList<ClipboardItem> m_items;
    // Into m_kept, whose entries stay in place: only those of unlisted items are ever dropped.
    QList<const RowSubtitleHelper::ContentTexts *> m_texts;
    QHash<QUuid, int> m_rows;
    std::unordered_map<QUuid, Kept, IdHash> m_kept;
};

} // namespace vanto
