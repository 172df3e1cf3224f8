/*
 * Exercises the preview's link, image and name widgets without showing them on screen. The link
 * view and the name label are read through their accessors and size hints, while the image view is
 * painted into a QImage and compared with the picture of an empty view. Fixed colours and a
 * variable size offset come from styleAt, the pictures from rendered.
 */
#include "core/Preview/PreviewImageView.h"
#include "core/Preview/PreviewLinkView.h"
#include "core/Preview/PreviewNameLabel.h"

#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

PreviewStyle styleAt(double scale)
{
    // Only the last value varies; it is the number of points the link view adds to its font sizes,
    // so 4 makes the 12 point address 16.
    return PreviewStyle{Qt::darkGray, Qt::white, Qt::gray, Qt::black, Qt::blue, scale};
}

QImage rendered(QWidget &view)
{
    // DrawChildren leaves out the widget's background, and the transparent fill keeps what the
    // view does not paint at alpha 0, which the comparison of cell alphas relies on.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(PreviewLinkView, HostLineOnlyForAWebAddressAndSizesFollowTheOffset)
{
    struct Case {
        const char *address;
        const char *host; // nullptr: no host line
        double scale;
    };
    for (const Case &c : {Case{" https://example.org/page ", "example.org", 4}, Case{"not a web address", nullptr, 0},
                          Case{"ftp://files.example.org", nullptr, 4}}) {
        SCOPED_TRACE(c.address);
        PreviewLinkView view(QString::fromUtf8(c.address), "Open in your default browser", styleAt(c.scale));
        EXPECT_FALSE(view.symbolLabel()->pixmap().isNull());
        EXPECT_DOUBLE_EQ(view.symbolLabel()->font().pointSizeF(), 30 + c.scale);
        // The address exactly as stored, and the hint, always.
        EXPECT_EQ(view.addressView()->toPlainText(), QString::fromUtf8(c.address));
        EXPECT_DOUBLE_EQ(view.addressView()->font().pointSizeF(), 12 + c.scale);
        EXPECT_TRUE(view.addressView()->isReadOnly());
        EXPECT_EQ(view.hintLabel()->text(), "Open in your default browser");
        EXPECT_DOUBLE_EQ(view.hintLabel()->font().pointSizeF(), 11 + c.scale);
        if (!c.host) {
            EXPECT_EQ(view.hostLabel(), nullptr);
            continue;
        }
        ASSERT_NE(view.hostLabel(), nullptr);
        EXPECT_EQ(view.hostLabel()->text(), c.host);
        EXPECT_DOUBLE_EQ(view.hostLabel()->font().pointSizeF(), 14 + c.scale);
        EXPECT_EQ(view.hostLabel()->font().weight(), QFont::DemiBold);
    }
}

TEST(PreviewImageView, FitsTheImageInsideThePaddingOverTheCheckerboard)
{
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    PreviewImageView view(wide);
    // 6 points in from every side, the aspect ratio kept, centred.
    EXPECT_EQ(view.imageRect(QSizeF(112, 212)), QRectF(6, 81, 100, 50));
    // A width of 12 is used up by the padding on both sides, which leaves an empty rectangle.
    EXPECT_EQ(view.imageRect(QSizeF(12, 40)), QRectF());

    // A fully transparent image shows only the checkerboard.
    QImage clear(64, 64, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    PreviewImageView empty;
    PreviewImageView transparent(clear);
    empty.resize(80, 80);
    transparent.resize(80, 80);
    const QImage board = rendered(empty);
    EXPECT_EQ(rendered(transparent), board);
    // Cell (0, 1) is filled and cell (0, 0) is not.
    EXPECT_GT(board.pixelColor(12, 4).alphaF(), board.pixelColor(4, 4).alphaF());
    // The same size as the board, so that a difference comes from the pixels and not from the
    // dimensions.
    view.resize(80, 80);
    EXPECT_NE(rendered(view), board);
}

// A name breaks anywhere to fit its width; with a line limit the last line leaves out the middle
// of what remains and keeps the end; its least width is a few characters, not the name's.
TEST(PreviewNameLabel, BreaksAnywhereWithinItsLineLimit)
{
    const QString unbroken = QStringLiteral("a-name-without-any-space-that-runs-far-past-its-column.txt");
    const QString words = QStringLiteral("short words wrap between them");
    struct Case {
        QString name;
        int maximumLines;
        bool whole; // every character shown
    };
    for (const Case &c : {Case{unbroken, 0, true}, Case{unbroken, 2, false}, Case{words, 0, true},
                          Case{QStringLiteral("short.txt"), 2, true}}) {
        SCOPED_TRACE(c.name.toStdString());
        PreviewNameLabel label(c.maximumLines);
        label.setText(c.name);
        const int width = 120;
        EXPECT_LT(label.minimumSizeHint().width(), width);
        const QStringList lines = label.linesFor(width);
        ASSERT_FALSE(lines.isEmpty());
        if (c.maximumLines > 0)
            EXPECT_LE(lines.size(), c.maximumLines);
        for (const QString &line : lines)
            EXPECT_LE(label.fontMetrics().horizontalAdvance(line), width) << line.toStdString();
        EXPECT_EQ(label.heightForWidth(width), int(lines.size()) * label.fontMetrics().lineSpacing());
        if (c.whole) {
            // A break at a space drops the space, so lines of spaced words are joined with one; a
            // name without spaces is cut between characters and joins with nothing.
            EXPECT_EQ(lines.join(c.name.contains(QLatin1Char(' ')) ? QStringLiteral(" ") : QString()), c.name);
        } else {
            EXPECT_TRUE(lines.last().contains(QStringLiteral("…")));
            EXPECT_TRUE(lines.last().endsWith(QStringLiteral(".txt")));
            // The first of the two lines is still an uncut beginning of the name; only the last
            // one is shortened.
            EXPECT_TRUE(c.name.startsWith(lines.first()));
        }
    }
}
