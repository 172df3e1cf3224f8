#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vanto::test {

// Points HOME and the XDG folders at a fresh temporary folder, so that no test reads or
// writes the real user's settings. Every test main installs one for the whole process.
class TestEnvironment {
public:
    TestEnvironment();
    QString home() const { return m_home.path(); }
    QString configHome() const;

private:
    QTemporaryDir m_home;
};

} // namespace vanto::test
