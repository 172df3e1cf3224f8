/*
 * Builds the privacy page and keeps its list of excluded applications in step with the settings.
 * The switches write their setting when toggled. Adding or removing an application just stores a
 * new id list, and the settings' change signal then makes rebuildExclusions draw the rows afresh.
 * What lies outside the page, such as dialogs, locking and the modal flag, is reached through the
 * closures in Services; systemServices supplies the desktop's own, some of which look up
 * process-wide hooks set by configureSystemServices. A chosen file must pass applicationIdOf
 * before its id is stored.
 */
#include "app/Views/Settings/PrivacySettingsTab.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/PrivacySettingsTabDisclosure.h"
#include "app/Views/Settings/SettingsApplicationIcon.h"
#include "app/Views/SettingsIcon.h"
#include "core/Models/ProtectedApplicationCatalog.h"
#include "core/Views/PopoverWindow.h"
#include "core/Views/SymbolImage.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/workspace/WorkspaceDesktopEntries.h"

#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <cmath>

namespace vanto {

namespace {

// Closures shared by the whole process. Each may be empty, and the services that use them test for
// that before calling.
struct SharedHooks {
    std::function<void()> lockHistory;
    std::function<bool()> isModalPresented;
    std::function<void(bool)> setModalPresented;
};

// A function-local static is built on first use, so callers do not depend on the order in which
// static objects are initialised.
SharedHooks &sharedHooks()
{
    static SharedHooks hooks;
    return hooks;
}

// With an owner, the layout is installed on that widget. Without one it belongs to nobody yet, and
// the caller must add it to another layout, which then takes it over.
QVBoxLayout *column(int spacing, QWidget *owner = nullptr)
{
    auto *layout = owner ? new QVBoxLayout(owner) : new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A settings symbol as a button's icon, `size` points square.
void setSymbol(QAbstractButton *button, SymbolName name, double size, const DynamicColor &color)
{
    button->setIcon(QIcon(SymbolImage::pixmap(name, size, color.resolved(button), button->devicePixelRatioF())));
    // Rounded up so that the button does not shrink the symbol to fit: a size of 15.5 gives an
    // icon area 16 square.
    const int side = int(std::ceil(size));
    button->setIconSize(QSize(side, side));
}

QWidget *divider()
{
    auto *line = new QWidget;
    line->setObjectName(QString::fromLatin1(PrivacySettingsTab::dividerName));
    line->setFixedHeight(1);
    // A plain widget paints no background of its own; filling it with the palette's window colour,
    // set below, is what makes the line visible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, DesignTokens::hudBorder().resolved(line));
    line->setPalette(palette);
    return line;
}

// The file's id, when it is a readable application entry under the size bound: never run, and
// named by its path below the applications folders, never by its contents.
std::optional<QString> applicationIdOf(const QString &path, const QStringList &folders)
{
    const QFileInfo info(path);
    // A directory with a matching name fails isFile, and the suffix test is case-sensitive, so
    // "Tool.DESKTOP" is refused as well.
    if (!info.isFile() || !info.fileName().endsWith(QLatin1String(".desktop")) || info.fileName().startsWith(u'.'))
        return std::nullopt;
    // Spares opening a file that is plainly too large. The read below is bounded separately, since
    // the file can grow after this check.
    if (info.size() > PrivacySettingsTab::maximumDesktopFileSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte more than the bound tells a file exactly at the bound, which is
    // accepted, from a larger one, without reading the rest of it.
    const QByteArray contents = file.read(PrivacySettingsTab::maximumDesktopFileSize + 1);
    if (contents.size() > PrivacySettingsTab::maximumDesktopFileSize)
        return std::nullopt;
    // Used only to reject contents that are not valid UTF-8; the text is dropped and parse gets
    // the raw bytes. The decoder works lazily, so the conversion to QString is what runs it and
    // sets the error flag tested next.
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder(contents));
    if (decoder.hasError())
        return std::nullopt;
    // Named as the workspace names installed entries, sub-folders included.
    const QString id = WorkspaceDesktopEntries::desktopFileId(path, folders);
    // Both conditions are required: a file for which the folders yield no id is refused, and so is
    // one that does not parse as an entry.
    if (id.isEmpty() || !WorkspaceDesktopEntries::parse(contents, id))
        return std::nullopt;
    return id;
}

} // namespace

// Replaces the three hooks together, so an argument left empty clears the earlier hook instead of
// keeping it.
void PrivacySettingsTab::configureSystemServices(std::function<void()> lockHistory,
                                                 std::function<bool()> isModalPresented,
                                                 std::function<void(bool)> setModalPresented)
{
    sharedHooks() = {std::move(lockHistory), std::move(isModalPresented), std::move(setModalPresented)};
}

// The closures look the hooks up at the time of each call and do not copy them. Services made
// before configureSystemServices ran therefore pick up the hooks set later.
PrivacySettingsTab::Services PrivacySettingsTab::systemServices()
{
    Services services;
    services.lockHistory = [] {
        if (sharedHooks().lockHistory)
            sharedHooks().lockHistory();
    };
    // With no hook set, the answer is that nothing modal is showing.
    services.isModalPresented = [] { return sharedHooks().isModalPresented && sharedHooks().isModalPresented(); };
    services.setModalPresented = [](bool presented) {
        if (sharedHooks().setModalPresented)
            sharedHooks().setModalPresented(presented);
    };
    services.applicationFolders = [] { return WorkspaceDesktopEntries::standardDirectories(); };
    // Turns the dialog's callback into a plain return value by running a nested event loop until
    // the answer arrives. Other events are handled meanwhile, so the caller's surroundings can
    // change before this returns.
    services.chooseDesktopFile = [](QWidget *window, const QStringList &folders) -> std::optional<QString> {
        FileDialogs::OpenRequest request;
        request.window = window;
        request.places = folders;
        request.nameFilters = {QStringLiteral("Applications (*.desktop)")};
        // The add flow waits for the answer; the dialog is window-modal over the panel.
        std::optional<std::optional<QString>> answer;
        QEventLoop loop;
        // The outer optional says whether the dialog has answered, the inner one whether a path
        // was chosen; a cancelled dialog is thus an answer holding no path.
        FileDialogs::system().openFile(request, [&answer, &loop](std::optional<QString> path) {
            answer = std::move(path);
            loop.quit();
        });
        // The callback may already have run inside openFile. Its quit would then have come before
        // the loop started, and entering the loop now would wait for an answer that has been
        // given.
        if (!answer)
            loop.exec();
        return answer.value_or(std::nullopt);
    };
    services.showAlert = [](QWidget *window, const QString &message) {
        // A child of the panel's window: transient for it, so it stands above it.
        QMessageBox box(window);
        box.setText(message);
        // Blocks until the message is dismissed, which lets addApplication keep the modal flag
        // raised for as long as the alert is up.
        box.exec();
    };
    // One lookup object, made at the first call, serves the later ones too. No result means that
    // no entry has this id, which applicationName treats differently from an entry whose name is
    // empty.
    services.entryName = [](const QString &id) -> std::optional<QString> {
        static WorkspaceDesktopEntries entries;
        const std::optional<WorkspaceDesktopEntries::Entry> entry = entries.entry(id);
        if (!entry)
            return std::nullopt;
        return entry->name;
    };
    // An empty source means the shared icon helper.
    services.icon = {};
    return services;
}

PrivacySettingsTab::PrivacySettingsTab(AppSettings &settings, Services services, QWidget *parent)
    : SettingsTabView(parent)
    , m_settings(settings)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("privacy"));
    ensureSettingsSymbols();
    const double o = settings.fontScaleOffset();
    const DynamicColor &primary = DesignTokens::hudPrimaryText();
    const DynamicColor &secondary = DesignTokens::hudSecondaryText();
    // The helpers capture the constructor's locals by reference, so they must not be kept in a
    // connection or used after it returns.
    const auto text = [&](const char *key, const char *english, double size, QFont::Weight weight,
                          const DynamicColor &color) {
        SettingsLabel *label = m_labels.make(key, english, size, weight, color);
        label->setWordWrap(true);
        label->setFontScaleOffset(o);
        return label;
    };
    // Puts a finished layout under a title and a divider inside a card. The sections below can
    // therefore build their layouts loose first; addLayout gives them their owner here.
    const auto card = [&](const char *key, const char *english, QLayout *content) {
        auto *surface = new SettingsCard;
        auto *body = new QWidget;
        QVBoxLayout *stack = column(10, body);
        stack->setContentsMargins(12, 12, 12, 12);
        if (key) {
            stack->addWidget(text(key, english, 13, QFont::DemiBold, primary));
            stack->addWidget(divider());
        }
        stack->addLayout(content);
        surface->addRow(body);
        return surface;
    };

