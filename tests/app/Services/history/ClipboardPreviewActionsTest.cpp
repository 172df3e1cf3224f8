/*
 * Exercises what a clipboard item's preview can do: which actions it offers, the request snapshot
 * that guards an action while it runs, and the save and open hooks that carry it out. The tests
 * reach ClipboardPreviewActions through the manager of a CoordinatorHarness, so store, hidden-item
 * session, toasts and actions share one state. Descriptor tests pass free-standing items, while
 * request, cancel and perform tests first put an item into the store, because it is looked up
 * again there. One test runs the default hooks with a file dialog and a started program; the
 * perform test replaces both hooks with recorders before it acts.
 */
#include "app/Services/history/ClipboardPreviewActions.h"

#include "app/Services/history/ClipboardPreviewRequest.h"
#include "core/Models/FileReferenceCodec.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/Wait.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using Payload = CapturedClipboardPayload;
using A = PreviewAction;

namespace {

// The texts here are compared character for character. This one and the "Missing or inaccessible"
// one are expected twice, as the disabled reason of a descriptor and as the toast when perform
// refuses, so both places must keep the same wording.
const QString unhide = QStringLiteral("Unhide this item before saving or opening it externally.");
const QString reveal = QStringLiteral("Reveal this item before copying the selected color.");
const QString invalidLink = QStringLiteral("This link cannot be opened. Only HTTP and HTTPS links are supported.");
const QString unavailable = QStringLiteral("Missing or inaccessible");

// Builds an item without storing it. Each call draws a new random id, but items without text share
// one content hash, that of "-", so two of them differ by id and not by hash.
ClipboardItem makeItem(ClipboardItemType type, std::optional<QString> text, bool hidden = false,
                       std::optional<QString> filePath = std::nullopt)
{
    // The hash is taken before the constructor call because text is moved there, and the
    // evaluation order of arguments would not guarantee that it is still filled.
    const QString hash = ClipboardItem::computeTextHash(text.value_or(QStringLiteral("-")));
    return ClipboardItem(QUuid::createUuid(), type, std::move(text), std::nullopt, hash,
                         QDateTime::currentDateTimeUtc(), 1, false, std::nullopt, std::nullopt, std::nullopt,
                         std::move(filePath), std::nullopt, std::nullopt, hidden, std::nullopt);
}

// An enabled action is expected with no reason at all, nullopt and not an empty string. The titles
// pass through fromUtf8 because some end in the single non-ASCII character "…".
PreviewActionDescriptor enabled(A action, const char *title)
{
    return PreviewActionDescriptor{action, QString::fromUtf8(title), true, std::nullopt};
}

PreviewActionDescriptor disabled(A action, const char *title, const QString &reason)
{
    return PreviewActionDescriptor{action, QString::fromUtf8(title), false, reason};
}

// Renders one line per descriptor for the failure message, with the reason appended when the
// action is disabled, so a mismatch can be read without a debugger.
std::string describe(const QList<PreviewActionDescriptor> &descriptors)
{
    std::string text;
    for (const PreviewActionDescriptor &d : descriptors) {
        text += PreviewActions::rawValue(d.id).toStdString() + " \"" + d.title.toStdString() + "\" "
            + (d.enabled ? "enabled" : "disabled: " + d.disabledReason.value_or(QString()).toStdString()) + "\n";
    }
    return text;
}

} // namespace

