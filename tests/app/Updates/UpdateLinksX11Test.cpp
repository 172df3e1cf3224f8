#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/MenuBarController.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Settings/AboutSettingsTab.h"
#include "app/Views/Settings/SettingsContainerView.h"
#include "app/Views/Settings/UpdatesSettingsSection.h"
#include "platform/links/ExternalLinks.h"
#include "tests/support/PopupMenuDriver.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

const QUrl releaseLink(QStringLiteral("https://nimbravanto.app/releases/99.0.0"));

// The development build's feed: 127.0.0.1:8766, answering every request with a newer version.
class FeedServer {
public:
    FeedServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n"))
                        return;
                    m_requests << request->left(request->indexOf("\r\n"));
                    const QByteArray feed = "<rss><channel><item><version>99.0.0</version><link>"
                        + releaseLink.toEncoded() + "</link></item></channel></rss>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: "
                                  + QByteArray::number(feed.size()) + "\r\nConnection: close\r\n\r\n" + feed);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    // The port is fixed by the build: another run may hold it for a while.
    bool listen() { return test::waitUntil([this] { return m_server.listen(QHostAddress::LocalHost, 8766); }, 120000); }
    QList<QByteArray> requests() const { return m_requests; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_requests;
};

// Takes every address the program hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

void triggerTrayAction(const QString &text)
{
    std::unique_ptr<QMenu> menu(MenuBarController::shared().buildMenu());
    QAction *action = test::menuAction(menu.get(), text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    action->trigger();
}

QMessageBox *shownReport(const QString &text)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->informativeText().contains(text))
            return box;
    }
    return nullptr;
}

QPushButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

SettingsContainerView *shownSettings(HistoryPanel &panel)
{
    for (auto *settings : panel.findChildren<SettingsContainerView *>()) {
        if (settings->isVisible() && !settings->testAttribute(Qt::WA_TransparentForMouseEvents))
            return settings;
    }
    return nullptr;
}

} // namespace

// The program's own wiring in a development build, on a private X server and session bus, against
// a feed server of ours: the tray's "Check for Updates" reports the newer version and opens its
// link, "Visit Website…" and the About tab's rows open their addresses, and the licence notices
// raise the modal flag while they are up. One test: the wired services are process-wide.
TEST(UpdateLinksX11Test, TheTrayAndTheAboutTabReachTheFeedAndTheLinks)
{
    ASSERT_NE(test::testDisplay(), nullptr);
    FeedServer feed;
    ASSERT_TRUE(feed.listen());
    UrlCatcher urls;
    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    program.launch();
    const ExternalLinksConfiguration &links = ExternalLinksConfiguration::shared();
    using Link = ExternalLinksConfiguration::Link;

    // The tray's check reports the newer version; its button opens the release.
    triggerTrayAction(QStringLiteral("Check for Updates"));
    ASSERT_TRUE(test::waitUntil([&] { return shownReport(QStringLiteral("99.0.0")) != nullptr; }, 20000));
    ASSERT_EQ(feed.requests().size(), 1);
    EXPECT_EQ(feed.requests().at(0), QByteArray("GET /appcast.xml HTTP/1.1"));
    QMessageBox *report = shownReport(QStringLiteral("99.0.0"));
    QPushButton *view = buttonNamed(report, QStringLiteral("View Release"));
    ASSERT_NE(view, nullptr);
    view->click();
    EXPECT_EQ(urls.opened, QList<QUrl>({releaseLink}));
    ASSERT_TRUE(test::waitUntil([&] { return shownReport(QStringLiteral("99.0.0")) == nullptr; }));

    triggerTrayAction(QString::fromUtf8("Visit Website…"));
    ASSERT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(urls.opened.value(1), links.url(Link::Website));

    // The About tab, from the settings' category bar. A dialog taking the focus may close the
    // panel and its content: the tab is found afresh after each one.
    HistoryPanel &panel = HistoryPanel::shared();
    const auto aboutTab = [&]() -> AboutSettingsTab * {
        if (!shownSettings(panel)) {
            triggerTrayAction(QStringLiteral("Settings"));
            if (!test::waitUntil([&] { return panel.isVisible() && shownSettings(panel); }))
                return nullptr;
        }
        if (!qobject_cast<AboutSettingsTab *>(shownSettings(panel)->currentTab()))
            QTest::mouseClick(shownSettings(panel)->tab(SettingsCategory::about), Qt::LeftButton);
        test::waitUntil([&] {
            return shownSettings(panel) && qobject_cast<AboutSettingsTab *>(shownSettings(panel)->currentTab());
        });
        return shownSettings(panel) ? qobject_cast<AboutSettingsTab *>(shownSettings(panel)->currentTab()) : nullptr;
    };
    AboutSettingsTab *about = aboutTab();
    ASSERT_NE(about, nullptr);
    UpdatesSettingsSection *updates = about->updatesSection();
    EXPECT_TRUE(updates->checkBox()->isEnabled());
    EXPECT_TRUE(updates->checkButton()->isEnabled());

    QList<AboutLinkRow *> rows = about->linkRows();
    ASSERT_EQ(rows.size(), 6);
    urls.opened.clear();
    for (int row = 0; row < 5; ++row)
        QTest::mouseClick(rows[row], Qt::LeftButton);
    EXPECT_EQ(urls.opened, QList<QUrl>({links.url(Link::Website), links.url(Link::Contact), links.url(Link::Coffee),
                                        links.url(Link::Terms), links.url(Link::Privacy)}));

    // The licence notices: the modal flag is up while they are, and down again after.
    ClipboardManager &manager = ClipboardManager::shared();
    ASSERT_FALSE(manager.isModalPresented());
    bool flagWhileUp = false;
    QString licences;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        flagWhileUp = manager.isModalPresented();
        if (auto *text = dialog->findChild<QPlainTextEdit *>())
            licences = text->toPlainText();
        dialog->reject();
    });
    closer.start(20);
    QTest::mouseClick(rows[5], Qt::LeftButton);
    closer.stop();
    EXPECT_TRUE(flagWhileUp);
    EXPECT_FALSE(licences.isEmpty());
    EXPECT_FALSE(manager.isModalPresented());

    // The section's button checks again through the same manager.
    const auto checkButton = [&]() -> QPushButton * {
        AboutSettingsTab *tab = aboutTab();
        return tab ? tab->updatesSection()->checkButton() : nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return checkButton() && checkButton()->isEnabled(); }));
    QTest::mouseClick(checkButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return shownReport(QStringLiteral("99.0.0")) != nullptr; }, 20000));
    EXPECT_EQ(feed.requests().size(), 2);
    shownReport(QStringLiteral("99.0.0"))->reject();

    panel.closePanel(true);
}

#include "UpdateLinksX11Test.moc"
