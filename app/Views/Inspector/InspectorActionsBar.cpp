/*
 * Runs the row of action buttons for one clipboard item and paints the buttons. refresh derives
 * their texts, symbols, colours, sizes and tooltips from the item, the session flag and the
 * settings; the constructor, setItem, a settings change and a successful copy all lead to it.
 * Clicks go to the callbacks in Actions, and a callback left empty makes the click do nothing.
 * Copying also waits for an answer: a request identifier ties the completion to the copy that
 * started it, and success shows as feedback in the copy button's tooltip. Both classes run on the
 * main thread, as widgets must.
 */
#include "app/Views/Inspector/InspectorActionsBar.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/hiddenitems/HiddenItemSecurityManager.h"
#include "app/Services/history/ClipboardCoordinator.h"
#include "app/Services/history/ClipboardManager.h"
#include "app/Views/Components/HiddenLockIcon.h"
#include "app/Views/DesignTokens.h"
#include "base/MainQueue.h"
#include "core/Preview/PreviewSymbols.h"
#include "core/Views/ShortcutHint.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"
#include "core/Views/ViewAppearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace vanto {

namespace {

// Marks the open padlock of a hidden item that is unlocked in this session; the other padlock
// colours come from the design tokens.
const QColor systemGreen(52, 199, 89);

// Puts a key given as plain text in brackets after the label, for the paste hint, whose key is
// written as a symbol and not as a key sequence.
QString withShortcut(const QString &text, const QString &keys)
{
    return text + QStringLiteral(" (") + keys + QLatin1Char(')');
}

} // namespace

InspectorActionButton::InspectorActionButton(bool isProminent, bool isDestructive, QWidget *parent)
    : QAbstractButton(parent)
    , m_isProminent(isProminent)
    , m_isDestructive(isDestructive)
{
    setFocusPolicy(Qt::NoFocus);
}

// Symbol and padlock exclude each other: setting one clears the other, because painting looks at
// the padlock first. An empty colour means that the button's foreground is used.
void InspectorActionButton::setSymbol(SymbolName name, const std::optional<QColor> &color)
{
    m_symbol = name;
    m_symbolColor = color;
    m_padlockClosed.reset();
    update();
}

void InspectorActionButton::setPadlock(bool closed, const QColor &color)
{
    m_symbol = {};
    m_padlockClosed = closed;
    m_symbolColor = color;
    update();
}

// The fallback is looked up at each paint and not stored, so a symbol without its own colour
// follows a switch between light and dark.
QColor InspectorActionButton::symbolColor() const
{
    return m_symbolColor.value_or(foreground());
}

