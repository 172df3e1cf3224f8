#include "app/Services/history/ClipboardManager.h"

#include "app/AppKit/SystemPlatform.h"
#include "app/Models/AppNavigationState.h"
#include "app/Services/hiddenitems/ClipboardHistoryAccessController.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/ClipboardOwnerChanges.h"
#include "app/Services/capture/AppFocusTracker.h"
#include "platform/clipboard/X11Pasteboard.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryFile>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using namespace std::chrono_literals;

namespace {

// The facade over the real X11 clipboard and the real monitor, polling every 50 ms.
class ClipboardManagerX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = testDisplay();
        ASSERT_TRUE(display);
        configureSystemPlatform();
        auto monitor = std::make_shared<ClipboardMonitor>(X11Pasteboard::shared(), AppFocusTracker::shared(), 50ms);
        h = std::make_unique<CoordinatorHarness>(qint64(128) * 1048576, &X11Pasteboard::shared(), monitor);
        // Real timers for the monitor's poll; the pause controller starts it.
        h->manager->capturePauseController().restoreAtLaunch();
        ASSERT_TRUE(h->monitor->isStarted());
    }

    void TearDown() override
    {
        if (h)
            h->monitor->stop();
        h.reset();
        owners.clear();
    }

    void copy(const QByteArray &text)
    {
        // Entries are ordered by the time of their copy.
        h->time.advance(1s);
        auto owner = display->copyWithXclip(text);
        ASSERT_TRUE(owner) << "xclip did not take the clipboard";
        owners.push_back(std::move(owner));
    }

    bool waitForItems(int count, int timeoutMs = 5000)
    {
        return waitUntil([&] { return h->manager->items().size() == count; }, timeoutMs);
    }

    // The clipboard layer's owner client, once it owns the clipboard.
    QProcess *startOwner(const QStringList &arguments)
    {
        h->time.advance(1s);
        // Its input stays open: a line "clear" tells it to empty the clipboard.
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(display->environment());
        process->start(qEnvironmentVariable("VANTO_OWNER_CLIENT"), arguments);
        if (!process->waitForStarted(5000))
            return nullptr;
        QProcess *raw = process.get();
        owners.push_back(std::move(process));
        if (!waitUntil([raw] { return raw->canReadLine() || raw->state() == QProcess::NotRunning; }, 5000)
            || raw->readLine().trimmed() != "ready")
            return nullptr;
        return raw;
    }

    // The clipboard as another client sees it once nothing more is on its way to fill it: the
    // owner change is handled, the program heard of it, and no owner that emptied it is watched
    // any longer. None when it is empty.
    std::optional<QByteArray> settledTargets(qint64 before)
    {
        X11Pasteboard &board = X11Pasteboard::shared();
        if (!waitUntil([&] { return board.changeCount() > before && !board.isWatchingClearingOwner(); }, 5000))
            return QByteArray("still changing: ") + QByteArray::number(board.changeCount() - before)
                + (board.isWatchingClearingOwner() ? " watching" : "");
        // What the change queued (the report of a gone owner) runs before the look.
        QCoreApplication::sendPostedEvents();
        return display->readClipboard("TARGETS");
    }

    XvfbServer *display = nullptr;
    std::unique_ptr<CoordinatorHarness> h;
    std::vector<std::unique_ptr<QProcess>> owners;
};

} // namespace

TEST_F(ClipboardManagerX11Test, ACopyMadeWithXclipAppearsInThePublishedItems)
{
    copy("copied in another program");
    ASSERT_TRUE(waitForItems(1));
    const ClipboardItem item = h->manager->items().front();
    EXPECT_EQ(item.type(), ClipboardItemType::text);
    EXPECT_EQ(item.textContent(), QStringLiteral("copied in another program"));
    EXPECT_EQ(h->manager->totalItemCount(), 1);
    EXPECT_EQ(h->manager->selectedIndex(), 0);
    EXPECT_EQ(h->capturedCount, 1);
}

