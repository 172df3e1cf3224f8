#pragma once

#include "platform/filemanager/FileManager.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace vanto {

// org.freedesktop.FileManager1.ShowItems on the session bus. When the call fails (no file
// manager owns or can start that name, or it answers with an error), the first file's folder is
// opened with the desktop's default handler instead.
class FreedesktopFileManager : public QObject, public FileManager {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.FileManager1");

    // Opens a folder URL; the default is QDesktopServices::openUrl.
    using OpenFolder = std::function<bool(const QUrl &folder)>;

    explicit FreedesktopFileManager(QDBusConnection connection = QDBusConnection::sessionBus(),
                                    OpenFolder openFolder = {}, QObject *parent = nullptr);

    // The session's file manager over the session bus, created on first use.
    static FreedesktopFileManager &shared();

    void showItems(const QList<QUrl> &files) override;

    // The folder that holds the file.
    static QUrl containingFolder(const QUrl &file);

signals:
    // The request was handed over: true through the bus, false through the folder fallback.
    void showItemsFinished(bool viaBus);

private:
    void openFallback(const QUrl &firstFile);

    QDBusConnection m_connection;
    OpenFolder m_openFolder;
};

} // namespace vanto
