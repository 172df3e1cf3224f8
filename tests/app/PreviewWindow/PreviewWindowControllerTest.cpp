/*
 * Drives the preview window's controller and checks which items it shows, how it answers a close,
 * what Escape and the shortcuts do, and how texts and images are copied, written back and saved.
 * The fixture replaces the discard question and the save dialog with recorders, so a test decides
 * when and how each is answered by calling the stored handler. Results that arrive later are
 * awaited with eventually(). The frame tests use no fixture, since they call static functions
 * alone.
 */
#include "app/PreviewWindow/PreviewWindowController.h"
#include "core/TextEditor/TextEditorSession.h"

#include "app/Models/ClipboardText.h"
#include "app/Models/EditorLocalization.h"
#include "app/Services/history/ClipboardPreviewActions.h"
#include "app/Views/Inspector/ItemPreviewView.h"
#include "app/Views/Preview/PreviewWindowContent.h"
#include "core/ImageEditor/ImageEditorSession.h"
#include "core/Preview/PreviewColorPalette.h"
#include "core/Preview/PreviewFileView.h"
#include "core/Preview/PreviewLinkView.h"
#include "core/Preview/PreviewToolbar.h"
#include "core/RichText/PreviewTextFormat.h"
#include "core/TextEditor/CodeTextView.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/HeldWorkers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

// Conditions that must come true: the bound only ends a broken run, so it is generous for a
// loaded machine.
bool eventually(const std::function<bool()> &condition)
{
    return waitUntil(condition, 60000);
}

constexpr std::uint32_t cmd = PreviewWindowKey::command;
constexpr std::uint32_t shift = PreviewWindowKey::shift;

// Leaves the key code empty, so the controller can recognise the key by its characters alone;
// escapeKey is the reverse, a code without characters.
PreviewWindowKey key(const char *characters, std::uint32_t modifiers = cmd)
{
    return PreviewWindowKey{std::nullopt, QString::fromLatin1(characters), modifiers, false};
}

const PreviewWindowKey escapeKey{std::uint16_t(53), QString(), 0, false};

// With `hidden` set, the stored item is one that present() refuses while it is locked.
ClipboardItem textItem(const QString &text, bool hidden = false)
{
    return ClipboardItem(QUuid::createUuid(), ClipboardItemType::text, text, std::nullopt,
                         ClipboardItem::computeTextHash(text), QDateTime::currentDateTimeUtc(), text.toUtf8().size(),
                         false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         hidden, std::nullopt);
}

// The item only names its image by `imageID`; the PNG itself has to be passed to stored() beside
// it.
ClipboardItem imageItem(const QByteArray &png, const QString &imageID)
{
    return ClipboardItem(QUuid::createUuid(), ClipboardItemType::image, std::nullopt, imageID,
                         ClipboardItem::computeImageHash(png), QDateTime::currentDateTimeUtc(), png.size(), false,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                         std::nullopt);
}

// A save the window has asked for and not yet heard back about. It stays open until the test calls
// `completion`, which lets a test look at the proposed name and content first.
struct SaveCall {
    QString name;
    PreviewExport exported;
    PreviewWindowController::SaveCompletion completion;
};

struct PreviewWindowFixture : ::testing::Test {
    // Must outlive the window, which is built on this harness's manager; hence the order of the
    // two members.
    CoordinatorHarness h;
    std::unique_ptr<PreviewWindowController> window;
    // Questions not yet answered, oldest first. A handler takes 0 for save, 1 for discard and 2
    // for cancel.
    QList<PreviewWindowController::DecisionHandler> prompts;
    QList<SaveCall> saves;
    QList<QRectF> screens{QRectF(0, 0, 1440, 900)};

    void SetUp() override
    {
        h.manager->previewAccess = [] { return true; };
        PreviewWindowController::Services services;
        // Reads the member at each call, so a change to `screens` would reach a window that
        // already exists.
        services.screenFrames = [this] { return screens; };
        window = std::make_unique<PreviewWindowController>(*h.manager, services);
        // Records the question and returns at once, which leaves the window waiting with its
        // prompt pending.
        window->discardDecision = [this](PreviewWindowController::DecisionHandler decide) { prompts << decide; };
        // Opens no dialog and therefore returns null. The parent widget and the bool callback are
        // not used; the completion is moved into the record and runs when the test calls it.
        window->saveDocument = [this](QWidget *, const PreviewExport &exported, const QString &name,
                                      std::function<bool()>, PreviewWindowController::SaveCompletion completion) {
            saves << SaveCall{name, exported, std::move(completion)};
            return nullptr;
        };
    }

