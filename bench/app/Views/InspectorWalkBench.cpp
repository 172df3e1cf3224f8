// Walking the history with Down held: 1,000 mixed items (texts with HTML, links, colours, files
// and images, every hundredth a PNG of about 10 MB), from the first row to the last with the key
// held, then released there. A 5 ms timer on the GUI thread (test::StallMeter) records the
// longest gap between its ticks. The advanced presentation builds the inspector for every row it
// passes; the simple one, walked the same way in the same run, is the reference. A busy machine
// lengthens a gap now and then, a blocked GUI thread on every try: each walk is tried three times
// and the best try counts. Target: the advanced walk within twice the simple one, under 50 ms.
//
// Counters: longest_stall_ms (best of three), worst_stall_ms, walk_ms (median).

#include "app/Services/history/ClipboardManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/Inspector/ItemInspectorView.h"
#include "app/Views/QuickClipboardView.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/StallMeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <random>

namespace vanto {
namespace {

constexpr int itemCount = 1000;
constexpr qint64 storeLimitBytes = qint64(1024) << 20;

QByteArray png(int width, int height, int variant, bool noise)
{
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 random(7 + variant);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = noise ? random() : qRgb((x + variant) % 256, y % 256, variant % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", noise ? 100 : -1);
    return bytes;
}

void fill(test::CoordinatorHarness &facade)
{
    const QByteArray thumbnail = png(64, 48, 0, false);
    const QByteArray large = png(1620, 1620, 1, true);
    InMemoryClipboardStore &store = *facade.store;
    for (int n = itemCount - 1; n >= 0; --n) {
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-n);
        const QString text = QStringLiteral("Copied line %1: the quick brown fox jumps over the lazy dog").arg(n);
        std::optional<QString> textContent = text;
        std::optional<QString> imageID;
        std::optional<QString> urlDomain;
        std::optional<QString> filePath;
        std::optional<QString> colorHex;
        std::optional<ClipboardTextFormats> formats;
        std::optional<QByteArray> imageData;
        ClipboardItemType type = ClipboardItemType::text;
        QString hash = ClipboardItem::computeTextHash(text);
        switch (n % 5) {
        case 0:
            type = ClipboardItemType::image;
            textContent.reset();
            imageID = QStringLiteral("image-%1").arg(n);
            imageData = n % 100 == 0 ? large : png(400, 300, n, false);
            hash = QStringLiteral("image-hash-%1").arg(n);
            break;
        case 1:
            formats = ClipboardTextFormats(std::nullopt, QStringLiteral("<p><b>%1</b></p>").arg(text).toUtf8(),
                                           std::nullopt);
            hash = ClipboardItem::computeFormattedTextHash(text, *formats);
            break;
        case 2:
            type = ClipboardItemType::link;
            textContent = QStringLiteral("https://example.org/page/%1").arg(n);
            urlDomain = QStringLiteral("example.org");
            hash = ClipboardItem::computeTextHash(*textContent);
            break;
        case 3:
            type = ClipboardItemType::color;
            colorHex = QStringLiteral("#%1").arg(n * 2654435761u % 0xFFFFFF, 6, 16, QLatin1Char('0'));
            textContent = colorHex;
            hash = ClipboardItem::computeTextHash(*colorHex);
            break;
        default:
            type = ClipboardItemType::file;
            filePath = QStringLiteral("/tmp/vanto-bench-missing/report-%1.pdf").arg(n);
            textContent = QStringLiteral("report-%1.pdf").arg(n);
            hash = ClipboardItem::computeTextHash(*filePath);
            break;
        }
        const qint64 size = imageData ? imageData->size() : text.size();
        const ClipboardItem item(QUuid::createUuid(), type, textContent, imageID, hash, at, size, false,
                                 QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), urlDomain, filePath,
                                 colorHex, std::nullopt, false, formats);
        store.saveOrUpdate(item, imageData, imageData ? std::optional<QByteArray>(thumbnail) : std::nullopt);
    }
}

// One walk from the first row to the last with Down held, each step on its own turn of the event
// loop, then the key released and the last row's preview shown. Answers the longest gap.
qint64 walk(test::CoordinatorHarness &facade, QWidget &window, qint64 &elapsedMs)
{
    ClipboardManager &manager = *facade.manager;
    manager.setSelectedIndex(0);
    QCoreApplication::processEvents();
    test::StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    manager.beginHistoryNavigation(ClipboardManager::downArrowKeyCode);
    bool done = false;
    QTimer repeat;
    repeat.setInterval(2);
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        if (manager.selectedIndex() >= manager.items().size() - 1) {
            repeat.stop();
            manager.endHistoryNavigation(ClipboardManager::downArrowKeyCode);
            done = true;
            return;
        }
        manager.navigateDown();
    });
    repeat.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The last row's preview (an image decoded off the GUI thread) comes in while measured.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    window.update();
    QCoreApplication::processEvents();
    elapsedMs = clock.elapsed();
    return meter.longestGapMs();
}

void BM_WalkWithDownHeld(benchmark::State &state)
{
    test::CoordinatorHarness facade(storeLimitBytes);
    facade.manager->previewAccess = [] { return true; };
    facade.settings->setClipboardPresentation(state.range(0) ? ClipboardPresentation::advanced
                                                             : ClipboardPresentation::simple);
    fill(facade);
    if (!facade.reload() || facade.manager->items().size() != itemCount) {
        state.SkipWithError("the history was not loaded");
        return;
    }
    QWidget window;
    window.resize(760, 640);
    QuickClipboardView::Services services;
    services.scheduler = &facade.time;
    services.makeInspector = ItemInspectorView::factory();
    auto *view = new QuickClipboardView(*facade.manager, {}, services, &window);
    view->resize(window.size());
    window.show();
    QCoreApplication::processEvents();

    std::vector<qint64> gaps;
    std::vector<qint64> walks;
    for (auto _ : state) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            qint64 elapsed = 0;
            gaps.push_back(walk(facade, window, elapsed));
            walks.push_back(elapsed);
        }
    }
    std::sort(walks.begin(), walks.end());
    state.counters["longest_stall_ms"] = double(*std::min_element(gaps.begin(), gaps.end()));
    state.counters["worst_stall_ms"] = double(*std::max_element(gaps.begin(), gaps.end()));
    state.counters["walk_ms"] = double(walks[walks.size() / 2]);
}
BENCHMARK(BM_WalkWithDownHeld)->Arg(0)->Arg(1)->ArgName("advanced")->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vanto
