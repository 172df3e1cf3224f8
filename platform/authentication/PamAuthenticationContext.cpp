/*
 * Checks through PAM that the person at the screen knows the password of the account running the
 * process. evaluatePolicy() stores the reply and shows the dialog; submit() hands each typed
 * password to a detached thread, and the result returns through MainQueue to checked(). That asks
 * again or calls finish(), through which cancelling and invalidating also end a started
 * evaluation. m_attempt rises at each start, submission and finish, so the result of an abandoned
 * check is recognised and dropped. The worker touches no member directly; it carries copies and a
 * weak reference.
 */
#include "platform/authentication/PamAuthenticationContext.h"

#include "base/MainQueue.h"
#include "platform/authentication/PasswordDialog.h"
#include "platform/authentication/SecureWipe.h"

#include <QApplication>
#include <QFileInfo>
#include <QWindow>

#include <security/pam_appl.h>

#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace vanto {

namespace {

// The state converse() receives through PAM's application pointer. The password is borrowed, not
// copied, and must outlive the PAM transaction.
struct ConversationData {
    const std::string *password = nullptr;
    bool answered = false;
};

// Also takes a partly filled array: entries not yet answered are null and are skipped. Each answer
// is a copy of the password, so it is overwritten before its memory goes back.
void freeResponses(pam_response *responses, int count)
{
    if (!responses)
        return;
    for (int i = 0; i < count; ++i) {
        if (responses[i].resp) {
            wipeMemory(responses[i].resp, strlen(responses[i].resp));
            free(responses[i].resp);
        }
    }
    free(responses);
}

// Answers the one hidden prompt with the password. A visible prompt would ask for a name or
// other typed data, which we never supply; a second hidden prompt is not for this password.
int converse(int count, const pam_message **messages, pam_response **responses, void *appData)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG || !messages || !responses || !appData)
        return PAM_CONV_ERR;
    auto *data = static_cast<ConversationData *>(appData);
    // PAM releases the array and its strings with free(), so they must come from calloc() and
    // strdup(). The zeroing also gives every unanswered entry a null text.
    auto *replies = static_cast<pam_response *>(calloc(std::size_t(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            // The flag lasts for the whole transaction, not one call. A module that asks for a
            // password and later for a one-time code gets the first answer, and the second prompt
            // ends in PAM_CONV_ERR.
            if (data->answered || !data->password) {
                freeResponses(replies, count);
                return PAM_CONV_ERR;
            }
            replies[i].resp = strdup(data->password->c_str());
            if (!replies[i].resp) {
                freeResponses(replies, count);
                return PAM_BUF_ERR;
            }
            data->answered = true;
            break;
        // Messages expect no answer, so their entry stays null; their text is not shown.
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            break;
        default:
            freeResponses(replies, count);
            return PAM_CONV_ERR;
        }
    }
    *responses = replies;
    // On success PAM owns the replies. The error paths above free them and leave the output
    // pointer untouched.
    return PAM_SUCCESS;
}

struct PamOutcome {
    bool success = false;
    // PAM refused what was typed; anything else (an account that may not log in, a service
    // that cannot answer) is not mended by typing again.
    bool wrongPassword = false;
    std::string message;
};

// Runs on a worker thread: PAM may wait seconds on a refused password.
PamOutcome checkPassword(const std::string &service, const std::string &user, const std::string &password)
{
    // Both structures live on this stack frame, which suffices because the handle that refers to
    // them is ended before the function returns.
    ConversationData data{&password, false};
    const pam_conv conversation{&converse, &data};
    pam_handle_t *handle = nullptr;
    int status = pam_start(service.c_str(), user.c_str(), &conversation, &handle);
    if (status != PAM_SUCCESS || !handle) {
        if (handle)
            pam_end(handle, status);
        return {false, false, "Authentication is unavailable."};
    }
    // The flag makes PAM refuse an account whose password is empty.
    status = pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
    // Knowing the password is not enough: the account must also be allowed in. An expired one
    // fails here with a status other than PAM_AUTH_ERR, so the user is not asked to type again.
    if (status == PAM_SUCCESS)
        status = pam_acct_mgmt(handle, PAM_DISALLOW_NULL_AUTHTOK);
    PamOutcome outcome;
    outcome.success = status == PAM_SUCCESS;
    if (!outcome.success) {
        outcome.wrongPassword = status == PAM_AUTH_ERR;
        // The text is copied into the outcome while the handle is still open.
        const char *text = pam_strerror(handle, status);
        outcome.message = text ? text : "Authentication failed.";
    }
    pam_end(handle, status);
    return outcome;
}

} // namespace

