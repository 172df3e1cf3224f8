#pragma once

#include "app/Models/ClipboardItem.h"

#include <QDateTime>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vanto {

class AppSettings;

// A label that stays on one line and ends in an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QString m_fullText;
};

// The card of an item's details in the inspector: type, size, copy date, source application,
// file name or count and domain; only status, copy date and protection for a hidden item whose
// content is still locked. Read-only.
class InspectorMetadataTable : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString label;
        QString value;
        friend bool operator==(const Row &, const Row &) = default;
    };

    // The rows for the item; a hidden item counts as locked without a revealed text.
    static QList<Row> rows(const ClipboardItem &item, const std::optional<QString> &revealedText);
    // Medium date and short time in United States English, whatever the user's locale.
    static QString formattedDate(const QDateTime &date);
    static double fontSize(double offset) { return 12 + offset; }

    InspectorMetadataTable(const ClipboardItem &item, const std::optional<QString> &revealedText,
                           AppSettings &settings, QWidget *parent = nullptr);

    void setItem(const ClipboardItem &item, const std::optional<QString> &revealedText);
    // The labels and values as shown.
    QList<QLabel *> labelViews() const { return m_labels; }
    QList<ElidedLabel *> valueViews() const { return m_values; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    ClipboardItem m_item;
    std::optional<QString> m_revealedText;
    AppSettings &m_settings;
    QVBoxLayout *m_column;
    QList<QLabel *> m_labels;
    QList<ElidedLabel *> m_values;
};

} // namespace vanto
