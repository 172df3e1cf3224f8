// The history list under a long history:
//  - a reload of 10,000 items published into the list and one screen of rows painted, beside a
//    plain QListView over a string model of the same titles in the same run (the ratio of the
//    two is the figure);
//  - a scroll through every row of 10,000 image items, counting the decoded thumbnails held
//    (never more than the rows on screen plus a small margin);
//  - a screen whose first row is a copy of 100,000 files, painted, and reloaded and painted;
//  - one keystroke in the search field over 10,000 texts of 10 KB (100 MB of text), from the
//    end of the debounce until the list holds the result and one screen is painted.

#include "app/Models/AppSettings.h"
#include "app/Services/capture/ClipboardImageFileReader.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Services/capture/ClipboardMonitor.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "app/Views/HistoryListView.h"
#include "app/Views/Row/RowThumbnailCache.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/clipboard/FakePasteboard.h"
#include "tests/support/platform/login/FakeLoginItemService.h"
#include "tests/support/ClipboardCoordinatorHarness.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>

#include <QElapsedTimer>

#include <memory>
#include <random>

namespace vanto {
namespace {

constexpr int itemCount = 10000;
const QSize panelSize(360, 480);
// The facade's store, with room for the image items.
constexpr qint64 storeLimitBytes = qint64(512) << 20;

ClipboardItem textItem(int n)
{
    const QString text = QStringLiteral("Copied line %1: the quick brown fox jumps over the lazy dog").arg(n);
    return ClipboardItem(QUuid::createUuid(), ClipboardItemType::text, text, std::nullopt,
                         ClipboardItem::computeTextHash(text), QDateTime::currentDateTimeUtc().addSecs(-n),
                         text.size(), n % 50 == 0, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"),
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
}

QList<ClipboardItem> textItems()
{
    QList<ClipboardItem> items;
    items.reserve(itemCount);
    for (int n = 0; n < itemCount; ++n)
        items.append(textItem(n));
    return items;
}

void paintOneScreen(QWidget &view, QImage &screen)
{
    QPainter painter(&screen);
    view.render(&painter);
}

void BM_HistoryListReloadAndPaint(benchmark::State &state)
{
    test::CoordinatorHarness facade(storeLimitBytes);
    facade.settings->setClipboardPresentation(state.range(0) ? ClipboardPresentation::advanced
                                                             : ClipboardPresentation::simple);
    HistoryListView view(*facade.manager);
    view.resize(panelSize);
    QImage screen(panelSize, QImage::Format_ARGB32_Premultiplied);
    const QList<ClipboardItem> items = textItems();
    for (auto _ : state) {
        facade.manager->setItems(items);
        paintOneScreen(view, screen);
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_HistoryListReloadAndPaint)->Arg(0)->Arg(1)->ArgName("advanced")->Unit(benchmark::kMillisecond);

void BM_PlainListViewReloadAndPaint(benchmark::State &state)
{
    QStringList titles;
    for (const ClipboardItem &item : textItems())
        titles.append(item.displayTitle());
    QStringListModel model;
    QListView view;
    view.setModel(&model);
    view.setUniformItemSizes(true);
    view.resize(panelSize);
    QImage screen(panelSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        model.setStringList(titles);
        paintOneScreen(view, screen);
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_PlainListViewReloadAndPaint)->Unit(benchmark::kMillisecond);

// A screen of rows whose first row is a copy of 100,000 files, painted again and again (the
// hover, the selection and the ages repaint rows that have not changed), and a reload of the
// same items with one paint.
ClipboardItem fileListItem(int fileCount)
{
    QStringList paths;
    paths.reserve(fileCount);
    for (int n = 0; n < fileCount; ++n)
        paths.append(QStringLiteral("/home/user/Pictures/Holiday 2025/IMG_%1.jpeg").arg(n, 6, 10, QLatin1Char('0')));
    const QString text = paths.join(QLatin1Char('\n'));
    return ClipboardItem(QUuid::createUuid(), ClipboardItemType::file, QStringLiteral("IMG_000000.jpeg"), std::nullopt,
                         ClipboardItem::computeTextHash(text), QDateTime::currentDateTimeUtc(), qint64(fileCount) << 20,
                         false, QStringLiteral("org.example.Files"), QStringLiteral("Files"), std::nullopt, text,
                         std::nullopt, std::nullopt, false, std::nullopt);
}

void BM_PaintFileListRow(benchmark::State &state)
{
    test::CoordinatorHarness facade(storeLimitBytes);
    facade.settings->setClipboardPresentation(ClipboardPresentation::advanced);
    HistoryListView view(*facade.manager);
    view.resize(panelSize);
    QList<ClipboardItem> items{fileListItem(100000)};
    for (int n = 0; n < 20; ++n)
        items.append(textItem(n));
    facade.manager->setItems(items);
    QImage screen(panelSize, QImage::Format_ARGB32_Premultiplied);
    paintOneScreen(view, screen);
    for (auto _ : state) {
        if (state.range(0))
            facade.manager->setItems(items);
        paintOneScreen(view, screen);
    }
}
BENCHMARK(BM_PaintFileListRow)->Arg(0)->Arg(1)->ArgName("reload")->Unit(benchmark::kMillisecond);

void BM_ThumbnailsWhileScrolling(benchmark::State &state)
{
    test::CoordinatorHarness facade(storeLimitBytes);
    const QByteArray thumbnail = test::encodedImage("PNG", QSize(160, 120), Qt::darkCyan);
    QList<ClipboardItem> items;
    for (int n = 0; n < itemCount; ++n) {
        const QString imageID = QStringLiteral("image-%1").arg(n);
        ClipboardItem item(QUuid::createUuid(), ClipboardItemType::image, std::nullopt, imageID, imageID,
                           QDateTime::currentDateTimeUtc(), thumbnail.size(), false, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
        items.append(facade.store->saveOrUpdate(item, thumbnail, thumbnail).value());
    }
    HistoryListView view(*facade.manager);
    view.resize(panelSize);
    facade.manager->setItems(items);
    QImage screen(panelSize, QImage::Format_ARGB32_Premultiplied);
    const int stride = view.sizeHintForRow(1);
    int mostHeld = 0;
    int mostShown = 0;
    for (auto _ : state) {
        view.verticalScrollBar()->setValue(0);
        for (int value = 0; value <= view.verticalScrollBar()->maximum(); value += stride) {
            view.verticalScrollBar()->setValue(value);
            const auto [first, last] = view.visibleRows();
            mostShown = std::max(mostShown, last - first + 1);
            mostHeld = std::max(mostHeld, view.thumbnails().liveCount());
        }
        paintOneScreen(view, screen);
    }
    state.counters["rows_shown_max"] = mostShown;
    state.counters["thumbnails_held_max"] = mostHeld;
    state.counters["decodes_per_scroll"] =
        benchmark::Counter(view.thumbnails().decodeCount(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ThumbnailsWhileScrolling)->Unit(benchmark::kMillisecond);

// About 10 KB of ASCII prose, different for every seed.
QString proseText(int seed)
{
    static const char *const words[] = {"the", "of", "and", "to", "in", "that", "window", "buffer", "clipboard",
                                        "history", "Memory", "search", "Result", "value", "return", "const",
                                        "Monday", "Paris", "Server", "Error:", "TODO", "{\"id\":", "42,", "=>"};
    std::mt19937 random(static_cast<unsigned>(seed) * 7919u + 1);
    QByteArray text;
    text.reserve(10 * 1024 + 16);
    while (text.size() < 10 * 1024) {
        text += words[random() % std::size(words)];
        text += (random() % 12 == 0) ? '\n' : ' ';
    }
    text.truncate(10 * 1024);
    return QString::fromLatin1(text);
}

// The word typed is found in one item only, and starts like the most frequent words. The clock of the harness runs the debounce, so
// each iteration is what the user waits for beyond the search's 0.2 s debounce.
void BM_SearchKeystroke(benchmark::State &state)
{
    test::CoordinatorHarness facade(qint64(128) << 20);
    for (int n = 0; n < itemCount; ++n) {
        QString text = proseText(n);
        if (n == itemCount / 2)
            text.replace(5000, 13, QStringLiteral("thermoplastic"));
        const ClipboardItem item(QUuid::createUuid(), ClipboardItemType::text, text, std::nullopt,
                                 ClipboardItem::computeTextHash(text), QDateTime::currentDateTimeUtc().addSecs(-n),
                                 text.size(), false, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"),
                                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
        if (!facade.store->saveOrUpdate(item)) {
            state.SkipWithError("save failed");
            return;
        }
    }
    HistoryListView view(*facade.manager);
    view.resize(panelSize);
    QImage screen(panelSize, QImage::Format_ARGB32_Premultiplied);
    if (!facade.reload()) {
        state.SkipWithError("no reload");
        return;
    }
    paintOneScreen(view, screen);

    const QString queries[] = {QStringLiteral("thermoplasti"), QStringLiteral("thermoplastic")};
    int round = 0;
    for (auto _ : state) {
        facade.manager->setSearchQuery(queries[round++ % 2]);
        const int published = facade.publishCount;
        facade.time.advance(ClipboardCoordinator::filterReloadDelay);
        QElapsedTimer deadline;
        deadline.start();
        while (facade.publishCount == published && deadline.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        paintOneScreen(view, screen);
        if (facade.manager->items().size() != 1) {
            state.SkipWithError("the word was not found once");
            return;
        }
    }
    state.counters["text_mb"] = double(itemCount) * 10 * 1024 / 1048576;
}
BENCHMARK(BM_SearchKeystroke)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vanto
