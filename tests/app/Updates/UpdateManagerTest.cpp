/*
 * Checks when UpdateManager asks for its feed, what it reports and how the stored setting, the
 * build environment and the launch arguments change that. A Harness joins the manager to in-memory
 * defaults, a fake feed client, a fake clock and a recorder of what was shown. The tests set the
 * client's answer, call start and then trigger checks by hand or by moving the time on. Since a
 * check may finish later, they wait for canCheckForUpdates to turn true before reading the
 * results.
 */
#include "app/Updates/UpdateManager.h"

#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/links/ExternalLinks.h"
#include "tests/support/platform/updates/FakeUpdateFeedClient.h"
#include "platform/updates/UpdateBuildConstants.h"
#include "tests/support/FakeTime.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vanto;
using namespace vanto::updates;

namespace {

const QString key32 = QString::fromLatin1(QByteArray(32, 'k').toBase64());
// Takes the host from the build constant, so the expectations follow it. The path matters too: the
// launch test has the same host without /vanto refused.
const QString official = QStringLiteral("https://%1/vanto/appcast.xml")
                             .arg(QLatin1String(build::officialUpdateHost));
const QString devFeed = QStringLiteral("http://127.0.0.1:8766/appcast.xml");
// Stored in upper case on purpose of the comparison below, where the request carries it in lower
// case.
const QString storedId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// Both arguments go into the XML as they are, without escaping.
QByteArray feedWith(const QByteArray &version, const QByteArray &link)
{
    return "<rss><channel><item><version>" + version + "</version><link>" + link
        + "</link></item></channel></rss>";
}

// What the manager showed, in order.
struct Shown {
    QStringList events;
    // The callbacks hold this object's address, so it must stay in place and outlive the manager
    // that receives them.
    UpdateManager::Presenter presenter()
    {
        return {[this](const Release &r) {
                    events << QStringLiteral("newer %1 %2").arg(r.version, r.link.toString());
                },
                [this] { events << QStringLiteral("up to date"); },
                [this] { events << QStringLiteral("failed"); },
                [this] { events << QStringLiteral("unconfigured"); }};
    }
};

// The manager is given pointers to the other members. It is declared last and so destroyed first,
// while they still exist; keep that order.
struct Harness {
    MemoryUserDefaults defaults;
    FakeUpdateFeedClient client;
    Shown shown;
    test::FakeTime time;
    std::unique_ptr<UpdateManager> manager;

    Harness(const QString &feed, const char *environment = nullptr, bool automatic = false)
    {
        // The defaults are filled before the manager is built, so that it finds the identity and
        // the setting already stored.
        defaults.setString(InstallationIdentity::key, storedId);
        if (automatic)
            defaults.setBool(UpdateManager::automaticChecksKey, true);
        BundleInfo info{feed, key32, std::nullopt};
        if (environment)
            info.environment = QString::fromLatin1(environment);
        // By default the feed offers the running version, so an automatic check has nothing to
        // show.
        client.answer = {feedWith("1.0.0", "https://nimbravanto.app/r"), {}};
        // The same FakeTime fills both of the last fields, so one advance moves them together.
        manager = std::make_unique<UpdateManager>(UpdateManager::Setup{
            info, QStringLiteral("1.0.0"), &defaults, &client,
            [](const QUrl &url) { return ExternalLinksConfiguration(QByteArray()).isAllowed(url); },
            shown.presenter(), &time, &time});
    }

    // Moves the fake time on and lets a check it started finish.
    void advance(std::chrono::milliseconds by)
    {
        // Passes at once if no check was started. It suits configured feeds alone: without one,
        // canCheckForUpdates stays false and the wait runs out.
        time.advance(by);
        EXPECT_TRUE(test::waitUntil([&] { return manager->canCheckForUpdates(); }));
    }
};

// A Qt message handler is a plain function pointer and cannot capture a local, so the messages are
// collected here. Clear the list before each use.
QStringList captured;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured << message;
}

} // namespace

