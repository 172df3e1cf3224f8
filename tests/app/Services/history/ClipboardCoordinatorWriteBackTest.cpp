/*
 * Checks what remains on a fake pasteboard when a history item is written back, and how the
 * clipboard monitor treats that change. A successful write puts a unique marker first, then the
 * item's representations, reads the result back and keeps a receipt with the marker and change
 * count. The monitor is told to ignore that change count so the application does not capture its
 * own output. Refusals leave the clipboard untouched, while writes that fail midway still count as
 * our own change unless another writer has stepped in. Tests that start the monitor advance the
 * harness clock afterwards to let it look at the clipboard.
 */
#include "app/Services/history/ClipboardCoordinator.h"

#include "core/Models/FileReferenceCodec.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using Representations = QList<PasteboardRepresentation>;

namespace {

// The hash must be computed before the text is moved into the item. Items without text all share
// the hash of "-", so a test that stores such an item sets its own content hash first.
ClipboardItem makeItem(ClipboardItemType type, std::optional<QString> text)
{
    const QString hash = ClipboardItem::computeTextHash(text.value_or(QStringLiteral("-")));
    return ClipboardItem(QUuid::createUuid(), type, std::move(text), std::nullopt, hash,
                         QDateTime::currentDateTimeUtc(), 1, false, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
}

PasteboardRepresentation string(const QString &text)
{
    return {PasteboardType::string, text.toUtf8()};
}

// The three formats hold different bytes, so a swapped type or order shows up in the comparison.
const ClipboardTextFormats allFormats(QByteArray("{\\rtf1 hi}"), QByteArray("<i>hi</i>"), QByteArray("rtfd"));

// The clipboard after a verified write: the marker first, then `expected`.
void expectVerifiedWrite(CoordinatorHarness &h, const Representations &expected)
{
    const Representations written = h.fakePasteboard.representations();
    // Guards the front() below. A failed ASSERT leaves only this helper, and the calling test
    // carries on.
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.front().type, ClipboardCoordinator::exportMarkerType);
    const QByteArray marker = written.front().data;
    // Requires uppercase hex without braces; the default output of QUuid::toString(), lowercase
    // and in braces, would not match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(QString::fromUtf8(marker))
                    .hasMatch())
        << marker.toStdString();
    // The list comparison covers order as well as content, so the expected representations must be
    // given in the order they are written.
    EXPECT_EQ(written.mid(1), expected);
    const auto &receipt = h.coordinator().lastExportReceipt();
    ASSERT_TRUE(receipt);
    // The receipt must name the current change count, which shows that nothing has touched the
    // clipboard since the write. The monitor has to ignore this same count, or it would capture
    // our own output.
    EXPECT_EQ(receipt->changeCount, h.fakePasteboard.changeCount());
    EXPECT_EQ(receipt->marker, marker);
    EXPECT_EQ(h.monitor->ignoredChangeCount(), h.fakePasteboard.changeCount());
}

// asPlainText is the argument of a single call and plainByDefault the user setting; either one
// alone is enough to reduce rich text to its string.
struct WriteCase {
    const char *name;
    ClipboardItem item;
    bool asPlainText;
    bool plainByDefault;
    Representations expected;
};