// Works through a table of items and compares the whole descriptor list, so a missing, extra or
// reordered action fails as well as a wrong title or reason.
TEST(ClipboardPreviewActionsTest, EachKindOffersItsActionsWithTitlesAndReasons)
{
    CoordinatorHarness h;
    ClipboardPreviewActions &actions = h.manager->previewActions();
    struct Case {
        const char *name;
        ClipboardItem item;
        // Passed on as the third argument of descriptors. For the colours below it picks the
        // action: false gives copyColor, true gives palette, and the palette stays enabled even
        // when the colour is hidden.
        bool menu;
        QList<PreviewActionDescriptor> expected;
    };
    const Case cases[] = {
        {"text", makeItem(ClipboardItemType::text, QStringLiteral("hello")), false,
         {enabled(A::quickView, "Quick View"), enabled(A::saveImage, "Save Text As…")}},
        {"hidden text", makeItem(ClipboardItemType::text, QStringLiteral("hello"), true), true,
         {enabled(A::quickView, "Quick View"), disabled(A::saveImage, "Save Text As…", unhide)}},
        {"image", makeItem(ClipboardItemType::image, std::nullopt), false,
         {enabled(A::quickView, "Enlarge Preview"), enabled(A::saveImage, "Save Image As…")}},
        {"link", makeItem(ClipboardItemType::link, QStringLiteral("https://example.org/a")), false,
         {enabled(A::open, "Open Link")}},
        {"link with spaces and an upper-case scheme",
         makeItem(ClipboardItemType::link, QStringLiteral("  HTTP://Example.org/a \n")), false,
         {enabled(A::open, "Open Link")}},
        {"file transfer link", makeItem(ClipboardItemType::link, QStringLiteral("ftp://example.org/a")), false,
         {disabled(A::open, "Open Link", invalidLink)}},
        {"mail link", makeItem(ClipboardItemType::link, QStringLiteral("mailto:someone@example.org")), false,
         {disabled(A::open, "Open Link", invalidLink)}},
        {"http without a host", makeItem(ClipboardItemType::link, QStringLiteral("http:///path")), false,
         {disabled(A::open, "Open Link", invalidLink)}},
        {"hidden link", makeItem(ClipboardItemType::link, QStringLiteral("https://example.org"), true), false,
         {disabled(A::open, "Open Link", unhide)}},
        {"colour in the inspector", makeItem(ClipboardItemType::color, QStringLiteral("#FF8800")), false,
         {enabled(A::copyColor, "Copy Selected Color")}},
        {"colour in the menu", makeItem(ClipboardItemType::color, QStringLiteral("#FF8800")), true,
         {enabled(A::palette, "Open Color Palette")}},
        {"hidden colour in the menu", makeItem(ClipboardItemType::color, QStringLiteral("#FF8800"), true), true,
         {enabled(A::palette, "Open Color Palette")}},
        {"file without readable references", makeItem(ClipboardItemType::file, QStringLiteral("x"), false,
                                                       QStringLiteral("not a reference")),
         false,
         {disabled(A::quickView, "Quick View", unavailable), disabled(A::open, "Open", unavailable),
          disabled(A::openWith, "Open With…", unavailable), disabled(A::revealInFinder, "Show in File Manager", unavailable)}},
        {"hidden file whose files are missing",
         makeItem(ClipboardItemType::file, QStringLiteral("x"), true,
                  FileReferenceCodec::encode({QUrl::fromLocalFile(QStringLiteral("/nonexistent/vanto/a"))})),
         false,
         {enabled(A::quickView, "Quick View"), disabled(A::open, "Open", unhide),
          disabled(A::openWith, "Open With…", unhide), disabled(A::revealInFinder, "Show in File Manager", unhide)}},
    };
    for (const Case &c : cases) {
        // Names the table row in the failure output, since all rows share the same expectation
        // line.
        SCOPED_TRACE(c.name);
        // No file is selected here, so file items are judged by all their references together.
        const QList<PreviewActionDescriptor> got = actions.descriptors(c.item, std::nullopt, c.menu);
        EXPECT_EQ(got, c.expected) << describe(got);
    }
}

