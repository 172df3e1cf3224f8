#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/CapturePauseNotifier.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/MenuBarController.h"
#include "app/Models/AppSettings.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/QuickClipboardView.h"
#include "core/Preview/PreviewColorPalette.h"
#include "platform/session/DBusSingleInstance.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/platform/notifications/FakeNotificationService.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

std::optional<ClipboardItem> colourItem(const ClipboardManager &manager, const QString &hex)
{
    for (const ClipboardItem &item : manager.items()) {
        if (item.type() == ClipboardItemType::color && item.colorHex() == hex)
            return item;
    }
    return std::nullopt;
}

ItemInspectorView *inspectorIn(HistoryPanel &panel)
{
    auto *clipboard = panel.content() ? panel.content()->findChild<QuickClipboardView *>() : nullptr;
    return clipboard ? qobject_cast<ItemInspectorView *>(clipboard->inspector()) : nullptr;
}

} // namespace

// The program's own wiring on a private X server and session bus: the inspector's palette copies
// the colour it shows, in the notation chosen, to the clipboard other programs read, and the
// history keeps it.
TEST(InspectorPaletteX11Test, TheInspectorsPaletteCopiesTheChosenColour)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);

    DBusSingleInstance instance;
    ASSERT_TRUE(instance.claimOrForward(false));
    FakeNotificationService notifications;
    CapturePauseNotifier notifier(notifications);
    AppDelegate::Services services = AppDelegate::systemServices(&instance);
    services.capturePauseNotifier = [&]() -> CapturePauseNotifier & { return notifier; };
    services.exitApplication = [] {};
    services.arguments = {QStringLiteral("vanto")};
    ClipboardManager &manager = services.getClipboardManager();
    AppDelegate delegate(services);
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(manager.monitor().isStarted());

    {
        auto copied = display->copyWithXclip("#336699");
        ASSERT_TRUE(copied);
        ASSERT_TRUE(test::waitUntil([&] { return colourItem(manager, QStringLiteral("#336699")).has_value(); }, 10000));
    }
    const ClipboardItem colour = *colourItem(manager, QStringLiteral("#336699"));

    HistoryPanel &panel = HistoryPanel::shared();
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible(); }));
    QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(&panel);
    QTest::keyClick(keys, Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(AppSettings::shared().clipboardPresentation(), ClipboardPresentation::advanced);
    PreviewColorPalette *palette = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        ItemInspectorView *inspector = inspectorIn(panel);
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
    EXPECT_TRUE(test::waitUntil([&] { return colourItem(manager, hex).has_value(); }, 10000));

    // Quit as the tray menu does: everything is let go.
    delegate.quitConfirmation().presentConfirmation = [] { return QuitConfirmationController::Decision{true, false}; };
    {
        QMenu *menu = MenuBarController::shared().buildMenu();
        QAction *quit = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("Quit Nimbra Vanto"))
                quit = action;
        }
        ASSERT_TRUE(quit);
        quit->trigger();
    }
    EXPECT_FALSE(manager.monitor().isStarted());
    AppDelegate::releaseApplicationChildren();
}
