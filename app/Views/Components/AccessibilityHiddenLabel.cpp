/*
 * Keeps a caption on screen while hiding it from assistive technology. Constructing the first
 * label registers a factory with Qt, which answers for this class with an interface that has no
 * text and is flagged invisible; every other class gets null.
 */
#include "app/Views/Components/AccessibilityHiddenLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace vanto {

namespace {

class HiddenLabelAccessible : public QAccessibleWidget {
public:
    explicit HiddenLabelAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    {
    }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface *hiddenLabelAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(AccessibilityHiddenLabel::staticMetaObject.className()) && object->isWidgetType())
        return new HiddenLabelAccessible(static_cast<QWidget *>(object));
    // Null tells Qt that this factory has no answer, so its usual lookup goes on.
    return nullptr;
}

} // namespace

AccessibilityHiddenLabel::AccessibilityHiddenLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // A local static is initialised once, so later labels don't register the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(hiddenLabelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

} // namespace vanto