std::vector<WriteCase> textCases()
{
    ClipboardItem rich = makeItem(ClipboardItemType::text, QStringLiteral("hi"));
    rich.setTextFormats(allFormats);
    ClipboardItem link = makeItem(ClipboardItemType::link, QStringLiteral("https://example.org/s?q=a&b=c"));
    ClipboardItem escapedLabel = makeItem(ClipboardItemType::link, QStringLiteral("https://example.org/"));
    // The stored label already contains an entity, and it is escaped like any other text: "&lt;"
    // becomes "&amp;lt;", so the reader sees the label exactly as stored.
    escapedLabel.setUrlDomain(QStringLiteral("a&lt;b\"'>"));
    ClipboardItem notAURL = makeItem(ClipboardItemType::link, QStringLiteral("not a url at all"));
    ClipboardItem noText = makeItem(ClipboardItemType::link, std::nullopt);
    ClipboardItem color = makeItem(ClipboardItemType::color, QStringLiteral("#FF8800"));
    color.setColorHex(QStringLiteral("#FF8800"));
    // Copied after the hex is set, so both colour items carry it. Only RTF is added, which shows
    // that absent formats produce no empty representations.
    ClipboardItem richColor = color;
    richColor.setTextFormats(ClipboardTextFormats(QByteArray("rtf"), std::nullopt, std::nullopt));
    ClipboardItem unreadableColor = makeItem(ClipboardItemType::color, QStringLiteral("no colour"));
    // The hex pairs FF, 88 and 00 are 255, 136 and 0.
    const PasteboardRepresentation orange{PasteboardType::color, Pasteboard::encodeColor(QColor(255, 136, 0))};
    // Without a stored domain the label falls back to the host of the URL. The ampersand is
    // escaped only inside the HTML; the URL list and the plain string keep it raw.
    const PasteboardRepresentation anchor{
        PasteboardType::html, QByteArray("<a href=\"https://example.org/s?q=a&amp;b=c\">example.org</a>")};

    // Text that cannot be read as a URL or a colour is not an error: it falls back to the bare
    // string.
    return {
        {"rich text: the string, then RTF, HTML and RTFD", rich, false, false,
         {string("hi"), {PasteboardType::rtf, *allFormats.rtf}, {PasteboardType::html, *allFormats.html},
          {PasteboardType::rtfd, *allFormats.rtfd}}},
        {"rich text asked for as plain", rich, true, false, {string("hi")}},
        {"rich text with plain by default", rich, false, true, {string("hi")}},
        {"link: URL, anchor to the host, then the text", link, false, false,
         {{PasteboardType::fileURL, "https://example.org/s?q=a&b=c\r\n"}, anchor,
          string("https://example.org/s?q=a&b=c")}},
        {"link label escaped again", escapedLabel, false, false,
         {{PasteboardType::fileURL, "https://example.org/\r\n"},
          {PasteboardType::html, "<a href=\"https://example.org/\">a&amp;lt;b&quot;&#39;&gt;</a>"},
          string("https://example.org/")}},
        {"link as plain text", link, true, false, {string("https://example.org/s?q=a&b=c")}},
        {"link text that is no URL", notAURL, false, false, {string("not a url at all")}},
        {"colour: the hex and the colour", color, false, false, {string("#FF8800"), orange}},
        {"colour with rich formats", richColor, false, false,
         {string("#FF8800"), orange, {PasteboardType::rtf, "rtf"}}},
        {"colour as plain text", color, true, false, {string("#FF8800")}},
        {"colour text that is no colour", unreadableColor, false, false, {string("no colour")}},
    };
}

} // namespace

TEST(ClipboardCoordinatorWriteBackTest, EachKindIsWrittenInItsFormsBehindTheMarker)
{
    for (const WriteCase &c : textCases()) {
        SCOPED_TRACE(c.name);
        // A new harness per case keeps the plain text setting, the receipt and the clipboard of
        // one case out of the next.
        CoordinatorHarness h;
        h.settings->setPasteAsPlainTextByDefault(c.plainByDefault);
        // Foreign content is put there first, so the write has to replace it and not just add to
        // it.
        h.fakePasteboard.simulateCopy(QStringLiteral("before"));
        EXPECT_TRUE(h.manager->writeToPasteboard(c.item, c.asPlainText));
        expectVerifiedWrite(h, c.expected);
    }
}

TEST(ClipboardCoordinatorWriteBackTest, EveryWriteHasAFreshMarker)
{
    CoordinatorHarness h;
    const ClipboardItem item = makeItem(ClipboardItemType::text, QStringLiteral("x"));
    ASSERT_TRUE(h.coordinator().writeToPasteboard(item, false));
    // This has to be a copy, because the second write replaces the coordinator's receipt.
    const auto first = h.coordinator().lastExportReceipt();
    ASSERT_TRUE(h.coordinator().writeToPasteboard(item, false));
    const auto second = h.coordinator().lastExportReceipt();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->marker, second->marker);
    // A whole write, marker and representations together, raises the change count by exactly one.
    EXPECT_EQ(second->changeCount, first->changeCount + 1);
}

