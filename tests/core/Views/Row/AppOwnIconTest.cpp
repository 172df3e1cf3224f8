#include "core/Views/Row/AppIconHelper.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace vanto;

// This program carries the application's own ":/AppIcon", which wins over the window icon.
TEST(AppIconHelper, OwnIconComesFromTheProgramsResource)
{
    QPixmap window(24, 24);
    window.fill(Qt::red);
    QGuiApplication::setWindowIcon(QIcon(window));
    const QImage own = AppIconHelper::currentAppIcon();
    EXPECT_EQ(own.size(), QSize(AppIconHelper::scalableSize, AppIconHelper::scalableSize));
    EXPECT_NE(own.pixelColor(128, 30), QColor(Qt::red));
}
