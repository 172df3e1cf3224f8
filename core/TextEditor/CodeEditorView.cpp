/*
 * Builds the editor panel around a text session: a toolbar, a find bar, the text area with the
 * original form stacked over it, status lines and a footer with the output buttons. Most controls
 * only change the session, and refresh() copies the session's state into the widgets. The
 * session's changed signal, the setters and successful copies lead to refresh(), which ends in
 * arrange() to fit toolbar and footer to the width. The constructor must create the widgets before
 * its closing applyStyle() and refresh(), which use them without null checks, apart from the
 * optional update button.
 */
#include "core/TextEditor/CodeEditorView.h"

#include "core/TextEditor/CodeLanguage.h"
#include "core/TextEditor/CodeTextView.h"
#include "core/Preview/PreviewSaveIcon.h"
#include "core/Preview/PreviewTextView.h"
#include "core/Preview/PrimarySelectionGuard.h"
#include "core/TextEditor/TextMeasure.h"
#include "core/Views/ShortcutHint.h"
#include "core/Views/TooltipAnchor.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>

#include <cmath>
#include <iterator>

namespace vanto {

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// A menu taller than the screen scrolls in one column: the style's columns would part a group's
// heading from its languages.
class ScrollingMenuStyle final : public QProxyStyle {
public:
    // Only this one hint is answered here; the others go to the base style, so the menu otherwise
    // keeps its usual look.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The strings are matched against the options' group names and also complete the label keys, so
// they must equal the group names exactly. An option whose group is not listed here gets no menu
// item.
const QStringList groupOrder{QStringLiteral("Text"), QStringLiteral("Shell"), QStringLiteral("SQL"),
                             QStringLiteral("Data & Config"), QStringLiteral("Programming"), QStringLiteral("Web"),
                             QStringLiteral("Other")};

} // namespace

// The handlers that use m_session test it at each call. With no session refresh() returns at once
// and leaves the widgets as they were built.
CodeEditorView::CodeEditorView(TextEditorSession *session, Scheduler &scheduler, const PreviewStyle &style,
                               Label label, std::optional<PreviewTextContent> originalContent, bool canSave,
                               Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_style(style)
    , m_label(std::move(label))
    , m_originalContent(std::move(originalContent))
    , m_canSave(canSave)
    , m_actions(std::move(actions))
{
    // Holds the parts from top to bottom in the order they are added below. Its margins and
    // spacing are zero because the parts bring their own.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setAutoFillBackground(true);

    // Toolbar: the language pickers and the display tools (together the language tools), then
    // the editing tools; arrange() lays them out in a row or one of two columns.
    // The hosts do not hold the window at the width of their current arrangement, or it could
    // never become narrow enough for the next one.
    auto *toolbarHost = new QWidget(this);
    toolbarHost->setMinimumWidth(1);
    m_toolbar = new QBoxLayout(QBoxLayout::LeftToRight, toolbarHost);
    m_toolbar->setContentsMargins(8, 8, 8, 8);
    m_toolbar->setSpacing(12);
    m_languageTools = new QBoxLayout(QBoxLayout::LeftToRight);
    m_languageTools->setSpacing(8);
    auto *pickers = new QWidget(toolbarHost);
    pickers->setObjectName(QStringLiteral("languagePickers"));
    auto *languageRow = new QHBoxLayout(pickers);
    languageRow->setContentsMargins(0, 0, 0, 0);
    languageRow->setSpacing(8);
    m_languageMenu = new QToolButton(pickers);
    m_languageMenu->setObjectName(QStringLiteral("languageMenu"));
    m_languageMenu->setPopupMode(QToolButton::InstantPopup);
    auto *languages = new QMenu(m_languageMenu);
    auto *scrolling = new ScrollingMenuStyle;
    // A widget does not take ownership of the style set on it, so the style is made a child of the
    // menu and is deleted with it.
    scrolling->setParent(languages);
    languages->setStyle(scrolling);
    m_languageMenu->setMenu(languages);
    setTip(m_languageMenu, m_label(QStringLiteral("language")));
    // Must follow setMenu(), because it fetches the menu back from the button.
    buildLanguageMenu();
    languageRow->addWidget(m_languageMenu);
    m_formatPicker = new QComboBox(pickers);
    m_formatPicker->setObjectName(QStringLiteral("formatPicker"));
    setTip(m_formatPicker, m_label(QStringLiteral("view")));
    // This first item carries no data, which the handler below reads as a return to the working
    // text.
    m_formatPicker->addItem(m_label(QStringLiteral("working_text")));
    const QList<PreviewTextFormat> formats = m_originalContent ? m_originalContent->availableFormats()
                                                               : QList<PreviewTextFormat>{};
    // The order here, not the content's, decides the order of the items. The format is stored as
    // item data because the index depends on which formats are present: with only rtf and rtfd,
    // rtfd is at index 2.
    for (PreviewTextFormat format : {PreviewTextFormat::html, PreviewTextFormat::rtf, PreviewTextFormat::rtfd})
        if (formats.contains(format))
            m_formatPicker->addItem(m_label(QStringLiteral("original")) + u' ' + rawValue(format).toUpper(),
                                    int(format));
    // Shown only when the content offers at least two formats. Without original content the list
    // is empty and the picker stays hidden.
    m_formatPicker->setVisible(formats.size() >= 2);
    // activated is sent for a choice by the user and not for setCurrentIndex(), so refresh() can
    // move the picker without coming back here.
    connect(m_formatPicker, &QComboBox::activated, this, [this](int index) {
        if (!m_session)
            return;
        const QVariant data = m_formatPicker->itemData(index);
        m_session->setOriginalFormat(data.isValid() ? std::optional(PreviewTextFormat(data.toInt())) : std::nullopt);
    });
    languageRow->addWidget(m_formatPicker);

    auto *displayTools = new QWidget(toolbarHost);
    displayTools->setObjectName(QStringLiteral("displayTools"));
    auto *displayRow = new QHBoxLayout(displayTools);
    displayRow->setContentsMargins(0, 0, 0, 0);
    displayRow->setSpacing(8);
    m_wrap = symbolButton(QStringLiteral("wrap"), QStringLiteral("\u21a9"), [this] {
        if (m_session)
            m_session->setWrapsLongLines(!m_session->wrapsLongLines());
    });
    // A checkable button flips its own tick on a click. refresh() sets the tick from the session,
    // so the session has the last word if the two differ.
    m_wrap->setCheckable(true);
    m_invisibles = symbolButton(QStringLiteral("invisibles"), QStringLiteral("\u00b6"), [this] {
        if (m_session)
            m_session->setShowsInvisibles(!m_session->showsInvisibles());
    });
    m_invisibles->setCheckable(true);
    // Each step divides by 1.1 and stops at 0.5. From 1.0 it goes to about 0.909; from 0.54 it
    // would reach 0.491 and is held at 0.5.
    m_zoomOut = symbolButton(QStringLiteral("zoom_out"), QStringLiteral("\u2212"), [this] {
        if (m_session)
            m_session->setZoom(std::max(m_session->zoom() / 1.1, 0.5));
    });
    // Created without text, as refresh() writes the percentage. A click returns to 1.0 from any
    // zoom.
    m_zoomPercent = textButton(QString(), [this] {
        if (m_session)
            m_session->setZoom(1.0);
    });
    m_zoomPercent->setObjectName(QStringLiteral("zoomPercent"));
    setTip(m_zoomPercent, m_label(QStringLiteral("reset_zoom")));
    // The steps up end at 3.0: 2.8 times 1.1 would be 3.08, so that step gives 3.0.
    m_zoomIn = symbolButton(QStringLiteral("zoom_in"), QStringLiteral("+"), [this] {
        if (m_session)
            m_session->setZoom(std::min(m_session->zoom() * 1.1, 3.0));
    });
    // The casts give the list one element type, since the buttons are of different classes.
    for (QWidget *w : {static_cast<QWidget *>(m_wrap), static_cast<QWidget *>(m_invisibles),
                       static_cast<QWidget *>(m_zoomOut), static_cast<QWidget *>(m_zoomPercent),
                       static_cast<QWidget *>(m_zoomIn)})
        displayRow->addWidget(w);
    m_languageTools->addWidget(pickers, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_languageTools->addWidget(displayTools, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_toolbar->addLayout(m_languageTools);
    m_toolbar->setAlignment(m_languageTools, Qt::AlignLeft | Qt::AlignVCenter);

    // These tools share one parent widget so that refresh() can disable them together while each
    // button keeps its own enabled state.
    m_editingTools = new QWidget(toolbarHost);
    m_editingTools->setObjectName(QStringLiteral("editingTools"));
    auto *editingRow = new QHBoxLayout(m_editingTools);
    editingRow->setContentsMargins(0, 0, 0, 0);
    editingRow->setSpacing(8);
    m_findToggle = symbolButton(QStringLiteral("find"), QStringLiteral("\u2315"), [this] {
        if (m_session)
            m_session->setShowsFind(!m_session->showsFind());
    });
    m_jsonMenu = new QToolButton(m_editingTools);
    m_jsonMenu->setObjectName(QStringLiteral("jsonMenu"));
    m_jsonMenu->setText(QStringLiteral("JSON"));
    m_jsonMenu->setPopupMode(QToolButton::InstantPopup);
    setTip(m_jsonMenu, m_label(QStringLiteral("json_tools")));
    auto *jsonMenu = new QMenu(m_jsonMenu);
    const std::pair<const char *, CodeJSONAction> jsonItems[] = {{"json_validate", CodeJSONAction::Validate},
                                                                 {"json_format", CodeJSONAction::Format},
                                                                 {"json_minify", CodeJSONAction::Minify}};
    // Each handler takes its own copy of the action, because it runs long after the loop and its
    // array are gone.
    for (const auto &[key, action] : jsonItems)
        jsonMenu->addAction(m_label(QString::fromLatin1(key)), this, [this, action = action] {
            if (m_session)
                m_session->processJSON(action);
        });
    m_jsonMenu->setMenu(jsonMenu);
    m_undo = symbolButton(QStringLiteral("undo"), QStringLiteral("\u21b6"), [this] {
        if (m_session)
            m_session->undo();
    });
    m_redo = symbolButton(QStringLiteral("redo"), QStringLiteral("\u21b7"), [this] {
        if (m_session)
            m_session->redo();
    });
    m_reset = textButton(m_label(QStringLiteral("reset")), [this] {
        if (m_session)
            m_session->reset();
    });
    m_reset->setObjectName(QStringLiteral("reset"));
    setTip(m_reset, m_label(QStringLiteral("reset")));
    m_progress = new QProgressBar(m_editingTools);
    // A range of 0 to 0 makes the bar a busy indicator that shows no percentage.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(40);
    for (QWidget *w : {static_cast<QWidget *>(m_findToggle), static_cast<QWidget *>(m_jsonMenu),
                       static_cast<QWidget *>(m_undo), static_cast<QWidget *>(m_redo),
                       static_cast<QWidget *>(m_reset), static_cast<QWidget *>(m_progress)})
        editingRow->addWidget(w);
    m_toolbar->addWidget(m_editingTools, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_toolbar->addStretch();
    column->addWidget(toolbarHost);
    column->addWidget(divider(this));

    // Find bar.
    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("findBar"));
    auto *findColumn = new QVBoxLayout(m_findBar);
    findColumn->setContentsMargins(8, 8, 8, 8);
    findColumn->setSpacing(5);
    auto *findRow = new QHBoxLayout;
    m_findField = new QLineEdit(m_findBar);
    m_findField->setObjectName(QStringLiteral("findField"));
    m_findField->setPlaceholderText(m_label(QStringLiteral("find_placeholder")));
    // textEdited is sent for the user's edits and not for setText(), so refresh() can fill the
    // field from the session without feeding the text back.
    connect(m_findField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_session)
            m_session->setFindText(text);
    });
    connect(m_findField, &QLineEdit::returnPressed, this, [this] {
        if (m_session)
            m_session->findNext(false);
    });
    findRow->addWidget(m_findField);
    m_caseToggle = symbolButton(QStringLiteral("case_sensitive"), QStringLiteral("Aa"), [this] {
        if (m_session)
            m_session->setCaseSensitive(!m_session->caseSensitive());
    });
    m_caseToggle->setCheckable(true);
    findRow->addWidget(m_caseToggle);
    m_matchCount = new QLabel(m_findBar);
    findRow->addWidget(m_matchCount);
    findRow->addWidget(symbolButton(QStringLiteral("previous_match"), QStringLiteral("\u2303"), [this] {
        if (m_session)
            m_session->findNext(true);
    }));
    findRow->addWidget(symbolButton(QStringLiteral("next_match"), QStringLiteral("\u2304"), [this] {
        if (m_session)
            m_session->findNext(false);
    }));
    findRow->addWidget(symbolButton(QStringLiteral("close_find"), QStringLiteral("\u00d7"), [this] {
        if (m_session)
            m_session->setShowsFind(false);
    }));
    // findRow had no parent while it was filled, so its buttons still belonged to the view itself.
    // Adding the row here moves them into the find bar, and from then on they hide with it.
    findColumn->addLayout(findRow);
    auto *replaceRow = new QHBoxLayout;
    m_replaceField = new QLineEdit(m_findBar);
    m_replaceField->setPlaceholderText(m_label(QStringLiteral("replace_placeholder")));
    connect(m_replaceField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_session)
            m_session->setReplacement(text);
    });
    replaceRow->addWidget(m_replaceField);
    m_replace = textButton(m_label(QStringLiteral("replace")), [this] {
        if (m_session)
            m_session->replaceCurrent();
    });
    m_replaceAll = textButton(m_label(QStringLiteral("replace_all")), [this] {
        if (m_session)
            m_session->replaceAll();
    });
    m_replace->setObjectName(QStringLiteral("replaceButton"));
    m_replaceAll->setObjectName(QStringLiteral("replaceAllButton"));
    replaceRow->addWidget(m_replace);
    replaceRow->addWidget(m_replaceAll);
    findColumn->addLayout(replaceRow);
    column->addWidget(m_findBar);

