#include "platform/clipboard/X11SelectionReader.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/clipboard/PasteboardTiming.h"
#include "platform/x11/X11Connection.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QSet>
#include <QImageReader>
#include <QStringDecoder>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace vanto {

Q_LOGGING_CATEGORY(lcSelectionReader, "vanto.clipboard")

namespace {

constexpr qint64 passwordHintLimit = 256;
// Property reads go in pieces of this many 32-bit units (4 MiB).
constexpr quint32 propertyChunkUnits = 1024 * 1024;

// Makes the pages of a large buffer present in one call, where the copy into it would take a
// fault on each: a megabyte's 256 faults cost more than the transfer's own copy. For bytes that
// the server holds already, never for a size only announced.
void reserveWhole(QByteArray &data, qsizetype size)
{
    data.reserve(size);
#ifdef MADV_POPULATE_WRITE
    constexpr qsizetype worthIt = 64 * 1024;
    if (size < worthIt)
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data.data());
    const std::uintptr_t from = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t to = (begin + std::uintptr_t(size)) & ~(page - 1);
    // A kernel without it answers EINVAL; the pages then come one fault at a time, as before.
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QByteArray utf8FromLatin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes).toUtf8();
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

// Some browsers hand HTML over as UTF-16 with a byte-order mark.
QByteArray normalizedHtml(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        return QString(decoder.decode(bytes)).toUtf8();
    }
    return bytes;
}

bool isDecodableImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead() && reader.size().isValid() && !reader.size().isEmpty();
}

} // namespace

X11SelectionReader::X11SelectionReader(const QByteArray &displayName)
{
    int screenNumber = 0;
    xcb_connection_t *connection = X11Connection::connect(displayName, &screenNumber);
    if (!connection)
        return;
    if (pipe2(m_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = X11Connection::rootWindow(connection, screenNumber);
    const QList<quint32> atoms =
        X11Connection::atoms(connection, {"CLIPBOARD", "TARGETS", "INCR", "_VANTO_SELECTION"});
    m_clipboardAtom = atoms[0];
    m_targetsAtom = atoms[1];
    m_incrAtom = atoms[2];
    m_propertyAtom = atoms[3];
    renewWindow();
    // Without a thread of its own no read can run: the reader is then invalid, and the
    // pasteboard stays empty rather than ending the program.
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

X11SelectionReader::~X11SelectionReader()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_condition.notify_all();
        const char byte = 1;
        [[maybe_unused]] ssize_t written = write(m_wakeFds[1], &byte, 1);
        m_thread.join();
    }
    if (m_connection)
        xcb_disconnect(m_connection);
    for (int fd : m_wakeFds) {
        if (fd >= 0)
            close(fd);
    }
}

void X11SelectionReader::requestTypes(qint64 changeCount, quint32 selectionTime, int timeoutMs)
{
    Request request;
    request.changeCount = changeCount;
    request.selectionTime = selectionTime;
    request.timeoutMs = std::max(timeoutMs, 1);
    post(std::move(request));
}

void X11SelectionReader::requestContents(const std::shared_ptr<const Snapshot> &types, qint64 byteBudget,
                                         int timeoutMs)
{
    if (!types)
        return;
    Request request;
    request.changeCount = types->changeCount;
    request.selectionTime = types->selectionTime;
    request.timeoutMs = std::max(timeoutMs, 1);
    request.byteBudget = std::max<qint64>(byteBudget, 1);
    request.types = types;
    post(std::move(request));
}

void X11SelectionReader::post(Request request)
{
    if (!m_connection)
        return;
    {
        std::lock_guard lock(m_mutex);
        request.serial = ++m_serial;
        m_pending = std::move(request);
    }
    wake();
}

void X11SelectionReader::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_serial;
        m_pending.reset();
        m_latest.reset();
    }
    wake();
}

void X11SelectionReader::ownerGone(qint64 changeCount)
{
    qint64 gone = m_goneCount.load();
    while (gone < changeCount && !m_goneCount.compare_exchange_weak(gone, changeCount)) {
    }
    wake();
}

void X11SelectionReader::discardContents(qint64 changeCount)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_serial;
        m_pending.reset();
        discardLatestContents(changeCount);
    }
    wake();
}

