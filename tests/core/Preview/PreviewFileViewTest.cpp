/*
 * Drives PreviewFileView and FilePreviewLoader with real files in a temporary folder. The view
 * loads on the global thread pool and receives results through the event loop, so its tests wait
 * for a state to appear, or drain the pool and then process events to prove that nothing arrives.
 * The loader tests call load() directly and get the content back at once. Helpers build PNG files
 * by hand, including ones whose header claims far more pixels than they hold, and capture standard
 * error to tell whether a decoder ran.
 */
#include "core/Preview/FilePickerModel.h"
#include "core/Preview/FilePreviewLoader.h"
#include "core/Preview/PreviewFileView.h"
#include "core/Preview/PreviewFocus.h"
#include "core/Preview/PreviewImageView.h"
#include "tests/support/Wait.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtEndian>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::test;
using Shown = FilePreviewContentView::Shown;
using Kind = FilePreviewContent::Kind;

namespace {

PreviewStyle style()
{
    return PreviewStyle{Qt::darkGray, Qt::white, Qt::gray, Qt::black, Qt::blue, 0};
}

struct FileWorld {
    // Declared before the view, so it is destroyed after it: the folder and its files outlive the
    // widget that shows them.
    QTemporaryDir dir;
    PreviewFileView view{"Missing or inaccessible", "The saved file references cannot be read.", "Preview file", style()};

    // Writing a name a second time replaces the contents, which the test of the returning file
    // relies on. The QFile closes on return, so the data is on disk by then.
    QUrl write(const QString &name, const QByteArray &data)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return QUrl::fromLocalFile(file.fileName());
    }

    bool settled() { return waitUntil([&] { return view.content()->shown() != Shown::loading; }); }
};

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// The checksum that closes every PNG chunk. The register starts with all bits set and is inverted
// at the end, so empty input gives 0.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        // char may be signed. Without the cast, a byte such as 0x89 would widen to 0xffffff89 and
        // disturb the upper bits.
        crc ^= static_cast<quint8>(byte);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when that bit was set. A register of 1 becomes 0xedb88320, a
        // register of 2 becomes 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays out length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data. An empty IEND chunk is therefore 12 bytes with a length of 0.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(data.size(), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return chunk + body + crc;
}

// A well-formed PNG that claims the size but holds a single row of pixel data: a decoder that
// runs on it complains on standard error.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // The three bytes after depth and colour type stay 0, the standard values for compression,
    // filter and no interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    // qCompress() puts a four-byte length in front of the zlib stream, which PNG does not expect,
    // so it is cut off. The 64 bytes inside are far too few: one RGBA row of 400 pixels needs 1 +
    // 400 * 4 = 1601.
    const QByteArray zlib = qCompress(QByteArray(64, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlib)
        + pngChunk("IEND", {});
}

