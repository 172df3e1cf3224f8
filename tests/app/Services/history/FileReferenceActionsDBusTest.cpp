/*
 * Sends a reveal request over a real D-Bus connection to a recording service in the same process.
 * The service takes the file manager's bus name, the action runs on an item that lists one absent
 * and one existing file, and the test compares the URIs that arrived.
 */
#include "app/Services/history/FileReferenceActions.h"

#include "core/Models/FileReferenceCodec.h"
#include "core/Services/CaptureToastCenter.h"
#include "platform/filemanager/FreedesktopFileManager.h"
#include "tests/support/BusPeer.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// A file manager on the private bus that records what it is asked to show.
class RecordingFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public slots:
    // Exported under its own name and argument types, so the unused second string must stay for a
    // two-argument call to match. Each call adds one entry, which tells one call with several
    // files from several calls.
    void ShowItems(const QStringList &uris, const QString &) { calls.append(uris); }

public:
    QList<QStringList> calls;
};

} // namespace

TEST(FileReferenceActionsDBusTest, RevealsTheAvailableFilesInOneCallToTheFileManager)
{
    test::BusPeer server(QStringLiteral("file-manager"));
    RecordingFileManager service;
    // Registered before the name is claimed, so whoever sees the name already finds the object
    // behind it.
    server.connection().registerObject(FreedesktopFileManager::objectPath, &service, QDBusConnection::ExportAllSlots);
    ASSERT_TRUE(server.claim(FreedesktopFileManager::serviceName));

    QTemporaryDir dir;
    const QUrl present = QUrl::fromLocalFile(dir.filePath(QStringLiteral("present.txt")));
    // Never created, and put first in the item, so simply taking the first entry would not pass.
    const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.txt")));
    QFile file(present.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const ClipboardItem item(QUuid::createUuid(), ClipboardItemType::file, std::nullopt, std::nullopt,
                             QStringLiteral("hash"), QDateTime::currentDateTimeUtc(), 1, false, std::nullopt,
                             std::nullopt, std::nullopt, FileReferenceCodec::encode({missing, present}), std::nullopt,
                             std::nullopt, false, std::nullopt);

    test::FakeTime time;
    CaptureToastCenter toasts(time);
    FreedesktopFileManager fileManager(QDBusConnection::sessionBus(), [](const QUrl &) { return true; });
    EXPECT_TRUE(FileReferenceActions::revealInFinder(item, fileManager, toasts));
    // The slot runs from this thread's event loop, so the test serves events until the call
    // arrives.
    ASSERT_TRUE(test::waitUntil([&] { return !service.calls.isEmpty(); }));
    EXPECT_EQ(service.calls, QList<QStringList>{{QString::fromUtf8(present.toEncoded())}});
    EXPECT_FALSE(toasts.message());
    server.release(FreedesktopFileManager::serviceName);
}

#include "FileReferenceActionsDBusTest.moc"
