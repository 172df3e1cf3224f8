#pragma once

#include "platform/clipboard/Pasteboard.h"

#include <functional>

namespace vanto {

// A pasteboard in memory that tests drive: another application's copy is simulated with
// simulateCopy(), the program's own writes land in representations().
class FakePasteboard : public Pasteboard {
public:
    FakePasteboard() = default;

    qint64 changeCount() override;
    qint64 reportedChangeCount() override { return m_changeCount; }
    // Off by default: the monitor polls. When on, the test itself reports each change through
    // onChange, as the display would.
    bool reportsChanges() const override { return m_reportsChanges; }
    void setReportsChanges(bool reports) { m_reportsChanges = reports; }
    QStringList types() override;
    std::optional<QByteArray> data(const QString &type) override;
    bool hasContents() override { return !m_contentsPending && !m_notReady; }
    void requestContents(qint64 byteBudget) override { m_contentRequests << byteBudget; }
    void discardContents() override { ++m_discards; }
    std::optional<QList<PasteboardRepresentation>> ownRepresentations() override
    {
        if (!m_ownsContents)
            return std::nullopt;
        return m_representations;
    }
    qint64 clearContents() override;
    bool setData(const QByteArray &data, const QString &type) override;
    bool writeRepresentations(const QList<PasteboardRepresentation> &representations) override;

    // Another application's copy: the contents are replaced and the count moves by one.
    void simulateCopy(const QList<PasteboardRepresentation> &representations);
    void simulateCopy(const QString &text);
    // The owner of the current contents goes away and takes them along: the contents are
    // emptied, the count moves by one and onOwnerGone hears of the previous count.
    void simulateOwnerGone();
    // Contents listed without data (a promise that is never kept), count unchanged.
    void setTypesWithoutData(const QStringList &types);
    // While set, types() answers the empty list and hasContents() false (not fetched yet).
    void setNotReady(bool notReady) { m_notReady = notReady; }
    // While set, hasContents() answers false: the content of another program's copy is still
    // to be asked for (types are there, data too, for tests that look past the request).
    void setContentsPending(bool pending) { m_contentsPending = pending; }
    // Budgets of the requestContents() calls, in order.
    QList<qint64> contentRequests() const { return m_contentRequests; }
    int discards() const { return m_discards; }
    // While set, the program's writes are refused.
    void setRefusesWrites(bool refuses) { m_refusesWrites = refuses; }
    // Runs before every answer of types() or data(): lets a test change the pasteboard
    // in the middle of a read.
    std::function<void(const QString &call)> beforeRead;

    QList<PasteboardRepresentation> representations() const { return m_representations; }
    // Types whose data were asked for, in order (for "nothing read beyond" checks).
    QStringList dataRequests() const { return m_dataRequests; }
    int changeCountQueries() const { return m_changeCountQueries; }
    // Whether the current contents were written by the program (since its last clearContents).
    bool ownsContents() const { return m_ownsContents; }

private:
    qint64 m_changeCount = 0;
    QList<PasteboardRepresentation> m_representations;
    QStringList m_typesWithoutData;
    QStringList m_dataRequests;
    int m_changeCountQueries = 0;
    QList<qint64> m_contentRequests;
    int m_discards = 0;
    bool m_contentsPending = false;
    bool m_notReady = false;
    bool m_refusesWrites = false;
    bool m_ownsContents = false;
    bool m_reportsChanges = false;
};

} // namespace vanto