    QVBoxLayout *stack = column(12, this);
    auto *header = column(3);
    header->addWidget(text("settings.privacy_security", "Privacy & Security", 18, QFont::Bold, primary));
    header->addWidget(text("settings.privacy.subtitle",
                           "Control what Nimbra Vanto monitors and keep your sensitive data private.", 12, QFont::Normal,
                           secondary));
    stack->addLayout(header);

    // History access.
    auto *access = column(12);
    auto *requireRow = new QHBoxLayout;
    requireRow->setSpacing(12);
    requireRow->addWidget(new SettingsIcon(SymbolName("lock.shield"), o, secondary, true), 0, Qt::AlignTop);
    auto *requireTexts = column(3);
    requireTexts->addWidget(text("history.access.require", "Require Authentication to Open Clipboard", 13, QFont::Medium, primary));
    requireTexts->addWidget(text("history.access.require_description",
                                 "Ask for your password each time the window opens, including Settings. Access lasts "
                                 "until the window closes.",
                                 11, QFont::Normal, secondary));
    requireRow->addLayout(requireTexts, 1);
    m_requireSwitch = new SettingsSwitch;
    // Set before the connection is made, so that showing the stored value does not write it back.
    // The sensitive-content switch follows the same order.
    m_requireSwitch->setChecked(settings.requireHistoryAuthentication());
    requireRow->addWidget(m_requireSwitch, 0, Qt::AlignTop);
    connect(m_requireSwitch, &SettingsSwitch::toggled, this,
            [this](bool on) { m_settings.setRequireHistoryAuthentication(on); });
    access->addLayout(requireRow);
    access->addWidget(divider());
    auto *lockRow = new QHBoxLayout;
    lockRow->setSpacing(12);
    lockRow->addWidget(new SettingsIcon(SymbolName("lock"), o, secondary, true), 0, Qt::AlignTop);
    auto *lockTexts = column(3);
    auto *lockTitle = new QHBoxLayout;
    lockTitle->setSpacing(6);
    SettingsLabel *lockTitleText = text("history.access.lock", "Lock Clipboard History", 13, QFont::Medium, primary);
    lockTitleText->setPrefersOneLine(true);
    lockTitle->addWidget(lockTitleText);
    m_infoButton = new QPushButton;
    m_infoButton->setObjectName(QStringLiteral("infoButton"));
    m_infoButton->setFlat(true);
    setSymbol(m_infoButton, SymbolName("info.circle"), 14 + o, secondary);
    m_infoButton->setAccessibleName(
        L10n(QStringLiteral("history.access.info_help"), QStringLiteral("About clipboard history protection")));
    m_infoButton->setFocusPolicy(Qt::NoFocus);
    m_infoButton->setToolTip(L10n(QStringLiteral("history.access.info_help"), QStringLiteral("About clipboard history protection")));
    // The state is kept in m_infoShown and not in the button, because the popup can also close by
    // itself.
    connect(m_infoButton, &QPushButton::clicked, this, [this] { setInfoShown(!m_infoShown); });
    lockTitle->addWidget(m_infoButton);
    // Takes up the spare width, so that the info button stays right beside the title.
    lockTitle->addStretch(1);
    lockTexts->addLayout(lockTitle);
    lockTexts->addWidget(text("history.access.lock_description",
                              "Close and lock the window now. The next successful authentication unlocks it for normal use.",
                              11, QFont::Normal, secondary));
    lockRow->addLayout(lockTexts, 1);
    lockRow->addSpacing(8);
    m_lockNow = new QPushButton(L10n(QStringLiteral("history.access.lock_now"), QStringLiteral("Lock Now")));
    m_lockNow->setAccessibleName(L10n(QStringLiteral("history.access.lock"), QStringLiteral("Lock Clipboard History")));
    m_lockNow->setFocusPolicy(Qt::NoFocus);
    connect(m_lockNow, &QPushButton::clicked, this, [this] {
        if (m_services.lockHistory)
            m_services.lockHistory();
    });
    lockRow->addWidget(m_lockNow, 0, Qt::AlignTop);
    access->addLayout(lockRow);
    stack->addWidget(card("history.access.title", "Clipboard History Access", access));

