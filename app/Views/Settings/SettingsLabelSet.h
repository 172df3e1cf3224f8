#pragma once

#include "app/Views/Settings/SettingsWidgets.h"

#include <QFont>
#include <QList>
#include <QString>

namespace vanto {

// The texts of one settings tab: each made from its text key and named by it, so that tests and
// the tab find it by key, and all of them following the text size together. The labels belong
// to the widgets they are placed in.
class SettingsLabelSet {
public:
    // A label of the localized text `key` (`english` where the table has none).
    SettingsLabel *make(const char *key, const char *english, double size, QFont::Weight weight,
                        const DynamicColor &color);
    // The label of `key`; none: null.
    SettingsLabel *find(const QString &key) const;
    const QList<SettingsLabel *> &all() const { return m_labels; }
    void setFontScaleOffset(double offset);

private:
    QList<SettingsLabel *> m_labels;
};

} // namespace vanto
