#include "app/AppKit/HistoryPanel.h"
#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/Services/capture/CapturedClipboardPayload.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Components/PaintedButton.h"
#include "app/Views/Components/WindowTitleBarView.h"
#include "app/Views/Inspector/InspectorMetadataTable.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/Inspector/ItemNotesEditorView.h"
#include "app/Views/Inspector/ItemPreviewView.h"
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"
#include "app/Views/Preview/PreviewWindowContent.h"
#include "app/Views/QuickClipboardView.h"
#include "app/Views/RootContainerView.h"
#include "core/ImageEditor/ImageEditorSession.h"
#include "core/ImageEditor/ImageEditorView.h"
#include "core/Preview/PreviewAction.h"
#include "core/Preview/PreviewImageView.h"
#include "core/Preview/PreviewTextView.h"
#include "core/Preview/PreviewToolbar.h"
#include "core/TextEditor/CodeEditorView.h"
#include "core/TextEditor/CodeTextView.h"
#include "core/TextEditor/TextEditorSession.h"
#include "tests/support/PanelOnFakes.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// A namespace of the file's own: the tests of a layer are compiled in batches of sources.
namespace vanto::panel_inspector_appearance_test {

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

// What `shot` gives once it stands still: the same three times running, so that no late paint
// (a highlighter's pass, a layout's second turn) is still on its way; null when it never did.
QImage stillShot(const std::function<QImage()> &shot)
{
    QImage last;
    int same = 0;
    const bool still = test::waitUntil([&] {
        const QImage now = shot();
        same = !now.isNull() && now == last ? same + 1 : 0;
        last = now;
        return same >= 2;
    }, 20000);
    return still ? last : QImage();
}

// The panel's title bar over its inspector, open in the advanced layout on the selected image
// item with the note's field open, once the inspector shows the image and stands still; null
// when it never did. The list is left out: its row tells the item's age.
QImage panelShot(test::PanelOnFakes &program)
{
    return stillShot([&]() -> QImage {
        QuickClipboardView *clipboard = program.clipboard();
        auto *inspector = clipboard ? qobject_cast<ItemInspectorView *>(clipboard->inspector()) : nullptr;
        auto *image = inspector && inspector->preview() ? inspector->preview()->findChild<PreviewImageView *>() : nullptr;
        if (!program.panel().isVisible() || !image || !image->isVisible())
            return {};
        // The note's field open and taking the keys, as after a click on "Add note": its text
        // and placeholder colours are set at each refresh.
        ItemNotesEditorView *notes = inspector->notesEditor();
        if (!notes->isEditing()) {
            notes->noteButton()->click();
            return {};
        }
        if (!program.panel().isActiveWindow()) {
            program.panel().activateWindow();
            return {};
        }
        if (!notes->field()->hasFocus())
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
    });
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

namespace {

// What the user chose: a theme and a text size.
struct Look {
    const char *theme;
    const char *size;
};

// Sets the look and waits for the application's palette to follow the theme.
bool choose(const Look &look)
{
    AppSettings &settings = AppSettings::shared();
    settings.setThemeAppearance(QString::fromLatin1(look.theme));
    settings.setFontSizeScale(QString::fromLatin1(look.size));
    const bool dark = settings.isEffectiveDark();
    return test::waitUntil([&] { return (qApp->palette().color(QPalette::Window).lightness() < 128) == dark; });
}

// A new history item, unlike any before it: an image of its own colour, or a short JSON text of
// a few lines.
std::optional<QUuid> capture(bool image)
{
    static int count = 0;
    ++count;
    ClipboardManager &manager = ClipboardManager::shared();
    const qsizetype before = manager.items().size();
    CapturedClipboardPayload copied;
    if (image) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(0x11, 0x88, 0xff - count));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "png"))
            return std::nullopt;
        copied.content = CapturedClipboardPayload::Image{png, std::nullopt};
    } else {
        copied.content = CapturedClipboardPayload::Text{
            QStringLiteral("{\n  \"name\": \"vanto\",\n  \"count\": %1,\n  \"ok\": true\n}\n").arg(count)};
    }
    manager.handleCapturedPayload(copied);
    if (!test::waitUntil([&] { return manager.items().size() == before + 1; }))
        return std::nullopt;
    return manager.items().front().id();
}