TEST_F(ClipboardManagerX11Test, AChosenItemIsReadBackWithTheMarkerAndNotCapturedAgain)
{
    copy("first");
    ASSERT_TRUE(waitForItems(1));
    copy("second");
    ASSERT_TRUE(waitForItems(2));
    const ClipboardItem chosen = h->manager->items()[1];
    ASSERT_EQ(chosen.textContent(), QStringLiteral("first"));

    ASSERT_TRUE(h->manager->writeToPasteboard(chosen, false));
    const auto receipt = h->coordinator().lastExportReceipt();
    ASSERT_TRUE(receipt);

    EXPECT_EQ(display->readClipboard(), QByteArray("first"));
    const QList<QByteArray> targets = display->readClipboard("TARGETS").value_or(QByteArray()).split('\n');
    EXPECT_TRUE(targets.contains("org.nspasteboard.AutoGeneratedType")) << targets.join(' ').toStdString();
    EXPECT_EQ(display->readClipboard("org.nspasteboard.AutoGeneratedType"), receipt->marker);

    // Over several polls: nothing captured, nothing blocked, the list unchanged.
    const int published = h->publishCount;
    EXPECT_FALSE(waitUntil([&] { return h->publishCount != published || h->blockedCount != 0; }, 1000));
    EXPECT_EQ(h->manager->items().size(), 2);
    EXPECT_EQ(h->store->snapshot().totalCount, 2);
    EXPECT_EQ(h->publishCount, published);
    EXPECT_EQ(h->blockedCount, 0);
    EXPECT_EQ(h->capturedCount, 2);
    EXPECT_EQ(h->monitor->lastChangeCount(), receipt->changeCount);
}

TEST_F(ClipboardManagerX11Test, CopyingTheSameTextTwiceKeepsOneItemAtTheTop)
{
    copy("again");
    ASSERT_TRUE(waitForItems(1));
    const QUuid id = h->manager->items().front().id();
    copy("between");
    ASSERT_TRUE(waitForItems(2));
    EXPECT_EQ(h->manager->items()[1].id(), id);

    copy("again");
    ASSERT_TRUE(waitUntil([&] { return h->capturedCount == 3; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return h->manager->items().front().id() == id; }, 5000));
    EXPECT_EQ(h->manager->items().size(), 2);
    EXPECT_EQ(h->manager->items()[1].textContent(), QStringLiteral("between"));
    EXPECT_EQ(h->manager->selectedIndex(), 0);
}

TEST_F(ClipboardManagerX11Test, AHiddenItemGoesBackOnlyAfterAuthenticationAndMarkedAsSecret)
{
    copy("the secret token");
    ASSERT_TRUE(waitForItems(1));
    const QUuid id = h->manager->items().front().id();

    h->manager->togglePin(id);
    ASSERT_TRUE(waitUntil([&] { return h->manager->items().front().isPinned(); }, 5000));
    std::optional<bool> hidden;
    h->manager->toggleHidden(id, [&](const ClipboardManager::HiddenStateResult &result) {
        hidden = result && result.value();
    });
    ASSERT_EQ(hidden, true);
    ASSERT_TRUE(waitUntil([&] { return h->manager->items().front().isHidden(); }, 5000));
    EXPECT_TRUE(h->store->item(id)->isPinned());

    // Nothing is written while the prompt is up.
    std::optional<bool> copied;
    h->manager->copyToPasteboard(h->manager->items().front(), false, [&](bool ok) { copied = ok; });
    ASSERT_TRUE(waitUntil([&] { return h->authenticator->pendingCount() == 1; }, 5000));
    EXPECT_FALSE(copied);
    QByteArray targets = display->readClipboard("TARGETS").value_or(QByteArray());
    EXPECT_FALSE(targets.contains("org.nspasteboard.AutoGeneratedType")) << "still the other program's copy";

    h->authenticator->succeed();
    ASSERT_TRUE(waitUntil([&] { return copied.has_value(); }, 5000));
    ASSERT_EQ(copied, true);
    targets = display->readClipboard("TARGETS").value_or(QByteArray());
    const QList<QByteArray> listed = targets.split('\n');
    EXPECT_TRUE(listed.contains("x-kde-passwordManagerHint")) << targets.toStdString();
    EXPECT_TRUE(listed.contains("org.nspasteboard.AutoGeneratedType")) << targets.toStdString();
    EXPECT_EQ(display->readClipboard("x-kde-passwordManagerHint"), QByteArray("secret"));
    EXPECT_EQ(display->readClipboard(), QByteArray("the secret token"));

    // Our own write is never captured as a new item.
    EXPECT_FALSE(waitUntil([&] { return h->capturedCount != 1; }, 1000));
    EXPECT_EQ(h->store->snapshot().totalCount, 1);
    EXPECT_EQ(h->capturedCount, 1);
    EXPECT_TRUE(h->store->item(id)->isHidden());
}