TEST(ClipboardCoordinatorWriteBackTest, ImagesGoBackAsPNGAndTIFFOrAsTheirFilePath)
{
    for (const char *format : {"PNG", "JPEG"}) {
        SCOPED_TRACE(format);
        CoordinatorHarness h;
        h.settings->setPasteAsPlainTextByDefault(true); // never makes an image plain
        // Width and height differ, so a conversion that swapped them would fail the size checks
        // below.
        const QByteArray bytes = encodedImage(format, QSize(12, 7));
        ClipboardItem image = makeItem(ClipboardItemType::image, std::nullopt);
        // The content hash doubles as the image id, and both are set before saving. The item
        // itself carries no pixels; the coordinator has to fetch the bytes from the store.
        image.setContentHash(ClipboardItem::computeImageHash(bytes));
        image.setImageID(image.contentHash());
        ASSERT_TRUE(h.store->saveOrUpdate(image, bytes, std::nullopt));

        ASSERT_TRUE(h.coordinator().writeToPasteboard(image, false));
        const Representations written = h.fakePasteboard.representations();
        ASSERT_EQ(written.size(), 3);
        EXPECT_EQ(written[1].type, PasteboardType::png);
        // These eight bytes are the PNG signature, so a JPEG passed through under the PNG type
        // would be caught.
        EXPECT_TRUE(written[1].data.startsWith("\x89PNG\r\n\x1a\n"));
        if (QByteArray(format) == "PNG") {
            EXPECT_EQ(written[1].data, bytes) << "a stored PNG is written with its own bytes";
        } else {
            // A stored JPEG has to be encoded anew to be offered as PNG, so its bytes cannot
            // match.
            EXPECT_NE(written[1].data, bytes);
        }
        EXPECT_EQ(QImage::fromData(written[1].data, "PNG").size(), QSize(12, 7));
        EXPECT_EQ(written[2].type, PasteboardType::tiff);
        EXPECT_EQ(QImage::fromData(written[2].data, "TIFF").size(), QSize(12, 7));
        // The expected list comes from the clipboard itself, so what this call adds is the check
        // of the marker, the receipt and the ignored change count.
        expectVerifiedWrite(h, written.mid(1));
    }
}

TEST(ClipboardCoordinatorWriteBackTest, AnImageAsPlainTextNeedsItsFile)
{
    CoordinatorHarness h;
    ClipboardItem image = makeItem(ClipboardItemType::image, std::nullopt);
    // No image is stored under this id. The plain text form still succeeds because it needs the
    // path alone and never the pixels.
    image.setImageID(QStringLiteral("absent"));
    image.setFilePath(QStringLiteral("/home/u/Pictures/cat.png"));
    ASSERT_TRUE(h.coordinator().writeToPasteboard(image, true));
    expectVerifiedWrite(h, {string("/home/u/Pictures/cat.png")});

    h.fakePasteboard.simulateCopy(QStringLiteral("someone else's"));
    const qint64 before = h.fakePasteboard.changeCount();
    // With no path there is nothing to paste as text. The refusal must come before the clipboard
    // is cleared, so both the change count and the foreign content stay as they were, while the
    // receipt of the earlier success is dropped.
    image.setFilePath(std::nullopt);
    EXPECT_FALSE(h.coordinator().writeToPasteboard(image, true));
    EXPECT_EQ(h.toasts.message(), QStringLiteral("This image has no original file path to paste as text."));
    EXPECT_FALSE(h.coordinator().lastExportReceipt());
    EXPECT_EQ(h.fakePasteboard.changeCount(), before);
    EXPECT_EQ(h.fakePasteboard.representations(), Representations{string("someone else's")});

    // Rich, but the bytes are not in the store.
    EXPECT_FALSE(h.coordinator().writeToPasteboard(image, false));
    EXPECT_EQ(h.fakePasteboard.changeCount(), before);
}

