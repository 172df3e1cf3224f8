#pragma once

#include "app/Models/SettingsCategory.h"

#include <QMetaType>

#include <optional>

namespace vanto {

// What the history panel shows: the history list, or the settings at one category.
class MainViewMode {
public:
    // The history list.
    MainViewMode() = default;

    static MainViewMode clipboard() { return MainViewMode(); }
    static MainViewMode settings(SettingsCategory category) { return MainViewMode(category); }

    bool isSettings() const { return m_category.has_value(); }
    // The category shown; none for the list.
    std::optional<SettingsCategory> settingsCategory() const { return m_category; }

    friend bool operator==(const MainViewMode &, const MainViewMode &) = default;

private:
    explicit MainViewMode(SettingsCategory category)
        : m_category(category)
    {
    }

    std::optional<SettingsCategory> m_category;
};

} // namespace vanto

Q_DECLARE_METATYPE(vanto::MainViewMode)
