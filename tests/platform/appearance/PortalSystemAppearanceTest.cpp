/*
 * Runs the appearance reader against a fake settings portal on a private session bus and checks
 * when it turns dark, when it reports a change and what it ignores. Each test sets up the portal's
 * fields first, starts it, then creates the appearance, whose answer comes later through the event
 * loop. Expected changes are therefore waited for with waitUntil, and changes that must not come
 * are given time with settle.
 */
#include "platform/appearance/PortalSystemAppearance.h"

#include "tests/support/FakeSettingsPortal.h"
#include "tests/support/Wait.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

const QString colorScheme = "org.freedesktop.appearance/color-scheme";

class PortalSystemAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no private session bus";
        // The portal answers 1, dark, unless a test says otherwise. A reader that never got an
        // answer stays bright, so the two cannot be confused.
        portal.values[colorScheme] = QVariant::fromValue(uint(1));
    }

    // Serves events for a while, for things that must not happen.
    static void settle(int ms = 300)
    {
        // Each round handles the waiting events for at most about 20 ms, so signals and replies
        // are still delivered while the time runs.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    test::FakeSettingsPortal portal;
};

} // namespace

TEST_F(PortalSystemAppearanceTest, WithoutAPortalTheSystemIsBright)
{
    PortalSystemAppearance appearance;
    QSignalSpy changed(&appearance, &SystemAppearance::changed);
    settle();
    EXPECT_FALSE(appearance.isDark());
    EXPECT_FALSE(appearance.hasAnswer());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PortalSystemAppearanceTest, ReadsThePreferenceAndFollowsItsChanges)
{
    portal.start();
    PortalSystemAppearance appearance;
    // The spy is in place before any event is served, so the first answer, from bright to dark, is
    // counted as change 1.
    QSignalSpy changed(&appearance, &SystemAppearance::changed);
    // Creation does not wait for the portal.
    EXPECT_FALSE(appearance.isDark());
    ASSERT_TRUE(test::waitUntil([&] { return appearance.isDark(); }));
    EXPECT_EQ(changed.count(), 1);
    portal.sendSettingChanged("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(2)));
    ASSERT_TRUE(test::waitUntil([&] { return !appearance.isDark(); }));
    EXPECT_EQ(changed.count(), 2);

    // Other settings, and values of another shape, are not a dark preference.
    portal.sendSettingChanged("org.freedesktop.appearance", "accent-color", QVariant::fromValue(uint(1)));
    // The value 1 would mean dark under the right namespace and key, and so would the string below
    // if it were converted to a number. Of these four signals the last one is meant to count,
    // which takes the total from 2 to 3.
    portal.sendSettingChanged("org.gnome.desktop.interface", "color-scheme", QVariant::fromValue(uint(1)));
    portal.sendSettingChanged("org.freedesktop.appearance", "color-scheme", QVariant("1"));
    portal.sendSettingChanged("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(1)));
    ASSERT_TRUE(test::waitUntil([&] { return appearance.isDark(); }));
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(PortalSystemAppearanceTest, OlderPortalIsReadThroughRead)
{
    portal.hasReadOne = false;
    portal.start();
    PortalSystemAppearance appearance;
    // Waiting for an answer, not for dark, leaves a wrong value to the check below.
    ASSERT_TRUE(test::waitUntil([&] { return appearance.hasAnswer(); }));
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(portal.reads, 1);
}

TEST_F(PortalSystemAppearanceTest, UnexpectedValuesCountAsBright)
{
    // A string, a number outside the known ones, a bool that would convert to 1, and a list
    // holding "1".
    const QVariant values[] = {QVariant("dark"), QVariant::fromValue(uint(7)), QVariant(true),
                               QVariant::fromValue(QStringList{"1"})};
    for (const QVariant &value : values) {
        SCOPED_TRACE(value.typeName());
        portal.values[colorScheme] = value;
        portal.start();
        PortalSystemAppearance appearance;
        // The appearance is bright before the answer too, so without this wait the check below
        // would prove nothing.
        ASSERT_TRUE(test::waitUntil([&] { return appearance.hasAnswer(); }));
        EXPECT_FALSE(appearance.isDark());
        portal.stop();
    }
}

TEST_F(PortalSystemAppearanceTest, AChangeBeforeTheFirstAnswerWins)
{
    portal.holdReplies = true;
    portal.start();
    PortalSystemAppearance appearance;
    // The read has reached the portal while its value is still 1, so the held reply is older than
    // the change sent next.
    ASSERT_TRUE(test::waitUntil([&] { return portal.reads == 1; }));
    portal.sendSettingChanged("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(2)));
    ASSERT_TRUE(test::waitUntil([&] { return appearance.hasAnswer(); }));
    // The stale answer (dark) arrives after the change and is dropped.
    portal.release();
    settle();
    EXPECT_FALSE(appearance.isDark());
}

TEST_F(PortalSystemAppearanceTest, SignalsFromOtherSendersAreIgnored)
{
    // Starts bright, so that a forged 1 taken as real would show as dark.
    portal.values[colorScheme] = QVariant::fromValue(uint(0));
    portal.start();
    PortalSystemAppearance appearance;
    ASSERT_TRUE(test::waitUntil([&] { return appearance.hasAnswer(); }));
    QSignalSpy changed(&appearance, &SystemAppearance::changed);

    test::FakeSettingsPortal::sendForgedSettingChanged("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(1)));
    settle();
    EXPECT_FALSE(appearance.isDark());
    EXPECT_EQ(changed.count(), 0);
}