// Flexible buttons share the free width of the bar and ignore the given width; the others are
// fixed in both directions. The title's point size equals the symbol's size. The size hints depend
// on these values, so the layout is told at the end.
void InspectorActionButton::setMetrics(double symbolSize, bool flexible, int width, int height)
{
    m_symbolSize = symbolSize;
    m_flexible = flexible;
    m_size = QSize(width, height);
    setSizePolicy(flexible ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(height);
    if (!flexible)
        setFixedWidth(width);
    QFont titleFont = font();
    titleFont.setPointSizeF(symbolSize);
    titleFont.setWeight(QFont::DemiBold);
    setFont(titleFont);
    updateGeometry();
    update();
}

QColor InspectorActionButton::foreground() const
{
    const bool dark = ViewAppearance::isDark(this);
    // Prominent is tested before destructive, so a button that is both gets the white foreground,
    // which stands on the accent fill.
    if (m_isProminent)
        return Qt::white;
    if (m_isDestructive)
        return DesignTokens::hudDestructive().resolved(dark);
    return DesignTokens::hudPrimaryText().resolved(dark);
}

QSize InspectorActionButton::sizeHint() const
{
    if (!m_flexible)
        return m_size;
    // The 6 is the gap between symbol and title, and the 16 leaves 8 on either side. With a symbol
    // of 13 and a title 40 wide the hint is 13 + 46 + 16 = 75; without a title it is 29.
    const int title = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + 6;
    return QSize(int(m_symbolSize) + title + 16, m_size.height());
}

QSize InspectorActionButton::minimumSizeHint() const
{
    // The title is left out of the minimum, so the layout may squeeze the button below the title's
    // width; painting then shrinks or elides the title.
    return m_flexible ? QSize(int(m_symbolSize) + 16, m_size.height()) : m_size;
}

void InspectorActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewAppearance::isDark(this);
    const bool pressed = isDown();
    // Pressed faces shrink a little around their centre.
    if (pressed) {
        // Scaling works around the origin, so the origin is moved to the centre and back. The
        // painter stays scaled for the rest of the method, and the symbol and title shrink with
        // the face.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(0.98, 0.98);
        painter.translate(-width() / 2.0, -height() / 2.0);
    }
    QPainterPath face;
    // Half a unit of inset on each side keeps the outline, 1 wide and centred on the path, inside
    // the widget instead of being cut at its edge.
    face.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill;
    QColor stroke = Qt::transparent;
    // A prominent button keeps the transparent outline and shows a press by a fainter accent; the
    // others change to the hover fill. The destructive flag only changes the outline here, not the
    // fill.
    if (m_isProminent) {
        fill = DesignTokens::hudAccent().resolved(dark);
        if (pressed)
            fill.setAlphaF(fill.alphaF() * 0.8f);
    } else {
        fill = (pressed ? DesignTokens::hudHover() : DesignTokens::hudSurface()).resolved(dark);
        if (m_isDestructive) {
            stroke = DesignTokens::hudDestructive().resolved(dark);
            stroke.setAlphaF(0.2f);
        } else {
            stroke = DesignTokens::hudBorder().resolved(dark);
        }
    }
    painter.fillPath(face, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(face);

    const double side = m_symbolSize;
    // A padlock button shows no title, even if a text is set.
    if (m_padlockClosed) {
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        HiddenLockIcon::paint(painter, box, *m_padlockClosed, symbolColor());
        return;
    }
    const QPixmap icon = SymbolImage::pixmap(m_symbol, side, symbolColor(), devicePixelRatioF());
    if (text().isEmpty()) {
        painter.drawPixmap(QRectF((width() - side) / 2, (height() - side) / 2, side, side), icon, QRectF(icon.rect()));
        return;
    }
    // Icon and title side by side, centred; the title may shrink before it is cut.
    QFont titleFont = font();
    // Without the property, or with zero, the factor is 1; the loop below then never runs and a
    // title that is too long is only elided.
    const double minimum = property("minimumTitleScale").toDouble() > 0 ? property("minimumTitleScale").toDouble() : 1;
    // What is left for the title after the symbol, the gap of 6 and 8 on either side: a button 120
    // wide with a symbol of 13 has 85.
    const double room = width() - side - 6 - 16;
    double size = titleFont.pointSizeF();
    while (size > titleFont.pointSizeF() * minimum && QFontMetricsF(titleFont).horizontalAdvance(text()) > room) {
        size -= 0.5;
        QFont smaller = titleFont;
        smaller.setPointSizeF(size);
        if (QFontMetricsF(smaller).horizontalAdvance(text()) <= room) {
            titleFont = smaller;
            break;
        }
        titleFont = smaller;
    }
    // Measured again with the font the loop ended on, since both the eliding and the centring
    // depend on it.
    const QFontMetricsF metrics(titleFont);
    // A very narrow button can have negative room, so the width is held at zero or more.
    const QString title = metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, room));
    // Symbol, gap and title are centred as one group. In a button 120 wide, a symbol of 13 and a
    // title of 40 make 59, so the group starts at 30.5 and the title at 49.5.
    const double total = side + 6 + metrics.horizontalAdvance(title);
    const double left = (width() - total) / 2;
    painter.drawPixmap(QRectF(left, (height() - side) / 2, side, side), icon, QRectF(icon.rect()));
    painter.setFont(titleFont);
    painter.setPen(foreground());
    painter.drawText(QRectF(left + side + 6, 0, total - side - 6 + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     title);
}