TEST_F(ClipboardManagerX11Test, WhileTheHistoryIsLockedAChosenItemIsNotWritten)
{
    ClipboardHistoryAccessController access([] { return false; }, h->authenticator);
    h->historyLock = [&access] { return access.requiresAuthenticationForOpening(); };
    h->settings->setDirectPaste(false);
    copy("kept from the clipboard");
    ASSERT_TRUE(waitForItems(1));
    copy("newer");
    ASSERT_TRUE(waitForItems(2));

    access.setLocked(true);
    h->manager->selectItem(1, false);
    EXPECT_EQ(display->readClipboard(), QByteArray("newer"));
    EXPECT_FALSE(h->coordinator().lastExportReceipt());

    // Once the history was opened with authentication, the same choice goes back.
    bool granted = false;
    access.requestAccess([&granted](bool ok) { granted = ok; });
    ASSERT_TRUE(waitUntil([&] { return h->authenticator->pendingCount() == 1; }, 5000));
    h->authenticator->succeed();
    ASSERT_TRUE(waitUntil([&] { return granted; }, 5000));
    h->manager->selectItem(1, false);
    EXPECT_EQ(display->readClipboard(), QByteArray("kept from the clipboard"));
}

// xclip serves its copy until it is killed; the clipboard then has no owner, and the program
// takes it with the entry it kept.
TEST_F(ClipboardManagerX11Test, TheClipboardOutlivesTheProgramItCameFrom)
{
    copy("outlives its owner");
    ASSERT_TRUE(waitForItems(1));
    const QUuid id = h->manager->items().front().id();
    const int published = h->publishCount;
    ClipboardOwnerChanges changes(display->display());
    ASSERT_TRUE(changes.isValid());

    owners.back()->kill();
    ASSERT_TRUE(owners.back()->waitForFinished(5000));
    ASSERT_TRUE(waitUntil([&] { return display->readClipboard() == QByteArray("outlives its owner"); }, 5000));
    const QList<QByteArray> targets = display->readClipboard("TARGETS").value_or(QByteArray()).split('\n');
    EXPECT_TRUE(targets.contains("org.nspasteboard.AutoGeneratedType")) << targets.join(' ').toStdString();
    // Other clipboard tools see the owner go and one new owner: one copy, not three.
    const ClipboardOwnerChanges::Count seen = changes.take();
    EXPECT_EQ(seen.emptied, 1);
    EXPECT_EQ(seen.owned, 1);

    // Over several polls: no new entry, no flash, the list as it was.
    EXPECT_FALSE(waitUntil([&] { return h->publishCount != published || h->capturedCount != 1; }, 1000));
    EXPECT_EQ(h->store->snapshot().totalCount, 1);
    EXPECT_EQ(h->manager->items().front().id(), id);
    EXPECT_EQ(h->blockedCount, 0);
}

// GIMP empties the clipboard as it quits: an owner that empties it and is gone a moment later
// gets its copy back. One that stays obeys its clear; a concealed copy is never brought back.
TEST_F(ClipboardManagerX11Test, AnOwnerThatEmptiesTheClipboardAndQuitsGetsItsCopyBack)
{
    struct Case {
        const char *label;
        QByteArray text;
        QStringList owner;
        // Emptied by the owner (a line "clear"); else it quits with its copy.
        bool clears;
        bool expectedBack;
    };
    const Case cases[] = {
        {"it empties it and quits 0.2 s later", "cleared as it quit", {"--quit-after-clear", "200"}, true, true},
        {"it empties it and stays", "cleared on purpose", {"--keep-running"}, true, false},
        {"a concealed copy, emptied as it quits", "hunter2",
         {"--quit-after-clear", "200", "x-kde-passwordManagerHint=secret"}, true, false},
        {"a concealed copy whose owner quits", "hunter3", {"org.nspasteboard.ConcealedType="}, false, false},
    };
    int kept = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const int blocked = h->blockedCount;
        QProcess *owner = startOwner(c.owner + QStringList{"UTF8_STRING=" + QString::fromUtf8(c.text)});
        ASSERT_NE(owner, nullptr);
        // Taken in (kept, or refused with its sign) before the owner acts.
        ASSERT_TRUE(waitUntil([&] { return h->manager->items().size() == kept + 1 || h->blockedCount > blocked; }));
        const bool isKept = h->manager->items().size() == kept + 1;
        kept += isKept ? 1 : 0;
        const qint64 before = X11Pasteboard::shared().changeCount();

        if (c.clears)
            owner->write("clear\n");
        else
            owner->kill();
        if (c.expectedBack) {
            EXPECT_TRUE(waitUntil([&] { return display->readClipboard() == c.text; }, 3000));
        } else {
            EXPECT_EQ(settledTargets(before), std::nullopt);
        }
        owner->kill();
        owner->waitForFinished(5000);
    }
    EXPECT_EQ(kept, 2);
}

