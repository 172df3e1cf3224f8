#pragma once

#include "app/Views/Settings/SettingsWidgets.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <optional>

class QMenu;
class QPushButton;
class QToolButton;

namespace vanto {

class AppNavigationState;
class AppSettings;
class CapturePauseController;
class ClipboardCoordinator;
class Clock;

// The first row of the history card: whether new copies are recorded, and the pause controls.
// It keeps no pause state: it draws the shared controller's state on every change of it.
class CapturePauseRow : public QWidget {
    Q_OBJECT
public:
    CapturePauseRow(CapturePauseController &controller, Clock &clock, double fontScaleOffset,
                    QWidget *parent = nullptr);

    QString statusText() const;
    // "Resumes in 04:59": the time left, rounded up, never below zero.
    QString countdownText(const QDateTime &deadline) const;

    SettingsLabel *statusLabel() const { return m_status; }
    SettingsLabel *countdownLabel() const { return m_countdown; }
    QToolButton *pauseForButton() const { return m_pauseFor; }
    QToolButton *pauseLongerButton() const { return m_pauseLonger; }
    QPushButton *resumeButton() const { return m_resume; }

private:
    QMenu *pauseMenu(bool longer);
    void refresh();

    CapturePauseController &m_controller;
    Clock &m_clock;
    SettingsLabel *m_status = nullptr;
    SettingsLabel *m_countdown = nullptr;
    QToolButton *m_pauseFor = nullptr;
    QToolButton *m_pauseLonger = nullptr;
    QPushButton *m_resume = nullptr;
};

// "Clipboard & History": the capture pause, the icon flash, the memory limit, the two delete
// confirmations and the command that clears the history. Every switch writes its setting at once.
class ClipboardHistorySettingsSection : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Without one the pause row is left out.
        CapturePauseController *capturePause = nullptr;
        Clock *clock = nullptr;
        // Plans and applies a new memory limit; without one the limit menu does nothing.
        ClipboardCoordinator *coordinator = nullptr;
        // The list's modal flag.
        std::function<void(bool)> setModalPresented;
    };
    ClipboardHistorySettingsSection(AppSettings &settings, AppNavigationState &navigation, Services services,
                                    QWidget *parent = nullptr);
    ~ClipboardHistorySettingsSection() override;

    // The memory limit: plans a size, applies it at once when nothing would be removed, else asks.
    void proposeLimit(int mb);
    QToolButton *memoryLimitButton() const { return m_memoryLimitButton; }
    QMessageBox *limitConfirmation() const { return m_confirmation; }
    QMessageBox *limitFailure() const { return m_failure; }
    QWidget *memoryInfoPopover() const { return m_memoryInfo; }
    QToolButton *memoryInfoButton() const { return m_infoButton; }
    void setMemoryInfoShown(bool shown);
    // Closes whatever of the limit flow is shown and lowers the modal flag.
    void teardown();

    SettingsCard *card() const { return m_card; }
    CapturePauseRow *capturePauseRow() const { return m_pauseRow; }
    SettingsSwitchRow *row(const QString &titleKey) const;
    QWidget *dependentRow() const { return m_dependent; }
    SettingsSwitch *dependentSwitch() const { return m_dependentSwitch; }
    QToolButton *clearButton() const { return m_clear; }
    // Rows shown in the card.
    int visibleRowCount() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // Ticks the limit menu's item of the size in force, and no other.
    void tickLimitInForce();
    void applyLimit(int mb, std::optional<quint64> expectedRevision);
    void finishConfirmation();
    void showFailure();
    void setModal(bool presented);

    AppSettings &m_settings;
    AppNavigationState &m_navigation;
    Services m_services;
    std::optional<int> m_pendingLimit;
    std::optional<quint64> m_pendingRevision;
    qint64 m_removalCount = 0;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_failure;
    QToolButton *m_memoryLimitButton = nullptr;
    QToolButton *m_infoButton = nullptr;
    QWidget *m_memoryInfo = nullptr;
    SettingsCard *m_card = nullptr;
    CapturePauseRow *m_pauseRow = nullptr;
    QList<SettingsSwitchRow *> m_rows;
    QWidget *m_dependent = nullptr;
    QWidget *m_dependentDivider = nullptr;
    SettingsSwitch *m_dependentSwitch = nullptr;
    QToolButton *m_clear = nullptr;
};

} // namespace vanto
