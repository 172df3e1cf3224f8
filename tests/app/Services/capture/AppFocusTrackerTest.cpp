/*
 * Drives the tracker against a fake workspace to pin down which application it reports as last
 * active: the latest one seen in front that is not this program. The value changes along two
 * paths, an activation announced by the workspace, or a call to updateCurrentFrontmost(), which
 * looks at the front application itself. Each test sets the front application before building the
 * tracker, because construction already takes a first value from it.
 */
#include "app/Services/capture/AppFocusTracker.h"

#include "tests/support/platform/workspace/FakeWorkspace.h"

#include <gtest/gtest.h>

using namespace vanto;

namespace {
const QString ownID = QStringLiteral("com.nimbra.vanto");
const RunningApplication editor = FakeWorkspace::application("org.example.Editor", "Editor", 100);
const RunningApplication browser = FakeWorkspace::application("org.example.Browser", "Browser", 200);
const RunningApplication own = FakeWorkspace::application(ownID, "Nimbra Vanto", 300);
} // namespace

TEST(AppFocusTrackerTest, FollowsActivationsOfOtherApplicationsOnly)
{
    FakeWorkspace workspace;
    workspace.setFrontmostApplication(editor);
    AppFocusTracker tracker(workspace, ownID);
    EXPECT_EQ(tracker.lastActiveApp(), editor);

    workspace.simulateActivation(own);
    EXPECT_EQ(tracker.lastActiveApp(), editor);
    workspace.simulateActivation(browser);
    EXPECT_EQ(tracker.lastActiveApp(), browser);
}

TEST(AppFocusTrackerTest, StartsEmptyWhileThisProgramIsFront)
{
    FakeWorkspace workspace;
    workspace.setFrontmostApplication(own);
    AppFocusTracker tracker(workspace, ownID);
    EXPECT_FALSE(tracker.lastActiveApp());

    tracker.updateCurrentFrontmost();
    EXPECT_FALSE(tracker.lastActiveApp());

    workspace.setFrontmostApplication(editor); // no notification
    tracker.updateCurrentFrontmost();
    EXPECT_EQ(tracker.lastActiveApp(), editor);

    // Back to this program, or to nothing at all: the value stays.
    workspace.setFrontmostApplication(own);
    tracker.updateCurrentFrontmost();
    workspace.setFrontmostApplication(std::nullopt);
    tracker.updateCurrentFrontmost();
    EXPECT_EQ(tracker.lastActiveApp(), editor);
}

TEST(AppFocusTrackerTest, WindowsOfThisProcessCountAsThisProgram)
{
    FakeWorkspace workspace;
    workspace.setFrontmostApplication(editor);
    AppFocusTracker tracker(workspace, ownID, 300);
    // The identifier "vanto" differs from ownID, so only process id 300, equal to the tracker's
    // third argument, can mark this activation as this program's own.
    workspace.simulateActivation(FakeWorkspace::application("vanto", "vanto", 300));
    EXPECT_EQ(tracker.lastActiveApp(), editor);
}

TEST(AppFocusTrackerTest, ForgetsTheLastApplicationOnceItHasEnded)
{
    // It quits with nothing else coming to the front, or with this program in front.
    for (const std::optional<RunningApplication> &front : {std::optional<RunningApplication>(), std::optional(own)}) {
        SCOPED_TRACE(front ? "this program in front" : "nothing in front");
        FakeWorkspace workspace;
        workspace.setFrontmostApplication(editor);
        AppFocusTracker tracker(workspace, ownID);
        workspace.setFrontmostApplication(front);
        // The editor has left the front but still runs, so this update has to keep it.
        tracker.updateCurrentFrontmost();
        EXPECT_EQ(tracker.lastActiveApp(), editor);

        // The front application does not change here, so the next update can drop the editor only
        // because its process id now counts as ended.
        workspace.terminated.insert(editor.processIdentifier);
        tracker.updateCurrentFrontmost();
        EXPECT_FALSE(tracker.lastActiveApp());
    }
}
