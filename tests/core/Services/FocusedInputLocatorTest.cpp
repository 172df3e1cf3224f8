/*
 * Takes lookups through the locator step by step and checks that each one ends in at most one
 * outcome, whether by resolution, time-out or cancellation. A lookup is queued to a worker, which
 * reads the focused element through the client and hands a delivery block to the main queue, while
 * a timer for the budget competes with it. The harness holds back both the timer and the blocks,
 * so a test chooses which comes first. Tests that block the worker must release it before the
 * locator is destroyed, since its destruction waits for the worker. The last test checks the log
 * line written for an outcome.
 */
#include "core/Services/FocusedInputLocator.h"
#include "core/Services/FocusedInputLog.h"
#include "core/Services/FocusedInputQueryContext.h"
#include "tests/support/Wait.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>
#include <mutex>

using namespace vanto;

namespace {

using Outcome = FocusedInputLocator::Outcome;
using Failure = FocusedInputLocator::Failure;

const FocusedInputDesktop desktop{QRectF(0, 0, 1440, 900), {QRectF(0, 0, 1440, 900)}};

// A field at (100, 200) in accessibility coordinates, (100, 670) on screen.
FocusedInputReader fieldReader()
{
    // An empty optional stands for an attribute the element does not answer. With no selection
    // there is no caret to try, so the lookup ends at the frame.
    FocusedInputReader reader;
    reader.role = [] { return std::optional<QString>(QStringLiteral("AXTextField")); };
    reader.selectedRange = [] { return std::optional<AccessibilityTextRange>(); };
    reader.boundsForRange = [](AccessibilityTextRange) { return std::optional<QRectF>(); };
    reader.frame = [] { return std::optional<QRectF>(QRectF(100, 200, 300, 30)); };
    reader.position = [] { return std::optional<QPointF>(); };
    reader.size = [] { return std::optional<QSizeF>(); };
    reader.visibleFrame = [] { return std::optional<QRectF>(); };
    reader.isEditable = [] { return std::optional<bool>(); };
    return reader;
}

// Screen y is 900 - (200 + 30) = 670.
const Outcome locatedField = Outcome::located({QRectF(100, 670, 300, 30), FocusedInputSource::textField});

// A locator with a manual clock and hand-run timer and delivery.
struct Harness {
    // Atomic because the worker uses it while a test changes it. Starting at 10 with a budget of
    // 0.25 puts a lookup's deadline at 10.25.
    std::atomic<double> clock{10};
    // Guards deliveries, which the worker appends to. The delivered list needs no lock, because
    // the blocks and the timer are run by the test's own thread.
    std::mutex mutex;
    // Stays at -1 until a lookup schedules its timer.
    double scheduledDelay = -1;
    // The timer of the latest lookup; another call to locate overwrites it.
    std::shared_ptr<DelayedWorkItem> timer;
    std::vector<std::function<void()>> deliveries;
    std::vector<Outcome> delivered;
    // Tests that change this call create again, so that the locator is built from the new
    // callbacks.
    FocusedInputClient client;
    // Declared last so that it is destroyed first: its worker may still use the clock, the mutex
    // and the delivery list until the destructor has waited for it.
    std::unique_ptr<FocusedInputLocator> locator;

    explicit Harness(double budget = 0.25)
    {
        client.requiresBackground = true;
        client.isTrusted = [] { return true; };
        client.contextualReader = [](qint64, FocusedInputQueryContext &) { return std::optional(fieldReader()); };
        create(budget);
    }
    void create(double budget)
    {
        locator = std::make_unique<FocusedInputLocator>(
            client, budget, [this] { return clock.load(); },
            [this](double delay, std::shared_ptr<DelayedWorkItem> item) {
                // The item is kept and not started, so time runs out when a test calls perform on
                // it.
                scheduledDelay = delay;
                timer = std::move(item);
            },
            [this](std::function<void()> block) {
                // Called from the worker; storing the block stands in for posting it to the main
                // queue.
                std::lock_guard lock(mutex);
                deliveries.push_back(std::move(block));
            });
    }
    std::shared_ptr<FocusedInputLookup> locate(qint64 pid = 42)
    {
        return locator->locate(pid, desktop, [this](const Outcome &o) { delivered.push_back(o); });
    }
    size_t deliveryCount()
    {
        std::lock_guard lock(mutex);
        return deliveries.size();
    }
    // Runs the delivery blocks handed to the main queue so far.
    void runDeliveries()
    {
        std::vector<std::function<void()>> blocks;
        {
            std::lock_guard lock(mutex);
            // Takes a copy so that the lock is not held while the blocks run. The blocks also stay
            // in the list, so a second call runs them again and shows whether an outcome could be
            // delivered twice.
            blocks = deliveries;
        }
        for (auto &block : blocks)
            block();
    }
    Outcome lookupOnce(qint64 pid = 42)
    {
        locate(pid);
        // The block arrives from the worker at an unknown moment, but it is run here, on the
        // calling thread.
        EXPECT_TRUE(test::waitUntil([this] { return deliveryCount() == 1; }));
        runDeliveries();
        EXPECT_EQ(delivered.size(), 1u);
        // The fallback avoids calling front on an empty list when the wait has failed.
        return delivered.empty() ? Outcome::unavailable(Failure::invalidExecutionContext) : delivered.front();
    }
};

} // namespace

