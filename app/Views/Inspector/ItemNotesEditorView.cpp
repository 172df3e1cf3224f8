/*
 * Switches between two stacked pages, a button that shows the note and a row with a text field;
 * refresh picks the page from m_isEditing and sets fonts, colours and texts anew. startEditing
 * raises m_isEditing and the view model's flag, and saveEditing and cancelEditing both finish in
 * endEditing, which lowers them. The event filter on the field turns a focus loss into a save and
 * Escape into a cancel, with m_isCancelling as the latch that makes saveEditing return at once. A
 * save does not change m_initialNotes: the button shows the new text once the host hands it back
 * through setInitialNotes or setItemId.
 */
#include "app/Views/Inspector/ItemNotesEditorView.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Services/history/ClipboardViewModel.h"
#include "app/Views/Components/PaintedButton.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/PanelSymbols.h"
#include "base/DelayedWorkItem.h"
#include "base/MainQueue.h"
#include "base/Scheduler.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"
#include "core/Views/ViewAppearance.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>

namespace vanto {

namespace {

void paintCard(QPainter &painter, const QWidget &widget, const QColor &fill, const QColor &stroke, double radius,
               double lineWidth)
{
    QPainterPath path;
    // A stroke is centred on its path, so the box is drawn in by half a pen width: with a line of
    // 1 in a widget 100 wide the path runs from 0.5 to 99.5, and the stroke ends at the edge
    // instead of being cut there.
    const QRectF box = QRectF(widget.rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(stroke, lineWidth));
    painter.drawPath(path);
}

bool isDark(const QWidget &widget)
{
    return ViewAppearance::isDark(&widget);
}

// A row that paints a rounded card behind its children.
class CardRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The theme is asked at each paint, so a change of appearance needs a repaint and no
        // stored colour.
        const bool dark = isDark(*this);
        paintCard(painter, *this, DesignTokens::hudSurface().resolved(dark), DesignTokens::hudAccent().resolved(dark),
                  10, 1);
    }
};

} // namespace

