#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/MenuBarController.h"
#include "app/Models/AppSettings.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/Components/PaintedButton.h"
#include "app/Views/Inspector/InspectorMetadataTable.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/Inspector/ItemNotesEditorView.h"
#include "app/Views/QuickClipboardView.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTextBrowser>
#include <QProcess>
#include <QTest>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace vanto;

// The program's own wiring on a private X server and session bus: a copy offering text and
// HTML fills the inspector of the advanced presentation, and a note typed while another copy
// arrives is kept.
TEST(InspectorX11Test, TheAdvancedPresentationInspectsACopyAndKeepsATypedNote)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);

    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    program.launch();
    ClipboardManager &manager = program.manager();
    ASSERT_TRUE(manager.monitor().isStarted());

    const QString text = QStringLiteral("inspected copy");
    std::unique_ptr<QProcess> owner = display->startClient(
        qEnvironmentVariable("VANTO_OWNER_CLIENT"),
        {QStringLiteral("UTF8_STRING=") + text, QStringLiteral("text/html=<b>inspected</b> copy")});
    ASSERT_TRUE(owner);
    ASSERT_TRUE(owner->waitForReadyRead(30000)) << owner->readAllStandardError().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return program.listedText(text).has_value(); }, 10000));
    const ClipboardItem copied = *program.listedText(text);
    ASSERT_TRUE(copied.textFormats() && copied.textFormats()->html);

    HistoryPanel &panel = HistoryPanel::shared();
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible(); }));
    ASSERT_EQ(AppSettings::shared().clipboardPresentation(), ClipboardPresentation::simple);
    // Where Qt delivers a key to the panel: its focus widget, also before the window counts as active.
    QWidget *keys = panel.focusWidget() ? panel.focusWidget() : static_cast<QWidget *>(&panel);
    // A key that comes while the opening's list is on its way acts once the list is there.
    QTest::keyClick(keys, Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil(
        [] { return AppSettings::shared().clipboardPresentation() == ClipboardPresentation::advanced; }));
    ASSERT_TRUE(test::waitUntil([&] {
        ItemInspectorView *inspector = qobject_cast<ItemInspectorView *>(program.inspector());
        return inspector && inspector->item() && inspector->item()->id() == copied.id();
    }));

    ItemInspectorView *inspector = qobject_cast<ItemInspectorView *>(program.inspector());
    const QList<QLabel *> labels = inspector->metadataTable()->labelViews();
    const QList<ElidedLabel *> values = inspector->metadataTable()->valueViews();
    ASSERT_GE(labels.size(), 2);
    EXPECT_EQ(labels.at(0)->text(), QStringLiteral("Type"));
    EXPECT_EQ(values.at(0)->fullText(), copied.typeDisplayName());
    EXPECT_EQ(labels.at(1)->text(), QStringLiteral("Size"));
    EXPECT_FALSE(values.at(1)->fullText().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return inspector->preview()->content() != nullptr; }));
    QWidget *rendered = inspector->preview()->content();
    // The text preview renders the copy's richest form, here its HTML.
    auto *browser = rendered->findChild<QTextBrowser *>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return browser->toPlainText().contains(QStringLiteral("inspected")); }))
        << browser->toPlainText().toStdString();

    // A note is being typed when the next copy arrives: it is stored for the item it was typed for.
    ItemNotesEditorView *notes = inspector->notesEditor();
    notes->noteButton()->click();
    ASSERT_TRUE(notes->isEditing());
    notes->field()->setFocus();
    QTest::keyClicks(notes->field(), QStringLiteral("kept note"));
    ASSERT_EQ(notes->editText(), QStringLiteral("kept note"));
    {
        auto next = display->copyWithXclip("the next copy");
        ASSERT_TRUE(next);
        ASSERT_TRUE(test::waitUntil([&] { return program.listedText(QStringLiteral("the next copy")).has_value(); }, 10000));
    }
    ASSERT_TRUE(test::waitUntil([&] {
        const std::optional<ClipboardItem> stored = manager.store().item(copied.id());
        return stored && stored->userNotes() == QStringLiteral("kept note");
    }));
    owner.reset();

    // Quit as the tray menu does: everything is let go.
    ASSERT_TRUE(program.quitFromTray());
    EXPECT_FALSE(manager.monitor().isStarted());
}