TEST(FocusedInputLocator, ClampsTheBudget)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, negative, infinite and NaN budgets fall back to 0.25, 5 is cut to 1.0, and values in
    // between such as 0.6 stay as they are.
    struct Case {
        double budget;
        double expected;
    } cases[] = {{0, 0.25}, {-1, 0.25}, {inf, 0.25}, {std::nan(""), 0.25}, {5, 1.0}, {0.25, 0.25}, {0.6, 0.6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.budget);
        Harness harness(c.budget);
        EXPECT_EQ(harness.locator->budget(), c.expected);
        harness.locate();
        // The timer must get the adjusted budget too, not the one passed in.
        EXPECT_EQ(harness.scheduledDelay, c.expected);
    }
}

TEST(FocusedInputLocator, DeliversTheResolutionOrItsFailure)
{
    struct Case {
        const char *name;
        qint64 pid;
        bool trusted;
        // Runs on the worker, so the two cases that throw also show that a read exception becomes
        // an outcome and does not escape the thread.
        std::function<std::optional<FocusedInputReader>()> reader;
        Outcome expected;
    } cases[] = {
        {"located", 42, true, [] { return std::optional(fieldReader()); }, locatedField},
        {"process id 0", 0, true, [] { return std::optional(fieldReader()); }, Outcome::unavailable(Failure::invalidProcess)},
        {"negative process id", -3, true, [] { return std::optional(fieldReader()); },
         Outcome::unavailable(Failure::invalidProcess)},
        {"untrusted", 42, false, [] { return std::optional(fieldReader()); },
         Outcome::unavailable(Failure::permissionDenied)},
        {"no reader", 42, true, [] { return std::optional<FocusedInputReader>(); },
         Outcome::unavailable(Failure::noFocusedElement)},
        {"not responding", 42, true,
         []() -> std::optional<FocusedInputReader> { throw FocusedInputReadException{FocusedInputReadError::notResponding}; },
         Outcome::unavailable(Failure::targetNotResponding)},
        {"read failed", 42, true,
         []() -> std::optional<FocusedInputReader> { throw FocusedInputReadException{FocusedInputReadError::failed}; },
         Outcome::unavailable(Failure::noFocusedElement)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        harness.client.isTrusted = [&] { return c.trusted; };
        harness.client.contextualReader = [&](qint64, FocusedInputQueryContext &) { return c.reader(); };
        harness.create(0.25);
        EXPECT_EQ(harness.lookupOnce(c.pid), c.expected);
        // The timer was cancelled: firing it now delivers nothing more.
        ASSERT_TRUE(harness.timer);
        EXPECT_TRUE(harness.timer->isCancelled());
        harness.timer->perform();
        // Repeats the delivery block that lookupOnce already ran; the handle must not call back a
        // second time.
        harness.runDeliveries();
        EXPECT_EQ(harness.delivered.size(), 1u);
    }
}

TEST(FocusedInputLocator, RefusesTheMainThreadWhenTheClientRequiresABackgroundThread)
{
    Harness harness;
    // Called directly on the test's thread. The deadline of 100 is far beyond the clock's 10 and
    // the lookup counts as pending, so the thread is the one reason left to refuse.
    EXPECT_EQ(harness.locator->resolve(42, desktop, 100, [] { return true; }),
              Outcome::unavailable(Failure::invalidExecutionContext));
    harness.client.requiresBackground = false;
    harness.create(0.25);
    EXPECT_EQ(harness.locator->resolve(42, desktop, 100, [] { return true; }), locatedField);
}

TEST(FocusedInputLocator, TheTimerDeliversOnceAndTheLateResolutionIsDropped)
{
    Harness harness;
    // The worker signals entered and then blocks on release, which fixes the order of events
    // without sleeping. A promise can be set once, so the reader must run just once in this test.
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    harness.client.contextualReader = [&](qint64, FocusedInputQueryContext &) {
        entered.set_value();
        released.wait();
        return std::optional(fieldReader());
    };
    harness.create(0.25);
    auto lookup = harness.locate();
    entered.get_future().wait();
    harness.clock = 10.25;
    // The worker is still blocked in the reader, and the timer delivers on this thread without
    // going through the delivery queue.
    harness.timer->perform();
    ASSERT_EQ(harness.delivered, std::vector<Outcome>{Outcome::unavailable(Failure::timedOut)});
    // Must come before the reset below, which would otherwise wait forever for the blocked worker.
    release.set_value();
    harness.locator.reset(); // waits for the worker to finish
    EXPECT_EQ(harness.deliveryCount(), 0u);
    EXPECT_EQ(harness.delivered.size(), 1u);
}

TEST(FocusedInputLocator, AResolutionPastTheDeadlineDeliversATimeOut)
{
    Harness harness;
    harness.client.contextualReader = [&](qint64, FocusedInputQueryContext &) {
        // Beyond the deadline of 10.25, so the field that is found no longer counts.
        harness.clock = 11; // the target took longer than the budget
        return std::optional(fieldReader());
    };
    harness.create(0.25);
    EXPECT_EQ(harness.lookupOnce(), Outcome::unavailable(Failure::timedOut));

    // The handle itself turns a reservation after the deadline into a time-out.
    std::vector<Outcome> got;
    FocusedInputLookup lookup([&](const Outcome &o) { got.push_back(o); });
    // The clock equals the deadline, which is already too late: the reservation succeeds, but with
    // a time-out in place of the field.
    EXPECT_TRUE(lookup.reserve(locatedField, 1.0, [] { return 1.0; }));
    // This one would be in time, yet the first reservation stands and its outcome is kept.
    EXPECT_FALSE(lookup.reserve(locatedField, 5.0, [] { return 1.0; }));
    lookup.deliver();
    // The second call must not reach the callback again.
    lookup.deliver();
    EXPECT_EQ(got, std::vector<Outcome>{Outcome::unavailable(Failure::timedOut)});
}

TEST(FocusedInputLocator, CancelDeliversNothingAndStopsTheResolution)
{
    Harness harness;
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    // Starts as true so that the check below fails if the reader never gets as far as storing the
    // flag.
    std::atomic<bool> sawPending{true};
    harness.client.contextualReader = [&](qint64, FocusedInputQueryContext &context) {
        entered.set_value();
        released.wait();
        // Read after the release, and so after the cancellation, which the worker must see through
        // its context.
        sawPending = context.isPending();
        return std::optional(fieldReader());
    };
    harness.create(0.25);
    auto lookup = harness.locate();
    entered.get_future().wait();
    lookup->cancel();
    EXPECT_TRUE(harness.timer->isCancelled());
    // Performing the cancelled timer must not turn the cancellation into a time-out.
    harness.timer->perform();
    release.set_value();
    // Waiting for the worker makes sawPending and the delivery count final before they are
    // checked.
    harness.locator.reset();
    EXPECT_FALSE(sawPending);
    EXPECT_EQ(harness.deliveryCount(), 0u);
    EXPECT_TRUE(harness.delivered.empty());
}

TEST(FocusedInputLocator, ALookupCancelledBeforeItRunsIsSkipped)
{
    Harness harness;
    std::atomic<int> reads{0};
    std::promise<void> release;
    auto released = release.get_future().share();
    // Holds the worker so that the second lookup is cancelled while it waits in the queue.
    harness.client.contextualReader = [&](qint64, FocusedInputQueryContext &) {
        released.wait();
        ++reads;
        return std::optional(fieldReader());
    };
    harness.create(0.25);
    harness.locate();
    auto second = harness.locate();
    // Whether or not the worker has started on the first lookup, it cannot get past it before the
    // release, so the second is cancelled before its turn.
    second->cancel();
    release.set_value();
    EXPECT_TRUE(test::waitUntil([&] { return harness.deliveryCount() == 1; }));
    // Once the worker has stopped, no late read or delivery can change the counts below.
    harness.locator.reset();
    harness.runDeliveries();
    EXPECT_EQ(reads.load(), 1);
    EXPECT_EQ(harness.delivered, std::vector<Outcome>{locatedField});
}

namespace {

// The lines of the lookup's log category, from any thread.
class LookupLogLines {
public:
    LookupLogLines()
    {
        // A debug message reaches the handler only if its category is enabled for debug output.
        QLoggingCategory::setFilterRules(QStringLiteral("vanto.focusedinput.debug=true"));
        s_previous = qInstallMessageHandler(&LookupLogLines::handle);
    }
    ~LookupLogLines()
    {
        // The handler goes back first, so later messages no longer reach the list cleared below.
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
        std::lock_guard lock(s_mutex);
        s_lines.clear();
    }
    QStringList take()
    {
        std::lock_guard lock(s_mutex);
        // Leaves the list empty, so each case sees its own lines and not those of the case before.
        return std::exchange(s_lines, {});
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // The category pointer can be null, and the names are compared by their text. Messages of
        // other categories are dropped, not passed to the previous handler.
        if (context.category && QLatin1String(context.category) == QLatin1String("vanto.focusedinput")) {
            std::lock_guard lock(s_mutex);
            s_lines.append(message);
        }
    }
    // Qt takes a plain function as its handler, so the state it uses is static and two of these
    // objects must not be alive at once.
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

TEST(FocusedInputLocator, LogsEachOutcomeAndTheStepThatEndedIt)
{
    // Declared before each harness so that it outlives their workers and still catches what they
    // log while finishing.
    LookupLogLines log;
    auto button = [] {
        auto reader = fieldReader();
        // Neither a standard text role nor editable, so the lookup gets as far as the editable
        // flag and ends there.
        reader.role = [] { return std::optional<QString>(QStringLiteral("AXButton")); };
        reader.isEditable = [] { return std::optional<bool>(false); };
        return std::optional(reader);
    };
    struct Case {
        const char *name;
        qint64 pid;
        bool trusted;
        std::function<std::optional<FocusedInputReader>()> reader;
        // Parts that must all occur in the one line: the result in words and, for a failure, the
        // quoted step at which it ended.
        QStringList said;
    } cases[] = {
        {"located", 42, true, [] { return std::optional(fieldReader()); }, {"pid 42: located the field at (100, 670) 300x30"}},
        {"process id 0", 0, true, [] { return std::optional(fieldReader()); }, {"no target process", "\"process id\""}},
        {"untrusted", 42, false, [] { return std::optional(fieldReader()); }, {"no accessibility access", "\"trust check\""}},
        {"no reader", 42, true, [] { return std::optional<FocusedInputReader>(); },
         {"no focused element", "\"focused element\""}},
        {"not a text input", 42, true, button, {"not a text input", "\"editable flag\""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        harness.client.isTrusted = [&] { return c.trusted; };
        harness.client.contextualReader = [&](qint64, FocusedInputQueryContext &) { return c.reader(); };
        harness.create(0.25);
        harness.lookupOnce(c.pid);
        // Taken right after the delivery, so the line has to be written by the time the outcome
        // has been handed over.
        const QStringList lines = log.take();
        ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join(QLatin1Char('\n')));
        for (const auto &part : c.said)
            EXPECT_TRUE(lines.first().contains(part)) << qPrintable(lines.first()) << " lacks " << qPrintable(part);
    }
    // The budget's timer ended it: where the lookup was then.
    Harness harness;
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    harness.client.contextualReader = [&](qint64, FocusedInputQueryContext &) {
        entered.set_value();
        released.wait();
        return std::optional(fieldReader());
    };
    harness.create(0.25);
    harness.locate();
    entered.get_future().wait();
    // The clock still reads 10, so firing the timer is enough to end the lookup. The worker is
    // blocked inside the reader, which makes the focused element the step to be named.
    harness.timer->perform();
    release.set_value();
    harness.locator.reset();
    const QStringList lines = log.take();
    // The field found after the release adds no second line, since the lookup had already ended.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QLatin1String("out of time")) && lines.first().contains(QLatin1String("\"focused element\"")))
        << qPrintable(lines.first());
}
