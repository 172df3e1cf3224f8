#pragma once

#include "base/Clock.h"
#include "base/Scheduler.h"

#include <vector>

namespace vanto::test {

// A clock and a scheduler driven by the test: nothing happens until advance() is called.
class FakeTime final : public Clock, public Scheduler {
public:
    explicit FakeTime(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));

    QDateTime now() const override { return m_now; }
    std::shared_ptr<DelayedWorkItem> schedule(std::chrono::milliseconds delay,
                                              std::function<void()> work) override;

    // Moves time forward, running every due work item in order of its due time.
    void advance(std::chrono::milliseconds by);
    void setNow(const QDateTime &now) { m_now = now; }
    // Work items scheduled and neither run nor cancelled.
    int pendingCount() const;

private:
    struct Entry {
        QDateTime due;
        quint64 order;
        std::shared_ptr<DelayedWorkItem> item;
    };
    QDateTime m_now;
    quint64 m_nextOrder = 0;
    std::vector<Entry> m_entries;
};

} // namespace vanto::test