    // Editing area: the text area keeps its place, its selection, scroll and undo while the
    // original form covers it.
    auto *area = new QWidget(this);
    m_editingArea = new QStackedLayout(area);
    // In this mode the layout does not hide the page that is not current, so refresh() sets the
    // visibility of both pages.
    m_editingArea->setStackingMode(QStackedLayout::StackAll);
    m_textArea = new CodeTextView(session, scheduler, area);
    m_textArea->setAccessibleName(m_label(QStringLiteral("canvas")));
    // The progress bar depends on the text area's loading as well as on the session, so this
    // signal has to refresh the view too.
    connect(m_textArea, &CodeTextView::loadingChanged, this, &CodeEditorView::refresh);
    m_textArea->setPasteInput(m_actions.paste);
    // Copies made in the text area take the same path as the footer's buttons, so they show the
    // same feedback. The text area also passes a completion to learn the result.
    m_textArea->setCopyOutput([this](const TextEditorSnapshot &snapshot, Completion completion) {
        copyResult(snapshot, std::move(completion));
    });
    // Starts empty; refresh() gives it content once a format is chosen. The font size follows the
    // same sum as in applyStyle().
    m_original = new PreviewTextView({}, std::nullopt, QString(), 13 + m_style.scale, area);
    m_original->setObjectName(QStringLiteral("originalForm"));
    // Opaque: nothing of the working text may show through the original's rendition.
    m_original->setAutoFillBackground(true);
    m_editingArea->addWidget(m_textArea);
    m_editingArea->addWidget(m_original);
    column->addWidget(area, 1);

