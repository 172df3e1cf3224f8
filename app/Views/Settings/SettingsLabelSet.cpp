/*
 * Creates the localized labels of a settings tab and keeps pointers to them in one list, through
 * which a later text-size change reaches them and a lookup compares the object name set at
 * creation.
 */
#include "app/Views/Settings/SettingsLabelSet.h"

#include "app/Models/LocalizationManager.h"

namespace vanto {

SettingsLabel *SettingsLabelSet::make(const char *key, const char *english, double size, QFont::Weight weight,
                                      const DynamicColor &color)
{
    auto *label = new SettingsLabel(L10n(QString::fromLatin1(key), QString::fromUtf8(english)), size, weight, color);
    label->setObjectName(QString::fromLatin1(key));
    m_labels.append(label);
    return label;
}

SettingsLabel *SettingsLabelSet::find(const QString &key) const
{
    // Searched in order of creation: for a repeated key, the first label is returned.
    for (SettingsLabel *label : m_labels) {
        if (label->objectName() == key)
            return label;
    }
    return nullptr;
}

void SettingsLabelSet::setFontScaleOffset(double offset)
{
    for (SettingsLabel *label : m_labels)
        label->setFontScaleOffset(offset);
}

} // namespace vanto
