/*
 * Holds one image being edited and runs its slow pixel work on a serial queue. Edits never touch
 * the original: a history of operation lists is kept, and moving through it replays one list into
 * a plan and publishes a new size and revision. Jobs take copies of the image and the plan, and
 * their results return through the main queue. There they are dropped or reported as cancelled if
 * the session was disposed of or, for samples, tiles and exports, the revision has changed
 * meanwhile.
 */
#include "core/ImageEditor/ImageEditorSession.h"

#include "base/MainQueue.h"
#include "base/PublishedProperty.h"
#include "base/SerialQueue.h"
#include "core/ImageEditor/ImageEditorPixels.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {

// The limits that setZoom() keeps to; setZoomDirectly() does not apply them.
constexpr double minimumZoom = 0.01;
constexpr double maximumZoom = 32;
// Odd, so the sampled pixel can sit in the middle with 9 / 2 = 4 pixels on either side.
constexpr int magnifierSide = 9;

int pixelIndex(double coordinate, int extent)
{
    // NaN passes through clamp and has no defined conversion to int, so it becomes 0 first. With
    // an extent of 100, 12.7 gives 12, -3 gives 0 and 250 gives 99. The extent must be at least 1,
    // or the clamp bounds would be reversed.
    const double whole = std::isnan(coordinate) ? 0.0 : std::floor(coordinate);
    return int(std::clamp(whole, 0.0, double(extent - 1)));
}

} // namespace

ImageEditorSession::ImageEditorSession(QByteArray data, qint64 maxExportBytes, QObject *parent)
    : QObject(parent)
    , m_maxExportBytes(maxExportBytes)
    , m_queue(std::make_unique<SerialQueue>("com.nimbra.core.image-editor"))
{
    load(std::move(data));
}

ImageEditorSession::~ImageEditorSession()
{
    // Released before the queue, so that jobs still waiting find the token expired and skip their
    // pixel work.
    m_alive.reset();
    m_queue.reset();
}

void ImageEditorSession::load(QByteArray data)
{
    const auto generation = m_generation.current();
    // The worker looks only at the weak token. The QPointer is tested on the main thread alone,
    // because the session could be destroyed between a test and a use elsewhere.
    m_queue->async([data = std::move(data), alive = std::weak_ptr<int>(m_alive),
                    self = QPointer<ImageEditorSession>(this), generation] {
        if (alive.expired())
            return;
        auto image = ImageEditorPixels::decode(data);
        MainQueue::async([self, generation, image = std::move(image)]() mutable {
            if (self && self->m_generation.isCurrent(generation))
                self->takeLoaded(std::move(image));
        });
    });
}

// Ends loading either way. On failure m_original stays empty, which is what makes the editing
// calls return early. On success the image, plan and sizes are in place before the revision is
// published, so whoever reacts to the new revision finds them ready.
void ImageEditorSession::takeLoaded(std::optional<QImage> image)
{
    setPublished(*this, m_isLoading, false, &ImageEditorSession::isLoadingChanged);
    if (!image) {
        setPublished(*this, m_failure, ImageEditorFailure::invalidImage, &ImageEditorSession::failureChanged);
        return;
    }
    m_plan = ImageEditPlan(image->size());
    // Taken before the image is moved away below.
    const QSizeF size(image->size());
    m_original = std::move(image);
    setPublished(*this, m_originalSize, size, &ImageEditorSession::originalSizeChanged);
    setPublished(*this, m_size, size, &ImageEditorSession::sizeChanged);
    setPublished(*this, m_revision, m_snapshots.front().id, &ImageEditorSession::revisionChanged);
}

void ImageEditorSession::setSelection(const std::optional<QRectF> &selection)
{
    setPublished(*this, m_selection, selection, &ImageEditorSession::selectionChanged);
}

void ImageEditorSession::setTool(ImageEditorTool tool)
{
    setPublished(*this, m_tool, tool, &ImageEditorSession::toolChanged);
}

void ImageEditorSession::setCropRatio(ImageCropRatio ratio)
{
    setPublished(*this, m_cropRatio, ratio, &ImageEditorSession::cropRatioChanged);
}