    // Sensitive content.
    auto *sensitive = column(10);
    auto *sensitiveRow = new QHBoxLayout;
    sensitiveRow->setSpacing(12);
    sensitiveRow->addWidget(new SettingsIcon(SymbolName("eye.slash"), o, secondary, true));
    sensitiveRow->addWidget(text("settings.privacy.marker_description",
                                 "Ignore clipboard content marked as concealed, transient, automatically generated or sensitive.",
                                 11, QFont::Normal, secondary),
                            1);
    m_sensitiveSwitch = new SettingsSwitch;
    m_sensitiveSwitch->setChecked(settings.ignoreSensitiveContent());
    connect(m_sensitiveSwitch, &SettingsSwitch::toggled, this, [this](bool on) { m_settings.setIgnoreSensitiveContent(on); });
    sensitiveRow->addWidget(m_sensitiveSwitch);
    sensitive->addLayout(sensitiveRow);
    auto *noticeRow = new QHBoxLayout;
    noticeRow->setSpacing(8);
    noticeRow->addWidget(new SymbolView(SymbolName("info.circle"), 16 + o, secondary), 0, Qt::AlignTop);
    noticeRow->addWidget(text("settings.privacy.builtin_notice",
                              "Nimbra Vanto never captures from known password managers.", 11, QFont::Normal, secondary),
                         1);
    sensitive->addLayout(noticeRow);
    stack->addWidget(card("settings.privacy.sensitive_protection", "Sensitive Clipboard Protection", sensitive));

