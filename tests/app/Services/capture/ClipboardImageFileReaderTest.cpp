/*
 * Tests reading a clipboard image file at three levels: the whole-file routine on real files, the
 * chunk loop fed by scripted read functions, and the reader object that runs reads on worker
 * threads and delivers results through a callback. A result is either data, too large, or a bare
 * reference with a byte size. The threaded tests replace the file access with a function that
 * blocks on a Gate and the clock with a fake one, so the order of start, time-out, cancellation
 * and finish is set by the test. Each such test waits for the workers to arrive at the gate before
 * its next step.
 */
#include "app/Services/capture/ClipboardImageFileReader.h"

#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

using namespace vanto;
using Result = ClipboardImageFileResult;

namespace {

// Holds worker threads until the test lets them go.
class Gate {
public:
    // The gate stays open once opened, so a worker that arrives later passes straight through.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        // Tells waitForWaiters() that the count has grown. Both kinds of waiter share one
        // condition variable, which is why notify_all is used: notify_one could wake a blocked
        // worker instead of the test.
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        --m_waiting;
    }
    // Returns false if fewer than `count` threads are blocked after five seconds, so a worker that
    // never starts fails the test instead of hanging it.
    bool waitForWaiters(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_waiting >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void. The
    // file is closed when `file` goes out of scope, so the content is on hand for the caller.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

} // namespace

TEST(ClipboardImageFileReaderTest, StandardRoutineReadsOnlyRegularFilesBelowTheLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray hundred(100, 'x');
    const QString small = writeFile(dir, "small.png", hundred);
    const QString empty = writeFile(dir, "empty.png", {});
    const QString large = writeFile(dir, "large.png", QByteArray(3 * 65536 + 17, 'y'));
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // The limit is exclusive: 100 bytes pass under a limit of 101 but are too large at 100, and a
    // limit of 0 refuses even before any content counts. Whatever is not a readable regular file
    // becomes a reference of size 0.
    struct Case {
        const char *label;
        QUrl url;
        qint64 limit;
        Result expected;
    } cases[] = {
        {"smaller than the limit", QUrl::fromLocalFile(small), 101, Result::fromData(hundred)},
        {"exactly the limit", QUrl::fromLocalFile(small), 100, Result::tooLarge()},
        {"no limit at all", QUrl::fromLocalFile(small), 0, Result::tooLarge()},
        {"empty file", QUrl::fromLocalFile(empty), 10, Result::fromData({})},
        {"several chunks", QUrl::fromLocalFile(large), 1 << 20, Result::fromData(QByteArray(3 * 65536 + 17, 'y'))},
        {"directory", QUrl::fromLocalFile(dir.path()), 1000, Result::reference(0)},
        // Opened without blocking although nobody writes to it, and never read.
        {"named pipe", QUrl::fromLocalFile(fifo), 1000, Result::reference(0)},
        {"missing file", QUrl::fromLocalFile(dir.filePath("gone.png")), 1000, Result::reference(0)},
        {"not a file URL", QUrl("https://example.com/a.png"), 1000, Result::reference(0)},
    };
    for (const auto &c : cases) {
        ClipboardFileReadRequest request;
        const auto result = ClipboardImageFileReader::readFileContents(c.url, c.limit, request);
        EXPECT_EQ(result.kind, c.expected.kind) << c.label;
        EXPECT_EQ(result.data, c.expected.data) << c.label;
        EXPECT_EQ(result.byteSize, c.expected.byteSize) << c.label;
    }

    // The same file would be read under this limit, so the empty reference comes from the
    // cancellation alone.
    ClipboardFileReadRequest cancelled;
    cancelled.cancel();
    EXPECT_EQ(ClipboardImageFileReader::readFileContents(QUrl::fromLocalFile(small), 1000, cancelled),
              Result::reference(0));
}

TEST(ClipboardImageFileReaderTest, ChunkLoopHandlesInterruptionsErrorsGrowthAndCancellation)
{
    // An interrupted call appends nothing and the loop goes on.
    {
        ClipboardFileReadRequest request;
        int calls = 0;
        // Scripted in place of a real read: three bytes, an interruption, two bytes, then 0 for
        // end of file. The descriptor can be -1 because the script ignores it.
        auto chunk = [&](int, char *buffer, size_t size) -> ssize_t {
            switch (calls++) {
            case 0: std::memset(buffer, 'a', 3); return 3;
            case 1: errno = EINTR; return -1;
            case 2: std::memset(buffer, 'b', 2); return std::min<ssize_t>(2, ssize_t(size));
            default: return 0;
            }
        };
        EXPECT_EQ(ClipboardImageFileReader::readRegularFile(-1, 5, 100, request, chunk),
                  Result::fromData("aaabb"));
    }
    // Any other error keeps the file as a reference of its reported size.
    {
        ClipboardFileReadRequest request;
        auto chunk = [](int, char *, size_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
        // The reported 4242 survives the failure, unlike the cancelled read below, which gives a
        // reference of size 0.
        EXPECT_EQ(ClipboardImageFileReader::readRegularFile(-1, 4242, 100000, request, chunk),
                  Result::reference(4242));
    }
    // A file reported small that grows while read reaches the limit; never more than the
    // remaining room is asked for.
    {
        ClipboardFileReadRequest request;
        size_t asked = 0;
        auto chunk = [&](int, char *buffer, size_t size) -> ssize_t {
            asked += size;
            std::memset(buffer, 'z', size);
            return ssize_t(size);
        };
        EXPECT_EQ(ClipboardImageFileReader::readRegularFile(-1, 10, 70000, request, chunk), Result::tooLarge());
        // The sizes asked for add up to exactly the limit of 70000, although the file was reported
        // as 10 bytes.
        EXPECT_EQ(asked, 70000u);
    }
    // A cancellation stops the loop after the current chunk.
    {
        ClipboardFileReadRequest request;
        int calls = 0;
        auto chunk = [&](int, char *, size_t) -> ssize_t {
            ++calls;
            request.cancel();
            return 10;
        };
        // The 10 bytes already returned are discarded rather than delivered as partial data.
        EXPECT_EQ(ClipboardImageFileReader::readRegularFile(-1, 100, 1000, request, chunk), Result::reference(0));
        EXPECT_EQ(calls, 1);
    }
}

TEST(ClipboardImageFileReaderTest, DeliversOnTheMainThreadExactlyOnce)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "photo.jpg", "jpeg bytes");
    ClipboardImageFileReader reader;
    auto request = std::make_shared<ClipboardFileReadRequest>();
    std::vector<Result> results;
    bool onMainThread = false;
    reader.read(QUrl::fromLocalFile(path), 1000, request, [&](const Result &r) {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        results.push_back(r);
    });
    ASSERT_TRUE(test::waitUntil([&] { return !results.empty(); }));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(results.front(), Result::fromData("jpeg bytes"));
    EXPECT_FALSE(request->isPending());
    // The time-out that was armed must not deliver a second time.
    EXPECT_FALSE(test::waitUntil([&] { return results.size() > 1; }, 50));
}

