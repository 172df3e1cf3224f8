/*
 * Builds a one-line header bar: a kind symbol, a title, an optional extra widget and a right-hand
 * row of action buttons. The constructor lays out the fixed parts and leaves the buttons to
 * setActions, which can be called again to replace the whole set. Each button carries its action
 * id as a dynamic property, which is how control finds it later. Clicks and the menu entry both
 * end in the actionTriggered signal, so the bar itself carries out no action. Sizes and colours
 * come from the style given at construction.
 */
#include "core/Preview/PreviewToolbar.h"

#include "core/Preview/PreviewFocusReporter.h"
#include "core/Preview/PreviewSaveIcon.h"
#include "core/Preview/PreviewSymbols.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace vanto {

namespace {

constexpr const char *actionProperty = "previewAction";

// Starts from the application font, so family and other traits follow it and only size and weight
// change. The point size must be above zero, as Qt requires.
QFont systemFont(double pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QIcon symbolIcon(SymbolName name, double pointSize, const QColor &color, double devicePixelRatio)
{
    PreviewSymbols::load();
    return QIcon(SymbolImage::pixmap(name, pointSize, color, devicePixelRatio));
}

// Rounds to the nearest whole pixel with halves going away from zero, so 12.5 gives 13, where a
// plain int conversion would cut it to 12.
int rounded(double points)
{
    return int(std::lround(points));
}

} // namespace

PreviewToolbar::PreviewToolbar(PreviewKind kind, const QString &title, const QList<PreviewActionDescriptor> &actions,
                               const PreviewStyle &style, QWidget *titleAccessory, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_symbol(new QLabel(this))
    , m_title(new QLabel(title, this))
    , m_actionsLayout(new QHBoxLayout)
{
    const double textSize = style.text(12);
    setFont(systemFont(textSize, QFont::Medium));
    // Child labels inherit this palette, so the title takes the foreground colour without being
    // styled itself.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, style.foreground);
    setPalette(colours);
    // A negative scale adds nothing to the height.
    setFixedHeight(rounded(style.grown(30) + std::max(style.scale, 0.0)));

    PreviewSymbols::load();
    m_symbol->setPixmap(SymbolImage::pixmap(PreviewKinds::symbol(kind), textSize, style.foreground, devicePixelRatioF()));
    m_symbol->setAccessibleName(QString());
    // Keeps markup in a title from being interpreted; by default a label guesses the format from
    // the text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(false);
    // One line: a long title gives way instead of widening the header.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setMinimumWidth(0);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(5);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    if (titleAccessory)
        row->addWidget(titleAccessory, 0, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(2, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_actionsLayout->setSpacing(5);
    row->addLayout(m_actionsLayout);

    // The predicate reads m_controls when it is called, so it stays right after setActions swaps
    // the buttons. A widget that isn't a tool button casts to null, which the list never holds.
    // The const_cast is there only because the list stores non-const pointers.
    m_focus = new PreviewFocusReporter(this, [this](const QWidget *widget) {
        return m_controls.contains(qobject_cast<QToolButton *>(const_cast<QWidget *>(widget)));
    });
    connect(m_focus, &PreviewFocusReporter::focusChanged, this, &PreviewToolbar::focusChanged);
    // Comes last because it fills m_actionsLayout, which by now belongs to the row.
    setActions(actions);
}

void PreviewToolbar::setTitle(const QString &title)
{
    m_title->setText(title);
}

// Returns null when the action has no button. The pointer is good only until the next setActions,
// which deletes the buttons. In a split control, the open button and the menu button are found
// separately, under their own ids.
QToolButton *PreviewToolbar::control(PreviewAction action) const
{
    for (QToolButton *button : m_controls) {
        if (button->property(actionProperty).value<int>() == int(action))
            return button;
    }
    return nullptr;
}

void PreviewToolbar::styleControl(QToolButton *button) const
{
    QColor backing = m_style.border;
    // Halves the border's own opacity: an opaque border gives a half-transparent backing, and one
    // at 0.4 gives 0.2. The HexArgb form below is needed to carry that alpha into the style sheet.
    backing.setAlphaF(backing.alphaF() * 0.5f);
    // The same backing in every state: the buttons have no hover effect of their own.
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; padding: 0; }"
                                         "QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(backing.name(QColor::HexArgb)));
    button->setAutoRaise(true);
    // Lets a click focus the button as well as the Tab key; a tool button takes only Tab focus by
    // default.
    button->setFocusPolicy(Qt::StrongFocus);
}

QToolButton *PreviewToolbar::makeButton(const PreviewActionDescriptor &descriptor)
{
    auto *button = new QToolButton(this);
    button->setProperty(actionProperty, int(descriptor.id));
    // The symbol follows the style's text size below a scale of 2 and stays at 14 from there on,
    // while the button's side still comes from grown.
    const double symbolSize = m_style.scale < 2 ? m_style.text(12) : 14;
    const int side = rounded(m_style.grown(26));
    button->setFont(systemFont(symbolSize, QFont::Medium));
    if (descriptor.id == PreviewAction::saveImage) {
        button->setIcon(PreviewSaveIcon::icon(m_style.foreground, devicePixelRatioF()));
        button->setIconSize(QSize(rounded(PreviewSaveIcon::side), rounded(PreviewSaveIcon::side)));
    } else {
        button->setIcon(symbolIcon(PreviewActions::symbol(descriptor.id), symbolSize, m_style.foreground,
                                   devicePixelRatioF()));
        button->setIconSize(QSize(rounded(symbolSize), rounded(symbolSize)));
    }
    button->setFixedSize(side, side);
    styleControl(button);
    button->setEnabled(descriptor.enabled);
    button->setAccessibleName(descriptor.title);
    corvoTooltip(button, descriptor.tooltip());
    // Copies the id because the lambda outlives the descriptor reference.
    const PreviewAction action = descriptor.id;
    connect(button, &QToolButton::clicked, this, [this, action] { emit actionTriggered(action); });
    return button;
}

QToolButton *PreviewToolbar::makeOpenWithMenu(const PreviewActionDescriptor &openWith)
{
    auto *button = new QToolButton(this);
    button->setProperty(actionProperty, int(PreviewAction::openWith));
    const double chevronSize = m_style.text(9);
    button->setFont(systemFont(chevronSize));
    button->setIcon(symbolIcon(SymbolName("chevron.down"), chevronSize, m_style.foreground, devicePixelRatioF()));
    button->setIconSize(QSize(rounded(chevronSize), rounded(chevronSize)));
    button->setFixedWidth(rounded(m_style.grown(14)));
    button->setFixedHeight(rounded(m_style.grown(26)));
    styleControl(button);
    // A press opens the menu at once, so the action is emitted by the menu entry and not by this
    // button's clicked signal.
    button->setPopupMode(QToolButton::InstantPopup);
    // The button is the menu's parent because setMenu doesn't take ownership; the menu then goes
    // when setActions deletes the button.
    auto *menu = new QMenu(button);
    QAction *entry = menu->addAction(openWith.title);
    entry->setEnabled(openWith.enabled);
    connect(entry, &QAction::triggered, this, [this] { emit actionTriggered(PreviewAction::openWith); });
    button->setMenu(menu);
    button->setEnabled(openWith.enabled);
    button->setAccessibleName(openWith.title);
    corvoTooltip(button, openWith.tooltip());
    return button;
}

// Replaces all buttons. For open-with, open and saveImage in that order, the row gets two widgets,
// the split and the save button, while m_controls holds three buttons. An empty list leaves the
// row empty.
void PreviewToolbar::setActions(const QList<PreviewActionDescriptor> &actions)
{
    // Only the widgets placed directly in the row are deleted here. A split deletes its two
    // buttons as its children, so going through m_controls as well would delete them twice.
    // Deleting a widget also takes it out of the layout.
    for (QWidget *widget : std::as_const(m_actionWidgets))
        delete widget;
    m_actionWidgets.clear();
    m_controls.clear();

    // Found before any button is made, so open-with may stand before or after open in the list.
    // The first one wins if there are several. The pointer refers into the caller's list and is
    // used only during this call.
    const PreviewActionDescriptor *openWith = nullptr;
    for (const PreviewActionDescriptor &descriptor : actions) {
        if (descriptor.id == PreviewAction::openWith) {
            openWith = &descriptor;
            break;
        }
    }
    for (const PreviewActionDescriptor &descriptor : actions) {
        // Open-with shows only inside the split open control; alone it shows nothing.
        if (descriptor.id == PreviewAction::openWith)
            continue;
        QToolButton *button = makeButton(descriptor);
        m_controls << button;
        if (descriptor.id == PreviewAction::open && openWith) {
            auto *split = new QWidget(this);
            auto *pair = new QHBoxLayout(split);
            pair->setContentsMargins(0, 0, 0, 0);
            pair->setSpacing(1);
            // Hands the button from the toolbar to the split, so that both halves live and die
            // with it.
            button->setParent(split);
            pair->addWidget(button, 0, Qt::AlignVCenter);
            QToolButton *menuButton = makeOpenWithMenu(*openWith);
            menuButton->setParent(split);
            pair->addWidget(menuButton, 0, Qt::AlignVCenter);
            m_controls << menuButton;
            m_actionsLayout->addWidget(split, 0, Qt::AlignVCenter);
            m_actionWidgets << split;
        } else {
            m_actionsLayout->addWidget(button, 0, Qt::AlignVCenter);
            m_actionWidgets << button;
        }
    }
}

void PreviewToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_style.surface);
    // Drawn after the fill so that it stays visible, on the bottom pixel row: with a height of 31
    // that is y = 30.
    painter.fillRect(QRect(0, height() - 1, width(), 1), m_style.border);
}

} // namespace vanto
