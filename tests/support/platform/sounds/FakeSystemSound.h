#pragma once

#include "platform/sounds/SystemSound.h"

#include <QStringList>

namespace vanto {

// System sounds for tests: records what was asked for.
class FakeSystemSound final : public SystemSound {
    Q_OBJECT
public:
    using SystemSound::SystemSound;

    void play(const QString &name) override { played.append(name); }
    void beep() override { ++beeps; }

    QStringList played;
    int beeps = 0;
};

} // namespace vanto
