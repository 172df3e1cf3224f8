#include "app/Views/Inspector/ItemInspectorView.h"

#include "app/Services/history/ClipboardViewModel.h"
#include "app/Views/Inspector/InspectorActionsBar.h"
#include "app/Views/Inspector/InspectorMetadataTable.h"
#include "app/Views/Inspector/ItemNotesEditorView.h"
#include "core/Models/FileReferenceCodec.h"
#include "core/Preview/PreviewFileView.h"
#include "core/Preview/PreviewLinkView.h"
#include "core/Preview/PreviewNameLabel.h"
#include "tests/app/Views/Inspector/InspectorTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;

namespace {

ItemInspectorView *makeInspector(InspectorWorld &world, const std::optional<ClipboardItem> &item,
                                 QStringList *notes = nullptr)
{
    ItemInspectorCallbacks callbacks;
    callbacks.onUpdateNotes = [notes](const QString &text) {
        if (notes)
            *notes << text;
    };
    ItemInspectorView::Services services;
    services.scheduler = &world.h.time;
    auto *view = new ItemInspectorView(item, *world.h.store, callbacks, *world.h.manager, services);
    world.show(view);
    return view;
}

QString firstLabel(const ItemInspectorView *view)
{
    return view->metadataTable()->labelViews().first()->text();
}

} // namespace

// The preview box grows with the text size, a colour item's more; the column keeps to 260–320
// points; without a selection it shows the empty state.
TEST(ItemInspectorViewTest, ThePreviewBoxAndTheColumnHaveTheirSizes)
{
    const std::tuple<QString, int, int> cases[] = {
        {QStringLiteral("Small"), 273, 340},
        {QStringLiteral("Normal"), 273, 340},
        {QStringLiteral("Large"), 301, 368},
        {QStringLiteral("Huge"), 329, 396},
    };
    InspectorWorld world;
    const ClipboardItem text = world.capture(Payload::Text{QStringLiteral("text")});
    const ClipboardItem colour = world.capture(Payload::Color{QStringLiteral("#FF0000")});
    ItemInspectorView *textView = makeInspector(world, text);
    ItemInspectorView *colourView = makeInspector(world, colour);
    for (const auto &[scale, other, colourHeight] : cases) {
        SCOPED_TRACE(scale.toStdString());
        world.h.settings->setFontSizeScale(scale);
        const double offset = world.h.settings->fontScaleOffset();
        EXPECT_EQ(ItemInspectorView::previewBoxHeight(ClipboardItemType::text, offset), other);
        EXPECT_EQ(ItemInspectorView::previewBoxHeight(ClipboardItemType::color, offset), colourHeight);
        EXPECT_EQ(textView->previewBox()->height(), other);
        EXPECT_EQ(colourView->previewBox()->height(), colourHeight);
    }
    EXPECT_EQ(textView->minimumWidth(), 260);
    EXPECT_EQ(textView->maximumWidth(), 320);

    ItemInspectorView *empty = makeInspector(world, std::nullopt);
    ASSERT_NE(empty->emptyState(), nullptr);
    EXPECT_EQ(empty->preview(), nullptr);
    auto *message = empty->findChild<QLabel *>(QStringLiteral("inspectorEmptyText"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Select an item to view details"));
    EXPECT_EQ(empty->minimumWidth(), 260);
    EXPECT_EQ(empty->maximumWidth(), 320);
}

// A hidden item counts as unlocked only with its revealed text (an empty one counts); the
// session's reset locks a shown item again.
TEST(ItemInspectorViewTest, TheRevealedStateFollowsTheSession)
{
    InspectorWorld world;
    HiddenItemSecurityManager &security = world.h.manager->hiddenItemSecurityManager();
    const ClipboardItem hidden = world.hide(world.capture(Payload::Text{QStringLiteral("secret")}));

    // Unlocked without a revealed text: locked again at once.
    security.markItemUnlockedInSession(hidden.id(), std::nullopt);
    ItemInspectorView *view = makeInspector(world, hidden);
    EXPECT_FALSE(view->isSessionUnlocked());
    EXPECT_FALSE(view->revealedText());
    EXPECT_FALSE(security.isItemUnlockedInSession(hidden.id()));
    EXPECT_EQ(firstLabel(view), QStringLiteral("Status"));

    // Unlocked with an empty text: that is a text.
    security.markItemUnlockedInSession(hidden.id(), QString());
    ASSERT_TRUE(waitUntil([&] { return view->isSessionUnlocked(); }));
    EXPECT_EQ(view->revealedText(), QString());
    EXPECT_EQ(firstLabel(view), QStringLiteral("Type"));
    EXPECT_EQ(view->actionsBar()->hideButton()->padlockClosed(), false);

    // A reset of the session (no object) locks the shown item again.
    security.resetSession();
    ASSERT_TRUE(waitUntil([&] { return !view->isSessionUnlocked(); }));
    EXPECT_FALSE(view->revealedText());
    EXPECT_EQ(firstLabel(view), QStringLiteral("Status"));
    EXPECT_EQ(view->actionsBar()->hideButton()->padlockClosed(), true);
}

// A newer version of the item reaches the live parts: a note being typed survives it.
TEST(ItemInspectorViewTest, ANewVersionOfTheItemKeepsTheNoteBeingTyped)
{
    InspectorWorld world;
    const ClipboardItem item = world.capture(Payload::Text{QStringLiteral("text")});
    QStringList notes;
    ItemInspectorView *view = makeInspector(world, item, &notes);
    world.window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &world.window; }));
    ItemNotesEditorView *editor = view->notesEditor();
    editor->startEditing();
    ASSERT_TRUE(waitUntil([&] { return editor->field()->hasFocus(); }));
    editor->field()->setText(QStringLiteral("typed"));

    ClipboardItem pinned = item;
    pinned.setIsPinned(true);
    view->updateItem(pinned);
    EXPECT_EQ(view->notesEditor(), editor);
    EXPECT_TRUE(editor->isEditing());
    EXPECT_EQ(editor->editText(), QStringLiteral("typed"));
    EXPECT_EQ(view->actionsBar()->pinButton()->symbolName(), SymbolName("pin.fill"));
    EXPECT_TRUE(world.h.manager->viewModel().isEditingNotes());
    EXPECT_TRUE(notes.isEmpty());

    // Another item's version is not this inspector's business.
    view->updateItem(world.capture(Payload::Text{QStringLiteral("other")}));
    EXPECT_EQ(view->item()->id(), item.id());

    // Going away while typing keeps the typed note for its item.
    delete view;
    EXPECT_EQ(notes, QStringList{QStringLiteral("typed")});
    EXPECT_FALSE(world.h.manager->viewModel().isEditingNotes());
}

