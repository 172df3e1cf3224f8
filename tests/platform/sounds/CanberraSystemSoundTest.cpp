#include "platform/sounds/CanberraSystemSound.h"

#include "tests/support/Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vanto;

TEST(CanberraSystemSound, MapsTheSystemSoundsToSoundThemeEvents)
{
    EXPECT_EQ(CanberraSystemSound::themeEvent(QStringLiteral("Pop")), std::optional<QString>(QStringLiteral("message")));
    for (const char *other : {"pop", "Beep", "", "message"})
        EXPECT_EQ(CanberraSystemSound::themeEvent(QString::fromLatin1(other)), std::nullopt) << other;
}

// The test has no sound server: the attempt ends without a sound and without holding anyone up,
// and the next one is as quick.
TEST(CanberraSystemSound, PlaysOffTheCallersThreadAndSkipsUnknownNames)
{
    CanberraSystemSound sound;
    QSignalSpy finished(&sound, &CanberraSystemSound::playFinished);
    sound.play(QStringLiteral("Pop"));
    sound.play(QStringLiteral("Glass"));
    sound.play(QStringLiteral("Pop"));
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 2; }, 30000));
    EXPECT_EQ(finished.at(0).at(0).toString(), QStringLiteral("message"));
    EXPECT_EQ(finished.at(1).at(0).toString(), QStringLiteral("message"));
    EXPECT_FALSE(test::waitUntil([&] { return finished.count() > 2; }, 300));
}
