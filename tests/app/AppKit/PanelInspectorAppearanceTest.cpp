#include "app/AppKit/HistoryPanel.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Inspector/InspectorMetadataTable.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/QuickClipboardView.h"
#include "app/Views/RootContainerView.h"
#include "core/Preview/PreviewTextView.h"
#include "tests/support/PanelOnFakes.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QImage>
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