void X11SelectionReader::discardLatestContents(qint64 changeCount)
{
    if (!m_latest || m_latest->changeCount != changeCount || !m_latest->hasContents)
        return;
    auto typesOnly = std::make_shared<Snapshot>(*m_latest);
    typesOnly->hasContents = false;
    QHash<QString, QByteArray> kept;
    if (typesOnly->data.contains(PasteboardType::passwordManagerHint))
        kept.insert(PasteboardType::passwordManagerHint, typesOnly->data.value(PasteboardType::passwordManagerHint));
    typesOnly->data = kept;
    m_latest = typesOnly;
}

void X11SelectionReader::wake()
{
    m_condition.notify_all();
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(m_wakeFds[1], &byte, 1);
}

std::shared_ptr<const X11SelectionReader::Snapshot> X11SelectionReader::latest() const
{
    std::lock_guard lock(m_mutex);
    return m_latest;
}

bool X11SelectionReader::cancelled(const Request &request) const
{
    return m_stop || m_serial.load() != request.serial;
}

void X11SelectionReader::run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            m_condition.wait(lock, [this] { return m_stop || m_pending.has_value(); });
            if (m_stop)
                return;
            request = *m_pending;
            m_pending.reset();
        }
        char buffer[64];
        while (read(m_wakeFds[0], buffer, sizeof buffer) > 0) {
        }
        auto snapshot = std::make_shared<Snapshot>(request.types ? fetchContents(request) : fetchTypes(request));
        {
            std::lock_guard lock(m_mutex);
            if (cancelled(request))
                continue;
            m_latest = std::move(snapshot);
        }
        if (onFinished)
            onFinished(request.changeCount);
    }
}

void X11SelectionReader::renewWindow()
{
    // A fresh window leaves behind every late answer and unfinished INCR transfer of the old one.
    if (m_window)
        xcb_destroy_window(m_connection, m_window);
    m_window = xcb_generate_id(m_connection);
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

QHash<quint32, QString> X11SelectionReader::atomNames(const Request &request, const QList<quint32> &atoms)
{
    QHash<quint32, QString> names;
    QList<std::pair<quint32, xcb_get_atom_name_cookie_t>> cookies;
    for (quint32 atom : atoms) {
        if (atom == 0 || names.contains(atom))
            continue;
        auto known = m_atomNames.constFind(atom);
        if (known != m_atomNames.constEnd()) {
            names.insert(atom, *known);
            continue;
        }
        names.insert(atom, QString());
        cookies.append({atom, xcb_get_atom_name(m_connection, atom)});
    }
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        const auto &[atom, cookie] = cookies[i];
        if (cancelled(request)) {
            for (; i < cookies.size(); ++i)
                xcb_discard_reply(m_connection, cookies[i].second.sequence);
            return {};
        }
        X11Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookie, nullptr));
        if (!reply)
            continue;
        const QString name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                                 xcb_get_atom_name_name_length(reply.get()));
        names.insert(atom, name);
        if (m_atomNames.size() < 4096)
            m_atomNames.insert(atom, name);
    }
    return names;
}

void *X11SelectionReader::waitForEvent(const Request &request, const std::function<bool(const void *)> &match,
                                       qint64 deadlineMs)
{
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if (match(event))
                return event;
            free(event);
        }
        // An owner that went away answers nothing more: what it was sending is broken off.
        if (xcb_connection_has_error(m_connection) || cancelled(request) || ownerLeft(request))
            return nullptr;
        const qint64 remaining = deadlineMs - nowMs();
        if (remaining <= 0)
            return nullptr;
        pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
        poll(fds, 2, int(std::min<qint64>(remaining, 1000)));
        if (fds[1].revents & POLLIN) {
            char buffer[64];
            while (read(m_wakeFds[0], buffer, sizeof buffer) > 0) {
            }
        }
    }
}