TEST(UpdateManagerTest, TheLaunchCheckFollowsTheSettingTheEnvironmentAndTheFlags)
{
    // The id is the whole query, with no name before it: "…/appcast.xml?0f8fad5b-…".
    const QString identified = official + QLatin1Char('?') + storedId.toLower();
    const QStringList devFlags{QStringLiteral("--nimbravanto-dev-check-update")};
    const QStringList baseline{QStringLiteral("--nimbravanto-dev-baseline")};
    // One launch: the first fields configure it, requests lists the exact addresses expected, and
    // identify is the state of identifyUpdateChecks afterwards.
    struct Case {
        const char *what;
        QString feed;
        const char *environment;
        bool automatic;
        QStringList arguments;
        QStringList requests;
        bool identify;
    };
    // Identifying and sending the id are separate: the other https host and the development feed
    // end with identify true, yet their addresses carry no query. The two flags take effect in the
    // development cases alone, where the baseline one suppresses the launch check and also leaves
    // identify false.
    const Case cases[] = {
        {"production, automatic checks on", official, nullptr, true, {}, {identified}, true},
        {"production, automatic checks off", official, nullptr, false, {}, {}, false},
        {"production ignores the check flag", official, nullptr, false, devFlags, {}, false},
        {"production ignores the baseline flag", official, nullptr, true, baseline, {identified},
         true},
        {"another https host", QStringLiteral("https://feeds.example.org/a.xml"), nullptr, true, {},
         {QStringLiteral("https://feeds.example.org/a.xml")}, true},
        {"development, automatic checks on", devFeed, "dev", true, {}, {devFeed}, true},
        {"development baseline", devFeed, "dev", true, baseline, {}, false},
        {"development check at launch", devFeed, "dev", false, devFlags, {devFeed}, false},
        {"the refused feed", QStringLiteral("https://%1/appcast.xml")
                                 .arg(QLatin1String(build::officialUpdateHost)),
         nullptr, true, {}, {}, false},
    };
    for (const Case &c : cases) {
        Harness h(c.feed, c.environment, c.automatic);
        // The requests are read straight after this call, without waiting: the launch check has to
        // reach the client before start returns.
        h.manager->start(c.arguments);
        QStringList requests;
        for (const QUrl &url : h.client.requests)
            requests << url.toString(QUrl::FullyEncoded);
        EXPECT_EQ(requests, c.requests) << c.what;
        EXPECT_EQ(h.manager->identifyUpdateChecks(), c.identify) << c.what;
    }
}

TEST(UpdateManagerTest, AManualCheckIdentifiesAndReportsWhatTheFeedSays)
{
    // The same reply is judged twice, since an interactive check reports each outcome while a
    // background one speaks up for a newer version and keeps quiet otherwise.
    struct Case {
        const char *what;
        FeedReply reply;
        QStringList interactive;
        QStringList background;
    };
    const QString newer = QStringLiteral("newer 1.2 https://nimbravanto.app/r/1.2");
    // The running version is 1.0.0, so "1.0" counts as equal despite the different text. The two
    // bad links come with version 2.0, which shows that a newer version is reported as failed when
    // its link is not accepted.
    const Case cases[] = {
        {"a newer version", {feedWith("1.2", "https://nimbravanto.app/r/1.2"), {}}, {newer}, {newer}},
        {"the same version", {feedWith("1.0", "https://nimbravanto.app/r"), {}},
         {QStringLiteral("up to date")}, {}},
        {"an older version", {feedWith("0.9", "https://nimbravanto.app/r"), {}},
         {QStringLiteral("up to date")}, {}},
        {"a link outside the hosts", {feedWith("2.0", "https://evil.example.net/r"), {}},
         {QStringLiteral("failed")}, {}},
        {"an http link", {feedWith("2.0", "http://nimbravanto.app/r"), {}},
         {QStringLiteral("failed")}, {}},
        {"not XML", {"{}", {}}, {QStringLiteral("failed")}, {}},
        {"a version that does not parse", {feedWith("2.x", "https://nimbravanto.app/r"), {}},
         {QStringLiteral("failed")}, {}},
        {"a fetch failure", {{}, QStringLiteral("timeout")}, {QStringLiteral("failed")}, {}},
    };
    for (const Case &c : cases) {
        for (bool interactive : {true, false}) {
            // Automatic checks are on just for the background run, so each run makes one request:
            // from start, or from checkForUpdates.
            Harness h(official, nullptr, !interactive);
            h.client.answer = c.reply;
            h.manager->start({});
            if (interactive)
                h.manager->checkForUpdates();
            ASSERT_EQ(h.client.requests.size(), 1) << c.what;
            EXPECT_TRUE(h.client.requests.first().hasQuery()) << c.what;
            const QStringList &expected = interactive ? c.interactive : c.background;
            test::waitUntil([&] { return h.manager->canCheckForUpdates(); });
            // Delivers what is still queued, so that an unexpected late report shows up in the
            // comparison.
            QCoreApplication::processEvents();
            EXPECT_EQ(h.shown.events, expected) << c.what << (interactive ? " (interactive)" : "");
        }
    }
}

