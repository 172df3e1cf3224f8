#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/AppKit/MenuBarController.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/CompactClipboardRowView.h"
#include "app/Views/HistoryListModel.h"
#include "app/Views/HistoryListView.h"
#include "platform/filemanager/FreedesktopFileManager.h"
#include "tests/support/PopupMenuDriver.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/BusPeer.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/X11InputFocus.h"
#include "tests/support/XvfbServer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

using namespace vanto;

namespace {

// A file manager on the private bus that records what it is asked to show.
class RecordingFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public slots:
    void ShowItems(const QStringList &uris, const QString &) { calls.append(uris); }

public:
    QList<QStringList> calls;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<ClipboardItem> itemWhere(const ClipboardManager &manager,
                                       const std::function<bool(const ClipboardItem &)> &matches)
{
    for (const ClipboardItem &item : manager.items()) {
        if (matches(item))
            return item;
    }
    return std::nullopt;
}

// The visible file dialog the program opened, if any.
QFileDialog *openFileDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Answers the program's file dialog with OK in a folder, with a name typed or the one proposed,
// and gives the path answered.
std::optional<QString> answerFileDialog(const QString &directory, const QString &name = {})
{
    if (!test::waitUntil([] { return openFileDialog() != nullptr; }, 10000))
        return std::nullopt;
    QFileDialog *dialog = openFileDialog();
    const QString chosen = name.isEmpty() ? QFileInfo(dialog->selectedFiles().value(0)).fileName() : name;
    const QString path = QDir(directory).filePath(chosen);
    dialog->setDirectory(directory);
    // Typed into the name field, as a user would: selectFile() leaves a focused field alone.
    auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!nameField)
        return std::nullopt;
    nameField->setText(chosen);
    if (dialog->selectedFiles().value(0) != path)
        return std::nullopt;
    static_cast<QDialog *>(dialog)->accept();
    return path;
}

bool isNoWindow(xcb_window_t focus)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    const xcb_screen_t *screen = connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
    return focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || (screen && focus == screen->root);
}

// Whenever the panel hides, whether the X focus had fallen to no window: without a window manager
// nobody hands it on when a window that had it goes away.
class PanelHidings : public QObject {
public:
    PanelHidings() { HistoryPanel::shared().installEventFilter(this); }
    int hidings = 0;
    int withFocusOnNoWindow = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            ++hidings;
            if (isNoWindow(test::inputFocus()))
                ++withFocusOnNoWindow;
        }
        return false;
    }
};

