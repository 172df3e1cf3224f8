/*
 * Shows the automatic-check setting and a button that starts a check, holding no copy of either
 * state. User actions go to the update manager, and refresh() reads its values back into the
 * widgets, both after a toggle and when the manager signals a change. Styling takes a separate
 * path: applyButtonColors() rebuilds the button's style sheet from the current appearance,
 * prompted by a font change or by show, reparent and paint events. Both paths need the widgets the
 * constructor creates first.
 */
#include "app/Views/Settings/UpdatesSettingsSection.h"

#include "app/Updates/UpdateManager.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "app/Views/Settings/SettingsWidgets.h"
#include "core/Views/ViewAppearance.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vanto {

// The manager may be null. It is kept as a plain pointer and not deleted here, so it must outlive
// the section.
UpdatesSettingsSection::UpdatesSettingsSection(UpdateManager *manager, double fontScaleOffset, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("updatesSection"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // No title of its own: the texts beside it are not its label, so clicking them changes nothing.
    m_checkBox = new QCheckBox;
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    const QString title = L10n(QStringLiteral("settings.updates.auto_check"), QStringLiteral("Automatically check for updates"));
    m_checkBox->setAccessibleName(title);
    row->addWidget(m_checkBox, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    m_title = new SettingsLabel(title, 13, QFont::Medium, DesignTokens::hudPrimaryText());
    m_title->setObjectName(QStringLiteral("settings.updates.auto_check"));
    m_description = new SettingsLabel(L10n(QStringLiteral("settings.updates.auto_check_description"),
                                           QStringLiteral("Check when Nimbra Vanto starts and periodically.")),
                                      11, QFont::Normal, DesignTokens::hudSecondaryText());
    m_description->setObjectName(QStringLiteral("settings.updates.auto_check_description"));
    m_description->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    row->addLayout(texts, 1);
    stack->addLayout(row);

    m_button = new QPushButton(L10n(QStringLiteral("updates.check"), QStringLiteral("Check for Updates")));
    m_button->setObjectName(QStringLiteral("checkForUpdates"));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::PointingHandCursor);
    stack->addWidget(m_button, 0, Qt::AlignLeft);

    connect(m_checkBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_manager)
            m_manager->setAutomaticallyChecksForUpdates(on);
        // The manager's value is what shows, whatever was clicked.
        refresh();
    });
    // canCheckForUpdates() is asked again at the click, so the button's enabled state, set at the
    // last refresh, is not relied on alone.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_manager && m_manager->canCheckForUpdates())
            m_manager->checkForUpdates();
    });
    if (m_manager) {
        connect(m_manager, &UpdateManager::changed, this, &UpdatesSettingsSection::refresh);
        connect(m_manager, &UpdateManager::canCheckForUpdatesChanged, this, &UpdatesSettingsSection::refresh);
    }
    // Needs both labels and the button to exist, as it sets fonts on them and gives the button its
    // first style sheet.
    setFontScaleOffset(fontScaleOffset);
    // The signals report later changes only, so the starting state has to be read once here.
    refresh();
}

void UpdatesSettingsSection::setFontScaleOffset(double offset)
{
    m_title->setFontScaleOffset(offset);
    m_description->setFontScaleOffset(offset);
    // The size is worked out from the base of 12 each time, so offsets replace one another: 2 and
    // then 3 gives 15, not 17.
    m_button->setFont(SettingsLayout::font(12 + offset, QFont::DemiBold));
    applyButtonColors();
}

void UpdatesSettingsSection::applyButtonColors()
{
    // White reads on the deeper blue in either appearance; an inert button is a plain face instead of
    // a dimmed blue, whose grey text would not read.
    const bool dark = ViewAppearance::isDark(this);
    // HexArgb writes the alpha into the colour name (#AARRGGBB), so translucent tokens stay
    // translucent in the sheet.
    const QString sheet =
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px; "
                       "padding: 8px 16px; } QPushButton:disabled { color: %2; background: %3; }")
            .arg(DesignTokens::hudAccent().resolved(false).name(QColor::HexArgb),
                 DesignTokens::hudSecondaryText().resolved(dark).name(QColor::HexArgb),
                 DesignTokens::hudHover().resolved(dark).name(QColor::HexArgb));
    // This also runs on paint events, and setting a style sheet restyles and repaints the button.
    // Without the comparison, one paint could keep prompting the next.
    if (m_button->styleSheet() != sheet)
        m_button->setStyleSheet(sheet);
}

bool UpdatesSettingsSection::event(QEvent *event)
{
    // Its appearance is known once it has a parent, and may change while it is shown.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange || event->type() == QEvent::Paint)
        applyButtonColors();
    return QWidget::event(event);
}

void UpdatesSettingsSection::refresh()
{
    const bool configured = m_manager && m_manager->hasConfiguredUpdateFeed();
    const bool canCheck = m_manager && m_manager->canCheckForUpdates();
    {
        // setChecked() would otherwise emit toggled, whose handler writes to the manager and calls
        // refresh() again. The block ends with this scope, so later clicks are heard.
        const QSignalBlocker blocker(m_checkBox);
        m_checkBox->setChecked(m_manager && m_manager->automaticallyChecksForUpdates());
    }
    // The checkbox depends on a configured feed and the button on whether a check can start now,
    // so the setting can stay editable while the button is disabled.
    m_checkBox->setEnabled(configured);
    m_button->setEnabled(canCheck);
}

} // namespace vanto