// Takes one hidden colour through locked, unlocked and locked again. The colour is never stored,
// so the answer can come only from the item's own flag and the hidden-item session.
TEST(ClipboardPreviewActionsTest, AHiddenColourCanBeCopiedOnlyWhileUnlockedInTheSession)
{
    CoordinatorHarness h;
    ClipboardPreviewActions &actions = h.manager->previewActions();
    const ClipboardItem colour = makeItem(ClipboardItemType::color, QStringLiteral("#112233"), true);
    // Asks for the descriptors anew on each call, so every expectation sees the session as it is
    // at that moment. front() is valid because a colour outside the menu offers copyColor.
    const auto copyColor = [&] { return actions.descriptors(colour, std::nullopt, false).front(); };

    EXPECT_EQ(copyColor(), disabled(A::copyColor, "Copy Selected Color", reveal));
    h.hiddenItems->markItemUnlockedInSession(colour.id(), QStringLiteral("#112233"));
    EXPECT_EQ(copyColor(), enabled(A::copyColor, "Copy Selected Color"));
    // A reset forgets the unlock made two lines above, so the same item is refused again with the
    // same reason as at the start.
    h.hiddenItems->resetSession();
    EXPECT_EQ(copyColor(), disabled(A::copyColor, "Copy Selected Color", reveal));

    // Without the facade nothing counts as unlocked.
    h.hiddenItems->markItemUnlockedInSession(colour.id(), QStringLiteral("#112233"));
    // The colour was unlocked again just before, so the refusal below is due to the null facade
    // and not to a locked session.
    ClipboardPreviewActions orphan(nullptr);
    EXPECT_FALSE(orphan.descriptors(colour, std::nullopt, false).front().enabled);
}

// Separates two rules: Quick View, Open and Open With depend on the selected file, or on any
// readable file when none is selected, while reveal needs just one readable file in the item
// whatever is selected.
TEST(ClipboardPreviewActionsTest, FileActionsFollowTheSelectedFileAndRevealNeedsAnyFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString present = dir.filePath(QStringLiteral("present.txt"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // This path is only named and never created, which makes the reference well formed but
    // unreadable.
    const QUrl missingURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.txt")));
    const QUrl presentURL = QUrl::fromLocalFile(present);

    CoordinatorHarness h;
    ClipboardPreviewActions &actions = h.manager->previewActions();
    // The missing file comes first in the list. If the first reference alone decided, the call
    // without a selection would report everything as unavailable.
    const ClipboardItem item = makeItem(ClipboardItemType::file, QStringLiteral("2 files"), false,
                                        FileReferenceCodec::encode({missingURL, presentURL}));

    EXPECT_EQ(actions.descriptors(item, std::nullopt, false),
              (QList<PreviewActionDescriptor>{enabled(A::quickView, "Quick View"), enabled(A::open, "Open"),
                                              enabled(A::openWith, "Open With…"),
                                              enabled(A::revealInFinder, "Show in File Manager")}));
    // Selecting the missing file turns off three actions, yet reveal remains, because present.txt
    // can still be shown.
    EXPECT_EQ(actions.descriptors(item, missingURL, false),
              (QList<PreviewActionDescriptor>{disabled(A::quickView, "Quick View", unavailable),
                                              disabled(A::open, "Open", unavailable),
                                              disabled(A::openWith, "Open With…", unavailable),
                                              enabled(A::revealInFinder, "Show in File Manager")}));

    // The item is unchanged and only the disk differs now. The new answer shows that readability
    // is tested on each call; with both files gone, reveal is refused too.
    ASSERT_TRUE(QFile::remove(present));
    for (const PreviewActionDescriptor &d : actions.descriptors(item, std::nullopt, false))
        EXPECT_EQ(d.disabledReason, unavailable) << PreviewActions::rawValue(d.id).toStdString();
}

// A request is a snapshot taken before a change and checked after it. A pin leaves text, hash and
// session alone, so the request survives; each other change in the table ends it.
TEST(ClipboardPreviewActionsTest, ARequestOutlivesAPinButNotAChangeOfTheItemOrTheSession)
{
    struct Case {
        const char *name;
        // Receives the item as it was captured, before the change, so a row can use its id and its
        // old hash.
        std::function<void(CoordinatorHarness &, const ClipboardItem &)> change;
        bool valid;
    };
    const Case cases[] = {
        {"nothing changed", [](CoordinatorHarness &, const ClipboardItem &) {}, true},
        {"pinned", [](CoordinatorHarness &h, const ClipboardItem &item) { h.store->togglePin(item.id()); }, true},
        {"text edited",
         [](CoordinatorHarness &h, const ClipboardItem &item) {
             // Text and hash are set together on a copy, because the original item must keep the
             // old hash for the updateText call below.
             ClipboardItem edited = item;
             edited.setTextContent(QStringLiteral("edited"));
             edited.setContentHash(ClipboardItem::computeTextHash(QStringLiteral("edited")));
             // The old hash goes along with the edited item. A failing ASSERT_TRUE leaves only
             // this lambda, so the test then still goes on to the validity check.
             ASSERT_TRUE(h.store->updateText(edited, item.contentHash()));
         },
         false},
        {"deleted", [](CoordinatorHarness &h, const ClipboardItem &item) { h.manager->deleteItem(item.id()); }, false},
        {"history cleared", [](CoordinatorHarness &h, const ClipboardItem &) { h.manager->clearAll(); }, false},
        {"session reset", [](CoordinatorHarness &h, const ClipboardItem &) { h.hiddenItems->resetSession(); }, false},
        {"hidden", [](CoordinatorHarness &h, const ClipboardItem &item) { h.store->updateItemHidden(item.id(), true); },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own harness: clearing the history or resetting the session would
        // otherwise carry over into the next row.
        CoordinatorHarness h;
        ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("original")}));
        const ClipboardItem item = h.stored().front();
        // The snapshot must be taken before the change is applied. The last argument is false for
        // a request that keeps the item inside the application.
        const ClipboardPreviewRequest request = ClipboardPreviewRequest::make(item, *h.hiddenItems, false);
        EXPECT_EQ(request.itemID, item.id());
        EXPECT_EQ(request.hash, item.contentHash());
        // The generation ties even an item that is not hidden to the session: the "session reset"
        // row leaves the item untouched and still invalidates the request.
        EXPECT_EQ(request.generation, h.hiddenItems->sessionGeneration());
        c.change(h, item);
        EXPECT_EQ(request.valid(*h.store, *h.hiddenItems), c.valid);
    }
}