class PreviewActionsX11Test : public ::testing::Test {
protected:
    // Clicks the row's actions button ("•••") with xdotool and picks `entry` in the menu that
    // opens. The menu runs its own event loop, so the entry is chosen from a timer.
    bool chooseFromActionsMenu(const QUuid &itemID, const QString &entry)
    {
        auto *list = HistoryPanel::shared().findChild<HistoryListView *>();
        if (!list)
            return false;
        bool opened = false;
        bool chosen = false;
        test::PopupMenuDriver driver([&](QMenu &menu) {
            if (chosen)
                return;
            opened = true;
            for (QAction *action : menu.actions()) {
                if (action->text() == entry && action->isEnabled()) {
                    chosen = true;
                    action->trigger();
                    menu.close();
                    return;
                }
            }
        });
        // Two reasons to try again, each only where it was the reason: without a window manager
        // the X focus falls to no window once a dialog that the panel opened closes, and the panel
        // then closes as on any loss of the keyboard, maybe only after an attempt began (open it
        // again, as the user would); and a row that moved after the click was aimed at it (the
        // list took in a late copy) is missed (click again).
        QStringList retries;
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (!HistoryPanel::shared().isVisible()) {
                if (!closedByFallenFocus(entry))
                    return false;
                retries.append(QStringLiteral("the panel closed with the focus on no window"));
                HistoryPanel::shared().showPanel(std::optional<QRect>());
                if (!test::waitUntil([] { return HistoryPanel::shared().isVisible(); }))
                    return false;
            }
            const std::optional<QPoint> button = settledButton(list, itemID);
            if (!button) {
                if (HistoryPanel::shared().isVisible()) {
                    ADD_FAILURE() << "\"" << qPrintable(entry) << "\": the row never came to rest";
                    return false;
                }
                continue;
            }
            if (test::testDisplay()->run(QStringLiteral("xdotool"),
                                         {QStringLiteral("mousemove"), QString::number(button->x()),
                                          QString::number(button->y()), QStringLiteral("click"), QStringLiteral("1")})
                != 0) {
                return false;
            }
            if (test::waitUntil([&] { return chosen || !HistoryPanel::shared().isVisible(); }, 10000) && chosen)
                break;
            if (!HistoryPanel::shared().isVisible())
                continue;
            if (opened || settledButton(list, itemID) == button) {
                ADD_FAILURE() << "\"" << qPrintable(entry) << "\": "
                              << (opened ? "a menu opened without the entry" : "a click on the resting row opened no menu");
                return false;
            }
            retries.append(QStringLiteral("the row moved after the click was aimed"));
        }
        if (!retries.isEmpty())
            std::cout << "[   NOTE   ] \"" << qPrintable(entry) << "\": " << qPrintable(retries.join(QStringLiteral("; ")))
                      << std::endl;
        return chosen;
    }

    // Whether every hiding of the panel since the last look came with the X focus on no window,
    // where no window manager runs; says why not otherwise.
    bool closedByFallenFocus(const QString &entry)
    {
        const bool windowManager = !qEnvironmentVariableIsEmpty("VANTO_TEST_WM");
        const bool fell = !windowManager && m_hidings && m_hidings->hidings > 0
            && m_hidings->withFocusOnNoWindow == m_hidings->hidings;
        if (!fell) {
            ADD_FAILURE() << "\"" << qPrintable(entry) << "\": the panel closed; it hid "
                          << (m_hidings ? m_hidings->hidings : 0) << " times, "
                          << (m_hidings ? m_hidings->withFocusOnNoWindow : 0) << " of them with the focus on no window"
                          << (windowManager ? ", under a window manager" : "");
        }
        if (m_hidings)
            m_hidings->hidings = m_hidings->withFocusOnNoWindow = 0;
        return fell;
    }

    // Counts the panel's hidings from the launch on.
    void watchHidings() { m_hidings = std::make_unique<PanelHidings>(); }

    // The row's actions button on the screen, once the panel shows the row at rest.
    static std::optional<QPoint> settledButton(HistoryListView *list, const QUuid &itemID)
    {
        std::optional<QPoint> button;
        std::optional<QPoint> previous;
        QElapsedTimer unchanged;
        unchanged.start();
        const bool settled = test::waitUntil([&] {
            const std::optional<int> row = list->listModel().row(itemID);
            const std::optional<QRectF> frame = row ? list->rowFrame(*row) : std::nullopt;
            button = frame && !frame->isEmpty() && HistoryPanel::shared().isVisible()
                ? std::optional(list->window()->mapToGlobal(
                      CompactClipboardRowView::actionsButtonRect(*frame).center().toPoint()))
                : std::nullopt;
            if (button != previous) {
                previous = button;
                unchanged.restart();
            }
            return button && unchanged.elapsed() >= 300;
        });
        return settled ? button : std::nullopt;
    }

    std::unique_ptr<PanelHidings> m_hidings;

    // Makes the tests' owner client own the clipboard with the given targets.
    std::unique_ptr<QProcess> copyWithOwner(const QStringList &targets)
    {
        auto owner = test::testDisplay()->startClient(qEnvironmentVariable("VANTO_OWNER_CLIENT"), targets);
        if (!owner || !owner->waitForReadyRead(30000) || owner->readLine().trimmed() != "ready")
            return nullptr;
        return owner;
    }
};

} // namespace

