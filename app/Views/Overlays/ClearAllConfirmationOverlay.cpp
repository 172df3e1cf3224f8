/*
 * Dims the panel and lets the user confirm clearing the history only after typing a confirmation
 * word. Each edit of the field passes through textChanged, which asks isInputValid and sets the
 * look of the field and the state of the clear button. The button, Return and Enter all end in
 * confirm, which checks the text again before calling the owner. Each showing empties the field
 * and schedules the focus for it. The overlay does not hide itself: that is left to the owner's
 * callbacks.
 */
#include "app/Views/Overlays/ClearAllConfirmationOverlay.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/PanelSymbols.h"
#include "base/DelayedWorkItem.h"
#include "base/Scheduler.h"
#include "core/Views/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace vanto {

namespace {

QString confirmationWord()
{
    // The prompt, the placeholder and isInputValid all take the word from here, so the word asked
    // for is one that is accepted.
    return L10n(QStringLiteral("overlay.word_clear"), QStringLiteral("CLEAR"));
}

bool isHorizontalSpace(QChar c)
{
    // The category also covers the no-break space and the wide ideographic space, which some input
    // methods type. Line breaks are not in it.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QFont sizedFont(int size, QFont::Weight weight, bool monospaced = false)
{
    QFont f;
    if (monospaced)
        f.setFamily(QStringLiteral("monospace"));
    // The hint lets Qt choose another fixed-width font where no family is called "monospace".
    f.setStyleHint(monospaced ? QFont::Monospace : QFont::AnyStyle);
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

QLabel *label(const QString &text, int size, QFont::Weight weight, bool secondary, bool monospaced = false)
{
    // Created without a parent; the widget whose layout takes the label becomes its owner.
    auto *l = new QLabel(text);
    l->setFont(sizedFont(size, weight, monospaced));
    l->setForegroundRole(secondary ? QPalette::PlaceholderText : QPalette::WindowText);
    return l;
}

// The card: its own fill, outline and shadow, drawn inside the margin around it.
class OverlayCard : public QWidget {
public:
    // Room kept on each side of the visible card. Sizes and margins set on this widget must
    // include it, or the shadow is clipped.
    static constexpr int shadowMargin = 24;
    using QWidget::QWidget;
    bool dark = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
        // A soft shadow, 12 below, fading over the 24-point radius.
        for (int step = shadowMargin; step > 0; step -= 2) {
            QPainterPath path;
            path.addRoundedRect(box.adjusted(-step / 2.0, -step / 2.0 + 12, step / 2.0, step / 2.0 + 12), 12 + step / 2.0,
                                12 + step / 2.0);
            // Twelve stacked layers build the fade. Step 24 grows the box by 12 with an alpha of
            // 0, and step 2 grows it by 1 with about 0.027; the layers overlap, so the shadow is
            // darkest near the card. The lowest layer ends 12 + 12 = 24 below the box, exactly at
            // the widget's edge.
            painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.35 * 2.0 / shadowMargin * (1.0 - double(step) / shadowMargin)));
        }
        QPainterPath card;
        card.addRoundedRect(box, 12, 12);
        painter.fillPath(card, dark ? QColor::fromRgbF(0.16, 0.16, 0.18) : QColor(Qt::white));
        QColor stroke = palette().color(QPalette::WindowText);
        stroke.setAlphaF(0.12);
        painter.setPen(QPen(stroke, 1));
        painter.drawPath(card);
    }
};

} // namespace

