#include "platform/clipboard/X11Pasteboard.h"

#include "platform/clipboard/X11OwnerWatch.h"
#include "platform/x11/X11EventConnection.h"

#include <QClipboard>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

namespace vanto {

namespace {

// Qt stamps its SetSelectionOwner with the last event time it has handled itself. When a
// client took the selection after that, the server would ignore our request; the fresh time
// from our own connection avoids that.
void advanceApplicationTime(quint32 time)
{
    if (time == 0)
        return;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return;
    using SetAppTime = void (*)(QScreen *, quint32);
    // The platform hands it out under a generic function type.
    auto setAppTime = reinterpret_cast<SetAppTime>(
        reinterpret_cast<void (*)()>(native->nativeResourceFunctionForScreen("setapptime")));
    if (setAppTime)
        setAppTime(screen, time);
}

} // namespace

X11Pasteboard::X11Pasteboard(X11EventConnection *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection && connection->isValid() ? connection : nullptr)
{
    if (!m_connection)
        return;
    m_reader = std::make_unique<X11SelectionReader>(m_connection->displayName());
    if (!m_reader->isValid()) {
        m_reader.reset();
        m_connection = nullptr;
        return;
    }
    m_contentsCount = m_connection->changeCount();
    m_ownerWatch = std::make_unique<X11OwnerWatch>(m_connection->displayName());
    m_ownerWatch->onGone = [this] { clearingOwnerGone(); };
    m_clearWatchLimit.setSingleShot(true);
    m_clearWatchLimit.setInterval(PasteboardTiming::quitAfterClearLimit);
    connect(&m_clearWatchLimit, &QTimer::timeout, this, [this] { stopWatchingClearingOwner(); });
    m_reader->onFinished = [this](qint64 changeCount) { reportChange(changeCount); };
    m_connection->onForeignSelectionChange = [this](const X11EventConnection::SelectionChange &change) {
        handleForeignChange(change.changeCount, change.owner, change.selectionTime, change.ownerGone);
        if (change.ownerGone) {
            // Heard from the event loop, after the change itself.
            QMetaObject::invokeMethod(
                this,
                [this, gone = change.changeCount - 1] {
                    if (onOwnerGone)
                        onOwnerGone(gone);
                },
                Qt::QueuedConnection);
        }
    };
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                handleApplicationClipboardChange();
        });
    }
}

X11Pasteboard::~X11Pasteboard()
{
    // The reader thread is stopped before anything it calls back into goes away.
    m_reader.reset();
    if (m_connection)
        m_connection->onForeignSelectionChange = nullptr;
}

X11Pasteboard &X11Pasteboard::shared()
{
    // Never destroyed: its reader thread and connection live until the process ends.
    static X11Pasteboard *instance = new X11Pasteboard(X11EventConnection::shared());
    return *instance;
}

void X11Pasteboard::setReadTimeout(int milliseconds)
{
    m_timeoutMs = std::max(milliseconds, 1);
}

// Observers hear of it from the event loop, never from inside a sync() or a read.
void X11Pasteboard::reportChange(qint64 changeCount)
{
    QMetaObject::invokeMethod(
        this,
        [this, changeCount] {
            if (onChange)
                onChange(changeCount);
        },
        Qt::QueuedConnection);
}

void X11Pasteboard::handleForeignChange(qint64 changeCount, quint32 owner, quint32 selectionTime, bool ownerGone)
{
    m_own.reset();
    m_clearPending = false;
    m_inApplication.clear();
    stopWatchingClearingOwner();
    if (ownerGone && m_contentsCount == changeCount - 1 && m_emptyCount != m_contentsCount) {
        // The owner took its copy along: what arrived of it whole stays readable under its own
        // count, and the representation on its way is broken off.
        m_reader->ownerGone(m_contentsCount);
        reportChange(changeCount);
        return;
    }
    // Whatever was fetched of the previous copy goes at once.
    m_reader->cancel();
    m_contentsCount = changeCount;
    m_ownerCount = changeCount;
    m_selectionTime = selectionTime;
    if (owner == 0) {
        m_emptyCount = changeCount;
        // An owner that empties the clipboard may be quitting: watched for a moment.
        if (!ownerGone && m_lastOwnerCount == changeCount - 1)
            watchClearingOwner(changeCount);
    } else {
        m_lastOwner = owner;
        m_lastOwnerCount = changeCount;
    }
    reportChange(changeCount);
}