    void TearDown() override
    {
        // The window goes while the manager it uses is still there, and only then does the harness
        // settle. Handlers left in `prompts` and `saves` are dropped without being called.
        window.reset();
        h.settle();
    }

    // Tests go on with the item the store returned, not the one passed in, so that the ID they
    // present is the stored one.
    ClipboardItem stored(const ClipboardItem &item, const std::optional<QByteArray> &image = std::nullopt)
    {
        const auto saved = h.store->saveOrUpdate(item, image);
        EXPECT_TRUE(saved);
        return saved.value();
    }

    // A text item shown and edited, so that closing asks.
    ClipboardItem editedText(const QString &text = QStringLiteral("hello"))
    {
        // The window must hold no unexported edits when this is called: present() would then ask,
        // and the old item would stay in the window.
        const ClipboardItem item = stored(textItem(text));
        window->present(item.id());
        EXPECT_NE(window->textEditor(), nullptr);
        window->textEditor()->replaceText(text + QStringLiteral(" edited"));
        EXPECT_TRUE(window->hasUnexportedChanges());
        return item;
    }

    // Returns once the image has loaded, so that edits can be applied right away. Null means that
    // no image editor opened; the expectation records it without ending the test, so callers check
    // the pointer themselves.
    ImageEditorSession *shownImage()
    {
        const QByteArray png = encodedImage("png", QSize(8, 6));
        const ClipboardItem item = stored(imageItem(png, QStringLiteral("image-1")), png);
        window->present(item.id());
        ImageEditorSession *session = window->editor();
        EXPECT_NE(session, nullptr);
        if (session) {
            EXPECT_TRUE(eventually([session] { return !session->isLoading(); }));
        }
        return session;
    }

    // Answers the latest save. No URL means that the dialog was cancelled, which still travels as
    // a success; failures are sent by calling the completion directly.
    void completeSave(std::optional<QUrl> url)
    {
        ASSERT_FALSE(saves.isEmpty());
        saves.takeLast().completion(Result<std::optional<QUrl>, PreviewSaveError>::success(std::move(url)));
    }
};

} // namespace

