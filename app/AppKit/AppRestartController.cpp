/*
 * Runs a restart as a chain of replaceable steps: the question, the relaunch preparation and the
 * termination, each a std::function that shared() fills with a working default. requestRestart()
 * calls them in order and stops at the first that says no. One flag covers the whole request and
 * another the time from a prepared relaunch onwards, and either one refuses a further request. The
 * path to reopen sits in a function-local static that keeps the first value recorded.
 */
#include "app/AppKit/AppRestartController.h"

#include "app/AppKit/ModalAlert.h"
#include "app/Models/LocalizationManager.h"
#include "platform/session/ApplicationRelaunchTask.h"

#include <QApplication>

#include <unistd.h>

namespace vanto {

namespace {
QString &recordedExecutablePath()
{
    static QString path;
    return path;
}
}

AppRestartController::AppRestartController(QObject *parent)
    : QObject(parent)
{
}

AppRestartController &AppRestartController::shared()
{
    // Built on the first call with qApp as parent, so the application object must exist by then;
    // it also owns the controller, and callers must not delete it.
    static AppRestartController *controller = [] {
        auto *c = new AppRestartController(qApp);
        c->confirmRestart = [c] { return c->presentConfirmation(); };
        c->presentFailure = [c] { c->presentFailureAlert(); };
        c->prepareCurrentRelaunch = [] {
            // Static, so the task outlives this call and serves a later attempt too.
            static ApplicationRelaunchTask task;
            return prepareRelaunch(task, launchExecutablePath(), qint64(::getpid()));
        };
        c->terminate = [] {
            // Queued, so quit() runs from the event loop after requestRestart() has returned and
            // settled its flags. The true below means that quitting was asked for, not that it has
            // happened.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            return true;
        };
        return c;
    }();
    return *controller;
}

void AppRestartController::recordLaunchExecutablePath()
{
    QString &path = recordedExecutablePath();
    if (path.isEmpty())
        path = QCoreApplication::applicationFilePath();
}

QString AppRestartController::launchExecutablePath()
{
    recordLaunchExecutablePath();
    return recordedExecutablePath();
}

bool AppRestartController::requestRestart()
{
    if (m_isPresenting || m_isRestartPending)
        return false;
    m_isPresenting = true;
    // A count of 0 skips the question; with 3 items confirmRestart decides. If confirmRestart is
    // unset, a history that is not known to be empty refuses the restart.
    const bool historyEmpty = historyCount && historyCount() == 0;
    const bool confirmed = historyEmpty || (confirmRestart && confirmRestart());
    bool result = false;
    if (confirmed) {
        const Result<void, RelaunchError> prepared =
            prepareCurrentRelaunch ? prepareCurrentRelaunch()
                                   : Result<void, RelaunchError>::failure(RelaunchError::executableNotLoadable);
        if (prepared) {
            // Set before terminate() is called, so code that runs during termination already sees
            // the restart as pending.
            m_isRestartPending = true;
            emit isRestartPendingChanged();
            result = terminate && terminate();
            if (!result) {
                // Nothing ends the program: a restart left pending would refuse every later one.
                m_isRestartPending = false;
                emit isRestartPendingChanged();
            }
        } else if (presentFailure) {
            presentFailure();
        }
    }
    // Cleared only here, so a request that arrives while the question or the failure notice is up
    // gets false.
    m_isPresenting = false;
    return result;
}

Result<void, RelaunchError> AppRestartController::prepareRelaunch(RelaunchTask &task, const QString &executablePath,
                                                                  qint64 processIdentifier)
{
    const Result<qint64, RelaunchError> started = task.start(executablePath, processIdentifier, maximumWaitChecks);
    if (!started)
        return Result<void, RelaunchError>::failure(started.error());
    return Result<void, RelaunchError>::success();
}

bool AppRestartController::presentConfirmation()
{
    ModalAlert::Question question;
    question.title = L10n(QStringLiteral("restart.confirm_title"), QStringLiteral("Restart Nimbra Vanto?"));
    question.informativeText =
        L10n(QStringLiteral("restart.confirm_message"),
             QStringLiteral("Restarting will clear your clipboard history. Your settings will be preserved."));
    question.confirmTitle = L10n(QStringLiteral("restart.action"), QStringLiteral("Restart App"));
    return ModalAlert::ask({isModalPresented, setModalPresented}, question).confirmed;
}

void AppRestartController::presentFailureAlert()
{
    ModalAlert::inform({isModalPresented, setModalPresented},
                       L10n(QStringLiteral("restart.failed_title"), QStringLiteral("Could Not Restart")),
                       L10n(QStringLiteral("restart.failed_message"),
                            QStringLiteral("Nimbra Vanto is still running. Quit and reopen the app to apply the permission.")));
}

} // namespace vanto
