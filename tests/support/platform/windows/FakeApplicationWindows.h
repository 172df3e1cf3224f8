#pragma once

#include "platform/windows/ApplicationWindows.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace vanto {

// Application windows in memory that tests drive.
class FakeApplicationWindows : public ApplicationWindows {
public:
    bool canPostKeyEvents() override { return permission; }
    void openPermissionSettings() override { ++settingsOpenings; }
    std::optional<RunningApplication> activeApplication() override { return active; }
    bool isTerminated(const RunningApplication &application) override
    {
        return terminated.contains(application.processIdentifier);
    }
    bool activate(const RunningApplication &application) override;
    void hideApplication() override { ++hides; }
    // As on the display: the key its class names, else none for a terminal told only by its
    // focused element, else Ctrl+V.
    PasteKey pasteKey(const RunningApplication &application, bool focusedIsTerminal) override
    {
        const QString bundle = application.bundleIdentifier.value_or(QString());
        if (pasteKeys.contains(bundle))
            return pasteKeys.value(bundle);
        return focusedIsTerminal ? PasteKey::none : PasteKey::controlV;
    }
    KeyPress postPasteKeystroke(const RunningApplication &application, PasteKey key) override;
    bool isModifierKeyDown() override { return modifierKeyDown; }
    std::optional<QString> ownBundleIdentifier() override { return ownBundle; }
    qint64 ownProcessIdentifier() override { return ownProcess; }

    bool permission = true;
    std::optional<RunningApplication> active;
    QSet<qint64> terminated;
    // Whether an activation is accepted, and whether it brings the application in front at once.
    bool acceptsActivation = true;
    bool activationBringsToFront = true;
    KeyPress keyPressResult = KeyPress::posted;
    // The paste key by bundle identifier; Ctrl+V for the others.
    QHash<QString, PasteKey> pasteKeys;
    bool modifierKeyDown = false;
    std::optional<QString> ownBundle = QStringLiteral("com.nimbra.vanto");
    qint64 ownProcess = 1;

    // What happened, in order.
    QList<RunningApplication> activations;
    QList<RunningApplication> keystrokes;
    // The key of each of the keystrokes.
    QList<PasteKey> postedKeys;
    int hides = 0;
    int settingsOpenings = 0;
};

} // namespace vanto
