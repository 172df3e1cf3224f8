#include "app/Services/history/ClipboardCoordinator.h"

#include "tests/support/ClipboardCoordinatorHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace vanto;
using namespace vanto::test;
using namespace std::chrono_literals;
using Representations = QList<PasteboardRepresentation>;

namespace {

const PasteboardRepresentation keptText{PasteboardType::string, "kept"};
const PasteboardRepresentation keptHTML{PasteboardType::html, "<b>kept</b>"};

// Another application's copy, read by the monitor's poll; true once the monitor is done with it
// and whatever it handed over is stored.
bool copyAndPoll(CoordinatorHarness &h, const Representations &copy)
{
    h.time.advance(1s);
    h.fakePasteboard.simulateCopy(copy);
    h.time.advance(ClipboardMonitor::defaultCheckInterval);
    const bool done = waitUntil([&] { return !h.monitor->isTakingIn() && !h.coordinator().hasPendingCaptures(); });
    h.settle();
    return done;
}

// What the clipboard holds after the marker of our own write; none when it is not ours.
std::optional<Representations> ownContents(CoordinatorHarness &h)
{
    if (!h.fakePasteboard.ownsContents())
        return std::nullopt;
    const Representations written = h.fakePasteboard.representations();
    if (written.isEmpty() || written.front().type != ClipboardCoordinator::exportMarkerType)
        return Representations{};
    return written.mid(1);
}

} // namespace

// The copy the newest entry was made from, and only that, goes back when its owner goes away.
TEST(ClipboardCoordinatorOwnerGoneTest, OnlyTheNewestKeptCopyIsTakenBackWhenItsOwnerGoes)
{
    struct Case {
        const char *label;
        // Runs after the first copy ("kept", with HTML) was kept.
        std::function<void(CoordinatorHarness &)> then;
        // What the clipboard offers afterwards; none: it stays empty.
        std::optional<Representations> expected;
        // A living owner empties the clipboard instead of going away.
        bool emptiedOnPurpose = false;
    };
    const Case cases[] = {
        {"the newest copy, as kept", [](CoordinatorHarness &) {}, Representations{keptText, keptHTML}},
        {"a hidden entry, marked as secret",
         [](CoordinatorHarness &h) { h.store->updateItemHidden(h.stored().front().id(), true); },
         Representations{{PasteboardType::passwordManagerHint, PasteboardType::passwordManagerHintSecret}, keptText,
                         keptHTML}},
        {"while the history is locked: nothing of it is shown",
         [](CoordinatorHarness &h) { h.historyLocked = true; }, Representations{keptText, keptHTML}},
        {"a living owner empties it on purpose", [](CoordinatorHarness &) {}, std::nullopt, true},
        {"a concealed copy after it is not kept: no older entry in its place",
         [](CoordinatorHarness &h) {
             ASSERT_TRUE(copyAndPoll(h, {{PasteboardType::concealed, {}}, {PasteboardType::string, "secret"}}));
             ASSERT_EQ(h.blockedCount, 1);
         },
         std::nullopt},
        {"a copy made while paused",
         [](CoordinatorHarness &h) {
             h.manager->capturePauseController().pauseIndefinitely();
             ASSERT_TRUE(copyAndPoll(h, {{PasteboardType::string, "while paused"}}));
         },
         std::nullopt},
        {"the entry deleted", [](CoordinatorHarness &h) { h.manager->deleteItem(0); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CoordinatorHarness h;
        h.monitor->start();
        ASSERT_TRUE(copyAndPoll(h, {{PasteboardType::string, "older"}}));
        ASSERT_TRUE(copyAndPoll(h, {keptText, keptHTML}));
        ASSERT_EQ(h.stored().size(), 2u);
        ASSERT_TRUE(h.reload());
        c.then(h);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        h.settle();
        const std::vector<ClipboardItem> before = h.stored();
        const int captured = h.capturedCount;
        const int blocked = h.blockedCount;
        const int published = h.publishCount;

        if (c.emptiedOnPurpose)
            h.fakePasteboard.simulateClear();
        else
            h.fakePasteboard.simulateOwnerGone();
        EXPECT_EQ(ownContents(h), c.expected);
        if (c.expected) {
            EXPECT_EQ(h.monitor->ignoredChangeCount(), h.fakePasteboard.changeCount()) << "our write is no copy";
        }

        // Over the next polls: no new entry, no flash, nothing reordered or published.
        h.time.advance(3 * ClipboardMonitor::defaultCheckInterval);
        h.settle();
        EXPECT_EQ(h.capturedCount, captured);
        EXPECT_EQ(h.blockedCount, blocked);
        EXPECT_EQ(h.publishCount, published);
        const std::vector<ClipboardItem> after = h.stored();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].id(), before[i].id());
            EXPECT_EQ(after[i].createdAt(), before[i].createdAt());
        }
    }
}

