#include "platform/dialogs/FileDialogs.h"

#include "platform/dialogs/DialogOwner.h"

#include "tests/support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vanto;

// The chooser of applications offers every folder that exists, starts in the first holding an
// entry, and stands over the window it was opened from (transient for it).
TEST(QtFileDialogsTest, TheOpenDialogOffersThePlacesAndStartsWhereAnEntryIs)
{
    QTemporaryDir root;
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
    std::optional<std::optional<QString>> answer;
    QPointer<QFileDialog> dialog =
        qobject_cast<QFileDialog *>(FileDialogs::system().openFile(request, [&](std::optional<QString> path) { answer = path; }));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(system).canonicalPath());
    EXPECT_EQ(dialog->sidebarUrls(),
              (QList<QUrl>{QUrl::fromLocalFile(empty), QUrl::fromLocalFile(system), QUrl::fromLocalFile(other)}));
    ASSERT_TRUE(test::waitUntil([&] { return dialog->isVisible() && dialog->windowHandle(); }));
    EXPECT_EQ(dialog->windowHandle()->transientParent(), panel.windowHandle());
    dialog->reject();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);

    // No place holds an entry: the first that exists.
    request.places = {missing, empty};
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
    ASSERT_TRUE(test::waitUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
    QWidget *active = QApplication::activeWindow();
    EXPECT_EQ(DialogOwner::windowFor(nullptr), active ? active : &panel);
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(DialogOwner::windowFor(nullptr), &panel);
    QWidget inside(&panel);
    EXPECT_EQ(DialogOwner::windowFor(&inside), &panel);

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
