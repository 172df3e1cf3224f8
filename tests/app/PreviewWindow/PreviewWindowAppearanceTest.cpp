/*
 * Checks that an editor already open in the preview window takes on a new theme and text size
 * instead of being replaced. The fixture builds a controller over the harness's manager; the test
 * stores an item, presents it, writes the settings through choose() and polls follows() until
 * colours and fonts match. The text editor goes first and leaves the settings at dark and Normal,
 * and the image editor's first check relies on that.
 */
#include "app/PreviewWindow/PreviewWindowController.h"

#include "app/Views/DesignTokens.h"
#include "app/Views/Preview/PreviewWindowContent.h"
#include "core/TextEditor/CodeEditorView.h"
#include "core/TextEditor/CodeTextView.h"
#include "core/ImageEditor/ImageEditorSession.h"
#include "core/ImageEditor/ImageEditorView.h"
#include "core/TextEditor/TextEditorSession.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

// The size is given in UTF-8 bytes, not characters, so an "é" would add two; hash and size both
// come from the same text.
ClipboardItem appearanceTextItem(const QString &text)
{
    return ClipboardItem(QUuid::createUuid(), ClipboardItemType::text, text, std::nullopt,
                         ClipboardItem::computeTextHash(text), QDateTime::currentDateTimeUtc(), text.toUtf8().size(),
                         false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         false, std::nullopt);
}

// Carries only the image's ID, hash and size; the bytes go to the store as a separate argument.
ClipboardItem appearanceImageItem(const QByteArray &png)
{
    return ClipboardItem(QUuid::createUuid(), ClipboardItemType::image, std::nullopt, QStringLiteral("image-1"),
                         ClipboardItem::computeImageHash(png), QDateTime::currentDateTimeUtc(), png.size(), false,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                         std::nullopt);
}

struct PreviewWindowAppearanceTest : ::testing::Test {
    // Declared before the window, which is built on this harness's manager and so must be
    // destroyed first.
    CoordinatorHarness h;
    std::unique_ptr<PreviewWindowController> window;

    void SetUp() override
    {
        h.manager->previewAccess = [] { return true; };
        PreviewWindowController::Services services;
        // One fixed screen, so that the frames handed to the controller do not depend on the
        // machine's display.
        services.screenFrames = [] { return QList<QRectF>{QRectF(0, 0, 1440, 900)}; };
        window = std::make_unique<PreviewWindowController>(*h.manager, services);
    }

    void TearDown() override
    {
        window.reset();
        h.settle();
    }

    // Two separate writes: in between, an editor can show the new theme at the old size, so
    // callers wait for both together.
    void choose(const char *theme, const char *size)
    {
        h.settings->setThemeAppearance(QString::fromLatin1(theme));
        h.settings->setFontSizeScale(QString::fromLatin1(size));
    }

    // What the user sees of the text editor: its text colour, background and text size.
    static bool follows(CodeEditorView *editor, bool dark, double scale)
    {
        // The scale is added in points to two different bases: Large (2) gives 15 in the text area
        // and 14 on the editor around it.
        const CodeTextView *area = editor->textArea();
        return area->palette().color(QPalette::Text) == DesignTokens::hudPrimaryText().resolved(dark)
            && area->palette().color(QPalette::Base) == DesignTokens::hudSurface().resolved(dark)
            && editor->palette().color(QPalette::Window) == DesignTokens::hudSurface().resolved(dark)
            && area->font().pointSizeF() == 13 + scale && editor->font().pointSizeF() == 12 + scale;
    }

    // There is no inner text area here, so the widget's own palette and font decide; Huge (4)
    // gives 12 + 4 = 16 points.
    static bool follows(ImageEditorView *editor, bool dark, double scale)
    {
        return editor->palette().color(QPalette::Window) == DesignTokens::hudSurface().resolved(dark)
            && editor->palette().color(QPalette::WindowText) == DesignTokens::hudPrimaryText().resolved(dark)
            && editor->font().pointSizeF() == 12 + scale;
    }
};

} // namespace

// A theme or text size chosen while an editor is open reaches that editor at once, not the next
// one opened.
TEST_F(PreviewWindowAppearanceTest, OpenEditorsFollowTheThemeAndTheTextSize)
{
    choose("light", "Normal");
    const ClipboardItem text = h.store->saveOrUpdate(appearanceTextItem(QStringLiteral("{\"a\": 1}")), std::nullopt).value();
    window->present(text.id());
    auto *editor = qobject_cast<CodeEditorView *>(window->content()->view());
    ASSERT_TRUE(editor);
    // Checked without waiting: the editor must open with the settings chosen before present().
    ASSERT_TRUE(follows(editor, false, 0));

    struct Step {
        const char *theme;
        const char *size;
        bool dark;
        double scale;
    };
    // Each step changes theme and size together, and the last returns to Normal, so a scale added
    // on top of the previous one would show.
    const Step steps[] = {{"dark", "Large", true, 2}, {"light", "Small", false, -1}, {"dark", "Normal", true, 0}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.theme);
        choose(step.theme, step.size);
        ASSERT_TRUE(waitUntil([&] { return follows(editor, step.dark, step.scale); }, 60000));
        EXPECT_EQ(window->content()->view(), editor); // the same editor, not a new one
    }

    const QByteArray png = encodedImage("png", QSize(8, 6));
    const ClipboardItem image = h.store->saveOrUpdate(appearanceImageItem(png), png).value();
    window->present(image.id());
    auto *imageEditor = qobject_cast<ImageEditorView *>(window->content()->view());
    ASSERT_TRUE(imageEditor);
    // Dark at scale 0 is what the last step above left behind.
    ASSERT_TRUE(follows(imageEditor, true, 0));
    choose("light", "Huge");
    EXPECT_TRUE(waitUntil([&] { return follows(imageEditor, false, 4); }, 60000));
    // The same pointer as before the change: the open editor was updated in place.
    EXPECT_EQ(window->content()->view(), imageEditor);
}