void X11Pasteboard::watchClearingOwner(qint64 clearedCount)
{
    if (!m_ownerWatch->isValid())
        return;
    m_clearedCount = clearedCount;
    m_clearWatchLimit.start();
    m_ownerWatch->watch(m_lastOwner);
}

void X11Pasteboard::stopWatchingClearingOwner()
{
    if (m_clearedCount < 0)
        return;
    m_clearedCount = -1;
    m_clearWatchLimit.stop();
    m_ownerWatch->stop();
}

void X11Pasteboard::clearingOwnerGone()
{
    const qint64 cleared = m_clearedCount;
    stopWatchingClearingOwner();
    // It emptied the clipboard as it quit: as if it had left with its copy, as long as nobody
    // wrote since.
    if (cleared < 0 || m_connection->changeCount() != cleared)
        return;
    if (onOwnerGone)
        onOwnerGone(cleared - 1);
}

std::shared_ptr<const X11SelectionReader::Snapshot> X11Pasteboard::currentSnapshot(bool fetch)
{
    const qint64 count = m_contentsCount;
    if (count == m_emptyCount) {
        auto empty = std::make_shared<X11SelectionReader::Snapshot>();
        empty->changeCount = count;
        empty->hasContents = true;
        return empty;
    }
    std::shared_ptr<const X11SelectionReader::Snapshot> snapshot = m_reader->latest();
    if (snapshot && snapshot->changeCount == count)
        return snapshot;
    if (fetch && m_typesRequestedCount != count) {
        m_typesRequestedCount = count;
        m_reader->requestTypes(count, count == m_ownerCount ? m_selectionTime : 0, m_timeoutMs);
    }
    return nullptr;
}

qint64 X11Pasteboard::changeCount()
{
    if (!m_connection)
        return 0;
    m_connection->sync();
    return m_connection->changeCount();
}

qint64 X11Pasteboard::contentsChangeCount()
{
    if (!m_connection)
        return 0;
    m_connection->sync();
    return m_contentsCount;
}

// The counter is ours and XFixes tells every owner change: only the events already received are
// handled, no round trip.
qint64 X11Pasteboard::reportedChangeCount()
{
    if (!m_connection)
        return 0;
    m_connection->handleReceivedEvents();
    return m_connection->changeCount();
}

PasteboardFetchState X11Pasteboard::fetchState()
{
    // Without a display there is nothing, finally.
    if (!m_connection || m_own || inApplicationData())
        return PasteboardFetchState::ContentsFetched;
    std::shared_ptr<const X11SelectionReader::Snapshot> snapshot = currentSnapshot(true);
    if (!snapshot)
        return PasteboardFetchState::FetchingTypes;
    return snapshot->hasContents ? PasteboardFetchState::ContentsFetched : PasteboardFetchState::TypesFetched;
}

std::chrono::milliseconds X11Pasteboard::fetchLimit() const
{
    return PasteboardTiming::contentsFetchLimit(std::chrono::milliseconds(m_timeoutMs));
}

void X11Pasteboard::requestContents(qint64 byteBudget)
{
    if (!m_connection || m_own || inApplicationData())
        return;
    std::shared_ptr<const X11SelectionReader::Snapshot> snapshot = currentSnapshot(false);
    if (!snapshot || snapshot->hasContents || m_contentsRequestedCount == snapshot->changeCount)
        return;
    m_contentsRequestedCount = snapshot->changeCount;
    m_reader->requestContents(snapshot, byteBudget, m_timeoutMs);
}

