#pragma once

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace vanto {

class AppSettings;
class ClipboardViewModel;
class DelayedWorkItem;
class PaintedButton;
class Scheduler;

// An item's one-line note under its preview: the note, or "Add note", and on a click a field
// with save and cancel. Return, the save button, a focus loss and an item change store the
// trimmed text through the host's callback; Escape and the cancel button drop it. While the
// field is edited the list view model's note-editing flag is up, so the panel leaves the keys to
// the field.
class ItemNotesEditorView : public QWidget {
    Q_OBJECT
public:
    // How long a cancel keeps every save path shut, so that the focus loss it causes stores nothing.
    static constexpr int cancelLatchMs = 150;

    ItemNotesEditorView(const QUuid &itemId, const std::optional<QString> &initialNotes,
                        std::function<void(const QString &notes)> onSaveNotes, AppSettings &settings,
                        ClipboardViewModel &viewModel, Scheduler *scheduler = nullptr, QWidget *parent = nullptr);
    ~ItemNotesEditorView() override;

    // Another item: an edit under way is stored first, for the item it was typed for.
    void setItemId(const QUuid &itemId, const std::optional<QString> &initialNotes,
                   std::function<void(const QString &notes)> onSaveNotes);
    // The host's note changed; ignored while editing.
    void setInitialNotes(const std::optional<QString> &initialNotes);

    bool isEditing() const { return m_isEditing; }
    bool isCancelling() const { return m_isCancelling; }
    QString editText() const;
    void startEditing();

    PaintedButton *noteButton() const { return m_noteButton; }
    QLabel *noteLabel() const { return m_noteLabel; }
    QLineEdit *field() const { return m_field; }
    PaintedButton *saveButton() const { return m_saveButton; }
    PaintedButton *cancelButton() const { return m_cancelButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void saveEditing();
    void cancelEditing();
    void setCancelling();
    void endEditing();
    // The field lets the keyboard go, back to the widget that had it before the edit.
    void releaseFocus();
    // The editor leaves the screen or goes away.
    void disappear();
    void refresh();
    QString trimmedInitial() const;

    QUuid m_itemId;
    std::optional<QString> m_initialNotes;
    std::function<void(const QString &)> m_onSaveNotes;
    AppSettings &m_settings;
    ClipboardViewModel &m_viewModel;
    Scheduler *m_scheduler;
    bool m_isEditing = false;
    bool m_isCancelling = false;
    std::shared_ptr<DelayedWorkItem> m_latchRelease;
    // The text input of the window that had the keyboard last, before an edit began.
    QPointer<QWidget> m_focusBefore;
    QMetaObject::Connection m_focusWatch;

    QStackedLayout *m_pages;
    PaintedButton *m_noteButton;
    QLabel *m_noteIcon;
    QLabel *m_noteLabel;
    QWidget *m_editRow;
    QLabel *m_editIcon;
    QLineEdit *m_field;
    PaintedButton *m_saveButton;
    PaintedButton *m_cancelButton;
};

} // namespace vanto