// The owner may go before its copy is ready (a screenshot tool quits as soon as it handed its
// picture over): the copy is kept from what arrived whole and goes back once it is kept. Of a
// copy that never arrived nothing goes back, nor an older entry in its place.
TEST(ClipboardCoordinatorOwnerGoneTest, ACopyWhoseOwnerGoesWhileItIsTakenInGoesBackOnceKept)
{
    struct Case {
        const char *label;
        // The type list came before the owner went.
        bool typesCame;
        // What was on its way when the owner went broke off.
        bool brokeOff;
        std::optional<Representations> expected;
    };
    const Case cases[] = {
        {"its content came as it went", true, false, Representations{keptText, keptHTML}},
        {"its content broke off", true, true, std::nullopt},
        {"before it listed its types", false, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        CoordinatorHarness h;
        h.monitor->start();
        ASSERT_TRUE(copyAndPoll(h, {{PasteboardType::string, "older"}}));
        ASSERT_TRUE(h.reload());
        const int published = h.publishCount;

        h.fakePasteboard.setManualFetch(true);
        h.time.advance(1s);
        h.fakePasteboard.simulateCopy({keptText, keptHTML});
        h.time.advance(ClipboardMonitor::defaultCheckInterval);
        ASSERT_TRUE(h.monitor->isTakingIn());
        if (c.typesCame) {
            h.fakePasteboard.finishFetch();
            h.time.advance(ClipboardMonitor::defaultCheckInterval);
            ASSERT_EQ(h.fakePasteboard.contentRequests().size(), 1);
        }
        h.fakePasteboard.simulateOwnerGone();
        EXPECT_FALSE(h.fakePasteboard.ownsContents()) << "nothing kept yet";
        h.fakePasteboard.finishFetch(c.brokeOff);
        h.time.advance(ClipboardMonitor::defaultCheckInterval);
        ASSERT_TRUE(waitUntil([&] { return !h.monitor->isTakingIn() && !h.coordinator().hasPendingCaptures(); }));
        h.settle();

        EXPECT_EQ(ownContents(h), c.expected);
        ASSERT_EQ(h.stored().size(), c.expected ? 2u : 1u);
        if (c.expected) {
            EXPECT_EQ(h.stored().front().textContent(), QStringLiteral("kept"));
            EXPECT_EQ(h.monitor->ignoredChangeCount(), h.fakePasteboard.changeCount()) << "our write is no copy";
            EXPECT_TRUE(h.waitForPublish(published + 1));
        }
        // Our write is never taken in as a copy.
        h.time.advance(3 * ClipboardMonitor::defaultCheckInterval);
        h.settle();
        EXPECT_EQ(h.capturedCount, c.expected ? 2 : 1);
    }
}

TEST(ClipboardCoordinatorOwnerGoneTest, AnImageGoesBackAsPNGAndTIFF)
{
    const QByteArray png = encodedImage("PNG");
    CoordinatorHarness h;
    h.monitor->start();
    ASSERT_TRUE(copyAndPoll(h, {{PasteboardType::png, png}, {QStringLiteral("image/bmp"), encodedImage("BMP")}}));
    ASSERT_EQ(h.stored().size(), 1u);
    ASSERT_EQ(h.stored().front().type(), ClipboardItemType::image);

    // Encoded off the GUI thread, then written.
    h.fakePasteboard.simulateOwnerGone();
    EXPECT_FALSE(h.fakePasteboard.ownsContents());
    ASSERT_TRUE(waitUntil([&] { return h.fakePasteboard.ownsContents(); }));
    const std::optional<Representations> offered = ownContents(h);
    ASSERT_TRUE(offered);
    ASSERT_EQ(offered->size(), 2);
    EXPECT_EQ(offered->at(0), (PasteboardRepresentation{PasteboardType::png, png}));
    EXPECT_EQ(offered->at(1).type, PasteboardType::tiff);
}

// Another application may copy while the picture is being encoded: its copy stands.
TEST(ClipboardCoordinatorOwnerGoneTest, APictureBeingEncodedGivesWayToANewerCopy)
{
    CoordinatorHarness h;
    h.monitor->start();
    ASSERT_TRUE(copyAndPoll(h, {{PasteboardType::png, encodedImage("PNG")}}));
    h.fakePasteboard.simulateOwnerGone();
    h.fakePasteboard.simulateCopy({{PasteboardType::string, "newer"}});
    h.settle();
    EXPECT_FALSE(h.fakePasteboard.ownsContents());
    EXPECT_EQ(h.fakePasteboard.string(), QStringLiteral("newer"));
}

TEST(ClipboardCoordinatorOwnerGoneTest, AClipboardWrittenSinceIsLeftAlone)
{
    CoordinatorHarness h;
    h.monitor->start();
    ASSERT_TRUE(copyAndPoll(h, {keptText}));
    const qint64 keptCount = h.fakePasteboard.changeCount();
    // The report comes late, after another application's copy.
    const std::function<void(qint64)> report = h.fakePasteboard.onOwnerGone;
    h.fakePasteboard.onOwnerGone = nullptr;
    h.fakePasteboard.simulateOwnerGone();
    h.fakePasteboard.simulateCopy({{PasteboardType::string, "newer, not read yet"}});
    report(keptCount);
    EXPECT_FALSE(h.fakePasteboard.ownsContents());
    EXPECT_EQ(h.fakePasteboard.string(), QStringLiteral("newer, not read yet"));
}