TEST(PreviewWindowFrameTest, ClampedFrameKeepsTheWindowOnTheScreens)
{
    const QRectF main(0, 0, 1440, 900);
    const QRectF right(1440, 0, 1920, 1080);
    // Smaller than the 640 x 480 minimum in both directions. The screen's size then wins over the
    // minimum, and the frame becomes 500 x 400.
    const QRectF small(0, 0, 500, 400);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The overlap cases by numbers: a frame from x 1300 to 2100 lies 140 wide on `main` and 660 on
    // `right`, so it moves to `right`, at x 1440. From 1040 to 1840 it is 400 on each; the first
    // screen keeps it, and its x becomes 1440 - 800 = 640.
    struct Case {
        const char *name;
        QRectF frame;
        QList<QRectF> screens;
        // The default is 960 x 720, centred: (1440 - 960) / 2 = 240 and (900 - 720) / 2 = 90. A
        // frame whose screen is gone is pushed to the far corner of the first one: 1440 - 800 =
        // 640 and 900 - 600 = 300.
        QRectF expected;
    } cases[] = {
        {"no screens: unchanged", QRectF(5, 6, 7, 8), {}, QRectF(5, 6, 7, 8)},
        {"garbled: default centred on the first", QRectF(nan, 0, 10, 10), {main, right}, QRectF(240, 90, 960, 720)},
        {"empty: default", QRectF(10, 10, 0, 0), {main}, QRectF(240, 90, 960, 720)},
        {"300 x 200 grows to 640 x 480", QRectF(100, 100, 300, 200), {main}, QRectF(100, 100, 640, 480)},
        {"smaller screen: its size", QRectF(50, 50, 960, 720), {small}, QRectF(0, 0, 500, 400)},
        {"screen gone: onto the first", QRectF(5000, 3000, 800, 600), {main}, QRectF(640, 300, 800, 600)},
        {"most overlap wins", QRectF(1300, 100, 800, 600), {main, right}, QRectF(1440, 100, 800, 600)},
        {"a tie keeps the first", QRectF(1040, 100, 800, 600), {main, right}, QRectF(640, 100, 800, 600)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewWindowController::clampedFrame(c.frame, c.screens), c.expected) << c.name;
}

TEST(PreviewWindowFrameTest, FrameTextReadsBackAndRefusesGarbledText)
{
    // A fraction and a negative origin, both of which have to survive the round trip.
    const QRectF frame(12.5, -40, 800, 600);
    EXPECT_EQ(PreviewWindowController::frameText(frame), QStringLiteral("{{12.5, -40}, {800, 600}}"));
    EXPECT_EQ(PreviewWindowController::frameFromText(PreviewWindowController::frameText(frame)), frame);
    // A size must be positive in both directions, so {0, 5} and {-3, 5} are refused, whereas a
    // negative origin is accepted above.
    for (const char *garbled : {"", "garbage", "{{1, 2}, {3}}", "{{1, 2}, {0, 5}}", "{{1, 2}, {-3, 5}}"})
        EXPECT_EQ(PreviewWindowController::frameFromText(QString::fromLatin1(garbled)), std::nullopt) << garbled;
}

TEST_F(PreviewWindowFixture, PresentShowsOnlyWhatMayBeShown)
{
    const ClipboardItem item = editedText();
    // Kept for the comparison by pointer below: a reloaded item would have a new session and would
    // have lost the edits.
    TextEditorSession *session = window->textEditor();
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(h.navigation->itemPreviewID(), item.id());

    // The same item only comes forward: the edits stay.
    window->present(item.id());
    EXPECT_EQ(window->textEditor(), session);
    EXPECT_TRUE(window->hasUnexportedChanges());
    EXPECT_TRUE(prompts.isEmpty());

    // A hidden item locked in this session is refused.
    const ClipboardItem locked = stored(textItem(QStringLiteral("secret"), true));
    window->present(locked.id());
    // The shown text is edited, so a request that got as far as replacing it would have left a
    // question here. The refusal comes before that.
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(window->ownerID(), item.id());

    // Another item asks first; while the question is open a further request does nothing.
    const ClipboardItem other = stored(textItem(QStringLiteral("other")));
    window->present(other.id());
    ASSERT_EQ(prompts.size(), 1);
    window->present(other.id());
    EXPECT_EQ(prompts.size(), 1);
    // 1 discards the edits, and the item asked for is shown before the handler returns.
    prompts.takeFirst()(1);
    EXPECT_EQ(window->ownerID(), other.id());
}

TEST_F(PreviewWindowFixture, FrameIsNotStoredInOrDuringFullScreen)
{
    const ClipboardItem item = stored(textItem(QStringLiteral("hello")));
    window->present(item.id());
    window->saveGeometry();
    // From here on `stored` is this value and hides the fixture's function of that name.
    const QVariant stored = h.defaults.object(PreviewWindowController::frameDefaultsKey);
    ASSERT_TRUE(stored.isValid());
    ASSERT_TRUE(PreviewWindowController::frameFromText(stored.toString()));

    // Removed so that a later write can be told from the one above.
    h.defaults.removeObject(PreviewWindowController::frameDefaultsKey);
    window->toggleFullScreen();
    // Both conditions are needed: the change of state and the end of the transition are reported
    // separately, and the frame is not to be stored during either.
    ASSERT_TRUE(eventually([&] { return window->isFullScreen() && !window->isInFullScreenTransition(); }));
    window->saveGeometry();
    EXPECT_FALSE(h.defaults.object(PreviewWindowController::frameDefaultsKey).isValid());

    window->toggleFullScreen();
    ASSERT_TRUE(eventually([&] { return !window->isFullScreen() && !window->isInFullScreenTransition(); }));
    // No saveGeometry() was called since the value was removed and found still absent: leaving
    // full screen stores the frame by itself.
    EXPECT_TRUE(h.defaults.object(PreviewWindowController::frameDefaultsKey).isValid());
}

TEST_F(PreviewWindowFixture, EveryCloseRequestHearsExactlyOneAnswer)
{
    struct Case {
        const char *name;
        int decision;
        // Two levels of optional: the outer one is empty when no save is expected, the inner one
        // when the save dialog was cancelled. "save cancelled" therefore has to spell out an empty
        // optional URL; a plain nullopt would mean no save at all.
        std::optional<std::optional<QUrl>> save; // the save's outcome, for decision 0
        int proceeds;
        int cancels;
    } cases[] = {
        {"save succeeds", 0, std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt"))), 1, 0},
        {"save cancelled", 0, std::optional<QUrl>(), 0, 1},
        {"discard", 1, std::nullopt, 1, 0},
        {"cancel", 2, std::nullopt, 0, 1},
    };
    for (const Case &c : cases) {
        // The case's name serves as the text, so each round stores an item with content of its
        // own.
        editedText(QString::fromLatin1(c.name));
        int proceeds = 0, cancels = 0;
        window->requestClose([&] { ++proceeds; }, [&] { ++cancels; });
        ASSERT_EQ(prompts.size(), 1) << c.name;
        EXPECT_TRUE(window->pendingPrompt()) << c.name;
        // Copied out of the list because it is called twice below.
        const auto decide = prompts.takeFirst();
        decide(c.decision);
        if (c.save) {
            // The save request may come some time after the decision, so it is awaited before it
            // is answered.
            ASSERT_TRUE(eventually([&] { return !saves.isEmpty(); })) << c.name;
            completeSave(*c.save);
        }
        // The same answer a second time must change nothing: after "discard", `proceeds` stays at
        // 1.
        decide(c.decision);
        EXPECT_EQ(proceeds, c.proceeds) << c.name;
        EXPECT_EQ(cancels, c.cancels) << c.name;
        EXPECT_FALSE(window->pendingPrompt()) << c.name;
        // After a cancel the edited item is still open; closing by force drops it without a
        // question, so the next round can present its own.
        window->forceClose(std::nullopt);
    }

    // A forced close answers the waiting caller with cancel, once.
    editedText();
    int proceeds = 0, cancels = 0;
    window->requestClose([&] { ++proceeds; }, [&] { ++cancels; });
    ASSERT_EQ(prompts.size(), 1);
    window->forceClose(std::nullopt);
    // An answer that comes after the forced close is ignored. The caller has already heard cancel,
    // so discarding now must not let it proceed as well.
    prompts.takeFirst()(1);
    EXPECT_EQ(proceeds, 0);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(window->ownerID(), std::nullopt);
    EXPECT_FALSE(window->window()->isVisible());
}

TEST_F(PreviewWindowFixture, EscapeStepsBackOneThingAtATime)
{
    ImageEditorSession *image = shownImage();
    ASSERT_NE(image, nullptr);
    // Four things are put in place for Escape to undo: a locked sample, a selection, a tool and
    // full screen. The lock is awaited, or the first press could find nothing to release.
    image->lockPixel(QPointF(1, 1));
    ASSERT_TRUE(eventually([&] { return image->isSampleLocked(); }));
    image->setSelection(QRectF(0, 0, 2, 2));
    image->setTool(ImageEditorTool::eyedropper);
    window->toggleFullScreen();
    ASSERT_TRUE(eventually([&] { return window->isFullScreen() && !window->isInFullScreenTransition(); }));

    // Entry i holds after press i + 1. The first three also check that the next thing is still in
    // place, so a press that undid two at once would fail: after the first, the sample is free but
    // the selection remains.
    const std::vector<std::function<bool()>> steps{
        [&] { return !image->isSampleLocked() && image->selection(); },
        [&] { return !image->selection() && image->tool() == ImageEditorTool::eyedropper; },
        [&] { return image->tool() == ImageEditorTool::pan && window->isFullScreen(); },
        [&] { return !window->isFullScreen(); },
        [&] { return window->ownerID() == std::nullopt; },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_TRUE(window->handleKey(escapeKey)) << i;
        // Awaited before the next press, since leaving full screen takes time and a key sent too
        // early would meet the old state.
        EXPECT_TRUE(eventually(steps[i])) << i;
    }

    // In the text editor: the find bar, then the original form, then the close that asks.
    editedText();
    TextEditorSession *text = window->textEditor();
    text->setShowsFind(true);
    text->setOriginalFormat(PreviewTextFormat::plainText);
    EXPECT_TRUE(window->handleKey(escapeKey));
    EXPECT_FALSE(text->showsFind());
    // The find bar was open over the original form, and only the bar has gone.
    EXPECT_TRUE(text->originalFormat());
    EXPECT_TRUE(window->handleKey(escapeKey));
    EXPECT_FALSE(text->originalFormat());
    EXPECT_TRUE(window->handleKey(escapeKey));
    // Exactly one question in the whole test: the unedited image closed without asking, and the
    // edited text asks now.
    EXPECT_EQ(prompts.size(), 1);
}

TEST_F(PreviewWindowFixture, EditorShortcutsRespectTheFocusedField)
{
    ImageEditorSession *image = shownImage();
    ASSERT_NE(image, nullptr);
    image->apply(ImageEditOperation::rotateClockwise());
    // Undo has something to take back only once the rotation is done, so both conditions are
    // awaited.
    ASSERT_TRUE(eventually([&] { return image->canUndo() && !image->isLoading(); }));

    // A colour value field of the editor keeps Ctrl+Z; elsewhere it undoes.
    auto *field = new QLineEdit(window->content());
    field->show();
    window->window()->activateWindow();
    field->setFocus();
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == field; }));
    // False means that the window did not take the key, which leaves it to the focused field.
    EXPECT_FALSE(window->handleKey(key("z")));
    EXPECT_TRUE(image->canUndo());
    field->clearFocus();
    delete field;
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() != field; }));
    EXPECT_TRUE(window->handleKey(key("z")));
    // The undo also leaves the image without edits, so the text presented next replaces it without
    // a question.
    EXPECT_FALSE(image->canUndo());

    // Ctrl+S saves the edited text also from another text field.
    editedText();
    auto *other = new QLineEdit(window->content());
    other->show();
    other->setFocus();
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == other; }));
    // Unlike Ctrl+S, undo is left to the focused field even though the edited document has
    // something to undo.
    EXPECT_FALSE(window->handleKey(key("z")));
    EXPECT_TRUE(window->handleKey(key("s")));
    ASSERT_TRUE(eventually([&] { return !saves.isEmpty(); }));
    // The save is cancelled here: only the request for it matters to this test.
    completeSave(std::nullopt);
    delete other;

    // While the original rich form shows, the editing keys do nothing.
    TextEditorSession *text = window->textEditor();
    text->setOriginalFormat(PreviewTextFormat::plainText);
    // The text still carries the edit made by editedText(), so an undo that got through would
    // change it.
    const QString before = text->text();
    EXPECT_FALSE(window->handleKey(key("z")));
    EXPECT_FALSE(window->handleKey(key("=", cmd | shift)));
    EXPECT_EQ(text->text(), before);
    EXPECT_EQ(text->zoom(), 1.0);
}

