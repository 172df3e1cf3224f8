#include "platform/authentication/PasswordDialog.h"

#include "platform/authentication/SecureWipe.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vanto {

PasswordDialog::PasswordDialog(const QString &reason, const QString &userName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("vantoPasswordDialog"));
    setWindowTitle(QStringLiteral("Nimbra Vanto"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowModality(Qt::ApplicationModal);

    m_reasonLabel = new QLabel(reason, this);
    m_reasonLabel->setWordWrap(true);
    // The reason is our own text, but never let markup in it change the prompt.
    m_reasonLabel->setTextFormat(Qt::PlainText);

    // Like the system's own prompts: whose password it is, in words.
    m_userLabel = new QLabel(QStringLiteral("Password for %1:").arg(userName), this);
    m_userLabel->setObjectName(QStringLiteral("user"));
    m_userLabel->setTextFormat(Qt::PlainText);

    m_passwordField = new QLineEdit(this);
    m_passwordField->setObjectName(QStringLiteral("password"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_passwordField->setPlaceholderText(QStringLiteral("Password"));
    m_userLabel->setBuddy(m_passwordField);

    m_refusalLabel = new QLabel(QStringLiteral("Sorry, that password was wrong. Try again."), this);
    m_refusalLabel->setObjectName(QStringLiteral("refusal"));
    m_refusalLabel->setTextFormat(Qt::PlainText);
    m_refusalLabel->setWordWrap(true);
    m_refusalLabel->setVisible(false);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &PasswordDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &PasswordDialog::reject);
    connect(m_passwordField, &QLineEdit::textChanged, this, &PasswordDialog::updateOkButton);

    // Wide enough for the reason and the refusal on a line or two each, grown when one needs more.
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_reasonLabel);
    layout->addWidget(m_userLabel);
    layout->addWidget(m_passwordField);
    layout->addWidget(m_refusalLabel);
    layout->addWidget(m_buttons);

    updateOkButton();
    m_passwordField->setFocus();
}

PasswordDialog::~PasswordDialog()
{
    clearField();
}

QString PasswordDialog::reason() const
{
    return m_reasonLabel->text();
}

QString PasswordDialog::userText() const
{
    return m_userLabel->text();
}

QString PasswordDialog::refusalText() const
{
    return m_refusalLabel->isVisibleTo(this) ? m_refusalLabel->text() : QString();
}

void PasswordDialog::passwordRefused()
{
    clearField();
    setChecking(false);
    m_refusalLabel->setVisible(true);
    adjustSize();
    m_passwordField->setFocus(Qt::OtherFocusReason);
}

void PasswordDialog::setCancelTitle(const QString &title)
{
    if (!title.isEmpty())
        m_buttons->button(QDialogButtonBox::Cancel)->setText(title);
}

QByteArray PasswordDialog::takePassword()
{
    QString text = m_passwordField->text();
    clearField();
    QByteArray utf8 = text.toUtf8();
    wipeString(text);
    return utf8;
}

void PasswordDialog::clearField()
{
    // Holding the field's text while the field lets go of it leaves us the only owner of
    // its last buffer, which can then be overwritten. setText() also drops the undo history.
    QString last = m_passwordField->text();
    m_passwordField->setText(QString());
    wipeString(last);
}

void PasswordDialog::setChecking(bool checking)
{
    m_checking = checking;
    // A new try waits for its own answer.
    if (checking)
        m_refusalLabel->setVisible(false);
    m_passwordField->setEnabled(!checking);
    updateOkButton();
}

void PasswordDialog::updateOkButton()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_checking && !m_passwordField->text().isEmpty());
}

void PasswordDialog::accept()
{
    if (m_checking || m_passwordField->text().isEmpty())
        return;
    emit passwordSubmitted();
}

void PasswordDialog::reject()
{
    clearField();
    const bool announce = !m_finishing;
    QDialog::reject();
    if (announce)
        emit cancelled();
}

void PasswordDialog::finish()
{
    clearField();
    m_finishing = true;
    QDialog::reject();
    m_finishing = false;
}

} // namespace vanto
