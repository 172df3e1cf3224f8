/*
 * Checks how files are shown to the user: by a D-Bus call to a file manager, or by opening a
 * folder when none answers. A fake service records the calls that arrive, and Opened records the
 * folders passed to the fallback. showItemsFinished carries true for the first path and false for
 * the second. The first test claims the service name and releases it at its end, so the next one
 * finds no owner.
 */
#include "platform/filemanager/FreedesktopFileManager.h"

#include "tests/support/BusPeer.h"
#include "tests/support/Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vanto;
using test::BusPeer;

namespace {

// A file manager on the bus: records every ShowItems call.
class FakeFileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public slots:
    // QtDBus picks the slot by its name and argument types, so changing either would leave the
    // call unanswered by this object.
    void ShowItems(const QStringList &uris, const QString &startupId) { calls.append({uris, startupId}); }

public:
    QList<QPair<QStringList, QString>> calls;
};

// The function from open() captures this object, so an Opened has to outlive the manager using it;
// the tests declare it first.
struct Opened {
    QList<QUrl> folders;
    FreedesktopFileManager::OpenFolder open()
    {
        return [this](const QUrl &folder) {
            folders.append(folder);
            return true;
        };
    }
};

// The web address must be filtered out. The space and the # check the encoding: a bare # would
// start a fragment and cut the path short.
const QList<QUrl> files = {QUrl::fromLocalFile(QStringLiteral("/tmp/a folder/one.txt")),
                           QUrl(QStringLiteral("https://example.org/not-a-file")),
                           QUrl::fromLocalFile(QStringLiteral("/srv/two #2.png"))};

} // namespace

TEST(FreedesktopFileManagerTest, AsksTheFileManagerOnceWithTheLocalFilesAsUris)
{
    BusPeer server(QStringLiteral("file-manager"));
    FakeFileManagerService service;
    // The object is registered before the name is claimed, so whoever sees the name can already
    // reach it.
    server.connection().registerObject(FreedesktopFileManager::objectPath, &service, QDBusConnection::ExportAllSlots);
    ASSERT_TRUE(server.claim(FreedesktopFileManager::serviceName));

    Opened opened;
    FreedesktopFileManager manager(QDBusConnection::sessionBus(), opened.open());
    QSignalSpy finished(&manager, &FreedesktopFileManager::showItemsFinished);
    manager.showItems(files);
    // The reply arrives asynchronously, so the result has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }));

    EXPECT_TRUE(finished.first().first().toBool());
    ASSERT_EQ(service.calls.size(), 1);
    EXPECT_EQ(service.calls.first().first,
              (QStringList{QStringLiteral("file:///tmp/a%20folder/one.txt"), QStringLiteral("file:///srv/two%20%232.png")}));
    EXPECT_EQ(service.calls.first().second, QString());
    EXPECT_TRUE(opened.folders.isEmpty());
    server.release(FreedesktopFileManager::serviceName);
}

TEST(FreedesktopFileManagerTest, WithoutAFileManagerOpensTheFirstFilesFolder)
{
    Opened opened;
    FreedesktopFileManager manager(QDBusConnection::sessionBus(), opened.open());
    QSignalSpy finished(&manager, &FreedesktopFileManager::showItemsFinished);
    manager.showItems(files);
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }));

    EXPECT_FALSE(finished.first().first().toBool());
    // Only the folder of the first file opens; /srv, from the last one, does not.
    EXPECT_EQ(opened.folders, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a folder"))});
}

TEST(FreedesktopFileManagerTest, NothingLocalToShowDoesNothing)
{
    Opened opened;
    // No connection was ever made under this name, so the manager gets a disconnected bus.
    FreedesktopFileManager manager(QDBusConnection(QStringLiteral("not-connected")), opened.open());
    QSignalSpy finished(&manager, &FreedesktopFileManager::showItemsFinished);
    manager.showItems({QUrl(QStringLiteral("https://example.org/a"))});
    manager.showItems({});
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(opened.folders.isEmpty());

    // Without a bus at all, the folder opens at once.
    manager.showItems({QUrl::fromLocalFile(QStringLiteral("/var/log/x.log"))});
    // Checked without waiting, since the fallback has to run within the call itself.
    EXPECT_EQ(opened.folders, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/var/log"))});
}

#include "FreedesktopFileManagerTest.moc"