TEST_F(PreviewWindowFixture, OnlyAWholeImageCopyMarksTheEditsExported)
{
    ImageEditorSession *image = shownImage();
    ASSERT_NE(image, nullptr);
    image->apply(ImageEditOperation::flipHorizontal());
    ASSERT_TRUE(eventually([&] { return image->hasUnexportedChanges(); }));

    // Empty until the callback runs, which keeps "not answered yet" apart from "answered with
    // false".
    std::optional<bool> copied;
    image->setSelection(QRectF(0, 0, 2, 2));
    window->copyImage(true, [&](bool done) { copied = done; });
    ASSERT_TRUE(eventually([&] { return copied.has_value(); }));
    EXPECT_TRUE(*copied);
    // Only 2 x 2 of the 8 x 6 pixels were copied, so closing now would still lose work.
    EXPECT_TRUE(image->hasUnexportedChanges());

    copied.reset();
    window->copyImage(false, [&](bool done) { copied = done; });
    ASSERT_TRUE(eventually([&] { return copied.has_value(); }));
    EXPECT_TRUE(*copied);
    // `false` copies the whole image although the selection is still set, and that counts as an
    // export.
    EXPECT_FALSE(image->hasUnexportedChanges());
    EXPECT_TRUE(h.fakePasteboard.data(PasteboardType::png).has_value());
}