void ImageEditorSession::setZoomDirectly(double zoom)
{
    setPublished(*this, m_zoom, zoom, &ImageEditorSession::zoomChanged);
}

void ImageEditorSession::setFitsWindow(bool fits)
{
    setPublished(*this, m_fitsWindow, fits, &ImageEditorSession::fitsWindowChanged);
}

bool ImageEditorSession::canCrop() const
{
    // Signs are ignored, so a selection dragged to -5 by 3 counts, while one of 0.5 by 40 does
    // not.
    return m_selection && std::abs(m_selection->width()) >= 1 && std::abs(m_selection->height()) >= 1;
}

std::vector<ImageEditOperation> ImageEditorSession::currentOperations() const
{
    // After dispose() the history is empty and the index points at nothing, so the answer is an
    // empty list.
    return m_index < m_snapshots.size() ? m_snapshots[m_index].operations : std::vector<ImageEditOperation>{};
}

void ImageEditorSession::setZoom(double zoom)
{
    // Clamping would let NaN through.
    if (!std::isfinite(zoom))
        return;
    setFitsWindow(false);
    setZoomDirectly(std::clamp(zoom, minimumZoom, maximumZoom));
}

void ImageEditorSession::fit()
{
    // Leaves the zoom value as it was; only the mode changes.
    setFitsWindow(true);
}

void ImageEditorSession::samplePixel(const QPointF &point)
{
    // Hovering must not replace a pinned sample. lockPixel() calls requestSample() directly and so
    // gets past this test.
    if (!m_isSampleLocked)
        requestSample(point);
}

void ImageEditorSession::lockPixel(const QPointF &point)
{
    if (!m_original)
        return;
    setPublished(*this, m_isSampleLocked, true, &ImageEditorSession::isSampleLockedChanged);
    // The last hover colour is cleared, so it cannot pass for the pinned one while the queue is
    // still working.
    setPublished(*this, m_sample, std::nullopt, &ImageEditorSession::sampleChanged);
    requestSample(point);
}

void ImageEditorSession::unlockSample()
{
    // Advancing without a new request makes any answer still under way out of date. Otherwise it
    // would bring back the sample cleared below.
    m_sampleRequest.advance();
    setPublished(*this, m_isSampleLocked, false, &ImageEditorSession::isSampleLockedChanged);
    setPublished(*this, m_sample, std::nullopt, &ImageEditorSession::sampleChanged);
}

void ImageEditorSession::apply(const ImageEditOperation &operation)
{
    if (!m_original || m_snapshots.empty())
        return;
    // A crop that covers no pixel is ignored, so the history never gains an empty image this way.
    if (operation.kind == ImageEditOperation::Kind::crop && imagePixelRect(operation.rect, m_size).isEmpty())
        return;
    m_snapshots.resize(m_index + 1); // an edit after undo drops what redo could still reach
    // Each snapshot holds the full list of operations from the original, not just the last step,
    // so undo and redo need only move the index. With four snapshots and the index at 1, the last
    // two are dropped and the new one lands at index 2.
    Snapshot next{QUuid::createUuid(), m_snapshots[m_index].operations};
    next.operations.push_back(operation);
    m_snapshots.push_back(std::move(next));
    ++m_index;
    rebuild();
}

void ImageEditorSession::applyCrop()
{
    if (!m_selection)
        return;
    // Rounded to whole pixels here, so the recorded operation holds the exact rectangle that is
    // kept.
    const QRect kept = imagePixelRect(*m_selection, m_size);
    if (kept.isEmpty())
        return;
    apply(ImageEditOperation::crop(QRectF(kept)));
}

void ImageEditorSession::undo()
{
    if (!m_original || m_index == 0)
        return;
    --m_index;
    rebuild();
}

void ImageEditorSession::redo()
{
    if (!m_original || m_index + 1 >= m_snapshots.size())
        return;
    ++m_index;
    rebuild();
}

void ImageEditorSession::reset()
{
    if (!m_original || m_snapshots.empty())
        return;
    // Later snapshots stay in place, so redo can still reach them until the next edit.
    m_index = 0;
    rebuild();
}

void ImageEditorSession::markExported(const QUuid &revision)
{
    // Stored by revision rather than as one flag: undo and redo return to the same ids, so a state
    // exported earlier is still known when it comes back.
    m_exported.insert(revision);
    updateUnexported();
}

