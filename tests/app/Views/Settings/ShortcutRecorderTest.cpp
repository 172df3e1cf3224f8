/*
 * Drives ShortcutRecorder with synthetic key events and checks what it consumes, reports and
 * stores. A press is sent to a plain widget; while recording, the recorder's event filter takes it
 * first, translates the native key, tests the combination and writes it to the settings.
 * ShortcutRecorder::active() is state shared by the whole process, so the tests also check that it
 * is cleared when recording ends. The last test covers the mapping between key codes and keysyms
 * on its own.
 */
#include "app/Views/Settings/ShortcutRecorder.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LaunchAtLoginManager.h"
#include "core/Services/KeyHelper.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/hotkey/X11GlobalHotKey.h"
#include "tests/support/Wait.h"
#include "tests/support/platform/appearance/FakeApplicationAppearance.h"
#include "tests/support/platform/appearance/FakeSystemAppearance.h"
#include "tests/support/platform/login/FakeLoginItemService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace vanto;

namespace {

// Native key codes of the fake keyboard and the key codes a grab takes for them.
constexpr std::uint32_t nativeV = 55, nativeK = 45, native1 = 10, nativeEscape = 9, nativeShift = 50,
                        nativeMedia = 160;
constexpr std::uint32_t mediaKeysym = 0x1008ff11;
constexpr std::uint32_t ctrlAlt = KeyHelper::controlKey | KeyHelper::optionKey;

class KeyTarget : public QWidget {
public:
    int presses = 0;

protected:
    // Counts the presses that get past the recorder's filter; press() compares this count before
    // and after sending.
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

// One recorder over fake services. The recorder is declared after the settings it refers to, so it
// is destroyed before them.
struct RecorderWorld {
    RecorderWorld()
    {
        AppSettings::Services services;
        services.launchAtLogin = &launchAtLogin;
        services.systemAppearance = &system;
        services.applicationAppearance = &application;
        // Decides which combinations can be stored: none without a modifier, and key code 40 with
        // control and shift counts as taken. The same key with control and option is accepted,
        // which lets the table try key K both ways.
        services.canRegisterHotKey = [](std::uint32_t keyCode, std::uint32_t modifiers) {
            if (modifiers == 0)
                return HotKeyResult::failure(HotKeyError::missingModifier());
            if (keyCode == 40 && modifiers == (KeyHelper::controlKey | KeyHelper::shiftKey))
                return HotKeyResult::failure(HotKeyError::inUse());
            return HotKeyResult::success();
        };
        settings = std::make_unique<AppSettings>(defaults, false, QString(), std::move(services));
        // Counts change notifications, so a test can tell one combined update of key code and
        // modifiers from two separate ones.
        settings->onHotKeyChanged = [this] { ++registrations; };
        ShortcutRecorder::Services recorderServices;
        recorderServices.keyCodeForNativeKey = [](std::uint32_t native) -> std::optional<std::uint32_t> {
            static const std::map<std::uint32_t, std::uint32_t> keys{
                {nativeV, 9}, {nativeK, 40}, {native1, 18}, {nativeEscape, 53},
                {nativeMedia, X11GlobalHotKey::keysymCodeBase + mediaKeysym}};
            // A native key outside the table has no key code. The shift key (50) and the control
            // key (37) take this path, so pressing them alone leaves the recorder waiting.
            auto it = keys.find(native);
            return it == keys.end() ? std::nullopt : std::optional(it->second);
        };
        // Reads the flag when it is called, not when the world is built, so a test may change
        // registered after construction. It reports the outcome after storing, whereas
        // canRegisterHotKey is asked about a candidate.
        recorderServices.registration = [this](std::uint32_t, std::uint32_t) {
            return registered ? HotKeyResult::success()
                              : HotKeyResult::failure(HotKeyError::registrationFailed(-2));
        };
        recorder = std::make_unique<ShortcutRecorder>(*settings, recorderServices);
    }

    // Sends the press to a widget; true when the widget did not get it.
    bool press(int key, Qt::KeyboardModifiers modifiers, std::uint32_t native, std::uint32_t nativeModifiers = 0)
    {
        const int before = target.presses;
        QKeyEvent event(QEvent::KeyPress, key, modifiers, native, 0, nativeModifiers);
        QCoreApplication::sendEvent(&target, &event);
        // The test and the stop run one turn later.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return target.presses == before;
    }