TEST(ClipboardCoordinatorWriteBackTest, AHiddenItemIsWrittenOnlyWhileUnlockedAndMarkedAsSecret)
{
    CoordinatorHarness h;
    ClipboardItem secret = makeItem(ClipboardItemType::text, QStringLiteral("hunter2"));
    secret.setIsHidden(true);
    h.fakePasteboard.simulateCopy(QStringLiteral("before"));
    const qint64 before = h.fakePasteboard.changeCount();

    // The item is refused before anything is written, so the change count does not move.
    EXPECT_FALSE(h.coordinator().writeToPasteboard(secret, false));
    EXPECT_EQ(h.fakePasteboard.changeCount(), before);

    h.hiddenItems->markItemUnlockedInSession(secret.id(), QStringLiteral("hunter2"));
    ASSERT_TRUE(h.coordinator().writeToPasteboard(secret, false));
    // The hint stands between the marker and the text, and its value "secret" lets clipboard
    // managers that honour it leave the entry out of their history.
    expectVerifiedWrite(h, {{PasteboardType::passwordManagerHint, "secret"}, string("hunter2")});

    // Ending the session locks the item again, and the refused write also clears the receipt left
    // by the successful one.
    h.hiddenItems->resetSession();
    EXPECT_FALSE(h.coordinator().writeToPasteboard(secret, false));
    EXPECT_FALSE(h.coordinator().lastExportReceipt());

    // A stale copy of an entry that was hidden since counts as hidden.
    const ClipboardItem visible = makeItem(ClipboardItemType::text, QStringLiteral("now hidden"));
    ASSERT_TRUE(h.store->saveOrUpdate(visible));
    h.store->updateItemHidden(visible.id(), true);
    // The flag in this copy is still false, so the refusal can only come from the state held in
    // the store.
    EXPECT_FALSE(h.coordinator().writeToPasteboard(visible, false));
}

TEST(ClipboardCoordinatorWriteBackTest, OurOwnWriteIsNotCapturedButTheNextCopyIs)
{
    CoordinatorHarness h;
    h.monitor->start();
    ASSERT_TRUE(h.coordinator().writeToPasteboard(makeItem(ClipboardItemType::text, QStringLiteral("ours")), false));
    // A foreign copy is picked up within 300 ms further down, so 900 ms gives the monitor ample
    // time to capture our write if it were going to.
    h.time.advance(std::chrono::milliseconds(900));
    h.settle();
    EXPECT_TRUE(h.stored().empty());
    EXPECT_EQ(h.blockedCount, 0) << "the marker of our own write is no blocked copy";

    h.fakePasteboard.simulateCopy(QStringLiteral("theirs"));
    h.time.advance(std::chrono::milliseconds(300));
    ASSERT_EQ(h.stored().size(), 1u);
    EXPECT_EQ(h.stored().front().textContent(), QStringLiteral("theirs"));
}

TEST(ClipboardCoordinatorWriteBackTest, AFailedWriteThatLeftOurMarkerIsNeverReportedAsBlocked)
{
    CoordinatorHarness h;
    h.monitor->start();
    // Nothing to write but the marker.
    EXPECT_FALSE(h.coordinator().writeToPasteboard(makeItem(ClipboardItemType::text, std::nullopt), false));
    EXPECT_FALSE(h.coordinator().lastExportReceipt());
    ASSERT_EQ(h.fakePasteboard.representations().size(), 1);
    EXPECT_EQ(h.fakePasteboard.representations().front().type, ClipboardCoordinator::exportMarkerType);
    // The write failed, yet the marker did change the clipboard. The monitor must ignore that
    // change, or it would take the marker for a copy it has to block and report it.
    EXPECT_EQ(h.monitor->ignoredChangeCount(), h.fakePasteboard.changeCount());
    h.time.advance(std::chrono::milliseconds(900));
    EXPECT_EQ(h.blockedCount, 0);

    // The marker refused: the cleared clipboard is ours as well.
    h.fakePasteboard.setRefusesWrites(true);
    EXPECT_FALSE(h.coordinator().writeToPasteboard(makeItem(ClipboardItemType::text, QStringLiteral("x")), false));
    // Even when no representation is accepted, the ignored count has to follow the clipboard's
    // current one.
    EXPECT_EQ(h.monitor->ignoredChangeCount(), h.fakePasteboard.changeCount());
    h.time.advance(std::chrono::milliseconds(900));
    EXPECT_EQ(h.blockedCount, 0);
    EXPECT_TRUE(h.stored().empty());
}

