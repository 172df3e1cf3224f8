/*
 * Checks how an application's identifier is turned into an icon: the desktop entry is found in the
 * data folders, its icon name is resolved to a file, and the image is fitted to the drawn size and
 * cached. The fixture builds a temporary data folder and points the XDG variables at it before a
 * test creates its helper. Later tests change files between lookups to show what is remembered and
 * what makes the helper look again. The last test needs no folder and covers the program's own
 * icon.
 */
#include "core/Views/Row/AppIconHelper.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vanto;

namespace {

// A data folder of our own under XDG_DATA_DIRS, with desktop entries and icons.
class AppIconHelperTest : public ::testing::Test {
protected:
    // Both variables are replaced, so entries installed on the machine can't affect the results.
    // The "home" folder is never created and adds nothing. The three themed sizes differ in
    // colour, which shows the file an image came from.
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        previousDirs = qgetenv("XDG_DATA_DIRS");
        previousHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", data.filePath("home").toLocal8Bit());
        image(QStringLiteral("icons/hicolor/16x16/apps/org.example.Themed.png"), 16, Qt::red);
        image(QStringLiteral("icons/hicolor/32x32/apps/org.example.Themed.png"), 32, Qt::green);
        image(QStringLiteral("icons/hicolor/48x48/apps/org.example.Themed.png"), 48);
        image(QStringLiteral("images/absolute.png"), 20);
        image(QStringLiteral("pixmaps/legacy.png"), 32);
        QFile svg(data.filePath("icons/hicolor/scalable/apps/vector.svg"));
        // Opening a file for writing doesn't create its folders, so they have to exist first.
        QDir().mkpath(QFileInfo(svg).path());
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
        // The rectangle names no fill, so it is drawn in SVG's default black, which the case table
        // expects.
        svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)");
        svg.close();
        entry("org.example.Themed", "org.example.Themed");
        entry("org.example.Absolute", data.filePath("images/absolute.png"));
        entry("org.example.Legacy", "legacy.png");
        entry("org.example.Vector", "vector");
        entry("org.example.Missing", "no-such-icon");
        // Taken from icons/hicolor, this name with ".png" added would lead to images/absolute.png,
        // which exists. An image coming back would therefore show that the path was followed.
        entry("org.example.Escape", "../../images/absolute");
    }

    void TearDown() override
    {
        qputenv("XDG_DATA_DIRS", previousDirs);
        qputenv("XDG_DATA_HOME", previousHome);
    }

    // A failed ASSERT in this helper fails the test but only leaves the helper, and the caller
    // carries on.
    void image(const QString &relative, int side, QColor color = Qt::blue)
    {
        const QString path = data.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QImage square(side, side, QImage::Format_ARGB32);
        square.fill(color);
        ASSERT_TRUE(square.save(path));
    }

    // The identifier is the entry's file name without ".desktop". Writing an existing identifier
    // again replaces its content, which the tests use to change an entry.
    void entry(const QString &id, const QString &icon)
    {
        const QString path = data.filePath("applications/" + id + ".desktop");
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/false\nIcon=%2\n")
                       .arg(id, icon)
                       .toUtf8());
    }

    // Moves a folder's change time on, as a later change does, whatever the file system's clock.
    static void moveOn(const QString &folder)
    {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // utimensat takes the access time first, kept as it is, then the modification time. Files
        // added within one clock tick could leave the folder's time as it was, so 10 seconds are
        // added.
        const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 10, info.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    }

    // Each test gets its own fixture object and so a fresh folder, removed with it. Changes made
    // by one test don't reach the next.
    QTemporaryDir data;
    QByteArray previousDirs;
    QByteArray previousHome;
};

} // namespace

TEST_F(AppIconHelperTest, FindsThemeAbsoluteAndPixmapIconsAtTheSizeNearestTheDrawnOne)
{
    AppIconHelper helper;
    struct Case {
        const char *id;
        int drawnAt; // 0: no size asked for
        QSize size;
        QColor color; // which of the theme's files (16 red, 32 green, 48 blue)
    };
    // The file nearest in size is chosen, then scaled down if it is larger than asked. At 20 the
    // distances are 4 to the 16 file and 12 to the 32 one, so 16 wins and stays 16. At 24 both are
    // 8 away, so the 32 file is taken and reduced to 24. One helper serves all the cases, so an
    // image cached for one size must not be returned for another.
    const Case cases[] = {
        {"org.example.Themed", 0, QSize(48, 48), Qt::blue}, // the largest
        {"org.example.Themed", 16, QSize(16, 16), Qt::red},
        {"org.example.Themed", 12, QSize(12, 12), Qt::red}, // scaled down from the nearest
        {"org.example.Themed", 20, QSize(16, 16), Qt::red}, // never scaled up
        {"org.example.Themed", 24, QSize(24, 24), Qt::green}, // halfway: the larger
        {"org.example.Themed", 44, QSize(44, 44), Qt::blue},
        {"org.example.Themed", 96, QSize(48, 48), Qt::blue},
        {"org.example.Absolute", 0, QSize(20, 20), Qt::blue},
        {"org.example.Absolute", 12, QSize(12, 12), Qt::blue},
        {"org.example.Legacy", 0, QSize(32, 32), Qt::blue},
        {"org.example.Vector", 0, QSize(256, 256), Qt::black},
        {"org.example.Vector", 24, QSize(24, 24), Qt::black}, // drawn at the size asked
        {"org.example.Missing", 24, QSize(0, 0), {}},
        {"org.example.Escape", 0, QSize(0, 0), {}}, // a name never leaves the icon folders
        {"org.example.NotInstalled", 0, QSize(0, 0), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.drawnAt);
        const QImage icon = helper.icon(QString(c.id), c.drawnAt);
        EXPECT_EQ(icon.size(), c.size);
        if (!icon.isNull()) {
            EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.height() / 2), c.color);
        }
        // Only icons that were found count as cached; a miss is not reported here.
        EXPECT_EQ(helper.isCached(c.id), !icon.isNull());
    }
}