TEST_F(PreviewWindowFixture, StaleTextSnapshotIsRefused)
{
    editedText();
    TextEditorSession *text = window->textEditor();
    // Taken before the next edit, so it no longer matches the document when the copy is asked for.
    const TextEditorSnapshot snapshot = text->documentSnapshot();
    text->replaceText(QStringLiteral("newer"));
    const qint64 count = h.fakePasteboard.changeCount();
    std::optional<bool> copied;
    window->copyText(snapshot, [&](bool done) { copied = done; });
    // Not awaited: the refusal is given before copyText() returns.
    ASSERT_TRUE(copied.has_value());
    EXPECT_FALSE(*copied);
    // An unchanged count shows that the pasteboard was not touched, not even cleared.
    EXPECT_EQ(h.fakePasteboard.changeCount(), count);
}

TEST_F(PreviewWindowFixture, UpdateItemWritesTheTextBackOrSaysWhyNot)
{
    // Already in the history, so that the draft can later collide with it.
    stored(textItem(QStringLiteral("taken")));
    const ClipboardItem item = stored(textItem(QStringLiteral("draft")));
    window->present(item.id());
    TextEditorSession *text = window->textEditor();

    std::optional<bool> updated;
    window->updateText([&](bool done) { updated = done; });
    ASSERT_TRUE(updated.has_value());
    // With nothing to write, the answer is false at once and without a message, since nothing has
    // gone wrong.
    EXPECT_FALSE(*updated) << "unchanged text";
    EXPECT_EQ(window->textUpdateMessage(), std::nullopt);

    text->replaceText(QStringLiteral("taken"));
    updated.reset();
    window->updateText([&](bool done) { updated = done; });
    ASSERT_TRUE(eventually([&] { return updated.has_value(); }));
    EXPECT_FALSE(*updated);
    EXPECT_EQ(window->textUpdateMessage(), TextEditorLocalization::text(QStringLiteral("update_duplicate")));
    // The refused update must leave the stored item as it was.
    EXPECT_EQ(h.store->item(item.id())->textContent(), QStringLiteral("draft"));

    text->replaceText(QStringLiteral("final"));
    updated.reset();
    window->updateText([&](bool done) { updated = done; });
    ASSERT_TRUE(eventually([&] { return updated.has_value(); }));
    EXPECT_TRUE(*updated);
    // The success also clears the message left by the duplicate.
    EXPECT_EQ(window->textUpdateMessage(), std::nullopt);
    EXPECT_EQ(h.store->item(item.id())->textContent(), QStringLiteral("final"));
    // Writing the text back to its item counts as an export, so a close would no longer ask.
    EXPECT_FALSE(window->hasUnexportedChanges());
    // Lets the work that follows the store's change run, then checks that the window still shows
    // the same item.
    h.settle();
    EXPECT_EQ(window->ownerID(), item.id());
}

