#pragma once

#include "platform/clipboard/Pasteboard.h"

#include <chrono>
#include <functional>

namespace vanto {

// A pasteboard in memory that tests drive: another application's copy is simulated with
// simulateCopy(), the program's own writes land in representations().
//
// As on X11, what is fetched of a copy is final for its change count: data never appear later
// for the same count. A representation the owner lists but does not hand over (refused, empty or
// too late) is listed without data. By default every fetch finishes at once; with manual
// fetches each step (the type list, then the content once asked for) waits for finishFetch().
class FakePasteboard : public Pasteboard {
public:
    FakePasteboard() = default;

    qint64 changeCount() override;
    qint64 contentsChangeCount() override;
    qint64 reportedChangeCount() override { return m_changeCount; }
    // Off by default: the monitor polls. When on, the test reports each copy through onChange,
    // as the display would; finishFetch() reports the end of a fetch itself.
    bool reportsChanges() const override { return m_reportsChanges; }
    void setReportsChanges(bool reports) { m_reportsChanges = reports; }
    PasteboardFetchState fetchState() override;
    std::chrono::milliseconds fetchLimit() const override { return m_fetchLimit; }
    void setFetchLimit(std::chrono::milliseconds limit) { m_fetchLimit = limit; }
    QStringList types() override;
    std::optional<QByteArray> data(const QString &type) override;
    void requestContents(qint64 byteBudget) override;
    void discardContents() override;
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
    // `withoutData`: types its owner lists and never hands over.
    void simulateCopy(const QList<PasteboardRepresentation> &representations, const QStringList &withoutData = {});
    void simulateCopy(const QString &text);
    // The owner of the current contents goes away and takes them along: the count moves by one
    // and onOwnerGone hears of the previous count. As on X11, what was fetched of another
    // application's copy stays readable under its own count (contentsChangeCount()); a fetch
    // step under way ends with finishFetch(), stalled when it broke off.
    void simulateOwnerGone();
    // A living owner empties the clipboard: an ordinary change to empty contents.
    void simulateClear() { simulateCopy(QList<PasteboardRepresentation>{}); }
    // While set, the fetch steps of another application's copy wait for finishFetch().
    void setManualFetch(bool manual) { m_manualFetch = manual; }
    // Ends the fetch step under way (the type list, or the content once asked for), reporting it
    // when changes are reported. `stalled`: the owner never answered, so the step fetched nothing
    // (no types, or no data).
    void finishFetch(bool stalled = false);
    PasteboardFetchState fetched() const { return m_fetched; }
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
    bool contentsThere() const;

    qint64 m_changeCount = 0;
    qint64 m_contentsCount = 0;
    QList<PasteboardRepresentation> m_representations;
    QStringList m_typesWithoutData;
    QStringList m_dataRequests;
    int m_changeCountQueries = 0;
    QList<qint64> m_contentRequests;
    int m_discards = 0;
    // How far another application's copy is fetched, and whether its content was asked for.
    PasteboardFetchState m_fetched = PasteboardFetchState::ContentsFetched;
    bool m_contentsAsked = false;
    bool m_stalledTypes = false;
    bool m_stalledContents = false;
    bool m_manualFetch = false;
    std::chrono::milliseconds m_fetchLimit = std::chrono::seconds(10);
    bool m_refusesWrites = false;
    bool m_ownsContents = false;
    bool m_reportsChanges = false;
};

} // namespace vanto
