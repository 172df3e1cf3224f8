#pragma once

#include "core/ImageEditor/ImageEditorSession.h"
#include "core/Preview/PreviewStyle.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vanto {

class DelayedWorkItem;
class ImageEditorCanvas;
class ImageEditorLoupe;
class Scheduler;

// The document view of the image canvas: draws the checkerboard, the last tile received scaled
// into place, the selection and the pinned sample, and turns mouse and keys into session
// changes. Carries the preview input identifier, so the panel leaves its keys alone.
class ImageCanvasView : public QWidget {
    Q_OBJECT
public:
    explicit ImageCanvasView(ImageEditorCanvas &owner, QWidget *parent);

    QRectF imageRect() const { return m_imageRect; }
    double pointScale() const { return m_pointScale; }
    std::optional<QPointF> pointerLocation() const { return m_pointerLocation; }
    bool hasTile() const { return !m_tile.isNull(); }
    QRect tileRect() const { return m_tileRect; }
    bool isRendering() const { return m_rendering; }

    std::optional<QPointF> pointInImage(const QPointF &point, bool clamped) const;
    QRectF viewRect(const QRectF &pixels) const;

    // A changed revision drops the tile and any render still under way.
    void synchronizeRevision();
    void releaseTile();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class ImageEditorCanvas;

    ImageEditorSession *session() const;
    void requestTile(const QRectF &visible);
    void hover(const QPointF &point);
    void clearPointer();
    void selectPress(const QPointF &imagePoint);
    void selectDrag(const QPointF &current);
    bool handleKey(QKeyEvent *event);
    void updateCursor();
    void zoomBy(double magnification);

    ImageEditorCanvas &m_owner;
    QRectF m_imageRect;
    double m_pointScale = 1;
    QImage m_tile;
    QRect m_tileRect;
    std::optional<QString> m_tileKey;
    bool m_rendering = false;
    quint64 m_renderToken = 0;
    QPointF m_startPoint;
    std::optional<QRectF> m_startSelection;
    std::optional<int> m_dragHandle;
    bool m_movingSelection = false;
    bool m_pressed = false;
    bool m_panning = false;
    bool m_spaceDown = false;
    std::shared_ptr<DelayedWorkItem> m_sampleGate; // closed while it is pending
    std::optional<QUuid> m_contentRevision;
    QPoint m_panOrigin;
    QPointF m_panGlobal;
    std::optional<QPointF> m_pointerLocation;
};

// The image canvas: a scroll area over the canvas view that lays the image out (fit or zoom,
// centred, keeping the centre point on zoom and resize) and floats the loupe beside the pointer.
// Asks the session for one tile of the visible pixels at a time.
class ImageEditorCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Renders a region at a scale; the completion runs on the main thread.
    using Renderer = std::function<void(const QRectF &, double, std::function<void(QImage)>)>;
    using Sampler = std::function<void(const QPointF &)>;

    ImageEditorCanvas(ImageEditorSession *session, Scheduler &scheduler, QWidget *parent = nullptr);
    ~ImageEditorCanvas() override;

    ImageEditorSession *session() const { return m_session; }
    void setSession(ImageEditorSession *session);
    void setPreviewStyle(const PreviewStyle &style);
    void setLabel(const QString &label);
    // Device pixels per point; the widget's own ratio unless set.
    void setBackingScale(std::optional<double> scale);
    double backingScale() const;
    // While false (busy or loading) the canvas takes no mouse input.
    void setAcceptsMouse(bool accepts);

    // Where tiles and hover samples go; the session's own operations unless replaced.
    void setRenderer(Renderer renderer);
    void setHoverSampler(Sampler sampler);

    ImageCanvasView *canvas() const { return m_canvas; }
    ImageEditorLoupe *loupe() const { return m_loupe; }
    QPoint scrollOrigin() const;

    void updateCanvas();
    void updateLoupe();

protected:
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class ImageCanvasView;

    void sessionChanged();
    void layoutOnce();
    void scrollTo(const QPointF &origin);
    void placeCanvas();

    QPointer<ImageEditorSession> m_session;
    QList<QMetaObject::Connection> m_sessionConnections;
    Scheduler &m_scheduler;
    PreviewStyle m_style;
    std::optional<double> m_backingScale;
    Renderer m_renderer;
    Sampler m_sampler;
    ImageCanvasView *m_canvas = nullptr;
    ImageEditorLoupe *m_loupe = nullptr;
    QSize m_previousViewport;
    bool m_inLayout = false;
    bool m_layoutAgain = false;
};

} // namespace vanto