TEST(ClipboardImageFileReaderTest, TimeOutWinsOverALateResult)
{
    test::FakeTime time;
    Gate gate;
    // Set on a worker thread and polled by the test, hence atomic. The clock, gate and flag are
    // declared before the reader, so they are destroyed after it.
    std::atomic<bool> finished{false};
    ClipboardImageFileReader reader(ClipboardImageFileReader::defaultTimeout,
                                    [&](const QUrl &, qint64, const ClipboardFileReadRequest &) {
                                        gate.wait();
                                        finished = true;
                                        return Result::fromData("late");
                                    },
                                    &time);
    auto request = std::make_shared<ClipboardFileReadRequest>();
    std::vector<Result> results;
    reader.read(QUrl::fromLocalFile("/slow.png"), 1000, request, [&](const Result &r) { results.push_back(r); });
    // The read must be under way before the clock moves, so that the time-out meets a running read
    // and not one still waiting to start.
    ASSERT_TRUE(gate.waitForWaiters(1));

    // The default time-out is 2000 ms: nothing may arrive at 1999, and one more millisecond
    // delivers a reference of size 0.
    time.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(results.empty());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front(), Result::reference(0));

    gate.open();
    // Once the worker is past the gate its "late" result is on its way, and the short wait that
    // follows gives it a chance to show up as a second delivery.
    ASSERT_TRUE(test::waitUntil([&] { return finished.load(); }));
    EXPECT_FALSE(test::waitUntil([&] { return results.size() > 1; }, 50));
}

TEST(ClipboardImageFileReaderTest, RunsTwoReadsAtOnceAndSkipsACancelledQueuedRead)
{
    test::FakeTime time; // time-outs never fire here
    Gate gate;
    std::atomic<int> running{0}, mostRunning{0}, started{0};
    auto contents = [&](const QUrl &url, qint64, const ClipboardFileReadRequest &) {
        ++started;
        const int now = ++running;
        int seen = mostRunning.load();
        // Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop ends
        // when this value is stored or another thread has stored one at least as high.
        while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
        }
        gate.wait();
        --running;
        return Result::fromData(url.fileName().toUtf8());
    };
    // Two readers share the same contents function, so the limit of two running reads is checked
    // across both together and not for each reader.
    ClipboardImageFileReader first(ClipboardImageFileReader::defaultTimeout, contents, &time);
    ClipboardImageFileReader second(ClipboardImageFileReader::defaultTimeout, contents, &time);

    std::vector<QByteArray> delivered;
    auto collect = [&](const Result &r) { delivered.push_back(r.data); };
    std::vector<std::shared_ptr<ClipboardFileReadRequest>> requests;
    for (int i = 0; i < 4; ++i)
        requests.push_back(std::make_shared<ClipboardFileReadRequest>());
    first.read(QUrl::fromLocalFile("/a.png"), 100, requests[0], collect);
    second.read(QUrl::fromLocalFile("/b.png"), 100, requests[1], collect);
    // Both places must be taken before the next reads are handed in, otherwise "c.png" could start
    // before it is cancelled.
    ASSERT_TRUE(gate.waitForWaiters(2));
    first.read(QUrl::fromLocalFile("/c.png"), 100, requests[2], collect);
    second.read(QUrl::fromLocalFile("/d.png"), 100, requests[3], collect);
    requests[2]->cancel(); // still queued behind the two running reads

    gate.open();
    // Three deliveries for four reads: the cancelled one never calls back, not even with an empty
    // reference.
    ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 3; }));
    // The cancelled read must not start late.
    EXPECT_FALSE(test::waitUntil([&] { return started.load() > 3; }, 50));
    EXPECT_EQ(mostRunning.load(), 2);
    EXPECT_EQ(started.load(), 3); // the cancelled read never opened anything
    // The reads run in parallel and may finish in any order, so the names are sorted before
    // comparing.
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(delivered, (std::vector<QByteArray>{"a.png", "b.png", "d.png"}));
}
