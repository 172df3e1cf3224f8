/*
 * Checks which files of a clipboard item are handed to the file manager, using a fake that stores
 * the requests. The world creates a few empty files in a temporary folder; a test names existing
 * or absent ones, wraps their URLs in an item and reveals it. The answer, the recorded requests
 * and the toast message together tell success, a silent refusal and a reported failure apart.
 */
#include "app/Services/history/FileReferenceActions.h"

#include "core/Models/FileReferenceCodec.h"
#include "core/Services/CaptureToastCenter.h"
#include "tests/support/FakeTime.h"
#include "tests/support/platform/filemanager/FakeFileManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

const QString noneAvailable =
    QStringLiteral("These files are missing or cannot be accessed. The clipboard was kept unchanged.");

ClipboardItem fileItem(ClipboardItemType type, const QList<QUrl> &files, bool hidden = false)
{
    // A file item carries the encoded list, other types the plain local path of the first URL. The
    // list must not be empty for those, since first() needs an element.
    const QString path = type == ClipboardItemType::file ? FileReferenceCodec::encode(files) : files.first().toLocalFile();
    return ClipboardItem(QUuid::createUuid(), type, std::nullopt, std::nullopt, QStringLiteral("hash"),
                         QDateTime::currentDateTimeUtc(), 1, false, std::nullopt, std::nullopt, std::nullopt, path,
                         std::nullopt, std::nullopt, hidden, std::nullopt);
}

struct RevealWorld {
    RevealWorld()
    {
        // Opening for writing creates each file empty; names outside this list, such as two.txt,
        // stay absent.
        for (const char *name : {"one.txt", "three.txt", "copied.png"}) {
            QFile file(dir.filePath(QString::fromUtf8(name)));
            file.open(QIODevice::WriteOnly);
        }
    }
    QUrl url(const char *name) const { return QUrl::fromLocalFile(dir.filePath(QString::fromUtf8(name))); }
    bool reveal(const ClipboardItem &item) { return FileReferenceActions::revealInFinder(item, fileManager, toasts); }

    QTemporaryDir dir;
    test::FakeTime time;
    // Built from the clock, so it must be declared after it.
    CaptureToastCenter toasts{time};
    FakeFileManager fileManager;
};

} // namespace

TEST(FileReferenceActionsTest, ShowsOnlyTheAvailableFilesInOneRequest)
{
    RevealWorld world;
    EXPECT_TRUE(world.reveal(fileItem(ClipboardItemType::file, {world.url("one.txt"), world.url("two.txt"), world.url("three.txt")})));
    ASSERT_EQ(world.fileManager.requests.size(), 1);
    // Three were listed and two.txt is absent: the rest arrive in one request, in the item's
    // order.
    EXPECT_EQ(world.fileManager.requests.first(), (QList<QUrl>{world.url("one.txt"), world.url("three.txt")}));
    EXPECT_FALSE(world.toasts.message());

    // An image copied from a file reveals that file.
    EXPECT_TRUE(world.reveal(fileItem(ClipboardItemType::image, {world.url("copied.png")})));
    EXPECT_EQ(world.fileManager.requests.last(), QList<QUrl>{world.url("copied.png")});
}

TEST(FileReferenceActionsTest, AHiddenItemAnswersFalseAndShowsNothing)
{
    RevealWorld world;
    // The file exists, so only the hidden flag can cause the refusal.
    EXPECT_FALSE(world.reveal(fileItem(ClipboardItemType::file, {world.url("one.txt")}, true)));
    EXPECT_TRUE(world.fileManager.requests.isEmpty());
    EXPECT_FALSE(world.toasts.message());
}

TEST(FileReferenceActionsTest, NoAvailableFileShowsTheToast)
{
    RevealWorld world;
    EXPECT_FALSE(world.reveal(fileItem(ClipboardItemType::file, {world.url("gone.txt"), world.url("missing.txt")})));
    EXPECT_TRUE(world.fileManager.requests.isEmpty());
    EXPECT_EQ(world.toasts.message(), noneAvailable);
}