void X11Pasteboard::discardContents()
{
    if (!m_connection || m_own || inApplicationData())
        return;
    m_reader->discardContents(m_contentsCount);
    // What was under way is abandoned: a later read asks again.
    m_typesRequestedCount = -1;
    m_contentsRequestedCount = -1;
}

void X11Pasteboard::handleApplicationClipboardChange()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (m_publishing || !m_connection || !clipboard->ownsClipboard())
        return;
    // Only ours: while the application owns the selection this reads no data from the display.
    QMimeData *current = const_cast<QMimeData *>(clipboard->mimeData(QClipboard::Clipboard));
    if (!current || current == m_published || current == m_inApplication)
        return;
    m_connection->sync();
    m_own.reset();
    m_clearPending = false;
    m_inApplication = current;
    m_reader->cancel();
    stopWatchingClearingOwner();
    m_contentsCount = m_connection->raiseChangeCount();
    reportChange(m_contentsCount);
}

const QMimeData *X11Pasteboard::inApplicationData() const
{
    if (!m_inApplication || !m_connection->ownsClipboard())
        return nullptr;
    return m_inApplication.data();
}

QStringList X11Pasteboard::types()
{
    if (!m_connection)
        return {};
    if (m_own) {
        QStringList names;
        bool secret = false;
        for (const PasteboardRepresentation &representation : std::as_const(*m_own)) {
            names << representation.type;
            if (representation.type == PasteboardType::passwordManagerHint)
                secret = representation.data.trimmed() == PasteboardType::passwordManagerHintSecret;
        }
        return X11SelectionReader::listedTypes(names, secret);
    }
    if (const QMimeData *mime = inApplicationData()) {
        QStringList names = mime->formats();
        if (mime->hasImage())
            names << PasteboardType::png;
        if (mime->hasColor())
            names << PasteboardType::color;
        const bool secret = mime->data(PasteboardType::passwordManagerHint).trimmed()
            == PasteboardType::passwordManagerHintSecret;
        return X11SelectionReader::listedTypes(names, secret);
    }
    std::shared_ptr<const X11SelectionReader::Snapshot> snapshot = currentSnapshot(true);
    return snapshot ? snapshot->types : QStringList();
}