// A screenshot tool quits the moment it has handed its picture over, before the picture is
// decoded and kept: it is kept, and back on the clipboard once it is.
TEST_F(ClipboardManagerX11Test, APictureWhoseOwnerQuitsAsItHandsItOverIsKeptAndTakenBack)
{
    // 40 MB of PNG: stored without compression.
    QImage image(3200, 3200, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | quint32(x * 2654435761u ^ y * 40503u);
    }
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QImageWriter writer(&file, "png");
    writer.setQuality(100);
    ASSERT_TRUE(writer.write(image));
    file.flush();
    ASSERT_GT(file.size(), 40'000'000);

    QProcess *owner = startOwner({"--quit-after-done", "image/png", "image/png=@" + file.fileName()});
    ASSERT_NE(owner, nullptr);
    // Handing over, decoding and encoding 40 MB take seconds in a sanitizer build on a loaded
    // machine (up to 12 s from kept to back seen): the waits only bound a hang.
    ASSERT_TRUE(waitUntil([owner] { return owner->state() == QProcess::NotRunning; }, 60000));
    // Kept, and back on the clipboard.
    ASSERT_TRUE(waitUntil([&] {
        return h->manager->items().size() == 1
            && display->readClipboard("TARGETS").value_or(QByteArray()).contains("image/png");
    }, 60000)) << "kept " << h->manager->items().size() << ", refused " << h->blockedCount;
    EXPECT_EQ(h->manager->items().front().type(), ClipboardItemType::image);
    EXPECT_EQ(h->blockedCount, 0);
    // The picture as it was copied (what other clients are served).
    const auto own = X11Pasteboard::shared().ownRepresentations();
    ASSERT_TRUE(own);
    const auto png = std::find_if(own->begin(), own->end(), [](const PasteboardRepresentation &representation) {
        return representation.type == PasteboardType::png;
    });
    ASSERT_NE(png, own->end());
    QImage back;
    ASSERT_TRUE(back.loadFromData(png->data, "PNG"));
    EXPECT_TRUE(back.convertToFormat(QImage::Format_ARGB32) == image);
}

TEST(ClipboardManagerSharedX11Test, TheSharedFacadeTakesTheSharedServicesAndStartsNothing)
{
    configureSystemPlatform();
    ClipboardManager &manager = ClipboardManager::shared();
    EXPECT_FALSE(manager.monitor().isStarted()) << "capture starts later, from the pause controller";
    EXPECT_EQ(&manager.hiddenItemSecurityManager(), &HiddenItemSecurityManager::shared());
    EXPECT_EQ(&manager.navigationState(), &AppNavigationState::shared());
    EXPECT_EQ(&manager.settings(), &AppSettings::shared());
    ASSERT_TRUE(waitUntil([&] { return manager.historyLimitBytes() == AppSettings::shared().historyMemoryLimitBytes(); },
                          5000));

    // The shared navigation state's alerts raise this facade's modal flag.
    AppNavigationState::shared().setModalPresented(true);
    EXPECT_TRUE(manager.isModalPresented());
    AppNavigationState::shared().setModalPresented(false);
    EXPECT_FALSE(manager.isModalPresented());
    EXPECT_TRUE(AppNavigationState::shared().onPreviewSessionReset);
    EXPECT_TRUE(AppNavigationState::shared().onPreviewDismissed);

    // The process-wide history lock holds for the shared facade.
    ClipboardHistoryAccessController::shared().setLocked(true);
    const ClipboardItem item(QUuid::createUuid(), ClipboardItemType::text, QStringLiteral("x"), std::nullopt,
                             ClipboardItem::computeTextHash(QStringLiteral("x")), QDateTime::currentDateTimeUtc(), 1,
                             false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, false, std::nullopt);
    EXPECT_FALSE(manager.writeToPasteboard(item, false));
    ClipboardHistoryAccessController::shared().setLocked(false);
}
