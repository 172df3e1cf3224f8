/*
 * Keeps the settings in maps in memory and mirrors them to one JSON file that is replaced as a
 * whole. The constructor fills the maps through load(); later reads come from memory, and an
 * accepted change updates the maps first and then goes through save() to write(). save() records
 * in m_unsaved whether a change still waits, and the retry timer and synchronize() both lead back
 * to it. m_keepDamagedFile ties load() to write(): a file that could not be used is moved aside
 * before a new one takes its path.
 */
#include "platform/defaults/JsonUserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vanto {

namespace {

Q_LOGGING_CATEGORY(lcDefaults, "com.nimbra.vanto.defaults")

constexpr int maxDepth = 32;
constexpr int formatVersion = 1;

const QString typeField = QStringLiteral("type");
const QString valueField = QStringLiteral("value");

QString dateText(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

QJsonObject encode(const QVariant &value, int depth);

// Wraps a value with the name of its kind: the integer 42 becomes {"type": "integer", "value":
// 42}. decode() needs both fields.
QJsonObject entry(const char *type, const QJsonValue &value)
{
    QJsonObject object;
    object.insert(typeField, QLatin1String(type));
    object.insert(valueField, value);
    return object;
}

// Members of dictionaries and lists are wrapped one by one, a level deeper each time. A value of
// no kind gives an empty object, which decode() refuses for its missing type.
QJsonObject encode(const QVariant &value, int depth)
{
    const auto kind = UserDefaults::kindOf(value);
    if (!kind || depth > maxDepth)
        return {};
    switch (*kind) {
    case UserDefaults::Kind::Boolean:
        return entry("bool", value.toBool());
    case UserDefaults::Kind::Integer:
        return entry("integer", QJsonValue(qint64(value.toLongLong())));
    case UserDefaults::Kind::Double:
        return entry("double", value.toDouble());
    case UserDefaults::Kind::Text:
        return entry("text", value.toString());
    case UserDefaults::Kind::TextList:
        return entry("textList", QJsonArray::fromStringList(value.toStringList()));
    case UserDefaults::Kind::Dictionary: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), encode(it.value(), depth + 1));
        return entry("dictionary", object);
    }
    case UserDefaults::Kind::List: {
        QJsonArray array;
        const QVariantList list = value.toList();
        for (const QVariant &element : list)
            array.append(encode(element, depth + 1));
        return entry("list", array);
    }
    case UserDefaults::Kind::Date:
        return entry("date", dateText(value.toDateTime()));
    }
    return {};
}

// Gives nothing at the first mismatch on any level, so callers get a complete value or none. A
// JSON null passes the undefined test but fails the type test of each kind.
std::optional<QVariant> decode(const QJsonValue &json, int depth)
{
    if (depth > maxDepth || !json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const QJsonValue typeValue = object.value(typeField);
    const QJsonValue value = object.value(valueField);
    if (!typeValue.isString() || value.isUndefined())
        return std::nullopt;
    const QString type = typeValue.toString();

    if (type == QLatin1String("bool")) {
        if (!value.isBool())
            return std::nullopt;
        return QVariant(value.toBool());
    }
    if (type == QLatin1String("integer")) {
        if (!value.isDouble())
            return std::nullopt;
        // A number held as a 64-bit integer comes out as LongLong with all its digits; a double
        // would turn 9007199254740993 into 9007199254740992.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QVariant(number.toLongLong());
        // An integral double inside the 64-bit range still counts as an integer.
        const double d = value.toDouble();
        // The upper bound is exclusive because the constant is 2^63 as a double, one more than the
        // largest qint64; the lower bound, -2^63, fits. 2.0 gives 2, while 2.5 is refused.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
            return QVariant(qlonglong(d));
        return std::nullopt;
    }
    if (type == QLatin1String("double")) {
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return std::nullopt;
        return QVariant(value.toDouble());
    }
    if (type == QLatin1String("text")) {
        if (!value.isString() || value.toString().size() > JsonUserDefaults::maxTextLength)
            return std::nullopt;
        return QVariant(value.toString());
    }
    if (type == QLatin1String("textList")) {
        if (!value.isArray())
            return std::nullopt;
        const QJsonArray array = value.toArray();
        if (array.size() > JsonUserDefaults::maxElements)
            return std::nullopt;
        QStringList list;
        list.reserve(array.size());
        for (const QJsonValue &element : array) {
            if (!element.isString() || element.toString().size() > JsonUserDefaults::maxTextLength)
                return std::nullopt;
            list.append(element.toString());
        }
        return QVariant(list);
    }
    if (type == QLatin1String("dictionary")) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject members = value.toObject();
        if (members.size() > JsonUserDefaults::maxElements)
            return std::nullopt;
        QVariantMap map;
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            auto member = decode(it.value(), depth + 1);
            // One bad member refuses the whole dictionary. load() then keeps the entry's original
            // JSON, where dropping just the member would lose it at the next write.
            if (!member)
                return std::nullopt;
            map.insert(it.key(), *member);
        }
        return QVariant(map);
    }
    if (type == QLatin1String("list")) {
        if (!value.isArray())
            return std::nullopt;
        const QJsonArray array = value.toArray();
        if (array.size() > JsonUserDefaults::maxElements)
            return std::nullopt;
        QVariantList list;
        list.reserve(array.size());
        for (const QJsonValue &element : array) {
            auto decoded = decode(element, depth + 1);
            if (!decoded)
                return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    if (type == QLatin1String("date")) {
        if (!value.isString())
            return std::nullopt;
        const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!date.isValid())
            return std::nullopt;
        return QVariant(date.toUTC());
    }
    return std::nullopt;
}

} // namespace

