/*
 * Drives a real ImageEditorView over a real ImageEditorSession and checks what a user would see:
 * texts, tooltips, enabled states and layout. The fixture encodes an image, builds the session
 * from the bytes and puts the view on top, with copy and save callbacks that only record their
 * calls. Tests then change the session directly or click child widgets found by object name, and
 * read the result back from both sides. Work that the session finishes in the background reaches
 * the view only once settle() has run, while delays are driven by a fake clock.
 */
#include "core/ImageEditor/ImageEditorView.h"

#include "base/SerialQueue.h"
#include "core/ImageEditor/ImageEditorCanvas.h"
#include "core/Views/TooltipAnchor.h"
#include "tests/core/ImageEditor/ImageEditorFixtures.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace vanto {
namespace {

using namespace std::chrono_literals;

// Equals 2^29 and goes to each session the fixture builds, so the tests run under the same budget.
constexpr qint64 windowBudget = 536870912;

// Stands in for the translation lookup. An unlisted key comes back unchanged, so a control whose
// key is absent here shows the key itself instead of an empty text.
QString label(const QString &key)
{
    static const QHash<QString, QString> english{
        {"copy_image", "Copy Image"},
        {"copy_selection", "Copy Selection"},
        {"copied", "Copied to clipboard!"},
        {"original", "Original"},
        {"current", "Current"},
        {"selection", "Selection"},
        {"save", QString::fromUtf8("Save Image As\u2026")},
        {"unhide_save", "Unhide this item before saving it."},
    };
    return english.value(key, key);
}

// A control without an anchor gives an empty string, so a comparison with the expected tooltip
// fails cleanly instead of dereferencing null.
QString tip(QWidget *control)
{
    const TooltipAnchor *anchor = TooltipAnchor::find(control);
    return anchor ? anchor->attachment().tooltip.message : QString();
}

class ImageEditorViewTest : public ::testing::Test {
protected:
    void open(const QImage &image, bool loaded = true, bool canSave = true)
    {
        openData(test::encoded(image), loaded, canSave);
    }

    // May be called several times in one test, each call replacing both session and view. With
    // loaded false the view is built while the session is still loading, which is how the tests
    // reach the loading state.
    void openData(const QByteArray &data, bool loaded = true, bool canSave = true)
    {
        // The view holds a plain pointer to the session, so it has to go before the assignment
        // below destroys the old session.
        view.reset();
        session = std::make_unique<ImageEditorSession>(data, windowBudget);
        if (loaded)
            settle();
        ImageEditorView::Actions actions;
        // Answers at once, within the click, so a test can check the feedback on the next line.
        // The flag copySucceeds is read at each call and can be switched halfway through a test.
        actions.copy = [this](bool selectionOnly, ImageEditorView::Completion done) {
            copies << selectionOnly;
            done(copySucceeds);
        };
        actions.save = [this] { ++saves; };
        actions.copyColor = [this](const PreviewColor &color, PreviewColorFormat format, ImageEditorView::Completion done) {
            colorCopies << color.value(format);
            done(true);
        };
        view = std::make_unique<ImageEditorView>(session.get(), PreviewStyle{Qt::white, Qt::black, Qt::gray, Qt::gray,
                                                                             Qt::blue, 0},
                                                 label, canSave, actions, ImageEditorView::Services{&time, nullptr, 1.0});
        // Wide enough for the toolbar to stay in one row; the narrow layouts are reached by
        // resizing from here.
        view->resize(1200, 700);
    }