    // Built-in protected applications, collapsed at first: each with its name and the
    // identifiers it has on this desktop.
    auto *builtIn = new QWidget;
    QVBoxLayout *builtInStack = column(0, builtIn);
    m_builtInHeader = new PrivacySettingsTabDisclosure(o);
    m_builtInHeader->labelRow()->addWidget(new SettingsIcon(SymbolName("lock.shield"), o, secondary, false));
    m_builtInTitle = text("settings.privacy.builtin_apps", "Built-in Protected Apps", 13, QFont::DemiBold, primary);
    m_builtInTitle->setPrefersOneLine(true);
    m_builtInHeader->labelRow()->addWidget(m_builtInTitle, 0, Qt::AlignVCenter);
    m_builtInHeader->labelRow()->addStretch(1);
    const auto &catalogue = ProtectedApplicationCatalog::applications();
    m_builtInCount = text("settings.privacy.application_count", "%d apps", 11, QFont::Normal, secondary);
    // The label is first made with the bare pattern and gets its number here: a catalogue of 12
    // entries reads "12 apps" in English.
    m_builtInCount->setText(L10nFormat(QStringLiteral("settings.privacy.application_count"), QStringLiteral("%d apps"),
                                       int(catalogue.size())));
    m_builtInCount->setWordWrap(false);
    m_builtInHeader->labelRow()->addWidget(m_builtInCount, 0, Qt::AlignVCenter);
    m_builtInHeader->setAccessibleName(m_builtInTitle->text());
    builtInStack->addWidget(m_builtInHeader);
    m_builtInList = new QWidget;
    QVBoxLayout *builtInRows = column(0, m_builtInList);
    builtInRows->setContentsMargins(12, 10, 12, 12);
    builtInRows->addWidget(divider());
    // Dividers go only between rows, so three applications get two of them. The one added above
    // the loop separates the list from its header.
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        builtInRows->addWidget(applicationRow(catalogue[i].name, catalogue[i].linuxIDs, true));
        if (i + 1 < catalogue.size())
            builtInRows->addWidget(divider());
    }
    // Hidden to match the collapsed header. From here on the header's signal alone decides whether
    // the list shows, so the two must start out in agreement.
    m_builtInList->hide();
    builtInStack->addWidget(m_builtInList);
    connect(m_builtInHeader, &PrivacySettingsTabDisclosure::expandedChanged, m_builtInList, &QWidget::setVisible);
    auto *builtInCard = new SettingsCard;
    builtInCard->addRow(builtIn);
    stack->addWidget(builtInCard);

    // The user's exclusions.
    auto *exclusions = column(0);
    // A lasting container whose contents come and go: rebuildExclusions empties and refills its
    // layout, and casts that layout to QVBoxLayout, so it must stay a column.
    m_exclusions = new QWidget;
    column(0, m_exclusions);
    exclusions->addWidget(m_exclusions);
    stack->addWidget(card("settings.privacy.user_exclusions", "User Exclusions", exclusions));
    stack->addStretch(1);

    // This connection is what makes an added or removed application appear on the page, since
    // neither operation touches the rows itself. The direct call after it fills the list for the
    // first time.
    connect(&settings, &AppSettings::excludedAppBundleIdsChanged, this, &PrivacySettingsTab::rebuildExclusions);
    rebuildExclusions();
}

