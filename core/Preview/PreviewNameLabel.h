#pragma once

#include <QLabel>
#include <QStringList>

namespace vanto {

// A centred name (a file name, a host) that never widens its column: it breaks anywhere, between
// words when it can, and with a line limit the last line drops the middle of what remains, so
// that the end of the name (its extension) stays in view. The full text stays text().
class PreviewNameLabel : public QLabel {
    Q_OBJECT
public:
    // `maximumLines` 0: as many lines as the name needs.
    explicit PreviewNameLabel(int maximumLines = 0, QWidget *parent = nullptr);

    int maximumLines() const { return m_maximumLines; }

    // The lines drawn at the given width of text.
    QStringList linesFor(int width) const;
    // The lines drawn now.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maximumLines;
};

} // namespace vanto
