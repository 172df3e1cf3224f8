/*
 * Builds the clickable header of a collapsible list and reports its state to assistive technology.
 * A mouse click and the accessible press action both end in setExpanded, which stores the state,
 * swaps the two chevrons, sends the accessibility events and then emits expandedChanged. The
 * header does not touch the list itself, so showing or hiding it is left to whoever listens to
 * that signal. The accessible value and the change event take their words from the same stateText,
 * so they agree.
 */
#include "app/Views/Settings/PrivacySettingsTabDisclosure.h"

#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/GeneralSymbols.h"
#include "app/Views/Settings/SettingsWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLayout>

#include <algorithm>

namespace vanto {

namespace {

// Qt's button interface has no value: this one adds it, with the expandable states.
class PrivacyDisclosureAccessible final : public QAccessibleWidget {
public:
    explicit PrivacyDisclosureAccessible(PrivacySettingsTabDisclosure *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
        // Qt reports objects connected to this signal as controlled by the button. The text has to
        // match a signal's signature, argument type included.
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return disclosure()->stateText();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, so flags such as disabled or invisible are kept.
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = disclosure()->isExpanded();
        state.collapsed = !disclosure()->isExpanded();
        return state;
    }

    // One element: its name is the label's text, and the chevron is not read out.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &name) override
    {
        // click() emits clicked, so the press action toggles through the same connection as the
        // mouse, and a disabled header ignores it. Other action names do nothing.
        if (name == pressAction())
            disclosure()->click();
    }

private:
    // The cast holds because the factory below creates this interface only for that class.
    PrivacySettingsTabDisclosure *disclosure() const { return static_cast<PrivacySettingsTabDisclosure *>(widget()); }
};

QAccessibleInterface *privacyDisclosureAccessibleFactory(const QString &className, QObject *object)
{
    // Qt offers the class names of an object's whole inheritance chain, so a subclass matches here
    // too. Returning null lets Qt go on to other factories.
    if (className == QLatin1String(PrivacySettingsTabDisclosure::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new PrivacyDisclosureAccessible(static_cast<PrivacySettingsTabDisclosure *>(object));
    return nullptr;
}

} // namespace

PrivacySettingsTabDisclosure::PrivacySettingsTabDisclosure(double fontScaleOffset, QWidget *parent)
    : QAbstractButton(parent)
{
    // A function-local static runs once, so the first header installs the factory for all later
    // ones. The comma expression only supplies a value to initialise it with.
    static const bool installed = (QAccessible::installFactory(privacyDisclosureAccessibleFactory), true);
    (void)installed;
    ensureGeneralSymbols();
    setObjectName(QStringLiteral("builtInDisclosure"));
    setFocusPolicy(Qt::NoFocus);
    // As high as the label needs at the width given: a wrapped title takes its lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_labelRow = new QHBoxLayout;
    m_labelRow->setContentsMargins(0, 0, 0, 0);
    m_labelRow->setSpacing(8);
    // The stretch gives the label all the spare width, which keeps the chevron at the right edge.
    row->addLayout(m_labelRow, 1);
    const double size = 12 + fontScaleOffset;
    const DynamicColor &secondary = DesignTokens::hudSecondaryText();
    m_collapsedChevron = new SymbolView(SymbolName("chevron.right"), size, secondary);
    m_expandedChevron = new SymbolView(SymbolName("chevron.down"), size, secondary);
    for (SymbolView *chevron : {m_collapsedChevron, m_expandedChevron}) {
        chevron->setObjectName(QStringLiteral("disclosureChevron"));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    // Matches the initial m_expanded of false. setExpanded(false) could not do this, as it returns
    // early when nothing changes.
    m_expandedChevron->hide();
    // The content between the paddings is at least 20 points high, more at the larger text sizes.
    setMinimumHeight(20 + int(std::max(0.0, fontScaleOffset)) + 24);
    connect(this, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
}

void PrivacySettingsTabDisclosure::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    // Set before the events below, because stateText reads it.
    m_expanded = expanded;
    m_collapsedChevron->setVisible(!expanded);
    m_expandedChevron->setVisible(expanded);
    QAccessibleValueChangeEvent value(this, stateText());
    QAccessible::updateAccessibility(&value);
    // This state marks which flags changed, not their new values. Both flip on every toggle, so
    // both are set; the new values come from the interface's state().
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent state(this, changed);
    QAccessible::updateAccessibility(&state);
    emit expandedChanged(expanded);
}

QString PrivacySettingsTabDisclosure::chevronName() const
{
    return (m_expanded ? m_expandedChevron->name() : m_collapsedChevron->name()).toString();
}

QString PrivacySettingsTabDisclosure::stateText() const
{
    return m_expanded ? L10n(QStringLiteral("settings.privacy.expanded"), QStringLiteral("Expanded"))
                      : L10n(QStringLiteral("settings.privacy.collapsed"), QStringLiteral("Collapsed"));
}

QSize PrivacySettingsTabDisclosure::sizeHint() const
{
    // Without a layout the size is invalid (-1, -1), and expandedTo then yields the minimum size.
    const QSize content = layout() ? layout()->sizeHint() : QSize();
    return content.expandedTo(minimumSize());
}

QSize PrivacySettingsTabDisclosure::minimumSizeHint() const
{
    const QSize content = layout() ? layout()->minimumSize() : QSize();
    return content.expandedTo(minimumSize());
}

int PrivacySettingsTabDisclosure::heightForWidth(int width) const
{
    const int content = layout() ? layout()->totalHeightForWidth(width) : 0;
    // The floor is 44 at an offset of zero or less (20 + 0 + 24) and 47 at an offset of 3. A title
    // that wraps past it makes the header taller.
    return std::max(content, minimumHeight());
}

void PrivacySettingsTabDisclosure::paintEvent(QPaintEvent *)
{
    // Plain: the label and the chevron draw themselves.
}

} // namespace vanto
