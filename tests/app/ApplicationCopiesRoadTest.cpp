// Copies as real desktop applications offer them, kept by the program as its own process on a
// private X server: each copy is picked from the panel, and what the program then puts back on
// the clipboard shows what it kept. The offers are the targets and bytes that pcmanfm and
// LibreOffice Calc 7.4 hand over.
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/VantoProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace vanto;
using vanto::test::waitUntil;

namespace {

class ApplicationCopiesRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = test::testDisplay();
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(vanto.isValid());
        JsonUserDefaults(vanto.defaultsFile()).setBool(QStringLiteral("vanto.showClipboardOnLaunch"), false);
        vanto.start(display->environment());
        ASSERT_TRUE(waitUntil([&] { return vanto.said("started") == 1; }, 30000)) << vanto.errors().constData();
    }

    // Owns the clipboard with these targets until the program takes it over.
    std::unique_ptr<QProcess> offer(const QStringList &targets)
    {
        auto owner = display->startClient(qEnvironmentVariable("VANTO_OWNER_CLIENT"), targets);
        if (!owner || !owner->waitForReadyRead(30000) || !owner->readLine().startsWith("ready"))
            return nullptr;
        return owner;
    }

    // A NAME=@file argument of the owner client, with these exact bytes.
    QString bytes(const QByteArray &data)
    {
        auto file = std::make_unique<QTemporaryFile>();
        if (!file->open() || file->write(data) != data.size() || !file->flush())
            return {};
        const QString argument = QStringLiteral("@") + file->fileName();
        files.push_back(std::move(file));
        return argument;
    }

    // Opens the panel and picks its newest item: the program writes it to the clipboard, and
    // the owner of the offer, losing the selection, ends.
    void pickNewest(QProcess &owner)
    {
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+v")}), 0);
        ASSERT_TRUE(waitUntil([&] { return display->visibleWindowOf(vanto.processId()).has_value(); }, 20000))
            << vanto.errors().constData();
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
        ASSERT_TRUE(waitUntil([&] { return owner.state() == QProcess::NotRunning; }, 20000))
            << "the picked item never reached the clipboard";
    }

    QStringList clipboardTargets() const
    {
        const std::optional<QByteArray> targets = display->readClipboard(QStringLiteral("TARGETS"));
        return targets ? QString::fromUtf8(*targets).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

    int xdotool(const QStringList &arguments) const { return display->run(QStringLiteral("xdotool"), arguments); }

    test::XvfbServer *display = nullptr;
    test::VantoProcess vanto;
    std::vector<std::unique_ptr<QTemporaryFile>> files;
};

} // namespace

// pcmanfm ends each list's last entry with a NUL and no line feed.
TEST_F(ApplicationCopiesRoadTest, AFileManagersCopyKeepsEveryFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList paths;
    for (const char *name : {"alpha.txt", "beta.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
        paths << file.fileName();
    }
    const struct {
        const char *label;
        QStringList paths;
    } cases[] = {{"two files", paths}, {"one file", {paths.at(1)}}};
    int stored = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray uriList;
        for (const QString &path : c.paths)
            uriList += (uriList.isEmpty() ? "" : "\r\n") + QUrl::fromLocalFile(path).toEncoded();
        uriList += '\0';
        QByteArray gnome = "copy\n" + uriList;
        gnome.replace("\r\n", "\n");
        auto owner = offer({QStringLiteral("text/uri-list=") + bytes(uriList),
                            QStringLiteral("x-special/gnome-copied-files=") + bytes(gnome),
                            QStringLiteral("application/x-kde-cutselection=0")});
        ASSERT_TRUE(owner);
        ASSERT_TRUE(waitUntil([&] { return vanto.said("stored a copy") == stored + 1; }, 30000))
            << vanto.errors().constData();
        ++stored;

        pickNewest(*owner);
        const std::optional<QByteArray> picked = display->readClipboard(QStringLiteral("text/uri-list"));
        ASSERT_TRUE(picked.has_value());
        QStringList pickedPaths;
        for (const QByteArray &line : picked->split('\n')) {
            if (!line.trimmed().isEmpty())
                pickedPaths << QUrl::fromEncoded(line.trimmed()).toLocalFile();
        }
        EXPECT_EQ(pickedPaths, c.paths);
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
        ASSERT_TRUE(waitUntil([&] { return !display->visibleWindowOf(vanto.processId()).has_value(); }, 20000));
    }
}

// Calc offers PNG and BMP renderings of the cells beside their text, HTML and RTF.
TEST_F(ApplicationCopiesRoadTest, AnOfficeSuitesCellsAreKeptAsText)
{
    QImage rendering(20, 17, QImage::Format_ARGB32);
    rendering.fill(Qt::white);
    QByteArray png;
    {
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(rendering.save(&file, "PNG"));
        file.seek(0);
        png = file.readAll();
    }
    const QString image = bytes(png);
    const QByteArray cells = "1\t2\t3\n4\t5\t6\n7\t8\t9\n";
    const QString text = bytes(cells);
    auto owner = offer({
        QStringLiteral("application/x-openoffice-embed-source-xml;windows_formatname=\"Star Embed Source (XML)\"=zz"),
        QStringLiteral("application/x-openoffice-gdimetafile;windows_formatname=\"GDIMetaFile\"=zz"),
        QStringLiteral("image/png=") + image,
        QStringLiteral("application/x-openoffice-bitmap;windows_formatname=\"Bitmap\"=zz"),
        QStringLiteral("image/bmp=zz"),
        QStringLiteral("text/html=<table><tr><td>1</td><td>2</td><td>3</td></tr></table>"),
        QStringLiteral("application/x-libreoffice-tsvc=") + text,
        QStringLiteral("text/rtf={\\rtf1 1\\tab 2\\tab 3}"),
        QStringLiteral("text/richtext={\\rtf1 1\\tab 2\\tab 3}"),
        QStringLiteral("text/plain;charset=utf-8=") + text,
        QStringLiteral("UTF8_STRING=") + text,
        QStringLiteral("STRING=") + text,
    });
    ASSERT_TRUE(owner);
    ASSERT_TRUE(waitUntil([&] { return vanto.said("stored a copy") == 1; }, 30000)) << vanto.errors().constData();

    pickNewest(*owner);
    const QStringList targets = clipboardTargets();
    EXPECT_FALSE(targets.contains(QStringLiteral("image/png"))) << qPrintable(targets.join(' '));
    EXPECT_EQ(display->readClipboard(QStringLiteral("UTF8_STRING")), cells);
}