    // The empty job returns only after the work queued before it is done. The results then sit as
    // posted events, which sendPostedEvents() delivers without running an event loop. Swapping the
    // two steps could miss a result that is posted late.
    void settle()
    {
        session->queue().sync([] {});
        QCoreApplication::sendPostedEvents();
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the name in
    // the message tells which control was not found.
    template <typename T>
    T *find(const char *name) const
    {
        T *found = view->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // QAbstractButton::click() does nothing on a disabled button, so a test that relies on its
    // effect also relies on the button being enabled.
    void click(const char *name) { find<QAbstractButton>(name)->click(); }

    // setText() puts the whole entry in at once, bypassing key-by-key input; the Return key is
    // what commits it.
    void enter(const QString &text)
    {
        auto *field = find<QLineEdit>("zoomPercent");
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Declared before the view, which keeps its address: members are destroyed in reverse order,
    // so the view goes first, then the session, then the clock.
    test::FakeTime time;
    std::unique_ptr<ImageEditorSession> session;
    std::unique_ptr<ImageEditorView> view;
    QList<bool> copies;
    QStringList colorCopies;
    int saves = 0;
    bool copySucceeds = true;
};

TEST_F(ImageEditorViewTest, ZoomButtonsStepByAQuarterAndTheFieldFollows)
{
    open(test::coloredImage(40, 30));
    session->setZoom(1.0);
    EXPECT_EQ(view->percentText(), "100");
    // Each step multiplies by 1.25 and the field rounds: 100, 125, 156.25 shown as 156, 195.3125
    // shown as 195.
    for (const char *expected : {"125", "156", "195"}) {
        click("zoom_in");
        EXPECT_EQ(view->percentText(), expected);
    }
    session->setZoom(1.0);
    // Zooming out divides by the same 1.25, giving 80 and then 64, not 75.
    for (const char *expected : {"80", "64"}) {
        click("zoom_out");
        EXPECT_EQ(view->percentText(), expected);
    }
    // 9.99 percent lies below ten and so gets one decimal, which rounds up to "10.0". The number
    // of decimals follows the exact value, not the rounded one.
    session->setZoomDirectly(0.0999);
    EXPECT_EQ(view->percentText(), "10.0");

    click("fit");
    EXPECT_TRUE(session->fitsWindow());
    click("actualSize");
    EXPECT_FALSE(session->fitsWindow());
    EXPECT_EQ(session->zoom(), 1.0);
    EXPECT_EQ(view->percentText(), "100");
}

TEST_F(ImageEditorViewTest, ThePercentageFieldTakesNumbersAndShowsTheZoomInForce)
{
    open(test::coloredImage(40, 30));
    // Percent signs are dropped wherever they stand, while a space makes the entry invalid and
    // leaves the zoom alone, as does an empty entry. Numbers out of range are clamped: 5000 asks
    // for 50 and gets 32, while 0.5 asks for 0.005 and gets 0.01, as does the negative entry.
    const struct {
        const char *entry;
        double zoom;
        const char *shown;
    } cases[] = {
        {"150", 1.5, "150"},   {"150%", 1.5, "150"}, {"1%5%0", 1.5, "150"}, {" 150", 1.0, "100"},
        {"1 50", 1.0, "100"},  {"1e3", 10, "1000"},  {"5000", 32, "3200"},  {"0.5", 0.01, "1.0"},
        {"-50", 0.01, "1.0"},  {"", 1.0, "100"},
    };
    for (const auto &c : cases) {
        // Starts each case from 100 percent, so a rejected entry is recognised by the zoom still
        // being 1.0 and no case inherits the result of the one before.
        session->setZoom(1.0);
        enter(QString::fromLatin1(c.entry));
        EXPECT_DOUBLE_EQ(session->zoom(), c.zoom) << c.entry;
        // The field must drop what was typed and show the zoom that was applied, also after a
        // rejected entry.
        EXPECT_EQ(view->percentText(), c.shown) << c.entry;
    }
}

TEST_F(ImageEditorViewTest, EnablesControlsByTheSessionsCondition)
{
    const auto enabled = [&](const char *name) { return find<QWidget>(name)->isEnabled(); };
    // A sample of zooming, editing, copying and saving controls, expected to switch together in
    // the loading, failed and busy states.
    const QStringList toolbarAndOutput{"zoom_in", "rotate_left", "copyImage", "save"};
    const auto allOf = [&](const QStringList &names, bool expected) {
        for (const QString &name : names)
            EXPECT_EQ(enabled(name.toLatin1().constData()), expected) << name.toStdString();
    };

    // Loading, then failed.
    open(test::coloredImage(40, 30), false);
    ASSERT_TRUE(session->isLoading());
    allOf(toolbarAndOutput, false);
    settle();
    allOf(toolbarAndOutput, true);
    openData(QByteArray("no image"));
    ASSERT_TRUE(session->failure());
    allOf(toolbarAndOutput, false);
    EXPECT_FALSE(find<QWidget>("loadFailed")->isHidden());

    // Ready, without and with a selection.
    open(test::coloredImage(40, 30));
    session->setTool(ImageEditorTool::select);
    EXPECT_FALSE(enabled("cancelSelection"));
    EXPECT_FALSE(enabled("applyCrop"));
    EXPECT_FALSE(enabled("copySelection"));
    EXPECT_FALSE(enabled("undo"));
    EXPECT_FALSE(enabled("reset"));
    // The selection alone turns on the three buttons that act on it; undo and reset wait for an
    // actual edit, the crop below.
    session->setSelection(QRectF(2, 2, 10, 10));
    EXPECT_TRUE(enabled("cancelSelection"));
    EXPECT_TRUE(enabled("applyCrop"));
    EXPECT_TRUE(enabled("copySelection"));
    click("applyCrop");
    EXPECT_TRUE(enabled("undo"));
    EXPECT_TRUE(enabled("reset"));
    EXPECT_FALSE(enabled("redo"));
    // The undo brings back the 40 by 30 image and gives redo something to repeat.
    click("undo");
    EXPECT_TRUE(enabled("redo"));

    // Busy: everything the owner would do is off and the canvas takes no clicks.
    session->setSelection(QRectF(2, 2, 10, 10));
    view->setBusy(true);
    allOf(toolbarAndOutput, false);
    EXPECT_FALSE(enabled("copySelection"));
    EXPECT_FALSE(enabled("cropBar"));
    EXPECT_FALSE(find<QWidget>("busyIndicator")->isHidden());
    EXPECT_TRUE(view->canvas()->canvas()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Being busy blocks input but must not blank the size information.
    EXPECT_FALSE(view->infoLine().isEmpty());
    view->setBusy(false);
    EXPECT_FALSE(view->canvas()->canvas()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A hidden item cannot be saved until it is unhidden.
    open(test::coloredImage(40, 30), true, false);
    // The image itself is loaded and usable here; only the canSave argument holds saving back, and
    // the tooltip gives the reason in place of the shortcut.
    EXPECT_FALSE(enabled("save"));
    EXPECT_EQ(tip(find<QWidget>("save")), "Unhide this item before saving it.");
    view->setCanSave(true);
    EXPECT_TRUE(enabled("save"));
    EXPECT_EQ(tip(find<QWidget>("save")), QString::fromUtf8("Save Image As\u2026 (Ctrl+S)"));
}

TEST_F(ImageEditorViewTest, TheCopyHintSitsOnTheButtonTheCopyKeyRuns)
{
    open(test::coloredImage(40, 30));
    EXPECT_EQ(tip(find<QWidget>("copyImage")), QString::fromUtf8("Copy Image (Ctrl+C)"));
    EXPECT_EQ(tip(find<QWidget>("copySelection")), "Copy Selection");
    // Ctrl+C copies the selection once there is one, so the shortcut hint has to move from one
    // button to the other and never show on both.
    session->setSelection(QRectF(0, 0, 5, 5));
    EXPECT_EQ(tip(find<QWidget>("copyImage")), "Copy Image");
    EXPECT_EQ(tip(find<QWidget>("copySelection")), QString::fromUtf8("Copy Selection (Ctrl+C)"));
    EXPECT_EQ(view->infoLine(), QString::fromUtf8("Original: 40 \u00d7 30  \u2022  Current: 40 \u00d7 30"));
    EXPECT_EQ(view->selectionLine(), QString::fromUtf8("Selection: 5 \u00d7 5 px"));
}

TEST_F(ImageEditorViewTest, EachSuccessfulCopyShowsItsOwnConfirmation)
{
    open(test::coloredImage(40, 30));
    auto *button = find<QWidget>("copyImage");
    click("copyImage");
    ASSERT_TRUE(view->imageFeedback());
    // The id is what tells one confirmation from the next, as their message and duration are the
    // same.
    const QUuid first = view->imageFeedback()->id();
    EXPECT_EQ(view->imageFeedback()->content.message, "Copied to clipboard!");
    EXPECT_EQ(view->imageFeedback()->duration, 1.2);
    click("copyImage");
    ASSERT_TRUE(view->imageFeedback());
    EXPECT_NE(view->imageFeedback()->id(), first);
    EXPECT_EQ(TooltipAnchor::find(button)->attachment().feedback, view->imageFeedback());

    // A failed copy must neither raise a new confirmation nor replace the last one, so the id from
    // the second click has to survive the third.
    copySucceeds = false;
    const QUuid second = view->imageFeedback()->id();
    click("copyImage");
    EXPECT_EQ(view->imageFeedback()->id(), second);
    // The callback ran all three times, the failed one included, and each time for the whole
    // image.
    EXPECT_EQ(copies, (QList<bool>{false, false, false}));
    EXPECT_FALSE(view->selectionFeedback());
}

TEST_F(ImageEditorViewTest, ShowsTheLockedSampleInTheEyedropperRow)
{
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    open(red);
    click("eyedropper");
    EXPECT_FALSE(find<QWidget>("eyedropperRow")->isHidden());
    EXPECT_FALSE(view->sampleValueText());
    EXPECT_FALSE(find<QWidget>("copyColor")->isEnabled());
    // Fractions are cut off, not rounded: the point (12.6, 7.2) lies in pixel (12, 7).
    session->lockPixel(QPointF(12.6, 7.2));
    // The locked colour is not available right after lockPixel(); it arrives through the session's
    // queue.
    settle();
    EXPECT_EQ(view->sampleValueText(), "#FF0000");
    EXPECT_EQ(view->sampleCoordinatesText(), "x: 12   y: 7");
    auto *format = find<QComboBox>("colorFormat");
    // QComboBox emits activated() only for a choice made by the user, so the signal is sent by
    // hand after the index is set.
    format->setCurrentIndex(1);
    emit format->activated(1);
    EXPECT_EQ(view->sampleValueText(), "rgb(255, 0, 0)");
    click("copyColor");
    EXPECT_EQ(colorCopies, QStringList{"rgb(255, 0, 0)"});
    EXPECT_TRUE(view->colorFeedback());
    click("select");
    EXPECT_TRUE(find<QWidget>("eyedropperRow")->isHidden());
    EXPECT_FALSE(find<QWidget>("cropBar")->isHidden());
}

TEST_F(ImageEditorViewTest, ANarrowWindowPutsTheEditingToolsUnderTheNavigationTools)
{
    open(test::coloredImage(40, 30));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Compares the edges the layout really assigned, as a check on toolbarIsStacked(), which
    // reports only the view's decision.
    const auto stacked = [&] {
        QWidget *navigation = find<QWidget>("navigationTools");
        QWidget *editing = find<QWidget>("editingTools");
        return editing->geometry().top() >= navigation->geometry().bottom();
    };
    EXPECT_FALSE(view->toolbarIsStacked());
    EXPECT_FALSE(stacked());
    view->resize(450, 700);
    ASSERT_TRUE(test::waitUntil([&] { return view->width() == 450; }));
    EXPECT_TRUE(view->toolbarIsStacked());
    // The decision follows the resize directly, but the layout may move the widgets in a later
    // event, hence the wait.
    EXPECT_TRUE(test::waitUntil(stacked));
    view->resize(1200, 700);
    ASSERT_TRUE(test::waitUntil([&] { return view->width() == 1200; }));
    EXPECT_FALSE(view->toolbarIsStacked());
    EXPECT_TRUE(test::waitUntil([&] { return !stacked(); }));
}

// The size line wraps only when the buttons leave it too little room.
TEST_F(ImageEditorViewTest, TheSizeLineKeepsToOneLineWhileThereIsRoom)
{
    open(test::coloredImage(640, 480));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    auto *line = find<QLabel>("infoLine");
    const QFontMetrics metrics(line->font());
    const int oneLine = metrics.horizontalAdvance(line->text());
    ASSERT_TRUE(line->text().contains(QStringLiteral("Current: 640 \u00d7 480")));
    // The middle width depends on the measured text, so the test holds for whatever font the
    // machine uses.
    for (const int width : {1200, oneLine + 600, 700}) {
        SCOPED_TRACE(width);
        view->resize(width, 700);
        EXPECT_TRUE(test::waitUntil([&] { return view->width() == width && line->width() >= oneLine; }));
        // A wrapped label would be at least two line spacings high, so anything lower is a single
        // line.
        EXPECT_LT(line->height(), 2 * metrics.lineSpacing());
    }
    // Too narrow for the line: it wraps, and the buttons keep their place.
    view->resize(oneLine / 2 + 300, 700);
    ASSERT_TRUE(test::waitUntil([&] { return line->height() >= 2 * metrics.lineSpacing(); }));
    QWidget *save = find<QWidget>("save");
    // The mapped point is the first column past the button's right edge, so it may equal the
    // view's width but not exceed it.
    EXPECT_LE(save->mapTo(view.get(), QPoint(save->width(), 0)).x(), view->width());
}

TEST_F(ImageEditorViewTest, ALoadShowsItsSpinnerOnlyAfterATenthOfASecond)
{
    // The event loop does not run here, so the session's finished load waits for settle().
    open(test::coloredImage(40, 30), false);
    view->show();
    // 99 ms stays just short of the limit and the next single millisecond reaches it, which pins
    // the delay to exactly 100 ms.
    time.advance(99ms);
    EXPECT_FALSE(view->showsLoadingSpinner());
    time.advance(1ms);
    EXPECT_TRUE(view->showsLoadingSpinner());
    settle();
    EXPECT_FALSE(view->showsLoadingSpinner());

    // A load that ends within 0.1 s never shows one.
    open(test::coloredImage(40, 30), false);
    view->show();
    time.advance(50ms);
    settle();
    // Brings the total to 150 ms, past the moment the spinner would have appeared had the load not
    // ended at 50 ms.
    time.advance(100ms);
    EXPECT_FALSE(view->showsLoadingSpinner());
    // The finished load must also leave no timer waiting on the clock.
    EXPECT_EQ(time.pendingCount(), 0);
}

// The tools' marks are characters DejaVu Sans, the font every Debian desktop has, holds;
// anything else comes out as a box.
TEST_F(ImageEditorViewTest, ToolMarksAreCharactersTheDefaultFontHolds)
{
    open(test::coloredImage(40, 30));
    const QFont dejaVu(QStringLiteral("DejaVu Sans"));
    // Qt silently substitutes another family for a missing font, and the checks below would then
    // measure the wrong one.
    ASSERT_EQ(QFontInfo(dejaVu).family(), QStringLiteral("DejaVu Sans"));
    const QFontMetricsF metrics(dejaVu);
    const QList<QToolButton *> tools = view->findChildren<QToolButton *>();
    // Guards against an empty or wrong list of tools, with which the loop below would pass without
    // checking anything.
    ASSERT_NE(view->findChild<QToolButton *>(QStringLiteral("pan")), nullptr);
    for (const QToolButton *tool : tools) {
        // Goes by code points, because a mark outside the basic plane takes two QChars and neither
        // half alone is a character a font could hold.
        for (const char32_t character : tool->text().toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(character))
                << tool->objectName().toStdString() << " U+" << std::hex << std::uint32_t(character);
    }
}

} // namespace
} // namespace vanto