PamAuthenticationContext::PamAuthenticationContext(QString configDirectory)
    : m_configDirectory(std::move(configDirectory))
{
}

PamAuthenticationContext::~PamAuthenticationContext()
{
    // The dialog's handlers hold a raw pointer to this object, so they are cut off before the
    // dialog is deleted. A reply still pending is dropped, not called.
    if (m_dialog) {
        QObject::disconnect(m_dialog.data(), &PasswordDialog::passwordSubmitted, nullptr, nullptr);
        QObject::disconnect(m_dialog.data(), &PasswordDialog::cancelled, nullptr, nullptr);
        delete m_dialog.data();
    }
}

AuthenticationContextFactory PamAuthenticationContext::factory()
{
    // Each call gives a fresh context, so invalidating one leaves the others usable.
    return [] { return std::make_shared<PamAuthenticationContext>(); };
}

QString PamAuthenticationContext::chooseService(const QString &configDirectory)
{
    // Looked up again for each submitted password, so a service file added while the program runs
    // counts from the next try.
    const QFileInfo file(configDirectory + QLatin1Char('/') + QLatin1String(serviceName));
    return QLatin1String(file.exists() ? serviceName : fallbackServiceName);
}

QString PamAuthenticationContext::currentUserName()
{
    // sysconf() returns -1 when it knows no limit; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // The entry's name points into the local buffer, so it is converted to a QString before
    // returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

void PamAuthenticationContext::setLocalizedCancelTitle(const QString &title)
{
    m_cancelTitle = title;
    if (m_dialog)
        m_dialog->setCancelTitle(title);
}

bool PamAuthenticationContext::canEvaluatePolicy(std::optional<AuthenticationError> *error)
{
    if (error)
        error->reset();
    if (m_invalidated) {
        if (error)
            *error = AuthenticationError::deviceOwner(AuthenticationError::invalidContext,
                                                      QStringLiteral("The authentication was invalidated."));
        return false;
    }
    // The prompt is a widget; without a widget application nothing can ask.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    // An account without a name gives false with no reason, as does a missing widget application;
    // evaluatePolicy() then supplies a general error.
    return !currentUserName().isEmpty();
}

void PamAuthenticationContext::evaluatePolicy(const QString &reason, Reply reply)
{
    if (!reply)
        return;
    // Refusals reply at once, before this function returns, and through the argument, so m_reply
    // stays untouched.
    if (m_invalidated) {
        reply(false, AuthenticationError::deviceOwner(AuthenticationError::invalidContext,
                                                      QStringLiteral("The authentication was invalidated.")));
        return;
    }
    if (m_reply) {
        reply(false, AuthenticationError::deviceOwner(AuthenticationError::authenticationFailed,
                                                      QStringLiteral("Another authentication is running.")));
        return;
    }
    std::optional<AuthenticationError> unavailable;
    if (!canEvaluatePolicy(&unavailable)) {
        reply(false, unavailable.value_or(AuthenticationError::deviceOwner(
                         AuthenticationError::authenticationFailed, QStringLiteral("Authentication is unavailable."))));
        return;
    }

    // From here on the evaluation ends through finish(), which also breaks the cycle made by
    // m_self.
    m_reply = std::move(reply);
    m_self = weak_from_this().lock();
    ++m_attempt;

    m_refusals = 0;

    auto *dialog = new PasswordDialog(reason, currentUserName());
    // Closing only hides the dialog; finish() or the destructor deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Over the window that asked (the panel), and kept above it by the window manager. Only the
    // native window is tied to it: the dialog must not go with a window that closes first.
    QWidget *asking = QApplication::activeWindow();
    const bool overAWindow = asking && asking->windowHandle() && asking->windowType() != Qt::Popup
        && asking->windowType() != Qt::ToolTip;
    if (overAWindow) {
        // Asking for the id creates the native window, without which windowHandle() would be null
        // before the dialog is shown.
        dialog->winId();
        if (QWindow *window = dialog->windowHandle())
            window->setTransientParent(asking->windowHandle());
    }
    dialog->setCancelTitle(m_cancelTitle);
    m_dialog = dialog;
    QObject::connect(dialog, &PasswordDialog::passwordSubmitted, dialog, [this] { submit(); });
    QObject::connect(dialog, &PasswordDialog::cancelled, dialog, [this] {
        finish(false, AuthenticationError::deviceOwner(AuthenticationError::userCancel,
                                                       QStringLiteral("Canceled by user.")));
    });
    // show() returns at once, so the caller's event loop keeps running while the prompt is open.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void PamAuthenticationContext::submit()
{
    if (!m_dialog || !m_reply || m_dialog->isChecking())
        return;
    QByteArray utf8 = m_dialog->takePassword();
    m_dialog->setChecking(true);
    // Each try answers for itself only.
    ++m_attempt;

    // One shared buffer serves this function and the thread, so a single wipe covers both.
    // Reserving its full size first keeps the assignment from moving the password and leaving an
    // old copy behind.
    auto password = std::make_shared<std::string>();
    password->reserve(std::size_t(utf8.size()) + 1);
    password->assign(utf8.constData(), std::size_t(utf8.size()));
    wipeBytes(utf8);

    const std::string service = chooseService(m_configDirectory).toStdString();
    const std::string user = currentUserName().toLocal8Bit().toStdString();
    const std::uint64_t attempt = m_attempt;
    // A weak reference keeps the worker from becoming the last owner and destroying the dialog off
    // the main thread. It is locked only in the queued call.
    std::weak_ptr<PamAuthenticationContext> weak = weak_from_this();
    try {
        std::thread([service, user, password, attempt, weak] {
            const PamOutcome outcome = checkPassword(service, user, *password);
            wipeString(*password);
            CheckResult result{outcome.success, outcome.wrongPassword,
                               QString::fromLocal8Bit(outcome.message.c_str())};
            MainQueue::async([weak, attempt, result] {
                if (auto self = weak.lock())
                    self->checked(attempt, result);
            });
        }).detach();
    } catch (const std::system_error &) {
        // No thread started, so its wipe will not run; the password is cleared here and the
        // evaluation still gets its reply.
        wipeString(*password);
        finish(false, AuthenticationError::deviceOwner(AuthenticationError::authenticationFailed,
                                                       QStringLiteral("Authentication is unavailable.")));
    }
}

// For a first evaluation, the start makes the counter 1 and the submission 2; cancelling makes it
// 3, so a result carrying 2 is ignored.
void PamAuthenticationContext::checked(std::uint64_t attempt, const CheckResult &result)
{
    // A prompt that was cancelled or invalidated meanwhile has already replied.
    if (attempt != m_attempt || !m_reply)
        return;
    if (result.success) {
        finish(true, std::nullopt);
        return;
    }
    // As the system's prompts do: a wrong password may be typed again, up to PAM's usual tries.
    if (result.wrongPassword && ++m_refusals < maxTries && m_dialog) {
        // With maxTries at 3, the first two refusals count to 1 and 2 and land here; the third
        // falls through to the failure below. passwordRefused() also ends the checking state,
        // without which submit() would ignore the next try.
        m_dialog->passwordRefused();
        return;
    }
    finish(false, AuthenticationError::deviceOwner(AuthenticationError::authenticationFailed, result.message));
}

void PamAuthenticationContext::invalidate()
{
    // Set before finish(), because the reply runs inside it and may call evaluatePolicy() again,
    // which must already fail.
    m_invalidated = true;
    if (m_reply)
        finish(false, AuthenticationError::deviceOwner(AuthenticationError::appCancel,
                                                       QStringLiteral("The authentication was canceled.")));
}

void PamAuthenticationContext::finish(bool success, std::optional<AuthenticationError> error)
{
    // The reply is taken out and the member cleared before anything is called, so a second
    // finish() has nothing to reply to and the reply itself may start a new evaluation.
    Reply reply = std::move(m_reply);
    m_reply = nullptr;
    ++m_attempt;
    if (PasswordDialog *dialog = m_dialog) {
        m_dialog = nullptr;
        QObject::disconnect(dialog, &PasswordDialog::passwordSubmitted, nullptr, nullptr);
        QObject::disconnect(dialog, &PasswordDialog::cancelled, nullptr, nullptr);
        dialog->finish();
        // Deletion waits for the event loop, since this may run inside a signal of that very
        // dialog, as on cancel.
        dialog->deleteLater();
    }
    // Released last: this may be the final reference.
    std::shared_ptr<PamAuthenticationContext> self = std::move(m_self);
    // Called once the members are reset; the local reference keeps this object alive until the
    // reply returns.
    if (reply)
        reply(success, std::move(error));
}

} // namespace vanto
