/*
 * Checks how two desktop preferences are derived from three settings of a fake settings portal, at
 * start and on later changes. Reduced motion is on when either the reduced-motion setting is 1 or
 * animations are switched off; higher contrast depends on its own setting alone. The object asks
 * for its values when it is constructed, so the portal must be filled and started before. After
 * that it follows change signals, but only those sent by the portal itself.
 */
#include "platform/preferences/PortalDesktopPreferences.h"

#include "tests/support/FakeSettingsPortal.h"
#include "tests/support/Wait.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

class PortalDesktopPreferencesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so without a bus the tests fail
    // at once with this message instead of in timeouts.
    void SetUp() override { ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no private session bus"; }

    test::FakeSettingsPortal portal;
};

} // namespace

TEST_F(PortalDesktopPreferencesTest, ReadsBothPreferencesAtStart)
{
    // The keys of `values` join the setting's namespace and its key with a slash. `readOne` tells
    // whether the portal offers ReadOne; without it the preferences must fall back to Read.
    struct Case {
        const char *name;
        QHash<QString, QVariant> values;
        bool readOne;
        bool reduceMotion;
        bool increasedContrast;
    };
    // The last case guards against loose conversion: the text "1" would turn into 1 and the number
    // 0 into false, and both would switch reduced motion on. A contrast of 7 is not the 1 that
    // asks for more. All three must count as not set.
    const Case cases[] = {
        {"nothing set", {}, true, false, false},
        {"reduced motion and higher contrast",
         {{"org.freedesktop.appearance/reduced-motion", QVariant::fromValue(uint(1))},
          {"org.freedesktop.appearance/contrast", QVariant::fromValue(uint(1))}},
         true, true, true},
        {"animations switched off, through Read",
         {{"org.gnome.desktop.interface/enable-animations", QVariant(false)}}, false, true, false},
        {"animations on, no preference",
         {{"org.gnome.desktop.interface/enable-animations", QVariant(true)},
          {"org.freedesktop.appearance/reduced-motion", QVariant::fromValue(uint(0))}},
         true, false, false},
        {"values of another shape",
         {{"org.freedesktop.appearance/reduced-motion", QVariant("1")},
          {"org.freedesktop.appearance/contrast", QVariant::fromValue(uint(7))},
          {"org.gnome.desktop.interface/enable-animations", QVariant::fromValue(uint(0))}},
         true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        portal.values = c.values;
        portal.hasReadOne = c.readOne;
        // The same portal serves all cases, so its counter starts again at 0 or the wait for 3
        // reads would not fit the next case.
        portal.reads = 0;
        portal.start();
        PortalDesktopPreferences preferences;
        // Every key is asked once (and once more through Read on an older portal).
        ASSERT_TRUE(test::waitUntil([&] { return portal.reads == 3; }));
        // The portal counts a read when it is asked, while the answer reaches the preferences
        // later, so the values need a wait of their own.
        ASSERT_TRUE(test::waitUntil(
            [&] { return preferences.reduceMotion() == c.reduceMotion && preferences.increasedContrast() == c.increasedContrast; }));
        portal.stop();
    }
}

TEST_F(PortalDesktopPreferencesTest, FollowsChangesFromThePortalOnly)
{
    portal.start();
    PortalDesktopPreferences preferences;
    // The reads made at start must be over before the spies are set up and the first change is
    // sent, so that an old answer is not taken for a change.
    ASSERT_TRUE(test::waitUntil([&] { return portal.reads == 3; }));
    QSignalSpy motion(&preferences, &DesktopPreferences::reduceMotionChanged);
    QSignalSpy contrast(&preferences, &DesktopPreferences::increasedContrastChanged);

    test::FakeSettingsPortal::sendForgedSettingChanged("org.freedesktop.appearance", "contrast", QVariant::fromValue(uint(1)));
    portal.sendSettingChanged("org.gnome.desktop.interface", "enable-animations", QVariant(false));
    ASSERT_TRUE(test::waitUntil([&] { return motion.count() == 1; }));
    EXPECT_TRUE(preferences.reduceMotion());
    // The portal's own signal came after the intruder's, so the intruder's would have arrived by now.
    EXPECT_FALSE(preferences.increasedContrast());
    EXPECT_EQ(contrast.count(), 0);

    // The order matters. Reduced motion is asked for first, so switching animations on leaves the
    // result true throughout. The other way round it would drop to false and rise again, and the
    // count would be 3 instead of 1.
    portal.sendSettingChanged("org.freedesktop.appearance", "reduced-motion", QVariant::fromValue(uint(1)));
    portal.sendSettingChanged("org.gnome.desktop.interface", "enable-animations", QVariant(true));
    portal.sendSettingChanged("org.freedesktop.appearance", "contrast", QVariant::fromValue(uint(1)));
    // Contrast was sent last by the same sender, so once it has arrived, both motion settings
    // before it have been handled too.
    ASSERT_TRUE(test::waitUntil([&] { return contrast.count() == 1; }));
    // Less motion stays asked for by the other setting: no change signal in between.
    EXPECT_TRUE(preferences.reduceMotion());
    EXPECT_EQ(motion.count(), 1);
    EXPECT_TRUE(preferences.increasedContrast());
}
