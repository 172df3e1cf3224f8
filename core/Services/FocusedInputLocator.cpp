/*
 * Runs each lookup on a serial worker queue against a deadline and hands its result over through a
 * separate delivery step. locate() arms a timeout and queues the work; the worker resolves the
 * element, and the lookup's reserve() decides whether that outcome still counts. resolve() checks
 * the preconditions, obtains a reader from the client and leaves the geometry to
 * FocusedElementResolution. Clock, timeout and delivery are injected functions, with the first
 * constructor supplying the real ones.
 */
#include "core/Services/FocusedInputLocator.h"

#include "core/Services/FocusedElementResolution.h"
#include "core/Services/FocusedInputLog.h"
#include "core/Services/FocusedInputQueryContext.h"
#include "base/MainQueue.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace vanto {

FocusedInputLocator::FocusedInputLocator(Client client, double budget)
    : FocusedInputLocator(
          std::move(client), budget, &FocusedInputLocator::monotonicSeconds,
          [](double delay, std::shared_ptr<DelayedWorkItem> item) {
              // Rounded up, so that the timer is not set shorter than the budget: 0.2504 s becomes
              // 251 ms.
              const auto ms = static_cast<int>(std::ceil(delay * 1000));
              MainQueue::asyncIfNeeded([ms, item] {
                  QTimer::singleShot(ms, QCoreApplication::instance(), [item] { item->perform(); });
              });
          },
          [](std::function<void()> block) { MainQueue::async(std::move(block)); })
{
}

FocusedInputLocator::FocusedInputLocator(Client client, double budget, Now now, ScheduleTimeout scheduleTimeout,
                                         ScheduleDelivery scheduleDelivery)
    : m_client(std::move(client))
    , m_budget(clampBudget(budget))
    , m_now(std::move(now))
    , m_scheduleTimeout(std::move(scheduleTimeout))
    , m_scheduleDelivery(std::move(scheduleDelivery))
    , m_worker(std::make_unique<SerialQueue>(workerLabel))
{
}

FocusedInputLocator::~FocusedInputLocator() = default;

// NaN, infinity, zero and negative budgets become the default; larger finite ones are capped at
// the maximum.
double FocusedInputLocator::clampBudget(double budget)
{
    if (!std::isfinite(budget) || budget <= 0)
        return defaultBudget;
    return std::min(budget, maxBudget);
}

// The steady clock does not jump when the system time is changed, which would otherwise stretch or
// cut short a deadline.
double FocusedInputLocator::monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<FocusedInputLookup> FocusedInputLocator::locate(qint64 pid, Desktop desktop,
                                                                FocusedInputLookup::Completion completion)
{
    auto lookup = std::make_shared<FocusedInputLookup>(std::move(completion));
    const double started = m_now();
    // The deadline is fixed before the work is queued, so time spent waiting behind an earlier
    // lookup counts against the budget.
    const double deadline = started + m_budget;
    // The timeout holds the lookup weakly, so a timer still waiting does not keep a finished
    // lookup alive. It is attached before it is scheduled, so the lookup already has the item when
    // it can first fire.
    auto timeout = std::make_shared<DelayedWorkItem>([weak = std::weak_ptr<FocusedInputLookup>(lookup)] {
        if (auto lookup = weak.lock())
            lookup->timeoutFired();
    });
    lookup->attach(timeout);
    m_scheduleTimeout(m_budget, timeout);
    m_worker->async([this, lookup, pid, desktop = std::move(desktop), deadline, started] {
        if (!lookup->isPending()) {
            qCDebug(lcFocusedInput, "pid %lld: not looked up: %s while an earlier lookup ran", pid,
                    lookup->timedOutByTimer() ? "the budget ran out" : "cancelled");
            return;
        }
        const char *step = "start";
        const auto outcome = resolve(pid, desktop, deadline, [lookup] { return lookup->isPending(); }, &step);
        // The time is taken before reserve(), so the logged duration covers the resolving alone.
        // The messages below depend on it too: a reserved lookup whose deadline has passed by now
        // is logged as out of time.
        const double now = m_now();
        const bool reserved = lookup->reserve(outcome, deadline, m_now);
        const auto ms = static_cast<long long>(std::llround((now - started) * 1000));
        if (reserved && deadline > now) {
            if (outcome.geometry())
                qCDebug(lcFocusedInput, "pid %lld: %s after %lld ms", pid, qUtf8Printable(describe(outcome)), ms);
            else
                qCDebug(lcFocusedInput, "pid %lld: %s, ended at \"%s\" after %lld ms", pid,
                        qUtf8Printable(describe(outcome)), step, ms);
        } else if (reserved || lookup->timedOutByTimer()) {
            qCDebug(lcFocusedInput, "pid %lld: out of time: the budget of %lld ms ran out at \"%s\"", pid,
                    static_cast<long long>(std::llround(m_budget * 1000)), step);
        } else {
            qCDebug(lcFocusedInput, "pid %lld: cancelled at \"%s\"", pid, step);
        }
        // Without a reservation nothing is scheduled here, so a lookup that was cancelled or timed
        // out meanwhile does not get this outcome delivered.
        if (reserved)
            m_scheduleDelivery([lookup] { lookup->deliver(); });
    });
    return lookup;
}

