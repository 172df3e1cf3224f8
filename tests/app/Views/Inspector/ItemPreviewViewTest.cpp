#include "app/Views/Inspector/ItemPreviewView.h"

#include "app/Models/MemoryImagePreview.h"
#include "app/Services/history/ClipboardPreviewActions.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "core/Models/FileReferenceAvailability.h"
#include "core/Models/FileReferenceCodec.h"
#include "core/Preview/PreviewColorPalette.h"
#include "core/Preview/PreviewTextView.h"
#include "core/Preview/PreviewToolbar.h"
#include "tests/app/Views/Inspector/InspectorTestSupport.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QLabel>
#include <QTextBrowser>
#include <QPushButton>
#include <QSemaphore>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace vanto;
using namespace vanto::test;

namespace {

// Records what the text factory was asked for, and decodes on a gate the test opens.
struct Probe {
    std::optional<int> limit;
    QString notice;
    QString plain;
    double fontSize = 0;
    int textViews = 0;
    std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> offThread = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<QSemaphore> gate;

    ClipboardItemPreviewView::Services services()
    {
        ClipboardItemPreviewView::Services services;
        services.makeTextView = [this](PreviewTextContent content, std::optional<int> characterLimit, QString notice,
                                       double fontSize, QWidget *parent) -> QWidget * {
            limit = characterLimit;
            this->notice = notice;
            plain = content.plain;
            this->fontSize = fontSize;
            ++textViews;
            return new QWidget(parent);
        };
        services.decodeImage = [decodes = decodes, offThread = offThread, gate = gate](const QByteArray &data,
                                                                                      int maxPixelSize) {
            ++*decodes;
            if (QThread::currentThread() == qApp->thread())
                *offThread = false;
            if (gate)
                gate->acquire();
            return MemoryImagePreview::image(data, maxPixelSize);
        };
        return services;
    }
};

} // namespace

// The access rule reads the stored version: hidden there means locked, gone means locked; a
// revealed hidden item shows its header, and "Hide" locks it again.
TEST(ItemPreviewViewTest, TheAccessRuleFollowsTheStoredVersionAndTheSession)
{
    InspectorWorld world;
    Probe probe;
    const ClipboardItem item = world.capture(Payload::Text{QStringLiteral("secret")});
    auto *view = new ClipboardItemPreviewView(item, *world.h.store, true, *world.h.manager, *world.h.settings,
                                              probe.services());
    world.show(view);
    ASSERT_NE(view->content(), nullptr);
    EXPECT_EQ(view->revealButton(), nullptr);

    // Hidden in the store while the caller's copy still says visible.
    const ClipboardItem hidden = world.hide(item);
    view->setItem(item);
    EXPECT_FALSE(view->isAllowed());
    EXPECT_EQ(view->content(), nullptr);
    ASSERT_NE(view->revealButton(), nullptr);
    EXPECT_EQ(view->revealButton()->text(), QStringLiteral("Reveal Content"));

    // Reveal Content authenticates; then the revealed header with "Hide" shows above the text.
    view->setItem(hidden);
    view->revealButton()->click();
    ASSERT_TRUE(waitUntil([&] { return world.h.authenticator->pendingCount() == 1; }));
    ASSERT_TRUE(world.h.authenticator->succeed());
    ASSERT_TRUE(waitUntil([&] { return view->content() != nullptr; }));
    ASSERT_NE(view->revealedHeader(), nullptr);
    EXPECT_EQ(view->revealedHeader()->text(), QStringLiteral("Revealed Preview"));
    ASSERT_NE(view->hideButton(), nullptr);
    EXPECT_EQ(view->hideButton()->text(), QStringLiteral("Hide"));

    // Hide locks it again and tells every view of the session.
    int announced = 0;
    QObject::connect(&world.h.manager->hiddenItemSecurityManager(), &HiddenItemSecurityManager::hiddenItemSessionChanged,
                     view, [&](const QUuid &id) { announced += id == item.id(); });
    view->hideButton()->click();
    EXPECT_FALSE(world.h.manager->hiddenItemSecurityManager().isItemUnlockedInSession(item.id()));
    EXPECT_GE(announced, 1);
    EXPECT_NE(view->revealButton(), nullptr);
    EXPECT_EQ(view->content(), nullptr);

    // A deleted item shows locked, hidden or not.
    world.h.store->updateItemHidden(item.id(), false);
    view->setItem(item);
    EXPECT_NE(view->content(), nullptr);
    world.h.store->deleteItem(item.id());
    view->setItem(item);
    EXPECT_EQ(view->content(), nullptr);
    EXPECT_NE(view->revealButton(), nullptr);
}