PrivacySettingsTab::~PrivacySettingsTab()
{
    // The popup is a child: its destruction must not call back into a half-destroyed tab.
    if (m_popover)
        m_popover->disconnect(this);
    // Takes the modal flag back down if the information was still showing when the tab went away.
    teardown();
}

// Can be called repeatedly: once the information is hidden, a further call does nothing. The
// destructor relies on this after an earlier explicit call.
void PrivacySettingsTab::teardown()
{
    if (m_infoShown)
        setInfoShown(false);
}

// Keeps m_infoShown, the modal flag and the popup in step. The popup can end in two ways: the
// button or teardown closes it through here, or it closes itself and its destroyed signal leads
// here. In the second case m_popover is already null, so only the flags remain to be reset.
void PrivacySettingsTab::setInfoShown(bool shown)
{
    if (shown == m_infoShown)
        return;
    m_infoShown = shown;
    if (m_services.setModalPresented)
        m_services.setModalPresented(shown);
    if (shown) {
        auto *popover = new PopoverWindow(this, DesignTokens::hudSurface(), DesignTokens::hudBorder());
        popover->setObjectName(QStringLiteral("historyAccessInfo"));
        // Makes closing the popup destroy it. Without this a click outside would merely hide it,
        // destroyed would not be sent and the modal flag would stay raised.
        popover->setAttribute(Qt::WA_DeleteOnClose);
        const double o = m_settings.fontScaleOffset();
        // Larger text gets more room, 16 for each step of the font offset: an offset of 2 gives
        // 352. A negative offset keeps the width of 320.
        popover->setFixedWidth(320 + int(std::max(0.0, 16 * o)));
        QVBoxLayout *stack = column(8, popover);
        stack->setContentsMargins(16, 16, 16, 16);
        auto *title = new SettingsLabel(L10n(QStringLiteral("history.access.title"), QStringLiteral("Clipboard History Access")),
                                        13, QFont::DemiBold, DesignTokens::hudPrimaryText());
        title->setFontScaleOffset(o);
        auto *scope = new SettingsLabel(L10n(QStringLiteral("history.access.scope"),
                                             QStringLiteral("Protects access to Nimbra history. Capture continues, and the "
                                                            "system clipboard remains available to other apps.")),
                                        12, QFont::Normal, DesignTokens::hudSecondaryText());
        scope->setFontScaleOffset(o);
        scope->setWordWrap(true);
        stack->addWidget(title);
        stack->addWidget(scope);
        // A click outside closes the popup; that closes the information too.
        connect(popover, &QObject::destroyed, this, [this] { setInfoShown(false); });
        m_popover = popover;
        // The popup is placed in screen coordinates, with its top left corner at the button's
        // bottom left corner.
        popover->move(m_infoButton->mapToGlobal(QPoint(0, m_infoButton->height())));
        popover->show();
    } else if (m_popover) {
        QWidget *popover = m_popover;
        m_popover.clear();
        // Deletion follows close only later, through the event loop. By then a new popup could be
        // showing, and the old one's destroyed signal would close its state; cutting the
        // connection first prevents that.
        popover->disconnect(this);
        popover->close();
    }
}

// Tells two cases apart: an id without an entry, or a missing name source, gives the text for an
// unavailable application, while an entry with an empty name falls back to the id itself.
QString PrivacySettingsTab::applicationName(const QString &bundleId) const
{
    const std::optional<QString> name = m_services.entryName ? m_services.entryName(bundleId) : std::nullopt;
    if (!name)
        return L10n(QStringLiteral("settings.privacy.unavailable_app"), QStringLiteral("Unavailable application"));
    return name->isEmpty() ? bundleId : *name;
}