// The timer is a child of the store, so no retry outlives it. The quit hook needs an application
// object that exists already; without one, a last try takes an explicit synchronize().
JsonUserDefaults::JsonUserDefaults(const QString &filePath, QObject *parent)
    : UserDefaults(parent)
    , m_filePath(filePath)
    , m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &JsonUserDefaults::retry);
    load();
    // A change the disk did not take is tried once more on the way out.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &JsonUserDefaults::synchronize);
}

QString JsonUserDefaults::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/com.nimbra.vanto/defaults.json");
}

// An unreadable key is not in m_values, so it falls through to its registered default; an unknown
// key gives an invalid QVariant.
QVariant JsonUserDefaults::object(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it != m_values.cend())
        return it.value();
    return m_registered.value(key);
}

// A value that is not storable, an invalid QVariant included, is ignored without a signal and
// leaves the old value. The change is in memory before save() runs, so valueChanged goes out and
// object() gives the new value even when the write fails.
void JsonUserDefaults::setObject(const QString &key, const QVariant &value)
{
    if (!isStorable(value))
        return;
    // A key lives in m_values or in m_unreadable, not in both; the new value replaces the raw
    // entry.
    m_unreadable.remove(key);
    m_values.insert(key, value.typeId() == QMetaType::QDateTime ? QVariant(value.toDateTime().toUTC()) : value);
    save();
    emit valueChanged(key);
}

// An unknown key costs no write and sends no signal. Removing an unreadable key drops its kept
// JSON for good.
void JsonUserDefaults::removeObject(const QString &key)
{
    if (!m_values.contains(key) && !m_unreadable.contains(key))
        return;
    m_values.remove(key);
    m_unreadable.remove(key);
    save();
    emit valueChanged(key);
}

// Merges into earlier registrations, the later value winning for a key. write() leaves these
// values out, so each run has to register them again.
void JsonUserDefaults::registerDefaults(const QVariantMap &defaults)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (isStorable(it.value()))
            m_registered.insert(it.key(), it.value());
    }
}

QVariantMap JsonUserDefaults::persistentValues() const
{
    return m_values;
}

QJsonObject JsonUserDefaults::encodeValue(const QVariant &value)
{
    return encode(value, 0);
}

std::optional<QVariant> JsonUserDefaults::decodeValue(const QJsonValue &entry)
{
    return decode(entry, 0);
}

// Gives nothing both for a missing file and for a failure; the flags tell them apart. The type is
// tested on the open descriptor, so it holds for the very file that is read, even if the path is
// renamed meanwhile.
std::optional<QByteArray> JsonUserDefaults::readRegularFile()
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer. Whatever the path names is read
    // only once fstat() says it is a regular file.
    const QByteArray path = QFile::encodeName(m_filePath);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A first start: no flag changes, so the store counts as cleanly loaded and nothing is
        // moved aside.
        if (errno == ENOENT)
            return std::nullopt;
        qCWarning(lcDefaults, "Cannot read the settings file: %s", std::strerror(errno));
        m_loadedCleanly = false;
        m_keepDamagedFile = true;
        return std::nullopt;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        qCWarning(lcDefaults, "The settings path is not a regular file; settings are kept in memory only");
        m_loadedCleanly = false;
        m_writable = false;
        // The warning above also covers the failed writes that follow: save() stays quiet until
        // one has succeeded.
        m_failureLogged = true;
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        qCWarning(lcDefaults, "Cannot read the settings file: %s", qUtf8Printable(file.errorString()));
        m_loadedCleanly = false;
        m_keepDamagedFile = true;
        return std::nullopt;
    }
    // One byte past the limit lets load() tell the cases apart: 4194304 bytes are accepted,
    // 4194305 mean too large. A failed read gives an empty array, which load() treats as damaged.
    return file.read(maxFileBytes + 1);
}

