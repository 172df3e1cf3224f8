#include "app/Updates/UpdateReports.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "platform/links/ExternalLinks.h"
#include "platform/updates/UpdateFeedClient.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace vanto {

namespace {

QString text(const char *key, const char *english)
{
    return L10n(QString::fromUtf8(key), QString::fromUtf8(english));
}

// Non-blocking: a background check must not hold the GUI thread in a nested loop.
QMessageBox *report(const QString &informative)
{
    auto *box = new QMessageBox(QMessageBox::Information, text("app.name", "Nimbra Vanto"),
                                text("app.name", "Nimbra Vanto"));
    box->setInformativeText(informative);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

} // namespace

UpdateManager::Presenter updateReportDialogs()
{
    UpdateManager::Presenter presenter;
    presenter.newerVersion = [](const updates::Release &release) {
        QMessageBox *box = report(
            L10nFormat(QStringLiteral("updates.available"),
                       QStringLiteral("Version %@ of Nimbra Vanto is available."),
                       release.version));
        QPushButton *open = box->addButton(text("updates.open_release", "View Release"),
                                           QMessageBox::AcceptRole);
        box->addButton(text("common.close", "Close"), QMessageBox::RejectRole);
        const QUrl link = release.link;
        QObject::connect(open, &QPushButton::clicked, [link] {
            // Checked again here: only a link on the allowed hosts is ever opened.
            if (ExternalLinksConfiguration::shared().isAllowed(link))
                QDesktopServices::openUrl(link);
        });
        box->open();
    };
    presenter.upToDate = [] {
        QMessageBox *box =
            report(text("updates.up_to_date", "You are running the newest version of Nimbra Vanto."));
        box->open();
    };
    presenter.failed = [] {
        QMessageBox *box = report(
            text("updates.failed", "The update check failed. Please try again later."));
        box->open();
    };
    presenter.unconfigured = [] {
        // On purpose, not a ModalAlert: this notice leaves the shared modal flag down.
        QMessageBox box(QMessageBox::Information, text("app.name", "Nimbra Vanto"),
                        text("app.name", "Nimbra Vanto"));
        box.setInformativeText(text("settings.updates.unconfigured",
                                    "A Nimbra Vanto update channel has not been configured for "
                                    "this build."));
        box.setStandardButtons(QMessageBox::Close);
        box.button(QMessageBox::Close)->setText(text("common.close", "Close"));
        box.exec();
    };
    return presenter;
}

UpdateManager &sharedUpdateManager()
{
    static UpdateManager *manager = [] {
        const updates::BundleInfo info = updates::buildBundleInfo();
        const bool development = updates::environmentOf(info) == updates::Environment::Development;
        auto *client = new updates::NetworkUpdateFeedClient(development, {},
                                                            QCoreApplication::instance());
        auto *created = new UpdateManager(
            {info, QStringLiteral(VANTO_APP_VERSION), &AppSettings::shared().defaults(), client,
             [](const QUrl &url) { return ExternalLinksConfiguration::shared().isAllowed(url); },
             updateReportDialogs()},
            QCoreApplication::instance());
        return created;
    }();
    return *manager;
}

} // namespace vanto
