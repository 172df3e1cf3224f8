/*
 * Builds the general settings page as one vertical stack, with an optional permission notice on
 * top, then the history section, the click card, the switch cards and the getting-started section.
 * Each switch writes straight to AppSettings, and its changed signal leads back to refresh, which
 * redraws the switches and the right-click footer from the stored values. Services come from a
 * process-wide set or from the caller, and each tab works on its own copy with the gaps filled in.
 * A launch-at-login failure reported by AppSettings goes through the event loop to a modal alert,
 * and the panel's modal flag is raised meanwhile.
 */
#include "app/Views/Settings/GeneralSettingsTab.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Models/SettingsCategory.h"
#include "app/Services/paste/PasteHelper.h"
#include "core/Services/PermissionRecoveryController.h"
#include "app/Views/Settings/AccessibilityPermissionNotice.h"
#include "app/Models/AppNavigationState.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/ClipboardHistorySettingsSection.h"
#include "app/Views/Settings/GeneralSymbols.h"
#include "app/Views/Settings/GettingStartedSettingsSection.h"
#include "app/Views/Settings/MenuBarClickSelector.h"
#include "app/Views/SettingsIcon.h"
#include "core/Services/GettingStartedController.h"
#include "base/Clock.h"
#include "platform/login/LoginItemService.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vanto {

