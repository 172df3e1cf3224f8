/*
 * Turns a desktop entry into a detached process: launch reads the file up to just past the size
 * bound, and command checks the bytes and expands Exec into program and arguments.
 */
#include "platform/workspace/DesktopEntryLauncher.h"

#include "platform/workspace/DesktopEntryExec.h"
#include "platform/workspace/WorkspaceDesktopEntries.h"

#include <QFile>
#include <QProcess>
#include <QStringDecoder>

namespace vanto::DesktopEntryLauncher {

std::optional<QStringList> command(const QByteArray &contents, const QList<QUrl> &urls)
{
    if (contents.size() > maxEntryBytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on this conversion, so hasError means something only after it; the parser
    // gets the raw bytes.
    const QString text = decoder(contents);
    if (decoder.hasError())
        return std::nullopt;
    const auto entry = WorkspaceDesktopEntries::parse(contents, QString());
    if (!entry)
        return std::nullopt;
    auto arguments = DesktopEntryExec::expand(entry->exec, urls);
    // A well-formed Exec can still name no program: "%U" alone expands to no arguments, and a
    // quoted empty word to an empty first one.
    if (!arguments || arguments->isEmpty() || arguments->first().isEmpty())
        return std::nullopt;
    return arguments;
}

bool launch(const QString &entryPath, const QList<QUrl> &urls)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte over the bound is enough to refuse it.
    const auto arguments = command(file.read(maxEntryBytes + 1), urls);
    if (!arguments)
        return false;
    return QProcess::startDetached(arguments->first(), arguments->mid(1));
}

} // namespace vanto::DesktopEntryLauncher
