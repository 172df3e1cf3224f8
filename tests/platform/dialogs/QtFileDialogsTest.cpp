/*
 * Opens dialogs through FileDialogs::system() and inspects the live QFileDialog: its start folder,
 * sidebar, owner window and column widths. A request returns the dialog at once, while the answer
 * arrives later through a callback. The tests therefore look at the open dialog first, then reject
 * it and wait for the callback. That wait also matters for lifetime, because the callbacks write
 * to locals by reference and must have run before those go out of scope.
 */
#include "platform/dialogs/FileDialogs.h"

#include "platform/dialogs/DialogOwner.h"

#include "tests/support/Wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace vanto;

// The chooser of applications offers every folder that exists, starts in the first holding an
// entry, and stands over the window it was opened from (transient for it).
TEST(QtFileDialogsTest, TheOpenDialogOffersThePlacesAndStartsWhereAnEntryIs)
{
    QTemporaryDir root;
    // Despite its name, this folder gets a notes.txt below. It holds no match for the *.desktop
    // filter, so a start folder picked merely for having some file in it would be wrong.
    const QString empty = root.filePath("home/applications");
    const QString missing = root.filePath("missing/applications");
    const QString system = root.filePath("system/applications");
    const QString other = root.filePath("other/applications");
    for (const QString &folder : {empty, system, other})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile entry(system + QStringLiteral("/org.example.Thing.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    QFile notes(empty + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    QWidget panel;
    panel.show();
    FileDialogs::OpenRequest request;
    request.window = &panel;
    request.nameFilters = {QStringLiteral("Applications (*.desktop)")};
    request.places = {empty, missing, system, other};
    // The outer optional tells whether the callback has run, the inner one whether a path was
    // chosen. A rejected dialog gives a set outer value around an empty inner one.
    std::optional<std::optional<QString>> answer;
    // The cast proves that a Qt dialog came back, which the checks below need to look inside it.
    // QPointer turns null if the dialog is deleted, so a stale pointer is never followed.
    QPointer<QFileDialog> dialog =
        qobject_cast<QFileDialog *>(FileDialogs::system().openFile(request, [&](std::optional<QString> path) { answer = path; }));
    ASSERT_TRUE(dialog);
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(system).canonicalPath());
    // The sidebar keeps the order of the request and leaves out only the folder that was never
    // created, while the one without an entry stays.
    EXPECT_EQ(dialog->sidebarUrls(),
              (QList<QUrl>{QUrl::fromLocalFile(empty), QUrl::fromLocalFile(system), QUrl::fromLocalFile(other)}));
    // The native window, and with it the transient parent, exists only once the dialog is being
    // shown, so this wait has to come before windowHandle() is used.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->isVisible() && dialog->windowHandle(); }));
    EXPECT_EQ(dialog->windowHandle()->transientParent(), panel.windowHandle());
    dialog->reject();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    // This reads the inner optional: the callback ran, and it reported no path.
    EXPECT_FALSE(*answer);

    // No place holds an entry: the first that exists.
    request.places = {missing, empty};
    // Without the reset, the wait further down would pass at once on the answer of the previous
    // dialog.
    answer.reset();
    dialog = qobject_cast<QFileDialog *>(FileDialogs::system().openFile(request, [&](std::optional<QString> path) { answer = path; }));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(empty).canonicalPath());
    dialog->reject();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));

    // The save dialog stands over its window too.
    FileDialogs::SaveRequest save;
    save.window = &panel;
    save.mimeType = QStringLiteral("text/plain");
    save.proposedName = QStringLiteral("note.txt");
    answer.reset();
    dialog = qobject_cast<QFileDialog *>(FileDialogs::system().saveFile(save, [&](std::optional<QString> path) { answer = path; }));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::waitUntil([&] { return dialog->isVisible() && dialog->windowHandle(); }));
    EXPECT_EQ(dialog->windowHandle()->transientParent(), panel.windowHandle());
    dialog->reject();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
}

// Asked without a window (from a menu, say), a dialog stands over the active window, else over our
// visible window that stays on top.
TEST(QtFileDialogsTest, WithoutAWindowTheDialogStandsOverTheWindowOnTop)
{
    QWidget panel(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel.show();
    // The lookup is meant to find a window that is really on screen, so wait until the platform
    // has exposed it.
    ASSERT_TRUE(test::waitUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
    QWidget *active = QApplication::activeWindow();
    // Whether showing the panel also activates it depends on the platform, so both outcomes are
    // accepted here.
    EXPECT_EQ(DialogOwner::windowFor(nullptr), active ? active : &panel);
    // Clearing the active window forces the fallback to the window that stays on top, whatever the
    // platform did above.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(DialogOwner::windowFor(nullptr), &panel);
    // A widget inside a window resolves to its top-level window, not to itself.
    QWidget inside(&panel);
    EXPECT_EQ(DialogOwner::windowFor(&inside), &panel);

    // The request names no window, so the parent checked below has to come from the same fallback.
    FileDialogs::SaveRequest save;
    save.proposedName = QStringLiteral("note.txt");
    std::optional<std::optional<QString>> answer;
    QPointer<QFileDialog> dialog =
        qobject_cast<QFileDialog *>(FileDialogs::system().saveFile(save, [&](std::optional<QString> path) { answer = path; }));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), &panel);
    dialog->reject();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
}

