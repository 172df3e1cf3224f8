#pragma once

#include <QObject>

class QSocketNotifier;

namespace vanto {

// Turns SIGTERM and SIGINT into a signal on the main thread, so that a request to end the
// program from outside runs the same clean-up as Quit. The handler only writes the signal's
// number to a pipe (and arms the exit deadline, see armExitDeadline()); everything else happens
// in the event loop. One instance at a time; destroying it puts the default dispositions back.
class TerminationSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignalNotifier(QObject *parent = nullptr);
    ~TerminationSignalNotifier() override;

    // False when the pipe or the handlers could not be installed (or another instance has them).
    bool isInstalled() const { return m_installed; }

    // From now on the handler also arms ExitDeadline with `status`: the program ends within the
    // deadline even when the main thread never comes back to read the request (blocked writing
    // its log to a full pipe, say), and the clean-up has until then.
    void armExitDeadline(int status);

signals:
    void terminationRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};

} // namespace vanto
