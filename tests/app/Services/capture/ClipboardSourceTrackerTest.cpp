/*
 * Checks which application a clipboard change is credited to when both application switches and
 * polls observe the change count. A tracker starts from a known count and frontmost application;
 * activations report the count at the moment of a switch, and context() then answers a poll with
 * the source and candidate identifiers. Call order matters: an activation with a higher count
 * fixes the source before the poll arrives, and discardChanges() moves the baseline past a change.
 */
#include "app/Services/capture/ClipboardSourceTracker.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vanto;

namespace {

ClipboardSourceApplication app(const char *id)
{
    return {QString::fromLatin1(id), QString::fromLatin1(id).toUpper()};
}

const auto A = app("org.example.A");
const auto B = app("org.example.B");
const auto C = app("org.example.C");
const auto Own = app("com.nimbra.vanto");
const ClipboardSourceApplication Anonymous{std::nullopt, QStringLiteral("xterm")};

// Dereferences bundleID without a check, so Anonymous must not be passed in; the cases that use it
// list just the identified applications.
QSet<QString> ids(std::initializer_list<ClipboardSourceApplication> apps)
{
    QSet<QString> set;
    for (const auto &a : apps)
        set.insert(*a.bundleID);
    return set;
}

// The previous application comes last here so that it can be left out, although the constructor
// takes it second.
ClipboardSourceTracker tracker(std::optional<ClipboardSourceApplication> frontmost, qint64 count = 10,
                               std::optional<ClipboardSourceApplication> previous = std::nullopt)
{
    return ClipboardSourceTracker(frontmost, previous, count, QStringLiteral("com.nimbra.vanto"));
}

} // namespace

TEST(ClipboardSourceTrackerTest, PolledChangeNamesItsSourceAndCandidates)
{
    struct Activation {
        ClipboardSourceApplication app;
        qint64 count;
    };
    // The case with two copies runs like this from count 10: B arrives with 11, so A made that
    // copy; C arrives with 12, so B made the newer one. The poll at 12 reports B with candidates B
    // and C, and A is gone with the change that was replaced.
    const struct {
        const char *name;
        ClipboardSourceApplication frontmost;
        std::optional<ClipboardSourceApplication> previous;
        std::vector<Activation> activations;
        qint64 polledCount;
        ClipboardSourceApplication polledFrontmost;
        ClipboardSourceApplication source;
        QSet<QString> candidates;
        std::optional<ClipboardSourceApplication> lastExternal;
    } cases[] = {
        {"copy polled before any switch belongs to the frontmost application", A, std::nullopt, {}, 11, A, A,
         ids({A}), A},
        {"switches before the poll keep the source and collect candidates", A, std::nullopt, {{B, 11}, {C, 11}}, 11,
         C, A, ids({A, B, C}), C},
        {"opening our own panel after a copy keeps the source application", A, std::nullopt, {{Own, 11}}, 11, Own, A,
         ids({A, Own}), A},
        {"a copy while our own application is in front names the one the user came from", Own, B, {}, 11, Own, Own,
         ids({Own, B}), B},
        // A copy in A (11), a switch to B, a copy in B (12), a switch to C.
        {"a newer change seen by an activation replaces the older one", A, std::nullopt, {{B, 11}, {C, 12}}, 12, C, B,
         ids({B, C}), C},
        {"applications without an identifier add no candidate", Anonymous, std::nullopt, {{A, 11}}, 11, A, Anonymous,
         ids({A}), A},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto t = tracker(c.frontmost, 10, c.previous);
        for (const Activation &activation : c.activations)
            t.applicationActivated(activation.app, activation.count);
        const auto context = t.context(c.polledCount, c.polledFrontmost);
        EXPECT_EQ(context.source, c.source);
        EXPECT_EQ(context.candidates, c.candidates);
        EXPECT_EQ(t.lastExternalApplication(), c.lastExternal);
    }
}

TEST(ClipboardSourceTrackerTest, RepeatedReadsOfOneCountAgreeEvenAfterTheFrontmostChanged)
{
    auto t = tracker(A);
    const auto first = t.context(11, A);
    // Count 11 has already been answered, so B becomes the active application without altering
    // that answer.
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

    // Raises the observed count to 15, so the activation at 15 below is no new change.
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
    // Drops the pending change at 11, so the copy at 12 is credited to B and A is no longer a
    // candidate.
    t.discardChanges(11, B);
    EXPECT_FALSE(t.pendingCount().has_value());
    const auto context = t.context(12, B);
    EXPECT_EQ(context.source, B);
    EXPECT_EQ(context.candidates, ids({B}));
}

TEST(ClipboardSourceTrackerTest, WithoutOwnIdentifierAnAnonymousApplicationCountsAsOwn)
{
    ClipboardSourceTracker t(A, std::nullopt, 10, std::nullopt);
    t.applicationActivated(Anonymous, 10);
    // The anonymous application is "own": the last external application stays A.
    EXPECT_EQ(t.lastExternalApplication(), A);
    // The application in front has no identifier to add, which leaves A, the one the user came
    // from, as the single candidate.
    const auto context = t.context(11, Anonymous);
    EXPECT_EQ(context.candidates, ids({A}));
}