// A note the history limit cannot take leaves the old note, shown as before, with the notice.
TEST(ItemInspectorViewTest, ANoteOverTheMemoryLimitKeepsTheOldNote)
{
    InspectorWorld world(4096);
    const ClipboardItem item = world.capture(Payload::Text{QStringLiteral("small")});
    world.h.store->updateItemNotes(item.id(), QStringLiteral("old"));
    ASSERT_TRUE(world.h.reload());
    ItemInspectorCallbacks callbacks;
    callbacks.onUpdateNotes = [&](const QString &notes) { world.h.manager->updateNotes(item.id(), notes); };
    auto *view = new ItemInspectorView(world.stored(item), *world.h.store, callbacks, *world.h.manager);
    world.show(view);
    ItemNotesEditorView *editor = view->notesEditor();
    editor->startEditing();
    editor->field()->setText(QString(8192, QLatin1Char('n')));
    QTest::keyClick(editor->field(), Qt::Key_Return);
    EXPECT_EQ(world.h.store->item(item.id())->userNotes(), QStringLiteral("old"));
    EXPECT_TRUE(world.h.manager->historyNotice().has_value());
    EXPECT_FALSE(editor->isEditing());
    EXPECT_EQ(editor->noteLabel()->text(), QStringLiteral("old"));
}

// A file name or host without spaces never widens the 320-point column: the picker leaves the
// middle of a long name out, the name breaks anywhere on two lines at most, the host breaks
// anywhere, and the preview, the note and the details keep to the column.
TEST(ItemInspectorViewTest, LongNamesKeepToTheColumn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString longName = QStringLiteral("a-file-name-far-longer-than-the-column-is-wide-without-any-space.txt");
    QList<QUrl> urls;
    for (const QString &name : {longName, QStringLiteral("second-") + longName}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text");
        urls << QUrl::fromLocalFile(file.fileName());
    }
    const QString host = QStringLiteral("a-host-name-far-longer-than-the-column-is-wide.example.org");
    const Payload::Content contents[] = {
        Payload::File{urls.front().toLocalFile(), longName, 4},
        Payload::File{FileReferenceCodec::encode(urls), QStringLiteral("2 files"), 8},
        Payload::Link{QStringLiteral("https://") + host + QStringLiteral("/page"), host},
    };
    InspectorWorld world;
    int n = 0;
    for (const Payload::Content &content : contents) {
        SCOPED_TRACE(n++);
        const ClipboardItem item = world.capture(content);
        std::unique_ptr<ItemInspectorView> view(makeInspector(world, item));
        ASSERT_TRUE(waitUntil([&] { return view->preview()->content() && view->previewBox()->width() > 0; }));
        QWidget *column = view->previewBox()->parentWidget();
        // Everything inside the column's 12-point margins and the content's 2-point ones: no
        // part asks for more, so the scroll area never makes its content wider than itself.
        const int room = ItemInspectorView::greatestWidth - 2 * 12 - 2 * 2;
        EXPECT_LE(column->minimumSizeHint().width(), room + 2 * 2);
        EXPECT_LE(column->width(), room + 2 * 2);
        for (QWidget *part : {view->previewBox(), static_cast<QWidget *>(view->metadataTable())})
            EXPECT_LE(part->width(), room);
        if (auto *files = qobject_cast<PreviewFileView *>(view->preview()->content())) {
            EXPECT_LE(files->picker()->minimumSizeHint().width(), room);
            auto *name = qobject_cast<PreviewNameLabel *>(files->nameLabel());
            EXPECT_NE(name, nullptr);
            if (name) {
                const QStringList lines = name->shownLines();
                EXPECT_GE(lines.size(), 1);
                EXPECT_LE(lines.size(), 2);
                EXPECT_TRUE(lines.value(lines.size() - 1).endsWith(QStringLiteral(".txt"))) << lines.join('|').toStdString();
            }
        } else {
            auto *link = qobject_cast<PreviewLinkView *>(view->preview()->content());
            ASSERT_NE(link, nullptr);
            EXPECT_LE(link->hostLabel()->minimumSizeHint().width(), room);
            auto *shown = qobject_cast<PreviewNameLabel *>(link->hostLabel());
            EXPECT_NE(shown, nullptr);
            if (shown) {
                EXPECT_GE(shown->shownLines().size(), 2);
                EXPECT_EQ(shown->shownLines().join(QString()), host);
            }
        }
    }
}

