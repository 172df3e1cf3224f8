#pragma once

#include "app/Views/Settings/SettingsLabelSet.h"
#include "app/Views/Settings/SettingsWidgets.h"
#include "app/Views/Settings/ShortcutRecorder.h"

#include <QList>

class QHBoxLayout;
class QPushButton;

namespace vanto {

class AppSettings;
class KeyCapView;

// The card that shows the global shortcut and records a new one. Recording stops whenever the
// card goes away or is hidden (the panel closing).
class ShortcutRecorderView : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutRecorderView(AppSettings &settings,
                                  ShortcutRecorder::Services services = ShortcutRecorder::systemServices(),
                                  QWidget *parent = nullptr);

    ShortcutRecorder &recorder() { return m_recorder; }
    QStringList shownKeys() const;
    QPushButton *recordButton() const { return m_record; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *recordingPill() const { return m_pill; }
    SettingsLabel *errorLabel() const { return m_error; }
    SettingsLabel *successLabel() const { return m_success; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    AppSettings &m_settings;
    ShortcutRecorder m_recorder;
    QHBoxLayout *m_caps = nullptr;
    QList<KeyCapView *> m_capViews;
    QPushButton *m_record = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_pill = nullptr;
    SettingsLabel *m_error = nullptr;
    SettingsLabel *m_success = nullptr;
};

// The Shortcuts category: the header, the recorder and a read-only list of the panel's keys.
class ShortcutsSettingsTab : public SettingsTabView {
    Q_OBJECT
public:
    explicit ShortcutsSettingsTab(AppSettings &settings,
                                  ShortcutRecorder::Services services = ShortcutRecorder::systemServices(),
                                  QWidget *parent = nullptr);

    void teardown() override;
    ShortcutRecorderView *recorderView() const { return m_recorder; }
    // The two reference groups' captions and cards.
    QList<SettingsLabel *> groupCaptions() const { return m_captions; }
    QList<QWidget *> groupCards() const { return m_cards; }
    SettingsLabel *label(const QString &key) const;

private:
    void refresh();

    AppSettings &m_settings;
    ShortcutRecorderView *m_recorder = nullptr;
    SettingsLabelSet m_labels;
    QList<SettingsLabel *> m_captions;
    QList<QWidget *> m_cards;
};

} // namespace vanto
