#pragma once

#include "base/CancellationFlag.h"
#include "base/Generation.h"
#include "core/Preview/FilePreviewLoader.h"
#include "core/Preview/PreviewStyle.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace vanto {

class FilePickerModel;
class PreviewImageView;

// Draws one file: its text as source, its image, or a card with its type, name, size and date.
// It is handed one file at a time and loads only when the file differs; reading and decoding run
// off the GUI thread, and a late load for a file no longer shown is dropped. Carries the preview
// input identifier, so that the panel leaves keys to it.
class FilePreviewContentView : public QWidget {
    Q_OBJECT
public:
    enum class Shown { nothing, loading, text, image, card, unavailable };

    FilePreviewContentView(const QString &unavailableLabel, const PreviewStyle &style, QWidget *parent = nullptr);
    ~FilePreviewContentView() override;

    void setUrl(const QUrl &url);
    void clear();

    const QUrl &url() const { return m_url; }
    Shown shown() const { return m_shown; }
    // Loads started so far.
    int loadCount() const { return m_loadCount; }

    QPlainTextEdit *textView() const { return m_text; }
    PreviewImageView *imageView() const { return m_image; }
    // The card's lines: type, name, size, date (the folder's entries in place of the size).
    QStringList cardLines() const;

signals:
    void shownChanged(FilePreviewContentView::Shown shown);

private:
    void present(const FilePreviewContent &content);
    void setShown(Shown shown, QWidget *page);

    PreviewStyle m_style;
    QUrl m_url;
    Shown m_shown = Shown::nothing;
    int m_loadCount = 0;
    Generation m_generation;
    // Of the load last started: a load nobody waits for any more never starts.
    CancellationFlag m_loadCancel;
    QStackedLayout *m_pages;
    QWidget *m_blank;
    QPlainTextEdit *m_text;
    PreviewImageView *m_image;
    QWidget *m_card;
    QLabel *m_cardIcon;
    QList<QLabel *> m_cardLines;
    QWidget *m_unavailable;
};

// A file item: one file at a time, a picker when there are several, the shown file's name, and
// a notice for a missing or unreadable file. The caller owns the selection: the picker reports
// the user's choice through selectedChanged.
class PreviewFileView : public QWidget {
    Q_OBJECT
public:
    PreviewFileView(const QString &unavailableLabel, const QString &emptyLabel, const QString &selectionLabel,
                    const PreviewStyle &style, QWidget *parent = nullptr);
    ~PreviewFileView() override;

    void setUrls(const QList<QUrl> &urls);
    void setSelected(const std::optional<QUrl> &selected);
    // Builds the view again: the shown file's availability is checked anew.
    void refresh();

    // The selection when there is one, else the first file.
    std::optional<QUrl> shownUrl() const;

    QComboBox *picker() const { return m_picker; }
    FilePickerModel *pickerModel() const { return m_pickerModel; }
    FilePreviewContentView *content() const { return m_content; }
    QWidget *unavailableNotice() const { return m_notice; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *emptyLabel() const { return m_empty; }

signals:
    void selectedChanged(const QUrl &selected);
    // Whether the file picker holds the keyboard focus.
    void focusChanged(bool focused);

private:
    QList<QUrl> m_urls;
    std::optional<QUrl> m_selected;
    QComboBox *m_picker;
    FilePickerModel *m_pickerModel;
    FilePreviewContentView *m_content;
    QWidget *m_notice;
    QLabel *m_name;
    QLabel *m_empty;
};

} // namespace vanto