// A long file name's lines are drawn whole at every text size, with the picker above or without:
// the card's title over a file's card, the card's other lines, and the name under a text file's
// source or under the card. Each gets the height all its lines need, inside the preview box.
TEST(ItemInspectorViewTest, AFileNamesLinesAreShownWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QList<QUrl> files;
    for (const char *name : {"a-long-file-name-with-descenders-going-past-one-line.txt",
                             "a-long-file-name-with-descenders-going-past-one-line.pdf"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 text\n");
        files << QUrl::fromLocalFile(file.fileName());
    }
    InspectorWorld world;
    for (const QString &scale : {QStringLiteral("Small"), QStringLiteral("Normal"), QStringLiteral("Large")}) {
        world.h.settings->setFontSizeScale(scale);
        for (const QUrl &url : files) {
            for (const bool picker : {false, true}) {
                SCOPED_TRACE((scale + u' ' + url.fileName() + (picker ? u'+' : u' ')).toStdString());
                const QList<QUrl> urls = picker ? QList<QUrl>{url, files.at(0)} : QList<QUrl>{url};
                const ClipboardItem item = world.capture(Payload::File{FileReferenceCodec::encode(urls), url.fileName(), 4});
                std::unique_ptr<ItemInspectorView> view(makeInspector(world, item));
                PreviewFileView *preview = nullptr;
                ASSERT_TRUE(waitUntil([&] {
                    preview = view->preview() ? qobject_cast<PreviewFileView *>(view->preview()->content()) : nullptr;
                    return preview && (preview->content()->shown() == FilePreviewContentView::Shown::text
                                       || preview->content()->shown() == FilePreviewContentView::Shown::card);
                }));
                QCoreApplication::processEvents();
                EXPECT_EQ(preview->picker()->isVisible(), picker);
                int names = 0;
                for (const PreviewNameLabel *label : preview->findChildren<PreviewNameLabel *>()) {
                    if (!label->isVisible())
                        continue;
                    SCOPED_TRACE(label->text().toStdString());
                    names += label->text() == url.fileName() ? 1 : 0;
                    const int needed = label->heightForWidth(label->width());
                    EXPECT_GE(label->height(), needed);
                    const QRect shown(label->mapTo(view->previewBox(), QPoint(0, 0)), QSize(label->width(), needed));
                    EXPECT_TRUE(view->previewBox()->rect().contains(shown))
                        << shown.y() << "+" << shown.height() << " in " << view->previewBox()->height();
                }
                // The name under the preview, and the card's title over a card.
                EXPECT_EQ(names, preview->content()->shown() == FilePreviewContentView::Shown::card ? 2 : 1);
            }
        }
    }
}

// The copy date fits beside its label at the column's width at every text size but the largest.
TEST(ItemInspectorViewTest, TheCopyDateIsShownWhole)
{
    InspectorWorld world;
    ClipboardItem item = world.capture(Payload::Text{QStringLiteral("text")});
    item.setCreatedAt(QDateTime(QDate(2026, 12, 16), QTime(22, 45), Qt::LocalTime));
    std::unique_ptr<ItemInspectorView> view(makeInspector(world, item));
    for (const QString &scale : {QStringLiteral("Small"), QStringLiteral("Normal"), QStringLiteral("Large")}) {
        SCOPED_TRACE(scale.toStdString());
        world.h.settings->setFontSizeScale(scale);
        ElidedLabel *date = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            const QList<QLabel *> labels = view->metadataTable()->labelViews();
            for (qsizetype i = 0; i < labels.size(); ++i) {
                if (labels.at(i)->text() == QStringLiteral("Copied"))
                    date = view->metadataTable()->valueViews().at(i);
            }
            return date && date->isVisible() && date->width() > 0;
        }));
        EXPECT_EQ(date->fullText(), QStringLiteral("Dec 16, 2026 at 10:45 PM"));
        EXPECT_TRUE(waitUntil([&] { return date->text() == date->fullText(); })) << date->text().toStdString();
    }
}
