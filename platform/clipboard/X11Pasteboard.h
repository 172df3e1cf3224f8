#pragma once

#include "platform/clipboard/Pasteboard.h"
#include "platform/clipboard/PasteboardTiming.h"
#include "platform/clipboard/X11SelectionReader.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QMimeData;

namespace vanto {

class X11EventConnection;
class X11OwnerWatch;

// The general pasteboard on X11: the CLIPBOARD selection.
//
// The change count comes from the event connection (owner changes by other clients, plus our
// own clearContents()). Another client's copy is read on the reader thread in two steps:
// fetchState() or types() starts fetching its type list, which lists nothing until that is
// done (an owner that does not answer TARGETS in time lists nothing for good);
// requestContents() fetches its content, which data() answers from once it is there. Nothing
// is asked of the owner before that, so a copy that nobody reads costs the owner nothing. While
// the program owns the selection, reads answer from its own data. Writes go through
// QClipboard::setMimeData; a clear and the write after it in the same turn reach the display as
// one change of owner. A copy made by another part of the application (a text field's Copy) is a
// change of contents as well, read from its QMimeData.
//
// An owner that goes away (XFixes tells its window destroyed or its client closed) leaves what
// was fetched of its copy readable under that copy's count (contentsChangeCount()); one that
// empties the clipboard is watched for PasteboardTiming::quitAfterClearLimit, and one that is
// gone by then is reported through onOwnerGone as if it had left with its copy.
class X11Pasteboard : public QObject, public Pasteboard {
    Q_OBJECT
public:
    // A null connection gives a pasteboard that stays empty and refuses writes.
    explicit X11Pasteboard(X11EventConnection *connection, QObject *parent = nullptr);
    ~X11Pasteboard() override;

    static X11Pasteboard &shared();

    qint64 changeCount() override;
    qint64 contentsChangeCount() override;
    qint64 reportedChangeCount() override;
    // Owner changes come from XFixes events, our own writes and finished fetches from this class.
    bool reportsChanges() const override { return true; }
    PasteboardFetchState fetchState() override;
    std::chrono::milliseconds fetchLimit() const override;
    QStringList types() override;
    std::optional<QByteArray> data(const QString &type) override;
    void requestContents(qint64 byteBudget) override;
    void discardContents() override;
    std::optional<QList<PasteboardRepresentation>> ownRepresentations() override;
    qint64 clearContents() override;
    std::optional<qint64> clearContentsIfUnchanged(qint64 changeCount) override;
    bool setData(const QByteArray &data, const QString &type) override;
    bool writeRepresentations(const QList<PasteboardRepresentation> &representations) override;

    // How long the owner may take to answer one request (PasteboardTiming::answerTimeout by
    // default); the limits of a whole fetch follow from it.
    void setReadTimeout(int milliseconds);

    // Whether the types of the current change count can be read now (own contents, or a
    // finished first step; starts that step when needed). Does not sync.
    bool isReady() { return fetchState() != PasteboardFetchState::FetchingTypes; }
    // Whether an owner that emptied the clipboard is being watched for quitting.
    bool isWatchingClearingOwner() const { return m_clearedCount >= 0; }

private:
    void handleForeignChange(qint64 changeCount, quint32 owner, quint32 selectionTime, bool ownerGone);
    void watchClearingOwner(qint64 clearedCount);
    void stopWatchingClearingOwner();
    void clearingOwnerGone();
    // Hands a clear to the display that no write followed.
    void flushPendingClear();
    void reportChange(qint64 changeCount);
    // The snapshot of the current change count, or null while its types are not fetched (the
    // fetch is started when `fetch` is set).
    std::shared_ptr<const X11SelectionReader::Snapshot> currentSnapshot(bool fetch);
    // Makes the program the owner of empty contents; after a sync().
    qint64 takeContents();
    bool publish(const QList<PasteboardRepresentation> &representations);
    QMimeData *mimeDataFor(const QList<PasteboardRepresentation> &representations) const;
    void handleApplicationClipboardChange();
    const QMimeData *inApplicationData() const;

    X11EventConnection *m_connection = nullptr;
    std::unique_ptr<X11SelectionReader> m_reader;
    int m_timeoutMs = int(PasteboardTiming::answerTimeout.count());
    // The program's own contents, valid while it owns the selection.
    std::optional<QList<PasteboardRepresentation>> m_own;
    // What the last publish() handed to QClipboard (owned by it).
    QPointer<QMimeData> m_published;
    // Contents that another part of the application put on the clipboard.
    QPointer<QMimeData> m_inApplication;
    bool m_publishing = false;
    // The change whose owner appeared with the last owner-change event, and its time.
    qint64 m_ownerCount = -1;
    quint32 m_selectionTime = 0;
    qint64 m_typesRequestedCount = -1;
    qint64 m_contentsRequestedCount = -1;
    // A change that left the selection without owner: nothing to fetch.
    qint64 m_emptyCount = -1;
    // The change whose contents types() and data() answer for (see contentsChangeCount()).
    qint64 m_contentsCount = 0;
    // Our clearContents() not handed to the display yet: the writes after it go with it.
    bool m_clearPending = false;
    // The last owner another client set, and its change.
    quint32 m_lastOwner = 0;
    qint64 m_lastOwnerCount = -1;
    // An owner that emptied the clipboard at this change, watched for quitting; -1 when none.
    qint64 m_clearedCount = -1;
    std::unique_ptr<X11OwnerWatch> m_ownerWatch;
    QTimer m_clearWatchLimit;
};

} // namespace vanto