ClearAllConfirmationOverlay::ClearAllConfirmationOverlay(AppSettings &settings, std::function<void()> onConfirm,
                                                         std::function<void()> onCancel, Scheduler &scheduler,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_onConfirm(std::move(onConfirm))
    , m_onCancel(std::move(onCancel))
    , m_scheduler(scheduler)
{
    ensurePanelSymbols();
    auto *card = new OverlayCard(this);
    m_card = card;
    // maximumCardWidth counts the visible card alone, so the shadow room on both sides is added.
    card->setMaximumWidth(maximumCardWidth + 2 * OverlayCard::shadowMargin);
    auto *outer = new QVBoxLayout(this);
    // The result is -12: the widget may reach 12 past the overlay's sides, and with its 24 of
    // shadow room the visible card still stays 12 inside them.
    outer->setContentsMargins(12 - OverlayCard::shadowMargin, 0, 12 - OverlayCard::shadowMargin, 0);
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(22 + OverlayCard::shadowMargin, 22 + OverlayCard::shadowMargin,
                               22 + OverlayCard::shadowMargin, 22 + OverlayCard::shadowMargin);
    column->setSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *icon = new QLabel;
    icon->setFixedSize(42, 42);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(SymbolImage::pixmap(SymbolName("trash.fill"), 19, Qt::red, devicePixelRatioF()));
    // A radius of half the 42-pixel side turns the square into a circle.
    icon->setStyleSheet(QStringLiteral("background: rgba(255, 0, 0, 31); border-radius: 21px;"));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label(L10n(QStringLiteral("overlay.clear_all_title"), QStringLiteral("Clear All Clipboard History?")),
                           15, QFont::Bold, false));
    QLabel *warning = label(L10n(QStringLiteral("overlay.clear_all_warning"),
                                 QStringLiteral("This action cannot be undone! ALL clipboard entries will be permanently "
                                                "deleted!")),
                            12, QFont::Normal, true);
    warning->setWordWrap(true);
    texts->addWidget(warning);
    header->addLayout(texts, 1);
    column->addLayout(header);

    auto *section = new QVBoxLayout;
    section->setSpacing(6);
    auto *prompt = new QHBoxLayout;
    prompt->setSpacing(4);
    prompt->addWidget(label(L10n(QStringLiteral("overlay.type_word"), QStringLiteral("Type")), 12, QFont::Normal, true));
    prompt->addWidget(label(confirmationWord(), 12, QFont::Bold, false, true));
    prompt->addWidget(label(L10n(QStringLiteral("overlay.to_confirm"), QStringLiteral("to confirm:")), 12, QFont::Normal, true));
    prompt->addStretch();
    section->addLayout(prompt);
    m_field = new QLineEdit;
    m_field->setPlaceholderText(confirmationWord());
    m_field->setFont(sizedFont(13, QFont::DemiBold, true));
    m_field->setFrame(false);
    m_field->setTextMargins(12, 8, 12, 8);
    connect(m_field, &QLineEdit::textChanged, this, &ClearAllConfirmationOverlay::textChanged);
    section->addWidget(m_field);
    column->addLayout(section);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    m_cancelButton = new QPushButton(L10n(QStringLiteral("common.cancel"), QStringLiteral("Cancel")));
    // Return presses a focused auto-default button, which buttons in a QDialog are from the start.
    // Here Return belongs to confirm.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        // Either callback may be empty; the action then does nothing.
        if (m_onCancel)
            m_onCancel();
    });
    buttons->addWidget(m_cancelButton);
    m_clearButton = new QPushButton(L10n(QStringLiteral("history.clear_all"), QStringLiteral("Clear All Clipboard History")));
    m_clearButton->setFont(sizedFont(12, QFont::DemiBold));
    m_clearButton->setFlat(true);
    m_clearButton->setAutoDefault(false);
    m_clearButton->setIcon(QIcon(SymbolImage::pixmap(SymbolName("trash.fill"), 11, Qt::white, devicePixelRatioF())));
    connect(m_clearButton, &QPushButton::clicked, this, &ClearAllConfirmationOverlay::confirm);
    // Return anywhere on the overlay, and Enter in the field, submit; Escape cancels.
    connect(m_field, &QLineEdit::returnPressed, this, &ClearAllConfirmationOverlay::confirm);
    // Key_Return is the main key only. The keypad sends Key_Enter, which reaches confirm through
    // the field's returnPressed.
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this, this, &ClearAllConfirmationOverlay::confirm);
    // Limits the key to times when the overlay or a child has the focus, so that Return elsewhere
    // in the window is left alone.
    returnKey->setContext(Qt::WidgetWithChildrenShortcut);
    // Goes through the button, so Escape and a click share one path to onCancel.
    auto *escapeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this, m_cancelButton, &QPushButton::click);
    escapeKey->setContext(Qt::WidgetWithChildrenShortcut);
    buttons->addWidget(m_clearButton);
    column->addLayout(buttons);

    connect(&m_settings, &AppSettings::changed, this, &ClearAllConfirmationOverlay::applyAppearance);
    // The new field is already empty and has emitted no change, so the disabled state and the
    // styles must be set by hand once.
    textChanged();
    applyAppearance();
}