// The compact form cuts a long text at 4,000 characters with its notice; the full form is whole.
TEST(ItemPreviewViewTest, TheCompactFormCutsTextAndTheFullFormDoesNot)
{
    InspectorWorld world;
    Probe probe;
    const QString text(10000, QLatin1Char('x'));
    const ClipboardItem item = world.capture(Payload::Text{text});
    world.h.settings->setFontSizeScale(QStringLiteral("Large"));
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact);
        std::unique_ptr<ClipboardItemPreviewView> view(new ClipboardItemPreviewView(
            item, *world.h.store, compact, *world.h.manager, *world.h.settings, probe.services()));
        EXPECT_EQ(probe.limit, compact ? std::optional<int>(4000) : std::nullopt);
        EXPECT_EQ(probe.notice, QStringLiteral("… [Preview truncated at 4,000 characters]"));
        EXPECT_EQ(probe.plain, text);
        EXPECT_EQ(probe.fontSize, 15);
    }

    // The program's text view shows the same cut.
    ClipboardItemPreviewView shownView(item, *world.h.store, true, *world.h.manager, *world.h.settings);
    auto *shown = qobject_cast<PreviewTextView *>(shownView.content());
    ASSERT_NE(shown, nullptr);
    auto *browser = shown->findChild<QTextBrowser *>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isReadOnly());
    EXPECT_EQ(browser->toPlainText(),
              QString(4000, QLatin1Char('x')) + QStringLiteral("\n\n… [Preview truncated at 4,000 characters]"));
}

// The compact form decodes only the beginning of a long text that its characters can reach, and
// shows what the whole text would show.
TEST(ItemPreviewViewTest, TheCompactFormReadsOnlyTheBeginningOfALongText)
{
    const qsizetype room = PreviewTextContent::limitedRoom(ClipboardItemPreviewView::compactCharacterLimit);
    QString marked; // letters under more marks than a preview keeps
    while (marked.size() < 3 * room)
        marked += QStringLiteral("a\u0301\u0302\u0303");
    QString heavy; // fewer letters in the room than the limit
    while (heavy.size() < 2 * room)
        heavy += QStringLiteral("b") + QString(40, QChar(0x0301));
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"ascii", QStringLiteral("words on a line ").repeated(40000)},
        {"three-byte letters", QString(3 * room, QChar(0x6F22))},
        {"surrogate pairs", QStringLiteral("\U0001F600").repeated(room)},
        {"letters under marks", marked},
        {"letters under many marks", heavy},
        {"a short text", QStringLiteral("short\ntext")},
    };
    const QString notice = ClipboardItemPreviewView::truncatedNotice();
    InspectorWorld world;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        const ClipboardItem item = world.capture(Payload::Text{c.text});
        ClipboardItemPreviewView probed(item, *world.h.store, true, *world.h.manager, *world.h.settings,
                                        probe.services());
        EXPECT_LE(probe.plain.size(), room);
        EXPECT_TRUE(c.text.startsWith(probe.plain));

        ClipboardItemPreviewView view(item, *world.h.store, true, *world.h.manager, *world.h.settings);
        auto *shown = qobject_cast<PreviewTextView *>(view.content());
        ASSERT_NE(shown, nullptr);
        const PreviewTextContent whole{c.text, std::nullopt, std::nullopt, std::nullopt};
        const QString wholeDocument = whole.document(ClipboardItemPreviewView::compactCharacterLimit, notice).text;
        const QString document = shown->content().document(ClipboardItemPreviewView::compactCharacterLimit, notice).text;
        if (c.text == heavy) {
            // Its 4,000 letters do not fit in the room: it shows those that do, cut.
            EXPECT_TRUE(document.endsWith(notice));
            EXPECT_TRUE(wholeDocument.startsWith(document.chopped(notice.size() + 2)));
        } else {
            EXPECT_TRUE(document == wholeDocument) << document.size() << " " << wholeDocument.size();
        }
    }
}

