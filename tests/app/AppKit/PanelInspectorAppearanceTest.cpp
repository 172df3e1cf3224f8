#include "app/AppKit/HistoryPanel.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/capture/CapturedClipboardPayload.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Components/WindowTitleBarView.h"
#include "app/Views/Inspector/InspectorMetadataTable.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/Inspector/ItemPreviewView.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/QuickClipboardView.h"
#include "app/Views/RootContainerView.h"
#include "core/Preview/PreviewImageView.h"
#include "core/Preview/PreviewTextView.h"
#include "tests/support/PanelOnFakes.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;

namespace {

// How many pixels of a grab are light and how many dark.
std::pair<int, int> lightAndDark(const QImage &shot)
{
    int light = 0;
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const int lightness = shot.pixelColor(x, y).lightness();
            light += lightness > 180;
            dark += lightness < 90;
        }
    return {light, dark};
}

// The panel's title bar over its inspector, open in the advanced layout on the selected image
// item, once the inspector shows the image and stands still; null when it never did. The list
// is left out: its row tells the item's age.
QImage panelShot(test::PanelOnFakes &program)
{
    // Opened as the user opens it: the session's access shows the content.
    program.panel().showPanel(false);
    const auto shot = [&]() -> QImage {
        QuickClipboardView *clipboard = program.clipboard();
        auto *inspector = clipboard ? qobject_cast<ItemInspectorView *>(clipboard->inspector()) : nullptr;
        auto *image = inspector && inspector->preview() ? inspector->preview()->findChild<PreviewImageView *>() : nullptr;
        if (!program.panel().isVisible() || !image || !image->isVisible())
            return {};
        QWidget *title = program.root()->titleBar();
        const QImage top = title->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage column = inspector->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage both(std::max(top.width(), column.width()), top.height() + column.height(), QImage::Format_RGB32);
        both.fill(Qt::black);
        QPainter painter(&both);
        painter.drawImage(0, 0, top);
        painter.drawImage(0, top.height(), column);
        return both;
    };
    QImage last;
    const bool still = test::waitUntil([&] {
        const QImage now = shot();
        const bool same = !now.isNull() && now == last;
        last = now;
        return same;
    }, 20000);
    return still ? last : QImage();
}

// How many pixels of two shots differ by more than antialiasing does; all when the sizes differ.
qsizetype differingPixels(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size())
        return std::max<qsizetype>(1, qsizetype(a.width()) * a.height());
    qsizetype count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            count += std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8
                || std::abs(qBlue(p) - qBlue(q)) > 8;
        }
    return count;
}

} // namespace

// The open inspector follows a theme chosen while it shows an item: its text preview reads
// light on dark in Dark and dark on light in Light, and its column takes no light band.
TEST(PanelInspectorAppearanceTest, TheOpenInspectorFollowsTheTheme)
{
    test::PanelOnFakes::configureServices(test::PanelOnFakes::Appearance::qtPalette);
    AppSettings::shared().setThemeAppearance(QStringLiteral("light"));
    test::PanelOnFakes program(test::PanelOnFakes::Appearance::qtPalette);
    RootContainerView *root = program.root();
    ASSERT_NE(root, nullptr);
    QuickClipboardView *clipboard = program.clipboard();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_TRUE(test::PanelOnFakes::captureAndSelect(QString(6, u'M')));
    AppSettings::shared().setClipboardPresentation(ClipboardPresentation::advanced);
    auto *inspector = qobject_cast<ItemInspectorView *>(clipboard->inspector());
    ASSERT_NE(inspector, nullptr);
    program.panel().resize(900, 700);
    program.panel().show();

    // The preview's text area, and the column under the details, where nothing else is drawn;
    // grabbed as the list's view draws them, over its own background.
    const auto grabbed = [&](QWidget *widget, QRect rect) {
        return clipboard->grab(QRect(widget->mapTo(clipboard, rect.topLeft()), rect.size())).toImage();
    };
    const auto previewText = [&] {
        auto *text = inspector->findChild<PreviewTextView *>();
        QWidget *area = text ? text->textBrowser()->viewport() : inspector;
        return grabbed(area, QRect(0, 0, area->width(), std::min(area->height(), 60)));
    };
    const auto columnBelowDetails = [&] {
        QWidget *table = inspector->metadataTable();
        return grabbed(table, QRect(0, table->height() + 4, table->width(), 30));
    };
    struct Step {
        const char *theme;
        bool dark;
    };
    for (const Step step : {Step{"dark", true}, Step{"light", false}, Step{"dark", true}}) {
        SCOPED_TRACE(step.theme);
        AppSettings::shared().setThemeAppearance(QString::fromLatin1(step.theme));
        // Text: the ink is the lesser part of the text area, of the other lightness than the ground.
        EXPECT_TRUE(test::waitUntil([&] {
            const auto [light, dark] = lightAndDark(previewText());
            return step.dark ? light > 20 && dark > light : dark > 20 && light > dark;
        }));
        EXPECT_TRUE(test::waitUntil([&] {
            const auto [light, dark] = lightAndDark(columnBelowDetails());
            return step.dark ? light == 0 : dark == 0;
        }));
    }

    AppSettings::shared().setClipboardPresentation(ClipboardPresentation::simple);
}

// Light, then Dark, then Light again with the panel open on an image item: at each turn its
// title bar and inspector look as in a panel freshly opened in that theme, with nothing kept
// from the theme before.
TEST(PanelInspectorAppearanceTest, ATurnThroughTheThemesLeavesNothingBehind)
{
    test::PanelOnFakes::configureServices(test::PanelOnFakes::Appearance::qtPalette);
    AppSettings &settings = AppSettings::shared();
    settings.setClipboardPresentation(ClipboardPresentation::advanced);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(0x11, 0x88, 0xff));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "png"));
    ClipboardManager &manager = ClipboardManager::shared();
    const qsizetype before = manager.items().size();
    CapturedClipboardPayload copied;
    copied.content = CapturedClipboardPayload::Image{png, std::nullopt};
    manager.handleCapturedPayload(copied);
    ASSERT_TRUE(test::waitUntil([&] { return manager.items().size() == before + 1; }));
    manager.setSelectedIndex(0);

    // Each theme's fresh start, a panel built after the application's palette turned.
    const auto setTheme = [&](const char *theme, bool dark) {
        settings.setThemeAppearance(QString::fromLatin1(theme));
        return test::waitUntil([&] { return (qApp->palette().color(QPalette::Window).lightness() < 128) == dark; });
    };
    QImage fresh[2];
    for (const bool dark : {false, true}) {
        ASSERT_TRUE(setTheme(dark ? "dark" : "light", dark));
        test::PanelOnFakes program(test::PanelOnFakes::Appearance::qtPalette);
        fresh[dark] = panelShot(program);
        ASSERT_FALSE(fresh[dark].isNull());
    }

    ASSERT_TRUE(setTheme("light", false));
    test::PanelOnFakes program(test::PanelOnFakes::Appearance::qtPalette);
    ASSERT_FALSE(panelShot(program).isNull());
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ASSERT_TRUE(setTheme(dark ? "dark" : "light", dark));
        qsizetype differing = 0;
        EXPECT_TRUE(test::waitUntil([&] { return (differing = differingPixels(panelShot(program), fresh[dark])) == 0; },
                                     20000))
            << differing << " pixels differ from a fresh start";
    }

    settings.setClipboardPresentation(ClipboardPresentation::simple);
}