// Appends the property's value to data, at most byteLimit bytes of it.
bool X11SelectionReader::readProperty(QByteArray *data, quint32 *type, qint64 byteLimit, bool *truncated)
{
    const qsizetype start = data->size();
    *truncated = false;
    quint32 offset = 0;
    for (;;) {
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, false, m_window, m_propertyAtom, XCB_GET_PROPERTY_TYPE_ANY, offset,
                             propertyChunkUnits),
            nullptr));
        if (!reply || reply->type == XCB_NONE)
            return false;
        *type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        // The first answer tells the whole size: one buffer of exactly that size is kept as it is
        // by the history, so it must not carry the spare room of a buffer grown piece by piece.
        if (offset == 0 && start == 0)
            reserveWhole(*data, qsizetype(std::min<qint64>(qint64(length) + reply->bytes_after, byteLimit)));
        const qint64 room = byteLimit - (data->size() - start);
        const qint64 taken = std::min<qint64>(length, room);
        if (taken > 0)
            data->append(static_cast<const char *>(xcb_get_property_value(reply.get())), taken);
        if (length > room || (data->size() - start >= byteLimit && reply->bytes_after > 0)) {
            *truncated = true;
            break;
        }
        if (reply->bytes_after == 0 || length == 0)
            break;
        offset += quint32(length) / 4;
    }
    xcb_delete_property(m_connection, m_window, m_propertyAtom);
    xcb_flush(m_connection);
    return true;
}

X11SelectionReader::Conversion X11SelectionReader::convert(const Request &request, quint32 target,
                                                           qint64 byteLimit)
{
    try {
        return receive(request, target, byteLimit);
    } catch (const std::bad_alloc &) {
        // The owner's data does not fit in what memory is left: that representation is absent, as
        // one refused; an unfinished transfer is left behind with the window.
        qCWarning(lcSelectionReader) << "no memory left for a representation of the copy";
        renewWindow();
        return {};
    }
}

