/*
 * Builds the shortcuts tab: a card that shows and records the global shortcut, above a two-column
 * reference of the in-app shortcuts. The recorder view owns a ShortcutRecorder; its buttons call
 * the recorder directly, and the view redraws itself from the recorder and the settings whenever
 * either reports a change. The tab makes its own texts through a label set, which lets one refresh
 * resize them together. Recording must end when the view is hidden or the tab is left, since its
 * filter covers the whole application.
 */
#include "app/Views/Settings/ShortcutsSettingsTab.h"

#include "app/Models/AppSettings.h"
#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/KeyCapView.h"
#include "app/Views/SettingsIcon.h"
#include "core/Views/SymbolImage.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {

// With an owner the layout is installed on that widget. Without one it belongs to nobody until the
// caller adds it to another layout. Margins are zeroed because a layout otherwise takes the
// style's defaults.
QVBoxLayout *column(int spacing, QWidget *owner = nullptr)
{
    auto *layout = owner ? new QVBoxLayout(owner) : new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The horizontal counterpart, always without an owner, so the caller has to add it to a layout.
QHBoxLayout *row(int spacing)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// One line of the reference. `keys` has one entry per cap, so {shift, enter} draws two caps while
// "1–9, 0" is a single one. The two pointers refer to string literals and are not copied.
struct ReferenceRow {
    QStringList keys;
    const char *key;
    const char *english;
};

} // namespace