ItemNotesEditorView::ItemNotesEditorView(const QUuid &itemId, const std::optional<QString> &initialNotes,
                                         std::function<void(const QString &)> onSaveNotes, AppSettings &settings,
                                         ClipboardViewModel &viewModel, Scheduler *scheduler, QWidget *parent)
    : QWidget(parent)
    , m_itemId(itemId)
    , m_initialNotes(initialNotes)
    , m_onSaveNotes(std::move(onSaveNotes))
    , m_settings(settings)
    , m_viewModel(viewModel)
    , m_scheduler(scheduler ? scheduler : &Scheduler::mainQueue())
{
    ensurePanelSymbols();
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_noteButton = new PaintedButton([](QPainter &painter, const PaintedButton &button) {
        const bool dark = isDark(button);
        const bool hovered = button.isHovered();
        paintCard(painter, button,
                  (hovered ? DesignTokens::hudHover() : DesignTokens::hudSurface()).resolved(dark),
                  (hovered ? DesignTokens::hudAccent() : DesignTokens::hudBorder()).resolved(dark), 10, 1);
    });
    m_noteButton->setObjectName(QStringLiteral("noteButton"));
    auto *noteRow = new QHBoxLayout(m_noteButton);
    noteRow->setContentsMargins(10, 6, 10, 6);
    noteRow->setSpacing(7);
    m_noteIcon = new QLabel;
    // The icon and the label cover most of the button; letting the mouse through makes a click or
    // a hover on them reach the button itself.
    m_noteIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    noteRow->addWidget(m_noteIcon, 0, Qt::AlignVCenter);
    m_noteLabel = new QLabel;
    m_noteLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A note is the user's text, never markup.
    m_noteLabel->setTextFormat(Qt::PlainText);
    m_noteLabel->setWordWrap(true);
    // With the width ignored, a long note cannot widen the inspector: the label takes what the row
    // leaves it and wraps there.
    m_noteLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    noteRow->addWidget(m_noteLabel, 1);
    connect(m_noteButton, &QAbstractButton::clicked, this, &ItemNotesEditorView::startEditing);
    // The button's painter follows the hover by itself, but the icon and label colours are set in
    // refresh, so entering and leaving must be seen here too.
    m_noteButton->installEventFilter(this);
    m_pages->addWidget(m_noteButton);

    m_editRow = new CardRow;
    auto *editRow = new QHBoxLayout(m_editRow);
    editRow->setContentsMargins(8, 4, 4, 4);
    editRow->setSpacing(6);
    m_editIcon = new QLabel;
    m_editIcon->setContentsMargins(2, 0, 0, 0);
    editRow->addWidget(m_editIcon);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("notesField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(L10n(QStringLiteral("inspector.notes_placeholder"), QStringLiteral("Add note / label…")));
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &ItemNotesEditorView::saveEditing);
    editRow->addWidget(m_field, 1);
    m_saveButton = new PaintedButton([](QPainter &painter, const PaintedButton &button) {
        const bool dark = isDark(button);
        QColor fill = DesignTokens::hudAccent().resolved(dark);
        if (button.isHovered())
            fill.setAlphaF(0.85f);
        QPainterPath path;
        path.addRoundedRect(QRectF(button.rect()), 4, 4);
        painter.fillPath(path, fill);
        // refresh writes this property, so the mark follows the font scale while the button keeps
        // its fixed 20 by 20.
        const double side = button.property("symbolSize").toDouble();
        const QPixmap mark = SymbolImage::pixmap(SymbolName("checkmark"), side, Qt::white, button.devicePixelRatioF());
        // Centres the mark: a side of 10 in a button of 20 starts at 5. The source rectangle is
        // the whole pixmap in its own pixels, which may be more than side on a dense screen.
        painter.drawPixmap(QRectF((button.width() - side) / 2, (button.height() - side) / 2, side, side), mark,
                           QRectF(mark.rect()));
    });
    m_saveButton->setObjectName(QStringLiteral("saveNoteButton"));
    m_saveButton->setFixedSize(20, 20);
    corvoTooltip(m_saveButton, L10n(QStringLiteral("inspector.save_note"), QStringLiteral("Save note (Return)")));
    connect(m_saveButton, &QAbstractButton::clicked, this, &ItemNotesEditorView::saveEditing);
    editRow->addWidget(m_saveButton);
    m_cancelButton = new PaintedButton([](QPainter &painter, const PaintedButton &button) {
        const bool dark = isDark(button);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCard(painter, button,
                  (button.isHovered() ? DesignTokens::hudHover() : DesignTokens::hudSurface()).resolved(dark),
                  DesignTokens::hudBorder().resolved(dark), 4, 0.8);
        const double side = button.property("symbolSize").toDouble();
        const QPixmap mark = SymbolImage::pixmap(SymbolName("xmark"), side,
                                                 DesignTokens::hudSecondaryText().resolved(dark),
                                                 button.devicePixelRatioF());
        painter.drawPixmap(QRectF((button.width() - side) / 2, (button.height() - side) / 2, side, side), mark,
                           QRectF(mark.rect()));
    });
    m_cancelButton->setObjectName(QStringLiteral("cancelNoteButton"));
    m_cancelButton->setFixedSize(20, 20);
    corvoTooltip(m_cancelButton, L10n(QStringLiteral("inspector.cancel_editing"), QStringLiteral("Cancel editing (Esc)")));
    // The press shuts the save paths before the release cancels: the field's focus loss comes between.
    connect(m_cancelButton, &QAbstractButton::pressed, this, [this] { m_isCancelling = true; });
    connect(m_cancelButton, &QAbstractButton::clicked, this, &ItemNotesEditorView::cancelEditing);
    editRow->addWidget(m_cancelButton);
    m_pages->addWidget(m_editRow);

    connect(&m_settings, &AppSettings::changed, this, &ItemNotesEditorView::refresh);
    // The click that starts an edit may first give the focus to a scrolling ancestor: the field
    // typed in before (the search field) is remembered as it loses the focus.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        // Text inputs in other windows and those inside this editor do not count, or the focus
        // would later go back to the wrong place or to the editor itself.
        if (old && old != m_field && old->testAttribute(Qt::WA_InputMethodEnabled) && old->window() == window()
            && !isAncestorOf(old))
            m_focusBefore = old;
    });
    m_field->setText(m_initialNotes.value_or(QString()));
    refresh();
}

ItemNotesEditorView::~ItemNotesEditorView()
{
    // The fields going away move the focus; this editor is no longer there to hear it.
    disconnect(m_focusWatch);
    // The order matters here: timer and event filter are shut off first, then disappear stores a
    // pending edit while the members still exist. It is called directly because a hide event sent
    // after this body no longer reaches this class's override.
    if (m_latchRelease)
        m_latchRelease->cancel();
    m_field->removeEventFilter(this);
    disappear();
}

QString ItemNotesEditorView::editText() const
{
    // The text as typed; the trimming happens only when it is stored.
    return m_field->text();
}

QString ItemNotesEditorView::trimmedInitial() const
{
    // No note and a note of blanks both come out empty, which refresh shows as "Add note".
    return m_initialNotes.value_or(QString()).trimmed();
}

