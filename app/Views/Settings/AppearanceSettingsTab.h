#pragma once

#include "app/Views/Settings/SettingsLabelSet.h"
#include "app/Views/Settings/SettingsWidgets.h"

#include <QList>

namespace vanto {

class AppSettings;
class DesktopPreferences;
class SettingsIcon;
class ThemeSegmentedControl;
class TextSizeSegmentedControl;

// The Appearance category: the theme and the text size, each written at once through the
// settings model, and a preview of the text size. It keeps no state: every change of the model
// redraws it.
class AppearanceSettingsTab : public SettingsTabView {
    Q_OBJECT
public:
    // The pickers read reduce motion from `preferences`; none: they animate.
    explicit AppearanceSettingsTab(AppSettings &settings, QWidget *parent = nullptr,
                                   const DesktopPreferences *preferences = nullptr);

    ThemeSegmentedControl *themeControl() const { return m_theme; }
    TextSizeSegmentedControl *textSizeControl() const { return m_textSize; }
    // Its texts, by key.
    SettingsLabel *label(const QString &key) const;
    const QList<SettingsIcon *> &icons() const { return m_icons; }

private:
    void refresh();

    AppSettings &m_settings;
    ThemeSegmentedControl *m_theme = nullptr;
    TextSizeSegmentedControl *m_textSize = nullptr;
    SettingsLabelSet m_labels;
    QList<SettingsIcon *> m_icons;
};

} // namespace vanto