// What the decoders print to standard error (libpng writes there directly) while `work` runs.
template <typename Work>
QByteArray standardErrorOf(Work work)
{
    // The descriptor itself is redirected, not a C++ stream, so everything the process writes to
    // it is caught, whichever thread or library it comes from.
    QTemporaryFile capture;
    // The work does not run in this case, and the text returned makes a check for silence fail
    // rather than pass by accident.
    if (!capture.open())
        return "capture failed";
    // Text still buffered from earlier goes to the real standard error first and does not end up
    // in the capture.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    work();
    // Flushed again before the descriptor is switched back, or buffered output of the work would
    // miss the capture.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its file position with this one, so after the writes it
    // stands at the end.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

TEST(PreviewFileView, EmptyShowsOnlyTheEmptyLabel)
{
    FileWorld w;
    w.view.setUrls({});
    // The view is never shown here, so isVisible() would be false for every child. isHidden()
    // tells whether a child itself was hidden.
    EXPECT_FALSE(w.view.emptyLabel()->isHidden());
    EXPECT_EQ(w.view.emptyLabel()->text(), "The saved file references cannot be read.");
    EXPECT_TRUE(w.view.picker()->isHidden());
    EXPECT_TRUE(w.view.nameLabel()->isHidden());
    EXPECT_TRUE(w.view.content()->isHidden());
    EXPECT_TRUE(w.view.unavailableNotice()->isHidden());
}

TEST(PreviewFileView, PickerOnlyForSeveralFilesAndTheSelectionIsShownEvenOutsideTheList)
{
    FileWorld w;
    const QUrl first = w.write("first.txt", "first");
    const QUrl second = w.write("second.txt", "second");
    const QUrl elsewhere = w.write("elsewhere.txt", "elsewhere");

    w.view.setUrls({first});
    EXPECT_TRUE(w.view.picker()->isHidden());
    EXPECT_FALSE(w.view.nameLabel()->isHidden());
    EXPECT_EQ(w.view.nameLabel()->text(), "first.txt");
    EXPECT_TRUE(w.view.emptyLabel()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return w.view.content()->shown() == Shown::text; }));
    EXPECT_EQ(w.view.content()->textView()->toPlainText(), "first");

    w.view.setUrls({first, second});
    EXPECT_FALSE(w.view.picker()->isHidden());
    EXPECT_EQ(w.view.picker()->accessibleName(), "Preview file");
    ASSERT_EQ(w.view.picker()->count(), 2);
    EXPECT_EQ(w.view.picker()->itemText(1), "second.txt");
    EXPECT_EQ(w.view.picker()->currentIndex(), 0);
    // Adding a second file keeps the first one selected.
    EXPECT_EQ(w.view.content()->url(), first);

    // The user picks the second file: the caller hears of it.
    QList<QUrl> picked;
    QObject::connect(&w.view, &PreviewFileView::selectedChanged, [&](const QUrl &url) { picked << url; });
    // Emitted by hand in place of a user's choice, since QComboBox does not send this signal when
    // its index is set from code.
    w.view.picker()->activated(1);
    EXPECT_EQ(picked, QList<QUrl>{second});
    ASSERT_TRUE(waitUntil([&] { return w.view.content()->textView()->toPlainText() == "second"; }));

    w.view.setSelected(elsewhere);
    EXPECT_EQ(w.view.nameLabel()->text(), "elsewhere.txt");
    // No row stands for a file outside the list, so the picker shows no selection while name and
    // content still follow the file.
    EXPECT_EQ(w.view.picker()->currentIndex(), -1);
    ASSERT_TRUE(waitUntil([&] { return w.view.content()->textView()->toPlainText() == "elsewhere"; }));
}

TEST(PreviewFileView, APickerOfAHundredThousandFilesNamesOnlyTheRowsShown)
{
    FileWorld w;
    QList<QUrl> urls{w.write("first.txt", "first")};
    // Only the first file exists. The others are just paths, and the list must accept them as they
    // are.
    for (int i = 1; i < 100000; ++i)
        urls << QUrl::fromLocalFile(w.dir.filePath(QStringLiteral("missing-%1.txt").arg(i)));
    w.view.resize(300, 400);
    // A picker that is never shown might never ask for a name, and the count below would then
    // prove nothing.
    w.view.show();
    w.view.setUrls(urls);
    ASSERT_TRUE(waitUntil([&] { return w.view.content()->shown() == Shown::text; }));
    QApplication::processEvents();

    const auto *model = dynamic_cast<const FilePickerModel *>(w.view.picker()->model());
    ASSERT_NE(model, nullptr) << "the picker copies every name into a model of its own";
    // Counted before the calls to currentText() and itemText() below, which ask the model for more
    // names. The limit leaves room for the rows that get drawn, yet lies far under 100000.
    EXPECT_LT(model->namesMade(), 100);
    ASSERT_EQ(w.view.picker()->count(), 100000);
    EXPECT_EQ(w.view.picker()->currentText(), "first.txt");
    EXPECT_EQ(w.view.picker()->itemText(99999), "missing-99999.txt");
    EXPECT_EQ(w.view.picker()->itemData(99999).toUrl(), urls.last());

    // A choice far down the list reaches the caller whole.
    QList<QUrl> picked;
    QObject::connect(&w.view, &PreviewFileView::selectedChanged, [&](const QUrl &url) { picked << url; });
    // Row 0 is first.txt, so row i holds missing-i.txt and this index leads to missing-99998.txt.
    w.view.picker()->activated(99998);
    EXPECT_EQ(picked, QList<QUrl>{urls.at(99998)});
    EXPECT_EQ(w.view.nameLabel()->text(), "missing-99998.txt");
}

