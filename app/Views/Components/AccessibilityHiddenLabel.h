#pragma once

#include <QLabel>

namespace vanto {

// A label that assistive technology passes over: it reports itself invisible and nameless, for
// captions whose words a neighbouring control already speaks.
class AccessibilityHiddenLabel : public QLabel {
    Q_OBJECT
public:
    explicit AccessibilityHiddenLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace vanto