void ItemNotesEditorView::startEditing()
{
    // Starts from the host's note, so text left over from an earlier edit does not come back.
    m_field->setText(m_initialNotes.value_or(QString()));
    // If the click has already moved the focus to something that takes no text, m_focusBefore
    // keeps what the focus watch recorded.
    QWidget *focus = window()->focusWidget();
    if (focus && focus != m_field && !isAncestorOf(focus) && focus->testAttribute(Qt::WA_InputMethodEnabled))
        m_focusBefore = focus;
    // An edit begun within the latch time of a cancel must be able to save, so the latch is opened
    // here without waiting for the timer.
    m_isCancelling = false;
    m_isEditing = true;
    m_viewModel.setEditingNotes(true);
    refresh();
    // The focus is asked for on a later turn of the queue, after the page switch. By then the
    // editor may be gone or the edit over, hence both checks.
    MainQueue::async([self = QPointer<ItemNotesEditorView>(this)] {
        if (self && self->m_isEditing)
            self->m_field->setFocus(Qt::OtherFocusReason);
    });
}

void ItemNotesEditorView::saveEditing()
{
    // Return, the save button and the focus loss all arrive here, so this one test closes them
    // together during a cancel.
    if (m_isCancelling)
        return;
    const QString text = m_field->text().trimmed();
    // Editing ends before the callback runs: a host that answers with setInitialNotes then finds
    // m_isEditing down, and its text goes into the field. The text is stored even when it equals
    // the old note, unlike in disappear.
    endEditing();
    if (m_onSaveNotes)
        m_onSaveNotes(text);
}

void ItemNotesEditorView::cancelEditing()
{
    // The latch goes up before endEditing moves the focus, and the field returns to the host's
    // note.
    setCancelling();
    m_field->setText(m_initialNotes.value_or(QString()));
    endEditing();
}

void ItemNotesEditorView::setCancelling()
{
    m_isCancelling = true;
    // A second cancel restarts the time: cancels at 0 and 100 ms open the latch at 250 ms, not at
    // 150.
    if (m_latchRelease)
        m_latchRelease->cancel();
    m_latchRelease = m_scheduler->schedule(std::chrono::milliseconds(cancelLatchMs),
                                           [self = QPointer<ItemNotesEditorView>(this)] {
                                               if (self)
                                                   self->m_isCancelling = false;
                                           });
}

void ItemNotesEditorView::endEditing()
{
    // Must come before releaseFocus: losing the focus runs the event filter at once, and with the
    // flag still up it would enter saveEditing a second time.
    m_isEditing = false;
    // The focus is handed on before refresh hides the field's page; otherwise Qt would choose the
    // next widget itself.
    releaseFocus();
    m_viewModel.setEditingNotes(false);
    refresh();
}

void ItemNotesEditorView::releaseFocus()
{
    // In an inactive window hasFocus is false although the window still remembers the field, so
    // both are asked. If the focus has already gone to another widget, it stays there.
    if (!m_field->hasFocus() && window()->focusWidget() != m_field)
        return;
    // Cleared alone, the focus would rest nowhere and typed letters would be lost.
    QWidget *back = m_focusBefore;
    // The remembered widget may have been deleted, moved to another window, hidden or disabled
    // during the edit; then the field just gives the focus up.
    if (back && back->window() == window() && back->isVisible() && back->isEnabled()
        && back->focusPolicy() != Qt::NoFocus)
        back->setFocus(Qt::OtherFocusReason);
    else
        m_field->clearFocus();
}

void ItemNotesEditorView::setItemId(const QUuid &itemId, const std::optional<QString> &initialNotes,
                                    std::function<void(const QString &)> onSaveNotes)
{
    // For the same item this is only an update from the host: the callback is replaced, and an
    // edit under way goes on with its typed text.
    if (itemId == m_itemId) {
        m_onSaveNotes = std::move(onSaveNotes);
        setInitialNotes(initialNotes);
        return;
    }
    // Has to run before the members below change, because saveEditing calls m_onSaveNotes, which
    // still belongs to the old item.
    if (m_isEditing && !m_isCancelling)
        saveEditing();
    m_itemId = itemId;
    m_initialNotes = initialNotes;
    m_onSaveNotes = std::move(onSaveNotes);
    // saveEditing has done this already, but it is skipped while a cancel is latched, and the edit
    // state must not pass to the new item.
    m_isEditing = false;
    releaseFocus();
    m_viewModel.setEditingNotes(false);
    m_field->setText(m_initialNotes.value_or(QString()));
    refresh();
}

void ItemNotesEditorView::setInitialNotes(const std::optional<QString> &initialNotes)
{
    // The note is taken over even during an edit and only the field's text is left alone, so a
    // later cancel goes back to this newer note.
    m_initialNotes = initialNotes;
    if (!m_isEditing)
        m_field->setText(m_initialNotes.value_or(QString()));
    refresh();
}