TEST(PreviewFileView, AMissingFileShowsTheNoticeUntilItIsBackAndTheSameFileIsNotReloaded)
{
    FileWorld w;
    const QUrl url = w.write("note.txt", "note");
    w.view.setUrls({url});
    ASSERT_TRUE(waitUntil([&] { return w.view.content()->shown() == Shown::text; }));
    EXPECT_EQ(w.view.content()->loadCount(), 1);
    // Neither a refresh nor selecting the same file again may start a second load while the file
    // is still there.
    w.view.refresh();
    w.view.setSelected(url);
    EXPECT_EQ(w.view.content()->loadCount(), 1);

    ASSERT_TRUE(QFile::remove(url.toLocalFile()));
    w.view.refresh();
    // Checked without waiting, so refresh() has to find out about the missing file within the
    // call.
    EXPECT_FALSE(w.view.unavailableNotice()->isHidden());
    EXPECT_TRUE(w.view.content()->isHidden());
    EXPECT_EQ(w.view.nameLabel()->text(), "note.txt");
    // The preview is torn down with the file gone.
    EXPECT_TRUE(w.view.content()->url().isEmpty());
    EXPECT_EQ(w.view.content()->shown(), Shown::nothing);

    w.write("note.txt", "back again");
    w.view.refresh();
    EXPECT_TRUE(w.view.unavailableNotice()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return w.view.content()->textView()->toPlainText() == "back again"; }));
    // The two loads are the first one and the one after the file came back. The refresh while it
    // was missing started none.
    EXPECT_EQ(w.view.content()->loadCount(), 2);
}

TEST(PreviewFileView, ALateLoadForAFileNoLongerShownIsDropped)
{
    FileWorld w;
    const QUrl first = w.write("first.txt", "first");
    FilePreviewContentView &content = *w.view.content();
    EXPECT_EQ(content.objectName(), QString::fromLatin1(PreviewFocus::inputIdentifier));
    EXPECT_TRUE(PreviewFocus::ownsInput(content.textView()->viewport()));

    content.setUrl(first);
    // No events are processed between the two calls, so the load cannot have delivered its result
    // before clear() runs.
    content.clear();
    // Let the load finish and its result arrive.
    QThreadPool::globalInstance()->waitForDone();
    // Without this the checks below could pass merely because the result was still waiting in the
    // event queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(content.shown(), Shown::nothing);
    EXPECT_TRUE(content.textView()->toPlainText().isEmpty());

    const QUrl second = w.write("second.txt", "second");
    content.setUrl(first);
    // The first load may still be running. Whichever finishes first, only the second file's text
    // may stay.
    content.setUrl(second);
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(waitUntil([&] { return content.shown() == Shown::text; }));
    // Gives a late result of the first load one more chance to arrive and wrongly replace the
    // text.
    QCoreApplication::processEvents();
    EXPECT_EQ(content.textView()->toPlainText(), "second");

    // Torn down while its load runs: the result finds no view.
    auto *gone = new PreviewFileView("Missing", "None", "File", style());
    gone->setUrls({first});
    delete gone;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

TEST(PreviewFileView, ReportsFocusOnItsPicker)
{
    FileWorld w;
    // Outlives the window, whose teardown may still report.
    QList<bool> reports;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *outside = new QLineEdit;
    layout->addWidget(outside);
    auto *view = new PreviewFileView("Missing", "None", "File", style());
    layout->addWidget(view);
    // Two files are needed because the picker stays hidden for a single one, and a hidden widget
    // cannot take the focus.
    view->setUrls({w.write("a.txt", "a"), w.write("b.txt", "b")});
    window.show();
    // Qt gives keyboard focus only within the active window, so nothing below works before this
    // has taken effect.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    outside->setFocus();
    ASSERT_TRUE(waitUntil([&] { return outside->hasFocus(); }));

    // Connected only after the focus sits outside the view, so focus changes during setup are not
    // recorded.
    QObject::connect(view, &PreviewFileView::focusChanged, [&](bool focused) { reports << focused; });
    view->picker()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    outside->setFocus();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    view->picker()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 3; }));
    view->hide();
    // Hiding the focused picker must report the loss. Teardown may add further reports, which is
    // why only the first four are compared.
    ASSERT_TRUE(waitUntil([&] { return reports.size() >= 4; }));
    EXPECT_EQ(reports.mid(0, 4), (QList<bool>{true, false, true, false}));
}