// Makes the snapshot at m_index current, and must follow each change of the index. Only the plan
// is recomputed, always from the original's size; no pixels are made here. The size goes out
// before the revision, as in takeLoaded(). The selection and the sample refer to the previous
// picture and are dropped.
void ImageEditorSession::rebuild()
{
    if (!m_original || m_snapshots.empty())
        return;
    const Snapshot &snapshot = m_snapshots[m_index];
    m_plan = ImageEditPlan::replay(m_original->size(), snapshot.operations);
    setPublished(*this, m_size, QSizeF(m_plan.size()), &ImageEditorSession::sizeChanged);
    setPublished(*this, m_revision, snapshot.id, &ImageEditorSession::revisionChanged);
    setPublished(*this, m_selection, std::nullopt, &ImageEditorSession::selectionChanged);
    unlockSample();
    // Must come after the revision is set, since it looks that id up among the exported ones.
    updateUnexported();
}

void ImageEditorSession::updateUnexported()
{
    // The unedited image at index 0 never counts as unexported. After an edit and its export, undo
    // followed by redo still reports nothing unexported.
    const bool unexported = !m_snapshots.empty() && m_index != 0 && !m_exported.contains(m_revision);
    setPublished(*this, m_hasUnexportedChanges, unexported, &ImageEditorSession::hasUnexportedChangesChanged);
}

void ImageEditorSession::requestSample(const QPointF &point)
{
    if (!m_original)
        return;
    const int width = int(m_size.width());
    const int height = int(m_size.height());
    if (width <= 0 || height <= 0)
        return;
    const QPoint pixel(pixelIndex(point.x(), width), pixelIndex(point.y(), height));
    // The block starts four pixels before the sampled one but not below 0, then is cut to the
    // image. In a 100 by 80 image, pixel (2, 50) gives columns 0 to 8 and rows 46 to 54, so the
    // pixel is off centre. Pixel (98, 50) gives columns 94 to 99, only six wide. The region is
    // published with the sample so that the marker can be placed.
    const QRect region = QRect(std::max(pixel.x() - magnifierSide / 2, 0), std::max(pixel.y() - magnifierSide / 2, 0),
                               magnifierSide, magnifierSide)
                             .intersected(QRect(0, 0, width, height));
    // Each request replaces the one before it, so of several hover samples in flight only the
    // newest is published.
    const auto request = m_sampleRequest.advance();
    const auto generation = m_generation.current();
    // QImage shares its data, so the captured copy is cheap, and it keeps the pixels alive even if
    // the session drops the original.
    m_queue->async([original = *m_original, plan = m_plan, pixel, region, request, generation,
                    revision = m_revision, alive = std::weak_ptr<int>(m_alive),
                    self = QPointer<ImageEditorSession>(this)] {
        if (alive.expired())
            return;
        auto result = ImageEditorPixels::sample(original, plan, pixel, region);
        if (!result)
            return;
        MainQueue::async([self, request, generation, revision, pixel, region, result = std::move(*result)] {
            // The generation changes on dispose(), the revision with an edit, and the request with
            // a newer sample or an unlock. Any one of them makes this answer stale.
            if (!self || !self->m_generation.isCurrent(generation) || self->m_revision != revision
                || !self->m_sampleRequest.isCurrent(request))
                return;
            setPublished(*self, self->m_sample,
                         ImagePixelSample{QPointF(pixel), result.color, result.magnifier, QRectF(region)},
                         &ImageEditorSession::sampleChanged);
        });
    });
}

