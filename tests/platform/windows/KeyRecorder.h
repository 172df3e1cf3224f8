#pragma once

#include <QProcess>
#include <QStringList>

#include <memory>

namespace vanto::test {

class XvfbServer;

// Drives one key_recorder_client on the test display and collects what it reports.
class KeyRecorder {
public:
    // For the window to name no process at all.
    static constexpr qint64 namesNoProcess = -1;

    // Starts the client with this WM_CLASS and waits until its window is mapped. Its window
    // names `processIdentifier` when given (a neighbour in a sandbox), else its own, or none
    // with namesNoProcess.
    KeyRecorder(const XvfbServer &display, const QString &className, qint64 processIdentifier = 0);
    ~KeyRecorder();

    bool isReady() const { return m_window != 0; }
    // The process id its window names, else its own.
    qint64 processIdentifier() const;
    quint32 window() const { return m_window; }

    // Every line so far ("focus-in", "press v 0x4", ...).
    QStringList lines();
    // Only the key lines, of the lines after the first `after`.
    QStringList keyLines(int after = 0);
    // Waits until a line equal to `line` arrived after the first `after` lines.
    bool waitForLine(const QString &line, int after = 0, int timeoutMs = 5000);
    int lineCount() { return lines().size(); }
    // Whether the last focus change it reported was a focus-in.
    bool hasFocus();

    // Makes the client take the input focus itself.
    void takeFocus();
    // Ends the client and waits until it is gone.
    void quit();

private:
    std::unique_ptr<QProcess> m_process;
    QStringList m_lines;
    QByteArray m_partial;
    quint32 m_window = 0;
    qint64 m_namedProcess = 0;
};

} // namespace vanto::test
