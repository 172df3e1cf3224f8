/*
 * Checks which application a clipboard change is credited to when windows are switched between the
 * copy and the poll that finds it. A tracker starts with a known frontmost application and change
 * count; activations then report the count seen at the switch, and context() is asked for the
 * source and the candidates. An activation with a new count means the copy came before the switch,
 * so the application being left is the source. Counts and applications are plain values here, so
 * no clipboard or window system is needed.
 */
#include "app/Services/ClipboardSourceTracker.h"

#include <gtest/gtest.h>

using namespace vanto;

namespace {

ClipboardSourceApplication app(const char *id)
{
    // The name is the identifier in upper case, so the two fields differ and a mix-up would show.
    return {QString::fromLatin1(id), QString::fromLatin1(id).toUpper()};
}

const auto A = app("org.example.A");
const auto B = app("org.example.B");
const auto C = app("org.example.C");
// Must be the same identifier that tracker() passes as the program's own.
const auto Own = app("com.nimbra.vanto");
const ClipboardSourceApplication Anonymous{std::nullopt, QStringLiteral("xterm")};

QSet<QString> ids(std::initializer_list<ClipboardSourceApplication> apps)
{
    QSet<QString> set;
    // Dereferences the identifier unchecked, so Anonymous must not be passed here.
    for (const auto &a : apps)
        set.insert(*a.bundleID);
    return set;
}

// Starts at count 10 unless told otherwise, so 11 in the tests is the first new change.
ClipboardSourceTracker tracker(std::optional<ClipboardSourceApplication> frontmost, qint64 count = 10,
                               std::optional<ClipboardSourceApplication> previous = std::nullopt)
{
    return ClipboardSourceTracker(frontmost, previous, count, QStringLiteral("com.nimbra.vanto"));
}

} // namespace

TEST(ClipboardSourceTrackerTest, CopyPolledBeforeAnySwitchBelongsToTheFrontmostApplication)
{
    auto t = tracker(A);
    const auto context = t.context(11, A);
    EXPECT_EQ(context.source, A);
    EXPECT_EQ(context.candidates, ids({A}));
}

TEST(ClipboardSourceTrackerTest, SwitchesBeforeThePollKeepTheSourceAndCollectCandidates)
{
    auto t = tracker(A);
    // Both switches report 11, so the copy was made before the first of them, while A was in
    // front.
    t.applicationActivated(B, 11);
    t.applicationActivated(C, 11);
    const auto context = t.context(11, C);
    EXPECT_EQ(context.source, A);
    EXPECT_EQ(context.candidates, ids({A, B, C}));
}

TEST(ClipboardSourceTrackerTest, OpeningOwnPanelAfterACopyKeepsTheSourceApplication)
{
    auto t = tracker(A);
    t.applicationActivated(Own, 11);
    const auto context = t.context(11, Own);
    EXPECT_EQ(context.source, A);
    EXPECT_EQ(context.candidates, ids({A, Own}));
    EXPECT_EQ(t.lastExternalApplication(), A);
}

TEST(ClipboardSourceTrackerTest, CopyWhileOwnApplicationIsFrontNamesTheApplicationTheUserCameFrom)
{
    auto t = tracker(Own, 10, B);
    EXPECT_EQ(t.lastExternalApplication(), B);
    const auto context = t.context(11, Own);
    // The program itself is the source, yet B stays a candidate as the application used just
    // before.
    EXPECT_EQ(context.source, Own);
    EXPECT_EQ(context.candidates, ids({Own, B}));
}

TEST(ClipboardSourceTrackerTest, ANewerChangeSeenByAnActivationReplacesTheOlderOne)
{
    auto t = tracker(A);
    t.applicationActivated(B, 11); // copy in A (11), switch to B
    t.applicationActivated(C, 12); // copy in B (12), switch to C
    const auto context = t.context(12, C);
    // Count 12 starts afresh: B was in front when it was made, and A is no longer a candidate.
    EXPECT_EQ(context.source, B);
    EXPECT_EQ(context.candidates, ids({B, C}));
}

TEST(ClipboardSourceTrackerTest, RepeatedReadsOfOneCountAgreeEvenAfterTheFrontmostChanged)
{
    auto t = tracker(A);
    const auto first = t.context(11, A);
    // The answer for count 11 is settled by the first call. Naming B as frontmost changes only the
    // active application.
    const auto second = t.context(11, B);
    EXPECT_EQ(first, second);
    EXPECT_EQ(t.activeApplication(), B);
}

TEST(ClipboardSourceTrackerTest, ActivationWithoutAChangeCreatesNothingPending)
{
    auto t = tracker(A, 10);
    t.applicationActivated(B, 10);
    EXPECT_FALSE(t.pendingCount().has_value());
    EXPECT_EQ(t.activeApplication(), B);
    EXPECT_EQ(t.lastExternalApplication(), B);

    // Moves the observed count to 15, so the activation at 15 that follows brings no new change.
    t.discardChanges(15, C);
    t.applicationActivated(A, 15);
    EXPECT_FALSE(t.pendingCount().has_value());
    EXPECT_EQ(t.observedCount(), 15);
}

TEST(ClipboardSourceTrackerTest, DiscardForgetsAChangeSeenByAnActivation)
{
    auto t = tracker(A);
    t.applicationActivated(B, 11);
    ASSERT_EQ(t.pendingCount(), 11);
    t.discardChanges(11, B);
    EXPECT_FALSE(t.pendingCount().has_value());
    // With change 11 discarded, 12 is credited to B, which is in front, and A leaves no trace
    // among the candidates.
    const auto context = t.context(12, B);
    EXPECT_EQ(context.source, B);
    EXPECT_EQ(context.candidates, ids({B}));
}

TEST(ClipboardSourceTrackerTest, ApplicationsWithoutIdentifierAddNoCandidate)
{
    auto t = tracker(Anonymous);
    t.applicationActivated(A, 11);
    const auto context = t.context(11, A);
    // An application without an identifier can still be the source; it is only left out of the
    // candidates, which are a set of identifiers.
    EXPECT_EQ(context.source, Anonymous);
    EXPECT_EQ(context.candidates, ids({A}));
}

TEST(ClipboardSourceTrackerTest, WithoutOwnIdentifierAnAnonymousApplicationCountsAsOwn)
{
    // Built directly because tracker() always passes an own identifier. Here both identifiers are
    // absent, and the two absent values count as equal.
    ClipboardSourceTracker t(A, std::nullopt, 10, std::nullopt);
    t.applicationActivated(Anonymous, 10);
    // The anonymous application is "own": the last external application stays A.
    EXPECT_EQ(t.lastExternalApplication(), A);
    const auto context = t.context(11, Anonymous);
    EXPECT_EQ(context.candidates, ids({A}));
}
