#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vanto {

// The password prompt of device-owner authentication: the reason text, whose password is asked,
// a password field and OK/Cancel. OK does not close the dialog: it announces
// `passwordSubmitted` and the owner checks the password, then closes the dialog with `finish()`
// or asks again with `passwordRefused()`. Cancel, Escape and the close button reject it.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(const QString &reason, const QString &userName, QWidget *parent = nullptr);
    ~PasswordDialog() override;

    QString reason() const;
    // The line that names the user whose password is asked.
    QString userText() const;
    void setCancelTitle(const QString &title);

    // The entered password as UTF-8; the field is emptied and its last buffer wiped.
    // The caller wipes the returned bytes after use.
    QByteArray takePassword();

    // While checking, the field and OK are disabled; Cancel stays available.
    void setChecking(bool checking);
    bool isChecking() const { return m_checking; }

    // The password was wrong: says so and takes a new one (the field emptied and ready).
    void passwordRefused();
    // The refusal's message while it shows, else empty.
    QString refusalText() const;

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
    QLabel *m_userLabel = nullptr;
    QLabel *m_refusalLabel = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    bool m_checking = false;
    bool m_finishing = false;
};

} // namespace vanto