    m_jsonStatus = new QLabel(this);
    m_jsonStatus->setContentsMargins(10, 5, 10, 5);
    column->addWidget(m_jsonStatus);
    m_largeNote = new QLabel(m_label(QStringLiteral("highlight_limit")), this);
    m_largeNote->setWordWrap(true);
    m_largeNote->setContentsMargins(6, 6, 6, 6);
    column->addWidget(m_largeNote);
    m_updateMessageLabel = new QLabel(this);
    m_updateMessageLabel->setWordWrap(true);
    m_updateMessageLabel->setContentsMargins(8, 8, 8, 8);
    column->addWidget(m_updateMessageLabel);
    column->addWidget(divider(this));

    // Footer.
    auto *footerHost = new QWidget(this);
    footerHost->setMinimumWidth(1);
    m_footer = new QBoxLayout(QBoxLayout::LeftToRight, footerHost);
    m_footer->setContentsMargins(10, 10, 10, 10);
    m_footer->setSpacing(12);
    auto *status = new QWidget(footerHost);
    status->setObjectName(QStringLiteral("documentStatus"));
    auto *statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(3);
    m_statusLine = new QLabel(status);
    m_countLine = new QLabel(status);
    statusColumn->addWidget(m_statusLine);
    statusColumn->addWidget(m_countLine);
    m_footer->addWidget(status, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // While the footer is a row, the stretch takes the spare width and pushes the output buttons
    // to the right edge.
    m_footer->addStretch();
    auto *output = new QWidget(footerHost);
    output->setObjectName(QStringLiteral("outputTools"));
    auto *outputRow = new QHBoxLayout(output);
    outputRow->setContentsMargins(0, 0, 0, 0);
    outputRow->setSpacing(8);
    // The button exists only if the caller supplied an update action, so other code must test
    // m_update before using it.
    if (m_actions.update) {
        m_update = textButton(m_label(QStringLiteral("update")), [this] {
            // The action may report back after the view is gone, so the guarded pointer is tested
            // before anything else. An update that did not succeed leaves the view unchanged.
            m_actions.update([self = QPointer<CodeEditorView>(this)](bool updated) {
                if (!self || !updated)
                    return;
                self->m_updateFeedback = TooltipFeedback(self->m_label(QStringLiteral("updated")), 1.2);
                self->refresh();
            });
        });
        m_update->setObjectName(QStringLiteral("update"));
        outputRow->addWidget(m_update);
    }
    m_copySelection = textButton(m_label(QStringLiteral("copy_selection")), [this] {
        if (!m_session)
            return;
        // true asks for the selection and false, in the next button, for the whole text. Without a
        // snapshot there is nothing to copy.
        if (const auto snapshot = m_session->snapshot(true))
            copyResult(*snapshot, {});
    });
    m_copySelection->setObjectName(QStringLiteral("copySelection"));
    m_copyAll = textButton(m_label(QStringLiteral("copy_all")), [this] {
        if (!m_session)
            return;
        if (const auto snapshot = m_session->snapshot(false))
            copyResult(*snapshot, {});
    });
    m_copyAll->setObjectName(QStringLiteral("copyAll"));
    m_save = new QToolButton(output);
    m_save->setObjectName(QStringLiteral("save"));
    auto *icon = new PreviewSaveIcon(m_save);
    icon->move(3, 3);
    // The icon sits 3 pixels in from the top left corner, so adding 6 to its side leaves the same
    // 3 pixels at the right and bottom.
    m_save->setFixedSize(int(PreviewSaveIcon::side) + 6, int(PreviewSaveIcon::side) + 6);
    m_save->setAccessibleName(m_label(QStringLiteral("save")));
    connect(m_save, &QToolButton::clicked, this, [this] {
        if (m_actions.save)
            m_actions.save();
    });
    m_saveOriginal = textButton(m_label(QStringLiteral("save_original")), [this] {
        if (m_actions.saveOriginal)
            m_actions.saveOriginal();
    });
    m_saveOriginal->setObjectName(QStringLiteral("saveOriginal"));
    for (QWidget *w : {static_cast<QWidget *>(m_copySelection), static_cast<QWidget *>(m_copyAll),
                       static_cast<QWidget *>(m_save), static_cast<QWidget *>(m_saveOriginal)})
        outputRow->addWidget(w);
    m_footer->addWidget(output, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(footerHost);

    if (m_session)
        connect(m_session, &TextEditorSession::changed, this, [this] {
            // Several changes in one turn of the event loop give a single refresh: the first sets
            // the flag and queues the call, the others return here.
            if (m_refreshPending)
                return;
            m_refreshPending = true;
            QMetaObject::invokeMethod(this, [this] {
                // Cleared before refresh(), so that a change made while refreshing queues another
                // one instead of being lost.
                m_refreshPending = false;
                refresh();
            }, Qt::QueuedConnection);
        });
    // Called directly rather than through setPreviewStyle(), which would return early because the
    // style is already stored.
    applyStyle();
    refresh();
}

void CodeEditorView::setPreviewStyle(const PreviewStyle &style)
{
    // An equal style is dropped, since applying one sets fonts and palettes across the whole view
    // again.
    if (style == m_style)
        return;
    m_style = style;
    applyStyle();
    // The JSON status takes a colour from the style in refresh(), and new fonts change the widths
    // that arrange() measures.
    refresh();
}

void CodeEditorView::applyStyle()
{
    const PreviewStyle &style = m_style;
    // Starts from the widget's current palette and skips invalid colours, so a style that leaves a
    // colour out keeps the one already in place.
    const auto coloured = [](QWidget *widget, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles) {
        QPalette palette = widget->palette();
        for (const auto &[role, colour] : roles)
            if (colour.isValid())
                palette.setColor(role, colour);
        widget->setPalette(palette);
    };
    QFont base = font();
    // The size is set outright, not added to the current one, so repeated calls do not make the
    // font grow. A point size must be above 0, hence the floor of 1: a scale of -12 would give 0.
    base.setPointSizeF(std::max(1.0, 12 + style.scale));
    setFont(base);
    coloured(this, {{QPalette::Window, style.surface}, {QPalette::WindowText, style.foreground}});
    // The original's own text without a colour reads in the editor's text colour.
    m_original->setTextColor(style.foreground);
    QFont small = base;
    small.setPointSizeF(std::max(1.0, 11 + style.scale));
    for (QLabel *label : {m_statusLine, m_countLine, m_largeNote})
        label->setFont(small);
    // m_jsonStatus is not in this list because its colour depends on the result it shows;
    // refresh() sets it.
    for (QLabel *label : {m_countLine, m_largeNote, m_updateMessageLabel, m_matchCount})
        coloured(label, {{QPalette::WindowText, style.secondary}});
    m_textArea->setPreviewStyle(style);
    m_original->setFontSize(13 + style.scale);
}

// The key serves as object name and as the label key for both the accessible name and the tooltip,
// so changing it affects lookups by name as well as the wording. The view is only the first
// parent: a layout that belongs to another widget moves the button there.
QToolButton *CodeEditorView::symbolButton(const QString &key, const QString &symbolText, std::function<void()> action)
{
    auto *button = new QToolButton(this);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setText(symbolText);
    button->setFixedSize(22, 22);
    button->setAccessibleName(m_label(key));
    setTip(button, m_label(key));
    connect(button, &QToolButton::clicked, this, std::move(action));
    return button;
}

// Sets neither object name nor tooltip; the callers add these where they want them.
QPushButton *CodeEditorView::textButton(const QString &title, std::function<void()> action)
{
    auto *button = new QPushButton(title, this);
    connect(button, &QPushButton::clicked, this, std::move(action));
    return button;
}

// Builds a new attachment at each call. refresh() calls this again and again for the same control,
// which is how a tooltip changes its text or gains feedback after a copy or an update.
void CodeEditorView::setTip(QWidget *control, const QString &text, const std::optional<TooltipFeedback> &feedback)
{
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent(text);
    attachment.feedback = feedback;
    corvoTooltip(control, attachment);
}

void CodeEditorView::copyResult(const TextEditorSnapshot &snapshot, Completion completion)
{
    if (!m_actions.copy)
        return;
    QPointer<CodeEditorView> self(this);
    // The view may be gone before the copy finishes. The feedback is skipped then, but the
    // completion still gets the result. The footer's buttons pass an empty completion, so it is
    // tested before the call.
    m_actions.copy(snapshot, [self, completion = std::move(completion)](bool copied) {
        if (self && copied) {
            self->m_feedback = TooltipFeedback(self->m_label(QStringLiteral("copied")), 1.2);
            self->refresh();
        }
        if (completion)
            completion(copied);
    });
}

// While busy, refresh() disables the editing tools, the replace buttons, editing in the text area
// and the output buttons. The language and display tools stay usable.
void CodeEditorView::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// Besides enabling the two save buttons, this decides which label their tooltips show.
void CodeEditorView::setCanSave(bool canSave)
{
    m_canSave = canSave;
    refresh();
}

// No message hides the label. A message that is present but empty still counts as one and leaves
// the label visible.
void CodeEditorView::setUpdateMessage(const std::optional<QString> &message)
{
    m_updateMessage = message;
    refresh();
}

// The locale is fixed to English whatever the user's is. Units are powers of 1024 without
// decimals, so 5242880 gives "5 MB".
QString CodeEditorView::byteCount(qint64 bytes)
{
    return QLocale(QLocale::English).formattedDataSize(bytes, 0, QLocale::DataSizeTraditionalFormat);
}

QString CodeEditorView::statusLine() const
{
    if (!m_session)
        return {};
    const auto [line, column] = m_session->lineColumn();
    return m_label(QStringLiteral("line")) + u' ' + QString::number(line) + QStringLiteral(", ")
        + m_label(QStringLiteral("column")) + u' ' + QString::number(column);
}

QString CodeEditorView::countLine() const
{
    if (!m_session)
        return {};
    // With the labels "characters" and "selected", a text of 120 with 5 selected reads "120
    // characters · 5 selected".
    return QString::number(m_session->characterCount()) + u' ' + m_label(QStringLiteral("characters"))
        + QStringLiteral(" \u00b7 ") + QString::number(m_session->selectionCount()) + u' '
        + m_label(QStringLiteral("selected"));
}

std::optional<QString> CodeEditorView::jsonStatusText() const
{
    // There is a text only if a result exists, the working text is in view and the JSON tools are
    // offered. refresh() relies on the first of these when it reads the status again for its
    // colour.
    if (!m_session || !m_session->jsonStatus() || m_session->originalFormat() || !m_session->showsJSONTools())
        return std::nullopt;
    const TextEditorJSONStatus &status = *m_session->jsonStatus();
    switch (status.kind) {
    case TextEditorJSONStatus::Kind::Valid:
        return m_label(QStringLiteral("json_valid"));
    case TextEditorJSONStatus::Kind::Invalid:
        return m_label(QStringLiteral("json_invalid")) + QStringLiteral(" \u2014 ") + m_label(QStringLiteral("line"))
            + u' ' + QString::number(status.error.line) + QStringLiteral(", ") + m_label(QStringLiteral("column"))
            + u' ' + QString::number(status.error.column);
    case TextEditorJSONStatus::Kind::TooLarge:
        return m_label(QStringLiteral("json_limit")) + u' ' + byteCount(m_session->jsonByteLimit());
    }
    return std::nullopt;
}

bool CodeEditorView::showsLargeTextNote() const
{
    // The length is compared in UTF-8 bytes, not in characters. Plain text gets no note however
    // long it is, as it has no colours to lose.
    return m_session && utf8LengthExceeds(m_session->text(), m_session->highlightByteLimit())
        && m_session->languageID() != QStringLiteral("plain-text");
}

QString CodeEditorView::zoomText() const
{
    const double zoom = m_session ? m_session->zoom() : 1.0;
    // Rounded to a whole percent: one step in from 1.0 gives 110%, two give 121%, and one step out
    // gives 91%. Without a session the text is 100%.
    return QString::number(qint64(std::round(zoom * 100))) + u'%';
}

QStringList CodeEditorView::originalFormatItems() const
{
    QStringList items;
    // isHidden() tells whether the picker itself was hidden. isVisible() would also be false while
    // the window has not been shown yet, and the list would come out empty.
    if (m_formatPicker->isHidden())
        return items;
    for (int i = 0; i < m_formatPicker->count(); ++i)
        items.append(m_formatPicker->itemText(i));
    return items;
}

void CodeEditorView::buildLanguageMenu()
{
    QMenu *menu = m_languageMenu->menu();
    // Passing no language hands the choice back to automatic detection.
    m_autoItem = menu->addAction(m_label(QStringLiteral("auto_detect")), this, [this] {
        if (m_session)
            m_session->selectLanguage(std::nullopt);
    });
    m_autoItem->setCheckable(true);
    menu->addSeparator();
    for (const QString &group : groupOrder) {
        menu->addSection(m_label(QStringLiteral("group_") + group));
        // The whole option list is scanned once for each group, which keeps the options' own order
        // within a group.
        for (const CodeLanguageOption &option : CodeLanguage::options()) {
            if (option.group != group)
                continue;
            QAction *item = menu->addAction(m_label(QStringLiteral("language_") + option.id), this,
                                            [this, id = option.id] {
                                                if (m_session)
                                                    m_session->selectLanguage(id);
                                            });
            item->setCheckable(true);
            // Keeps the id beside its action so that refresh() can tick the item of the session's
            // language.
            m_languageItems.append({option.id, item});
        }
    }
}

// Sets values from the session instead of toggling them, so running it twice gives the same
// result. Where setting a value would disturb the user, as with text fields and focus, it first
// checks that something has changed.
void CodeEditorView::refresh()
{
    if (!m_session)
        return;
    TextEditorSession &s = *m_session;
    const bool working = !s.originalFormat();

    QString title = m_label(QStringLiteral("language_") + CodeLanguage::canonicalID(s.languageID()));
    if (s.automaticallyDetectsLanguage())
        title = m_label(QStringLiteral("auto_short")) + QStringLiteral(": ") + title;
    m_languageMenu->setText(title);
    m_languageMenu->setEnabled(working);
    // The menu is built once; refreshing only moves its ticks, so it never changes under the user.
    const bool automatic = s.automaticallyDetectsLanguage();
    m_autoItem->setChecked(automatic);
    for (const auto &[id, item] : m_languageItems)
        item->setChecked(!automatic && s.languageID() == id);
    // Index 0 is the working text. findData() gives -1 for a format that has no item, and the
    // picker is then left where it is.
    const int pickerIndex = working ? 0 : m_formatPicker->findData(int(*s.originalFormat()));
    if (m_formatPicker->currentIndex() != pickerIndex && pickerIndex >= 0)
        m_formatPicker->setCurrentIndex(pickerIndex);

    m_wrap->setChecked(s.wrapsLongLines());
    m_invisibles->setChecked(s.showsInvisibles());
    m_zoomPercent->setText(zoomText());

    // A disabled parent disables the buttons inside it whatever their own state, so undo, redo and
    // reset below need to test only their own conditions.
    m_editingTools->setEnabled(working && !m_busy);
    m_jsonMenu->setVisible(s.showsJSONTools());
    m_undo->setEnabled(s.canUndo());
    m_redo->setEnabled(s.canRedo());
    m_reset->setEnabled(s.canReset());
    m_progress->setVisible(s.isProcessing() || m_textArea->isLoading());

    const bool showsFind = working && s.showsFind();
    m_findBar->setVisible(showsFind);
    // setText() moves the cursor to the end, which would disturb typing in the middle of the
    // field, so the text is set only when it differs.
    if (m_findField->text() != s.findText())
        m_findField->setText(s.findText());
    if (m_replaceField->text() != s.replacement())
        m_replaceField->setText(s.replacement());
    m_caseToggle->setChecked(s.caseSensitive());
    m_matchCount->setText(QString::number(s.matches().size()) + u' ' + m_label(QStringLiteral("matches")));
    // The replace buttons sit in the find bar, outside the editing tools, so they need their own
    // test for busy.
    m_replace->setEnabled(!s.matches().isEmpty() && !m_busy);
    m_replaceAll->setEnabled(!s.matches().isEmpty() && !m_busy);
    // The field takes the focus only when find goes from closed to open. Without m_showedFind each
    // refresh would pull the focus back from the text area.
    if (s.showsFind() && !m_showedFind)
        m_findField->setFocus();
    m_showedFind = s.showsFind();

    m_textArea->setEditable(!m_busy);
    const bool showsOriginal = !working && m_originalContent;
    // The content is set only when the format changes, since refresh() also runs for changes that
    // have nothing to do with it, such as a moved cursor.
    if (showsOriginal && m_shownFormat != s.originalFormat()) {
        PreviewTextContent shown = m_originalContent->selecting(*s.originalFormat());
        // A format that carries no plain text falls back to the session's original text.
        if (shown.plain.isEmpty())
            shown.plain = s.original();
        m_original->setContent(shown);
    }
    // On a switch to an original form the focus is dropped, so that keys stop going to the control
    // that had it.
    if (m_shownFormat != s.originalFormat() && !working && focusWidget())
        focusWidget()->clearFocus();
    // Under the original form the text area is out of sight, out of the focus chain and deaf to
    // the mouse; it keeps its state for the way back.
    m_textArea->setAttribute(Qt::WA_TransparentForMouseEvents, !working);
    m_textArea->setVisible(working);
    m_original->setVisible(showsOriginal);
    m_editingArea->setCurrentWidget(showsOriginal ? static_cast<QWidget *>(m_original) : m_textArea);
    // On the way back from an original form the keyboard goes to the text area again. Other
    // refreshes leave the focus alone.
    if (m_shownFormat != s.originalFormat() && working && m_textArea->window())
        m_textArea->setFocus();
    // Stored after the comparisons above, which need the previous format to notice a switch.
    m_shownFormat = s.originalFormat();

    const auto json = jsonStatusText();
    m_jsonStatus->setVisible(bool(json));
    if (json) {
        m_jsonStatus->setText(*json);
        QPalette p = m_jsonStatus->palette();
        // A text from jsonStatusText() means that a status is present, so it can be read here
        // without another test.
        const auto kind = s.jsonStatus()->kind;
        // Valid is green and invalid red; a text that is too large was not judged either way and
        // takes the style's secondary colour.
        p.setColor(QPalette::WindowText, kind == TextEditorJSONStatus::Kind::Valid     ? QColor(Qt::darkGreen)
                                         : kind == TextEditorJSONStatus::Kind::Invalid ? QColor(Qt::red)
                                                                                       : m_style.secondary);
        m_jsonStatus->setPalette(p);
    }
    m_largeNote->setVisible(showsLargeTextNote());
    m_updateMessageLabel->setVisible(bool(m_updateMessage));
    m_updateMessageLabel->setText(m_updateMessage.value_or(QString()));

    m_statusLine->setText(statusLine());
    m_countLine->setText(countLine());

    if (m_update) {
        m_update->setVisible(working);
        // Tied to the same condition as the reset button, so it is enabled only while the session
        // has something to reset.
        m_update->setEnabled(s.canReset() && !m_busy);
        setTip(m_update, m_label(QStringLiteral("update_hint")), m_updateFeedback);
    }
    m_copySelection->setVisible(working);
    // A bare cursor is a selection of length 0 and leaves the button disabled.
    m_copySelection->setEnabled(s.selection().length > 0 && !m_busy);
    setTip(m_copySelection,
           ShortcutHint::withHint(m_label(QStringLiteral("copy_selection")), QKeySequence(Qt::CTRL | Qt::Key_C)));
    m_copyAll->setVisible(working);
    m_copyAll->setEnabled(!s.text().isEmpty() && !m_busy);
    setTip(m_copyAll, m_label(QStringLiteral("copy_all")), m_feedback);
    m_save->setVisible(working);
    // Nothing to save until the text is in.
    m_save->setEnabled(m_canSave && !m_busy && !s.isReading());
    // The label depends on m_canSave alone. While the view is busy or the text is being read, the
    // button is disabled but keeps its tooltip.
    setTip(m_save, ShortcutHint::withHint(m_label(m_canSave ? QStringLiteral("save") : QStringLiteral("unhide_save")),
                                          QKeySequence(Qt::CTRL | Qt::Key_S)));
    // Under an original form this button replaces the four outputs of the working text above.
    m_saveOriginal->setVisible(!working);
    m_saveOriginal->setEnabled(m_canSave && !m_busy);
    setTip(m_saveOriginal, m_label(m_canSave ? QStringLiteral("save_original") : QStringLiteral("unhide_save")));
    // Comes last, because new texts and shown or hidden controls change the size hints that it
    // measures.
    arrange();
}

// Applies each candidate to the live layout and measures it. With 500 pixels available and size
// hints of 700 for one row and 450 for two, the first is refused and the second kept, so
// m_toolbarArrangement becomes 2.
void CodeEditorView::arrange()
{
    // Width-adaptive: the first arrangement whose size hint fits the width, else the last.
    struct Arrangement {
        QBoxLayout::Direction toolbar;
        int spacing;
        QBoxLayout::Direction languageTools;
    };
    // Ordered from wide to narrow, as the search below takes the first entry that fits.
    static constexpr Arrangement toolbars[] = {
        {QBoxLayout::LeftToRight, 12, QBoxLayout::LeftToRight}, // one row
        {QBoxLayout::TopToBottom, 8, QBoxLayout::LeftToRight},  // language tools; editing tools
        {QBoxLayout::TopToBottom, 8, QBoxLayout::TopToBottom},  // pickers; display; editing
    };
    const int available = width();
    const auto applyToolbar = [this](const Arrangement &a) {
        m_languageTools->setDirection(a.languageTools);
        m_toolbar->setDirection(a.toolbar);
        m_toolbar->setSpacing(a.spacing);
        // Cached sizes are cleared so that the size hint read next belongs to this arrangement.
        m_languageTools->invalidate();
        m_toolbar->invalidate();
    };
    // Starts at the last entry, which is used without being measured when the others are too wide.
    int toolbar = int(std::size(toolbars)) - 1;
    for (int i = 0; i < toolbar; ++i) {
        applyToolbar(toolbars[i]);
        if (m_toolbar->sizeHint().width() <= available) {
            toolbar = i;
            break;
        }
    }
    // After a search without a fit the layouts still hold the second entry, so the chosen one has
    // to be applied here. After a fit this repeats what is already in place.
    applyToolbar(toolbars[toolbar]);
    m_toolbarArrangement = toolbar + 1;

    // The footer goes back to a row before it is measured; otherwise the hint would describe a
    // column left from an earlier, narrower width.
    m_footer->setDirection(QBoxLayout::LeftToRight);
    m_footer->setSpacing(12);
    m_footer->invalidate();
    const bool footerFits = m_footer->sizeHint().width() <= available;
    if (!footerFits) {
        m_footer->setDirection(QBoxLayout::TopToBottom);
        m_footer->setSpacing(8);
    }
    // Counts from 1 like the toolbar's number: 1 is a row and 2 a column.
    m_footerArrangement = footerFits ? 1 : 2;
}

void CodeEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize changes only the room available, not the session's state, so the layouts are fitted
    // again without a full refresh().
    arrange();
}

} // namespace vanto