TEST_F(PreviewWindowFixture, SavesProposeTheirNamesAndReportOnlyRealFailures)
{
    ImageEditorSession *image = shownImage();
    ASSERT_NE(image, nullptr);
    window->saveImage();
    ASSERT_TRUE(eventually([&] { return !saves.isEmpty(); }));
    // The name is proposed without its extension, which travels separately in the export.
    EXPECT_EQ(saves.last().name, QStringLiteral("Clipboard image"));
    EXPECT_EQ(saves.last().exported.fileExtension, QStringLiteral("png"));
    // Cancelled: silent.
    saves.takeLast().completion(
        Result<std::optional<QUrl>, PreviewSaveError>::failure(PreviewSaveError{PreviewSaveError::userCancelled, {}}));
    // A cancel reported as a failure is treated like any other cancel: no message, and the window
    // is ready for the next save.
    EXPECT_EQ(window->sheet(), nullptr);
    EXPECT_FALSE(window->isBusy());
    // Any other failure: one message.
    window->saveImage();
    ASSERT_TRUE(eventually([&] { return !saves.isEmpty(); }));
    saves.takeLast().completion(
        Result<std::optional<QUrl>, PreviewSaveError>::failure(PreviewSaveError{PreviewSaveError::writeFailed, {}}));
    ASSERT_NE(window->sheet(), nullptr);
    EXPECT_EQ(window->sheet()->text(), QStringLiteral("The item could not be saved."));
    // Takes the image and its message away, so the text below starts in a closed window.
    window->forceClose(std::nullopt);

    const ClipboardItem json = stored(textItem(QStringLiteral("{\"a\": [1, 2, 3], \"b\": {\"c\": true}}")));
    window->present(json.id());
    ASSERT_NE(window->textEditor(), nullptr);
    // Chosen by hand, so the extension checked below does not rest on the language being detected.
    window->textEditor()->selectLanguage(QStringLiteral("json"));
    window->saveText(false);
    ASSERT_TRUE(eventually([&] { return !saves.isEmpty(); }));
    EXPECT_EQ(saves.last().name, QStringLiteral("Clipboard text"));
    EXPECT_EQ(saves.last().exported.fileExtension, QStringLiteral("json"));
    completeSave(std::nullopt);
}

