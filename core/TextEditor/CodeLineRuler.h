#pragma once

#include <QWidget>

namespace vanto {

class CodeTextView;

// The line-number margin: painted from the view's labels, refreshed on its update requests.
class CodeLineRuler final : public QWidget {
public:
    explicit CodeLineRuler(CodeTextView *view);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CodeTextView *m_view;
};

} // namespace vanto
