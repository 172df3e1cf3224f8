#pragma once

#include "core/Services/GettingStartedTip.h"

#include <QObject>
#include <QString>

#include <optional>

namespace vanto {

class UserDefaults;

// Knows which getting-started tip is current, moves through the tour on request and keeps the
// progress under one defaults key: a tip's name, or "completed" once the tour was finished or
// skipped. Main thread only.
class GettingStartedController : public QObject {
    Q_OBJECT
public:
    static inline const QString completedValue = QStringLiteral("completed");

    // Restores the current tip from `persistenceKey`; writes nothing. The store must outlive
    // the controller.
    GettingStartedController(UserDefaults &defaults, const QString &persistenceKey, QObject *parent = nullptr);

    // No tip: the tour is over.
    std::optional<GettingStartedTip> currentTip() const { return m_currentTip; }
    QString persistenceKey() const { return m_persistenceKey; }

    void advance();
    void retreat();
    void dismiss();
    void restart();

signals:
    // Sent for every value assigned (also when it equals the old one), before it is stored.
    void currentTipChanged(std::optional<vanto::GettingStartedTip> tip);

private:
    void setCurrentTip(std::optional<GettingStartedTip> tip, const QString &stored);

    std::optional<GettingStartedTip> m_currentTip;
    UserDefaults &m_defaults;
    QString m_persistenceKey;
};

} // namespace vanto
