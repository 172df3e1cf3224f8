/*
 * Condenses three portal settings into two yes-or-no preferences. The reader created in the
 * constructor delivers each value to take, which updates one flag and then compares the combined
 * answers with those from before. Change signals therefore follow the preferences, not the single
 * settings behind them.
 */
#include "platform/preferences/PortalDesktopPreferences.h"

#include "platform/portal/PortalSettingsReader.h"

#include <optional>

namespace vanto {

namespace {

// In this order, the reader's key indices.
enum Setting { reducedMotion, contrast, animations };

// Accepts the integer types listed and gives nothing for the rest, so neither the text "1" nor a
// Boolean true passes as 1. Negative numbers are refused before the conversion, which would turn
// -1 into a huge positive number.
std::optional<quint64> unsignedValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong() < 0 ? std::nullopt : std::optional<quint64>(value.toULongLong());
    default:
        return std::nullopt;
    }
}

} // namespace

PortalDesktopPreferences::PortalDesktopPreferences(const QString &connectionName, QObject *parent)
    : DesktopPreferences(parent)
{
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    auto *reader = new PortalSettingsReader(connectionName,
                                            {{appearance, QStringLiteral("reduced-motion")},
                                             {appearance, QStringLiteral("contrast")},
                                             {QStringLiteral("org.gnome.desktop.interface"),
                                              QStringLiteral("enable-animations")}},
                                            this);
    // Connecting after the reader has sent its reads loses nothing, because their answers come
    // from the event loop.
    connect(reader, &PortalSettingsReader::valueChanged, this, &PortalDesktopPreferences::take);
}

PortalDesktopPreferences &PortalDesktopPreferences::shared()
{
    // Never destroyed: the bus connection may outlive the application object.
    static auto *instance = new PortalDesktopPreferences();
    return *instance;
}

bool PortalDesktopPreferences::reduceMotion() const
{
    return m_reducedMotion || m_animationsOff;
}

void PortalDesktopPreferences::take(int setting, const QVariant &value)
{
    // With "reduced-motion" at 1, a later "enable-animations" of false changes m_animationsOff but
    // not reduceMotion(), so no signal goes out.
    const bool reducedBefore = reduceMotion();
    const bool contrastBefore = increasedContrast();
    switch (setting) {
    // An empty optional never equals 1, so a value of the wrong type clears the flag instead of
    // keeping the old one.
    case reducedMotion: m_reducedMotion = unsignedValue(value) == 1u; break;
    case contrast: m_contrast = unsignedValue(value) == 1u; break;
    case animations: m_animationsOff = value.typeId() == QMetaType::Bool && !value.toBool(); break;
    }
    if (reduceMotion() != reducedBefore)
        emit reduceMotionChanged(reduceMotion());
    if (increasedContrast() != contrastBefore)
        emit increasedContrastChanged(increasedContrast());
}

} // namespace vanto
