/*
 * Turns .desktop files into a list of entries and finds the one that an id, a window class or a
 * program path belongs to. A lookup loads the folders on first use, searches, and after a miss
 * searches once more, reading the folders again in between if their modification times changed.
 * The id and program indexes hold positions in the entry list, so load() clears all three
 * together. application() chains the lookups: declared ids first, then the window class, then the
 * bare names.
 */
#include "platform/workspace/WorkspaceDesktopEntries.h"

#include "platform/workspace/DesktopEntryExec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vanto {

namespace {

// Applied twice: larger files are skipped, and the read itself is capped at 262144 bytes in case
// the file grows after its size was taken.
constexpr qint64 maximumEntrySize = 256 * 1024;

// Works in one pass, so a doubled backslash yields one backslash and what follows it is not taken
// as an escape. Before a character without a meaning here the backslash is dropped; at the very
// end it is kept.
QString unescape(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            switch (next.unicode()) {
            case 's': result += QLatin1Char(' '); break;
            case 'n': result += QLatin1Char('\n'); break;
            case 't': result += QLatin1Char('\t'); break;
            case 'r': result += QLatin1Char('\r'); break;
            default: result += next; break;
            }
        } else {
            result += c;
        }
    }
    return result;
}

// A window may declare a path or file name instead of a bare id:
// /usr/share/applications/org.kde.kate.desktop is cut after the last slash, then loses its
// 8-character suffix, giving org.kde.kate.
QString withoutDesktopSuffix(QString id)
{
    const int slash = id.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        id = id.mid(slash + 1);
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

} // namespace

// The order is precedence, since load() keeps the first entry found for an id. An empty variable
// counts as unset; with neither set the result is ~/.local/share/applications,
// /usr/local/share/applications and /usr/share/applications.
QStringList WorkspaceDesktopEntries::standardDirectories()
{
    QStringList roots;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QLatin1String("/.local/share");
    roots << dataHome;
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    roots << dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList directories;
    for (const QString &root : std::as_const(roots))
        directories << QDir(root).filePath(QStringLiteral("applications"));
    return directories;
}

QString WorkspaceDesktopEntries::desktopFileId(const QString &path, const QStringList &directories)
{
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!file.endsWith(QLatin1String(".desktop")))
        return {};
    QString id = QFileInfo(file).fileName();
    for (const QString &directory : directories) {
        // The trailing slash keeps a sibling folder such as applications-old from matching
        // applications.
        const QString base = QDir::cleanPath(QFileInfo(directory).absoluteFilePath()) + QLatin1Char('/');
        if (file.startsWith(base)) {
            // Entries in sub-folders get the folder names in their id.
            id = file.mid(base.size());
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            break;
        }
    }
    id.chop(int(qstrlen(".desktop")));
    return id;
}

WorkspaceDesktopEntries::WorkspaceDesktopEntries(const QStringList &directories)
    : m_directories(directories)
{
}

std::optional<WorkspaceDesktopEntries::Entry> WorkspaceDesktopEntries::parse(const QByteArray &contents,
                                                                             const QString &id)
{
    Entry entry;
    entry.id = id;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    QString type;
    bool hidden = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Another group, such as a desktop action's, switches reading off, so its own Name and
            // Exec do not overwrite the entry's.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key == QLatin1String("Exec")) {
            // Its escapes are undone together with its quoting.
            entry.exec = line.mid(equals + 1).trimmed();
            continue;
        }
        const QString value = unescape(line.mid(equals + 1).trimmed());
        // Keys are compared whole, so a translated Name[de] matches nothing and name holds the
        // untranslated value. A repeated key overwrites the earlier one.
        if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = value;
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if (key == QLatin1String("TryExec"))
            entry.tryExec = value;
        else if (key == QLatin1String("Categories"))
            entry.categories = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
    }
    if (!sawMainGroup || hidden || type != QLatin1String("Application") || entry.name.isEmpty())
        return std::nullopt;
    return entry;
}

void WorkspaceDesktopEntries::load()
{
    m_entries.clear();
    m_byId.clear();
    m_byProgram.clear();
    m_programsResolved = false;
    for (const QString &directory : std::as_const(m_directories)) {
        QDirIterator it(directory, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            // Passing just this folder makes the id relative to it, so the same relative path in
            // two folders gives one id and the precedence check below works.
            const QString id = desktopFileId(path, {directory});
            if (m_byId.contains(id))
                continue; // an earlier folder wins
            QFile file(path);
            // Skipped without being recorded, so a later folder can still supply this id.
            if (file.size() > maximumEntrySize || !file.open(QIODevice::ReadOnly))
                continue;
            if (std::optional<Entry> entry = parse(file.read(maximumEntrySize), id)) {
                entry->path = path;
                m_byId.insert(id, int(m_entries.size()));
                m_entries.append(*entry);
            } else {
                // A rejected entry still claims its id: a Hidden=true copy in the user's folder
                // masks the entry of that id in a later folder. Lookups read -1 as not found.
                m_byId.insert(id, -1);
            }
        }
    }
    m_loaded = true;
}

QList<QDateTime> WorkspaceDesktopEntries::directoryTimes() const
{
    QList<QDateTime> times;
    for (const QString &directory : m_directories)
        times << QFileInfo(directory).lastModified();
    return times;
}

