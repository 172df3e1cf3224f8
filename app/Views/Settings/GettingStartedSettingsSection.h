#pragma once

#include "app/Views/Settings/SettingsWidgets.h"

#include <functional>

class QPushButton;

namespace vanto {

// The last section of the General tab: a heading and a card that offers the tips again. It holds
// no logic: Show Tips runs the closure it was given.
class GettingStartedSettingsSection : public QWidget {
    Q_OBJECT
public:
    GettingStartedSettingsSection(double fontScaleOffset, std::function<void()> onShowTips, QWidget *parent = nullptr);
    QPushButton *showTipsButton() const { return m_button; }

private:
    QPushButton *m_button;
};

} // namespace vanto
