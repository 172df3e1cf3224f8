// platform/sounds: the system's event sounds. May include base.

#pragma once

#include <QObject>
#include <QString>

namespace vanto {

// The system's sounds: named sounds (the paste's "Pop") and the beep. Playing never blocks
// the caller, and a desktop without sound plays nothing.
class SystemSound : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemSound() override = default;

    // Plays the named system sound; a name without a sound here plays nothing.
    virtual void play(const QString &name) = 0;
    // The system beep.
    virtual void beep() = 0;
};

} // namespace vanto