// Covers the paths a request keeps for a file item: they share memory with the stored item, and a
// difference in them alone makes the request invalid.
TEST(ClipboardPreviewActionsTest, AFileListRequestSharesTheStoredPathsAndNoticesTheirChange)
{
    CoordinatorHarness h;
    QList<QUrl> urls;
    for (int i = 0; i < 1000; ++i)
        urls << QUrl::fromLocalFile(QStringLiteral("/tmp/folder/file-%1.txt").arg(i));
    const QString paths = FileReferenceCodec::encode(urls);
    ASSERT_TRUE(h.capture(Payload::File{paths, QStringLiteral("files"), 0, urls}));
    const ClipboardItem item = h.stored().front();
    // Stops here if the item has no paths, since they are dereferenced below.
    ASSERT_TRUE(item.filePathUtf8());

    const ClipboardPreviewRequest request = ClipboardPreviewRequest::make(item, *h.hiddenItems, false);
    // Requests live as long as their dialogs: a long file list is not copied into each one.
    ASSERT_TRUE(request.filePathUtf8);
    // Compares buffer addresses, not contents. Equal addresses mean both QByteArrays share one
    // block; constData() is used because it does not detach, whereas data() could make a copy and
    // break the comparison.
    EXPECT_EQ(request.filePathUtf8->constData(), item.filePathUtf8()->constData());
    EXPECT_TRUE(request.valid(*h.store, *h.hiddenItems));

    ClipboardPreviewRequest other = request;
    // Appending detaches the new array, so request and item keep their bytes. Id, hash and
    // generation of the copy still match, which leaves the changed paths as the only cause of the
    // refusal.
    other.filePathUtf8 = QByteArray(*request.filePathUtf8).append('x');
    EXPECT_FALSE(other.valid(*h.store, *h.hiddenItems));
}

