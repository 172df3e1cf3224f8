#pragma once

#include <QObject>

namespace vanto {

// Keeps one running copy of the program per session. The first start owns the application's
// name; a later start hands its "--show" request to the running copy and is expected to exit.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SingleInstance() override = default;

    // True when this process is now the running copy (it then listens for show requests).
    // False when another copy runs: the show request, if asked for, was handed to it.
    virtual bool claimOrForward(bool show) = 0;

    // A show request arrived before anyone listened; it is delivered once someone does.
    bool hasPendingShow() const { return m_pendingShow; }

signals:
    // Another process asked the running copy to open its panel.
    void showRequested();

protected:
    // Emits showRequested(), or keeps the request until the first receiver connects: the
    // claim comes before the application's delegate exists.
    void requestShow();
    void connectNotify(const QMetaMethod &signal) override;

private:
    bool m_pendingShow = false;
};

} // namespace vanto