// An item without a session shows the item preview's full form: the item's actions without
// Quick View, and the texts the inspector shows.
// A long text is decoded from the history's bytes once, on a worker, and the session, its
// original and the editor's view share that one string.
TEST_F(PreviewWindowFixture, ALongTextIsDecodedOnceOffTheGuiThreadAndShared)
{
    // 29 characters or 30 bytes each time, as "é" takes two: 360,000 bytes in all.
    const QString text = QStringLiteral("a long line of the log, caf\u00e9 ").repeated(12000);
    const ClipboardItem item = stored(textItem(text));
    const qint64 bytes = item.textContentUtf8()->size();
    // Guards the test itself: a shorter text would not take the background road.
    ASSERT_GT(bytes, PreviewWindowController::textReadInBackgroundBytes);
    // The counter runs on across the process, so only differences from this value mean anything.
    const qint64 before = ClipboardText::decodedBytes();
    {
        // Holds the workers back until the end of this block, so the window can be seen while the
        // text is still unread.
        HeldWorkers workers;
        window->present(item.id());
        ASSERT_NE(window->textEditor(), nullptr);
        EXPECT_TRUE(window->textEditor()->isReading());
        QCoreApplication::processEvents();
        // Had the GUI thread decoded the text itself, all 360,000 bytes would already be counted
        // here.
        EXPECT_LT(ClipboardText::decodedBytes() - before, bytes);
    }
    auto *view = window->window()->findChild<CodeTextView *>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(eventually([&] { return !window->textEditor()->isReading() && !view->isLoading(); }));
    const TextEditorSession &session = *window->textEditor();
    EXPECT_EQ(session.text(), text);
    // Compares addresses, not contents: equal pointers mean that the strings share one buffer,
    // which a comparison with == would not show.
    EXPECT_EQ(session.original().constData(), session.text().constData());
    EXPECT_EQ(view->text().constData(), session.text().constData());
    // Shown by the view's surface from that string: no document holds a copy of it.
    EXPECT_NE(view->surface(), nullptr);
    // An empty QTextDocument counts one character, its closing paragraph separator.
    EXPECT_EQ(view->document()->characterCount(), 1);
    const qint64 decoded = ClipboardText::decodedBytes() - before;
    EXPECT_GE(decoded, bytes);
    // One full decoding is 360,000 bytes and two would be 720,000; the room between allows for
    // short pieces read elsewhere.
    EXPECT_LT(decoded, 2 * bytes);
}

TEST_F(PreviewWindowFixture, ItemsWithoutASessionShowTheFullItemPreview)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("notes.txt"));
    {
        // The block closes the file, so its content is written out before the path is captured.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("notes");
    }
    struct Case {
        CapturedClipboardPayload::Content content;
        // Listed in the order of PreviewActions::allCases, because `offered` is gathered in that
        // order and the lists are compared as they stand.
        QList<PreviewAction> actions;
    };
    const Case cases[] = {
        {CapturedClipboardPayload::File{path, QStringLiteral("notes.txt"), 5},
         {PreviewAction::open, PreviewAction::openWith, PreviewAction::revealInFinder}},
        {CapturedClipboardPayload::Link{QStringLiteral("https://example.org/a"), QStringLiteral("example.org")},
         {PreviewAction::open}},
        {CapturedClipboardPayload::Color{QStringLiteral("#336699")}, {}},
    };
    QList<ClipboardItem> revealed;
    // Stands in for the real action: it notes the item and reports success, so no file manager is
    // needed.
    h.manager->previewActions().revealInFinder = [&](const ClipboardItem &item) {
        revealed << item;
        return true;
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n++);
        ASSERT_TRUE(h.capture(c.content));
        const ClipboardItem item = h.manager->items().front();
        window->present(item.id());
        ASSERT_EQ(window->ownerID(), item.id());
        ASSERT_EQ(window->content()->kind(), PreviewWindowContent::Kind::readOnly);
        auto *preview = qobject_cast<ClipboardItemPreviewView *>(window->content()->view());
        ASSERT_NE(preview, nullptr);
        QList<PreviewAction> offered;
        for (PreviewAction action : PreviewActions::allCases) {
            // The toolbar returns null for an action that it does not offer.
            if (preview->toolbar()->control(action))
                offered << action;
        }
        EXPECT_EQ(offered, c.actions);
        switch (item.type()) {
        case ClipboardItemType::file: {
            auto *files = qobject_cast<PreviewFileView *>(preview->content());
            ASSERT_NE(files, nullptr);
            // Only the wording is checked here, whether or not the label is visible.
            EXPECT_EQ(files->emptyLabel()->text(), QStringLiteral("The saved file references cannot be read."));
            EXPECT_EQ(files->picker()->accessibleName(), QStringLiteral("Preview file"));
            // The toolbar acts on the item through the facade's preview actions.
            preview->toolbar()->control(PreviewAction::revealInFinder)->click();
            ASSERT_EQ(revealed.size(), 1);
            EXPECT_EQ(revealed.front().id(), item.id());
            break;
        }
        case ClipboardItemType::link: {
            auto *link = qobject_cast<PreviewLinkView *>(preview->content());
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->hintLabel()->text(), QStringLiteral("Open in your default browser"));
            break;
        }
        case ClipboardItemType::color: {
            auto *palette = qobject_cast<PreviewColorPalette *>(preview->content());
            ASSERT_NE(palette, nullptr);
            EXPECT_EQ(palette->valueField()->placeholderText(), QStringLiteral("Color value"));
            EXPECT_EQ(palette->invalidMessage()->text(), QStringLiteral("Enter a valid color value."));
            EXPECT_NE(palette->copyButton(), nullptr);
            break;
        }
        // Reached if a capture was stored as a type that none of the cases above expects.
        default:
            ADD_FAILURE();
        }
    }
}