// Runs the whole add flow, from choosing a file to storing its id. Cancelling, an unsuitable file
// and an application already listed each end it without a change to the settings.
void PrivacySettingsTab::addApplication()
{
    const bool wasModal = m_services.isModalPresented && m_services.isModalPresented();
    if (m_services.setModalPresented)
        m_services.setModalPresented(true);
    // Puts back the value found at the start instead of plain false, because something else may
    // have raised the flag before. As a scope guard it covers each early return, and it runs only
    // after the alert below has been closed.
    const auto restore = qScopeGuard([&] {
        if (m_services.setModalPresented)
            m_services.setModalPresented(wasModal);
    });
    // The same folder list goes to the dialog and to applicationIdOf, which derives the id from
    // the file's place below these folders; two different lists could let the user pick a file
    // that then gets no id.
    const QStringList folders =
        m_services.applicationFolders ? m_services.applicationFolders() : WorkspaceDesktopEntries::standardDirectories();
    const std::optional<QString> path =
        m_services.chooseDesktopFile ? m_services.chooseDesktopFile(window(), folders) : std::nullopt;
    if (!path)
        return;
    const std::optional<QString> id = applicationIdOf(*path, folders);
    if (!id)
        return;
    QStringList stored = m_settings.excludedAppBundleIds();
    // Compares with the filtered list that the page shows, so an application whose row is already
    // there is not added twice.
    if (ProtectedApplicationCatalog::userExclusions(stored).contains(*id))
        return;
    // Built-in applications are not stored as exclusions. This case gets a message, because no new
    // row would appear to explain the outcome.
    if (ProtectedApplicationCatalog::bundleIDs().contains(*id)) {
        if (m_services.showAlert)
            m_services.showAlert(window(), L10n(QStringLiteral("settings.privacy.already_protected"),
                                      QStringLiteral("This application already has built-in protection.")));
        return;
    }
    // Appends to the full stored list and not to the filtered one, so that stored ids the page
    // does not show are kept.
    stored.append(*id);
    m_settings.setExcludedAppBundleIds(stored);
}

// Also works on the full stored list. Each copy of a matching id goes: removing "a" from a, b, a
// leaves b.
void PrivacySettingsTab::removeApplication(const QStringList &bundleIDs)
{
    QStringList stored = m_settings.excludedAppBundleIds();
    stored.removeIf([&](const QString &id) { return bundleIDs.contains(id); });
    m_settings.setExcludedAppBundleIds(stored);
}