namespace {

// The columns of the dialog's file list, all in view: each title whole, a date as the list
// writes it within its column, and the name column the widest.
void expectColumnsInView(QFileDialog *dialog)
{
    // "treeView" is the object name QFileDialog gives its detailed list. A failed ASSERT leaves
    // only this helper, so the caller still rejects the dialog and waits for its answer.
    auto *files = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return files->isVisible() && files->viewport()->width() > 0; }));
    // Lets queued layout and resize events run, so that the widths read below are settled.
    QCoreApplication::processEvents();
    const QHeaderView *header = files->header();
    ASSERT_EQ(header->count(), 4);
    for (int section = 0; section < header->count(); ++section) {
        EXPECT_FALSE(header->isSectionHidden(section));
        // The size hint of a section is the width its title needs, so a narrower section would cut
        // the title off.
        EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section))
            << files->model()->headerData(section, Qt::Horizontal).toString().toStdString();
    }
    // Day, month, hour and minute all have two digits, which makes this a long example of the
    // short format. Column 3 is the modification date in Qt's file system model.
    const QString date = QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(22, 59)), QLocale::ShortFormat);
    EXPECT_GT(header->sectionSize(3), files->fontMetrics().horizontalAdvance(date)) << date.toStdString();
    for (int section = 1; section < header->count(); ++section)
        EXPECT_GT(header->sectionSize(0), header->sectionSize(section));
    // Sections that together are no wider than the viewport need no horizontal scrolling.
    EXPECT_LE(header->length(), files->viewport()->width()) << "in a dialog of " << dialog->width() << " by " << dialog->height();
}

} // namespace

// Whatever the dialog before it showed, an export starts in the pictures folder (an image) or the
// documents folder (anything else), with the usual places beside it, and the chooser of
// applications in the applications folders; each opens at a size that shows its list's columns.
TEST(QtFileDialogsTest, EachDialogStartsWhereItsUseExpectsAndShowsItsColumns)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation() only names a folder and does not create it, so both are made here for the
    // dialogs to start in.
    ASSERT_TRUE(QDir().mkpath(pictures));
    ASSERT_TRUE(QDir().mkpath(documents));
    QTemporaryDir root;
    const QString applications = root.filePath("share/applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    QFile entry(applications + QStringLiteral("/org.example.Thing.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();

    QWidget panel;
    panel.resize(400, 500);
    panel.show();
    struct Step {
        const char *what;
        // Opens the dialog and hands back its widget, so that exports and choosers can run through
        // the same loop.
        std::function<QWidget *(FileDialogs::Answer)> open;
        QString folder;
    };
    const auto save = [&](const char *type) {
        // The returned function is called after save() has ended, so it copies the type pointer,
        // which refers to a string literal. The panel may be held by reference because it outlives
        // the loop.
        return [&panel, type](FileDialogs::Answer answer) {
            FileDialogs::SaveRequest request;
            request.window = &panel;
            request.mimeType = QString::fromLatin1(type);
            request.proposedName = QStringLiteral("export");
            return FileDialogs::system().saveFile(request, std::move(answer));
        };
    };
    const auto choose = [&](FileDialogs::Answer answer) {
        FileDialogs::OpenRequest request;
        request.window = &panel;
        request.nameFilters = {QStringLiteral("Applications (*.desktop)")};
        request.places = {applications};
        return FileDialogs::system().openFile(request, std::move(answer));
    };
    // The order is part of the test. An export follows each chooser, so a folder or sidebar left
    // over from the chooser would show up in the export, and the second chooser follows exports
    // for the same reason. "text/html" is not an image and therefore belongs in the documents
    // folder, like "text/plain".
    const Step steps[] = {
        {"the chooser of applications", choose, applications},
        {"an image export after it", save("image/png"), pictures},
        {"a text export", save("text/plain"), documents},
        {"the chooser again", choose, applications},
        {"a rich text export after it", save("text/html"), documents},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Declared inside the loop, so each step starts without an answer and its wait cannot pass
        // on an earlier one.
        std::optional<std::optional<QString>> answer;
        QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(step.open([&](std::optional<QString> path) { answer = path; }));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(step.folder).canonicalPath());
        const QList<QUrl> places = dialog->sidebarUrls();
        EXPECT_TRUE(places.contains(QUrl::fromLocalFile(step.folder))) << places.size();
        // Exports must offer the usual places, the home folder among them, and must not inherit
        // the applications folder from the chooser.
        if (step.folder != applications) {
            EXPECT_FALSE(places.contains(QUrl::fromLocalFile(applications)));
            EXPECT_TRUE(places.contains(QUrl::fromLocalFile(QDir::homePath())));
        }
        expectColumnsInView(dialog);
        dialog->reject();
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    }
}
