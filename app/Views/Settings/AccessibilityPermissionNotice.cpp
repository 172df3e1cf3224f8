/*
 * Shows a warning card while direct paste lacks its permission, with a text for the present
 * recovery step and buttons that open the system settings or restart the application. Signals from
 * the paste helper and the restart controller lead to one refresh, which reads the present state
 * again and takes nothing from the signal, so the order in which they arrive does not matter. The
 * card hides itself once the paste helper reports the permission. Text sizes are fixed at
 * construction from the offset passed in.
 */
#include "app/Views/Settings/AccessibilityPermissionNotice.h"

#include "app/AppKit/AppRestartController.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/paste/PasteHelper.h"
#include "core/Services/PermissionRecoveryController.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/GeneralSymbols.h"
#include "app/Views/Settings/SettingsLayout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vanto {

namespace {

QString text(const char *key, const char *english)
{
    return L10n(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Multiplies the alpha the colour already has instead of replacing it: a colour at alpha 0.5 with
// opacity 0.18 comes out at 0.09, an opaque one at 0.18.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The warning symbol on its tinted tile; 32 points whatever the text size.
class NoticeIconTile : public QWidget {
public:
    NoticeIconTile()
    {
        setFixedSize(32, 32);
        // Clicks on the tile fall through to the notice behind it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *symbol = new SymbolView(SymbolName("exclamationmark.triangle.fill"), 16, DesignTokens::hudSecurity(), this);
        // Placed by hand, as the tile has no layout: 8 + 16 + 8 fills the 32 points and centres
        // the symbol. Changing the tile's size means changing these numbers too.
        symbol->setGeometry(8, 8, 16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 6, 6);
        // The colour is resolved at each paint and not kept, so a repaint is enough to pick up a
        // changed theme.
        painter.fillPath(tile, withOpacity(DesignTokens::hudSecurity().resolved(this), 0.18));
    }
};

} // namespace

PermissionButton::PermissionButton(const QString &title, double fontScaleOffset, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    // sizeHint measures this font, so the offset makes the whole button grow: an offset of 1 gives
    // 12.5-point text and a box to match.
    setFont(SettingsLayout::font(11.5 + fontScaleOffset, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    // Never cut or wrapped.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The text's own size plus 10 on the left and right and 5 above and below: a text 80 wide and 14
// high asks for 100 by 24. With the fixed size policy this is also the size the layout gives, so a
// long translation widens the button.
QSize PermissionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 20, metrics.height() + 10);
}

void PermissionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the fill, the outline and the text of a disabled button all
    // fade alike.
    if (!isEnabled())
        painter.setOpacity(0.5);
    QPainterPath shape;
    // Half a point inwards, because a 1-point pen is centred on its path: on the bare edge, half
    // of the outline would fall outside the widget and be clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, DesignTokens::hudHover().resolved(this));
    painter.setPen(QPen(DesignTokens::hudBorder().resolved(this), 1));
    painter.drawPath(shape);
    painter.setPen(DesignTokens::hudPrimaryText().resolved(this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// The labels and buttons are created without a parent and pass to the notice when its layouts take
// them in. The paste helper is held by reference and must outlive the notice.
AccessibilityPermissionNotice::AccessibilityPermissionNotice(PasteHelper &pasteHelper, AppRestartController *restart,
                                                             double fontScaleOffset, QWidget *parent)
    : QWidget(parent)
    , m_pasteHelper(pasteHelper)
    , m_restartController(restart)
    , m_title(new SettingsLabel(text("settings.general.accessibility_warning",
                                     "Accessibility permission is required for Direct Paste."),
                                12.5, QFont::DemiBold, DesignTokens::hudPrimaryText()))
    , m_description(new SettingsLabel(QString(), 11, QFont::Normal, DesignTokens::hudSecondaryText()))
    , m_grant(new PermissionButton(text("settings.general.grant_permission", "Grant Permission"), fontScaleOffset))
    , m_restart(new PermissionButton(text("restart.action", "Restart App"), fontScaleOffset))
{
    ensureGeneralSymbols();
    setObjectName(QStringLiteral("accessibilityPermissionNotice"));
    m_title->setFontScaleOffset(fontScaleOffset);
    m_title->setWordWrap(true);
    m_description->setFontScaleOffset(fontScaleOffset);
    m_description->setWordWrap(true);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new NoticeIconTile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    // Keeps both texts at the top when the button column is the taller one; the stretch under the
    // buttons does the same the other way round.
    texts->addStretch(1);
    // The texts get all the spare width and wrap within it, while the buttons keep their natural
    // width.
    row->addLayout(texts, 1);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_grant, 0, Qt::AlignRight);
    buttons->addWidget(m_restart, 0, Qt::AlignRight);
    buttons->addStretch(1);
    row->addLayout(buttons);

    connect(m_grant, &QAbstractButton::clicked, this, [this] { m_pasteHelper.openSystemSettings(); });
    connect(m_restart, &QAbstractButton::clicked, this, &AccessibilityPermissionNotice::restartApp);
    connect(&m_pasteHelper, &PasteHelper::hasPermissionChanged, this, &AccessibilityPermissionNotice::refresh);
    connect(&m_pasteHelper, &PasteHelper::permissionRecoveryStateChanged, this, &AccessibilityPermissionNotice::refresh);
    if (restart)
        connect(restart, &AppRestartController::isRestartPendingChanged, this, &AccessibilityPermissionNotice::refresh);
    // The description is still empty and the buttons are in their default state until this first
    // call.
    refresh();
}

// Maps a recovery step to its help text. There is no default branch: notRequested leaves the
// switch for the general text at the end, and so would a state added later without a case of its
// own.
QString AccessibilityPermissionNotice::description(PermissionRecoveryState state)
{
    switch (state) {
    case PermissionRecoveryState::notRequested:
        break;
    case PermissionRecoveryState::waitingForSettingsReturn:
        return text("settings.general.accessibility_return_help",
                    "Enable Nimbra Vanto in macOS Accessibility settings, then return here.");
    case PermissionRecoveryState::checking:
        return text("settings.general.accessibility_checking", "Checking Accessibility permission…");
    case PermissionRecoveryState::restartAvailable:
        return text("settings.general.accessibility_restart_help",
                    "If you’ve enabled Accessibility in macOS, restart Nimbra Vanto to apply the permission.");
    }
    return text("settings.general.accessibility_desc",
                "This allows Nimbra Vanto to paste content directly into the active application.");
}

void AccessibilityPermissionNotice::refresh()
{
    const PermissionRecoveryState state = m_pasteHelper.permissionRecoveryState();
    m_description->setText(description(state));
    // Restarting is offered only in the one state where it can help, and only while the controller
    // exists; the guarded pointer turns null when the controller is destroyed.
    m_restart->setVisible(m_restartController && state == PermissionRecoveryState::restartAvailable);
    // Greyed out while a restart is pending, so a second click cannot request another one.
    m_restart->setEnabled(!(m_restartController && m_restartController->isRestartPending()));
    // Visibility follows the permission alone and not the recovery state. The texts above are
    // updated even while the notice is hidden, so they are right when it comes back.
    setVisible(!m_pasteHelper.hasPermission());
}

void AccessibilityPermissionNotice::restartApp()
{
    // A permission that took effect meanwhile needs no restart: the notice simply goes.
    if (m_pasteHelper.permissionRecovery().refresh())
        return;
    // Checked again at the click, as the controller may have been destroyed since the button was
    // last updated.
    if (m_restartController)
        m_restartController->requestRestart();
}

void AccessibilityPermissionNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // Resolved once, so the faint fill at 0.08 and the stronger outline at 0.25 are shades of the
    // same colour.
    const QColor security = DesignTokens::hudSecurity().resolved(this);
    painter.fillPath(shape, withOpacity(security, 0.08));
    painter.setPen(QPen(withOpacity(security, 0.25), 1));
    painter.drawPath(shape);
}

} // namespace vanto
