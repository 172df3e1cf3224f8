#pragma once

#include "core/Preview/PreviewStyle.h"
#include "core/RichText/PreviewTextContent.h"
#include "core/TextEditor/TextEditorSession.h"
#include "core/Views/TooltipFeedback.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedLayout;
class QPushButton;
class QToolButton;

namespace vanto {

class CodeTextView;
class PreviewTextView;
class Scheduler;

// The text and code editor's chrome around the code text view: toolbar, find bar, JSON status,
// notes and footer. It holds no document state: everything is read from the session on each
// refresh, and copying, pasting, saving and updating are the owner's closures.
class CodeEditorView : public QWidget {
    Q_OBJECT

public:
    using Label = std::function<QString(const QString &)>;
    using Completion = std::function<void(bool)>;

    struct Actions {
        std::function<void(const TextEditorSnapshot &, Completion)> copy;
        std::function<std::optional<QString>()> paste;
        std::function<void()> save;
        std::function<void()> saveOriginal;
        std::function<void(Completion)> update; // empty: no Update Item button
    };

    // `originalContent`: the item's forms for the original-form picker; without a plain text of
    // its own, the session's original stands for it.
    CodeEditorView(TextEditorSession *session, Scheduler &scheduler, const PreviewStyle &style, Label label,
                   std::optional<PreviewTextContent> originalContent, bool canSave, Actions actions,
                   QWidget *parent = nullptr);

    void setBusy(bool busy);
    void setCanSave(bool canSave);
    void setUpdateMessage(const std::optional<QString> &message);
    // A new theme or text size, followed at once.
    void setPreviewStyle(const PreviewStyle &style);
    const PreviewStyle &previewStyle() const { return m_style; }

    // Re-reads the session; also runs after every session change.
    void refresh();

    CodeTextView *textArea() const { return m_textArea; }
    const std::optional<TooltipFeedback> &copyFeedback() const { return m_feedback; }
    const std::optional<TooltipFeedback> &updateFeedback() const { return m_updateFeedback; }

    // The status lines, the JSON row, the large-text note and the zoom percentage as shown.
    QString statusLine() const;
    QString countLine() const;
    std::optional<QString> jsonStatusText() const;
    bool showsLargeTextNote() const;
    QString zoomText() const;
    QStringList originalFormatItems() const;

    static QString byteCount(qint64 bytes);

    // The toolbar's arrangement (1 row, 2 two rows, 3 three rows) and the footer's (1 row,
    // 2 column), as the last layout chose them.
    int toolbarArrangement() const { return m_toolbarArrangement; }
    int footerArrangement() const { return m_footerArrangement; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *symbolButton(const QString &key, const QString &symbolText, std::function<void()> action);
    QPushButton *textButton(const QString &title, std::function<void()> action);
    void copyResult(const TextEditorSnapshot &snapshot, Completion completion);
    void setTip(QWidget *control, const QString &text, const std::optional<TooltipFeedback> &feedback = std::nullopt);
    void buildLanguageMenu();
    void arrange();
    void applyStyle();

    QPointer<TextEditorSession> m_session;
    PreviewStyle m_style;
    Label m_label;
    std::optional<PreviewTextContent> m_originalContent;
    bool m_canSave;
    bool m_busy = false;
    Actions m_actions;
    std::optional<QString> m_updateMessage;
    std::optional<TooltipFeedback> m_feedback;
    std::optional<TooltipFeedback> m_updateFeedback;
    bool m_refreshPending = false;
    bool m_showedFind = false;
    std::optional<PreviewTextFormat> m_shownFormat;

    QBoxLayout *m_toolbar = nullptr;
    QBoxLayout *m_languageTools = nullptr;
    int m_toolbarArrangement = 1;
    int m_footerArrangement = 1;
    QBoxLayout *m_footer = nullptr;
    QToolButton *m_languageMenu = nullptr;
    QAction *m_autoItem = nullptr;
    QList<std::pair<QString, QAction *>> m_languageItems;
    QComboBox *m_formatPicker = nullptr;
    QToolButton *m_wrap = nullptr;
    QToolButton *m_invisibles = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QPushButton *m_zoomPercent = nullptr;
    QToolButton *m_zoomIn = nullptr;
    QWidget *m_editingTools = nullptr;
    QToolButton *m_findToggle = nullptr;
    QToolButton *m_jsonMenu = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redo = nullptr;
    QPushButton *m_reset = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_findBar = nullptr;
    QLineEdit *m_findField = nullptr;
    QToolButton *m_caseToggle = nullptr;
    QLabel *m_matchCount = nullptr;
    QLineEdit *m_replaceField = nullptr;
    QPushButton *m_replace = nullptr;
    QPushButton *m_replaceAll = nullptr;
    QStackedLayout *m_editingArea = nullptr;
    CodeTextView *m_textArea = nullptr;
    PreviewTextView *m_original = nullptr;
    QLabel *m_jsonStatus = nullptr;
    QLabel *m_largeNote = nullptr;
    QLabel *m_updateMessageLabel = nullptr;
    QLabel *m_statusLine = nullptr;
    QLabel *m_countLine = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_copySelection = nullptr;
    QPushButton *m_copyAll = nullptr;
    QToolButton *m_save = nullptr;
    QPushButton *m_saveOriginal = nullptr;
};

} // namespace vanto