std::optional<QByteArray> X11Pasteboard::data(const QString &type)
{
    if (!m_connection)
        return std::nullopt;
    if (m_own) {
        for (const PasteboardRepresentation &representation : std::as_const(*m_own)) {
            if (representation.type == type)
                return representation.data;
        }
        return std::nullopt;
    }
    if (const QMimeData *mime = inApplicationData()) {
        if (type == PasteboardType::string)
            return mime->hasText() ? std::optional<QByteArray>(mime->text().toUtf8()) : std::nullopt;
        if (type == PasteboardType::color)
            return mime->hasColor() ? std::optional<QByteArray>(encodeColor(mime->colorData().value<QColor>()))
                                    : std::nullopt;
        if (type == PasteboardType::png && !mime->hasFormat(type) && mime->hasImage()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!mime->imageData().value<QImage>().save(&buffer, "PNG"))
                return std::nullopt;
            return png;
        }
        if (!mime->hasFormat(type))
            return std::nullopt;
        return mime->data(type);
    }
    std::shared_ptr<const X11SelectionReader::Snapshot> snapshot = currentSnapshot(false);
    if (!snapshot)
        return std::nullopt;
    auto it = snapshot->data.constFind(type);
    if (it == snapshot->data.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QList<PasteboardRepresentation>> X11Pasteboard::ownRepresentations()
{
    if (!m_connection)
        return std::nullopt;
    // A foreign owner change still in the queue drops our contents first.
    m_connection->sync();
    return m_own;
}

qint64 X11Pasteboard::clearContents()
{
    if (!m_connection)
        return 0;
    m_connection->sync();
    return takeContents();
}

std::optional<qint64> X11Pasteboard::clearContentsIfUnchanged(qint64 changeCount)
{
    if (!m_connection)
        return std::nullopt;
    // The ownership is then asked for at the server time of this check: a client that takes the
    // clipboard after it, before our request arrives, keeps it (the server ignores a request
    // older than the selection's last change).
    m_connection->sync();
    if (m_connection->changeCount() != changeCount)
        return std::nullopt;
    return takeContents();
}

qint64 X11Pasteboard::takeContents()
{
    const qint64 count = m_connection->raiseChangeCount();
    m_contentsCount = count;
    m_inApplication.clear();
    // Nothing more is asked of the previous owner.
    m_reader->cancel();
    stopWatchingClearingOwner();
    m_own = QList<PasteboardRepresentation>{};
    // Each publish is a change of owner that other clients see: the writes that follow go out
    // with the clear as one, and a clear that nothing follows goes from the event loop.
    m_clearPending = true;
    QMetaObject::invokeMethod(this, [this] { flushPendingClear(); }, Qt::QueuedConnection);
    // Heard from the event loop, after the caller has said whether the write is to be ignored.
    reportChange(count);
    return count;
}

void X11Pasteboard::flushPendingClear()
{
    if (!m_clearPending)
        return;
    m_clearPending = false;
    if (m_own && !publish({}))
        m_own.reset();
}

bool X11Pasteboard::setData(const QByteArray &data, const QString &type)
{
    return writeRepresentations({{type, data}});
}

bool X11Pasteboard::writeRepresentations(const QList<PasteboardRepresentation> &representations)
{
    if (!m_connection)
        return false;
    // Another client may have written since our clearContents(): its copy stands.
    m_connection->sync();
    if (!m_own)
        return false;
    QList<PasteboardRepresentation> contents = *m_own;
    for (const PasteboardRepresentation &representation : representations) {
        if (representation.type.isEmpty() || PasteboardType::isProtocolTarget(representation.type))
            return false;
        if (representation.type == PasteboardType::color && !decodeColor(representation.data))
            return false;
        bool replaced = false;
        for (PasteboardRepresentation &existing : contents) {
            if (existing.type == representation.type) {
                existing.data = representation.data;
                replaced = true;
            }
        }
        if (!replaced)
            contents.append(representation);
    }
    m_clearPending = false;
    if (!publish(contents)) {
        m_own.reset();
        return false;
    }
    m_own = contents;
    return true;
}

bool X11Pasteboard::publish(const QList<PasteboardRepresentation> &representations)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    advanceApplicationTime(m_connection->serverTime());
    QMimeData *mime = mimeDataFor(representations);
    m_published = mime;
    m_publishing = true;
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    m_publishing = false;
    m_connection->sync();
    return m_connection->ownsClipboard();
}

QMimeData *X11Pasteboard::mimeDataFor(const QList<PasteboardRepresentation> &representations) const
{
    auto *mime = new QMimeData;
    for (const PasteboardRepresentation &representation : representations) {
        const QString &type = representation.type;
        if (X11SelectionReader::isPlainTextTarget(type)) {
            // text/plain, UTF8_STRING and STRING come from the text; the UTF-8 name beside them.
            mime->setText(QString::fromUtf8(representation.data));
            mime->setData(PasteboardType::string, representation.data);
        } else if (type == PasteboardType::rtf) {
            mime->setData(type, representation.data);
            mime->setData(QStringLiteral("application/rtf"), representation.data);
        } else if (type == PasteboardType::color) {
            // Qt renders application/x-color from the colour itself.
            if (std::optional<QColor> color = decodeColor(representation.data))
                mime->setColorData(*color);
        } else {
            mime->setData(type, representation.data);
        }
    }
    return mime;
}

} // namespace vanto