// Compares two requests for the same hidden item that differ only in their last argument, true for
// taking it outside and false for showing it inside.
TEST(ClipboardPreviewActionsTest, AHiddenItemIsNeverTakenOutsideAndShownOnlyWhileUnlocked)
{
    CoordinatorHarness h;
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("secret")}));
    const QUuid id = h.stored().front().id();
    h.store->updateItemHidden(id, true);
    // Read again from the store, because a copy taken before the update would not carry the hidden
    // flag.
    const ClipboardItem item = *h.store->item(id);
    const auto external = ClipboardPreviewRequest::make(item, *h.hiddenItems, true);
    const auto internal = ClipboardPreviewRequest::make(item, *h.hiddenItems, false);

    EXPECT_FALSE(external.valid(*h.store, *h.hiddenItems));
    EXPECT_FALSE(internal.valid(*h.store, *h.hiddenItems));
    // Both requests were made while the item was locked and are not made again. The internal one
    // turns valid through this call alone, so validity is decided when valid() runs; the external
    // one stays invalid in spite of the unlock.
    h.hiddenItems->markItemUnlockedInSession(id, QStringLiteral("secret"));
    EXPECT_FALSE(external.valid(*h.store, *h.hiddenItems));
    EXPECT_TRUE(internal.valid(*h.store, *h.hiddenItems));
}

