/*
 * Stores the appearance as a dynamic property on the widget itself, so that isDark() finds the
 * nearest setting by walking up the parents and set() only has to write one widget and repaint
 * those below it.
 */
#include "core/Views/ViewAppearance.h"

#include <QVariant>
#include <QWidget>

namespace vanto {

namespace {
constexpr const char *darkAppearanceProperty = "vantoDarkAppearance";
}

void ViewAppearance::set(QWidget *widget, std::optional<bool> dark)
{
    if (!widget)
        return;
    // Setting an invalid QVariant removes a dynamic property, so the widget inherits from its
    // parents again.
    widget->setProperty(darkAppearanceProperty, dark ? QVariant(*dark) : QVariant());
    widget->update();
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->update();
}

bool ViewAppearance::isDark(const QWidget *widget)
{
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        const QVariant value = current->property(darkAppearanceProperty);
        // A missing property reads as an invalid QVariant and the walk goes on; a stored false
        // stops it and so overrides a dark ancestor.
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
    }
    return false;
}

} // namespace vanto
