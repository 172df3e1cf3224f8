#include "core/Views/Row/AppIconHelper.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// A data folder of our own under XDG_DATA_DIRS, with desktop entries and icons.
class AppIconHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        previousDirs = qgetenv("XDG_DATA_DIRS");
        previousHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_DIRS", data.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", data.filePath("home").toLocal8Bit());
        image(QStringLiteral("icons/hicolor/16x16/apps/org.example.Themed.png"), 16);
        image(QStringLiteral("icons/hicolor/48x48/apps/org.example.Themed.png"), 48);
        image(QStringLiteral("images/absolute.png"), 20);
        image(QStringLiteral("pixmaps/legacy.png"), 32);
        QFile svg(data.filePath("icons/hicolor/scalable/apps/vector.svg"));
        QDir().mkpath(QFileInfo(svg).path());
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
        svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)");
        svg.close();
        entry("org.example.Themed", "org.example.Themed");
        entry("org.example.Absolute", data.filePath("images/absolute.png"));
        entry("org.example.Legacy", "legacy.png");
        entry("org.example.Vector", "vector");
        entry("org.example.Missing", "no-such-icon");
        entry("org.example.Escape", "../../images/absolute");
    }

    void TearDown() override
    {
        qputenv("XDG_DATA_DIRS", previousDirs);
        qputenv("XDG_DATA_HOME", previousHome);
    }

    void image(const QString &relative, int side)
    {
        const QString path = data.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QImage square(side, side, QImage::Format_ARGB32);
        square.fill(Qt::blue);
        ASSERT_TRUE(square.save(path));
    }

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

    QTemporaryDir data;
    QByteArray previousDirs;
    QByteArray previousHome;
};

} // namespace

TEST_F(AppIconHelperTest, FindsThemeAbsoluteAndPixmapIcons)
{
    AppIconHelper helper;
    struct Case {
        const char *id;
        QSize size;
    };
    const Case cases[] = {
        {"org.example.Themed", QSize(48, 48)}, // the largest of the theme's sizes
        {"org.example.Absolute", QSize(20, 20)},
        {"org.example.Legacy", QSize(32, 32)},
        {"org.example.Vector", QSize(256, 256)},
        {"org.example.Missing", QSize(0, 0)},
        {"org.example.Escape", QSize(0, 0)}, // a name never leaves the icon folders
        {"org.example.NotInstalled", QSize(0, 0)},
    };
    for (const Case &c : cases) {
        const QImage icon = helper.icon(QString(c.id));
        EXPECT_EQ(icon.size(), c.size) << c.id;
        EXPECT_EQ(helper.isCached(c.id), !icon.isNull()) << c.id;
    }
}

TEST_F(AppIconHelperTest, TrimsIdentifiersAndDropsTheCacheOfARemovedEntry)
{
    AppIconHelper helper;
    EXPECT_TRUE(helper.icon(std::nullopt).isNull());
    EXPECT_TRUE(helper.icon(QString(" \n\t")).isNull());

    EXPECT_FALSE(helper.icon(QString("  org.example.Themed\n")).isNull());
    EXPECT_TRUE(helper.isCached("org.example.Themed"));
    // Served from the cache: a changed icon file is not read again.
    QFile::remove(data.filePath("icons/hicolor/48x48/apps/org.example.Themed.png"));
    EXPECT_EQ(helper.icon(QString("org.example.Themed")).size(), QSize(48, 48));

    ASSERT_TRUE(QFile::remove(data.filePath("applications/org.example.Themed.desktop")));
    EXPECT_TRUE(helper.icon(QString("org.example.Themed")).isNull());
    EXPECT_FALSE(helper.isCached("org.example.Themed"));

    // Installed again, it is looked up afresh.
    entry("org.example.Themed", "org.example.Themed");
    EXPECT_EQ(helper.icon(QString("org.example.Themed")).size(), QSize(16, 16));
}

TEST(AppIconHelper, OwnIconFallsBackToTheWindowIcon)
{
    // This test program carries neither ":/AppLogo.png" nor ":/AppIcon".
    const QIcon previous = QGuiApplication::windowIcon();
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
