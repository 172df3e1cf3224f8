#pragma once

#include "core/Preview/PreviewStyle.h"

#include <QWidget>

class QLabel;
class QTextEdit;

namespace vanto {

// A link item: a large link symbol, the host when the text is an openable address, the address
// itself (selectable), and a hint about opening it. Opening is the header's business.
class PreviewLinkView : public QWidget {
    Q_OBJECT
public:
    PreviewLinkView(const QString &address, const QString &browserHint, const PreviewStyle &style,
                    QWidget *parent = nullptr);

    QLabel *symbolLabel() const { return m_symbol; }
    // None when the address is no openable web address.
    QLabel *hostLabel() const { return m_host; }
    QTextEdit *addressView() const { return m_address; }
    QLabel *hintLabel() const { return m_hint; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitAddress();

    QLabel *m_symbol;
    QLabel *m_host = nullptr;
    QTextEdit *m_address;
    QLabel *m_hint;
};

} // namespace vanto