void ImageEditorSession::renderRegion(const QRectF &region, double scale, std::function<void(QImage)> completion)
{
    if (!completion)
        return;
    // Without an image or any pixels the completion runs at once, inside this call; otherwise it
    // comes later from the main queue. Callers have to cope with both.
    if (!m_original) {
        completion({});
        return;
    }
    const QRect pixels = imagePixelRect(region, m_size);
    if (pixels.isEmpty()) {
        completion({});
        return;
    }
    const auto generation = m_generation.current();
    m_queue->async([original = *m_original, plan = m_plan, pixels, scale, generation, revision = m_revision,
                    alive = std::weak_ptr<int>(m_alive), self = QPointer<ImageEditorSession>(this),
                    completion = std::move(completion)]() mutable {
        if (alive.expired()) {
            // Nothing is rendered, but the caller still hears back.
            MainQueue::async([completion = std::move(completion)] { completion({}); });
            return;
        }
        QImage image = ImageEditorPixels::render(original, plan, pixels, std::min(scale, 1.0));
        MainQueue::async([self, generation, revision, image = std::move(image), completion = std::move(completion)] {
            // A tile of an earlier revision is handed over as a null image, so the caller learns
            // that its request is over without being given old pixels.
            const bool current = self && self->m_generation.isCurrent(generation) && self->m_revision == revision;
            completion(current ? image : QImage());
        });
    });
}

void ImageEditorSession::exportImage(bool selectionOnly, std::function<void(ExportResult)> completion)
{
    if (!completion)
        return;
    // Holds the completion by reference, so it may be used only before the completion is moved
    // into the job below.
    const auto fail = [&completion](ImageEditorFailure failure) { completion(ExportResult::failure(failure)); };
    if (!m_original)
        return fail(ImageEditorFailure::invalidImage);
    QRect pixels(QPoint(0, 0), m_size.toSize());
    if (selectionOnly) {
        if (!m_selection)
            return fail(ImageEditorFailure::invalidImage);
        pixels = imagePixelRect(*m_selection, m_size);
    }
    if (pixels.isEmpty())
        return fail(ImageEditorFailure::invalidImage);
    // Checked from the size alone, before any pixel is made.
    if (double(m_maxExportBytes) < double(pixels.height()) * double(pixels.width()) * 8.0)
        return fail(ImageEditorFailure::exportTooLarge);

    const auto generation = m_generation.current();
    m_queue->async([original = *m_original, plan = m_plan, pixels, generation, revision = m_revision,
                    alive = std::weak_ptr<int>(m_alive), self = QPointer<ImageEditorSession>(this),
                    completion = std::move(completion)]() mutable {
        if (alive.expired()) {
            MainQueue::async(
                [completion = std::move(completion)] { completion(ExportResult::failure(ImageEditorFailure::cancelled)); });
            return;
        }
        auto encoded = ImageEditorPixels::encode(original, plan, pixels);
        auto result = encoded ? ExportResult::success(ImageEditorOutput{std::move(encoded->png), std::move(encoded->tiff),
                                                                        QSizeF(pixels.size()), revision})
                              : ExportResult::failure(ImageEditorFailure::renderFailed);
        MainQueue::async([self, generation, revision, result = std::move(result), completion = std::move(completion)] {
            // An edit made during encoding turns even a finished file into a cancelled result, so
            // success always belongs to the revision that is current when it is reported.
            const bool current = self && self->m_generation.isCurrent(generation) && self->m_revision == revision;
            completion(current ? result : ExportResult::failure(ImageEditorFailure::cancelled));
        });
    });
}

void ImageEditorSession::dispose()
{
    // Comes first, so a load or job still running can no longer deliver its result. Dropping the
    // original then makes edits, samples and tiles return early.
    m_generation.advance();
    unlockSample();
    m_original.reset();
    m_plan = ImageEditPlan();
    setPublished(*this, m_selection, std::nullopt, &ImageEditorSession::selectionChanged);
    setPublished(*this, m_sample, std::nullopt, &ImageEditorSession::sampleChanged);
    // A fresh id, matching no snapshot, tells listeners that the earlier content is gone.
    setPublished(*this, m_revision, QUuid::createUuid(), &ImageEditorSession::revisionChanged);
    setPublished(*this, m_size, QSizeF(0, 0), &ImageEditorSession::sizeChanged);
    setPublished(*this, m_originalSize, QSizeF(0, 0), &ImageEditorSession::originalSizeChanged);
    setPublished(*this, m_isLoading, false, &ImageEditorSession::isLoadingChanged);
    setPublished(*this, m_hasUnexportedChanges, false, &ImageEditorSession::hasUnexportedChangesChanged);
    m_snapshots.clear();
    m_exported.clear();
}

} // namespace vanto