TEST(FilePreviewLoader, WhatEachKindOfFileShows)
{
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    };
    const QByteArray longText = QByteArray(FilePreviewLoader::textByteLimit - 1, 'a') + "é and more";
    const QByteArray html = "<html><body><b>bold</b><script>alert(1)</script></body></html>";
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\" height=\"4\"/></svg>";
    QDir(dir.path()).mkdir("folder");
    QDir(dir.path()).mkdir("full");
    // Five files more than the limit, so the count has to stop early. Each temporary QFile closes
    // again at the end of its statement.
    for (int i = 0; i < FilePreviewLoader::folderEntryLimit + 5; ++i)
        QFile(dir.filePath(QStringLiteral("full/%1").arg(i))).open(QIODevice::WriteOnly);
    write("folder/one", "1");

    struct Case {
        const char *name;
        QString path;
        Kind kind;
        // Left null, the text is not compared, so the rows for cards, images and missing files
        // check the kind alone.
        QString text = {};
    };
    const Case cases[] = {
        {"plain text", write("a.txt", "hello\nworld"), Kind::text, "hello\nworld"},
        {"html as source", write("page.html", html), Kind::text, QString::fromUtf8(html)},
        {"svg as source", write("drawing.svg", svg), Kind::text, QString::fromUtf8(svg)},
        // Cut inside the two bytes of "é": the head stops before it.
        {"text over the limit", write("long.txt", longText), Kind::text,
         QString(FilePreviewLoader::textByteLimit - 1, QLatin1Char('a'))},
        {"text that is not UTF-8", write("latin1.txt", "caf\xe9 cr\xe8me"), Kind::card},
        {"binary", write("blob.bin", QByteArray("\x00\x01\x02\xff\xfe", 5)), Kind::card},
        {"png", write("picture.png", png(40, 20)), Kind::image},
        {"folder", dir.filePath("folder"), Kind::card},
        {"missing", dir.filePath("missing.txt"), Kind::unavailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FilePreviewContent content = FilePreviewLoader::load(c.path, QSize(512, 512));
        EXPECT_EQ(content.kind, c.kind);
        if (!c.text.isNull()) {
            EXPECT_EQ(content.text, c.text);
        }
    }

    const FilePreviewContent big = FilePreviewLoader::load(dir.filePath("long.txt"), QSize(512, 512));
    EXPECT_TRUE(big.truncated);
    const FilePreviewContent scaled = FilePreviewLoader::load(dir.filePath("picture.png"), QSize(20, 20));
    // The picture is 40 x 20 and has to fit into 20 x 20. The width sets the factor 0.5, and the
    // height shrinks with it to 10.
    EXPECT_EQ(scaled.image.size(), QSize(20, 10));
    const FilePreviewContent folder = FilePreviewLoader::load(dir.filePath("folder"), QSize(512, 512));
    EXPECT_TRUE(folder.folder);
    EXPECT_EQ(folder.entries, 1);
    EXPECT_FALSE(folder.moreEntries);
    const FilePreviewContent full = FilePreviewLoader::load(dir.filePath("full"), QSize(512, 512));
    // The folder holds more files than this, so the number is a lower bound whenever moreEntries
    // is set.
    EXPECT_EQ(full.entries, FilePreviewLoader::folderEntryLimit);
    EXPECT_TRUE(full.moreEntries);
    const FilePreviewContent card = FilePreviewLoader::load(dir.filePath("blob.bin"), QSize(512, 512));
    EXPECT_EQ(card.name, "blob.bin");
    EXPECT_EQ(card.size, 5);
    EXPECT_TRUE(card.modified.isValid());
    EXPECT_FALSE(card.typeName.isEmpty());
}

