#pragma once

#include "core/ImageEditor/ImageEditorTypes.h"
#include "core/Preview/PreviewStyle.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QTimer;

namespace vanto {

class DelayedWorkItem;
class DesktopPreferences;
class Scheduler;

// The sampled pixels magnified to sharp blocks, with a pixel grid and a white frame around the
// sampled pixel's cell.
class PixelMagnifier : public QWidget {
public:
    explicit PixelMagnifier(QWidget *parent = nullptr);
    void setSample(const ImagePixelSample &sample);

    static void paint(QPainter &painter, const QRectF &area, const ImagePixelSample &sample);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ImagePixelSample m_sample;
};

// What floats beside the pointer while the eyedropper hovers: the magnifier over the colour's
// hex text on a rounded surface. Takes no input.
class ImageEditorLoupe : public QWidget {
public:
    static constexpr double magnifierSide = 82;
    static constexpr double padding = 8;

    explicit ImageEditorLoupe(QWidget *parent = nullptr);
    void setContent(const ImagePixelSample &sample, const PreviewStyle &style);

    QString colorText() const;
    // The column's least width: wider with a larger text size, never below 112.
    static double minimumColumnWidth(double scale);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    ImagePixelSample m_sample;
    PreviewStyle m_style;
};

// A spinner of the desktop's usual look; it turns unless the desktop asks for less motion.
class ActivitySpinner : public QWidget {
public:
    explicit ActivitySpinner(DesktopPreferences *preferences = nullptr, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();

    QPointer<DesktopPreferences> m_preferences;
    QTimer *m_timer = nullptr;
    int m_step = 0;
};

// The loading indicator: shows its spinner only once it has been on screen for 0.1 s, so that a
// fast load shows none. The editor makes a new one for every load.
class EditorDelayedProgress : public QWidget {
public:
    explicit EditorDelayedProgress(Scheduler &scheduler, DesktopPreferences *preferences = nullptr,
                                   QWidget *parent = nullptr);
    ~EditorDelayedProgress() override;

    bool isSpinnerShown() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Scheduler &m_scheduler;
    ActivitySpinner *m_spinner = nullptr;
    std::shared_ptr<DelayedWorkItem> m_delay;
};

} // namespace vanto
