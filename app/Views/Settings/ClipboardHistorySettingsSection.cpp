/*
 * Builds the clipboard and history card: the capture pause row, the switches, the memory limit and
 * the button that starts clearing the history. Switches write straight to the settings model,
 * whose changed signal brings the shown values up to date. A new memory limit takes a longer way:
 * the store plans it, a box asks first if items would be removed, and the coordinator applies it
 * against the revision the plan was made on. The popover and both message boxes share one modal
 * flag, reported through a service callback and lowered by teardown if the section goes away while
 * one is open.
 */
#include "app/Views/Settings/ClipboardHistorySettingsSection.h"

#include "app/Views/Settings/SettingsCapsuleButton.h"

#include "app/Models/AppNavigationState.h"
#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/SettingsIcon.h"
#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Storage/InMemoryClipboardStore.h"
#include "base/Clock.h"
#include "core/Services/CapturePauseController.h"
#include "core/Views/PopoverWindow.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QActionGroup>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {

QString text(const char *key, const char *english)
{
    return L10n(QString::fromLatin1(key), QString::fromUtf8(english));
}

} // namespace

// Keeps references to the controller and the clock, so both must outlive the row. The text size is
// taken once, from the offset, and is not changed by refresh.
CapturePauseRow::CapturePauseRow(CapturePauseController &controller, Clock &clock, double offset, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("capturePauseRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(12);
    row->addWidget(new SettingsIcon(SymbolName("doc.on.clipboard"), offset, DesignTokens::hudSecondaryText(), true));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new SettingsLabel(text("capture.settings.title", "Clipboard Capture"), 13, QFont::Medium,
                                    DesignTokens::hudPrimaryText());
    title->setFontScaleOffset(offset);
    m_status = new SettingsLabel(QString(), 11, QFont::Normal, DesignTokens::hudSecondaryText());
    m_status->setFontScaleOffset(offset);
    texts->addWidget(title);
    texts->addWidget(m_status);
    row->addLayout(texts);
    row->addStretch(1);

    // Stays empty and hidden until refresh finds a pause with an end.
    m_countdown = new SettingsLabel(QString(), 11, QFont::Medium, DesignTokens::hudSecondaryText());
    m_countdown->setFontScaleOffset(offset);
    row->addWidget(m_countdown);

    auto *pauseFor = new SettingsCapsuleButton(
        text("capture.action.pause_for", "Pause for"),
        {12 + offset, QFont::Medium, DesignTokens::hudPrimaryText(), QMargins(12, 8, 12, 8), 7, true});
    pauseFor->setLeadingSymbol({SymbolName("pause.fill"), 11 + offset, DesignTokens::hudPrimaryText()});
    m_pauseFor = pauseFor;
    // This menu starts a pause; the one behind the ellipsis button, made with true, extends a
    // running one.
    m_pauseFor->setMenu(pauseMenu(false));
    corvoTooltip(m_pauseFor, text("capture.action.pause_for", "Pause for"));
    row->addWidget(m_pauseFor);

    m_resume = new QPushButton(text("capture.action.resume_now", "Resume Now"));
    connect(m_resume, &QPushButton::clicked, this, [this] { m_controller.resume(); });
    row->addWidget(m_resume);

    auto *pauseLonger = new SettingsCapsuleButton(
        QString(), {12 + offset, QFont::Medium, DesignTokens::hudPrimaryText(), QMargins(0, 4, 0, 4), 0, false});
    pauseLonger->setLeadingSymbol({SymbolName("ellipsis"), 14 + offset, DesignTokens::hudPrimaryText()});
    pauseLonger->setMinimumContentWidth(18);
    // The button shows only an ellipsis, so the accessible name is what gives a screen reader
    // words for it.
    pauseLonger->setAccessibleName(text("capture.action.pause_longer", "Pause Longer…"));
    m_pauseLonger = pauseLonger;
    m_pauseLonger->setMenu(pauseMenu(true));
    corvoTooltip(m_pauseLonger, text("capture.action.pause_longer", "Pause Longer…"));
    row->addWidget(m_pauseLonger);

    // The controller's one-second tick publishes the time left; each change redraws the row.
    connect(&controller, &CapturePauseController::stateChanged, this, &CapturePauseRow::refresh);
    connect(&controller, &CapturePauseController::remainingSecondsChanged, this, &CapturePauseRow::refresh);
    // Comes last because it touches the labels and all three buttons, which must exist by then.
    refresh();
}

// Builds either menu; the durations are the same and only the call behind them differs. The row is
// the menu's parent because a button does not take ownership of a menu set on it.
QMenu *CapturePauseRow::pauseMenu(bool longer)
{
    auto *menu = new QMenu(this);
    const std::pair<const char *, const char *> durations[] = {
        {"capture.duration.5_minutes", "5 minutes"},
        {"capture.duration.30_minutes", "30 minutes"},
        {"capture.duration.1_hour", "1 hour"},
    };
    // In seconds and matched to the texts above by position: "30 minutes" at index 1 goes with
    // 1800. A new duration needs an entry in both arrays and a higher loop bound.
    const double seconds[] = {300, 1800, 3600};
    for (int i = 0; i < 3; ++i) {
        const double duration = seconds[i];
        // The duration and the flag are captured by value, as they are gone by the time an item is
        // chosen. Choosing "5 minutes" calls pause(300) in one menu and extend(300) in the other.
        menu->addAction(text(durations[i].first, durations[i].second), this, [this, longer, duration] {
            if (longer)
                m_controller.extend(duration);
            else
                m_controller.pause(duration);
        });
    }
    menu->addSeparator();
    // Only the wording differs here: in both menus the last item pauses without an end.
    const QString last = longer ? text("capture.action.pause_indefinitely", "Pause Indefinitely")
                                : text("capture.duration.until_resume", "Until I Resume");
    menu->addAction(last, this, [this] { m_controller.pauseIndefinitely(); });
    return menu;
}

// The indefinite pause leaves the switch for the return at the end, which would also serve a kind
// added later without its own case.
QString CapturePauseRow::statusText() const
{
    switch (m_controller.state().kind()) {
    case CapturePauseState::Kind::active:
        return text("capture.settings.active", "Recording new clipboard items");
    case CapturePauseState::Kind::paused:
        return text("capture.settings.paused", "Not recording new clipboard items");
    case CapturePauseState::Kind::pausedIndefinitely:
        break;
    }
    return text("capture.status.paused_indefinitely", "Paused until you resume");
}

QString CapturePauseRow::countdownText(const QDateTime &deadline) const
{
    const double left = double(m_clock.now().msecsTo(deadline)) / 1000.0;
    qint64 seconds = qint64(std::ceil(left));
    // A deadline already passed gives a negative value, such as -3 for 3.4 seconds ago, and is
    // shown as zero.
    if (seconds < 1)
        seconds = 0;
    return L10nFormat(QStringLiteral("capture.resumes_in"), QStringLiteral("Resumes in %@"),
                      CapturePauseController::formatDuration(seconds));
}

// Derives the whole row from the controller's state. Active shows only "Pause for"; a timed pause
// shows the countdown, "Resume Now" and the ellipsis button; an indefinite pause shows only
// "Resume Now", as there is no end to count down to or move.
void CapturePauseRow::refresh()
{
    const CapturePauseState state = m_controller.state();
    const auto kind = state.kind();
    m_status->setText(statusText());
    const bool timed = kind == CapturePauseState::Kind::paused;
    // The deadline is read only for a timed pause, the one kind for which the countdown is shown.
    m_countdown->setText(timed ? countdownText(state.until()) : QString());
    m_countdown->setAccessibleName(m_countdown->text());
    m_countdown->setVisible(timed);
    m_pauseFor->setVisible(kind == CapturePauseState::Kind::active);
    m_resume->setVisible(kind != CapturePauseState::Kind::active);
    m_pauseLonger->setVisible(timed);
}

ClipboardHistorySettingsSection::ClipboardHistorySettingsSection(AppSettings &settings, AppNavigationState &navigation,
                                                                 Services services, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_navigation(navigation)
    , m_services(std::move(services))
{
    // Without a clock from the caller the system clock steps in, so the pause row below can take
    // it by reference.
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    setObjectName(QStringLiteral("clipboardHistorySection"));
    // Read once for every widget built here. The refresh on a settings change updates values but
    // not text sizes.
    const double offset = settings.fontScaleOffset();
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(new SettingsSectionHeading(text("settings.general.clipboard_history", "Clipboard & History"), offset));
    auto *subheading = new SettingsLabel(text("memory.session_description",
                                              "History is kept in memory until you quit the app."),
                                         12, QFont::Normal, DesignTokens::hudSecondaryText());
    subheading->setFontScaleOffset(offset);
    subheading->setWordWrap(true);
    stack->addWidget(subheading);

    m_card = new SettingsCard;
    // Builds a switch row, records it and adds it to the card. The title key doubles as the object
    // name, by which row() and refresh() tell the rows apart, so it must be unique. A null help
    // key gives a row without help text.
    const auto toggle = [this, offset](SymbolName icon, const char *titleKey, const char *title, const char *helpKey,
                                       const char *help, bool on, std::function<void(bool)> write) {
        auto *row = new SettingsSwitchRow(icon, text(titleKey, title),
                                          helpKey ? text(helpKey, help) : QString(), on, offset, std::move(write));
        row->setObjectName(QString::fromLatin1(titleKey));
        m_rows.append(row);
        m_card->addRow(row);
        return row;
    };

    // Without a pause controller the card has one row fewer, which the divider index further down
    // allows for.
    if (m_services.capturePause) {
        m_pauseRow = new CapturePauseRow(*m_services.capturePause, *m_services.clock, offset);
        m_card->addRow(m_pauseRow);
    }
    toggle(SymbolName("sparkles"), "settings.general.flash_menu_bar_icon", "Flash Menu Bar Icon on Copy",
           "settings.general.flash_menu_bar_icon_desc", "Flashes blue when captured, or red when ignored for privacy.",
           settings.flashMenuBarIconOnCopy(), [this](bool on) { m_settings.setFlashMenuBarIconOnCopy(on); });

    auto *memoryRow = new QWidget;
    memoryRow->setObjectName(QStringLiteral("memoryLimitRow"));
    auto *memoryLayout = new QHBoxLayout(memoryRow);
    memoryLayout->setContentsMargins(14, 8, 14, 8);
    memoryLayout->setSpacing(12);
    memoryLayout->addWidget(new SettingsIcon(SymbolName("memorychip"), offset, DesignTokens::hudSecondaryText(), true));
    auto *memoryTexts = new QVBoxLayout;
    memoryTexts->setSpacing(3);
    auto *memoryTitleRow = new QHBoxLayout;
    memoryTitleRow->setSpacing(6);
    auto *memoryTitle = new SettingsLabel(text("memory.limit_title", "History memory limit"), 13, QFont::Medium,
                                          DesignTokens::hudPrimaryText());
    memoryTitle->setFontScaleOffset(offset);
    memoryTitleRow->addWidget(memoryTitle);
    m_infoButton = new QToolButton;
    m_infoButton->setAutoRaise(true);
    const double infoSide = 13 + offset;
    // Drawn at the screen's pixel ratio to stay sharp. The colour is resolved here, once, and
    // becomes part of the pixmap.
    m_infoButton->setIcon(QIcon(SymbolImage::pixmap(SymbolName("info.circle"), infoSide,
                                                    DesignTokens::hudSecondaryText().resolved(m_infoButton),
                                                    m_infoButton->devicePixelRatioF())));
    // Rounded up to whole points, so a side of 13.5 gets 14 and the icon is not scaled down.
    m_infoButton->setIconSize(QSize(int(std::ceil(infoSide)), int(std::ceil(infoSide))));
    m_infoButton->setAccessibleName(text("memory.info_help", "How memory is managed"));
    corvoTooltip(m_infoButton, text("memory.info_help", "How memory is managed"));
    // The popover is created further down; that works because the member is read at the click and
    // not when the connection is made.
    connect(m_infoButton, &QToolButton::clicked, this, [this] { setMemoryInfoShown(!m_memoryInfo->isVisible()); });
    memoryTitleRow->addWidget(m_infoButton);
    memoryTitleRow->addStretch(1);
    memoryTexts->addLayout(memoryTitleRow);
    auto *memoryDescription = new SettingsLabel(text("memory.limit_description",
                                                     "Oldest unpinned and unhidden items are removed when space is "
                                                     "needed."),
                                                11, QFont::Normal, DesignTokens::hudSecondaryText());
    memoryDescription->setFontScaleOffset(offset);
    memoryDescription->setWordWrap(true);
    memoryTexts->addWidget(memoryDescription);
    memoryLayout->addLayout(memoryTexts, 1);
    memoryLayout->addSpacing(12);
    auto *limitButton = new SettingsCapsuleButton(
        QString(), {12 + offset, QFont::Medium, DesignTokens::hudPrimaryText(), QMargins(12, 8, 12, 8), 7, true});
    limitButton->setTrailingSymbol({SymbolName("chevron.down"), 10 + offset, DesignTokens::hudSecondaryText()}, 10);
    m_memoryLimitButton = limitButton;
    m_memoryLimitButton->setAccessibleName(memoryTitle->text());
    corvoTooltip(m_memoryLimitButton, memoryTitle->text());
    // Owned by the button through its parent, since setting a menu on a button does not hand over
    // ownership.
    auto *limitMenu = new QMenu(m_memoryLimitButton);
    m_memoryLimitButton->setMenu(limitMenu);
    // One tick at most, and always on the size in force: a click ticks the item it lands on
    // before anything is decided, so the tick is put back before the change is planned.
    auto *limitItems = new QActionGroup(limitMenu);
    limitItems->setExclusive(true);
    for (int mb : AppSettings::memoryLimitOptions) {
        QAction *item = limitMenu->addAction(L10nFormat(QStringLiteral("%lld MB"), std::nullopt, qint64(mb)));
        item->setCheckable(true);
        // The size in MB travels with the item, so tickLimitInForce can compare numbers instead of
        // the translated text.
        item->setData(mb);
        item->setActionGroup(limitItems);
        connect(item, &QAction::triggered, this, [this, mb] {
            tickLimitInForce();
            proposeLimit(mb);
        });
    }
    connect(limitMenu, &QMenu::aboutToShow, this, &ClipboardHistorySettingsSection::tickLimitInForce);
    memoryLayout->addWidget(m_memoryLimitButton);

    // How memory is managed: a small window under the button, as wide as the text size asks.
    m_memoryInfo = new PopoverWindow(this, DesignTokens::hudSurface(), DesignTokens::hudBorder());
    m_memoryInfo->setObjectName(QStringLiteral("memoryInfoPopover"));
    // Grows by 16 points for each point of text size but never shrinks below 320: an offset of 1.5
    // gives 344, and an offset of -1 still gives 320.
    m_memoryInfo->setFixedWidth(int(320 + std::max(0.0, 16 * offset)));
    auto *info = new QVBoxLayout(m_memoryInfo);
    info->setContentsMargins(16, 16, 16, 16);
    info->setSpacing(8);
    auto *infoTitle = new SettingsLabel(text("memory.info_help", "How memory is managed"), 13, QFont::DemiBold,
                                        DesignTokens::hudPrimaryText());
    infoTitle->setFontScaleOffset(offset);
    auto *infoText = new SettingsLabel(text("memory.management_description",
                                            "The limit applies to retained history, not total app memory. Oldest "
                                            "unpinned and unhidden items are removed when space is needed. Pinned and "
                                            "hidden items are never removed automatically."),
                                       12, QFont::Normal, DesignTokens::hudSecondaryText());
    infoText->setFontScaleOffset(offset);
    infoText->setWordWrap(true);
    info->addWidget(infoTitle);
    info->addWidget(infoText);
    // Lets the section see the popover's hide event, however it comes to be closed.
    m_memoryInfo->installEventFilter(this);
    m_card->addRow(memoryRow);

    toggle(SymbolName("trash"), "settings.general.confirm_delete_pinned", "Confirm when deleting pinned or locked items",
           "settings.general.confirm_delete_pinned_desc",
           "Ask for confirmation before deleting a pinned or locked clipboard item.", settings.confirmDeletePinnedItem(),
           [this](bool on) {
               m_settings.setConfirmDeletePinnedItem(on);
               // The confirmation for any item only holds under the one for pinned items.
               if (!on)
                   m_settings.setConfirmDeleteAnyItem(false);
           });

    m_dependent = new QWidget;
    m_dependent->setObjectName(QStringLiteral("settings.general.confirm_delete_any"));
    auto *dependentLayout = new QHBoxLayout(m_dependent);
    dependentLayout->setContentsMargins(14, 8, 14, 8);
    dependentLayout->setSpacing(12);
    // Faint: it only marks the row as depending on the one above.
    DynamicColor markColor = DesignTokens::hudSecondaryText();
    markColor.dark.setAlphaF(markColor.dark.alphaF() * 0.65f);
    markColor.bright.setAlphaF(markColor.bright.alphaF() * 0.65f);
    auto *mark = new SymbolView(SymbolName("arrow.turn.down.right"), 12 + offset, markColor);
    mark->setFixedWidth(28);
    dependentLayout->addWidget(mark);
    dependentLayout->addWidget(new SettingsIcon(SymbolName("trash"), offset, DesignTokens::hudSecondaryText(), true));
    auto *dependentTitle = new SettingsLabel(text("settings.general.confirm_delete_any",
                                                  "Always confirm when deleting any item"),
                                             13, QFont::Normal, DesignTokens::hudPrimaryText());
    dependentTitle->setFontScaleOffset(offset);
    dependentLayout->addWidget(dependentTitle);
    dependentLayout->addStretch(1);
    m_dependentSwitch = new SettingsSwitch;
    m_dependentSwitch->setAccessibleName(dependentTitle->text());
    // This signal also fires when code changes the switch, which is why refresh blocks it while
    // setting the value.
    connect(m_dependentSwitch, &QAbstractButton::toggled, this, [this](bool on) { m_settings.setConfirmDeleteAnyItem(on); });
    dependentLayout->addWidget(m_dependentSwitch);
    m_card->addRow(m_dependent);
    // Picks the divider above the dependent row, counting from zero with one divider between
    // neighbouring rows. With the pause row, four rows come before it and the divider is number 3;
    // without it, three rows and number 2. Adding or removing a row above means changing both
    // numbers. An index past the end yields null, which refresh checks for.
    m_dependentDivider = m_card->findChildren<QWidget *>(QStringLiteral("settingsCardDivider")).value(m_pauseRow ? 3 : 2);

    auto *clearRow = new QWidget;
    clearRow->setObjectName(QStringLiteral("clearHistoryRow"));
    auto *clearLayout = new QHBoxLayout(clearRow);
    clearLayout->setContentsMargins(14, 8, 14, 8);
    clearLayout->setSpacing(12);
    clearLayout->addWidget(new SettingsIcon(SymbolName("trash"), offset, DesignTokens::hudSecondaryText(), true));
    auto *clearTitle = new SettingsLabel(text("history.clear_title", "Clear Clipboard History"), 13, QFont::Medium,
                                         DesignTokens::hudPrimaryText());
    clearTitle->setFontScaleOffset(offset);
    clearLayout->addWidget(clearTitle);
    clearLayout->addStretch(1);
    m_clear = new SettingsCapsuleButton(
        text("history.clear_action", "Clear…"),
        {12 + offset, QFont::Medium, DesignTokens::hudDestructive(), QMargins(12, 6, 12, 6), 6, true});
    m_clear->setAccessibleName(text("history.clear_all", "Clear All Clipboard History"));
    // The panel asks, authenticates and clears; the button only hands over.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_navigation.showClearAllConfirmation(); });
    clearLayout->addWidget(m_clear);
    m_card->addRow(clearRow);

    stack->addWidget(m_card);
    connect(&settings, &AppSettings::changed, this, &ClipboardHistorySettingsSection::refresh);
    refresh();
}

// Searches only the rows built by the toggle helper. The dependent row, the memory row and the
// clear row are plain widgets outside that list, so their names give null, as does an unknown key.
SettingsSwitchRow *ClipboardHistorySettingsSection::row(const QString &titleKey) const
{
    for (SettingsSwitchRow *row : m_rows)
        if (row->objectName() == titleKey)
            return row;
    return nullptr;
}

int ClipboardHistorySettingsSection::visibleRowCount() const
{
    int count = 0;
    for (QObject *child : m_card->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Asks isHidden and not isVisible: a row counts unless it was hidden itself, so the result
        // is also right while the window is not on screen yet.
        if (widget && widget->objectName() != QLatin1String("settingsCardDivider") && !widget->isHidden())
            ++count;
    }
    return count;
}

// Copies the model's values into the widgets. It must not write anything back, because it runs on
// the model's own changed signal.
void ClipboardHistorySettingsSection::refresh()
{
    for (SettingsSwitchRow *row : m_rows) {
        // The list holds just two switches, so any name other than this one means the confirmation
        // for pinned items. A third switch made with the helper needs its own branch, or it would
        // show that value.
        if (row->objectName() == QLatin1String("settings.general.flash_menu_bar_icon"))
            row->setOn(m_settings.flashMenuBarIconOnCopy());
        else
            row->setOn(m_settings.confirmDeletePinnedItem());
    }
    const bool dependent = m_settings.confirmDeletePinnedItem();
    // The row and the divider above it are hidden together; otherwise two dividers would meet with
    // nothing between them.
    m_dependent->setHidden(!dependent);
    if (m_dependentDivider)
        m_dependentDivider->setHidden(!dependent);
    {
        // Setting the switch would otherwise emit toggled and write the value back into the
        // settings in the middle of their own change. The block ends with these braces.
        const QSignalBlocker quiet(m_dependentSwitch);
        m_dependentSwitch->setChecked(m_settings.confirmDeleteAnyItem());
    }
    m_memoryLimitButton->setText(
        L10nFormat(QStringLiteral("%lld MB"), std::nullopt, qint64(m_settings.historyMemoryLimitMB())));
    tickLimitInForce();
}

// Sets the ticks from the settings and not from the last click. Changing a tick by code does not
// emit triggered, so this cannot start another proposal. If the stored limit is not among the
// offered sizes, no item is ticked.
void ClipboardHistorySettingsSection::tickLimitInForce()
{
    const int limit = m_settings.historyMemoryLimitMB();
    for (QAction *item : m_memoryLimitButton->menu()->actions())
        item->setChecked(item->data().toInt() == limit);
}

// Runs while the members still exist, so a window left open cannot leave the modal flag raised.
ClipboardHistorySettingsSection::~ClipboardHistorySettingsSection()
{
    teardown();
}

// May report the same value several times in a row, for instance when one window closes while
// another stays open, so the receiver must set a state and not count calls.
void ClipboardHistorySettingsSection::setModal(bool presented)
{
    if (m_services.setModalPresented)
        m_services.setModalPresented(presented);
}

// First step of a limit change: plans it without changing anything, then applies it at once or
// asks first. Without a coordinator the choice is dropped and the old limit stays ticked.
void ClipboardHistorySettingsSection::proposeLimit(int mb)
{
    if (!m_services.coordinator)
        return;
    // Shifting by 20 turns MB into bytes. The cast comes first because 2048 MB is 2147483648
    // bytes, one more than a 32-bit int can hold.
    const auto plan = m_services.coordinator->store().limitChangePlan(qint64(mb) << 20);
    // No plan means the limit cannot be met; the failure box appears and the setting stays as it
    // was.
    if (!plan) {
        showFailure();
        return;
    }
    m_removalCount = plan.value().removalCount;
    m_pendingRevision = plan.value().revision;
    // Nothing would be lost, so there is nothing to ask. The plan's revision still goes along, so
    // that a history changed in between is noticed.
    if (m_removalCount <= 0) {
        applyLimit(mb, plan.value().revision);
        return;
    }
    m_pendingLimit = mb;
    setModal(true);
    // Normally null, which delete accepts. Deleting a box left from an earlier proposal also
    // clears the guarded pointer, so at most one confirmation exists.
    delete m_confirmation;
    m_confirmation = new QMessageBox(QMessageBox::Warning,
                                     text("memory.reduce_limit_title", "Reduce history memory limit?"),
                                     L10nFormat(QStringLiteral("memory.reduce_limit_message"),
                                                QStringLiteral("This removes %d oldest unpinned and unhidden items. "
                                                               "Pinned and hidden items are preserved."),
                                                m_removalCount),
                                     QMessageBox::NoButton, this);
    QPushButton *remove = m_confirmation->addButton(
        L10nFormat(QStringLiteral("memory.remove_count"), QStringLiteral("Delete %d items"), m_removalCount),
        QMessageBox::DestructiveRole);
    // As the only button with the reject role, Cancel is also what Escape stands for. Any way out
    // other than the delete button leaves the limit alone.
    m_confirmation->addButton(text("common.cancel", "Cancel"), QMessageBox::RejectRole);
    connect(m_confirmation, &QMessageBox::finished, this, [this, box = m_confirmation.data(), remove] {
        const bool confirmed = box->clickedButton() == remove;
        // Copied out first, because finishConfirmation below clears both members before the limit
        // is applied.
        const std::optional<int> limit = m_pendingLimit;
        const std::optional<quint64> revision = m_pendingRevision;
        // Deleted later and not at once, as the box is still in the middle of sending this signal.
        box->deleteLater();
        m_confirmation = nullptr;
        // Lowers the modal flag before the limit is applied, so that a failure box opened by
        // applyLimit can raise it again and keep it raised.
        finishConfirmation();
        if (confirmed && limit)
            applyLimit(*limit, revision);
    });
    // Returns at once; the answer arrives in the handler above. Events go on being handled
    // meanwhile, so the history can change while the question stands.
    m_confirmation->open();
}

// Last step of a limit change, reached only by way of proposeLimit, which has made sure there is a
// coordinator. The expected revision ties the call to the history the plan described: if the plan
// named 3 items and the history has moved on since, the coordinator can answer historyChanged
// instead of removing others.
void ClipboardHistorySettingsSection::applyLimit(int mb, std::optional<quint64> expectedRevision)
{
    const auto applied = m_services.coordinator->setMemoryLimit(mb, expectedRevision);
    if (applied)
        return;
    // The one error worth another try; any other one ends in the failure box. Trying again from
    // the event loop lets the present call return first, and the timer is dropped if the section
    // is destroyed before it fires.
    if (applied.error() == HistoryCapacityError::historyChanged) {
        // Planned afresh on the history as it is now, and asked again if items would go.
        QTimer::singleShot(0, this, [this, mb] { proposeLimit(mb); });
        return;
    }
    showFailure();
}

// Forgets the proposal and lowers the modal flag. Used both after an answer and by teardown, so it
// must also work when nothing is pending.
void ClipboardHistorySettingsSection::finishConfirmation()
{
    m_pendingLimit.reset();
    m_pendingRevision.reset();
    setModal(false);
}

void ClipboardHistorySettingsSection::showFailure()
{
    // Raised even if a failure box is already open; that box then stays and no second one is
    // stacked on it.
    setModal(true);
    if (m_failure)
        return;
    m_failure = new QMessageBox(QMessageBox::Warning,
                                text("memory.limit_change_failed", "The memory limit cannot be reduced"),
                                text("memory.protected_limit", "Pinned and hidden items exceed the selected limit. "
                                                               "Your limit and history have not been changed."),
                                QMessageBox::NoButton, this);
    m_failure->addButton(text("common.ok", "OK"), QMessageBox::RejectRole);
    connect(m_failure, &QMessageBox::finished, this, [this, box = m_failure.data()] {
        box->deleteLater();
        // Cleared here because deleteLater leaves the box alive until the event loop runs again,
        // and until then the pointer would still count as an open failure.
        m_failure = nullptr;
        // A confirmation still on screen keeps the flag raised; its own handler lowers it later.
        if (!m_confirmation || !m_confirmation->isVisible())
            setModal(false);
    });
    m_failure->open();
}

void ClipboardHistorySettingsSection::setMemoryInfoShown(bool shown)
{
    if (shown) {
        // Sized before it is placed and shown: the width is fixed, and the wrapped texts decide
        // the height.
        m_memoryInfo->adjustSize();
        // The popover is a window of its own, so the button's lower left corner is converted to
        // screen coordinates.
        m_memoryInfo->move(m_infoButton->mapToGlobal(QPoint(0, m_infoButton->height())));
        m_memoryInfo->show();
    } else {
        m_memoryInfo->hide();
    }
    // Hiding the popover does not lower the flag while one of the boxes is open.
    setModal(shown || (m_confirmation && m_confirmation->isVisible()) || m_failure);
}

bool ClipboardHistorySettingsSection::eventFilter(QObject *watched, QEvent *event)
{
    // The popover also closes by a click elsewhere; the flag then follows the alerts alone.
    if (watched == m_memoryInfo && event->type() == QEvent::Hide)
        setModal((m_confirmation && m_confirmation->isVisible()) || m_failure);
    // The event is only observed and goes on to the popover as usual.
    return QWidget::eventFilter(watched, event);
}

// Closes whatever is open and lowers the modal flag at the end. With nothing open it returns early
// and makes no report, so the callback is not bothered by a section that was simply closed.
void ClipboardHistorySettingsSection::teardown()
{
    const bool confirming = m_confirmation && m_confirmation->isVisible();
    const bool open = confirming || m_failure || (m_memoryInfo && m_memoryInfo->isVisible());
    if (!open)
        return;
    // Hiding the popover passes through eventFilter, which may report the flag as still raised for
    // an open box; the finishConfirmation at the end has the last word.
    if (m_memoryInfo)
        m_memoryInfo->hide();
    if (m_confirmation) {
        // Disconnected before it is hidden, so that no late finished signal can apply a limit
        // while the section is being taken down.
        m_confirmation->disconnect(this);
        m_confirmation->hide();
        m_confirmation->deleteLater();
    }
    if (m_failure) {
        m_failure->disconnect(this);
        m_failure->hide();
        m_failure->deleteLater();
    }
    // The boxes live on until the event loop deletes them, so the pointers are cleared by hand; a
    // second teardown then finds nothing open and returns early.
    m_confirmation = nullptr;
    m_failure = nullptr;
    finishConfirmation();
}

} // namespace vanto
