/*
 * Covers what a preview can do with its content outside the window: turn it into exportable bytes,
 * save them through a dialog, choose an application and open a file with it. FakeFileDialogs takes
 * the place of the desktop's dialogs, either answering during the call or holding the question
 * until the test answers. The permission callback is consulted before a dialog appears and again
 * once it has been answered, and the tests change its reply in between. Completions store into
 * optionals, so "not called yet" stays distinct from every result.
 */
#include "core/Preview/PreviewExport.h"
#include "core/Preview/PreviewFileOperations.h"

#include "platform/workspace/WorkspaceDesktopEntries.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/dialogs/FakeFileDialogs.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

using SaveResult = Result<std::optional<QUrl>, PreviewSaveError>;

// The backslashes and the closing carriage return and line feed would show up any re-encoding or
// line-end translation on the way to the file.
const QByteArray rtfBytes = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 Hello \\b bold\\b0 world}\r\n";

QByteArray encoded(const char *format)
{
    // The sides differ so that swapped dimensions are noticed, and the format has no alpha
    // channel, which JPEG could not hold.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A missing image plugin, as is possible for TIFF, is reported here with its format instead of
    // looking like a failed export later.
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so this only suits
// comparisons with bytes that are not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PreviewExport, TextIsExportedInTheFormItShows)
{
    const QString longText = QString(300000, u'x');
    // The content fields are, in order, plain text, RTFD, RTF and HTML. RTF wins if its bytes
    // really are RTF, then HTML if it contains markup, and plain text is the fallback. In the
    // third row "not rtf" fails the first test, so the HTML is exported.
    const struct {
        const char *name;
        PreviewTextContent content;
        QByteArray data;
        const char *contentType;
        const char *extension;
    } cases[] = {
        {"RTF bytes byte for byte", {"Hello bold world", std::nullopt, rtfBytes, "<b>x</b>"}, rtfBytes,
         "application/rtf", "rtf"},
        {"RTFD never reads", {"plain", "rtfd bytes", std::nullopt, std::nullopt}, "plain", "text/plain", "txt"},
        {"stored HTML, not the offline document", {"x", std::nullopt, "not rtf", "<p>x</p>"}, "<p>x</p>",
         "text/html", "html"},
        {"HTML without markup", {"just text", std::nullopt, std::nullopt, "just text"}, "just text", "text/plain",
         "txt"},
        {"plain UTF-8 without byte-order mark", {QString::fromUtf8("gr\u00fc\u00df"), {}, {}, {}},
         QString::fromUtf8("gr\u00fc\u00df").toUtf8(), "text/plain", "txt"},
        {"long text whole", {longText, {}, {}, {}}, longText.toUtf8(), "text/plain", "txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewExport exported = PreviewExport::text(c.content);
        EXPECT_EQ(exported.data, c.data);
        EXPECT_EQ(exported.contentType, QString::fromLatin1(c.contentType));
        EXPECT_EQ(exported.fileExtension, QString::fromLatin1(c.extension));
    }
}

TEST(PreviewExport, ImagesAreExportedAsPng)
{
    for (const char *format : {"png", "jpeg", "tiff"}) {
        SCOPED_TRACE(format);
        const auto exported = PreviewExport::image(encoded(format));
        ASSERT_TRUE(exported);
        EXPECT_EQ(exported->contentType, QStringLiteral("image/png"));
        EXPECT_EQ(exported->fileExtension, QStringLiteral("png"));
        QImage back;
        // Decoding the result and comparing its size shows that the picture itself survived, not
        // just that the labels say PNG.
        ASSERT_TRUE(back.loadFromData(exported->data, "png"));
        EXPECT_EQ(back.size(), QSize(7, 5));
    }
    // Bytes that do not decode, and no bytes at all, give no export instead of an empty one.
    EXPECT_FALSE(PreviewExport::image("not an image at all"));
    EXPECT_FALSE(PreviewExport::image({}));
}

TEST(PreviewFileOperations, ProposedNamesAreSanitised)
{
    // A slash becomes a dash, so the name cannot point into another folder. Control characters and
    // the paragraph separator become spaces, and blanks at the ends go, which is why the trailing
    // \x7f leaves nothing behind. "\n\r" therefore ends up empty and turns into "Untitled". The
    // extension is appended even if the name already ends in it.
    const struct {
        QString name;
        const char *expected;
    } cases[] = {
        {"Notes", "Notes.txt"},
        {"report.txt", "report.txt.txt"},
        {"a/b/../c", "a-b-..-c.txt"},
        {"line\none\ttab\x7f", "line one tab.txt"},
        {QString::fromUtf8("para\u2029graph"), "para graph.txt"},
        {"/", "-.txt"},
        {"\n\r", "Untitled.txt"},
        {"", "Untitled.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(PreviewFileOperations::proposedFileName(c.name, "txt"), QString::fromUtf8(c.expected));
    }
}

TEST(PreviewFileOperations, SaveWritesOnOkAndAsksTheCheckEachTime)
{
    QTemporaryDir dir;
    const PreviewExport exported{rtfBytes, "application/rtf", "rtf"};
    FakeFileDialogs dialogs;
    // Three layers are read below: the outer optional is set once the completion has run, the
    // Result tells success from error, and the optional inside it holds the URL or nothing.
    std::optional<SaveResult> result;
    auto completion = [&](SaveResult r) { result = std::move(r); };

    // Refused before the dialog: no dialog, the user-cancelled error.
    PreviewFileOperations::save(dialogs, exported, "a/b", nullptr, [] { return false; }, completion);
    ASSERT_TRUE(result && !*result);
    EXPECT_TRUE(result->error().isUserCancelled());
    EXPECT_TRUE(dialogs.saves.isEmpty());

    // OK: the file holds the bytes unchanged.
    dialogs.reply = FakeFileDialogs::Reply::ok;
    // The fake answers within the save() call, so reply and path have to be set first, and the
    // result can be checked without waiting.
    dialogs.path = dir.filePath("saved.rtf");
    result.reset();
    PreviewFileOperations::save(dialogs, exported, "a/b", nullptr, [] { return true; }, completion);
    ASSERT_EQ(dialogs.saves.size(), 1);
    EXPECT_EQ(dialogs.saves[0].proposedName, QStringLiteral("a-b.rtf"));
    EXPECT_EQ(dialogs.saves[0].mimeType, QStringLiteral("application/rtf"));
    ASSERT_TRUE(result && *result);
    EXPECT_EQ(result->value(), QUrl::fromLocalFile(dialogs.path));
    EXPECT_EQ(readFile(dialogs.path), rtfBytes);

    // The check turns false while the dialog is open: nothing written.
    dialogs.reply = FakeFileDialogs::Reply::none;
    // Captured by reference, so the first check passes and the dialog opens before the test
    // withdraws permission.
    bool allowed = true;
    result.reset();
    PreviewFileOperations::save(dialogs, exported, "x", nullptr, [&] { return allowed; }, completion);
    // With the question still open, the completion must not have run.
    EXPECT_FALSE(result);
    allowed = false;
    // Answering by hand makes the second permission check run. A path was picked, yet the outcome
    // is an error and not even an empty file.
    dialogs.answer(dir.filePath("refused.rtf"));
    ASSERT_TRUE(result && !*result);
    EXPECT_TRUE(result->error().isUserCancelled());
    EXPECT_FALSE(QFile::exists(dir.filePath("refused.rtf")));

    // Cancel: no URL and no error.
    dialogs.reply = FakeFileDialogs::Reply::cancel;
    result.reset();
    PreviewFileOperations::save(dialogs, exported, "x", nullptr, [] { return true; }, completion);
    // Cancelling counts as success without a URL, whereas a refused permission above is an error
    // marked as user-cancelled.
    ASSERT_TRUE(result && *result);
    EXPECT_FALSE(result->value());

    // A write failure reaches the completion.
    dialogs.reply = FakeFileDialogs::Reply::ok;
    // The parent folder does not exist, so the file cannot be created.
    dialogs.path = dir.filePath("missing folder/x.rtf");
    result.reset();
    PreviewFileOperations::save(dialogs, exported, "x", nullptr, [] { return true; }, completion);
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().code, PreviewSaveError::writeFailed);
    EXPECT_FALSE(result->error().message.isEmpty());
}

TEST(PreviewFileOperations, ChooserPassesOnApplicationEntriesOnly)
{
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, so the contents are on disk before anyone reads
    // the returned path.
    auto write = [&](const QString &name, const QByteArray &contents) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    };
    const QString application = write("app.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=a %f\n");
    const QString link = write("link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=https://example.org\n");
    // The byte 0xff never occurs in valid UTF-8, which makes this entry unreadable even though its
    // type is Application.
    const QString notUtf8 = write("bad.desktop", "[Desktop Entry]\nType=Application\nName=\xff\nExec=a\n");
    const QString text = write("notes.txt", "just text");

    FakeFileDialogs dialogs;
    // The outer optional records that the completion ran, the inner one whether it received a URL.
    // Being called with no URL still sets the outer one.
    std::optional<std::optional<QUrl>> chosen;
    auto completion = [&](std::optional<QUrl> url) { chosen = url; };
    auto choose = [&](const QString &path, std::function<bool()> mayProceed) {
        // Without the reset, the answer to an earlier choice could satisfy the checks of the next
        // one.
        chosen.reset();
        dialogs.reply = FakeFileDialogs::Reply::ok;
        dialogs.path = path;
        PreviewFileOperations::chooseApplication(dialogs, nullptr, std::move(mayProceed), completion);
    };
    auto yes = [] { return true; };

    choose(application, yes);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QUrl::fromLocalFile(application));
    ASSERT_EQ(dialogs.opens.size(), 1);
    // Every applications folder is offered, the system's too; the dialog picks where to start.
    EXPECT_EQ(dialogs.opens[0].places, WorkspaceDesktopEntries::standardDirectories());
    // The comparison above would also hold for two empty lists, so the number of folders is
    // checked as well.
    EXPECT_GE(dialogs.opens[0].places.size(), 2);
    EXPECT_TRUE(dialogs.opens[0].directory.isEmpty());

    // Entries that cannot be read safely go on, for opening to report; anything else ends silently.
    choose(notUtf8, yes);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QUrl::fromLocalFile(notUtf8));
    // A link entry, a plain text file, a folder and a missing path all run the completion, but
    // without a URL.
    for (const QString &path : {link, text, dir.path(), dir.filePath("missing.desktop")}) {
        SCOPED_TRACE(path.toStdString());
        choose(path, yes);
        ASSERT_TRUE(chosen);
        EXPECT_FALSE(*chosen);
    }

    // Refused before the dialog: none shown.
    const auto shown = dialogs.opens.size();
    choose(application, [] { return false; });
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(*chosen);
    // Earlier choices already filled this list, so an unchanged length is what shows that no
    // dialog appeared.
    EXPECT_EQ(dialogs.opens.size(), shown);

    // Refused while the dialog was open: no URL although one was picked.
    bool allowed = true;
    dialogs.reply = FakeFileDialogs::Reply::none;
    chosen.reset();
    PreviewFileOperations::chooseApplication(dialogs, nullptr, [&] { return allowed; }, completion);
    EXPECT_FALSE(chosen);
    allowed = false;
    dialogs.answer(application);
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(*chosen);

    // Cancelled.
    dialogs.reply = FakeFileDialogs::Reply::cancel;
    chosen.reset();
    PreviewFileOperations::chooseApplication(dialogs, nullptr, yes, completion);
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(*chosen);
}

