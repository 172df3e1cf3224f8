// End to end, in process: from another client taking the clipboard until the copy is an item in
// the facade's published list, with the real X11 clipboard, monitor (0.3 s poll) and
// coordinator. Beside it, `xclip -o` reads the same copy in the same run.
//
// The owner is a thread of this process on an X connection of its own, so that the moment it
// owns the selection is known exactly. Sizes: 1 KB of text, 1 MB of text and a 10 MB PNG.
// Counters: median_ms (our figure), xclip_o_ms (median of xclip reading the same copy).

#include "app/Services/ClipboardManager.h"
#include "app/Services/ClipboardMonitor.h"
#include "tests/app/Services/ClipboardCoordinatorHarness.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

namespace vanto {
namespace {

test::XvfbServer *server = nullptr;
test::CoordinatorHarness *harness = nullptr;

xcb_atom_t intern(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    free(reply);
    return atom;
}

// Owns the CLIPBOARD with one target on its own connection and thread, until another client
// takes it.
class SelectionOwner {
public:
    SelectionOwner(const QByteArray &target, QByteArray data)
        : m_data(std::move(data))
    {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_clipboard = intern(m_connection, "CLIPBOARD");
        m_targets = intern(m_connection, "TARGETS");
        m_target = intern(m_connection, target.constData());
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }

    ~SelectionOwner()
    {
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }

    // Takes the selection; returns once the server has made this client its owner.
    void take()
    {
        xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
        free(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
        m_thread = std::thread([this] { serve(); });
    }

private:
    void serve()
    {
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                free(event);
                return;
            }
            if (type == XCB_SELECTION_REQUEST) {
                auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
                xcb_atom_t property = request->property ? request->property : request->target;
                if (request->target == m_targets) {
                    const xcb_atom_t offered[] = {m_targets, m_target};
                    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                        XCB_ATOM_ATOM, 32, 2, offered);
                } else if (request->target == m_target) {
                    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property, m_target,
                                        8, m_data.size(), m_data.constData());
                } else {
                    property = XCB_NONE;
                }
                xcb_selection_notify_event_t notify;
                std::memset(&notify, 0, sizeof notify);
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = property;
                xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char *>(&notify));
                xcb_flush(m_connection);
            }
            free(event);
        }
    }

    QByteArray m_data;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0;
    xcb_atom_t m_targets = 0;
    xcb_atom_t m_target = 0;
    std::thread m_thread;
};

QByteArray textOfSize(int bytes, int variant)
{
    std::mt19937 random(7 + variant);
    QByteArray text(bytes, ' ');
    for (int i = 0; i < bytes; ++i)
        text[i] = (random() % 9 == 0) ? ' ' : char('a' + random() % 26);
    return text;
}

// Noise does not compress: a PNG of about 10 MB, different in every variant.
QByteArray noisePng(int variant)
{
    QImage image(1620, 1620, QImage::Format_ARGB32);
    std::mt19937 random(11 + variant);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
    return bytes;
}

// Whether the copy is the first item of the published list; an image is known by its hash.
bool published(const QByteArray &data, const QString &imageHash)
{
    const QList<ClipboardItem> &items = harness->manager->items();
    if (items.isEmpty())
        return false;
    const ClipboardItem &first = items.front();
    if (!imageHash.isEmpty())
        return first.type() == ClipboardItemType::image && first.contentHash() == imageHash;
    return first.textContentUtf8() == data;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void captureEndToEnd(benchmark::State &state, const std::vector<QByteArray> &copies, const QByteArray &target,
                     bool image)
{
    std::vector<double> ours;
    std::vector<double> xclip;
    std::unique_ptr<SelectionOwner> owner;
    size_t next = 0;
    for (auto _ : state) {
        const QByteArray &data = copies[next++ % copies.size()];
        const QString hash = image ? ClipboardItem::computeImageHash(data) : QString();
        // Entries are ordered by the time of their copy.
        harness->time.advance(std::chrono::seconds(1));
        auto newer = std::make_unique<SelectionOwner>(target, data);
        QElapsedTimer timer;
        newer->take();
        timer.start();
        owner = std::move(newer);
        if (!published(data, hash)) {
            QEventLoop loop;
            auto connection = QObject::connect(harness->manager.get(), &ClipboardManager::itemsChanged, &loop,
                                               [&] {
                                                   if (published(data, hash))
                                                       loop.quit();
                                               });
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            loop.exec();
            QObject::disconnect(connection);
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!published(data, hash)) {
            state.SkipWithError("the copy did not reach the published list");
            return;
        }
        state.SetIterationTime(ms / 1000);
        ours.push_back(ms);

        QByteArray out;
        QElapsedTimer xclipTimer;
        xclipTimer.start();
        const int exitCode = server->run(QStringLiteral("xclip"),
                                         {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), QString::fromLatin1(target), QStringLiteral("-o")},
                                         {}, &out, 60000);
        xclip.push_back(double(xclipTimer.nsecsElapsed()) / 1e6);
        if (exitCode != 0 || out != data) {
            state.SkipWithError("xclip -o did not read the copy");
            return;
        }
    }
    // The last owner's thread ends when another client takes the clipboard, and leaves it empty.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window,
                      xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, window, intern(connection, "CLIPBOARD"), XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    owner.reset();
    state.counters["median_ms"] = median(ours);
    state.counters["xclip_o_ms"] = median(xclip);
    state.SetBytesProcessed(int64_t(copies.front().size()) * state.iterations());
}

void BM_Text1KB(benchmark::State &state)
{
    static std::vector<QByteArray> copies = [] {
        std::vector<QByteArray> all;
        for (int i = 0; i < 40; ++i)
            all.push_back(textOfSize(1024, i));
        return all;
    }();
    captureEndToEnd(state, copies, "UTF8_STRING", false);
}

void BM_Text1MB(benchmark::State &state)
{
    static std::vector<QByteArray> copies = [] {
        std::vector<QByteArray> all;
        for (int i = 0; i < 20; ++i)
            all.push_back(textOfSize(1024 * 1024, i));
        return all;
    }();
    captureEndToEnd(state, copies, "UTF8_STRING", false);
}

void BM_Png10MB(benchmark::State &state)
{
    static std::vector<QByteArray> copies = [] {
        std::vector<QByteArray> all;
        for (int i = 0; i < 10; ++i)
            all.push_back(noisePng(i));
        return all;
    }();
    state.counters["png_bytes"] = double(copies.front().size());
    captureEndToEnd(state, copies, "image/png", true);
}

BENCHMARK(BM_Text1KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_Text1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Png10MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    vanto::test::TestEnvironment environment;
    vanto::test::XvfbServer display;
    QString error;
    if (!display.start(&error)) {
        std::fprintf(stderr, "cannot start Xvfb: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("DISPLAY", display.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    {
        // The production poll interval; the pause controller starts the monitor as at launch.
        auto monitor = std::make_shared<vanto::ClipboardMonitor>(vanto::Pasteboard::general());
        vanto::test::CoordinatorHarness harness(qint64(512) * 1048576, &vanto::Pasteboard::general(), monitor);
        harness.manager->capturePauseController().restoreAtLaunch();
        vanto::server = &display;
        vanto::harness = &harness;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        monitor->stop();
    }
    return 0;
}
