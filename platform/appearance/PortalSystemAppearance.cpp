/*
 * Follows the desktop portal's color-scheme setting and reduces it to dark or not dark. The reader
 * delivers values to a lambda, which passes them through isDarkValue to takeValue, and changed()
 * goes out only when the result flips.
 */
#include "platform/appearance/PortalSystemAppearance.h"

#include "platform/portal/PortalSettingsReader.h"

namespace vanto {

namespace {

// 0: no preference, 1: prefer dark, 2: prefer light.
constexpr qint64 preferDark = 1;

// Anything but an integer 1 counts as bright.
bool isDarkValue(const QVariant &value)
{
    // The type is checked before converting, because QVariant would also turn the string "1" or
    // true into 1.
    switch (value.typeId()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong() == preferDark;
    case QMetaType::ULongLong:
        return value.toULongLong() == quint64(preferDark);
    default:
        return false;
    }
}

} // namespace

PortalSystemAppearance::PortalSystemAppearance(const QString &connectionName, QObject *parent)
    : SystemAppearance(parent)
{
    auto *reader = new PortalSettingsReader(
        connectionName, {{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}}, this);
    connect(reader, &PortalSettingsReader::valueChanged, this, [this](int, const QVariant &value) {
        // Set before takeValue, so slots on changed() already see it; an answer equal to m_dark
        // sets it without a signal.
        m_hasAnswer = true;
        takeValue(isDarkValue(value));
    });
}

PortalSystemAppearance &PortalSystemAppearance::shared()
{
    // Never destroyed: the bus connection may outlive the application object.
    static auto *instance = new PortalSystemAppearance();
    return *instance;
}

void PortalSystemAppearance::takeValue(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}

} // namespace vanto
