#pragma once

#include "app/Storage/InMemoryClipboardStore.h"

#include <QStringList>

namespace vanto {

// Reads the store's private state for tests: its counters, charges and reference counts,
// and the invariants that every successful or failed operation must leave intact.
class InMemoryClipboardStoreInspector {
public:
    explicit InMemoryClipboardStoreInspector(const InMemoryClipboardStore &store)
        : m_store(store)
    {
    }

    quint64 revision() const;
    qint64 estimatedBytes() const;
    qint64 limitBytes() const;
    qsizetype recordCount() const;
    std::optional<qint64> metadataBytes(const QUuid &id) const;
    qint64 imageReferences(const QString &imageID) const;
    bool holdsImage(const QString &imageID) const;

    // What the store charges for the item: its metadata and the folded form the search keeps.
    static qint64 recordCharge(const ClipboardItem &item)
    {
        return InMemoryClipboardStore::recordCharge({item, InMemoryClipboardStore::prepareSearchText(item)});
    }
    static qint64 imageSize(const QByteArray &data, const std::optional<QByteArray> &thumbnail)
    {
        return InMemoryClipboardStore::imageSize({data, thumbnail});
    }

    // One line per broken invariant; empty when the store is consistent.
    QStringList invariantViolations() const;

private:
    const InMemoryClipboardStore &m_store;
};

} // namespace vanto
