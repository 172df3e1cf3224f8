/*
 * Turns a list of URLs into one asynchronous ShowItems call and reports through showItemsFinished
 * which way the request went. The outcome is known once the reply reaches the event loop; a
 * missing connection or an error reply leads to the folder fallback.
 */
#include "platform/filemanager/FreedesktopFileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace vanto {

namespace {
// Starting a file manager through bus activation can take a while; the fallback only needs a
// definite failure, which the bus reports at once when nobody can own the name.
constexpr int showItemsTimeoutMs = 10000;
}

FreedesktopFileManager::FreedesktopFileManager(QDBusConnection connection, OpenFolder openFolder, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_openFolder(openFolder ? std::move(openFolder) : OpenFolder([](const QUrl &folder) {
        return QDesktopServices::openUrl(folder);
    }))
{
}

QUrl FreedesktopFileManager::containingFolder(const QUrl &file)
{
    return QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
}

void FreedesktopFileManager::showItems(const QList<QUrl> &files)
{
    QStringList uris;
    std::optional<QUrl> first;
    for (const QUrl &file : files) {
        if (!file.isLocalFile())
            continue;
        uris << QString::fromUtf8(file.toEncoded());
        if (!first)
            first = file;
    }
    // Without a local file in the list, no signal follows either.
    if (!first)
        return;
    if (!m_connection.isConnected()) {
        // On this path the signal comes before showItems returns.
        openFallback(*first);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                       QStringLiteral("ShowItems"));
    // ShowItems takes a startup notification ID second; it is left empty.
    call << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, showItemsTimeoutMs), this);
    // The URL is copied, as the caller's list may be gone when the reply comes.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, first = *first](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        if (finished->isError()) {
            openFallback(first);
            return;
        }
        emit showItemsFinished(true);
    });
}

void FreedesktopFileManager::openFallback(const QUrl &firstFile)
{
    m_openFolder(containingFolder(firstFile));
    emit showItemsFinished(false);
}

FreedesktopFileManager &FreedesktopFileManager::shared()
{
    // Not deleted here, so no destructor runs during static teardown.
    static auto *manager = new FreedesktopFileManager();
    return *manager;
}

} // namespace vanto