// Grows with the font offset up to 15 and then stays there: offset 1 gives 14, while 2 and 3 both
// give 15. The two branches meet at 2, so there is no jump.
double InspectorActionsBar::symbolSize(double offset)
{
    return offset < 2 ? 13 + offset : 15;
}

// Follows the same curve as symbolSize, 2 larger throughout, and so stops at 17.
double InspectorActionsBar::padlockSize(double offset)
{
    return offset < 2 ? 15 + offset : 17;
}

// Two units per step of offset, with the fraction dropped, and never below 36: offset 1.5 gives
// 39, offset -1 gives 36. Unlike the symbols, the height has no upper limit.
int InspectorActionsBar::buttonHeight(double offset)
{
    return 2 * offset >= 0 ? int(36 + 2 * offset) : 36;
}

// Held between 30 and 32: offset 1 gives 31, anything from 2 up gives 32, and a negative offset
// gives 30.
int InspectorActionsBar::iconButtonWidth(double offset)
{
    const double least = std::min(offset, 2.0);
    return least >= 0 ? int(30 + least) : 30;
}

// Items of type file are left out even though they may have file URLs; the button is for other
// items that refer to files. A hidden item never offers it.
bool InspectorActionsBar::offersReveal(const ClipboardItem &item)
{
    return item.type() != ClipboardItemType::file && !item.isHidden() && !item.fileURLs().isEmpty();
}

InspectorActionsBar::InspectorActionsBar(const ClipboardItem &item, bool isSessionUnlocked, Actions actions,
                                         ClipboardManager &manager, AppSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_isSessionUnlocked(isSessionUnlocked)
    , m_actions(std::move(actions))
    , m_manager(manager)
    , m_settings(settings)
{
    PreviewSymbols::load();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 10);
    // The buttons are made without a parent; adding them to this layout, which is installed on the
    // bar, makes them its children, and the bar deletes them.
    row->setSpacing(6);
    m_paste = new InspectorActionButton(true, false);
    m_paste->setObjectName(QStringLiteral("pasteButton"));
    // Read in paintEvent as the signal that this title may be drawn in a smaller font before it is
    // elided.
    m_paste->setProperty("minimumTitleScale", 0.75);
    m_copy = new InspectorActionButton(false, false);
    m_copy->setObjectName(QStringLiteral("copyButton"));
    m_copy->setProperty("minimumTitleScale", 0.7);
    // Equal stretch lets paste and copy share the width that the separator and the fixed icon
    // buttons leave over.
    row->addWidget(m_paste, 1);
    row->addWidget(m_copy, 1);
    m_separator = new QWidget;
    m_separator->setFixedSize(1, 24);
    m_separator->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(m_separator);
    m_pin = new InspectorActionButton(false, false);
    m_pin->setObjectName(QStringLiteral("pinButton"));
    m_hide = new InspectorActionButton(false, false);
    m_hide->setObjectName(QStringLiteral("hideButton"));
    m_reveal = new InspectorActionButton(false, false);
    m_reveal->setObjectName(QStringLiteral("revealButton"));
    m_delete = new InspectorActionButton(false, false);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    for (QWidget *button : {static_cast<QWidget *>(m_pin), static_cast<QWidget *>(m_hide),
                            static_cast<QWidget *>(m_reveal), static_cast<QWidget *>(m_delete)})
        row->addWidget(button);

    connect(m_paste, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onPaste)
            m_actions.onPaste();
    });
    // Copy goes through a method of the bar instead of straight to its callback, because its
    // outcome has to be tracked.
    connect(m_copy, &QAbstractButton::clicked, this, &InspectorActionsBar::copySelectedItem);
    connect(m_pin, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onTogglePin)
            m_actions.onTogglePin();
    });
    connect(m_hide, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onToggleHidden)
            m_actions.onToggleHidden();
    });
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        // m_item is read at the time of the click, so this reveals the item shown then and not the
        // one the bar was built with.
        if (m_actions.revealInFinder)
            m_actions.revealInFinder(m_item);
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onDelete)
            m_actions.onDelete();
    });
    connect(&m_settings, &AppSettings::changed, this, &InspectorActionsBar::refresh);
    refresh();
}