// The palette lays out for the window: as tall as its rows and of a bounded width, centred, so
// that no empty band opens between its rows and the swatches stay near each other.
TEST_F(PreviewWindowFixture, ThePaletteIsCentredInTheWindowAtItsOwnHeight)
{
    ASSERT_TRUE(h.capture(CapturedClipboardPayload::Color{QStringLiteral("#336699")}));
    const ClipboardItem colour = h.manager->items().front();
    window->present(colour.id());
    ASSERT_TRUE(eventually([&] { return window->window()->isVisible(); }));
    auto *preview = qobject_cast<ClipboardItemPreviewView *>(window->content()->view());
    ASSERT_NE(preview, nullptr);
    auto *palette = qobject_cast<PreviewColorPalette *>(preview->content());
    ASSERT_NE(palette, nullptr);
    // The palette's geometry is in the coordinates of this parent, which is why it can be compared
    // with the parent's rect() below.
    QWidget *area = palette->parentWidget();
    // Sizes are final only after the layout has run, and the checks below compare them exactly.
    ASSERT_TRUE(eventually([&] { return area->height() > 400 && palette->height() > 0; }));
    EXPECT_EQ(palette->height(), palette->sizeHint().height());
    EXPECT_EQ(palette->width(), std::min(ClipboardItemPreviewView::fullPaletteWidth, area->width()));
    const QRect placed = palette->geometry();
    // One pixel of leeway, because an odd remainder cannot be halved: a 301 wide palette in 600
    // leaves 299, that is 149 on one side and 150 on the other.
    EXPECT_LE(std::abs(placed.center().x() - area->rect().center().x()), 1);
    EXPECT_LE(std::abs(placed.center().y() - area->rect().center().y()), 1);
}

// Ctrl+W and Escape reach the window wherever the focus is inside it: nowhere (a file card
// offers nothing to focus; the window itself then receives the keys) or on the original form
// of a rich text. Keys go through the window system's road, as the X server's would.
TEST_F(PreviewWindowFixture, KeysReachTheWindowWhereverTheFocusIs)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A named pipe is neither a regular file nor a folder, and opening one for reading normally
    // blocks until a writer appears. It stands for a file that shows as a card alone.
    const QString fifo = folder.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        const char *name;
        CapturedClipboardPayload::Content content;
        // True shows the original form and tests the keys from there; false takes the focus away
        // from everything.
        bool original;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"fifo, Ctrl+W", CapturedClipboardPayload::File{fifo, QStringLiteral("pipe"), 0}, false, Qt::Key_W,
         Qt::ControlModifier},
        {"fifo, Escape", CapturedClipboardPayload::File{fifo, QStringLiteral("pipe"), 0}, false, Qt::Key_Escape,
         Qt::NoModifier},
        {"original html, Ctrl+W",
         CapturedClipboardPayload::RichText{QStringLiteral("bold words"),
                                            ClipboardTextFormats(std::nullopt, QByteArray("<b>bold</b> words"),
                                                                 std::nullopt)},
         true, Qt::Key_W, Qt::ControlModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(h.capture(c.content));
        window->present(h.manager->items().front().id());
        QWidget *shown = window->window();
        ASSERT_TRUE(shown->isVisible());
        // It opens with the focus on its content.
        ASSERT_TRUE(eventually([&] {
            QWidget *focus = shown->focusWidget();
            return focus && window->content()->isAncestorOf(focus);
        }));
        if (c.original) {
            ASSERT_NE(window->textEditor(), nullptr);
            window->textEditor()->setOriginalFormat(PreviewTextFormat::html);
            // Awaited because a key sent before the original form is visible would test the
            // ordinary editor instead.
            ASSERT_TRUE(eventually([&] { return window->content()->findChild<QWidget *>(QStringLiteral("originalForm"))->isVisible(); }));
        } else {
            // Focus nowhere: the window itself receives the keys.
            shown->focusWidget()->clearFocus();
            ASSERT_EQ(shown->focusWidget(), nullptr);
        }
        // Sent to the QWindow, not to a widget, so that Qt itself picks the receiver from the
        // current focus; naming a widget would skip the very step under test.
        QTest::keyClick(shown->windowHandle(), c.key, c.modifiers);
        EXPECT_TRUE(eventually([&] { return !shown->isVisible(); }));
        // Gives the next case a closed window even if the key did not close this one.
        window->forceClose(std::nullopt);
    }
}