namespace {

// QDesktopServices calls a URL handler as a slot by its name, which requires a QObject with
// meta-object code. As the class lives in a .cpp file, that code comes in through the .moc include
// at the end.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

TEST(PreviewFileOperations, OpensWithTheDefaultOrTheChosenApplication)
{
    QTemporaryDir dir;
    // The space in the name would reveal a URL that was encoded twice or not at all.
    const QUrl file = QUrl::fromLocalFile(dir.filePath("a b.txt"));

    // Without an application the desktop's opener is asked, and the answer comes at once.
    UrlRecorder recorder;
    // The handler applies to the whole process, so it is removed right after the call. Otherwise
    // later file URLs would still go to the recorder, which lives only as long as this test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    std::optional<bool> opened;
    PreviewFileOperations::open(file, std::nullopt, [&](bool ok) { opened = ok; });
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // There is no waiting here: this checks that the completion ran during the call itself.
    EXPECT_EQ(opened, true);
    EXPECT_EQ(recorder.urls, QList<QUrl>{file});

    // With an entry whose program cannot start, or that cannot be read: false, reported later.
    QFile entry(dir.filePath("broken.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The quote in Exec is never closed, so no command line can be formed from it.
    entry.write("[Desktop Entry]\nType=Application\nName=B\nExec=\"unterminated %f\n");
    // Closing flushes the entry to disk before open() reads it.
    entry.close();
    for (const QString &path : {entry.fileName(), dir.filePath("missing.desktop")}) {
        SCOPED_TRACE(path.toStdString());
        opened.reset();
        PreviewFileOperations::open(file, QUrl::fromLocalFile(path), [&](bool ok) { opened = ok; });
        // The failure must not be reported from inside the call; it arrives through the event
        // loop.
        EXPECT_FALSE(opened);
        ASSERT_TRUE(test::waitUntil([&] { return opened.has_value(); }));
        EXPECT_EQ(opened, false);
    }

    // A program that starts: true.
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The standard program "true" ignores its arguments and exits at once, so this needs no real
    // application and leaves no window open.
    entry.write("[Desktop Entry]\nType=Application\nName=T\nExec=true %f\n");
    entry.close();
    opened.reset();
    PreviewFileOperations::open(file, QUrl::fromLocalFile(entry.fileName()), [&](bool ok) { opened = ok; });
    // The completion writes to a local variable by reference, so the test waits for it before
    // returning.
    ASSERT_TRUE(test::waitUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(opened, true);
}

#include "PreviewFileOperationsTest.moc"
