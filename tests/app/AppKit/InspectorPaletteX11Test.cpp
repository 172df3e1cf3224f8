#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/MenuBarController.h"
#include "app/Models/AppSettings.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/QuickClipboardView.h"
#include "core/Preview/PreviewColorPalette.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// Matches the colour item of `hex`.
std::function<bool(const ClipboardItem &)> colourOf(const QString &hex)
{
    return [hex](const ClipboardItem &item) { return item.type() == ClipboardItemType::color && item.colorHex() == hex; };
}

} // namespace

// The program's own wiring on a private X server and session bus: the inspector's palette copies
// the colour it shows, in the notation chosen, to the clipboard other programs read, and the
// history keeps it.
TEST(InspectorPaletteX11Test, TheInspectorsPaletteCopiesTheChosenColour)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);

    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    program.launch();
    ClipboardManager &manager = program.manager();
    ASSERT_TRUE(manager.monitor().isStarted());

    {
        auto copied = display->copyWithXclip("#336699");
        ASSERT_TRUE(copied);
        ASSERT_TRUE(test::waitUntil([&] { return program.listedItem(colourOf(QStringLiteral("#336699"))).has_value(); }, 10000));
    }
    const ClipboardItem colour = *program.listedItem(colourOf(QStringLiteral("#336699")));

    HistoryPanel &panel = HistoryPanel::shared();
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible(); }));
    // Where Qt delivers a key to the panel: its focus widget, also before the window counts as active.
    QWidget *keys = panel.focusWidget() ? panel.focusWidget() : static_cast<QWidget *>(&panel);
    // A key that comes while the opening's list is on its way acts once the list is there.
    QTest::keyClick(keys, Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil(
        [] { return AppSettings::shared().clipboardPresentation() == ClipboardPresentation::advanced; }));
    PreviewColorPalette *palette = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        ItemInspectorView *inspector = qobject_cast<ItemInspectorView *>(program.inspector());
        palette = inspector && inspector->item() && inspector->item()->id() == colour.id()
            ? qobject_cast<PreviewColorPalette *>(inspector->preview()->content())
            : nullptr;
        return palette && palette->isVisible();
    }));

    palette->setSelectedColor(PreviewColor(0.0, 0.5, 0.5, 1.0));
    palette->setFormat(PreviewColorFormat::rgb);
    const QString rgb = palette->selectedColor().value(PreviewColorFormat::rgb);
    const QString hex = palette->selectedColor().value(PreviewColorFormat::hex);
    ASSERT_NE(palette->copyButton(), nullptr);
    ASSERT_TRUE(palette->copyButton()->isEnabled());
    palette->copyButton()->click();

    EXPECT_TRUE(test::waitUntil([&] { return display->readClipboard() == rgb.toUtf8(); }, 10000))
        << display->readClipboard().value_or("(nothing)").toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return program.listedItem(colourOf(hex)).has_value(); }, 10000));

    // Quit as the tray menu does: everything is let go.
    ASSERT_TRUE(program.quitFromTray());
    EXPECT_FALSE(manager.monitor().isStarted());
}
