/*
 * Keeps stored values and registered defaults in two maps, where object() tries the stored ones
 * first, and counts and signals each accepted change at once.
 */
#include "platform/defaults/MemoryUserDefaults.h"

namespace vanto {

MemoryUserDefaults::MemoryUserDefaults(QObject *parent)
    : UserDefaults(parent)
{
}

// Entries that are not storable are left out silently; the rest go in without counting as writes
// or sending signals.
MemoryUserDefaults::MemoryUserDefaults(const QVariantMap &values, QObject *parent)
    : UserDefaults(parent)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (isStorable(it.value()))
            m_values.insert(it.key(), it.value());
    }
}

QVariant MemoryUserDefaults::object(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it != m_values.cend())
        return it.value();
    return m_registered.value(key);
}

// A refused value is neither counted nor signalled.
void MemoryUserDefaults::setObject(const QString &key, const QVariant &value)
{
    if (!isStorable(value))
        return;
    ++m_writeCount;
    m_values.insert(key, value.typeId() == QMetaType::QDateTime ? QVariant(value.toDateTime().toUTC()) : value);
    emit valueChanged(key);
}

// Counts and signals even for a key that is not stored, unlike JsonUserDefaults, which then does
// nothing.
void MemoryUserDefaults::removeObject(const QString &key)
{
    ++m_writeCount;
    m_values.remove(key);
    emit valueChanged(key);
}

void MemoryUserDefaults::registerDefaults(const QVariantMap &defaults)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (isStorable(it.value()))
            m_registered.insert(it.key(), it.value());
    }
}

QVariantMap MemoryUserDefaults::persistentValues() const
{
    return m_values;
}

} // namespace vanto