TEST(UpdateManagerTest, CanCheckWhileConfiguredAndIdle)
{
    Harness h(official);
    EXPECT_TRUE(h.manager->hasConfiguredUpdateFeed());
    // Connected before start, so the first change to true is recorded as well.
    QList<bool> reported;
    QObject::connect(h.manager.get(), &UpdateManager::canCheckForUpdatesChanged,
                     [&](bool can) { reported << can; });
    h.manager->start({});
    EXPECT_TRUE(h.manager->canCheckForUpdates());
    // Keeps the request open until release, which makes the busy state observable.
    h.client.holdAnswers = true;
    h.manager->checkForUpdates();
    EXPECT_FALSE(h.manager->canCheckForUpdates());
    h.manager->checkForUpdates(); // no second request while one runs
    EXPECT_EQ(h.client.requests.size(), 1);
    h.client.release();
    ASSERT_TRUE(test::waitUntil([&] { return h.manager->canCheckForUpdates(); }));
    // Start, check, answer: one change each. The ignored second call adds none.
    EXPECT_EQ(reported, (QList<bool>{true, false, true}));

    // Plain http is accepted for the development feed with the "dev" environment; here there is
    // none, so the manager counts as unconfigured. The switch then stays off, and a manual check
    // says so without making a request.
    Harness unconfigured(QStringLiteral("http://feeds.example.org/a.xml"));
    unconfigured.manager->start({});
    EXPECT_FALSE(unconfigured.manager->hasConfiguredUpdateFeed());
    EXPECT_FALSE(unconfigured.manager->canCheckForUpdates());
    unconfigured.manager->setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(unconfigured.manager->automaticallyChecksForUpdates());
    unconfigured.manager->checkForUpdates();
    EXPECT_EQ(unconfigured.shown.events, QStringList{QStringLiteral("unconfigured")});
    EXPECT_TRUE(unconfigured.client.requests.isEmpty());
}

TEST(UpdateManagerTest, SwitchingAutomaticChecksOnIdentifiesForTheRunAndOffNeverClearsIt)
{
    Harness h(official);
    h.manager->start({});
    EXPECT_FALSE(h.manager->identifyUpdateChecks());
    // Connected after start, so the count covers the two switches and nothing from the launch.
    int changes = 0;
    QObject::connect(h.manager.get(), &UpdateManager::changed, [&] { ++changes; });
    h.manager->setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(h.manager->identifyUpdateChecks());
    EXPECT_TRUE(h.manager->automaticallyChecksForUpdates());
    EXPECT_EQ(h.defaults.storedBool(UpdateManager::automaticChecksKey), true);
    h.manager->setAutomaticallyChecksForUpdates(false);
    // Identification outlasts the switch: once on, it holds for the rest of this manager's run.
    EXPECT_TRUE(h.manager->identifyUpdateChecks());
    EXPECT_FALSE(h.manager->automaticallyChecksForUpdates());
    EXPECT_EQ(changes, 2);
}

