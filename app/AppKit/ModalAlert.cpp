#include "app/AppKit/ModalAlert.h"

#include "app/Models/LocalizationManager.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace vanto {

namespace {

template <typename F>
auto withModalFlag(const ModalAlert::ModalFlag &flag, F &&run)
{
    const bool previous = flag.isPresented ? flag.isPresented() : false;
    if (flag.setPresented)
        flag.setPresented(true);
    auto result = run();
    if (flag.setPresented)
        flag.setPresented(previous);
    return result;
}

} // namespace

ModalAlert::Answer ModalAlert::ask(const ModalFlag &flag, const Question &question)
{
    return withModalFlag(flag, [&] {
        QMessageBox alert(QMessageBox::Warning, question.title, question.title);
        alert.setInformativeText(question.informativeText);
        QCheckBox *checkBox = nullptr;
        if (question.checkBoxTitle) {
            checkBox = new QCheckBox(*question.checkBoxTitle);
            checkBox->setChecked(false);
            alert.setCheckBox(checkBox);
        }
        QPushButton *cancel =
            alert.addButton(L10n(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
        QPushButton *confirm = alert.addButton(question.confirmTitle, QMessageBox::AcceptRole);
        // Return and Escape both keep things as they are.
        alert.setDefaultButton(cancel);
        alert.setEscapeButton(cancel);
        // An accessory program has no window in front: the question must not open behind others.
        alert.setWindowFlag(Qt::WindowStaysOnTopHint);
        alert.show();
        alert.raise();
        alert.activateWindow();
        alert.exec();
        return Answer{alert.clickedButton() == confirm, checkBox && checkBox->isChecked()};
    });
}

void ModalAlert::inform(const ModalFlag &flag, const QString &title, const QString &informativeText)
{
    withModalFlag(flag, [&] {
        QMessageBox alert(QMessageBox::Warning, title, title);
        alert.setInformativeText(informativeText);
        alert.addButton(L10n(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
        return alert.exec();
    });
}

} // namespace vanto
