// Hostile copies (megabyte lines, deep JSON, mark floods, FIFOs) at a hundredth of their size, through the
// inspector and the preview window: the GUI thread must keep answering. A watchdog ends the
// run when it does not answer within a bound far beyond any stall at these sizes; the stalls
// themselves are measured at full size by bench/app/HostileContentViewsBenchmark.cpp.
#include "tests/app/AppKit/HostileContentReplay.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using namespace vanto;
using namespace vanto::test;

namespace {

constexpr int guiAnswerBoundMs = 20000;

// Asks the GUI thread for an answer again and again from a thread of its own; one that does not
// come within the bound ends the process with the step that held it.
class GuiThreadWatchdog {
public:
    explicit GuiThreadWatchdog(int boundMs)
        : m_state(std::make_shared<State>())
    {
        m_thread = std::thread([state = m_state, boundMs] {
            std::unique_lock lock(state->mutex);
            while (!state->stopping) {
                const std::uint64_t asked = ++state->asked;
                QMetaObject::invokeMethod(
                    qApp,
                    [state, asked] {
                        std::lock_guard answerLock(state->mutex);
                        state->answered = std::max(state->answered, asked);
                        state->wake.notify_all();
                    },
                    Qt::QueuedConnection);
                const bool answered = state->wake.wait_for(lock, std::chrono::milliseconds(boundMs), [&] {
                    return state->stopping || state->answered >= asked;
                });
                if (!answered) {
                    std::fprintf(stderr, "The GUI thread did not answer within %d ms during \"%s\"\n", boundMs,
                                 state->step.c_str());
                    std::fflush(stderr);
                    std::abort();
                }
                // The next question after a short pause: this thread's own pace, not a wait of the test.
                state->wake.wait_for(lock, std::chrono::milliseconds(50), [&] { return state->stopping; });
            }
        });
    }
    ~GuiThreadWatchdog()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
            m_state->wake.notify_all();
        }
        m_thread.join();
    }
    void setStep(const QString &step)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->step = step.toStdString();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::uint64_t asked = 0;
        std::uint64_t answered = 0;
        bool stopping = false;
        std::string step = "start";
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace

// Stalls found by this replay and not mended yet: the case is skipped with its reason, never the
// watchdog loosened.
const char *knownStall(const QString &)
{
    return nullptr;
}

class HostileContentReplayTest : public ::testing::TestWithParam<int> {};

TEST_P(HostileContentReplayTest, TheCopyGoesThroughTheViewsWithoutHoldingTheGuiThread)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QList<HostileContent> corpus = hostileContentCorpus(0.01, folder.path());
    ASSERT_EQ(corpus.size(), 13);
    const HostileContent &content = corpus[GetParam()];
    SCOPED_TRACE(content.name.toStdString());
    if (const char *reason = knownStall(content.name))
        GTEST_SKIP() << content.name.toStdString() << ": " << reason;
    CoordinatorHarness h;
    HostileContentReplay replay(h);
    GuiThreadWatchdog watchdog(guiAnswerBoundMs);
    replay.onStep = [&](const QString &step) { watchdog.setStep(content.name + QStringLiteral(": ") + step); };
    // The bound of each step only tells a step that never ends from a slow one.
    const QString failed = replay.run(content, 120000);
    EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileContentReplayTest, ::testing::Range(0, 13));