// The toolbar offers the item's actions without quick view in the full form and without the
// colour copy (the palette has its own).
TEST(ItemPreviewViewTest, TheToolbarFiltersTheActionsByForm)
{
    struct Case {
        Payload::Content content;
        QList<PreviewAction> compact;
        QList<PreviewAction> full;
    };
    const Case cases[] = {
        {Payload::Text{QStringLiteral("text")}, {PreviewAction::quickView, PreviewAction::saveImage},
         {PreviewAction::saveImage}},
        {Payload::Image{encodedImage("PNG"), std::nullopt}, {PreviewAction::quickView, PreviewAction::saveImage},
         {PreviewAction::saveImage}},
        {Payload::File{QStringLiteral("/tmp/a.txt"), QStringLiteral("a.txt"), 3},
         {PreviewAction::quickView, PreviewAction::open, PreviewAction::openWith, PreviewAction::revealInFinder},
         {PreviewAction::open, PreviewAction::openWith, PreviewAction::revealInFinder}},
        {Payload::Link{QStringLiteral("https://example.org"), QStringLiteral("example.org")}, {PreviewAction::open},
         {PreviewAction::open}},
        {Payload::Color{QStringLiteral("#FF8800")}, {}, {}},
    };
    InspectorWorld world;
    Probe probe;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n++);
        const ClipboardItem item = world.capture(c.content);
        for (const bool compact : {true, false}) {
            ClipboardItemPreviewView view(item, *world.h.store, compact, *world.h.manager, *world.h.settings,
                                          probe.services());
            QList<PreviewAction> offered;
            for (PreviewAction action : PreviewActions::allCases) {
                if (view.toolbar()->control(action))
                    offered << action;
            }
            EXPECT_EQ(offered, compact ? c.compact : c.full) << compact;
        }
    }
}

// The stored image is decoded off the GUI thread, once per item and image identifier; a result
// for an image no longer shown is dropped.
TEST(ItemPreviewViewTest, AnImageIsDecodedOffTheGuiThreadOncePerImage)
{
    InspectorWorld world;
    Probe probe;
    probe.gate = std::make_shared<QSemaphore>(0);
    const ClipboardItem blue = world.capture(Payload::Image{encodedImage("PNG", QSize(40, 30)), std::nullopt});
    const ClipboardItem red =
        world.capture(Payload::Image{encodedImage("PNG", QSize(20, 10), QColor(Qt::red)), std::nullopt});
    ASSERT_NE(blue.imageID(), red.imageID());

    auto *view = new ClipboardItemPreviewView(blue, *world.h.store, true, *world.h.manager, *world.h.settings,
                                              probe.services());
    world.show(view);
    // Building the view does not wait for the decode.
    EXPECT_EQ(view->decodeCount(), 1);
    EXPECT_FALSE(view->cachedImage());

    // The same item with another image identifier before the first decode returns.
    ClipboardItem swapped = blue;
    swapped.setImageID(red.imageID());
    view->setItem(swapped);
    EXPECT_EQ(view->decodeCount(), 2);
    probe.gate->release(2);
    ASSERT_TRUE(waitUntil([&] { return view->cachedImage().has_value(); }));
    EXPECT_EQ(view->cachedImage()->size(), QSize(20, 10));
    EXPECT_TRUE(*probe.offThread);

    // New versions of the item (a note, a pin) and the session's notices decode nothing more.
    probe.gate->release(100);
    for (int i = 0; i < 3; ++i) {
        swapped.setUserNotes(QStringLiteral("note %1").arg(i));
        view->setItem(swapped);
        emit world.h.manager->hiddenItemSecurityManager().hiddenItemSessionChanged(swapped.id());
    }
    world.h.settings->setFontSizeScale(QStringLiteral("Huge"));
    world.h.settle();
    EXPECT_EQ(view->decodeCount(), 2);
    EXPECT_EQ(probe.decodes->load(), 2);
    EXPECT_EQ(view->cachedImage()->size(), QSize(20, 10));
}

