#pragma once

#include <QProcess>
#include <QStringList>

namespace vanto::test {

// What the clipboard tests' owner client has printed so far, line by line. The client prints a
// request before it answers it, so every request answered so far is already in the pipe.
class ClipboardOwnerLog {
public:
    explicit ClipboardOwnerLog(QProcess *client = nullptr) : m_client(client) {}

    QStringList lines()
    {
        if (m_client) {
            while (m_client->waitForReadyRead(0)) {
            }
            const QList<QByteArray> read = m_client->readAllStandardOutput().split('\n');
            for (const QByteArray &line : read) {
                if (!line.isEmpty())
                    m_lines << QString::fromUtf8(line);
            }
        }
        return m_lines;
    }

    // The targets asked for, in order.
    QStringList requests()
    {
        QStringList names;
        for (const QString &line : lines()) {
            if (line.startsWith(QLatin1String("request ")))
                names << line.mid(8);
        }
        return names;
    }

    bool contains(const QString &line) { return lines().contains(line); }

private:
    QProcess *m_client;
    QStringList m_lines;
};

} // namespace vanto::test
