#pragma once

#include "platform/notifications/NotificationService.h"
#include "platform/workspace/Workspace.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vanto {

// Tells the user why a direct paste typed nothing: the application has no key that pastes the
// clipboard (xterm), and the item is on the clipboard for their own paste. A desktop
// notification; where no notification server runs, the panel's toast while the panel is open.
// Main thread only.
class PasteRefusalNotifier : public QObject {
    Q_OBJECT
public:
    static inline const QString categoryIdentifier = QStringLiteral("paste-refused");
    static inline const QString identifierPrefix = QStringLiteral("paste-refused-");

    // The service must outlive the notifier.
    explicit PasteRefusalNotifier(NotificationService &service, QObject *parent = nullptr);

    // Over the desktop's notifications and the panel's toast.
    static PasteRefusalNotifier &shared();

    static QString title(const std::optional<RunningApplication> &application);
    static QString body(const std::optional<RunningApplication> &application);

    // The paste into `application` (none when not known) was refused.
    void report(const std::optional<RunningApplication> &application);

    std::function<bool()> isPanelVisible;
    std::function<void(const QString &)> showToast;

private:
    NotificationService &m_service;
};

} // namespace vanto
