#include "core/Views/PopoverWindow.h"

#include "core/Views/ViewAppearance.h"

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vanto;

// Drawn on clear pixels, as a translucent window's would be: every pixel comes out opaque, the
// fill inside a hairline border, in the variant of its owner's appearance.
TEST(PopoverWindowTest, PaintsEveryPixelOpaqueInTheOwnersAppearance)
{
    QWidget owner;
    const DynamicColor fill(QColor(41, 45, 53, 200), QColor(255, 255, 255, 200));
    const DynamicColor border(QColor(255, 255, 255), QColor(0, 0, 0));
    auto *popover = new PopoverWindow(&owner, fill, border);
    auto *column = new QVBoxLayout(popover);
    column->addWidget(new QLabel(QStringLiteral("How memory is managed")));
    popover->resize(200, 80);
    for (const bool dark : {false, true}) {
        ViewAppearance::set(&owner, dark);
        QImage drawn(popover->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        popover->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QColor expectedFill = dark ? fill.dark : fill.bright;
        expectedFill.setAlpha(255);
        EXPECT_EQ(drawn.pixelColor(100, 3), expectedFill) << dark;
        EXPECT_EQ(drawn.pixelColor(190, 70), expectedFill) << dark;
        EXPECT_EQ(drawn.pixelColor(0, 40), dark ? border.dark : border.bright) << dark;
        EXPECT_EQ(drawn.pixelColor(199, 79), dark ? border.dark : border.bright) << dark;
    }
}
