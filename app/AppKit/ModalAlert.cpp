#include "app/AppKit/ModalAlert.h"

#include "app/Models/LocalizationManager.h"
#include "core/Views/MessageBoxTitle.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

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

// The box otherwise sizes itself to its short main text, wraps the rest after a few words and
// leaves the window manager to cut the title in the middle.
void keepOnOneLine(QMessageBox &alert)
{
    if (auto *text = alert.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        const QFontMetrics metrics(text->font());
        // Wrapped again past forty average characters.
        text->setMinimumWidth(std::min(metrics.horizontalAdvance(alert.informativeText()) + 1,
                                       40 * metrics.averageCharWidth()));
    }
    MessageBoxTitle::reserveWholeWidth(alert);
}

// Fusion draws a check box's edge in the window colour darkened, which is lost on a dark face,
// and fills it with the darker base colour: edge and fill are lightened from the text colour.
void showCheckBoxEdge(QCheckBox &checkBox, const QPalette &palette)
{
    const QColor face = palette.color(QPalette::Window);
    if (face.lightness() >= 128)
        return;
    const QColor text = palette.color(QPalette::WindowText);
    const auto mix = [&](double amount) {
        return QColor::fromRgbF(float(face.redF() + (text.redF() - face.redF()) * amount),
                                float(face.greenF() + (text.greenF() - face.greenF()) * amount),
                                float(face.blueF() + (text.blueF() - face.blueF()) * amount));
    };
    QPalette lighter = palette;
    // Fusion darkens the window colour by 140 % for the edge.
    lighter.setColor(QPalette::Window, mix(0.55).lighter(140));
    lighter.setColor(QPalette::Base, mix(0.12));
    checkBox.setPalette(lighter);
}

} // namespace

std::unique_ptr<QMessageBox> ModalAlert::questionBox(const Question &question)
{
    auto alert = std::make_unique<QMessageBox>(QMessageBox::Warning, question.title, question.title);
    alert->setInformativeText(question.informativeText);
    if (question.checkBoxTitle) {
        auto *checkBox = new QCheckBox(*question.checkBoxTitle);
        checkBox->setChecked(false);
        showCheckBoxEdge(*checkBox, alert->palette());
        alert->setCheckBox(checkBox);
    }
    QPushButton *cancel =
        alert->addButton(L10n(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    alert->addButton(question.confirmTitle, QMessageBox::AcceptRole);
    // Return and Escape both keep things as they are.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // An accessory program has no window in front: the question must not open behind others.
    alert->setWindowFlag(Qt::WindowStaysOnTopHint);
    keepOnOneLine(*alert);
    return alert;
}

ModalAlert::Answer ModalAlert::ask(const ModalFlag &flag, const Question &question)
{
    return withModalFlag(flag, [&] {
        const std::unique_ptr<QMessageBox> alert = questionBox(question);
        alert->show();
        alert->raise();
        alert->activateWindow();
        alert->exec();
        QAbstractButton *clicked = alert->clickedButton();
        const bool confirmed = clicked && alert->buttonRole(clicked) == QMessageBox::AcceptRole;
        return Answer{confirmed, alert->checkBox() && alert->checkBox()->isChecked()};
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