// A decode, which may run long, stays off Qt's shared pool: the GUI thread waits on that pool for
// pieces of Qt's own painting and image scaling, and would wait for the decode.
TEST(ItemPreviewViewTest, ADecodeRunsOffQtsSharedPool)
{
    InspectorWorld world;
    Probe probe;
    auto onQtsPool = std::make_shared<std::atomic<int>>(0);
    ClipboardItemPreviewView::Services services = probe.services();
    services.decodeImage = [decode = services.decodeImage, onQtsPool](const QByteArray &data, int maxPixelSize) {
        if (QThreadPool::globalInstance()->contains(QThread::currentThread()))
            ++*onQtsPool;
        return decode(data, maxPixelSize);
    };
    const ClipboardItem item = world.capture(Payload::Image{encodedImage("PNG", QSize(40, 30)), std::nullopt});
    auto *view = new ClipboardItemPreviewView(item, *world.h.store, true, *world.h.manager, *world.h.settings,
                                              std::move(services));
    world.show(view);
    ASSERT_TRUE(waitUntil([&] { return view->cachedImage().has_value(); }));
    EXPECT_EQ(probe.decodes->load(), 1);
    EXPECT_EQ(onQtsPool->load(), 0);
}

// While an arrow key is held on a middle row the compact preview lays out no content; the first
// and the last rows show theirs at once.
TEST(ItemPreviewViewTest, TheCompactPreviewWaitsWhileAnArrowKeyIsHeldOnAMiddleRow)
{
    InspectorWorld world;
    Probe probe;
    for (int i = 0; i < 3; ++i)
        world.capture(Payload::Text{QStringLiteral("row %1").arg(i)});
    ClipboardManager &manager = *world.h.manager;
    manager.setSelectedIndex(0);
    auto *view = new ClipboardItemPreviewView(manager.items().at(1), *world.h.store, true, manager,
                                              *world.h.settings, probe.services());
    ClipboardItemPreviewView full(manager.items().at(1), *world.h.store, false, manager, *world.h.settings,
                                  probe.services());
    world.show(view);
    manager.beginHistoryNavigation(ClipboardManager::downArrowKeyCode);
    manager.navigateDown();
    ASSERT_EQ(manager.selectedIndex(), 1);
    EXPECT_TRUE(view->isDeferred());
    EXPECT_EQ(view->content(), nullptr);
    EXPECT_NE(view->toolbar(), nullptr);
    EXPECT_NE(full.content(), nullptr);
    const int built = probe.textViews;

    manager.navigateDown();
    ASSERT_EQ(manager.selectedIndex(), 2);
    EXPECT_NE(view->content(), nullptr);
    manager.navigateUp();
    EXPECT_EQ(view->content(), nullptr);
    manager.endHistoryNavigation(ClipboardManager::downArrowKeyCode);
    EXPECT_FALSE(view->isDeferred());
    EXPECT_NE(view->content(), nullptr);
    EXPECT_EQ(probe.textViews, built + 2);
}

// A session notice without object resets the colour format; one for another item changes nothing.
TEST(ItemPreviewViewTest, ASessionResetReturnsTheColourFormatToHex)
{
    InspectorWorld world;
    Probe probe;
    const ClipboardItem colour = world.capture(Payload::Color{QStringLiteral("#336699")});
    ClipboardItemPreviewView view(colour, *world.h.store, true, *world.h.manager, *world.h.settings, probe.services());
    EXPECT_NE(view.content(), nullptr);
    EXPECT_EQ(view.selectedColor(), *PreviewColor::fromHex(QStringLiteral("#336699")));
    HiddenItemSecurityManager &security = world.h.manager->hiddenItemSecurityManager();

    view.setColorFormat(PreviewColorFormat::rgb);
    emit security.hiddenItemSessionChanged(QUuid::createUuid());
    EXPECT_EQ(view.colorFormat(), PreviewColorFormat::rgb);
    emit security.hiddenItemSessionChanged(QUuid());
    EXPECT_EQ(view.colorFormat(), PreviewColorFormat::hex);

    // A colour that does not parse leaves the area empty and the selection black.
    ClipboardItem broken = colour;
    broken.setColorHex(QStringLiteral("not a colour"));
    view.setItem(broken);
    EXPECT_EQ(view.content(), nullptr);
    EXPECT_EQ(view.selectedColor(), PreviewColor(0, 0, 0, 1));
}