TEST(PreviewFileView, AFifoIsNeverOpened)
{
    FileWorld w;
    const QString path = w.dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    w.view.setUrls({QUrl::fromLocalFile(path)});
    // The outcome is kept and asserted only further down, so that a reader blocked in the FIFO is
    // released even when the wait has failed.
    const bool settled = waitUntil([&] { return w.view.content()->shown() == Shown::card; });
    // A reader stuck in the FIFO is freed by a writer, so that a failure ends instead of hanging.
    const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    // Opening a FIFO for writing without blocking fails if nobody has it open for reading, so the
    // negative result is the one wanted.
    EXPECT_LT(writer, 0) << "something opened the FIFO for reading";
    if (writer >= 0)
        ::close(writer);
    ASSERT_TRUE(settled);
    EXPECT_EQ(w.view.content()->cardLines().first(), "pipe");
}

TEST(PreviewFileView, CardsAndImagesOfFiles)
{
    FileWorld w;
    const QUrl picture = w.write("picture.png", png(40, 20));
    // The header claims 3.6 billion pixels, about 14.4 GB at four bytes each, in a file of a few
    // dozen bytes.
    const QUrl huge = w.write("huge.png", pngClaiming(60000, 60000));
    w.view.setUrls({picture, huge});
    ASSERT_TRUE(waitUntil([&] { return w.view.content()->shown() == Shown::image; }));
    EXPECT_EQ(w.view.content()->imageView()->image().size(), QSize(40, 20));

    w.view.setSelected(huge);
    ASSERT_TRUE(waitUntil([&] { return w.view.content()->shown() == Shown::card; }));
    const QStringList lines = w.view.content()->cardLines();
    EXPECT_EQ(lines.at(0), "huge.png");
    EXPECT_FALSE(lines.at(1).isEmpty()); // the kind
    EXPECT_TRUE(lines.at(2).endsWith("bytes") || lines.at(2).endsWith("B")) << lines.at(2).toStdString();
    EXPECT_FALSE(lines.at(3).isEmpty()); // the date
    // The picture shown before must be let go when the view changes to a card.
    EXPECT_TRUE(w.view.content()->imageView()->image().isNull());
}

TEST(FilePreviewLoader, AnImageClaimingTooManyPixelsIsRefusedUndecoded)
{
    QTemporaryDir dir;
    auto load = [&](const QString &name, const QByteArray &data, FilePreviewContent &content) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        // The file object is still in scope while the loader runs, so it has to be closed by hand
        // for the data to reach the disk.
        file.close();
        return standardErrorOf([&] { content = FilePreviewLoader::load(file.fileName(), QSize(512, 512)); });
    };
    FilePreviewContent huge;
    EXPECT_EQ(load("huge.png", pngClaiming(60000, 60000), huge), QByteArray()) << "the decoder ran";
    EXPECT_EQ(huge.kind, Kind::card);
    EXPECT_TRUE(huge.image.isNull());

    // The same kind of file within the cap does reach the decoder, which the check above relies on.
    FilePreviewContent small;
    EXPECT_NE(load("small.png", pngClaiming(400, 400), small), QByteArray());
    // The decoder starts and fails for lack of data, and the file then falls back to a card.
    EXPECT_EQ(small.kind, Kind::card);
}

TEST(FilePreviewLoader, DecodesPhotosBeyondQtsDefaultAllocationLimit)
{
    // 6000 x 6000 pixels take 144 MB as 32-bit pixels, more than Qt allows by default.
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.png");
    {
        // The inner scope frees these 144 MB before the loader has to allocate as much again.
        QImage large(6000, 6000, QImage::Format_ARGB32);
        large.fill(Qt::blue);
        ASSERT_TRUE(large.save(path, "PNG"));
    }
    // The box is as large as the picture, so nothing is scaled down and the full size must be
    // allocated.
    const FilePreviewContent content = FilePreviewLoader::load(path, QSize(6000, 6000));
    ASSERT_EQ(content.kind, Kind::image);
    EXPECT_EQ(content.image.size(), QSize(6000, 6000));
}