TEST(ClipboardCoordinatorWriteBackTest, AnotherWriterDuringVerificationWins)
{
    CoordinatorHarness h;
    h.monitor->start();
    bool interfered = false;
    // The hook runs when the coordinator reads its marker back, which places the foreign copy
    // exactly between writing and verifying. The flag limits it to one copy; otherwise each later
    // read of the marker would replace the clipboard again.
    h.fakePasteboard.beforeRead = [&](const QString &call) {
        if (call == ClipboardCoordinator::exportMarkerType && !interfered) {
            interfered = true;
            h.fakePasteboard.simulateCopy(QStringLiteral("theirs"));
        }
    };
    EXPECT_FALSE(h.coordinator().writeToPasteboard(makeItem(ClipboardItemType::text, QStringLiteral("ours")), false));
    EXPECT_FALSE(h.coordinator().lastExportReceipt());
    // Ignoring the newest count here would lose the other application's copy, so after a failed
    // verification the coordinator may claim only a change that is still its own.
    EXPECT_NE(h.monitor->ignoredChangeCount(), h.fakePasteboard.changeCount());
    // The hook refers to the local flag, which is destroyed before the harness, so it is removed
    // once it has done its work.
    h.fakePasteboard.beforeRead = nullptr;
    h.time.advance(std::chrono::milliseconds(300));
    ASSERT_EQ(h.stored().size(), 1u) << "the other application's copy is captured";
    EXPECT_EQ(h.stored().front().textContent(), QStringLiteral("theirs"));
}