namespace {

// Keys are read as Latin-1 and the English text as UTF-8, so keys must stay plain ASCII while the
// texts may hold other characters.
QString text(const char *key, const char *english)
{
    return L10n(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Created empty on the first call and kept until the program ends. The shorter constructor passes
// it by value, so a tab that already exists doesn't notice a later setSharedServices.
GeneralSettingsTab::Services &shared()
{
    static GeneralSettingsTab::Services services;
    return services;
}

// The plain alert: OK, and a button that opens where the login items are kept.
bool showFailureAlert(const QString &title, const QString &message, const QString &openTitle)
{
    // The box has no parent, so its lifetime is bound to this call alone. exec blocks the caller
    // but runs an event loop of its own, and timers and signals are still delivered while the
    // alert is up.
    QMessageBox box(QMessageBox::Warning, title, message);
    box.addButton(text("common.ok", "OK"), QMessageBox::RejectRole);
    QPushButton *open = box.addButton(openTitle, QMessageBox::AcceptRole);
    box.exec();
    // Escape counts as the single reject button, so OK and dismissing the box both give false.
    // Only a click on the second button gives true.
    return box.clickedButton() == open;
}

void openAutostartFolder()
{
    // GenericConfigLocation is the configuration folder shared by all applications, without a
    // subfolder for this one. On a usual Linux desktop the result is ~/.config/autostart.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + QStringLiteral("/autostart");
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

void GeneralSettingsTab::setSharedServices(Services services)
{
    shared() = std::move(services);
}

const GeneralSettingsTab::Services &GeneralSettingsTab::sharedServices()
{
    return shared();
}

GeneralSettingsTab::GeneralSettingsTab(AppSettings &settings, AppNavigationState &navigation, QWidget *parent)
    : GeneralSettingsTab(settings, navigation, shared(), parent)
{
}

GeneralSettingsTab::GeneralSettingsTab(AppSettings &settings, AppNavigationState &navigation, Services services,
                                       QWidget *parent)
    : SettingsTabView(parent)
    , m_settings(settings)
    , m_navigation(navigation)
    , m_services(std::move(services))
{
    ensureGeneralSymbols();
    setObjectName(rawValue(SettingsCategory::general));
    // The defaults go into this tab's copy and leave the shared set as it was. They must be in
    // place before the sections are built, because the history section below is handed this clock.
    // showFailure is later called without a null test and relies on its default too.
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    if (!m_services.showFailure)
        m_services.showFailure = showFailureAlert;
    if (!m_services.openLoginItemSettings)
        m_services.openLoginItemSettings = openAutostartFolder;
    // Read once and handed to every widget built here; refresh does not apply a later change of
    // the offset.
    const double offset = settings.fontScaleOffset();

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    // Without a paste helper there is no notice, and the permission refresh at the end of the
    // constructor is skipped as well.
    if (m_services.pasteHelper) {
        m_notice = new AccessibilityPermissionNotice(*m_services.pasteHelper, m_services.restartController, offset);
        stack->addWidget(m_notice);
    }

    // The braces fill the section's Services by position, so their order must follow the fields of
    // that struct: pause controller, clock, coordinator, modal callback. The section gets no
    // parent here; adding it to the stack makes the tab its owner.
    m_history = new ClipboardHistorySettingsSection(
        settings, navigation,
        {m_services.capturePause, m_services.clock, m_services.coordinator, m_services.setModalPresented});
    stack->addWidget(m_history);
    stack->addWidget(menuBarClicksCard(offset));

    // One switch as data: its icon, its texts, and the getter and setter of its setting as member
    // pointers. A null helpKey means a row without help text, as for "Close Window After Paste".
    struct Row {
        SymbolName icon;
        const char *titleKey, *title, *helpKey, *help;
        bool (AppSettings::*read)() const;
        void (AppSettings::*write)(bool);
    };
    const auto card = [this, offset](std::initializer_list<Row> rows) {
        auto *card = new SettingsCard;
        for (const Row &row : rows) {
            // Copied out because the callback outlives the row list, which is gone once the card
            // has been built. The callback holds the settings by pointer, so they must outlive the
            // switches.
            const auto write = row.write;
            auto *view = new SettingsSwitchRow(row.icon, text(row.titleKey, row.title),
                                               row.helpKey ? text(row.helpKey, row.help) : QString(),
                                               (m_settings.*row.read)(), offset,
                                               [settings = &m_settings, write](bool on) { (settings->*write)(on); });
            // The title key doubles as the object name, which is what row() searches for. Changing
            // a key therefore changes how the row is found.
            view->setObjectName(QString::fromLatin1(row.titleKey));
            // Both switch cards append to the same list, four rows and then three, so refresh and
            // row() cover all seven. The rows of the history section are not among them.
            m_rows.append({view, row.read});
            card->addRow(view);
        }
        return card;
    };

    stack->addWidget(new SettingsSectionHeading(text("settings.general.pasting", "Pasting"), offset));
    stack->addWidget(card({
        {SymbolName("doc.on.doc"), "settings.general.direct_paste", "Direct Paste into Active App",
         "settings.general.direct_paste_desc", "Automatically paste the selected item into the app you were using.",
         &AppSettings::directPaste, &AppSettings::setDirectPaste},
        {SymbolName("textformat"), "settings.general.plain_text_default", "Paste as Plain Text by Default",
         "settings.general.plain_text_default_desc", "Strip formatting and paste only plain text.",
         &AppSettings::pasteAsPlainTextByDefault, &AppSettings::setPasteAsPlainTextByDefault},
        {SymbolName("xmark.rectangle"), "settings.general.close_after_paste", "Close Window After Paste", nullptr, nullptr,
         &AppSettings::closeAfterPaste, &AppSettings::setCloseAfterPaste},
        {SymbolName("speaker.wave.2"), "settings.general.play_sound", "Play Sound on Paste", nullptr, nullptr,
         &AppSettings::playSoundOnPaste, &AppSettings::setPlaySoundOnPaste},
    }));

    auto *startup = new QVBoxLayout;
    startup->setSpacing(16);
    startup->addWidget(new SettingsSectionHeading(text("settings.general.startup", "Startup & Quit"), offset));
    startup->addWidget(card({
        {SymbolName("power"), "settings.general.launch_at_login", "Launch at login", "settings.general.launch_at_login_desc",
         "Start Nimbra Vanto automatically when logging in to your desktop.", &AppSettings::launchAtLogin,
         &AppSettings::setLaunchAtLogin},
        {SymbolName("macwindow"), "settings.general.show_clipboard_on_launch", "Show clipboard on launch",
         "settings.general.show_clipboard_on_launch_desc",
         "Open the clipboard window when Nimbra Vanto starts. Turn this off to start in the tray.",
         &AppSettings::showClipboardOnLaunch, &AppSettings::setShowClipboardOnLaunch},
        {SymbolName("rectangle.portrait.and.arrow.right"), "settings.general.confirm_before_quitting", "Confirm Before Quitting",
         "settings.general.confirm_before_quitting_help", "Ask before quitting when clipboard history contains items.",
         &AppSettings::confirmBeforeQuitting, &AppSettings::setConfirmBeforeQuitting},
    }));
    // The heading and card get the tab as parent only here, when the nested layout joins the
    // stack.
    stack->addLayout(startup);

    // The tips start over at the tray tip, shown on the list.
    m_gettingStarted = new GettingStartedSettingsSection(offset, [settings = &m_settings, navigation = &m_navigation] {
        // Restarted before the mode changes, so the list comes up with the tips already back at
        // their start.
        settings->gettingStarted().restart();
        navigation->setMode(MainViewMode::clipboard());
    });
    stack->addWidget(m_gettingStarted);
    stack->addStretch(1);

    // Held through a guard, so that a failure reported after the tab is gone calls nothing.
    QPointer<GeneralSettingsTab> self(this);
    // Assigning replaces an earlier handler, so the tab built last receives the failures. It is
    // set before the sync below, so a failure reported during that call would already find it.
    m_settings.onLaunchAtLoginError = [self](const LoginItemError &) {
        // The zero timer lets the call that reported the failure return before the blocking alert
        // opens. The tab is also the timer's context, so destroying it in between cancels the
        // alert.
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->launchAtLoginFailed();
            });
    };
    m_settings.syncLaunchAtLoginStatus();
    // Connected after the sync, so the direct refresh that follows picks up whatever the sync
    // changed. refresh needs the footer label, which menuBarClicksCard has created by now.
    connect(&settings, &AppSettings::changed, this, &GeneralSettingsTab::refresh);
    refresh();
    // The notice shows the permission as it is now, not as it was last read.
    if (m_services.pasteHelper)
        m_services.pasteHelper->permissionRecovery().refresh();
}

SettingsSwitchRow *GeneralSettingsTab::row(const QString &titleKey) const
{
    for (const auto &[view, read] : m_rows)
        if (view->objectName() == titleKey)
            return view;
    // Reached for an unknown key, so callers must be ready for null.
    return nullptr;
}

QWidget *GeneralSettingsTab::menuBarClicksCard(double offset)
{
    auto *card = new SettingsCard;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("menuBarClicksCard"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(new SettingsIcon(SymbolName("cursorarrow.click"), offset, DesignTokens::hudSecondaryText(), true),
                   0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(10);
    auto *title = new SettingsLabel(text("settings.general.menu_bar_clicks", "Menu Bar Clicks"), 14, QFont::DemiBold,
                                    DesignTokens::hudPrimaryText());
    title->setFontScaleOffset(offset);
    column->addWidget(title);
    auto *choice = new QHBoxLayout;
    choice->setSpacing(16);
    // The selector carries the same text as its accessible name.
    auto *label = new SettingsLabel(text("settings.general.left_click_action", "Left-click action"), 11, QFont::Normal,
                                    DesignTokens::hudSecondaryText());
    label->setFontScaleOffset(offset);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    choice->addWidget(label, 0, Qt::AlignVCenter);
    m_clickSelector = new MenuBarClickSelector(m_settings, offset, m_services.preferences);
    choice->addWidget(m_clickSelector, 1, Qt::AlignVCenter);
    column->addLayout(choice);
    // Left empty here; refresh sets the text, since it depends on the left-click action.
    m_rightClickFooter = new SettingsLabel(QString(), 11, QFont::Normal, DesignTokens::hudSecondaryText());
    m_rightClickFooter->setFontScaleOffset(offset);
    m_rightClickFooter->setWordWrap(true);
    column->addWidget(m_rightClickFooter);
    row->addLayout(column, 1);
    card->addRow(content);
    return card;
}

void GeneralSettingsTab::refresh()
{
    for (const auto &[view, read] : m_rows)
        view->setOn((m_settings.*read)());
    // The right click gets what the left click doesn't: with showMenu on the left the footer names
    // the history, with any other action it names the menu.
    m_rightClickFooter->setText(m_settings.menuBarLeftClickAction() == MenuBarClickAction::showMenu
                                    ? text("settings.general.right_click_history", "Right-click opens Clipboard History.")
                                    : text("settings.general.right_click_menu", "Right-click opens Menu."));
}

void GeneralSettingsTab::launchAtLoginFailed()
{
    // The alert runs an event loop, so a second failure can arrive here while the first is still
    // shown. It is dropped, not queued.
    if (m_showingLaunchAtLoginError)
        return;
    m_showingLaunchAtLoginError = true;
    // Raised while the alert is up, so that the panel stays open behind it; put back after.
    const bool wasPresented = m_services.isModalPresented ? m_services.isModalPresented() : false;
    if (m_services.setModalPresented)
        m_services.setModalPresented(true);
    QPointer<GeneralSettingsTab> self(this);
    const bool open = m_services.showFailure(
        text("settings.general.launch_at_login_failed_title", "Launch at Login"),
        text("settings.general.launch_at_login_failed_msg",
             "Your desktop prevented enabling automatic startup. Please ensure Nimbra Vanto may write its entry in "
             "the autostart folder."),
        text("settings.general.open_system_settings", "Open System Settings"));
    const auto setModal = m_services.setModalPresented;
    const auto openSettings = m_services.openLoginItemSettings;
    if (setModal)
        setModal(wasPresented);
    // The modal flag is back at its earlier value before the folder opens. If another dialog had
    // raised it, it stays raised.
    if (open && openSettings)
        openSettings();
    if (self)
        self->m_showingLaunchAtLoginError = false;
}

// The failure handler stays installed in AppSettings, but its guard is null by then and the call
// does nothing.
GeneralSettingsTab::~GeneralSettingsTab() = default;

void GeneralSettingsTab::teardown()
{
    // No null test is needed, since the constructor always creates the history section.
    m_history->teardown();
}

} // namespace vanto
