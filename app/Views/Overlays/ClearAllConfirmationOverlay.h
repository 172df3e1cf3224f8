// app/Views/Overlays: confirmations laid over the history list. May include app/Views and what it
// may include.

#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace vanto {

class AppSettings;
class DelayedWorkItem;
class Scheduler;

// The last question before the whole history goes: drawn over the whole panel after the
// authentication passed, it asks for the confirmation word and reports Confirm or Cancel. It
// deletes nothing itself. Escape cancels whatever was typed; Return and the Clear button confirm
// only while the word is acceptable.
class ClearAllConfirmationOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int focusDelayMs = 80;
    static constexpr int maximumCardWidth = 440;

    ClearAllConfirmationOverlay(AppSettings &settings, std::function<void()> onConfirm, std::function<void()> onCancel,
                                Scheduler &scheduler, QWidget *parent = nullptr);
    ~ClearAllConfirmationOverlay() override;

    // The word ignoring case, with spaces and tabs (not line breaks) around it.
    static bool isInputValid(const QString &text);

    QString confirmationText() const;
    QLineEdit *field() const { return m_field; }
    QPushButton *clearButton() const { return m_clearButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QWidget *card() const { return m_card; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void textChanged();
    void confirm();
    void applyAppearance();

    AppSettings &m_settings;
    std::function<void()> m_onConfirm;
    std::function<void()> m_onCancel;
    Scheduler &m_scheduler;
    QWidget *m_card = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    std::shared_ptr<DelayedWorkItem> m_focusWork;
};

} // namespace vanto