enum class Shown { panel, textEditor, imageEditor };

// The preview window on its item once its editor is in and stands still, the image editor with
// its selection tool chosen; null when it never was.
QImage editorShot(PreviewWindowController &window, Shown shown)
{
    const auto ready = [&] {
        QWidget *view = window.content() ? window.content()->view() : nullptr;
        if (!view || !view->isVisible())
            return false;
        // The window in front, as the user looks at it: the text editor then shows its caret.
        // Asked again while it is not, as the panel takes the keyboard back when a window of
        // ours closes.
        if (!window.window()->isActiveWindow()) {
            window.window()->activateWindow();
            return false;
        }
        if (shown == Shown::textEditor) {
            const TextEditorSession *session = window.textEditor();
            auto *editor = qobject_cast<CodeEditorView *>(view);
            // Coloured: the colouring comes a little after the text.
            return editor && session && !session->isReading() && !session->isProcessing()
                && !session->isDetectingLanguage() && !editor->textArea()->isLoading()
                && !editor->textArea()->appliedTokens().isEmpty();
        }
        const ImageEditorSession *session = window.editor();
        return qobject_cast<ImageEditorView *>(view) && session && !session->isLoading();
    };
    if (!test::waitUntil(ready, 20000))
        return {};
    if (shown == Shown::imageEditor && window.editor()->tool() != ImageEditorTool::select) {
        auto *select = window.content()->view()->findChild<QToolButton *>(QStringLiteral("select"));
        if (!select)
            return {};
        select->click();
        if (!test::waitUntil([&] { return window.editor()->tool() == ImageEditorTool::select; }))
            return {};
    }
    return stillShot([&]() -> QImage {
        if (!ready())
            return {};
        return window.window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
}

// One window of the program through a turn from one look to another and back.
struct Turn {
    const char *name;
    Shown shown;
    Look from;
    Look to;
};

class PanelAndEditorsAppearanceTest : public ::testing::TestWithParam<Turn> {
protected:
    void SetUp() override
    {
        test::PanelOnFakes::configureServices(test::PanelOnFakes::Appearance::qtPalette);
        AppSettings::shared().setClipboardPresentation(ClipboardPresentation::advanced);
        // A steady caret: a blink would set two shots of the same editor apart.
        flashTime = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
    }

    void TearDown() override
    {
        if (PreviewWindowControlling *window = ClipboardManager::shared().previewWindow())
            window->forceClose(std::nullopt);
        QApplication::setCursorFlashTime(flashTime);
        choose({"light", "Normal"});
        AppSettings::shared().setClipboardPresentation(ClipboardPresentation::simple);
    }

    int flashTime = 0;
};

void PrintTo(const Turn &turn, std::ostream *out)
{
    *out << turn.name;
}

} // namespace

// Light, then Dark, then Light again, or Normal text, then Large, then Normal again, with a
// window open: the panel on an image item (its title bar and inspector), the text editor on a
// text with its line ruler and tools, the image editor with a tool chosen. At each turn the
// open window looks as the same window freshly opened in that look, nothing kept from the look
// before.
TEST_P(PanelAndEditorsAppearanceTest, ATurnAndBackLeavesNothingBehind)
{
    const Turn &turn = GetParam();
    const bool panel = turn.shown == Shown::panel;
    ClipboardManager &manager = ClipboardManager::shared();
    const std::optional<QUuid> item = capture(turn.shown != Shown::textEditor);
    ASSERT_TRUE(item);
    manager.setSelectedIndex(0);
    if (!manager.makePreviewWindow)
        PreviewWindowController::install(manager, {});

    // Each look's fresh panel, built before the one that turns: the panel sets the history's
    // access up for itself.
    QImage fresh[2];
    if (panel) {
        for (const int at : {0, 1}) {
            ASSERT_TRUE(choose(at ? turn.to : turn.from));
            test::PanelOnFakes program(test::PanelOnFakes::Appearance::qtPalette);
            // Opened as the user opens it: the session's access shows the content.
            program.panel().showPanel(false);
            fresh[at] = panelShot(program);
            ASSERT_FALSE(fresh[at].isNull());
        }
    }

    ASSERT_TRUE(choose(turn.from));
    test::PanelOnFakes program(test::PanelOnFakes::Appearance::qtPalette);
    program.panel().showPanel(false);
    ASSERT_TRUE(test::waitUntil([&] { return program.panel().isVisible(); }));

    // The window that lives through the turn: the panel itself, or the preview window opened on
    // the item by the inspector's own control.
    std::function<QImage()> shot = [&] { return panelShot(program); };
    if (!panel) {
        ClipboardItemPreviewView *preview = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            auto *inspector = qobject_cast<ItemInspectorView *>(program.clipboard()->inspector());
            preview = inspector ? inspector->preview() : nullptr;
            return preview && preview->item().id() == *item;
        }, 20000));
        QToolButton *open = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            auto *toolbar = preview->findChild<PreviewToolbar *>();
            open = toolbar ? toolbar->control(PreviewAction::quickView) : nullptr;
            return open && open->isVisible() && open->isEnabled();
        }, 20000));
        open->click();
        auto *window = dynamic_cast<PreviewWindowController *>(manager.previewWindow());
        ASSERT_NE(window, nullptr);
        shot = [window, shown = turn.shown] { return editorShot(*window, shown); };
    }
    ASSERT_FALSE(shot().isNull());

    for (const int at : {1, 0}) {
        const Look &look = at ? turn.to : turn.from;
        SCOPED_TRACE(std::string(look.theme) + " " + look.size);
        ASSERT_TRUE(choose(look));
        if (!panel) {
            // A window made as the program makes it and opened on the item in this look, while
            // the program's own one holds the item, which keeps the panel and its access open.
            PreviewWindowController window(manager);
            window.present(*item);
            fresh[at] = editorShot(window, turn.shown);
            ASSERT_FALSE(fresh[at].isNull());
        }
        qsizetype differing = 0;
        EXPECT_TRUE(test::waitUntil([&] { return (differing = differingPixels(shot(), fresh[at])) == 0; }, 20000))
            << differing << " pixels differ from a fresh start";
        if (turn.shown == Shown::textEditor) {
            // The line ruler lies on the editor's own ground, not on the desktop's button colour:
            // below the numbers it looks as the empty text beside it.
            auto *window = dynamic_cast<PreviewWindowController *>(manager.previewWindow());
            auto *editor = window ? qobject_cast<CodeEditorView *>(window->content()->view()) : nullptr;
            ASSERT_NE(editor, nullptr);
            CodeTextView *area = editor->textArea();
            const QRect text = area->viewport()->geometry();
            ASSERT_GT(text.left(), 8);
            const QImage grabbed = area->grab().toImage();
            EXPECT_EQ(QColor(grabbed.pixel(text.left() / 2, text.bottom() - 2)).name().toStdString(),
                      QColor(grabbed.pixel(text.right() - 2, text.bottom() - 2)).name().toStdString());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PanelAndEditorsAppearanceTest,
    ::testing::Values(Turn{"PanelThroughDark", Shown::panel, {"light", "Normal"}, {"dark", "Normal"}},
                      Turn{"TextEditorThroughDark", Shown::textEditor, {"light", "Normal"}, {"dark", "Normal"}},
                      Turn{"ImageEditorThroughDark", Shown::imageEditor, {"light", "Normal"}, {"dark", "Normal"}},
                      Turn{"PanelThroughLarge", Shown::panel, {"light", "Normal"}, {"light", "Large"}},
                      Turn{"TextEditorThroughLarge", Shown::textEditor, {"light", "Normal"}, {"light", "Large"}},
                      Turn{"ImageEditorThroughLarge", Shown::imageEditor, {"light", "Normal"}, {"light", "Large"}}),
    [](const ::testing::TestParamInfo<Turn> &info) { return std::string(info.param.name); });

} // namespace vanto::panel_inspector_appearance_test