// The palette's copy button copies the colour it shows, in the notation chosen, over the
// facade's own preview actions: the clipboard gets the text and the history the derived colour.
TEST(ItemPreviewViewTest, ThePaletteCopiesTheColourItShows)
{
    InspectorWorld world;
    const ClipboardItem colour = world.capture(Payload::Color{QStringLiteral("#336699")});
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact);
        auto *view = new ClipboardItemPreviewView(colour, *world.h.store, compact, *world.h.manager, *world.h.settings);
        world.show(view);
        auto *palette = qobject_cast<PreviewColorPalette *>(view->content());
        ASSERT_NE(palette, nullptr);
        palette->setSelectedColor(compact ? PreviewColor(0.0, 0.5, 0.5, 1.0) : PreviewColor(1.0, 0.5, 0.0, 1.0));
        palette->setFormat(PreviewColorFormat::rgb);
        const QString rgb = palette->selectedColor().value(PreviewColorFormat::rgb);
        const QString hex = palette->selectedColor().value(PreviewColorFormat::hex);
        ASSERT_NE(palette->copyButton(), nullptr);
        ASSERT_TRUE(palette->copyButton()->isEnabled());
        world.h.time.advance(std::chrono::seconds(1));
        palette->copyButton()->click();
        std::optional<QByteArray> written;
        for (const PasteboardRepresentation &representation : world.h.fakePasteboard.representations()) {
            if (representation.type == PasteboardType::string)
                written = representation.data;
        }
        EXPECT_EQ(written, rgb.toUtf8());
        EXPECT_TRUE(waitUntil([&] { return world.h.manager->items().front().colorHex() == hex; }));
        delete view;
    }
}

// A list of a hundred thousand files, shown in both forms with their toolbars and its actions
// menu asked for: the list is decoded once for the item, and only its first files are asked
// whether they can be read, on the way to the first readable one.
TEST(ItemPreviewViewTest, ALongFileListIsDecodedOnceAndAskedAboutOnlyAtItsHead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile present(dir.filePath(QStringLiteral("present.txt")));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.close();
    QList<QUrl> urls;
    for (int i = 0; i < 100000; ++i)
        urls << QUrl::fromLocalFile(i == 3 ? present.fileName() : dir.filePath(QStringLiteral("missing-%1.txt").arg(i)));

    InspectorWorld world;
    Probe probe;
    const ClipboardItem item = world.capture(Payload::File{FileReferenceCodec::encode(urls), QStringLiteral("files"), 0});
    const quint64 decodes = FileReferenceCodec::decodeCount();
    const quint64 checks = FileReferenceAvailability::readableChecks();
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact);
        ClipboardItemPreviewView view(item, *world.h.store, compact, *world.h.manager, *world.h.settings,
                                      probe.services());
        EXPECT_EQ(view.selectedFile(), urls.at(3));
        for (const PreviewAction action : {PreviewAction::open, PreviewAction::revealInFinder}) {
            const QAbstractButton *control = view.toolbar()->control(action);
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->isEnabled());
        }
    }
    for (const PreviewActionDescriptor &descriptor : world.h.manager->previewActions().descriptors(item, std::nullopt, true))
        EXPECT_TRUE(descriptor.enabled) << int(descriptor.id);
    EXPECT_LE(FileReferenceCodec::decodeCount() - decodes, 1u);
    EXPECT_LE(FileReferenceAvailability::readableChecks() - checks, 100u);
}
