#include "core/Preview/PreviewExport.h"
#include "core/Preview/PreviewFileOperations.h"

#include "tests/support/platform/dialogs/FakeFileDialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

using SaveResult = Result<std::optional<QUrl>, PreviewSaveError>;

const QByteArray rtfBytes = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 Hello \\b bold\\b0 world}\r\n";

QByteArray encoded(const char *format)
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PreviewExport, TextIsExportedInTheFormItShows)
{
    const QString longText = QString(300000, u'x');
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
        ASSERT_TRUE(back.loadFromData(exported->data, "png"));
        EXPECT_EQ(back.size(), QSize(7, 5));
    }
    EXPECT_FALSE(PreviewExport::image("not an image at all"));
    EXPECT_FALSE(PreviewExport::image({}));
}

TEST(PreviewFileOperations, ProposedNamesAreSanitised)
{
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
    std::optional<SaveResult> result;
    auto completion = [&](SaveResult r) { result = std::move(r); };

    // Refused before the dialog: no dialog, the user-cancelled error.
    PreviewFileOperations::save(dialogs, exported, "a/b", nullptr, [] { return false; }, completion);
    ASSERT_TRUE(result && !*result);
    EXPECT_TRUE(result->error().isUserCancelled());
    EXPECT_TRUE(dialogs.saves.isEmpty());

    // OK: the file holds the bytes unchanged.
    dialogs.reply = FakeFileDialogs::Reply::ok;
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
    bool allowed = true;
    result.reset();
    PreviewFileOperations::save(dialogs, exported, "x", nullptr, [&] { return allowed; }, completion);
    EXPECT_FALSE(result);
    allowed = false;
    dialogs.answer(dir.filePath("refused.rtf"));
    ASSERT_TRUE(result && !*result);
    EXPECT_TRUE(result->error().isUserCancelled());
    EXPECT_FALSE(QFile::exists(dir.filePath("refused.rtf")));

    // Cancel: no URL and no error.
    dialogs.reply = FakeFileDialogs::Reply::cancel;
    result.reset();
    PreviewFileOperations::save(dialogs, exported, "x", nullptr, [] { return true; }, completion);
    ASSERT_TRUE(result && *result);
    EXPECT_FALSE(result->value());

    // A write failure reaches the completion.
    dialogs.reply = FakeFileDialogs::Reply::ok;
    dialogs.path = dir.filePath("missing folder/x.rtf");
    result.reset();
    PreviewFileOperations::save(dialogs, exported, "x", nullptr, [] { return true; }, completion);
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().code, PreviewSaveError::writeFailed);
    EXPECT_FALSE(result->error().message.isEmpty());
}
