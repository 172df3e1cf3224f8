/*
 * Builds the panel's content through a test support object, captures one text, selects it and
 * switches to the advanced presentation, then checks what the clipboard view holds as its
 * inspector. The item is selected first, since the inspector is expected to show that item's text
 * and its metadata rows.
 */
#include "app/AppKit/HistoryPanel.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Inspector/InspectorMetadataTable.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/QuickClipboardView.h"
#include "app/Views/RootContainerView.h"
#include "tests/support/PanelOnFakes.h"
#include "tests/support/Wait.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;

// The panel's content as the program builds it: the advanced presentation shows the inspector
// of the selected item, never the empty stand-in of an unset factory.
TEST(PanelInspectorContentTest, TheProgramsAdvancedPresentationShowsTheInspector)
{
    test::PanelOnFakes program;
    RootContainerView *root = program.root();
    ASSERT_NE(root, nullptr);
    QuickClipboardView *clipboard = program.clipboard();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_TRUE(test::PanelOnFakes::captureAndSelect(QStringLiteral("inspected")));
    AppSettings::shared().setClipboardPresentation(ClipboardPresentation::advanced);

    // The cast gives null both for no inspector and for a widget of another class; the object name
    // in the message helps tell them apart.
    auto *inspector = qobject_cast<ItemInspectorView *>(clipboard->inspector());
    ASSERT_NE(inspector, nullptr) << (clipboard->inspector() ? clipboard->inspector()->objectName().toStdString() : "");
    EXPECT_EQ(root->findChild<QWidget *>(QStringLiteral("inspectorStandIn")), nullptr);
    ASSERT_TRUE(inspector->item());
    EXPECT_EQ(inspector->item()->textContent(), QStringLiteral("inspected"));
    ASSERT_NE(inspector->metadataTable(), nullptr);
    EXPECT_EQ(inspector->metadataTable()->labelViews().first()->text(), QStringLiteral("Type"));

    // The settings are shared, so leaving them advanced would carry over into tests that run later
    // in this process.
    AppSettings::shared().setClipboardPresentation(ClipboardPresentation::simple);
}