// After each client call the context is consulted before the call's own result: first a recorded
// failure, then the time left. A missing reader is therefore reported as such only if the budget
// did not run out. The step pointer is optional and ends up naming the last step reached.
FocusedInputLocator::Outcome FocusedInputLocator::resolve(qint64 pid, const Desktop &desktop, double deadline,
                                                          std::function<bool()> isPending, const char **step) const
{
    const char *ignored = nullptr;
    // Bound to the caller's pointer or to a local dummy, so the assignments below need no null
    // check.
    const char *&at = step ? *step : ignored;
    at = "process id";
    if (pid <= 0)
        return Outcome::unavailable(Failure::invalidProcess);
    at = "thread";
    if (m_client.requiresBackground && MainQueue::isCurrent())
        return Outcome::unavailable(Failure::invalidExecutionContext);
    FocusedInputQueryContext context(deadline, m_now, std::move(isPending));
    // Copies the last step on every return path from here on. Being declared after the context, it
    // runs before the context is destroyed.
    const auto keepStep = qScopeGuard([&] { at = context.step(); });
    auto timedOut = [&] {
        context.record(Failure::timedOut);
        return Outcome::unavailable(Failure::timedOut);
    };
    if (!context.isLive())
        return timedOut();
    context.setStep("trust check");
    if (!m_client.isTrusted())
        return Outcome::unavailable(Failure::permissionDenied);
    if (!context.isLive())
        return timedOut();
    context.setStep("focused element");
    std::optional<Reader> reader;
    try {
        reader = m_client.contextualReader(pid, context);
    } catch (const FocusedInputReadException &e) {
        if (auto failure = context.failure())
            return Outcome::unavailable(*failure);
        if (!context.isLive())
            return timedOut();
        // Only the notResponding error points at the target application; other read errors, like
        // exceptions of any other type, count as having no focused element.
        return Outcome::unavailable(e.error == ReadError::notResponding ? Failure::targetNotResponding
                                                                        : Failure::noFocusedElement);
    } catch (...) {
        if (auto failure = context.failure())
            return Outcome::unavailable(*failure);
        if (!context.isLive())
            return timedOut();
        return Outcome::unavailable(Failure::noFocusedElement);
    }
    if (auto failure = context.failure())
        return Outcome::unavailable(*failure);
    if (!context.isLive())
        return timedOut();
    if (!reader)
        return Outcome::unavailable(Failure::noFocusedElement);
    const auto outcome = FocusedElementResolution(std::move(*reader), desktop, context).outcome();
    // Even a located outcome is dropped if the context failed or ran out of time while it was
    // being worked out.
    if (auto failure = context.failure())
        return Outcome::unavailable(*failure);
    if (!context.isLive())
        return timedOut();
    return outcome;
}

} // namespace vanto
