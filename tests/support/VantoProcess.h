#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vanto::test {

// The program as its own process, in a home of its own: HOME and every XDG folder (config,
// data, cache, state, runtime) lie inside a fresh temporary folder, removed with this object.
// What the program writes to its error output, its log, is kept.
class VantoProcess {
public:
    // The tests' CMake sets VANTO_EXECUTABLE.
    explicit VantoProcess(QString executable = qEnvironmentVariable("VANTO_EXECUTABLE"));
    // Kills the program if it still runs.
    ~VantoProcess();
    VantoProcess(const VantoProcess &) = delete;
    VantoProcess &operator=(const VantoProcess &) = delete;

    // Whether the home could be made.
    bool isValid() const { return m_home.isValid(); }
    QString executable() const { return m_executable; }
    QString home() const { return m_home.path(); }
    // The settings file the program reads at launch; write it before start().
    QString defaultsFile() const;

    // The program's log categories; "vanto.app.debug=true" unless set.
    void setLoggingRules(const QString &rules) { m_loggingRules = rules; }

    // `base` (a display's or a bus's environment, say) with this home and the logging rules, and
    // without QT_QPA_PLATFORM: the program picks its platform as when a user starts it. Also for
    // another start of the program in the same home.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    void start(const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment(),
               const QStringList &arguments = {});

    QProcess &process() { return m_process; }
    qint64 processId() const { return m_process.processId(); }
    // Everything the program wrote to its error output so far.
    QByteArray errors();
    // How often the program said `text` so far.
    int said(const char *text) { return int(errors().count(text)); }

private:
    QString m_executable;
    QTemporaryDir m_home;
    QString m_loggingRules = QStringLiteral("vanto.app.debug=true");
    QByteArray m_errors;
    // After the home and the log: it ends before they go.
    QProcess m_process;
};

} // namespace vanto::test
