#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vanto::test {

// A private X server for one test process. Xvfb picks a free display and reports it through
// -displayfd, so that tests running in parallel never collide.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();

    // `extraArguments` go to Xvfb after ours ("-extension XTEST" leaves XTest out).
    bool start(QString *error = nullptr, const QStringList &extraArguments = {});
    void stop();
    // ":N", empty until started.
    QString display() const { return m_display; }

    // Starts openbox on this display and waits until it manages the root window.
    bool startWindowManager(QString *error = nullptr);

    // Runs a client such as xclip or xdotool against this display; returns its exit code.
    int run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
            QByteArray *output = nullptr, int timeoutMs = 10000) const;
    // The last visible window of a process, as xdotool reports it (root coordinates, y down);
    // nothing while it has none.
    std::optional<QRect> visibleWindowOf(qint64 pid) const;
    // Starts a client that keeps running (xclip owning the selection, for example).
    std::unique_ptr<QProcess> startClient(const QString &program, const QStringList &arguments,
                                          const QByteArray &input = {}) const;
    QProcessEnvironment environment() const;

    // Puts data on the CLIPBOARD selection with xclip (kept in the foreground, owning the
    // selection until the returned process ends) and waits until xclip serves it.
    std::unique_ptr<QProcess> copyWithXclip(const QByteArray &data,
                                            const QString &target = QStringLiteral("UTF8_STRING")) const;

    // What `xclip -o` reads from the CLIPBOARD selection, as `target` when given; nothing when
    // xclip fails.
    std::optional<QByteArray> readClipboard(const QString &target = {}) const;

private:
    static void feed(QProcess &process, const QByteArray &input);

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_display;
};

} // namespace vanto::test