ClearAllConfirmationOverlay::~ClearAllConfirmationOverlay()
{
    // Drops a focus request still waiting when the overlay goes before the delay has passed.
    if (m_focusWork)
        m_focusWork->cancel();
}

bool ClearAllConfirmationOverlay::isInputValid(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Trims both ends by index: for " clear" followed by a tab, begin stops at 1 and end at 6,
    // leaving "clear". Text of spaces alone makes the two meet and leaves an empty string.
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    const QString trimmed = text.mid(begin, end - begin);
    // The English word is accepted in each language beside the translated one, in upper or lower
    // case.
    return trimmed.compare(QStringLiteral("CLEAR"), Qt::CaseInsensitive) == 0
        || trimmed.compare(confirmationWord(), Qt::CaseInsensitive) == 0;
}

QString ClearAllConfirmationOverlay::confirmationText() const
{
    return m_field->text();
}

void ClearAllConfirmationOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A word typed before the overlay was last hidden must not count as confirmation now. Clearing
    // it emits textChanged, which disables the button again.
    m_field->clear();
    // Showing again within the delay would otherwise leave two focus requests waiting.
    if (m_focusWork)
        m_focusWork->cancel();
    // The request may outlive the field, so it holds a QPointer, which turns null when the field
    // is destroyed. The shortcuts need the focus inside the overlay, so this also makes Return and
    // Escape work without a click.
    m_focusWork = m_scheduler.schedule(std::chrono::milliseconds(focusDelayMs), [field = QPointer<QLineEdit>(m_field)] {
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    });
}

void ClearAllConfirmationOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.6));
}

void ClearAllConfirmationOverlay::textChanged()
{
    const bool valid = isInputValid(m_field->text());
    m_clearButton->setEnabled(valid);
    // The background alpha is out of 255: full when the word matches, 89 or about 35 percent when
    // it does not.
    m_clearButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: rgba(255, 59, 48, %1); border-radius: 6px; padding: 7px 14px; }")
            .arg(valid ? 255 : 89));
    m_field->setStyleSheet(valid ? QStringLiteral("QLineEdit { border: 1.5px solid rgba(255, 59, 48, 178); border-radius: 6px; }")
                                 : QStringLiteral("QLineEdit { border: 1px solid rgba(128, 128, 128, 36); border-radius: 6px; }"));
}

void ClearAllConfirmationOverlay::confirm()
{
    // The disabled button stops clicks only. Return and Enter arrive here whatever the field
    // holds, so this test is what keeps them from clearing the history early.
    if (isInputValid(m_field->text()) && m_onConfirm)
        m_onConfirm();
}

void ClearAllConfirmationOverlay::applyAppearance()
{
    // The cast relies on m_card holding the OverlayCard made in the constructor. The flag is a
    // plain field, so a repaint must be asked for.
    static_cast<OverlayCard *>(m_card)->dark = m_settings.isEffectiveDark();
    m_card->update();
}

} // namespace vanto
