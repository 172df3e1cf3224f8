#include "tests/support/TestEnvironment.h"

#include <QDir>

namespace vanto::test {

TestEnvironment::TestEnvironment()
{
    const QProcessEnvironment home = homeInside(m_home.path());
    for (const QString &name : home.keys())
        qputenv(name.toLatin1().constData(), home.value(name).toLocal8Bit());
}

QProcessEnvironment TestEnvironment::homeInside(const QString &root)
{
    const struct {
        const char *name;
        const char *sub;
    } vars[] = {{"HOME", ""},
                {"XDG_CONFIG_HOME", ".config"},
                {"XDG_DATA_HOME", ".local/share"},
                {"XDG_CACHE_HOME", ".cache"},
                {"XDG_STATE_HOME", ".local/state"},
                {"XDG_RUNTIME_DIR", "runtime"}};
    QProcessEnvironment home;
    for (const auto &v : vars) {
        const QString path = QDir(root).filePath(QString::fromLatin1(v.sub));
        QDir().mkpath(path);
        home.insert(QString::fromLatin1(v.name), path);
    }
    QFile::setPermissions(QDir(root).filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return home;
}

QString TestEnvironment::configHome() const
{
    return QDir(m_home.path()).filePath(".config");
}

} // namespace vanto::test
