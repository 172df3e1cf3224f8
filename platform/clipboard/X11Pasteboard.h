#pragma once

#include "platform/clipboard/Pasteboard.h"
#include "platform/clipboard/X11SelectionReader.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMimeData;

namespace vanto {

class X11EventConnection;

// The general pasteboard on X11: the CLIPBOARD selection.
//
// The change count comes from the event connection (owner changes by other clients, plus our
// own clearContents()). Each owner change starts a fetch on the reader thread; types() and
// data() answer from the finished snapshot of the current count and list no types while it is
// not finished. While the program owns the selection, reads answer from its own data. Writes go
// through QClipboard::setMimeData. A copy made by another part of the application (a text
// field's Copy) is a change of contents as well, read from its QMimeData.
class X11Pasteboard : public QObject, public Pasteboard {
    Q_OBJECT
public:
    // A null connection gives a pasteboard that stays empty and refuses writes.
    explicit X11Pasteboard(X11EventConnection *connection, QObject *parent = nullptr);
    ~X11Pasteboard() override;

    static X11Pasteboard &shared();

    qint64 changeCount() override;
    QStringList types() override;
    std::optional<QByteArray> data(const QString &type) override;
    qint64 clearContents() override;
    bool setData(const QByteArray &data, const QString &type) override;
    bool writeRepresentations(const QList<PasteboardRepresentation> &representations) override;

    // The most a single type is read up to (default 128 MiB); set it to the capture's limit.
    void setByteLimit(qint64 bytes);
    qint64 byteLimit() const { return m_options.byteLimit; }
    // How long the owner may take to answer one request (default 1000 ms).
    void setReadTimeout(int milliseconds);
    // Whether content is fetched from a copy that carries a privacy marker (default false:
    // only its types are read). Turn it on when such copies may be captured.
    void setFetchesMarkedContent(bool fetches);

    // Whether the contents of the current change count can be read now (own contents, or a
    // finished fetch). Does not sync.
    bool isReady();
    // Called on the main thread when the fetch of a change count has finished.
    std::function<void(qint64 changeCount)> onContentsReady;

private:
    void handleForeignChange(qint64 changeCount, quint32 owner, quint32 selectionTime);
    void requestSnapshot(qint64 changeCount, quint32 selectionTime);
    std::shared_ptr<const X11SelectionReader::Snapshot> currentSnapshot();
    bool publish(const QList<PasteboardRepresentation> &representations);
    QMimeData *mimeDataFor(const QList<PasteboardRepresentation> &representations) const;
    void handleApplicationClipboardChange();
    const QMimeData *inApplicationData() const;

    X11EventConnection *m_connection = nullptr;
    std::unique_ptr<X11SelectionReader> m_reader;
    X11SelectionReader::Options m_options;
    // The program's own contents, valid while it owns the selection.
    std::optional<QList<PasteboardRepresentation>> m_own;
    // What the last publish() handed to QClipboard (owned by it).
    QPointer<QMimeData> m_published;
    // Contents that another part of the application put on the clipboard.
    QPointer<QMimeData> m_inApplication;
    bool m_publishing = false;
    qint64 m_requestedCount = -1;
    // A change that left the selection without owner: nothing to fetch.
    qint64 m_emptyCount = -1;
};

} // namespace vanto
