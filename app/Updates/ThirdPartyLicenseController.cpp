/*
 * Builds a modal dialog that pairs a list of licence notices with the chosen one's text, and keeps
 * the caller's modal flag raised while it runs. Selecting a row drives the right-hand side: one
 * handler fills both the library line and the text box. Control stays inside show() until the
 * dialog closes, so callbacks can refer to the dialog on its stack.
 */
#include "app/Updates/ThirdPartyLicenseController.h"

#include "app/Models/LocalizationManager.h"
#include "platform/dialogs/DialogOwner.h"
#include "platform/links/ExternalLinks.h"
#include "platform/links/ThirdPartyNotices.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vanto {

void ThirdPartyLicenseController::show(const ModalAlert::ModalFlag &flag,
                                       const std::function<void(QDialog &)> &opened, QWidget *window)
{
    // Remembered so that a dialog opened while the flag was already up leaves it up afterwards.
    // Both callbacks are optional, and a flag that cannot be read counts as down.
    const bool previous = flag.isPresented ? flag.isPresented() : false;
    if (flag.setPresented)
        flag.setPresented(true);

    ensureLinkResources();
    const QString folder = QStringLiteral(":/ThirdPartyLicenses");
    const QString title =
        L10n(QStringLiteral("licenses.third_party"), QStringLiteral("Third-party licenses"));
    // A child of the panel's window is transient for it: the window manager keeps it above.
    QDialog dialog(DialogOwner::windowFor(window));
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *heading = new QLabel(title, &dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *panes = new QHBoxLayout;
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("licenseList"));
    list->setFixedWidth(220);
    panes->addWidget(list);
    auto *notice = new QVBoxLayout;
    auto *libraries = new QLabel(&dialog);
    libraries->setObjectName(QStringLiteral("licenseLibraries"));
    libraries->setWordWrap(true);
    libraries->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice->addWidget(libraries);
    auto *text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("licenseText"));
    text->setReadOnly(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // 11 pixels at 96 per inch are 11 * 0.75 = 8.25 points, hence the fractional setter.
    mono.setPointSizeF(11 * 0.75); // sizes are given in device-independent pixels
    text->setFont(mono);
    text->setFixedSize(620, 360);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notice->addWidget(text);
    panes->addLayout(notice);
    layout->addLayout(panes);

    // Qt's own notice first, then each library package's, with the files it gives Vanto. A text
    // is read when its entry is chosen.
    new QListWidgetItem(QStringLiteral("Qt"), list);
    const QList<ThirdPartyNotice> notices = ThirdPartyNotice::listed(folder);
    for (const ThirdPartyNotice &entry : notices) {
        auto *item = new QListWidgetItem(entry.name, list);
        item->setToolTip(entry.libraries.join(QStringLiteral(", ")));
    }
    // Row 0 is Qt, so row n shows notice n - 1: with three notices, rows 1 to 3 map to indexes 0
    // to 2. Row -1, no selection, matches neither branch and leaves the text alone.
    QObject::connect(list, &QListWidget::currentRowChanged, text, [=](int row) {
        if (row == 0) {
            libraries->setText(QStringLiteral("Qt Core, Qt Gui, Qt Widgets, Qt Network, Qt DBus, Qt Svg"));
            text->setPlainText(thirdPartyLicenseText(folder, {QStringLiteral("Qt")}));
        } else if (row > 0 && row <= notices.size()) {
            const ThirdPartyNotice &chosen = notices.at(row - 1);
            libraries->setText(chosen.libraries.join(QStringLiteral(", ")));
            text->setPlainText(chosen.text(folder));
        }
    });
    // Must follow the connect: the change from no row to row 0 is what loads Qt's text at opening.
    list->setCurrentRow(0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // The zero timer fires once exec() runs the event loop, so the callback gets a running dialog.
    if (opened)
        QTimer::singleShot(0, &dialog, [&dialog, opened] { opened(dialog); });
    dialog.exec();

    if (flag.setPresented)
        flag.setPresented(previous);
}

} // namespace vanto
