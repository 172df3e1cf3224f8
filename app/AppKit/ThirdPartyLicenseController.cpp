/*
 * Shows the third-party licence texts in a modal dialog built afresh for each call. The modal flag
 * is raised first, the text is loaded and laid out, and the call blocks in exec until the dialog
 * closes, after which the flag gets its earlier value back.
 */
#include "app/AppKit/ThirdPartyLicenseController.h"

#include "app/Models/LocalizationManager.h"
#include "platform/links/ExternalLinks.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vanto {

void ThirdPartyLicenseController::show(const ModalAlert::ModalFlag &flag,
                                       const std::function<void(QDialog &)> &opened)
{
    // Remembered rather than assumed false, so that opening this over another modal leaves the
    // flag raised afterwards.
    const bool previous = flag.isPresented ? flag.isPresented() : false;
    if (flag.setPresented)
        flag.setPresented(true);

    // Comes before the text is loaded, which is read from a Qt resource path.
    ensureLinkResources();
    const QString title =
        L10n(QStringLiteral("licenses.third_party"), QStringLiteral("Third-party licenses"));
    QDialog dialog;
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *heading = new QLabel(title, &dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("licenseText"));
    text->setReadOnly(true);
    text->setPlainText(thirdPartyLicenseText(QStringLiteral(":/ThirdPartyLicenses"),
                                             thirdPartyComponents()));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // 11 pixels at 96 per inch are 8.25 points.
    mono.setPointSizeF(11 * 0.75); // design points are device-independent pixels
    text->setFont(mono);
    text->setFixedSize(620, 360);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // exec blocks, so the callback is queued beforehand and runs once the dialog's event loop
    // turns. With the dialog as context, the call is dropped if the dialog is destroyed first.
    if (opened)
        QTimer::singleShot(0, &dialog, [&dialog, opened] { opened(dialog); });
    dialog.exec();

    if (flag.setPresented)
        flag.setPresented(previous);
}

} // namespace vanto