bool ItemNotesEditorView::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before the button does. The queued call lets the button handle it
    // first, so that refresh reads the new hover state.
    if (watched == m_noteButton && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        QMetaObject::invokeMethod(this, &ItemNotesEditorView::refresh, Qt::QueuedConnection);
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Escape is swallowed here, so it does not travel on to the field or to the widgets
            // around it.
            cancelEditing();
            return true;
        }
        if (event->type() == QEvent::FocusIn) {
            // The field only takes keys in edit mode.
            if (m_isEditing)
                m_viewModel.setEditingNotes(true);
        } else if (event->type() == QEvent::FocusOut) {
            if (m_isEditing && !m_isCancelling)
                saveEditing();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ItemNotesEditorView::hideEvent(QHideEvent *event)
{
    disappear();
    QWidget::hideEvent(event);
}

void ItemNotesEditorView::disappear()
{
    if (!m_isEditing)
        return;
    // Lowered before anything else, so that a focus loss following the hide does not save a second
    // time.
    m_isEditing = false;
    m_viewModel.setEditingNotes(false);
    // Going away while editing keeps a changed text, for the item it was typed for.
    if (m_isCancelling)
        return;
    const QString text = m_field->text().trimmed();
    // Only a changed text is stored; a panel closed over an untouched field does not call the
    // host.
    if (text != m_initialNotes.value_or(QString()) && m_onSaveNotes)
        m_onSaveNotes(text);
}

void ItemNotesEditorView::refresh()
{
    const double offset = m_settings.fontScaleOffset();
    const bool dark = m_settings.isEffectiveDark();
    const QString note = trimmedInitial();
    const bool hasNote = !note.isEmpty();
    const bool hovered = m_noteButton->isHovered();
    QColor iconColor = DesignTokens::hudAccent().resolved(dark);
    QColor textColor = DesignTokens::hudPrimaryText().resolved(dark);
    // With a note the icon has the accent colour, a little faded until hovered, and the text stays
    // in the primary colour. Without one, icon and text share one colour, secondary at rest and
    // accent under the mouse.
    if (hasNote) {
        if (!hovered)
            iconColor.setAlphaF(0.85f);
    } else {
        iconColor = (hovered ? DesignTokens::hudAccent() : DesignTokens::hudSecondaryText()).resolved(dark);
        textColor = iconColor;
    }
    const double iconSize = 11.5 + offset;
    m_noteIcon->setPixmap(SymbolImage::pixmap(SymbolName("note.text"), iconSize, iconColor, devicePixelRatioF()));
    m_editIcon->setPixmap(SymbolImage::pixmap(SymbolName("note.text"), iconSize,
                                              DesignTokens::hudAccent().resolved(dark), devicePixelRatioF()));
    QFont font = m_noteLabel->font();
    // Qt refuses point sizes of zero or less, so the size stops at 1: an offset of 2 gives 14, one
    // of -12 gives 1.
    font.setPointSizeF(std::max(1.0, 12 + offset));
    m_noteLabel->setFont(font);
    m_field->setFont(font);
    QPalette palette = m_noteLabel->palette();
    palette.setColor(QPalette::WindowText, textColor);
    m_noteLabel->setPalette(palette);
    // The field lies on the card; its colours are the theme's of now, set here rather than by a
    // style sheet, which would keep those of its first showing.
    QPalette field = m_field->palette();
    // A transparent base lets the card painted by the row show through the field.
    field.setColor(QPalette::Base, Qt::transparent);
    field.setColor(QPalette::Text, DesignTokens::hudPrimaryText().resolved(dark));
    field.setColor(QPalette::PlaceholderText, DesignTokens::hudSecondaryText().resolved(dark));
    m_field->setPalette(field);
    m_noteLabel->setText(hasNote ? note : L10n(QStringLiteral("inspector.add_note"), QStringLiteral("Add note")));
    // At most four lines of a long note.
    m_noteLabel->setMaximumHeight(QFontMetrics(font).lineSpacing() * 4);
    corvoTooltip(m_noteButton, hasNote ? L10n(QStringLiteral("inspector.edit_note_hint"), QStringLiteral("Click to edit"))
                                       : L10n(QStringLiteral("inspector.add_note"), QStringLiteral("Add note")));
    // The paint functions of both buttons read this value as the side of their mark.
    m_saveButton->setProperty("symbolSize", 10 + offset);
    m_cancelButton->setProperty("symbolSize", 10 + offset);
    m_pages->setCurrentWidget(m_isEditing ? m_editRow : static_cast<QWidget *>(m_noteButton));
}

} // namespace vanto
