/*
 * Keeps the login item as one desktop entry file and holds no registration state of its own:
 * status() reads the file afresh each time. registerItem() writes what entryText() builds, and
 * status() takes that text apart again and compares the resulting arguments with the executable
 * path. The writing and reading halves must therefore stay exact counterparts, or a freshly
 * written entry would be reported as not registered.
 */
#include "platform/login/XdgAutostartLoginItem.h"

#include "platform/workspace/DesktopEntryExec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vanto {

namespace {

const QString entryGroup = QStringLiteral("Desktop Entry");
const QString shellPath = QStringLiteral("/bin/sh");
// The quotes round $0 keep the shell from splitting a path at its blanks, and exec replaces the
// shell with the program. status() compares against this same text, so entries written with a
// different script would no longer count as enabled.
const QString shellScript = QStringLiteral("exec \"$0\"");

LoginItemResult failure(const QString &message)
{
    return LoginItemResult::failure(LoginItemError{message});
}

// Tab, line feed and carriage return pass because quoteExecArgument() has a string escape for
// each; the other control characters have none there.
bool isForbiddenControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != '\n' && u != '\t' && u != '\r') || u == 0x7f;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(const QString &autostartDirectory, const QString &executablePath)
    : m_autostartDirectory(autostartDirectory)
    , m_executablePath(executablePath)
{
    if (m_autostartDirectory.isEmpty()) {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (!config.isEmpty())
            m_autostartDirectory = config + QStringLiteral("/autostart");
    }
    // applicationFilePath() needs an application object. Without one the path stays empty,
    // status() answers notFound and registerItem() fails.
    if (m_executablePath.isEmpty() && QCoreApplication::instance())
        m_executablePath = QCoreApplication::applicationFilePath();
}

QString XdgAutostartLoginItem::entryPath() const
{
    return QDir(m_autostartDirectory).filePath(entryFileName);
}

LoginItemStatus XdgAutostartLoginItem::status() const
{
    if (m_autostartDirectory.isEmpty() || m_executablePath.isEmpty())
        return LoginItemStatus::notFound;
    QFile file(entryPath());
    if (!file.exists())
        return LoginItemStatus::notRegistered;
    // An entry that exists but is unreadable or too large counts as off, so the next registration
    // may replace it.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxEntryBytes)
        return LoginItemStatus::notRegistered;
    const QHash<QString, QString> group = readDesktopEntryGroup(QString::fromUtf8(file.read(maxEntryBytes)));
    // A missing key yields an empty string, which matches neither test, so an entry without these
    // keys is not considered switched off.
    if (group.value(QStringLiteral("Hidden")) == QLatin1String("true")
        || group.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false")) {
        return LoginItemStatus::notRegistered;
    }
    const auto arguments = parseExecLine(group.value(QStringLiteral("Exec")));
    if (!arguments)
        return LoginItemStatus::notRegistered;
    // These are the two forms entryText() produces, for paths without and with "%". The whole list
    // must match, so an entry that starts this program with an extra argument is not ours.
    if (*arguments == QStringList{m_executablePath}
        || *arguments == QStringList{shellPath, QStringLiteral("-c"), shellScript, m_executablePath}) {
        return LoginItemStatus::enabled;
    }
    return LoginItemStatus::notRegistered;
}

LoginItemResult XdgAutostartLoginItem::registerItem()
{
    if (m_executablePath.isEmpty())
        return failure(QStringLiteral("The location of the program is not known."));
    if (m_autostartDirectory.isEmpty())
        return failure(QStringLiteral("There is no configuration folder for the autostart entry."));
    const QFileInfo executable(m_executablePath);
    if (!executable.isFile() || !executable.isExecutable())
        return failure(QStringLiteral("The program “%1” cannot be found.").arg(m_executablePath));
    // The text is built before the folder is made, so a path that cannot be written leaves nothing
    // behind on disk.
    const auto text = entryText(m_executablePath);
    if (!text)
        return failure(
            QStringLiteral("The program's location “%1” cannot be written in an autostart entry.").arg(m_executablePath));

    if (!QDir().mkpath(m_autostartDirectory))
        return failure(QStringLiteral("The folder “%1” cannot be created.").arg(m_autostartDirectory));
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an earlier entry as it was. Each step runs only if the one before succeeded.
    QSaveFile file(entryPath());
    bool ok = file.open(QIODevice::WriteOnly);
    ok = ok && file.write(text->toUtf8()) >= 0;
    ok = ok && file.commit();
    if (!ok)
        return failure(QStringLiteral("The autostart entry “%1” cannot be written: %2").arg(entryPath(), file.errorString()));
    return LoginItemResult::success();
}

