#pragma once

// What the AT-SPI table and its lookups share: the bus's names, at-spi2-core's numbers and the
// decoding of replies, which come from other programs and are checked before use.

#include "platform/accessibility/AccessibilityValue.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>

namespace vanto::atspi {

inline const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
inline const QString componentInterface = QStringLiteral("org.a11y.atspi.Component");
inline const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString collectionInterface = QStringLiteral("org.a11y.atspi.Collection");
inline const QString applicationInterface = QStringLiteral("org.a11y.atspi.Application");
inline const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
inline const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
inline const QString nullPath = QStringLiteral("/org/a11y/atspi/null");

// Numbers of at-spi2-core's role and state enumerations.
constexpr uint roleComboBox = 11;
constexpr uint rolePasswordText = 40;
constexpr uint roleScrollPane = 49;
constexpr uint roleTerminal = 60;
constexpr uint roleText = 61;
constexpr uint roleEntry = 79;
// Containers that may hold the focused input while they claim the focus themselves.
constexpr uint roleFiller = 20;
constexpr uint roleLayeredPane = 30;
constexpr uint rolePanel = 39;
constexpr uint roleRootPane = 46;
constexpr uint roleSplitPane = 53;
constexpr uint roleViewport = 68;
constexpr uint roleSection = 85;
constexpr uint roleDocumentText = 94;
constexpr uint stateActive = 1;
constexpr uint stateEditable = 7;
constexpr uint stateFocused = 12;
constexpr uint stateShowing = 25;
constexpr uint stateVisible = 30;
constexpr uint stateManagesDescendants = 31;
constexpr uint coordTypeScreen = 0;
constexpr uint coordTypeWindow = 1;
constexpr int collectionMatchAll = 1;
constexpr uint collectionSortCanonical = 1;
// How long the trust check waits for the accessibility bus.
constexpr int trustTimeoutMs = 100;
constexpr qsizetype maxKeptTimeouts = 64;
// Asking an application again whose elements all lack the focus: at most this long apart, and
// not with less of the call's time left than a search takes.
constexpr int reaskIntervalMs = 10;
constexpr int reaskReserveMs = 5;
// A loss this recent is most likely the shortcut's own key grab, whose end the application
// reports at once: its regain is awaited this long before the element is asked.
constexpr int recentLossMs = 250;
constexpr int regainWaitMs = 20;
// A loss reported from this long before the key's press on is the press's own grab: the last
// focused element stands while it still shows, and nothing waits for the regain. The press
// counts for lookups that start within recentLossMs of it, or while its grab still holds the
// keyboard.
constexpr int grabLossLeadMs = 30;
// Bounds of the walk down from the active window.
constexpr int maxWalkDepth = 24;
constexpr qsizetype maxWalkNodes = 600;
// A node with more children than this is not asked for them: a table that is not known to
// create its cells on demand, a long list.
constexpr qsizetype maxWalkChildren = 256;
constexpr qsizetype maxWalkWindows = 32;

inline QString timeoutKey(const AccessibilityElement &element)
{
    return element.service + QLatin1Char(' ') + element.path + QLatin1Char(' ') + QString::number(element.pid);
}

// The roles the reader takes for a text input whatever their states. A terminal is typed into
// though its text is not editable.
inline bool isTextRole(uint role)
{
    return role == roleEntry || role == rolePasswordText || role == roleText || role == roleComboBox
        || role == roleTerminal;
}

// A plain container, whose tree is small enough to search: not a web page, a spreadsheet or a
// list, which may hold many thousands of objects.
inline bool isContainerRole(uint role)
{
    switch (role) {
    case roleFiller:
    case roleLayeredPane:
    case rolePanel:
    case roleRootPane:
    case roleScrollPane:
    case roleSplitPane:
    case roleViewport:
    case roleSection:
    case roleDocumentText:
        return true;
    default:
        return false;
    }
}

inline QString roleName(uint role)
{
    switch (role) {
    case roleEntry:
    case rolePasswordText:
        return QStringLiteral("AXTextField");
    case roleText:
        return QStringLiteral("AXTextArea");
    // Told apart: a terminal pastes with a key of its own.
    case roleTerminal:
        return QStringLiteral("AXTerminal");
    case roleComboBox:
        return QStringLiteral("AXComboBox");
    case roleScrollPane:
        return QStringLiteral("AXScrollArea");
    default:
        return QStringLiteral("AXUnknown");
    }
}

inline std::int32_t statusOf(const QDBusMessage &reply)
{
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return AXError::invalidUIElement;
    switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return AXError::cannotComplete;
    case QDBusError::UnknownObject:
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
        return AXError::invalidUIElement;
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownProperty:
        return AXError::attributeUnsupported;
    default:
        return AXError::failure;
    }
}

template<typename T>
std::optional<T> basic(const QVariant &v)
{
    if (v.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return v.value<T>();
}

// Reading goes through a const argument: the non-const overloads of QDBusArgument write.
inline std::optional<const QDBusArgument> structured(const QVariant &v, const char *signature)
{
    if (v.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const auto argument = v.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String(signature))
        return std::nullopt;
    return argument;
}

inline QVariant unwrapped(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return v.value<QDBusVariant>().variant();
    return {};
}

inline std::optional<AccessibilityElement> reference(const QVariant &v)
{
    auto argument = structured(v, "(so)");
    if (!argument)
        return std::nullopt;
    QString service;
    QDBusObjectPath path;
    argument->beginStructure();
    *argument >> service >> path;
    argument->endStructure();
    return AccessibilityElement{service, path.path(), 0};
}

inline std::optional<QList<AccessibilityElement>> references(const QVariant &v)
{
    auto argument = structured(v, "a(so)");
    if (!argument)
        return std::nullopt;
    QList<AccessibilityElement> list;
    argument->beginArray();
    while (!argument->atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument->beginStructure();
        *argument >> service >> path;
        argument->endStructure();
        list.append({service, path.path(), 0});
    }
    argument->endArray();
    return list;
}

inline std::optional<QList<uint>> states(const QVariant &v)
{
    auto argument = structured(v, "au");
    if (!argument)
        return std::nullopt;
    QList<uint> words;
    *argument >> words;
    return words;
}

inline bool hasState(const QList<uint> &words, uint state)
{
    const auto word = static_cast<qsizetype>(state / 32);
    return word < words.size() && (words[word] >> (state % 32)) & 1u;
}

inline std::optional<std::array<int, 4>> ints(const QList<QVariant> &args, qsizetype count)
{
    if (args.size() != count)
        return std::nullopt;
    std::array<int, 4> values{};
    for (qsizetype i = 0; i < count; ++i) {
        const auto value = basic<int>(args[i]);
        if (!value)
            return std::nullopt;
        values[static_cast<size_t>(i)] = *value;
    }
    return values;
}

// How many parents and scroll areas the table remembers between lookups.
constexpr qsizetype maxRemembered = 1024;

inline QString elementKey(const AccessibilityElement &element)
{
    return element.service + QLatin1Char(' ') + element.path;
}

} // namespace vanto::atspi