TEST(ClipboardCoordinatorWriteBackTest, FilesAreWrittenWhileTheyExistWithTheirResult)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first file.txt"));
    const QString second = dir.filePath(QStringLiteral("second.txt"));
    // The coordinator looks at the disk at the moment of writing, so real files are needed. Each
    // QFile closes when its loop pass ends.
    for (const QString &path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    ClipboardItem files = makeItem(ClipboardItemType::file, QStringLiteral("2 files"));
    // The references live in the file path field, encoded as one string for both files; the item's
    // text is only a label.
    files.setFilePath(FileReferenceCodec::encode({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));

    CoordinatorHarness h;
    ASSERT_TRUE(h.coordinator().writeToPasteboard(files, false));
    expectVerifiedWrite(h, Pasteboard::fileURLRepresentations({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    // The notice carries the item's id along with the result, so that it can be matched to the
    // entry it belongs to.
    EXPECT_EQ(h.manager->fileExportNotice(), (FileExportNotice{files.id(), FileExportResult::complete(2)}));
    EXPECT_FALSE(h.toasts.message()) << "a paste shows no success";
    h.coordinator().showFileCopyFeedback(files, true);
    EXPECT_EQ(h.toasts.message(), QStringLiteral("Copied 2 files"));

    // One missing file does not fail the write: the remaining one is written, and partial(1, 2)
    // records 1 of 2.
    QFile::remove(second);
    ASSERT_TRUE(h.coordinator().writeToPasteboard(files, false));
    expectVerifiedWrite(h, Pasteboard::fileURLRepresentations({QUrl::fromLocalFile(first)}));
    EXPECT_EQ(h.coordinator().lastFileExportNotice(), (FileExportNotice{files.id(), FileExportResult::partial(1, 2)}));
    h.coordinator().showFileCopyFeedback(files, true);
    EXPECT_EQ(h.toasts.message(), QStringLiteral("Copied 1 of 2 files"));

    // With no file left the write is refused and the foreign text stays, unlike the partial case,
    // which replaces the clipboard.
    QFile::remove(first);
    h.fakePasteboard.simulateCopy(QStringLiteral("kept"));
    const qint64 before = h.fakePasteboard.changeCount();
    EXPECT_FALSE(h.coordinator().writeToPasteboard(files, false));
    EXPECT_EQ(h.fakePasteboard.changeCount(), before);
    EXPECT_EQ(h.manager->fileExportNotice(), (FileExportNotice{files.id(), FileExportResult::unavailable()}));
    EXPECT_EQ(h.toasts.message(),
              QStringLiteral("These files are missing or cannot be accessed. The clipboard was kept unchanged."));

    // Having no references at all is reported differently from having references whose files are
    // gone, so the two cases get different results and messages.
    files.setFilePath(std::nullopt);
    EXPECT_FALSE(h.coordinator().writeToPasteboard(files, false));
    EXPECT_EQ(h.fakePasteboard.changeCount(), before);
    EXPECT_EQ(h.manager->fileExportNotice()->result, FileExportResult::invalidReferences());
    EXPECT_EQ(h.toasts.message(),
              QStringLiteral("The saved file references cannot be read. The clipboard was kept unchanged."));
}

TEST(ClipboardCoordinatorWriteBackTest, AFileWriteThatDoesNotReadBackFailsAndIsNotCaptured)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ClipboardItem files = makeItem(ClipboardItemType::file, QStringLiteral("a.txt"));
    // A bare path, without the codec's encoding, is accepted as a reference too: the write gets as
    // far as verification and does not end as invalidReferences.
    files.setFilePath(path);

    CoordinatorHarness h;
    h.monitor->start();
    // Writes the marker but a file list that names another file.
    h.coordinator().writeFileObjects = [](const QList<QUrl> &, Pasteboard &pasteboard, const QByteArray &marker, bool) {
        // The replaced writer reports the pasteboard's own result, so its return value reveals
        // nothing wrong. Only reading the file list back and comparing it with the requested files
        // uncovers the failure.
        return pasteboard.writeRepresentations(
            {{ClipboardCoordinator::exportMarkerType, marker}, {PasteboardType::fileURL, "file:///elsewhere\r\n"}});
    };
    EXPECT_FALSE(h.coordinator().writeToPasteboard(files, false));
    EXPECT_EQ(h.manager->fileExportNotice()->result, FileExportResult::writeFailed());
    EXPECT_EQ(h.toasts.message(), QStringLiteral("The files could not be copied to the clipboard. Try again."));
    // The marker is still on the clipboard, so the change counts as ours and must be ignored
    // although the write failed.
    EXPECT_EQ(h.monitor->ignoredChangeCount(), h.fakePasteboard.changeCount());
    h.time.advance(std::chrono::milliseconds(900));
    EXPECT_EQ(h.blockedCount, 0);
    EXPECT_TRUE(h.stored().empty());
}

TEST(ClipboardCoordinatorWriteBackTest, FileCopyFeedbackBelongsToItsOwnFileEntry)
{
    CoordinatorHarness h;
    const ClipboardItem files = makeItem(ClipboardItemType::file, QStringLiteral("files"));
    const ClipboardItem other = makeItem(ClipboardItemType::file, QStringLiteral("other"));
    const ClipboardItem text = makeItem(ClipboardItemType::text, QStringLiteral("text"));

    // A complete export is recorded silently; the success message waits until showFileCopyFeedback
    // asks for it.
    h.coordinator().reportFileExport(files, FileExportResult::complete(2));
    EXPECT_FALSE(h.toasts.message());
    // Each of these three calls breaks one condition: a different file entry, a false flag, and an
    // item that is not a file. None of them may show the result recorded for the first entry.
    h.coordinator().showFileCopyFeedback(other, true);
    h.coordinator().showFileCopyFeedback(files, false);
    h.coordinator().showFileCopyFeedback(text, true);
    EXPECT_FALSE(h.toasts.message());

    // A failure is shown at once, without waiting for showFileCopyFeedback.
    h.coordinator().reportFileExport(files, FileExportResult::writeFailed());
    EXPECT_EQ(h.toasts.message(), QStringLiteral("The files could not be copied to the clipboard. Try again."));
}
