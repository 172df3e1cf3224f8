/*
 * Builds the quit question and translates the alert's answer into a Decision. Callers go through
 * presentConfirmation, which leads to presentAlert unless it was replaced.
 */
#include "app/AppKit/QuitConfirmationController.h"

#include "app/AppKit/ModalAlert.h"
#include "app/Models/LocalizationManager.h"

namespace vanto {

QuitConfirmationController::QuitConfirmationController()
    : presentConfirmation([this] { return presentAlert(); })
{
}

QuitConfirmationController::Decision QuitConfirmationController::presentAlert()
{
    ModalAlert::Question question;
    question.title = L10n(QStringLiteral("quit.confirm_title"), QStringLiteral("Quit Nimbra Vanto?"));
    question.informativeText =
        L10n(QStringLiteral("quit.confirm_message"), QStringLiteral("Clipboard history will be cleared."));
    question.confirmTitle = L10n(QStringLiteral("quit.confirm_action"), QStringLiteral("Quit"));
    question.checkBoxTitle = L10n(QStringLiteral("quit.dont_ask_again"), QStringLiteral("Don't ask again"));
    const ModalAlert::Answer answer = ModalAlert::ask({isModalPresented, setModalPresented}, question);
    // The two values are independent: the check box is reported as it stood even after Cancel, so
    // dontAskAgain can be true while shouldQuit is false.
    return Decision{answer.confirmed, answer.checked};
}

} // namespace vanto
