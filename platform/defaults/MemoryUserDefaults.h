#pragma once

#include "platform/defaults/UserDefaults.h"

namespace vanto {

// A user-defaults store that lives in memory only: the fake for tests, and a fallback.
class MemoryUserDefaults : public UserDefaults {
    Q_OBJECT
public:
    explicit MemoryUserDefaults(QObject *parent = nullptr);
    explicit MemoryUserDefaults(const QVariantMap &values, QObject *parent = nullptr);

    QVariant object(const QString &key) const override;
    void setObject(const QString &key, const QVariant &value) override;
    void removeObject(const QString &key) override;
    void registerDefaults(const QVariantMap &defaults) override;
    QVariantMap persistentValues() const override;

    QVariantMap registeredDefaults() const { return m_registered; }
    // Number of setObject/removeObject calls so far, for tests of write-through.
    int writeCount() const { return m_writeCount; }

private:
    QVariantMap m_values;
    QVariantMap m_registered;
    int m_writeCount = 0;
};

} // namespace vanto
