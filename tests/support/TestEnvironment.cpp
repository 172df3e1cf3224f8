#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace vanto::test {

namespace {

// Only the fonts scripts/deps.sh installs (fonts-dejavu-core), with the system's rules: what a
// font looks like or measures never depends on the other fonts of the machine (with
// fonts-noto-mono installed, "monospace" is Noto Sans Mono, which is wider, taller and not
// marked fixed-pitch). The system's cache of the folder is read; a missing one is made in the
// temporary cache folder.
constexpr char fontsConfiguration[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <selectfont>
    <rejectfont><glob>*</glob></rejectfont>
    <acceptfont>
      <glob>/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf</glob>
      <glob>/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf</glob>
      <glob>/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf</glob>
      <glob>/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf</glob>
      <glob>/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf</glob>
      <glob>/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf</glob>
    </acceptfont>
  </selectfont>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
</fontconfig>
)";

} // namespace

TestEnvironment::TestEnvironment()
{
    const QProcessEnvironment home = homeInside(m_home.path());
    for (const QString &name : home.keys())
        qputenv(name.toLatin1().constData(), home.value(name).toLocal8Bit());
    // Before the application object: fontconfig reads its configuration once. Child processes
    // (the program under test, our small clients) inherit it.
    QFile fonts(QDir(m_home.path()).filePath(QStringLiteral("fonts.conf")));
    if (fonts.open(QIODevice::WriteOnly) && fonts.write(fontsConfiguration) == qint64(sizeof fontsConfiguration - 1)) {
        fonts.close();
        qputenv("FONTCONFIG_FILE", fonts.fileName().toLocal8Bit());
    } else {
        qWarning("cannot write %s: the tests see the machine's fonts", qPrintable(fonts.fileName()));
    }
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
