#include "app/AppKit/QuitConfirmationController.h"

#include "app/Services/LocalizationManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace vanto {

QuitConfirmationController::QuitConfirmationController()
    : presentConfirmation([this] { return presentAlert(); })
{
}

QuitConfirmationController::Decision QuitConfirmationController::presentAlert()
{
    const bool previousModal = isModalPresented ? isModalPresented() : false;
    if (setModalPresented)
        setModalPresented(true);

    QMessageBox alert(QMessageBox::Warning,
                      L10n(QStringLiteral("quit.confirm_title"), QStringLiteral("Quit Nimbra Vanto?")),
                      L10n(QStringLiteral("quit.confirm_title"), QStringLiteral("Quit Nimbra Vanto?")));
    alert.setInformativeText(
        L10n(QStringLiteral("quit.confirm_message"), QStringLiteral("Clipboard history will be cleared.")));
    auto *dontAskAgain = new QCheckBox(L10n(QStringLiteral("quit.dont_ask_again"), QStringLiteral("Don't ask again")));
    dontAskAgain->setChecked(false);
    alert.setCheckBox(dontAskAgain);
    QPushButton *cancel = alert.addButton(L10n(QStringLiteral("common.cancel"), QStringLiteral("Cancel")),
                                          QMessageBox::RejectRole);
    QPushButton *quit = alert.addButton(L10n(QStringLiteral("quit.confirm_action"), QStringLiteral("Quit")),
                                        QMessageBox::AcceptRole);
    // Return and Escape both keep the application running.
    alert.setDefaultButton(cancel);
    alert.setEscapeButton(cancel);
    // An accessory program has no window in front: the question must not open behind others.
    alert.setWindowFlag(Qt::WindowStaysOnTopHint);
    alert.show();
    alert.raise();
    alert.activateWindow();
    alert.exec();

    Decision decision;
    decision.shouldQuit = alert.clickedButton() == quit;
    decision.dontAskAgain = dontAskAgain->isChecked();

    if (setModalPresented)
        setModalPresented(previousModal);
    return decision;
}

} // namespace vanto
