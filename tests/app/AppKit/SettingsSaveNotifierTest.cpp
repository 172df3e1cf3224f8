#include "app/AppKit/SettingsSaveNotifier.h"

#include "app/Models/AppNavigationState.h"
#include "platform/defaults/JsonUserDefaults.h"
#include "tests/support/ClipboardCoordinatorHarness.h"
#include "tests/support/platform/notifications/FakeNotificationService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;

// The real store over a folder that a folder can be put in the file's place of: leaving the
// settings with changes the disk did not take posts one notification, and no more until the
// changes were saved and a later one failed again.
TEST(SettingsSaveNotifierTest, LeavingTheSettingsWithUnsavedChangesTellsOnceUntilTheyAreSaved)
{
    test::CoordinatorHarness h;
    AppNavigationState &navigation = *h.navigation;
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("com.nimbra.vanto/defaults.json"));
    JsonUserDefaults defaults(path);
    FakeNotificationService service;
    service.status = NotificationService::AuthorizationStatus::authorized;
    SettingsSaveNotifier notifier(service, defaults, navigation);
    const auto visit = [&](const std::function<void()> &whileOpen) {
        navigation.setMode(MainViewMode::settings(SettingsCategory::general));
        whileOpen();
        navigation.setMode(MainViewMode::clipboard());
    };
    const auto blockTheFile = [&] {
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(path));
    };

    visit([&] { defaults.setBool("saved", true); });
    ASSERT_TRUE(defaults.changesSaved());
    EXPECT_TRUE(service.posted.isEmpty());

    blockTheFile();
    visit([&] {
        defaults.setBool("lost", true);
        ASSERT_FALSE(defaults.changesSaved());
        // Nothing while the settings still show it.
        EXPECT_TRUE(service.posted.isEmpty());
    });
    ASSERT_EQ(service.posted.size(), 1);
    EXPECT_EQ(service.posted[0].title, QStringLiteral("Settings not saved"));
    EXPECT_TRUE(service.posted[0].body.contains(defaults.saveFailure())) << service.posted[0].body.toStdString();
    EXPECT_FALSE(defaults.saveFailure().isEmpty());

    // Told once: another visit, another failing change.
    visit([&] { defaults.setBool("lost again", true); });
    visit([] {});
    EXPECT_EQ(service.posted.size(), 1);

    // Saved, then failing again: told again.
    ASSERT_TRUE(QDir().rmdir(path));
    visit([&] { defaults.setInteger("count", 1); });
    ASSERT_TRUE(defaults.changesSaved());
    EXPECT_EQ(service.posted.size(), 1);
    blockTheFile();
    visit([&] { defaults.setInteger("count", 2); });
    EXPECT_EQ(service.posted.size(), 2);

    // The list never shown as settings tells nothing, whatever the store.
    navigation.setMode(MainViewMode::clipboard());
    EXPECT_EQ(service.posted.size(), 2);
}
