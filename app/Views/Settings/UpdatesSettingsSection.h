#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace vanto {

class SettingsLabel;
class UpdateManager;

// The About card's updates section: the automatic-check checkbox and the "Check for Updates"
// button, both reading the update manager each time it announces a change. Without a manager
// (no update channel) the checkbox is off and disabled and the button a plain, disabled face.
class UpdatesSettingsSection : public QWidget {
    Q_OBJECT
public:
    UpdatesSettingsSection(UpdateManager *manager, double fontScaleOffset, QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return m_checkBox; }
    QPushButton *checkButton() const { return m_button; }
    SettingsLabel *titleLabel() const { return m_title; }
    SettingsLabel *descriptionLabel() const { return m_description; }
    void setFontScaleOffset(double offset);

protected:
    bool event(QEvent *event) override;

private:
    void refresh();
    void applyButtonColors();

    UpdateManager *m_manager;
    QCheckBox *m_checkBox = nullptr;
    SettingsLabel *m_title = nullptr;
    SettingsLabel *m_description = nullptr;
    QPushButton *m_button = nullptr;
};

} // namespace vanto