void InspectorActionsBar::setItem(const ClipboardItem &item, bool isSessionUnlocked)
{
    // Compared before m_item is overwritten. A new version of the same item, such as one just
    // pinned, keeps its copy feedback; another item must not show feedback that belongs to the
    // previous one.
    if (item.id() != m_item.id())
        resetCopyState();
    m_item = item;
    m_isSessionUnlocked = isSessionUnlocked;
    refresh();
}

// Clearing the request makes a completion still on its way count as outdated, since copyFinished
// no longer finds a match.
void InspectorActionsBar::resetCopyState()
{
    m_copyRequestID.reset();
    m_copyFeedback.reset();
}

void InspectorActionsBar::hideEvent(QHideEvent *event)
{
    // A copy that finishes after the bar is hidden leaves no feedback to appear when it is shown
    // again.
    resetCopyState();
    QWidget::hideEvent(event);
}

QString InspectorActionsBar::tooltipText(const QWidget *button)
{
    const TooltipAnchor *anchor = TooltipAnchor::find(button);
    // Empty when the button has no tooltip attached.
    return anchor ? anchor->attachment().tooltip.message : QString();
}

void InspectorActionsBar::attachTooltip(QWidget *button, const QString &text,
                                        const std::optional<TooltipFeedback> &feedback)
{
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent(text);
    // The item's identifier goes along as the tooltip's identity, so attachments for two items
    // differ even when their texts are the same.
    attachment.identity = QVariant::fromValue(m_item.id());
    attachment.feedback = feedback;
    corvoTooltip(button, attachment);
}

void InspectorActionsBar::copySelectedItem()
{
    // Each click gets a new identifier that replaces the pending one, so of two quick copies only
    // the later can show feedback.
    const QUuid request = QUuid::createUuid();
    m_copyRequestID = request;
    if (!m_actions.onCopy)
        return;
    // The completion may come after the bar is destroyed; the guarded pointer is then null and the
    // answer is dropped.
    const QPointer<InspectorActionsBar> self(this);
    m_actions.onCopy([self, request](bool ok) {
        // Even a completion that comes at once is told on a later turn of the main loop.
        MainQueue::async([self, request, ok] {
            if (self)
                self->copyFinished(request, ok);
        });
    });
}

void InspectorActionsBar::copyFinished(const QUuid &request, bool ok)
{
    // Also true when nothing is pending any more, after a change of item, a hide or a newer copy.
    if (m_copyRequestID != request)
        return;
    m_copyRequestID.reset();
    // A failed copy ends the request but gives no feedback on this button.
    if (!ok)
        return;
    QString message = L10n(QStringLiteral("common.copied"), QStringLiteral("Copied"));
    // For files the coordinator's notice can say more than the plain text. It is the last notice
    // for whatever item, so its identifier must match before its message is used.
    if (m_item.type() == ClipboardItemType::file) {
        const std::optional<FileExportNotice> &notice = m_manager.coordinator().lastFileExportNotice();
        if (notice && notice->itemID == m_item.id())
            message = notice->result.message();
    }
    m_copyFeedback = TooltipFeedback(TooltipContent(message, std::nullopt, SymbolName("checkmark")),
                                     copyFeedbackSeconds);
    // refresh passes the stored feedback to the copy button's tooltip; setting the member alone
    // would show nothing.
    refresh();
}

