#include "tests/support/TestEnvironment.h"

#include <QDir>

namespace vanto::test {

TestEnvironment::TestEnvironment()
{
    const QString root = m_home.path();
    const struct {
        const char *name;
        const char *sub;
    } vars[] = {{"HOME", ""},
                {"XDG_CONFIG_HOME", ".config"},
                {"XDG_DATA_HOME", ".local/share"},
                {"XDG_CACHE_HOME", ".cache"},
                {"XDG_STATE_HOME", ".local/state"},
                {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto &v : vars) {
        const QString path = QDir(root).filePath(QString::fromLatin1(v.sub));
        QDir().mkpath(path);
        qputenv(v.name, path.toLocal8Bit());
    }
    QFile::setPermissions(QDir(root).filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString TestEnvironment::configHome() const
{
    return QDir(m_home.path()).filePath(".config");
}

} // namespace vanto::test