    MemoryUserDefaults defaults;
    FakeLoginItemService loginItem;
    LaunchAtLoginManager launchAtLogin{loginItem};
    FakeSystemAppearance system;
    FakeApplicationAppearance application;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ShortcutRecorder> recorder;
    KeyTarget target;
    int registrations = 0;
    bool registered = true;
};

// One press and the state expected after it. The last two fields are what the settings hold in the
// end: 9 with 0x1200 is the shortcut a new world starts with, so those values mean nothing was
// stored. An empty error or success means that no such message is shown.
struct KeyCase {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::uint32_t native;
    std::uint32_t nativeModifiers;
    bool registered;
    bool stillRecording;
    QString error;
    QString success;
    std::uint32_t keyCode;
    std::uint32_t storedModifiers;
};

} // namespace

TEST(ShortcutRecorderTest, AKeyPressWhileRecordingIsConsumedAndTested)
{
    const QString missing = HotKeyError::missingModifier().errorDescription();
    const QString inUse = HotKeyError::inUse().errorDescription();
    const auto updated = [](const char *shortcut) { return QStringLiteral("Shortcut updated to ") + QString::fromUtf8(shortcut); };
    // A key without a table code gets its keysym added to a base, and the same sum must appear in
    // the message and in the settings.
    const std::uint32_t mediaCode = X11GlobalHotKey::keysymCodeBase + mediaKeysym;
    const KeyCase cases[] = {
        {"letter alone", Qt::Key_V, Qt::NoModifier, nativeV, 0, true, true, missing, {}, 9, 0x1200},
        {"shift and a letter", Qt::Key_V, Qt::ShiftModifier, nativeV, 0, true, false, {}, updated("⇧V"), 9, KeyHelper::shiftKey},
        {"shift keeps the key of a symbol", Qt::Key_Exclam, Qt::ShiftModifier, native1, 0, true, false, {}, updated("⇧1"), 18, KeyHelper::shiftKey},
        {"escape with modifiers", Qt::Key_Escape, Qt::ControlModifier | Qt::ShiftModifier, nativeEscape, 0, true, false, {}, {}, 9, 0x1200},
        {"shift alone", Qt::Key_Shift, Qt::ShiftModifier, nativeShift, 0, true, true, {}, {}, 9, 0x1200},
        {"control alone", Qt::Key_Control, Qt::ControlModifier, 37, 0, true, true, {}, {}, 9, 0x1200},
        {"caps lock and keypad dropped", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier, nativeK, 0x2, true, false, {}, updated("⌃⌥K"), 40, ctrlAlt},
        {"unknown key", Qt::Key_unknown, Qt::ControlModifier, nativeMedia, 0, true, false, {},
         updated("⌃Key ") + QString::number(mediaCode), mediaCode, KeyHelper::controlKey},
        {"in use keeps the stored one", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, nativeK, 0, true, true, inUse, {}, 9, 0x1200},
        {"stored but not registered", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, nativeK, 0, false, false,
         HotKeyError::registrationFailed(-2).errorDescription(), {}, 40, ctrlAlt},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps stored shortcuts, messages and counters from carrying
        // over to the next.
        RecorderWorld world;
        // Only the stored-but-not-registered case sets this to false. There the new values stay in
        // the settings, one notification is counted, and the error is shown in place of the
        // success message.
        world.registered = c.registered;
        world.recorder->startRecording();
        EXPECT_EQ(ShortcutRecorder::active(), world.recorder.get());
        // Consumption is expected in every case, including rejected combinations and lone
        // modifiers: while recording, no press may reach the widget.
        EXPECT_TRUE(world.press(c.key, c.modifiers, c.native, c.nativeModifiers));
        EXPECT_EQ(world.recorder->isRecording(), c.stillRecording);
        EXPECT_EQ(world.recorder->errorMessage(), c.error);
        EXPECT_EQ(world.recorder->successMessage(), c.success);
        EXPECT_EQ(world.settings->hotKeyKeyCode(), c.keyCode);
        EXPECT_EQ(world.settings->hotKeyModifiers(), c.storedModifiers);
        // Stored both values with one registration, or nothing at all.
        EXPECT_EQ(world.registrations, c.success.isEmpty() && c.registered ? 0 : 1);
        if (!c.stillRecording) {
            // Stopped: the filter is gone, keys reach the panel again.
            EXPECT_EQ(ShortcutRecorder::active(), nullptr);
            EXPECT_FALSE(world.press(Qt::Key_V, Qt::ShiftModifier, nativeV));
        }
    }
}

TEST(ShortcutRecorderTest, ShortcutOverridesAreTakenOnlyWhileRecording)
{
    RecorderWorld world;
    QKeyEvent before(QEvent::ShortcutOverride, Qt::Key_Comma, Qt::ControlModifier, 59, 0, 0);
    // Qt creates events as accepted. Ignoring it first means that an accepted state afterwards can
    // only come from someone who took the event.
    before.ignore();
    QCoreApplication::sendEvent(&world.target, &before);
    EXPECT_FALSE(before.isAccepted());

    world.recorder->startRecording();
    // The same key as before recording, so the recorder's state is the only difference. Accepting
    // the override makes Qt deliver the keys as a normal press instead of triggering a shortcut
    // bound to them.
    QKeyEvent during(QEvent::ShortcutOverride, Qt::Key_Comma, Qt::ControlModifier, 59, 0, 0);
    during.ignore();
    QCoreApplication::sendEvent(&world.target, &during);
    EXPECT_TRUE(during.isAccepted());

    // Destroying the recorder while recording removes the filter.
    world.recorder.reset();
    EXPECT_EQ(ShortcutRecorder::active(), nullptr);
    EXPECT_FALSE(world.press(Qt::Key_V, Qt::ShiftModifier, nativeV));
}

TEST(ShortcutRecorderTest, APressOfTheCurrentShortcutIsRecordedAndTheResetMessageClearsAfterThreeSeconds)
{
    RecorderWorld world;
    world.recorder->startRecording();
    world.recorder->recordCurrentShortcut();
    EXPECT_FALSE(world.recorder->isRecording());
    EXPECT_EQ(world.recorder->successMessage(), QString::fromUtf8("Shortcut updated to ⌃⇧V"));

    // Stores something other than the default first, so the reset has a visible effect: 40 with
    // control and option must go back to 9 with 0x1200.
    world.settings->updateHotKey(40, ctrlAlt);
    world.recorder->startRecording();
    QElapsedTimer clock;
    // Started before the reset, so the measured time covers the message's whole life.
    clock.start();
    world.recorder->resetToDefault();
    EXPECT_FALSE(world.recorder->isRecording());
    EXPECT_EQ(world.settings->hotKeyKeyCode(), 9u);
    EXPECT_EQ(world.settings->hotKeyModifiers(), 0x1200u);
    const QString reset = QString::fromUtf8("Reset to default ⌃⇧V");
    EXPECT_EQ(world.recorder->successMessage(), reset);
    ASSERT_TRUE(test::waitUntil([&] { return world.recorder->successMessage().isEmpty(); }, 10000));
    // The lower bound proves the message was not cleared too soon; 10 ms of slack allows for a
    // timer that fires slightly early. The 10 seconds above are only the limit for giving up.
    EXPECT_GE(clock.elapsed(), ShortcutRecorder::resetMessageMs - 10);
}

TEST(ShortcutRecorderTest, EveryTableCodeRoundTripsThroughItsKeysymAndOtherKeysGetCodesOfTheirOwn)
{
    int codes = 0;
    for (std::uint32_t code = 0; code < 256; ++code) {
        // Zero means the code has no keysym and is skipped. For the rest, the way back must give
        // the same code, so two codes sharing one keysym would fail here.
        const std::uint32_t keysym = X11GlobalHotKey::keysymForKeyCode(code);
        if (keysym == 0)
            continue;
        ++codes;
        EXPECT_EQ(X11GlobalHotKey::keyCodeForKeysym(keysym), code) << code;
    }
    // Keeps the loop from passing on an empty or badly shortened table.
    EXPECT_GT(codes, 90);
    // A capital letter names the letter's key; an unknown keysym comes back from its code.
    EXPECT_EQ(X11GlobalHotKey::keyCodeForKeysym('V'), 9u);
    const std::optional<std::uint32_t> media = X11GlobalHotKey::keyCodeForKeysym(mediaKeysym);
    ASSERT_TRUE(media.has_value());
    // The keysym can be recovered from the code alone, so storing the code is enough to grab such
    // a key later.
    EXPECT_EQ(X11GlobalHotKey::keysymForKeyCode(*media), mediaKeysym);
    EXPECT_EQ(KeyHelper::keyCodeToString(*media), QStringLiteral("Key ") + QString::number(*media));
    EXPECT_FALSE(X11GlobalHotKey::keyCodeForKeysym(0).has_value());
}
