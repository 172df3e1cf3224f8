/*
 * Walks a tour of seven tips through a controller and checks what it publishes and what it stores
 * under one user-defaults key. The controller reads that key when it is constructed; its moves
 * then change the current tip, emit the change signal and write the new name back. An ended tour
 * is an empty optional in memory but the text "completed" in the store. The in-memory defaults
 * count their writes, which lets the tests prove that a call wrote nothing, while the JSON file
 * carries progress from one controller to the next.
 */
#include "core/Services/GettingStartedController.h"

#include "platform/defaults/JsonUserDefaults.h"
#include "platform/defaults/MemoryUserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

const QString key = QStringLiteral("vanto.gettingStartedTip");

// The signal carries a whole optional, so the end of the tour arrives as an empty one.
// QVariant::value also gives an empty optional when the type does not match, so a check for
// nullopt means little unless another signal of the same spy yields a real tip.
std::optional<GettingStartedTip> tipArgument(const QList<QVariant> &arguments)
{
    return arguments.at(0).value<std::optional<GettingStartedTip>>();
}

} // namespace

TEST(GettingStartedTip, RawValuesAndSteps)
{
    EXPECT_EQ(GettingStartedTips::allCases.size(), 7u);
    int step = 0;
    for (GettingStartedTip tip : GettingStartedTips::allCases) {
        // The pre-increment makes the expected steps run 1 to 7 in the order of allCases, so
        // reordering the list or numbering from 0 fails here.
        EXPECT_EQ(GettingStartedTips::stepNumber(tip), ++step);
        EXPECT_EQ(GettingStartedTips::fromRawValue(GettingStartedTips::rawValue(tip)), tip);
    }
    EXPECT_EQ(GettingStartedTips::rawValue(GettingStartedTip::itemActions), "itemActions");
    // Raw names are matched with their case. "completed" is only the stored mark of a finished
    // tour and must not turn into a tip.
    EXPECT_EQ(GettingStartedTips::fromRawValue("ItemActions"), std::nullopt);
    EXPECT_EQ(GettingStartedTips::fromRawValue("completed"), std::nullopt);
    EXPECT_TRUE(GettingStartedTips::isFirst(GettingStartedTip::menuBar));
    EXPECT_TRUE(GettingStartedTips::isLast(GettingStartedTip::settings));
    EXPECT_FALSE(GettingStartedTips::isLast(GettingStartedTip::preview));
}

TEST(GettingStartedController, RestoresFromTheStoredValueWithoutWriting)
{
    // Only an absent key starts the tour. A value that is present but names no tip, whether of
    // another case or another type, counts as a finished tour, so a damaged entry does not bring
    // the tips back.
    const struct {
        const char *name;
        std::optional<QVariant> stored;
        std::optional<GettingStartedTip> expected;
    } cases[] = {
        {"absent", std::nullopt, GettingStartedTip::menuBar},
        {"filters", QVariant("filters"), GettingStartedTip::filters},
        {"settings", QVariant("settings"), GettingStartedTip::settings},
        {"completed", QVariant("completed"), std::nullopt},
        {"other case", QVariant("Filters"), std::nullopt},
        {"number", QVariant(qlonglong(3)), std::nullopt},
        {"bool", QVariant(true), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryUserDefaults defaults;
        if (c.stored)
            defaults.setObject(key, *c.stored);
        // Taken after the seeding write, so that only a write by the controller's constructor
        // could change the count.
        const int writes = defaults.writeCount();
        GettingStartedController controller(defaults, key);
        EXPECT_EQ(controller.currentTip(), c.expected);
        EXPECT_EQ(defaults.writeCount(), writes);
        EXPECT_EQ(defaults.object(key), c.stored.value_or(QVariant()));
    }
}

TEST(GettingStartedController, WalkingTheTourPublishesAndStoresEachStep)
{
    MemoryUserDefaults defaults;
    GettingStartedController controller(defaults, key);
    QSignalSpy spy(&controller, &GettingStartedController::currentTipChanged);
    QStringList storedAtSignal;
    // A lambda connected without a context object runs inside the emit, so it sees the store
    // exactly as it is at the moment of the signal.
    QObject::connect(&controller, &GettingStartedController::currentTipChanged, [&] {
        storedAtSignal.append(defaults.string(key).value_or("<none>"));
    });

    // The tour starts on menuBar without a signal, so six advances visit the other six tips and a
    // seventh ends it: seven signals in all.
    const char *expected[] = {"paste", "search", "filters", "itemActions", "preview", "settings"};
    for (const char *name : expected) {
        controller.advance();
        EXPECT_EQ(controller.currentTip(), GettingStartedTips::fromRawValue(name));
        EXPECT_EQ(defaults.string(key), QString(name));
    }
    controller.advance();
    EXPECT_EQ(controller.currentTip(), std::nullopt);
    EXPECT_EQ(defaults.string(key), QString("completed"));
    ASSERT_EQ(spy.count(), 7);
    EXPECT_EQ(tipArgument(spy.at(0)), GettingStartedTip::paste);
    EXPECT_EQ(tipArgument(spy.at(6)), std::nullopt);
    // Published before stored.
    EXPECT_EQ(storedAtSignal.first(), "<none>");
    // At the last signal the store still holds the step before it; "completed" is written only
    // after the listeners have run.
    EXPECT_EQ(storedAtSignal.last(), "settings");

    // With no tip, nothing moves and nothing is written.
    const int writes = defaults.writeCount();
    controller.advance();
    controller.retreat();
    controller.dismiss();
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_EQ(spy.count(), 7);
}

TEST(GettingStartedController, RetreatDismissAndRestart)
{
    MemoryUserDefaults defaults;
    GettingStartedController controller(defaults, key);

    // On the first tip there is nowhere to go back to, so the call neither moves nor writes.
    controller.retreat();
    EXPECT_EQ(controller.currentTip(), GettingStartedTip::menuBar);
    EXPECT_EQ(defaults.writeCount(), 0);

    // menuBar goes to paste, then to search, and the step back lands on paste again.
    controller.advance();
    controller.advance();
    controller.retreat();
    EXPECT_EQ(controller.currentTip(), GettingStartedTip::paste);
    EXPECT_EQ(defaults.string(key), QString("paste"));

    controller.dismiss();
    EXPECT_EQ(controller.currentTip(), std::nullopt);
    EXPECT_EQ(defaults.string(key), QString("completed"));

    // A restart stores "menuBar" explicitly; it does not remove the key, although an absent key
    // would also start at the first tip.
    controller.restart();
    EXPECT_EQ(controller.currentTip(), GettingStartedTip::menuBar);
    EXPECT_EQ(defaults.string(key), QString("menuBar"));
}

TEST(GettingStartedController, ProgressResumesAfterARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    {
        // Each block destroys its controller and defaults before the next opens the same path, so
        // a value can pass between them only through the file. Three advances from menuBar reach
        // filters.
        JsonUserDefaults defaults(path);
        GettingStartedController controller(defaults, key);
        controller.advance();
        controller.advance();
        controller.advance();
    }
    {
        JsonUserDefaults defaults(path);
        GettingStartedController controller(defaults, key);
        EXPECT_EQ(controller.currentTip(), GettingStartedTip::filters);
        controller.dismiss();
    }
    {
        JsonUserDefaults defaults(path);
        GettingStartedController controller(defaults, key);
        EXPECT_EQ(controller.currentTip(), std::nullopt);
        controller.restart();
    }
    JsonUserDefaults defaults(path);
    EXPECT_EQ(GettingStartedController(defaults, key).currentTip(), GettingStartedTip::menuBar);
}