LoginItemResult XdgAutostartLoginItem::unregisterItem()
{
    if (m_autostartDirectory.isEmpty())
        return failure(QStringLiteral("There is no configuration folder for the autostart entry."));
    QFile file(entryPath());
    // An entry that is already gone is the wanted outcome, so unregistering twice succeeds both
    // times.
    if (!file.exists())
        return LoginItemResult::success();
    if (!file.remove())
        return failure(QStringLiteral("The autostart entry “%1” cannot be removed: %2").arg(entryPath(), file.errorString()));
    return LoginItemResult::success();
}

std::optional<QString> XdgAutostartLoginItem::entryText(const QString &executablePath)
{
    // A relative path would depend on the working directory at login, which is not the one in
    // force now.
    if (!QDir::isAbsolutePath(executablePath))
        return std::nullopt;
    const auto program = quoteExecArgument(executablePath);
    if (!program)
        return std::nullopt;
    QString exec = *program;
    // Desktops built on GLib look the program up before they turn "%%" into "%", so a path with
    // "%" is handed to a constant shell script as its $0 instead of being the program itself.
    if (executablePath.contains(u'%'))
        exec = shellPath + QStringLiteral(" -c ") + *quoteExecArgument(shellScript) + u' ' + *program;
    // arg() does not scan the text it inserts, so a "%1" within the path is not mistaken for the
    // placeholder.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Nimbra Vanto\n"
                          "Icon=com.nimbra.vanto\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}

// Works in two passes, because a reader undoes the string escapes first and the quoting second.
// For a$b the first pass gives "a\$b" and the second "a\\$b", quotes included; a single backslash
// in the argument ends up as four in the file.
std::optional<QString> XdgAutostartLoginItem::quoteExecArgument(const QString &argument)
{
    // Quoted whatever it holds: inside double quotes only " ` $ \ need a backslash, and "%" is
    // doubled so that it is never read as a field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (isForbiddenControl(c))
            return std::nullopt;
        switch (c.unicode()) {
        case '"':
        case '`':
        case '$':
        case '\\':
            quoted.append(u'\\');
            quoted.append(c);
            break;
        case '%':
            quoted.append(QStringLiteral("%%"));
            break;
        default:
            quoted.append(c);
        }
    }
    quoted.append(u'"');

    // Then the string escapes of the file format.
    QString stored;
    stored.reserve(quoted.size());
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            stored.append(QStringLiteral("\\\\"));
            break;
        case '\n':
            stored.append(QStringLiteral("\\n"));
            break;
        case '\t':
            stored.append(QStringLiteral("\\t"));
            break;
        case '\r':
            stored.append(QStringLiteral("\\r"));
            break;
        default:
            stored.append(c);
        }
    }
    return stored;
}

// Has to undo exactly what quoteExecArgument() does, since status() compares its result with the
// plain path.
std::optional<QStringList> XdgAutostartLoginItem::parseExecLine(const QString &storedValue)
{
    return DesktopEntryExec::expand(storedValue);
}

QHash<QString, QString> XdgAutostartLoginItem::readDesktopEntryGroup(const QString &text)
{
    QHash<QString, QString> values;
    // Keys before the first group header are ignored.
    bool inGroup = false;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        // Any header line ends the current group. Should the wanted group appear twice, both parts
        // are read into the same map.
        if (trimmed.startsWith(u'[')) {
            inGroup = trimmed == QLatin1Char('[') + entryGroup + QLatin1Char(']');
            continue;
        }
        if (!inGroup)
            continue;
        // Only the first "=" separates, so a value may contain more of them. A line without one,
        // or starting with one, is skipped.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first occurrence of a key wins; later duplicates are ignored.
        if (key.contains(u'[') || values.contains(key))
            continue;
        // Blanks after the "=" are dropped but trailing ones stay, and escapes are left for
        // parseExecLine() to undo.
        QString value = line.mid(equals + 1);
        while (!value.isEmpty() && (value.front() == u' ' || value.front() == u'\t'))
            value.remove(0, 1);
        values.insert(key, value);
    }
    return values;
}

} // namespace vanto