// The item actions through the program's own wiring: the panel's actions menu opened by a click,
// the desktop's file dialogs, a desktop entry's program and the file manager on the session bus.
TEST_F(PreviewActionsX11Test, SavesOpensWithAndRevealsFromTheActionsMenu)
{
    ASSERT_NE(test::testDisplay(), nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A stand-in program, offered through a desktop entry under the data directories.
    const QString dataDir = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(dataDir + QStringLiteral("/applications")));
    qputenv("XDG_DATA_DIRS", dataDir.toLocal8Bit());
    const QString received = dir.filePath(QStringLiteral("received"));
    const QString standIn = dir.filePath(QStringLiteral("stand-in.sh"));
    ASSERT_TRUE(writeFile(standIn, "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + received.toLocal8Bit()
                                       + ".part'\nmv '" + received.toLocal8Bit() + ".part' '"
                                       + received.toLocal8Bit() + "'\n"));
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString entry = dataDir + QStringLiteral("/applications/stand-in.desktop");
    ASSERT_TRUE(writeFile(entry, "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + standIn.toLocal8Bit()
                                     + " %f\n"));

    test::BusPeer fileManagerPeer(QStringLiteral("file-manager"));
    RecordingFileManager fileManager;
    fileManagerPeer.connection().registerObject(FreedesktopFileManager::objectPath, &fileManager,
                                                QDBusConnection::ExportAllSlots);
    ASSERT_TRUE(fileManagerPeer.claim(FreedesktopFileManager::serviceName));

    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    program.launch();
    ClipboardManager &manager = program.manager();
    ASSERT_TRUE(test::waitUntil([] { return HistoryPanel::shared().isVisible(); }));
    watchHidings();

    // Save Text As… on a copy that offers plain text and RTF writes the RTF bytes unchanged.
    {
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0\\fs24 Rich {\\b words}\\par}";
        const QString rtfPath = dir.filePath(QStringLiteral("copied.rtf"));
        ASSERT_TRUE(writeFile(rtfPath, rtf));
        auto owner = copyWithOwner({QStringLiteral("UTF8_STRING=Rich words"), QStringLiteral("text/rtf=@") + rtfPath});
        ASSERT_TRUE(owner);
        std::optional<ClipboardItem> copied;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                copied = itemWhere(manager, [&](const ClipboardItem &item) {
                    return item.textContent() == QStringLiteral("Rich words") && item.textFormats()
                        && item.textFormats()->rtf == rtf;
                });
                return copied.has_value();
            },
            10000));

        ASSERT_TRUE(chooseFromActionsMenu(copied->id(), QString::fromUtf8("Save Text As\u2026")));
        const std::optional<QString> saved = answerFileDialog(dir.path());
        ASSERT_TRUE(saved);
        EXPECT_EQ(QFileInfo(*saved).fileName(), QStringLiteral("Clipboard text.rtf"));
        ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(*saved); }));
        EXPECT_EQ(readFile(*saved), rtf);
    }

    // A file item whose name holds blanks and quotes.
    const QString file = dir.filePath(QStringLiteral("it's a \"quoted\" name.txt"));
    ASSERT_TRUE(writeFile(file, "file content"));
    auto owner = copyWithOwner({QStringLiteral("text/uri-list=")
                                + QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded())});
    ASSERT_TRUE(owner);
    std::optional<ClipboardItem> fileItem;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            fileItem = itemWhere(manager, [&](const ClipboardItem &item) {
                return item.fileURLs() == QList<QUrl>{QUrl::fromLocalFile(file)};
            });
            return fileItem.has_value();
        },
        10000));

    // Open With…: the chosen entry's program receives the path as one argument.
    ASSERT_TRUE(chooseFromActionsMenu(fileItem->id(), QString::fromUtf8("Open With\u2026")));
    ASSERT_TRUE(answerFileDialog(QFileInfo(entry).path(), QFileInfo(entry).fileName()));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(received); }, 10000));
    EXPECT_EQ(readFile(received), "1\n" + file.toUtf8());

    // Show in File Manager: the file manager on the session bus is asked to show the file.
    ASSERT_TRUE(chooseFromActionsMenu(fileItem->id(), QStringLiteral("Show in File Manager")));
    ASSERT_TRUE(test::waitUntil([&] { return !fileManager.calls.isEmpty(); }));
    EXPECT_EQ(fileManager.calls, QList<QStringList>{{QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded())}});

    // Quit as the tray menu does, then let go of everything as main() does.
    ASSERT_TRUE(program.quitFromTray());
    EXPECT_EQ(program.exits(), 1);
    fileManagerPeer.release(FreedesktopFileManager::serviceName);
}

#include "PreviewActionsX11Test.moc"
