#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace vanto::test {

// Points HOME and the XDG folders at a fresh temporary folder, so that no test reads or
// writes the real user's settings, and fontconfig at a configuration of the tests' own that
// names only the fonts scripts/deps.sh installs. Every test main installs one for the whole process.
class TestEnvironment {
public:
    TestEnvironment();
    QString home() const { return m_home.path(); }
    QString configHome() const;

    // HOME and the XDG folders (config, data, cache, state, runtime) inside `root`, each folder
    // made; the runtime folder is its owner's alone, as the XDG rules ask.
    static QProcessEnvironment homeInside(const QString &root);

private:
    QTemporaryDir m_home;
};

} // namespace vanto::test
