/*
 * Opens the licence notices through ThirdPartyLicenseController::show and inspects the dialog from
 * the callback, which runs while it is up. The callback looks its widgets up by object name,
 * copies what it finds into the test's locals and accepts the dialog, and the checks follow once
 * show has returned. One test follows the modal flag around the dialog. The other compares the
 * libraries that ldd resolves for the program and its Qt plugins with those the dialog names.
 */
#include "app/Updates/ThirdPartyLicenseController.h"

#include "tests/support/FontAdvances.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vanto;

TEST(ThirdPartyLicenseControllerTest, ShowsTheShippedNoticesReadOnlyWithTheModalFlagRaisedThenRestored)
{
    // Both starting values are needed to tell restoring from clearing: a flag that was already up
    // must still be up afterwards.
    for (bool before : {false, true}) {
        bool flag = before;
        QList<bool> written;
        ModalAlert::ModalFlag modal{[&] { return flag; }, [&](bool on) {
                                        flag = on;
                                        written << on;
                                    }};
        // These start out as failures, so a text widget missing from the dialog fails the
        // expectations below instead of crashing the callback.
        bool flagWhileUp = false;
        QString shown;
        bool readOnly = false;
        bool monospaced = false;
        ThirdPartyLicenseController::show(modal, [&](QDialog &dialog) {
            flagWhileUp = flag;
            auto *text = dialog.findChild<QPlainTextEdit *>(QStringLiteral("licenseText"));
            if (text) {
                shown = text->toPlainText();
                readOnly = text->isReadOnly();
                monospaced = test::hasEqualAdvances(text->font());
            }
            dialog.accept();
        });
        EXPECT_TRUE(flagWhileUp);
        EXPECT_EQ(flag, before);
        // Exactly two writes, in order: {true, false} when the flag was down before, {true, true}
        // when it was up.
        EXPECT_EQ(written, (QList<bool>{true, before}));
        EXPECT_TRUE(shown.contains(QStringLiteral("LGPL"))) << shown.toStdString();
        EXPECT_TRUE(readOnly);
        EXPECT_TRUE(monospaced);
    }
}

namespace {

// The library files `file` loads, by file name, as ldd resolves them. The sanitizer runtimes come
// with the sanitizer build only.
QStringList loadedLibraries(const QString &file)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {file});
    // A failed or slow ldd gives an empty list, which the caller treats as an error.
    if (!ldd.waitForFinished(60000) || ldd.exitCode() != 0)
        return {};
    QStringList names;
    // The dot after "san" ends the name: libasan.so.8 matches, a longer name such as
    // libasanutils.so does not.
    static const QRegularExpression sanitizer(QStringLiteral("^lib(a|ub|l|t)san\\."));
    for (const QString &line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // The first field is a bare name in "libxcb.so.1 => /usr/lib/libxcb.so.1 (0x…)" but a full
        // path on the dynamic loader's line; fileName() reduces both to the name.
        const QString name = QFileInfo(line.trimmed().section(u' ', 0, 0)).fileName();
        // Entries without a path, such as the kernel's linux-vdso, have no library file and are
        // left out.
        if (line.contains(QLatin1String("=> /")) || line.trimmed().startsWith(u'/')) {
            if (!sanitizer.match(name).hasMatch())
                names << name;
        }
    }
    return names;
}

} // namespace

// Every library the program loads (its own and those of the Qt plugins it uses on X11) is named in
// the list with a notice of its own that is not empty, and the dialog stands over the panel.
TEST(ThirdPartyLicenseControllerTest, EveryLoadedLibraryHasANonEmptyNoticeAndTheDialogIsTransient)
{
    const QString executable = qEnvironmentVariable("VANTO_EXECUTABLE");
    ASSERT_TRUE(QFileInfo(executable).isExecutable()) << executable.toStdString();
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    // Qt loads plugins at run time, so ldd on the executable does not list what they need; each
    // plugin is examined as a file of its own.
    QStringList files = {executable, plugins + QStringLiteral("/platforms/libqxcb.so")};
    for (const char *folder : {"/imageformats", "/iconengines"})
        for (const QFileInfo &plugin : QDir(plugins + QLatin1String(folder)).entryInfoList({QStringLiteral("*.so")}))
            files << plugin.filePath();
    QSet<QString> libraries;
    for (const QString &file : files) {
        const QStringList loaded = loadedLibraries(file);
        // Without this, a file ldd could not read would quietly shrink the set and the test would
        // pass on less.
        ASSERT_FALSE(loaded.isEmpty()) << file.toStdString();
        for (const QString &name : loaded)
            libraries.insert(name);
    }
    // Guards the collection itself by looking for known members of the set. The names carry
    // version numbers, so moving to a library with another one means editing this list.
    for (const char *expected : {"libQt6Core.so.6", "libcanberra.so.0", "libicuuc.so.72", "libpcre2-16.so.0", "libxcb.so.1",
                                 "libharfbuzz.so.0", "libfreetype.so.6", "libpam.so.0"})
        EXPECT_TRUE(libraries.contains(QLatin1String(expected))) << expected;

    QWidget panel;
    // Showing the panel gives it a window handle. Without one, the comparison below could pass
    // with null on both sides.
    panel.show();
    QHash<QString, QString> noticeOf; // library file name -> its notice's text
    QWindow *transientParent = nullptr;
    ModalAlert::ModalFlag modal{[] { return false; }, [](bool) {}};
    ThirdPartyLicenseController::show(
        modal,
        [&](QDialog &dialog) {
            transientParent = dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
            auto *list = dialog.findChild<QListWidget *>(QStringLiteral("licenseList"));
            auto *names = dialog.findChild<QLabel *>(QStringLiteral("licenseLibraries"));
            auto *text = dialog.findChild<QPlainTextEdit *>(QStringLiteral("licenseText"));
            if (list && names && text) {
                for (int row = 0; row < list->count(); ++row) {
                    // Selecting a row is what fills the label and the text, so both are read after
                    // it. A notice shared by several libraries is stored under each of their
                    // names.
                    list->setCurrentRow(row);
                    for (const QString &name : names->text().split(QStringLiteral(", ")))
                        noticeOf.insert(name, text->toPlainText().trimmed());
                }
            }
            dialog.accept();
        },
        &panel);
    EXPECT_EQ(transientParent, panel.windowHandle());
    for (const QString &library : std::as_const(libraries)) {
        SCOPED_TRACE(library.toStdString());
        ASSERT_TRUE(noticeOf.contains(library));
        // Counts characters after trimming, so a blank or token notice fails too.
        EXPECT_GT(noticeOf.value(library).size(), 100);
    }
}
