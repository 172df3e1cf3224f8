#pragma once

#include "base/Generation.h"
#include "base/Result.h"
#include "core/ImageEditor/ImageEditPlan.h"
#include "core/ImageEditor/ImageEditorTypes.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vanto {

class SerialQueue;

// The image editor's document: one decoded original, the undo history of crops, turns and
// mirrors made to it, and the editing state the views share. Edits store operations only; the
// pixels of the current image are made on the session's own queue when a region is rendered,
// sampled or exported, and every result is taken in on the main thread only while the
// session's generation and revision (and, for a sample, its request) are still the ones the job
// started from.
//
// Every assignment of a published field announces objectWillChange() first and then its own
// change signal. Main thread only.
class ImageEditorSession : public QObject {
    Q_OBJECT
public:
    using ExportResult = Result<ImageEditorOutput, ImageEditorFailure>;

    // Starts decoding at once, on the session's queue.
    ImageEditorSession(QByteArray data, qint64 maxExportBytes, QObject *parent = nullptr);
    // Waits for the job that is running; queued jobs find the session gone and stop.
    ~ImageEditorSession() override;

    static QRect pixelRect(const QRectF &rect, const QSizeF &size) { return imagePixelRect(rect, size); }

    bool isLoading() const { return m_isLoading; }
    std::optional<ImageEditorFailure> failure() const { return m_failure; }
    QSizeF originalSize() const { return m_originalSize; }
    QSizeF size() const { return m_size; }
    QUuid revision() const { return m_revision; }
    std::optional<QRectF> selection() const { return m_selection; }
    void setSelection(const std::optional<QRectF> &selection);
    ImageEditorTool tool() const { return m_tool; }
    void setTool(ImageEditorTool tool);
    ImageCropRatio cropRatio() const { return m_cropRatio; }
    void setCropRatio(ImageCropRatio ratio);
    double zoom() const { return m_zoom; }
    // Unbounded: the canvas mirrors the fitted scale here.
    void setZoomDirectly(double zoom);
    bool fitsWindow() const { return m_fitsWindow; }
    void setFitsWindow(bool fits);
    const std::optional<ImagePixelSample> &sample() const { return m_sample; }
    bool isSampleLocked() const { return m_isSampleLocked; }
    bool hasUnexportedChanges() const { return m_hasUnexportedChanges; }

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index + 1 < m_snapshots.size(); }
    bool canCrop() const;
    // Position in the history and the operations that lead to the current state.
    std::size_t historyIndex() const { return m_index; }
    std::size_t historyCount() const { return m_snapshots.size(); }
    std::vector<ImageEditOperation> currentOperations() const;

    // A value that is not finite is ignored; otherwise fitting stops and the zoom is clamped
    // to 0.01 ... 32.
    void setZoom(double zoom);
    void fit();

    void samplePixel(const QPointF &point);
    void lockPixel(const QPointF &point);
    void unlockSample();

    void apply(const ImageEditOperation &operation);
    void applyCrop();
    void undo();
    void redo();
    void reset();
    void markExported(const QUuid &revision);

    // The completion runs exactly once: before the call returns when there is nothing to
    // render, otherwise later on the main thread, with a null image when the result is stale.
    void renderRegion(const QRectF &region, double scale, std::function<void(QImage)> completion);
    // Failures found before any pixel is made reach the completion before the call returns.
    void exportImage(bool selectionOnly, std::function<void(ExportResult)> completion);
    // Ends the session's working life; pending results become stale.
    void dispose();

    // The queue of the session's background work, for callers that must wait on it.
    SerialQueue &queue() { return *m_queue; }

signals:
    void objectWillChange();
    void isLoadingChanged();
    void failureChanged();
    void originalSizeChanged();
    void sizeChanged();
    void revisionChanged();
    void selectionChanged();
    void toolChanged();
    void cropRatioChanged();
    void zoomChanged();
    void fitsWindowChanged();
    void sampleChanged();
    void isSampleLockedChanged();
    void hasUnexportedChangesChanged();

private:
    struct Snapshot {
        QUuid id;
        std::vector<ImageEditOperation> operations;
    };

    void load(QByteArray data);
    void takeLoaded(std::optional<QImage> image);
    void rebuild();
    void updateUnexported();
    void requestSample(const QPointF &point);

    bool m_isLoading = true;
    std::optional<ImageEditorFailure> m_failure;
    QSizeF m_originalSize{0, 0};
    QSizeF m_size{0, 0};
    QUuid m_revision = QUuid::createUuid();
    std::optional<QRectF> m_selection;
    ImageEditorTool m_tool = ImageEditorTool::pan;
    ImageCropRatio m_cropRatio = ImageCropRatio::free;
    double m_zoom = 1.0;
    bool m_fitsWindow = true;
    std::optional<ImagePixelSample> m_sample;
    bool m_isSampleLocked = false;
    bool m_hasUnexportedChanges = false;

    std::vector<Snapshot> m_snapshots{Snapshot{QUuid::createUuid(), {}}};
    std::size_t m_index = 0;
    QSet<QUuid> m_exported;
    // The current image is m_plan applied to m_original; both are absent together.
    std::optional<QImage> m_original;
    ImageEditPlan m_plan;
    Generation m_generation;
    Generation m_sampleRequest;
    qint64 m_maxExportBytes;
    // Jobs hold it weakly: a job that finds it gone on the queue stops at once.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace vanto