ShortcutRecorderView::ShortcutRecorderView(AppSettings &settings, ShortcutRecorder::Services services, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_recorder(settings, std::move(services))
{
    setObjectName(QStringLiteral("shortcutRecorder"));
    QVBoxLayout *stack = column(8, this);
    auto *card = new SettingsCard;
    auto *body = new QWidget;
    auto *line = new QHBoxLayout(body);
    line->setContentsMargins(14, 14, 14, 14);
    line->setSpacing(14);
    line->addWidget(new SettingsIcon(SymbolName("command"), settings.fontScaleOffset(),
                                     DesignTokens::hudSecondaryText(), true),
                    0, Qt::AlignVCenter);
    auto *texts = column(2);
    texts->addWidget(new SettingsLabel(L10n(QStringLiteral("settings.shortcuts.global_hotkey"), QStringLiteral("Global Hotkey")),
                                       13, QFont::Medium, DesignTokens::hudPrimaryText()));
    texts->addWidget(new SettingsLabel(L10n(QStringLiteral("settings.shortcuts.global_hotkey_desc"),
                                            QStringLiteral("Open Nimbra Vanto from anywhere.")),
                                       11, QFont::Normal, DesignTokens::hudSecondaryText()));
    line->addLayout(texts);
    // The stretch takes the free width, which pushes the caps and buttons to the right edge.
    line->addStretch(1);
    // Left empty here; refresh() fills it with the caps of the current shortcut.
    m_caps = row(4);
    line->addLayout(m_caps);
    // Prompt and cancel button in one: it shows only while recording, and a click on it stops the
    // recording.
    m_pill = new QPushButton(L10n(QStringLiteral("settings.shortcuts.record_prompt"),
                                  QString::fromUtf8("Press keys… (Esc to cancel)")));
    m_pill->setFlat(true);
    // A button that takes no focus leaves the keyboard focus where it was when clicked; the same
    // holds for the two buttons below.
    m_pill->setFocusPolicy(Qt::NoFocus);
    m_record = new QPushButton(L10n(QStringLiteral("settings.shortcuts.record_button"), QStringLiteral("Record Shortcut")));
    m_record->setFlat(true);
    {
        const double size = 13 + settings.fontScaleOffset();
        m_record->setIcon(QIcon(SymbolImage::pixmap(SymbolName("record.circle"), size,
                                                    DesignTokens::hudAccent().resolved(m_record),
                                                    m_record->devicePixelRatioF())));
        // Rounded up so that a fractional size is not scaled down: a 14.5-point symbol gets a
        // 15-point box.
        m_record->setIconSize(QSize(int(std::ceil(size)), int(std::ceil(size))));
    }
    m_record->setFocusPolicy(Qt::NoFocus);
    m_reset = new QPushButton(L10n(QStringLiteral("settings.shortcuts.reset_default"), QStringLiteral("Reset Default")));
    m_reset->setFlat(true);
    m_reset->setFocusPolicy(Qt::NoFocus);
    line->addWidget(m_pill);
    line->addWidget(m_record);
    line->addWidget(m_reset);
    card->addRow(body);
    stack->addWidget(card);
    m_error = new SettingsLabel(QString(), 12, QFont::Normal, DynamicColor(QColor(255, 69, 58), QColor(255, 59, 48)));
    // Fixed labels stay at 12 points whatever the text size.
    m_error->setFixedSize(true);
    m_error->setWordWrap(true);
    m_success = new SettingsLabel(QString(), 12, QFont::Normal, DynamicColor(QColor(48, 209, 88), QColor(52, 199, 89)));
    m_success->setFixedSize(true);
    stack->addWidget(m_error);
    stack->addWidget(m_success);

    connect(m_record, &QPushButton::clicked, &m_recorder, &ShortcutRecorder::startRecording);
    connect(m_pill, &QPushButton::clicked, &m_recorder, &ShortcutRecorder::stopRecording);
    connect(m_reset, &QPushButton::clicked, &m_recorder, &ShortcutRecorder::resetToDefault);
    // The buttons change nothing in the view themselves. The display follows from these two
    // signals, so a shortcut changed elsewhere in the settings shows up here as well.
    connect(&m_recorder, &ShortcutRecorder::changed, this, &ShortcutRecorderView::refresh);
    connect(&settings, &AppSettings::changed, this, &ShortcutRecorderView::refresh);
    // The first call creates the caps and hides the pill and the empty messages.
    refresh();
}

// Reads the keys back from the caps on screen, which spares refresh() a separate copy that could
// drift from them.
QStringList ShortcutRecorderView::shownKeys() const
{
    QStringList keys;
    for (const KeyCapView *cap : m_capViews)
        keys.append(cap->key());
    return keys;
}

void ShortcutRecorderView::hideEvent(QHideEvent *event)
{
    // A hidden view must not keep recording: the filter would go on swallowing key presses across
    // the application with no prompt to explain it.
    m_recorder.stopRecording();
    QWidget::hideEvent(event);
}

void ShortcutRecorderView::refresh()
{
    const QStringList keys = m_settings.hotKeySymbols();
    // This runs on every settings change, so the caps are rebuilt only when the symbols differ. A
    // change of text size, for example, leaves them in place.
    if (keys != shownKeys()) {
        // Deleting a cap also takes it out of the layout. The list has to be emptied before the
        // new caps go in, or shownKeys() would read deleted widgets.
        qDeleteAll(m_capViews);
        m_capViews.clear();
        for (const QString &key : keys) {
            auto *cap = new KeyCapView(key, 12);
            m_capViews.append(cap);
            m_caps->addWidget(cap);
        }
    }
    const bool recording = m_recorder.isRecording();
    // The pill takes the place of the two buttons while recording, so neither can be clicked then.
    m_pill->setVisible(recording);
    m_record->setVisible(!recording);
    m_reset->setVisible(!recording);
    m_error->setText(QString::fromUtf8("⚠ ") + m_recorder.errorMessage());
    // Visibility depends on the message itself, not on the label's text, which holds the leading
    // mark even when there is no message.
    m_error->setVisible(!m_recorder.errorMessage().isEmpty());
    m_success->setText(QString::fromUtf8("✓ ") + m_recorder.successMessage());
    m_success->setVisible(!m_recorder.successMessage().isEmpty());
}

ShortcutsSettingsTab::ShortcutsSettingsTab(AppSettings &settings, ShortcutRecorder::Services services, QWidget *parent)
    : SettingsTabView(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("shortcuts"));
    ensureSettingsSymbols();
    // Every text made through this helper wraps and joins m_labels, which makes it findable by key
    // and resized by refresh().
    const auto text = [this](const char *key, const char *english, double size, QFont::Weight weight,
                             const DynamicColor &color) {
        SettingsLabel *label = m_labels.make(key, english, size, weight, color);
        label->setWordWrap(true);
        return label;
    };
    const DynamicColor &primary = DesignTokens::hudPrimaryText();
    const DynamicColor &secondary = DesignTokens::hudSecondaryText();

    QVBoxLayout *stack = column(16, this);
    auto *header = column(3);
    // The 4 points at the bottom add to the stack's spacing of 16, so the gap between the header
    // and the recorder is 20.
    header->setContentsMargins(0, 0, 0, 4);
    header->addWidget(text("settings.shortcuts.title", "Keyboard Shortcuts", 18, QFont::Bold, primary));
    header->addWidget(text("settings.shortcuts.subtitle", "Customize keyboard shortcuts to work faster with Nimbra Vanto.",
                           12, QFont::Normal, secondary));
    stack->addLayout(header);

    m_recorder = new ShortcutRecorderView(settings, std::move(services));
    stack->addWidget(m_recorder);

    auto *reference = column(10);
    auto *referenceHeading = column(2);
    referenceHeading->addWidget(
        text("settings.shortcuts.reference_title", "In-App Shortcuts Reference", 13, QFont::DemiBold, primary));
    referenceHeading->addWidget(text("settings.shortcuts.reference_desc",
                                     "Available whenever the Clipboard History window is visible.", 11, QFont::Normal,
                                     secondary));
    reference->addLayout(referenceHeading);

    // Builds one captioned card and returns its column without an owner; the addLayout calls below
    // take it over. It captures by reference, so it can be used only inside this constructor.
    const auto group = [&](const char *key, const char *english, const QList<ReferenceRow> &rows) {
        auto *groupStack = column(8);
        SettingsLabel *caption = text(key, english, 10, QFont::Bold, secondary);
        // Upper-cased after creation, so translations keep their normal case in the table. The
        // object name is untouched, and the caption is still found by its key.
        caption->setText(caption->text().toUpper());
        // Has to be set before the refresh() at the end of the constructor; from then on the
        // caption stays at 10 points.
        caption->setFixedSize(true);
        QFont font = caption->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        caption->setFont(font);
        m_captions.append(caption);
        groupStack->addWidget(caption);
        auto *card = new SettingsCard;
        auto *body = new QWidget;
        QVBoxLayout *bodyColumn = column(6, body);
        bodyColumn->setContentsMargins(12, 12, 12, 12);
        // The keys' column is as wide as the group's widest row of caps, so no cap is squeezed
        // below its text and the descriptions still line up.
        QList<QWidget *> capsBoxes;
        // The least width of the keys' column. Rows hinting 40 and 50 leave it at 58, while rows
        // hinting 40 and 90 raise it to 90.
        int capsWidth = 58;
        for (const ReferenceRow &entry : rows) {
            auto *line = row(8);
            line->setContentsMargins(0, 2, 0, 2);
            auto *capsBox = new QWidget;
            auto *caps = new QHBoxLayout(capsBox);
            caps->setContentsMargins(0, 0, 0, 0);
            caps->setSpacing(3);
            for (const QString &cap : entry.keys)
                caps->addWidget(new KeyCapView(cap, 11));
            caps->addStretch(1);
            capsWidth = std::max(capsWidth, caps->sizeHint().width());
            capsBoxes.append(capsBox);
            line->addWidget(capsBox, 0, Qt::AlignTop);
            // The description takes the width the caps leave. Both are aligned to the top, so the
            // caps stay beside the first line when the text wraps.
            line->addWidget(text(entry.key, entry.english, 11.5, QFont::Normal, primary), 1, Qt::AlignTop);
            bodyColumn->addLayout(line);
        }
        // A second pass is needed because the widest row is known only after all of them have been
        // built.
        for (QWidget *capsBox : capsBoxes)
            capsBox->setFixedWidth(capsWidth);
        // All entries go in as a single row of the card, so no dividers appear between them.
        // m_cards receives this padded body, not the card around it.
        card->addRow(body);
        m_cards.append(body);
        groupStack->addWidget(card);
        // Top-aligned beside the other group: the taller one's extra height is left below.
        groupStack->addStretch(1);
        return groupStack;
    };
    // These are the texts drawn on the caps; `command` and `option` appear as Ctrl and Alt.
    const QString up = QString::fromUtf8("↑"), down = QString::fromUtf8("↓"), right = QString::fromUtf8("→"),
                  left = QString::fromUtf8("←"), enter = QString::fromUtf8("↵"), shift = QString::fromUtf8("⇧"),
                  command = QStringLiteral("Ctrl"), option = QStringLiteral("Alt");
    auto *groups = row(12);
    // The rows are display text only: an edit here changes what the reference says, not which keys
    // do something. The equal stretch of 1 on both groups shares the width between them.
    groups->addLayout(group("settings.shortcuts.nav_group", "Navigation & Selection",
                            {{{up, down}, "settings.shortcuts.nav_items", "Navigate through clipboard items"},
                             {{right, left}, "settings.shortcuts.actions_menu", "Actions menu (→ Open, ← Close / Back to list)"},
                             {{enter}, "settings.shortcuts.paste_active", "Paste selected item into active application"},
                             {{shift, enter}, "settings.shortcuts.paste_plain", "Paste selected item as plain text"},
                             {{command, QStringLiteral(",")}, "settings.shortcuts.settings_toggle", "Open / Toggle Settings (or ⌘S)"},
                             {{command, QString::fromUtf8("1–9, 0")}, "settings.shortcuts.quick_paste",
                              "Quick paste item 1 through 10 (0 for 10th)"},
                             {{QStringLiteral("Esc")}, "settings.shortcuts.dismiss", "Clear search query or dismiss window"}}),
                      1);
    groups->addLayout(group("settings.shortcuts.actions_group", "Item Actions",
                            {{{option, QStringLiteral("H")}, "settings.shortcuts.lock", "Hide item"},
                             {{option, QStringLiteral("U")}, "settings.shortcuts.unlock", "Unhide item (Touch ID / Password)"},
                             {{option, QStringLiteral("P")}, "settings.shortcuts.pin_unpin", "Pin / Unpin item to top of history"},
                             {{command, QStringLiteral("C")}, "settings.shortcuts.copy", "Copy selected item to clipboard"},
                             {{command, QStringLiteral("R")}, "settings.shortcuts.reveal", "Reveal file in Finder (for file items)"},
                             {{command, QString::fromUtf8("⌫")}, "settings.shortcuts.delete", "Delete selected item"},
                             {{command, QStringLiteral("M")}, "settings.shortcuts.toggle_mode", "Switch Simple / Advanced mode"}}),
                      1);
    reference->addLayout(groups);
    stack->addLayout(reference);
    // Spare height collects at the bottom, so the content stays at the top of a tall tab.
    stack->addStretch(1);

    connect(&settings, &AppSettings::changed, this, &ShortcutsSettingsTab::refresh);
    // Comes last because the labels start at their base sizes, and only those already in m_labels
    // receive the current offset.
    refresh();
}

void ShortcutsSettingsTab::teardown()
{
    // Ends the recording at once instead of when the widget is destroyed, so the filter takes no
    // further keys once the tab has been left.
    m_recorder->recorder().stopRecording();
}

SettingsLabel *ShortcutsSettingsTab::label(const QString &key) const
{
    // Null when no label was made from that key, so callers have to check.
    return m_labels.find(key);
}

void ShortcutsSettingsTab::refresh()
{
    m_labels.setFontScaleOffset(m_settings.fontScaleOffset());
}

} // namespace vanto
