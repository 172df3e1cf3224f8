#pragma once

#include "base/Result.h"
#include "platform/session/RelaunchTask.h"

#include <QObject>
#include <QString>

#include <functional>

namespace vanto {

// Restarts the application: asks first when the in-memory history would be lost, starts a
// detached helper that opens the program again once this process has ended, marks the
// restart as pending and asks the application to terminate. Main thread only.
class AppRestartController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRestartPending READ isRestartPending NOTIFY isRestartPendingChanged)
public:
    static constexpr int maximumWaitChecks = 300;

    explicit AppRestartController(QObject *parent = nullptr);

    // The process-wide instance with the real alerts and relaunch. Start-up supplies
    // historyCount, terminate and the modal flag.
    static AppRestartController &shared();

    // Remembers this program's executable; the first call wins, so call it at start-up,
    // before an update can replace the file.
    static void recordLaunchExecutablePath();
    static QString launchExecutablePath();

    // True when the relaunch was prepared and termination was requested.
    bool requestRestart();
    bool isRestartPending() const { return m_isRestartPending; }
    bool isPresenting() const { return m_isPresenting; }

    // Starts the relaunch of `executablePath` after process `processIdentifier` ends.
    static Result<void, RelaunchError> prepareRelaunch(RelaunchTask &task, const QString &executablePath,
                                                       qint64 processIdentifier);
    // The question (true: restart) and the failure notice, as alerts.
    bool presentConfirmation();
    void presentFailureAlert();

    // Items in the whole history; unset counts as not empty, so the question is asked.
    std::function<int()> historyCount;
    std::function<bool()> confirmRestart;
    std::function<Result<void, RelaunchError>()> prepareCurrentRelaunch;
    // Asks the application to terminate; false when it will not end (the restart is then
    // no longer pending).
    std::function<bool()> terminate;
    std::function<void()> presentFailure;
    // The list view model's modal flag, raised while an alert is up.
    std::function<bool()> isModalPresented;
    std::function<void(bool)> setModalPresented;

signals:
    void isRestartPendingChanged();

private:
    bool m_isRestartPending = false;
    bool m_isPresenting = false;
};

} // namespace vanto
