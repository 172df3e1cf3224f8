/*
 * Lays out a heading above a card whose one row holds an icon, a wrapping description and a
 * button. The constructor does all the building and looks the texts up once. After that the
 * section only reacts to a click, which it passes on to the closure it keeps.
 */
#include "app/Views/Settings/GettingStartedSettingsSection.h"

#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/GeneralSymbols.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "app/Views/SettingsIcon.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vanto {

GettingStartedSettingsSection::GettingStartedSettingsSection(double fontScaleOffset, std::function<void()> onShowTips,
                                                             QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(L10n(QStringLiteral("settings.general.show_tips"), QStringLiteral("Show Tips"))))
{
    // Comes before the icon below is built, so that the symbol resources are registered by the
    // time one is asked for by name.
    ensureGeneralSymbols();
    setObjectName(QStringLiteral("gettingStartedSection"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(new SettingsSectionHeading(
        L10n(QStringLiteral("settings.general.getting_started"), QStringLiteral("Getting Started")), fontScaleOffset));

    auto *card = new SettingsCard;
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new SettingsIcon(SymbolName("lightbulb"), fontScaleOffset, DesignTokens::hudSecondaryText(), true));
    auto *description = new SettingsLabel(L10n(QStringLiteral("settings.general.show_tips_description"),
                                               QStringLiteral("Review quick tips for using Nimbra Vanto.")),
                                          13, QFont::Normal, DesignTokens::hudPrimaryText());
    description->setFontScaleOffset(fontScaleOffset);
    description->setWordWrap(true);
    // The stretch of 1 hands the spare width to the description, which leaves the button at its
    // own size at the end of the row.
    row->addWidget(description, 1);
    row->addSpacing(8);
    m_button->setFont(SettingsLayout::font(12 + fontScaleOffset, QFont::Medium));
    // Never cut: the description wraps instead.
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_button);
    card->addRow(content);
    stack->addWidget(card);

    // The closure is moved into the connection and lives there until the section or the button is
    // gone. An empty one is allowed and makes the click do nothing.
    connect(m_button, &QPushButton::clicked, this, [onShowTips = std::move(onShowTips)] {
        if (onShowTips)
            onShowTips();
    });
}

} // namespace vanto
