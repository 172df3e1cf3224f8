#pragma once

#include <QWidget>

namespace vanto {

// One key of a shortcut drawn as a key cap: the key's text (at most 12 points, medium weight,
// secondary text colour) in a rounded surface with a hairline border and a faint shadow.
class KeyCapView : public QWidget {
    Q_OBJECT
public:
    static constexpr double maximumTextSize = 12;

    explicit KeyCapView(const QString &key, double size, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    double size() const { return m_size; }
    void setSize(double size);
    // The pixel size the text is drawn at: the smaller of size and 12.
    double textSize() const;
    QFont textFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QString m_key;
    double m_size;
};

} // namespace vanto