void JsonUserDefaults::load()
{
    const std::optional<QByteArray> data = readRegularFile();
    if (!data)
        return;
    if (data->size() > maxFileBytes) {
        qCWarning(lcDefaults, "The settings file is too large; using the defaults");
        m_loadedCleanly = false;
        m_keepDamagedFile = true;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    const QJsonValue values = document.object().value(QStringLiteral("values"));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !values.isObject()) {
        qCWarning(lcDefaults, "The settings file is damaged; using the defaults");
        m_loadedCleanly = false;
        m_keepDamagedFile = true;
        return;
    }
    const QJsonObject entries = values.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (auto value = decode(it.value(), 0))
            m_values.insert(it.key(), *value);
        else
            m_unreadable.insert(it.key(), it.value());
    }
}

bool JsonUserDefaults::save()
{
    const bool wasSaved = !m_unsaved;
    QString failure;
    const bool ok = write(failure);
    m_unsaved = !ok;
    m_lastWriteSucceeded = ok;
    m_saveFailure = failure;
    if (ok) {
        m_failureLogged = false;
        m_retry->stop();
        m_nextRetryMs = m_firstRetryMs;
    } else {
        if (!m_failureLogged) {
            // The change waits in memory for the next write.
            qCWarning(lcDefaults, "Cannot write the settings file: %s", qUtf8Printable(failure));
            m_failureLogged = true;
        }
        // A running timer is left alone, so frequent changes cannot keep pushing the retry back.
        // When retry() calls, the single-shot timer has already stopped and starts anew with the
        // longer wait.
        if (!m_retry->isActive())
            m_retry->start(m_nextRetryMs);
    }
    // Sent only when the state turns: two failures in a row signal false once, and the success
    // after them signals true once.
    if (ok != wasSaved)
        emit changesSavedChanged(ok);
    return ok;
}

bool JsonUserDefaults::write(QString &failure)
{
    // Looked at afresh each time, never opened: a FIFO or a device put in the file's place is
    // left alone, and once it is gone the values are written.
    const QByteArray path = QFile::encodeName(m_filePath);
    struct stat status = {};
    // A failed stat() counts as writable, since nothing may be there yet; other obstacles show in
    // the steps below. stat() follows links, so a link to a regular file passes.
    m_writable = ::stat(path.constData(), &status) != 0 || S_ISREG(status.st_mode);
    if (!m_writable) {
        failure = S_ISDIR(status.st_mode) ? QStringLiteral("a folder is in the settings file's place")
                                          : QStringLiteral("the settings file's place holds something else");
        return false;
    }
    if (m_keepDamagedFile) {
        // Kept for the user to look at or mend; an older one makes way.
        const QByteArray to = QFile::encodeName(damagedFilePath());
        if (::rename(path.constData(), to.constData()) != 0 && errno != ENOENT) {
            failure = QStringLiteral("cannot keep the damaged settings file aside: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Cleared as soon as the move is done: left set, the next write would move the good new
        // file over the damaged copy.
        m_keepDamagedFile = false;
    }
    // The raw entries go in first and the readable values are added to them, so one write carries
    // both.
    QJsonObject entries = m_unreadable;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        entries.insert(it.key(), encode(it.value(), 0));
    QJsonObject root;
    root.insert(QStringLiteral("version"), formatVersion);
    root.insert(QStringLiteral("values"), entries);

    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);

    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    // Never written in place: the old file stays whole until the new one is complete.
    file.setDirectWriteFallback(false);
    // write() only fills Qt's buffer; a full disk shows at the flush, and a commit after a
    // failed flush would put an empty or cut file in the old one's place.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
        && file.error() == QFileDevice::NoError;
    if (!written) {
        // Read before cancelWriting(), which sets an error of its own.
        failure = file.errorString();
        file.cancelWriting(); // the unwritten temporary file goes with `file`
        return false;
    }
    if (!file.commit()) {
        failure = file.errorString();
        return false;
    }
    return true;
}

// Only a try made by the timer lengthens the wait, not a failed change in between. By default the
// waits run 1000, 2000, 4000 and so on to 32000 ms, then 60000, because 64000 is cut to the
// maximum.
void JsonUserDefaults::retry()
{
    if (!m_unsaved)
        return;
    // Doubled before the try, so that the failure it may meet waits longer.
    m_nextRetryMs = std::min(m_nextRetryMs * 2, m_longestRetryMs);
    save();
}

// Forces the delays into order: 0 and 0 become 1 and 1, 500 and 200 become 500 and 500. A wait
// already running starts over with the first delay.
void JsonUserDefaults::setRetryDelays(int firstMs, int longestMs)
{
    m_firstRetryMs = std::max(1, firstMs);
    m_longestRetryMs = std::max(m_firstRetryMs, longestMs);
    m_nextRetryMs = m_firstRetryMs;
    if (m_retry->isActive())
        m_retry->start(m_nextRetryMs);
}

// The full length of the current wait, not the time left of it.
int JsonUserDefaults::retryDelay() const
{
    return m_retry->isActive() ? m_retry->interval() : 0;
}

// With nothing unsaved the disk is not touched, so a file deleted meanwhile is not written again
// here.
bool JsonUserDefaults::synchronize()
{
    if (!m_unsaved)
        return true;
    return save();
}

} // namespace vanto