// Sets every button again from the current state, so it can run at any time and in any number. A
// new input for the bar's looks belongs here, or it would go stale on the next settings change.
void InspectorActionsBar::refresh()
{
    const double offset = m_settings.fontScaleOffset();
    const bool dark = m_settings.isEffectiveDark();
    const double s = symbolSize(offset);
    const int h = buttonHeight(offset);
    const int w = iconButtonWidth(offset);
    m_separator->setStyleSheet(
        QStringLiteral("background: %1;").arg(DesignTokens::hudBorder().resolved(dark).name(QColor::HexArgb)));

    const QString pasteTitle = L10n(QStringLiteral("action.paste"), QStringLiteral("Paste"));
    m_paste->setText(pasteTitle);
    m_paste->setAccessibleName(pasteTitle);
    m_paste->setSymbol(SymbolName("doc.on.clipboard"), std::nullopt);
    // The width of 0 is not used, because flexible buttons take theirs from the layout.
    m_paste->setMetrics(s, true, 0, h);
    attachTooltip(m_paste, withShortcut(L10n(QStringLiteral("settings.shortcuts.paste_active"),
                                             QStringLiteral("Paste selected item into active application")),
                                        QStringLiteral("\u21A9")));

    const QString copyTitle = L10n(QStringLiteral("common.copy"), QStringLiteral("Copy"));
    m_copy->setText(copyTitle);
    m_copy->setAccessibleName(copyTitle);
    m_copy->setSymbol(SymbolName("doc.on.doc"), std::nullopt);
    m_copy->setMetrics(s, true, 0, h);
    attachTooltip(m_copy,
                  ShortcutHint::withHint(L10n(QStringLiteral("settings.shortcuts.copy"),
                                              QStringLiteral("Copy selected item to clipboard")),
                                         QKeySequence(Qt::CTRL | Qt::Key_C)),
                  m_copyFeedback);

    const bool pinned = m_item.isPinned();
    const QString pinText = pinned ? L10n(QStringLiteral("action.unpin"), QStringLiteral("Unpin Item"))
                                   : L10n(QStringLiteral("action.pin"), QStringLiteral("Pin Item"));
    // The symbol and its colour show the present state, while the text names what a click will do:
    // a pinned item has the filled pin and the text for unpinning.
    m_pin->setSymbol(pinned ? SymbolName("pin.fill") : SymbolName("pin"),
                     (pinned ? DesignTokens::hudSecurity() : DesignTokens::hudPrimaryText()).resolved(dark));
    m_pin->setMetrics(s, false, w, h);
    m_pin->setAccessibleName(pinText);
    attachTooltip(m_pin, ShortcutHint::withHint(pinText, QKeySequence(Qt::ALT | Qt::Key_P)));

    const bool hidden = m_item.isHidden();
    // All three must hold: the item is hidden, the caller reports the session as unlocked, and the
    // security manager counts this very item as unlocked in it.
    const bool unlocked = hidden && m_isSessionUnlocked
        && m_manager.hiddenItemSecurityManager().isItemUnlockedInSession(m_item.id());
    QColor padlock = DesignTokens::hudPrimaryText().resolved(dark);
    if (hidden)
        padlock = unlocked ? systemGreen : DesignTokens::hudSecurity().resolved(dark);
    // Only a hidden item that is unlocked shows an open padlock. An item that is not hidden has a
    // closed one in the normal text colour, and a hidden, locked item a closed one in the security
    // colour.
    m_hide->setPadlock(!unlocked, padlock);
    m_hide->setMetrics(padlockSize(offset), false, w, h);
    const QString hideText = hidden ? L10n(QStringLiteral("action.unlock"), QStringLiteral("Unhide Item"))
                                    : L10n(QStringLiteral("action.lock"), QStringLiteral("Hide Item"));
    m_hide->setAccessibleName(hideText);
    // The key changes with the action: U while the item is hidden, H while it is not.
    attachTooltip(m_hide, ShortcutHint::withHint(hideText, QKeySequence(Qt::ALT | (hidden ? Qt::Key_U : Qt::Key_H))));

    const QString revealText = L10n(QStringLiteral("action.reveal_finder"), QStringLiteral("Reveal in Finder"));
    m_reveal->setSymbol(SymbolName("folder"), std::nullopt);
    m_reveal->setMetrics(s, false, w, h);
    m_reveal->setAccessibleName(revealText);
    attachTooltip(m_reveal, revealText);
    // Worked out on each refresh, because hiding the shown item also takes this button away, and
    // the layout closes the gap.
    m_reveal->setVisible(offersReveal(m_item));

    const QString deleteText = L10n(QStringLiteral("action.delete_item"), QStringLiteral("Delete Item"));
    m_delete->setSymbol(SymbolName("trash"), std::nullopt);
    m_delete->setMetrics(s, false, w, h);
    m_delete->setAccessibleName(deleteText);
    attachTooltip(m_delete, deleteText);
}

} // namespace vanto