// Follows an operation from its start to its cancel. An operation has an id, an owning item and a
// panel, and all three must be gone once it is cancelled.
TEST(ClipboardPreviewActionsTest, CancellingStopsOnlyTheOperationOfItsItemAndEndsItsDialog)
{
    CoordinatorHarness h;
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("first")}));
    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("second")}));
    // The manager lists the newest item first, so the text captured first sits at index 1.
    const QUuid first = h.manager->items()[1].id();
    const QUuid second = h.manager->items()[0].id();
    ClipboardPreviewActions &actions = h.manager->previewActions();

    // A save dialog attached as a sheet to a window.
    QWidget window;
    window.show();
    auto *sheet = new QDialog(&window);
    // The sheet deletes itself when it closes, so it has to live on the heap and must not be used
    // through the raw pointer after a cancel.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    bool rejected = false;
    QObject::connect(sheet, &QDialog::rejected, [&rejected] { rejected = true; });
    sheet->open();
    // QDialog::open() makes a dialog window modal; this confirms that the setup is a sheet before
    // its cancelling is tested.
    ASSERT_EQ(sheet->windowModality(), Qt::WindowModal);

    const QUuid operation = actions.beginExternalOperation(first);
    actions.setPanel(sheet);
    // The owner of the running operation is `first`, so a cancel for another item must leave the
    // operation, its panel and the visible dialog as they are.
    actions.cancel(second);
    EXPECT_TRUE(actions.isCurrentOperation(operation));
    EXPECT_EQ(actions.panel(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(rejected);

    // Deleting the item ends the sheet as cancelled and closes it.
    QPointer<QDialog> watched(sheet);
    // No cancel is called here: deleting through the manager has to reach the running operation by
    // itself.
    h.manager->deleteItem(first);
    EXPECT_FALSE(actions.isCurrentOperation(operation));
    EXPECT_FALSE(actions.operationOwnerID());
    EXPECT_FALSE(actions.panel());
    EXPECT_TRUE(rejected);
    // Deletion on close may wait for the event loop. The pointer is then still set but the dialog
    // hidden; once it has been deleted, QPointer reads as null. Either state counts as closed.
    EXPECT_TRUE(!watched || !watched->isVisible());
    // Ending an operation because its item went away is silent.
    EXPECT_FALSE(h.toasts.message());

    // A free-standing dialog is closed by a cancel without an item.
    QDialog chooser;
    chooser.show();
    const QUuid next = actions.beginExternalOperation(second);
    // The same item owns both operations, yet only the newer id stays current, so callbacks of the
    // older one can tell that they are outdated.
    const QUuid superseding = actions.beginExternalOperation(second);
    EXPECT_FALSE(actions.isCurrentOperation(next)) << "a new operation supersedes the running one";
    actions.setPanel(&chooser);
    // Without an item the cancel applies to whatever is running, whoever owns it.
    actions.cancel(std::nullopt);
    EXPECT_FALSE(actions.isCurrentOperation(superseding));
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_FALSE(actions.panel());

    // Nothing running: nothing to do.
    actions.cancel(second);
    actions.cancel(std::nullopt);
    EXPECT_FALSE(actions.operationID());
}

// Leaves saveExport and openFile as they come with the actions, so this test writes a real file
// and starts a real program.
TEST(ClipboardPreviewActionsTest, ByDefaultSavesThroughTheDesktopDialogAndOpensWithAChosenEntry)
{
    CoordinatorHarness h;
    ClipboardPreviewActions &actions = h.manager->previewActions();
    QTemporaryDir dir;

    // The save dialog proposes the name with the export's extension and writes on OK.
    ASSERT_TRUE(actions.saveExport);
    // Tells three states apart: empty while the completion has not run, a failed Result, and a
    // successful one that holds the optional target URL.
    std::optional<Result<std::optional<QUrl>, ClipboardPreviewActions::SaveError>> saved;
    const PreviewExport exported{"plain bytes", QStringLiteral("text/plain"), QStringLiteral("txt")};
    // The hook returns a plain widget, and the cast gives null if that is not a QFileDialog, which
    // the next check catches.
    auto *dialog = qobject_cast<QFileDialog *>(actions.saveExport(
        exported, QStringLiteral("Clipboard text"), [] { return true; }, [&](auto result) { saved = result; }));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("Clipboard text.txt"));
    const QString path = dir.filePath("out.txt");
    dialog->selectFile(path);
    // QFileDialog::accept() is protected, but the same virtual slot is public in QDialog. Calling
    // it through the base still runs the QFileDialog version, as a click on OK would.
    static_cast<QDialog *>(dialog)->accept();
    // Needs both a completion that has already run and a successful result. There is no wait, so
    // the file must be written and reported before accept() returns.
    ASSERT_TRUE(saved && *saved);
    EXPECT_EQ(saved->value(), QUrl::fromLocalFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("plain bytes"));

    // Opening with a chosen desktop entry starts its program.
    QFile entry(dir.filePath("true.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The program `true` ignores its arguments and exits with success, so the launch has no side
    // effects. %f is the desktop entry placeholder for a single file. The entry is closed
    // afterwards so that its text is on disk before it is read.
    entry.write("[Desktop Entry]\nType=Application\nName=T\nExec=true %f\n");
    entry.close();
    std::optional<bool> opened;
    actions.openFile(QUrl::fromLocalFile(path), QUrl::fromLocalFile(entry.fileName()), [&](bool ok) { opened = ok; });
    // The outcome may arrive later through the event loop. The optional keeps "not answered yet"
    // apart from a failed launch.
    ASSERT_TRUE(test::waitUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(opened, true);
}

// Runs perform() end to end with recording hooks. The steps build on each other: the counts of
// saves and opens carry on from one block to the next, so a block added or moved changes the
// numbers expected after it.
TEST(ClipboardPreviewActionsTest, PerformSavesAndOpensWithChecksAndToasts)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("present.txt"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QUrl presentURL = QUrl::fromLocalFile(present);
    const QUrl missingURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.txt")));

    CoordinatorHarness h;
    // The gate must be open for the steps that follow; the last block closes it to show that
    // perform() then does nothing.
    h.manager->previewAccess = [] { return true; };
    ClipboardPreviewActions &actions = h.manager->previewActions();
    // Keeps the check and the completion instead of running them, so the test can call each at the
    // moment it chooses.
    struct Save {
        PreviewExport exported;
        QString name;
        std::function<bool()> mayProceed;
        ClipboardPreviewActions::SaveCompletion completion;
    };
    QList<Save> saves;
    actions.saveExport = [&](const PreviewExport &exported, const QString &name, std::function<bool()> mayProceed,
                             ClipboardPreviewActions::SaveCompletion completion) -> QWidget * {
        saves.append({exported, name, std::move(mayProceed), std::move(completion)});
        // No dialog exists in this test, so there is no widget to hand back as the panel.
        return nullptr;
    };
    QList<std::pair<QUrl, std::optional<QUrl>>> opens;
    bool openSucceeds = true;
    // Answers at once with the current value of openSucceeds, which is captured by reference, so
    // later steps can switch the outcome without replacing the hook.
    actions.openFile = [&](const QUrl &url, const std::optional<QUrl> &application, std::function<void(bool)> done) {
        opens.append({url, application});
        done(openSucceeds);
    };

    ASSERT_TRUE(h.capture(Payload::Text{QStringLiteral("words")}));
    const QUuid text = h.stored().front().id();

    // Two saves in a row: the first is superseded while its export is prepared.
    actions.perform(A::saveImage, text);
    actions.perform(A::saveImage, text);
    // The export is prepared asynchronously, so the hook is not reached when perform() returns.
    // Only one call may arrive, although two were requested.
    ASSERT_TRUE(test::waitUntil([&] { return !saves.isEmpty(); }));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].name, QStringLiteral("Clipboard text"));
    EXPECT_EQ(saves[0].exported.data, QByteArray("words"));
    // The manager counts as modal from here until the completion runs, even though the hook
    // returned no widget.
    EXPECT_TRUE(h.manager->isModalPresented());
    EXPECT_TRUE(saves[0].mayProceed());

    // A cancelled or refused save is silent; any other failure shows the toast.
    saves[0].completion(Result<std::optional<QUrl>, PreviewSaveError>::failure({PreviewSaveError::userCancelled, {}}));
    EXPECT_FALSE(h.manager->isModalPresented());
    EXPECT_FALSE(h.toasts.message());
    // The recorder still holds the completion, so it is called a second time to try a write
    // failure without another save.
    saves[0].completion(Result<std::optional<QUrl>, PreviewSaveError>::failure({PreviewSaveError::writeFailed, "x"}));
    EXPECT_EQ(h.toasts.message(), QStringLiteral("The item could not be saved."));

    // The check fails once the item is gone.
    actions.perform(A::saveImage, text);
    ASSERT_TRUE(test::waitUntil([&] { return saves.size() == 2; }));
    h.manager->deleteItem(text);
    // The item was deleted after the hook received this check, as can happen while a save dialog
    // is open. The check therefore has to look at the state at the time of the call.
    EXPECT_FALSE(saves[1].mayProceed());

    // Files: the selected file must be one of the item's and readable.
    ClipboardItem files = makeItem(ClipboardItemType::file, QStringLiteral("2 files"), false,
                                   FileReferenceCodec::encode({missingURL, presentURL}));
    // The store's returned item replaces the local one, so the calls below use the id under which
    // it was really saved.
    files = h.store->saveOrUpdate(files).value();
    // With no file selected the first readable one is taken: missing.txt is skipped and
    // present.txt is opened, with no particular application.
    actions.perform(A::open, files.id());
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens[0].first, presentURL);
    EXPECT_FALSE(opens[0].second);
    // An explicit selection is not replaced by another file: both are refused with a toast, and
    // the number of opens stays at 1 although present.txt could be read.
    for (const QUrl &selected : {missingURL, QUrl::fromLocalFile(dir.filePath("other.txt"))}) {
        actions.perform(A::open, files.id(), selected);
        EXPECT_EQ(h.toasts.message(), unavailable);
    }
    EXPECT_EQ(opens.size(), 1);
    openSucceeds = false;
    actions.perform(A::open, files.id(), presentURL);
    // The hook was reached this time, so the toast stems from its failed answer and not from a
    // check made beforehand.
    EXPECT_EQ(opens.size(), 2);
    EXPECT_EQ(h.toasts.message(), QStringLiteral("The item could not be opened."));

    // A hidden item is never taken outside.
    ClipboardItem hidden = makeItem(ClipboardItemType::file, QStringLiteral("1 file"), true,
                                    FileReferenceCodec::encode({presentURL}));
    hidden = h.store->saveOrUpdate(hidden).value();
    // Each of these would hand the file to another program, so all are refused before the hook;
    // the file itself exists and is readable.
    for (const A action : {A::open, A::openWith, A::revealInFinder}) {
        actions.perform(action, hidden.id());
        EXPECT_EQ(h.toasts.message(), unhide);
    }
    EXPECT_EQ(opens.size(), 2);

    // Without preview access nothing happens.
    h.manager->previewAccess = [] { return false; };
    openSucceeds = true;
    // The same call opened present.txt earlier, so only the closed gate can keep the count at 2.
    actions.perform(A::open, files.id());
    EXPECT_EQ(opens.size(), 2);
}