QWidget *PrivacySettingsTab::applicationRow(const QString &name, const QStringList &bundleIDs, bool builtIn)
{
    const double o = m_settings.fontScaleOffset();
    const DynamicColor &secondary = DesignTokens::hudSecondaryText();
    auto *row = new QWidget;
    row->setObjectName(QString::fromLatin1(rowName));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    // Grows with the font offset in whole steps and never falls below 32: an offset of 1.5 gives
    // 33, one of -2 still 32.
    const int box = 32 + int(std::max(0.0, o));
    const QImage image = SettingsApplicationIcon::rowIcon(bundleIDs, m_services.icon);
    if (!image.isNull()) {
        auto *icon = new QLabel;
        icon->setObjectName(QStringLiteral("applicationIcon"));
        icon->setFixedSize(box, box);
        icon->setPixmap(QPixmap::fromImage(image.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        icon->setAlignment(Qt::AlignCenter);
        line->addWidget(icon, 0, Qt::AlignTop);
    } else {
        // Without an icon a symbol takes a box of the same size, so that the names in the list
        // stay aligned.
        auto *symbol = new SymbolView(builtIn ? SymbolName("shield") : SymbolName("app"), 22 + o, secondary);
        symbol->setFixedSize(box, box);
        line->addWidget(symbol, 0, Qt::AlignTop);
    }
    auto *texts = column(2);
    auto *title = new SettingsLabel(name, 12, QFont::Medium, DesignTokens::hudPrimaryText());
    title->setObjectName(QStringLiteral("applicationName"));
    title->setFontScaleOffset(o);
    title->setWordWrap(true);
    // One identifier to a line, since a built-in application can have several.
    auto *ids = new SettingsLabel(bundleIDs.join(u'\n'), 10, QFont::Normal, secondary);
    ids->setObjectName(QStringLiteral("applicationIds"));
    ids->setFontScaleOffset(o);
    ids->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(title);
    // A built-in application without a version for this desktop has no identifiers to show.
    if (bundleIDs.isEmpty())
        ids->hide();
    texts->addWidget(ids);
    line->addLayout(texts, 1);
    if (builtIn) {
        auto *badge = new SettingsLabel(L10n(QStringLiteral("settings.privacy.builtin_badge"), QStringLiteral("Built-in")),
                                        10, QFont::Normal, secondary);
        badge->setObjectName(QStringLiteral("builtInBadge"));
        badge->setFontScaleOffset(o);
        line->addWidget(badge, 0, Qt::AlignTop);
    } else {
        auto *remove = new QPushButton;
        remove->setObjectName(QStringLiteral("removeButton"));
        remove->setFlat(true);
        setSymbol(remove, SymbolName("minus.circle"), 16 + o, secondary);
        remove->setFocusPolicy(Qt::NoFocus);
        remove->setAccessibleName(L10nFormat(QStringLiteral("settings.privacy.remove_named_app"),
                                             QStringLiteral("Remove %@ from exclusions"), name));
        remove->setToolTip(L10n(QStringLiteral("settings.privacy.remove_excluded_app"), QStringLiteral("Remove from excluded list")));
        // The ids are captured by copy, because the list passed in may be a temporary that is gone
        // long before the click.
        connect(remove, &QPushButton::clicked, this, [this, bundleIDs] { removeApplication(bundleIDs); });
        line->addWidget(remove, 0, Qt::AlignTop);
    }
    return row;
}

// Throws the old contents away and builds the list again from the settings, including the add
// button and the notice, so no row has to be matched with a changed id.
void PrivacySettingsTab::rebuildExclusions()
{
    auto *layout = static_cast<QVBoxLayout *>(m_exclusions->layout());
    // takeAt hands the item over but not its widget, so the two are disposed of separately: the
    // item at once, the widget later. Spacing items have no widget, hence the test.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Its own button may be the one calling.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const double o = m_settings.fontScaleOffset();
    const DynamicColor &secondary = DesignTokens::hudSecondaryText();
    // The page shows what this filter returns, which need not be the whole stored list; adding and
    // removing therefore go back to the stored one.
    const QStringList shown = ProtectedApplicationCatalog::userExclusions(m_settings.excludedAppBundleIds());
    if (shown.isEmpty()) {
        auto *empty = new SettingsLabel(L10n(QStringLiteral("settings.privacy.empty_excluded_apps"),
                                             QStringLiteral("No excluded applications")),
                                        11, QFont::Normal, secondary);
        empty->setObjectName(QStringLiteral("emptyExclusions"));
        empty->setFontScaleOffset(o);
        empty->setWordWrap(true);
        empty->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(empty);
    } else {
        for (int i = 0; i < shown.size(); ++i) {
            layout->addWidget(applicationRow(applicationName(shown[i]), {shown[i]}, false));
            // Unlike the built-in list, the last row gets a divider too, which sets the rows off
            // from the button below.
            layout->addWidget(divider());
        }
        layout->addSpacing(8);
    }
    auto *add = new QPushButton(L10n(QStringLiteral("settings.privacy.add_app"), QString::fromUtf8("Add Application…")));
    add->setObjectName(QStringLiteral("addApplication"));
    setSymbol(add, SymbolName("plus.circle"), 16 + o, secondary);
    // The button belongs to what is rebuilt: after a successful add, the click can return to a
    // button that is already hidden and waiting for deletion. Code added to the end of
    // addApplication must not count on it.
    connect(add, &QPushButton::clicked, this, &PrivacySettingsTab::addApplication);
    if (!shown.isEmpty())
        layout->addSpacing(2);
    layout->addWidget(add, 0, Qt::AlignLeft);
    auto *notice = new SettingsLabel(L10n(QStringLiteral("settings.privacy.exclusion_notice"),
                                          QStringLiteral("Removing an exclusion does not turn off built-in protection for that app.")),
                                     11, QFont::Normal, secondary);
    notice->setFontScaleOffset(o);
    notice->setWordWrap(true);
    notice->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(notice);
}

} // namespace vanto
