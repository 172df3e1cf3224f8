#include "app/Updates/UpdateReports.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "platform/links/ExternalLinks.h"
#include "platform/updates/UpdateFeedClient.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace vanto {

namespace {

QString text(const char *key, const char *english)
{
    return L10n(QString::fromUtf8(key), QString::fromUtf8(english));
}

// The report still open, if any. A check's report that nobody dismissed is taken over by the
// next check's, rather than joined by another box (the daily check would stack them).
QPointer<QMessageBox> &openReport()
{
    static QPointer<QMessageBox> box;
    return box;
}

const char *const kindProperty = "vantoUpdateReport";
const char *const linkProperty = "vantoReleaseLink";

// Non-blocking: a background check must not hold the GUI thread in a nested loop. `made` adds
// the buttons of a new box of this kind.
void report(const char *kind, const QString &informative, const std::function<void(QMessageBox *)> &made = {})
{
    QPointer<QMessageBox> &box = openReport();
    if (box && box->property(kindProperty).toString() != QLatin1String(kind)) {
        // Another kind of report: it is answered by this later one.
        box->close();
        box = nullptr;
    }
    if (box) {
        box->setInformativeText(informative);
        box->show();
        box->raise();
        return;
    }
    box = new QMessageBox(QMessageBox::Information, text("app.name", "Nimbra Vanto"), text("app.name", "Nimbra Vanto"));
    box->setProperty(kindProperty, QString::fromLatin1(kind));
    box->setInformativeText(informative);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (made)
        made(box);
    box->open();
}

} // namespace

UpdateManager::Presenter updateReportDialogs()
{
    UpdateManager::Presenter presenter;
    presenter.newerVersion = [](const updates::Release &release) {
        report("newerVersion",
               L10nFormat(QStringLiteral("updates.available"), QStringLiteral("Version %@ of Nimbra Vanto is available."),
                          release.version),
               [](QMessageBox *box) {
                   QPushButton *open = box->addButton(text("updates.open_release", "View Release"), QMessageBox::AcceptRole);
                   box->addButton(text("common.close", "Close"), QMessageBox::RejectRole);
                   QObject::connect(open, &QPushButton::clicked, box, [box] {
                       // The link of the latest check. Checked again here: only a link on the
                       // allowed hosts is ever opened.
                       const QUrl link = box->property(linkProperty).toUrl();
                       if (ExternalLinksConfiguration::shared().isAllowed(link))
                           QDesktopServices::openUrl(link);
                   });
               });
        openReport()->setProperty(linkProperty, release.link);
    };
    presenter.upToDate = [] {
        report("upToDate", text("updates.up_to_date", "You are running the newest version of Nimbra Vanto."));
    };
    presenter.failed = [] {
        report("failed", text("updates.failed", "The update check failed. Please try again later."));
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