void WorkspaceDesktopEntries::ensureLoaded(bool afterMiss)
{
    // After a miss the folders are read again only when an entry was added or removed since.
    if (!m_loaded || (afterMiss && directoryTimes() != m_loadedTimes)) {
        // Taken before reading, so that a change made during load() still differs from the
        // recorded times and is picked up after the next miss.
        m_loadedTimes = directoryTimes();
        load();
    }
}

std::optional<WorkspaceDesktopEntries::Entry> WorkspaceDesktopEntries::entry(const QString &id)
{
    for (bool afterMiss : {false, true}) {
        ensureLoaded(afterMiss);
        const int index = m_byId.value(id, -1);
        // Returned as a copy, because a later load() clears the list.
        if (index >= 0)
            return m_entries.at(index);
    }
    return std::nullopt;
}

std::optional<WorkspaceDesktopEntries::Entry> WorkspaceDesktopEntries::entryForWindowClass(const QString &instanceName,
                                                                                           const QString &className)
{
    QStringList names;
    // The class goes first and so is preferred within each pass below. Leaving out empty names
    // also keeps an entry without StartupWMClass from matching one.
    for (const QString &name : {className, instanceName}) {
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    if (names.isEmpty())
        return std::nullopt;
    for (bool afterMiss : {false, true}) {
        ensureLoaded(afterMiss);
        // Three passes, from the strongest evidence to the weakest, each covering both names and
        // the whole list before the next begins: exact StartupWMClass, the id ignoring case, then
        // the id's last dotted part.
        for (const QString &name : std::as_const(names)) {
            for (const Entry &entry : std::as_const(m_entries)) {
                if (entry.startupWMClass == name)
                    return entry;
            }
        }
        for (const QString &name : std::as_const(names)) {
            for (const Entry &entry : std::as_const(m_entries)) {
                if (entry.id.compare(name, Qt::CaseInsensitive) == 0)
                    return entry;
            }
        }
        for (const QString &name : std::as_const(names)) {
            for (const Entry &entry : std::as_const(m_entries)) {
                // For org.gnome.Nautilus this is Nautilus, which matches a window class of
                // nautilus. An id without a dot comes back whole and was already tried above.
                const QString last = entry.id.section(QLatin1Char('.'), -1);
                if (last.compare(name, Qt::CaseInsensitive) == 0)
                    return entry;
            }
        }
    }
    return std::nullopt;
}

namespace {

// The file a program named in an entry runs: a bare name is looked up in $PATH.
QString programFile(const QString &program)
{
    if (program.isEmpty())
        return {};
    const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

} // namespace

std::optional<WorkspaceDesktopEntries::Entry> WorkspaceDesktopEntries::entryForProgram(const QString &path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return std::nullopt;
    for (bool afterMiss : {false, true}) {
        ensureLoaded(afterMiss);
        // Built on the first program lookup after a load, because an entry may cost a $PATH search
        // and link resolution. load() clears the flag, so the second round rebuilds the index only
        // if the folders were read again.
        if (!m_programsResolved) {
            m_programsResolved = true;
            for (int i = 0; i < m_entries.size(); ++i) {
                const std::optional<QStringList> arguments = DesktopEntryExec::expand(m_entries.at(i).exec);
                for (const QString &program : {arguments && !arguments->isEmpty() ? arguments->first() : QString(),
                                               m_entries.at(i).tryExec}) {
                    const QString resolved = programFile(program);
                    // The first entry to name a program keeps it, so when several share one, the
                    // earliest in load order is found.
                    if (!resolved.isEmpty() && !m_byProgram.contains(resolved))
                        m_byProgram.insert(resolved, i);
                }
            }
        }
        const int index = m_byProgram.value(file, -1);
        if (index >= 0)
            return m_entries.at(index);
    }
    return std::nullopt;
}

std::optional<RunningApplication> WorkspaceDesktopEntries::application(const WindowProperties &window)
{
    RunningApplication application;
    application.processIdentifier = window.processIdentifier;
    application.windowId = window.windowId;
    // A declared id that names no installed entry (LibreOffice declares one for all its
    // modules) gives way to the window class's entry, and is kept only when none matches.
    QString declaredWithoutEntry;
    for (const QString &declared : {window.gtkApplicationId, window.kdeDesktopFile}) {
        const QString id = withoutDesktopSuffix(declared.trimmed());
        if (id.isEmpty())
            continue;
        if (std::optional<Entry> found = entry(id)) {
            application.bundleIdentifier = id;
            application.localizedName = found->name;
            return application;
        }
        if (declaredWithoutEntry.isEmpty())
            declaredWithoutEntry = id;
    }
    if (std::optional<Entry> found = entryForWindowClass(window.instanceName, window.className)) {
        application.bundleIdentifier = found->id;
        application.localizedName = found->name;
        return application;
    }
    if (!declaredWithoutEntry.isEmpty()) {
        application.bundleIdentifier = declaredWithoutEntry;
        if (!window.className.isEmpty())
            application.localizedName = window.className;
        return application;
    }
    const QString className = window.className.isEmpty() ? window.instanceName : window.className;
    if (className.isEmpty()) {
        // Nothing names the window by now, but a known process id is still worth returning with
        // both names unset: X11Workspace::clipboardOwnerApplication() uses it to look for a named
        // window of the same process.
        if (window.processIdentifier == 0)
            return std::nullopt;
        return application; // a process without a name
    }
    application.bundleIdentifier = className;
    application.localizedName = className;
    return application;
}

} // namespace vanto