TEST(UpdateManagerTest, AnAbortedCheckLogsTheErrorsTypeNotWhatTheServerSent)
{
    Harness h(official);
    // The elements are left unclosed, so parsing fails, and the recognisable text would betray any
    // server content copied into the log.
    h.client.answer = {"<rss><item><version>9.9 <script>secret</script>", {}};
    h.manager->start({});
    captured.clear();
    // The handler is process-wide. It is put back before the expectation, so later output takes
    // its usual way.
    const auto previous = qInstallMessageHandler(captureMessages);
    h.manager->checkForUpdates();
    test::waitUntil([&] { return h.manager->canCheckForUpdates(); });
    // The second failure is one of fetching: its reason, "timeout", is appended to the error's
    // type in the log. The wait above is needed, as a check requested during another is ignored.
    h.client.answer = {{}, QStringLiteral("timeout")};
    h.manager->checkForUpdates();
    test::waitUntil([&] { return h.manager->canCheckForUpdates(); });
    qInstallMessageHandler(previous);
    EXPECT_EQ(captured, (QStringList{QStringLiteral("[Updates] Updater aborted (FeedParseError)."),
                                     QStringLiteral("[Updates] Updater aborted (FeedFetchError.timeout).")}));
}

// Checks were made at launch only: a program left running for weeks never looked again.
TEST(UpdateManagerTest, AutomaticChecksRepeatEveryDayWhileTheSwitchIsOn)
{
    using namespace std::chrono_literals;
    Harness h(official, nullptr, true);
    h.manager->start({});
    EXPECT_EQ(h.client.requests.size(), 1) << "at launch";
    // One minute short of a day brings nothing; the next minute completes 24 hours and brings the
    // check.
    h.advance(23h + 59min);
    EXPECT_EQ(h.client.requests.size(), 1);
    h.advance(1min);
    EXPECT_EQ(h.client.requests.size(), 2) << "a day after launch";
    EXPECT_TRUE(h.client.requests.last().hasQuery()) << "identified like the launch check";
    h.advance(24h);
    EXPECT_EQ(h.client.requests.size(), 3) << "a day later";

    // A manual check starts the day afresh.
    h.advance(12h);
    h.manager->checkForUpdates();
    EXPECT_TRUE(test::waitUntil([&] { return h.manager->canCheckForUpdates(); }));
    EXPECT_EQ(h.client.requests.size(), 4);
    // Counted from the earlier automatic check this would be 35 hours, well past a day. No request
    // here shows that the manual check moved the due time; the hour after it completes the new
    // day.
    h.advance(23h);
    EXPECT_EQ(h.client.requests.size(), 4);
    h.advance(1h);
    EXPECT_EQ(h.client.requests.size(), 5);

    h.manager->setAutomaticallyChecksForUpdates(false);
    h.advance(72h);
    EXPECT_EQ(h.client.requests.size(), 5) << "never while the switch is off";
    // The last check is 72 hours old, so one is due. The count is read an hour later, which leaves
    // open whether it comes at once or shortly after.
    h.manager->setAutomaticallyChecksForUpdates(true);
    h.advance(1h);
    EXPECT_EQ(h.client.requests.size(), 6) << "switched on with the last check days ago";
    h.advance(24h);
    EXPECT_EQ(h.client.requests.size(), 7);

    Harness off(official);
    off.manager->start({});
    // No check is running, so the wait inside returns directly and the empty request list covers
    // all three days.
    off.advance(72h);
    EXPECT_TRUE(off.client.requests.isEmpty()) << "never with the switch off from the start";
}