X11SelectionReader::Conversion X11SelectionReader::receive(const Request &request, quint32 target,
                                                           qint64 byteLimit)
{
    Conversion result;
    const quint32 window = m_window;
    const qint64 started = nowMs();
    xcb_delete_property(m_connection, window, m_propertyAtom);
    xcb_convert_selection(m_connection, window, m_clipboardAtom, target, m_propertyAtom, request.selectionTime);
    xcb_flush(m_connection);

    void *event = waitForEvent(
        request,
        [&](const void *e) {
            const auto *generic = static_cast<const xcb_generic_event_t *>(e);
            if ((generic->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            const auto *notify = static_cast<const xcb_selection_notify_event_t *>(e);
            return notify->requestor == window && notify->selection == m_clipboardAtom && notify->target == target;
        },
        std::min(started + request.timeoutMs, request.endByMs));
    if (!event) {
        result.outcome = cancelled(request) ? Outcome::Cancelled : Outcome::TimedOut;
        renewWindow();
        return result;
    }
    const quint32 property = static_cast<const xcb_selection_notify_event_t *>(event)->property;
    free(event);
    if (property == XCB_NONE) {
        result.outcome = Outcome::Refused;
        return result;
    }

    quint32 type = 0;
    if (!readProperty(&result.data, &type, byteLimit, &result.truncated)) {
        result.outcome = Outcome::Refused;
        return result;
    }
    result.type = type;
    if (type != m_incrAtom) {
        result.outcome = Outcome::Ok;
        return result;
    }

    // INCR: the owner sends the data in pieces, each one after we deleted the previous one
    // (readProperty deleted the announcement).
    // The announcement gives the size (a lower bound): room for all of it at once spares the
    // copies of a buffer that grows piece by piece.
    QByteArray data;
    if (result.data.size() >= qsizetype(sizeof(quint32))) {
        quint32 announced = 0;
        std::memcpy(&announced, result.data.constData(), sizeof announced);
        // Only reserved: the announcement is the owner's word, not bytes that are there yet.
        data.reserve(qsizetype(std::min<qint64>(announced, byteLimit)));
    }
    bool truncated = false;
    // A slow trickle of pieces is still bounded: the whole of one target gets the time of the
    // whole copy at most.
    const qint64 lastDeadline = std::min(
        started + qint64(request.timeoutMs) * PasteboardTiming::answersPerContents, request.endByMs);
    for (;;) {
        const qint64 deadline = std::min(nowMs() + request.timeoutMs, lastDeadline);
        void *chunkEvent = waitForEvent(
            request,
            [&](const void *e) {
                const auto *generic = static_cast<const xcb_generic_event_t *>(e);
                if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto *notify = static_cast<const xcb_property_notify_event_t *>(e);
                return notify->window == window && notify->atom == m_propertyAtom
                    && notify->state == XCB_PROPERTY_NEW_VALUE;
            },
            deadline);
        if (!chunkEvent) {
            result.outcome = cancelled(request) ? Outcome::Cancelled : Outcome::TimedOut;
            result.data.clear();
            renewWindow();
            return result;
        }
        free(chunkEvent);
        const qsizetype before = data.size();
        quint32 chunkType = 0;
        bool chunkTruncated = false;
        if (!readProperty(&data, &chunkType, byteLimit - before, &chunkTruncated)) {
            // The property vanished under us: the owner is not following the protocol.
            result.outcome = Outcome::Failed;
            result.data.clear();
            renewWindow();
            return result;
        }
        if (data.size() == before && !chunkTruncated)
            break;
        result.type = chunkType;
        if (chunkTruncated || data.size() >= byteLimit) {
            truncated = true;
            // Leave the rest of the transfer behind.
            renewWindow();
            break;
        }
    }
    result.outcome = Outcome::Ok;
    // The announcement is only a lower bound and may be passed by far.
    if (data.capacity() > data.size())
        data.squeeze();
    result.data = data;
    result.truncated = truncated;
    return result;
}

QStringList X11SelectionReader::listedTypes(const QStringList &targets, bool passwordHintIsSecret)
{
    QStringList types;
    QSet<QString> seen;
    auto add = [&](const QString &type) {
        if (!seen.contains(type)) {
            seen.insert(type);
            types << type;
        }
    };
    for (const QString &name : targets) {
        if (name.isEmpty() || PasteboardType::isProtocolTarget(name))
            continue;
        if (isPlainTextTarget(name)) {
            add(PasteboardType::string);
        } else if (isRtfTarget(name)) {
            add(PasteboardType::rtf);
        } else if (name == PasteboardType::fileURL || name == PasteboardType::gnomeCopiedFiles) {
            add(PasteboardType::fileURL);
        } else if (name == PasteboardType::passwordManagerHint) {
            add(name);
            if (passwordHintIsSecret)
                add(PasteboardType::concealed);
        } else {
            add(name);
        }
    }
    return types;
}

bool X11SelectionReader::isPlainTextTarget(const QString &name)
{
    return name.compare(PasteboardType::string, Qt::CaseInsensitive) == 0 || name == QLatin1String("text/plain")
        || name == QLatin1String("UTF8_STRING") || name == QLatin1String("STRING");
}

bool X11SelectionReader::isRtfTarget(const QString &name)
{
    return name == PasteboardType::rtf || name == QLatin1String("application/rtf")
        || name == QLatin1String("text/richtext");
}

X11SelectionReader::Snapshot X11SelectionReader::fetchTypes(const Request &request)
{
    Snapshot snapshot;
    snapshot.changeCount = request.changeCount;
    snapshot.selectionTime = request.selectionTime;

    // A longer list is cut at the cap: what follows it is ignored.
    const Conversion targets = convert(request, m_targetsAtom, qint64(maxTargets) * qint64(sizeof(quint32)));
    // An owner that does not answer in time is stalled: its copy lists nothing, and nothing more
    // is asked of it. (One that refuses the list may still hand over text, below.)
    if (targets.outcome == Outcome::TimedOut || targets.outcome == Outcome::Cancelled)
        return snapshot;
    // Gone before it listed anything: there is nothing of its copy to take.
    if (targets.outcome != Outcome::Ok && ownerLeft(request))
        return snapshot;
    QList<quint32> atoms;
    if (targets.outcome == Outcome::Ok) {
        QSet<quint32> seen;
        const int count = int(std::min<qsizetype>(targets.data.size() / qsizetype(sizeof(quint32)), maxTargets));
        for (int i = 0; i < count; ++i) {
            quint32 atom = 0;
            std::memcpy(&atom, targets.data.constData() + i * sizeof(quint32), sizeof atom);
            if (atom != 0 && !seen.contains(atom)) {
                seen.insert(atom);
                atoms << atom;
            }
        }
    }
    if (atoms.isEmpty()) {
        // An owner that cannot list its targets may still hand over text.
        snapshot.targets = {QStringLiteral("UTF8_STRING"), QStringLiteral("STRING")};
        snapshot.atoms.insert(QStringLiteral("UTF8_STRING"), X11Connection::atom(m_connection, "UTF8_STRING"));
        snapshot.atoms.insert(QStringLiteral("STRING"), XCB_ATOM_STRING);
        snapshot.types = {PasteboardType::string};
        return snapshot;
    }

    const QHash<quint32, QString> names = atomNames(request, atoms);
    for (quint32 atom : std::as_const(atoms)) {
        if (cancelled(request))
            return snapshot;
        const QString name = names.value(atom);
        if (name.isEmpty() || PasteboardType::isProtocolTarget(name) || snapshot.atoms.contains(name))
            continue;
        snapshot.targets << name;
        snapshot.atoms.insert(name, atom);
    }

    if (snapshot.atoms.contains(PasteboardType::passwordManagerHint)) {
        const Conversion hint =
            convert(request, snapshot.atoms.value(PasteboardType::passwordManagerHint), passwordHintLimit);
        if (hint.outcome == Outcome::Cancelled)
            return snapshot;
        if (hint.outcome == Outcome::Ok) {
            snapshot.passwordHintIsSecret = hint.data.trimmed() == PasteboardType::passwordManagerHintSecret;
            snapshot.data.insert(PasteboardType::passwordManagerHint, hint.data);
        }
    }
    snapshot.types = listedTypes(snapshot.targets, snapshot.passwordHintIsSecret);
    return snapshot;
}

X11SelectionReader::Snapshot X11SelectionReader::fetchContents(const Request &given)
{
    // All representations of the copy share one time budget: what has not come by its end is
    // absent, like what the owner refuses or sends empty.
    Request request = given;
    request.endByMs = nowMs() + qint64(request.timeoutMs) * PasteboardTiming::answersPerContents;
    Snapshot snapshot = *request.types;
    snapshot.hasContents = true;
    const qint64 budget = request.byteBudget;
    qint64 used = 0;
    bool abandoned = false;

    // The first of the candidates, in order, that hands over data. A target that is refused,
    // empty or not answered in time is absent; the next one of the same kind is tried.
    auto fetchFirst = [&](const QStringList &candidates, qint64 limit, QString *which) {
        for (const QString &name : candidates) {
            if (cancelled(request)) {
                abandoned = true;
                return Conversion{};
            }
            if (!snapshot.atoms.contains(name))
                continue;
            // Whoever owns the clipboard after a gone owner never answers for its copy.
            if (nowMs() >= request.endByMs || ownerLeft(request))
                return Conversion{};
            Conversion conversion = convert(request, snapshot.atoms.value(name), std::max<qint64>(limit, 1));
            if (conversion.outcome == Outcome::Cancelled) {
                abandoned = true;
                return Conversion{};
            }
            if (conversion.outcome == Outcome::Ok && !conversion.data.isEmpty()) {
                *which = name;
                return conversion;
            }
        }
        return Conversion{};
    };
    // What capture reads, in its order: a list of files first, else images, else text.
    const QSet<QString> types(snapshot.types.begin(), snapshot.types.end());
    if (types.contains(PasteboardType::fileURL)) {
        QString name;
        const Conversion files =
            fetchFirst({PasteboardType::fileURL, PasteboardType::gnomeCopiedFiles}, budget, &name);
        if (abandoned)
            return snapshot;
        // A list without a local file is no copy of files: capture goes on to images or text.
        if (files.outcome == Outcome::Ok && (files.truncated || listsLocalFile(request, files.data))) {
            snapshot.data.insert(PasteboardType::fileURL, files.data);
            return snapshot;
        }
        if (abandoned || cancelled(request))
            return snapshot;
    }

    QStringList imageTargets;
    for (const QString &name : {PasteboardType::png, PasteboardType::tiff}) {
        if (snapshot.atoms.contains(name))
            imageTargets << name;
    }
    for (const QString &name : std::as_const(snapshot.targets)) {
        if (name != PasteboardType::png && name != PasteboardType::tiff && PasteboardType::isImage(name))
            imageTargets << name;
    }
    // One image is kept: the first that decodes, or one that is cut at the budget (too large);
    // until then at most one candidate that does not decode here.
    QString imageKept;
    auto fetchImage = [&] {
        QString &candidate = imageKept;
        for (const QString &target : std::as_const(imageTargets)) {
            QString name;
            const Conversion image = fetchFirst({target}, budget - used, &name);
            if (abandoned)
                return false;
            if (image.outcome != Outcome::Ok)
                continue;
            if (image.truncated || isDecodableImage(image.data)) {
                if (!candidate.isEmpty())
                    snapshot.data.remove(candidate);
                snapshot.data.insert(name, image.data);
                candidate = name;
                break;
            }
            if (candidate.isEmpty()) {
                candidate = name;
                snapshot.data.insert(name, image.data);
            }
        }
        if (!candidate.isEmpty())
            used += snapshot.data.value(candidate).size();
        return true;
    };
    // Images beside the text and rich text of the same copy are renderings of that text; they
    // are read only when the text may be blank, and capture then decides with its own rule.
    const bool imagesRenderText = !imageTargets.isEmpty() && PasteboardType::imagesRenderText(snapshot.types);
    if (!imageTargets.isEmpty() && !imagesRenderText) {
        if (!fetchImage())
            return snapshot;
        // Capture falls through to text only when no image came.
        if (!imageKept.isEmpty())
            return snapshot;
    }
    auto fetchImageInstead = [&] {
        fetchImage();
        return snapshot;
    };

    if (!types.contains(PasteboardType::string))
        return snapshot;
    // Plain text: the owner's own text first (GTK turns the line ends of its
    // "text/plain;charset=utf-8" answer into CR LF), then the other UTF-8 names, then Latin-1.
    QStringList textTargets{QStringLiteral("UTF8_STRING")};
    for (const QString &name : std::as_const(snapshot.targets)) {
        if (name.compare(PasteboardType::string, Qt::CaseInsensitive) == 0)
            textTargets << name;
    }
    textTargets << QStringLiteral("text/plain") << QStringLiteral("STRING");
    QString textName;
    const Conversion text = fetchFirst(textTargets, budget, &textName);
    if (abandoned)
        return snapshot;
    if (text.outcome != Outcome::Ok)
        return imagesRenderText ? fetchImageInstead() : snapshot;
    QByteArray utf8 = text.data;
    const bool latin1 = textName == QLatin1String("STRING")
        || (textName == QLatin1String("text/plain") && !text.truncated && !isValidUtf8(text.data));
    if (latin1 && !text.truncated)
        utf8 = utf8FromLatin1(text.data);
    snapshot.data.insert(PasteboardType::string, utf8);
    used += utf8.size();
    // Cut at the budget: too large, whatever else the copy offers.
    if (text.truncated)
        return snapshot;
    // Text that may be blank (a shape copied from a drawing): its image is read too, before the
    // rich text, so that capture has it when its own rule finds the text blank.
    if (imagesRenderText && mayBeBlank(utf8) && !fetchImage())
        return snapshot;

    // Rich representations share what is left of the budget. When nothing is left, a single
    // byte is asked for, which shows the copy as too large.
    if (types.contains(PasteboardType::rtf)) {
        QString name;
        const Conversion rtf = fetchFirst({PasteboardType::rtf, QStringLiteral("application/rtf"),
                                           QStringLiteral("text/richtext")},
                                          budget - used, &name);
        if (abandoned)
            return snapshot;
        if (rtf.outcome == Outcome::Ok) {
            snapshot.data.insert(PasteboardType::rtf, rtf.data);
            used += rtf.data.size();
        }
    }
    if (types.contains(PasteboardType::html)) {
        QString name;
        const Conversion html = fetchFirst({PasteboardType::html}, budget - used, &name);
        if (abandoned)
            return snapshot;
        if (html.outcome == Outcome::Ok)
            snapshot.data.insert(PasteboardType::html, html.truncated ? html.data : normalizedHtml(html.data));
    }
    return snapshot;
}

bool X11SelectionReader::mayBeBlank(QByteArrayView utf8)
{
    // A visible ASCII character settles it; anything else is left to capture's own rule.
    return std::none_of(utf8.begin(), utf8.end(), [](char c) { return c > ' ' && c < 127; });
}

bool X11SelectionReader::listsLocalFile(const Request &request, const QByteArray &list) const
{
    qsizetype start = 0;
    int lines = 0;
    while (start < list.size()) {
        if (++lines % 4096 == 0 && cancelled(request))
            return false;
        const qsizetype end = Pasteboard::entryEnd(list, start);
        const QByteArrayView line = QByteArrayView(list).sliced(start, end - start).trimmed();
        // The scheme is case-insensitive.
        if (line.size() >= 5 && qstrnicmp(line.data(), "file:", 5) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace vanto