TEST_F(AppIconHelperTest, ReadsEachThemeFolderOnceAndRemembersAMissUntilTheEntryChanges)
{
    QHash<QString, int> reads;
    // The helper lists folders through this function, which counts each call and passes on the
    // real listing.
    AppIconHelper helper({data.path()}, [&reads](const QString &folder) {
        ++reads[folder];
        return AppIconHelper::listFolder(folder);
    });
    const char *ids[] = {"org.example.Themed", "org.example.Missing", "org.example.Vector", "org.example.Escape"};
    // Three rounds over four identifiers make twelve lookups, covering a hit, a missing icon, a
    // vector and a rejected name, and still each folder may be listed only once.
    for (int paint = 0; paint < 3; ++paint) {
        for (const char *id : ids)
            helper.icon(QString(id));
    }
    // Without this check the loop below would pass on an empty table.
    ASSERT_GT(reads.value(data.filePath("icons/hicolor")), 0);
    for (auto it = reads.cbegin(); it != reads.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();

    // The icon a missing one names arrives later: not looked for while the entry stays as it was,
    image(QStringLiteral("icons/hicolor/32x32/apps/no-such-icon.png"), 32);
    EXPECT_TRUE(helper.icon(QString("org.example.Missing")).isNull());
    // but an entry file that changed is read again.
    entry("org.example.Missing", "legacy");
    // The name without an extension finds pixmaps/legacy.png, just as "legacy.png" does.
    EXPECT_EQ(helper.icon(QString("org.example.Missing")).size(), QSize(32, 32));

    // An application installed since, with its icon in the theme: the folder that changed is read again.
    image(QStringLiteral("icons/hicolor/48x48/apps/org.example.New.png"), 48);
    entry("org.example.New", "org.example.New");
    // The times are moved on after both files are written, since adding a file sets the folder's
    // time again. The icon folder and the entry folder both gained a file.
    moveOn(data.filePath("icons/hicolor/48x48/apps"));
    moveOn(data.filePath("applications"));
    const int before = reads.value(data.filePath("icons/hicolor/48x48/apps"));
    EXPECT_EQ(helper.icon(QString("org.example.New")).size(), QSize(48, 48));
    EXPECT_EQ(reads.value(data.filePath("icons/hicolor/48x48/apps")), before + 1);
}

TEST_F(AppIconHelperTest, TrimsIdentifiersAndDropsTheCacheOfARemovedEntry)
{
    AppIconHelper helper;
    // No identifier and one of white space alone both give a null image.
    EXPECT_TRUE(helper.icon(std::nullopt).isNull());
    EXPECT_TRUE(helper.icon(QString(" \n\t")).isNull());

    EXPECT_FALSE(helper.icon(QString("  org.example.Themed\n")).isNull());
    // The cache goes by the trimmed identifier, so padded and plain spellings share an entry.
    EXPECT_TRUE(helper.isCached("org.example.Themed"));
    // Served from the cache: a changed icon file is not read again.
    QFile::remove(data.filePath("icons/hicolor/48x48/apps/org.example.Themed.png"));
    EXPECT_EQ(helper.icon(QString("org.example.Themed")).size(), QSize(48, 48));

    ASSERT_TRUE(QFile::remove(data.filePath("applications/org.example.Themed.desktop")));
    // The cached image would still be there, but the lookup notices that the entry file is gone
    // and drops it.
    EXPECT_TRUE(helper.icon(QString("org.example.Themed")).isNull());
    EXPECT_FALSE(helper.isCached("org.example.Themed"));

    // Installed again, it is looked up afresh.
    entry("org.example.Themed", "org.example.Themed");
    // The 48 file was deleted above, so 32 is now the largest. Getting 48 here would mean the old
    // image had survived.
    EXPECT_EQ(helper.icon(QString("org.example.Themed")).size(), QSize(32, 32));
}

TEST(AppIconHelper, OwnIconFallsBackToTheWindowIcon)
{
    // This test program carries neither ":/AppLogo.png" nor ":/AppIcon".
    const QIcon previous = QGuiApplication::windowIcon();
    // Cleared first, so the null result shows that there is no further fallback. The window icon
    // is shared by the whole program, which is why the previous one is put back at the end.
    QGuiApplication::setWindowIcon(QIcon());
    EXPECT_TRUE(AppIconHelper::currentAppIcon().isNull());
    QPixmap window(24, 24);
    window.fill(Qt::red);
    QGuiApplication::setWindowIcon(QIcon(window));
    const QImage own = AppIconHelper::currentAppIcon();
    EXPECT_EQ(own.size(), QSize(24, 24));
    EXPECT_EQ(own.pixelColor(3, 3), QColor(Qt::red));
    QGuiApplication::setWindowIcon(previous);
}
