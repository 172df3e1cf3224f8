#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vanto {

// The password prompt of device-owner authentication: the reason text, a password field and
// OK/Cancel. OK does not close the dialog: it announces `passwordSubmitted` and the owner
// checks the password and closes the dialog with `finish()`. Cancel, Escape and the close
// button reject it.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(const QString &reason, QWidget *parent = nullptr);
    ~PasswordDialog() override;

    QString reason() const;
    void setCancelTitle(const QString &title);

    // The entered password as UTF-8; the field is emptied and its last buffer wiped.
    // The caller wipes the returned bytes after use.
    QByteArray takePassword();

    // While checking, the field and OK are disabled; Cancel stays available.
    void setChecking(bool checking);
    bool isChecking() const { return m_checking; }

    // Closes the dialog without announcing a rejection.
    void finish();

    void accept() override;
    void reject() override;

signals:
    void passwordSubmitted();
    void cancelled();

private:
    void clearField();
    void updateOkButton();

    QLabel *m_reasonLabel = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    bool m_checking = false;
    bool m_finishing = false;
};

} // namespace vanto
