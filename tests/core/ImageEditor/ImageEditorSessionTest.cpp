/*
 * Drives an editing session through loading, history, cropping, zoom, sampling, rendering, export
 * and disposal. Loading, rendering, sampling and exporting work in two steps: a job runs on the
 * session's queue, then its result is delivered as a posted event on the test's thread. Until the
 * tests pump those events nothing arrives, which lets them change the session in between and see
 * what becomes of a late result. Late renders and exports are still answered, with a null image or
 * a cancelled failure, while late samples and loads are dropped. Requests that can be refused at
 * once are answered before the call returns.
 */
#include "base/SerialQueue.h"
#include "core/ImageEditor/ImageEditorSession.h"
#include "tests/core/ImageEditor/ImageEditorFixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace vanto;
using Op = ImageEditOperation;

namespace {

// Ample for these images: at 8 bytes a pixel, 1000 x 800 needs 6.4 million bytes. Only the budget
// test passes a smaller value.
constexpr qint64 windowBudget = 536870912;

// Lets every queued job finish and delivers what they sent to the main queue.
void settle(ImageEditorSession &session)
{
    // The empty job waits behind those already queued, so their results have been posted by the
    // time the next line delivers them. In the other order the results would stay undelivered.
    session.queue().sync([] {});
    QCoreApplication::sendPostedEvents();
}

// Returns a session whose image has already arrived. The image travels as PNG, which is lossless,
// so tests may compare pixels exactly with the fixture.
std::unique_ptr<ImageEditorSession> loadedSession(const QImage &image, qint64 budget = windowBudget)
{
    auto session = std::make_unique<ImageEditorSession>(test::encoded(image), budget);
    settle(*session);
    return session;
}

// Counts the calls as well as keeping the last result, so that an export answered twice, or not at
// all, shows up.
struct ExportAnswer {
    int calls = 0;
    std::optional<ImageEditorSession::ExportResult> result;
};

// The callback holds a reference, so the answer must outlive the export, including one answered
// after the session is destroyed.
std::function<void(ImageEditorSession::ExportResult)> recorder(ExportAnswer &answer)
{
    return [&answer](ImageEditorSession::ExportResult result) {
        ++answer.calls;
        answer.result = std::move(result);
    };
}

// Gives nothing both when no answer has come and when the export succeeded, so comparing with a
// particular failure fails in either case.
std::optional<ImageEditorFailure> failureOf(const ExportAnswer &answer)
{
    if (!answer.result || answer.result->hasValue())
        return std::nullopt;
    return answer.result->error();
}

} // namespace

TEST(ImageEditorSession, StartsLoadingWithTheDefaults)
{
    ImageEditorSession session(test::encoded(test::coloredImage(4, 4)), windowBudget);
    // The load cannot be delivered before settle runs, so this state is certain however fast the
    // decoding is.
    EXPECT_TRUE(session.isLoading());
    EXPECT_EQ(session.tool(), ImageEditorTool::pan);
    EXPECT_EQ(session.cropRatio(), ImageCropRatio::free);
    EXPECT_EQ(session.zoom(), 1.0);
    EXPECT_TRUE(session.fitsWindow());
    EXPECT_FALSE(session.canUndo());
    EXPECT_FALSE(session.canRedo());
    EXPECT_FALSE(session.hasUnexportedChanges());
    session.apply(Op::rotateClockwise()); // not loaded yet: ignored
    settle(session);
    EXPECT_FALSE(session.isLoading());
    // The original is itself a history entry, hence 1. Had the early rotation been kept, the count
    // would be 2.
    EXPECT_EQ(session.historyCount(), 1u);
    EXPECT_EQ(session.size(), QSizeF(4, 4));
}

TEST(ImageEditorSession, DataThatIsNoUsableImageFails)
{
    // One input is no image at all, the other has a valid header but an impossible size. Both end
    // in the same failure.
    for (const QByteArray &data : {QByteArray("no image here"), test::lyingPng(60000, 60000)}) {
        ImageEditorSession session(data, windowBudget);
        settle(session);
        EXPECT_FALSE(session.isLoading());
        EXPECT_EQ(session.failure(), ImageEditorFailure::invalidImage);
        EXPECT_EQ(session.size(), QSizeF(0, 0));
        session.apply(Op::rotateClockwise());
        EXPECT_EQ(session.historyCount(), 1u);
        ExportAnswer answer;
        session.exportImage(false, recorder(answer));
        // Read without settling: with no image to export, the refusal comes during the call.
        EXPECT_EQ(failureOf(answer), ImageEditorFailure::invalidImage);
    }
}

TEST(ImageEditorSession, RecordedOrientationLoadsUpright)
{
    ImageEditorSession session(test::jpegTurnedClockwise(test::coloredImage(40, 20)), windowBudget);
    settle(session);
    // The stored 40 x 20 is turned while loading, so even the original size is the upright one and
    // the turn is no edit in the history.
    EXPECT_EQ(session.originalSize(), QSizeF(20, 40));
    EXPECT_EQ(session.size(), QSizeF(20, 40));
}

TEST(ImageEditorSession, EditsTurnAndCropTheCurrentImage)
{
    auto session = loadedSession(test::coloredImage(400, 300));
    const QUuid original = session->revision();
    session->apply(Op::rotateClockwise());
    EXPECT_EQ(session->size(), QSizeF(300, 400));
    session->undo();
    // Undo returns to the identifier the state had before and does not make a new one. Recognising
    // an exported state after an undo depends on this.
    EXPECT_EQ(session->revision(), original);

    session->apply(Op::flipHorizontal());
    session->apply(Op::flipHorizontal());
    EXPECT_EQ(session->size(), QSizeF(400, 300));
    // Two flips cancel out in the picture but remain two edits, so the revision differs from the
    // original's.
    EXPECT_NE(session->revision(), original);

    const std::size_t before = session->historyCount();
    // The first rectangle lies wholly outside the 400 x 300 image, the others have no width or no
    // height. None of them may leave a history entry.
    for (const QRectF &empty : {QRectF(500, 0, 10, 10), QRectF(0, 0, 0, 10), QRectF(0, 0, 10, 0)})
        session->apply(Op::crop(empty));
    EXPECT_EQ(session->historyCount(), before);

    // Only 0 to 40 on each axis lies inside the image, hence 40 x 40, yet the operation is
    // recorded with the rectangle as given.
    session->apply(Op::crop(QRectF(-10, -10, 50, 50)));
    EXPECT_EQ(session->size(), QSizeF(40, 40));
    EXPECT_EQ(session->currentOperations().back(), Op::crop(QRectF(-10, -10, 50, 50)));

    session->reset();
    // The selection grows to whole pixels: 10.4 to 109.6 becomes 10 to 110, and 20.6 to 70.7
    // becomes 20 to 71, giving 100 x 51.
    session->setSelection(QRectF(10.4, 20.6, 99.2, 50.1));
    EXPECT_TRUE(session->canCrop());
    session->applyCrop();
    EXPECT_EQ(session->currentOperations().back(), Op::crop(QRectF(10, 20, 100, 51)));
    EXPECT_EQ(session->size(), QSizeF(100, 51));
    EXPECT_FALSE(session->selection());

    // Unlike a crop passed to apply, a selection is clipped before it is recorded: -5 to 25
    // becomes 0 to 25 on both axes.
    session->setSelection(QRectF(-5, -5, 30, 30));
    EXPECT_TRUE(session->canCrop());
    session->applyCrop();
    EXPECT_EQ(session->currentOperations().back(), Op::crop(QRectF(0, 0, 25, 25)));
    // Half a pixel of width is too little to crop, although rounding outwards would make it one.
    session->setSelection(QRectF(0, 0, 0.5, 30));
    EXPECT_FALSE(session->canCrop());
}

TEST(ImageEditorSession, UndoRedoResetAndTheRedoTail)
{
    auto session = loadedSession(test::coloredImage(40, 30));
    session->apply(Op::rotateClockwise());
    const QUuid first = session->revision();
    session->apply(Op::flipVertical());
    session->apply(Op::flipHorizontal());

    // Reset moves back to the original but keeps the later entries, so redo can walk through them
    // again.
    session->reset();
    EXPECT_EQ(session->historyIndex(), 0u);
    EXPECT_FALSE(session->hasUnexportedChanges());
    EXPECT_TRUE(session->canRedo());
    session->redo();
    EXPECT_EQ(session->revision(), first);
    EXPECT_EQ(session->size(), QSizeF(30, 40));

    // The two redos reach the last entry and the two undos return to the first rotation. The new
    // edit then replaces both flips, leaving the original and two edits, 3 entries.
    session->redo();
    session->redo();
    session->undo();
    session->undo();
    session->apply(Op::rotateCounterclockwise());
    EXPECT_EQ(session->historyCount(), 3u);
    EXPECT_EQ(session->currentOperations(), (std::vector<Op>{Op::rotateClockwise(), Op::rotateCounterclockwise()}));
    EXPECT_FALSE(session->canRedo());

    // reset at the original replays: selection gone, revision published again.
    session->reset();
    session->setSelection(QRectF(1, 1, 5, 5));
    // Created after the earlier reset, so that only the signal of the second one is counted.
    QSignalSpy revisions(session.get(), &ImageEditorSession::revisionChanged);
    session->reset();
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_FALSE(session->selection());
    session->undo(); // nothing at all
    EXPECT_EQ(revisions.count(), 1);
}

TEST(ImageEditorSession, ZoomIsClampedAndNotANumberIgnored)
{
    auto session = loadedSession(test::coloredImage(4, 4));
    struct Case {
        double requested;
        double expected;
    };
    for (const Case &c : {Case{0.001, 0.01}, Case{100, 32}, Case{0.01, 0.01}, Case{32, 32}, Case{2.5, 2.5}}) {
        // Fitting again before each case shows that setZoom itself ends the fit, even when the
        // value had to be clamped to 0.01 or 32.
        session->fit();
        session->setZoom(c.requested);
        EXPECT_EQ(session->zoom(), c.expected) << c.requested;
        EXPECT_FALSE(session->fitsWindow());
    }
    session->fit();
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        session->setZoom(bad);
        // 2.5 is left over from the last case above: fit does not touch the stored zoom, and a
        // refused value changes neither the zoom nor the fit.
        EXPECT_EQ(session->zoom(), 2.5);
        EXPECT_TRUE(session->fitsWindow());
    }
}

TEST(ImageEditorSession, UnexportedChangesFollowTheExportedRevisions)
{
    auto session = loadedSession(test::coloredImage(40, 30));
    session->markExported(session->revision()); // the original state never counts
    EXPECT_FALSE(session->hasUnexportedChanges());
    session->apply(Op::rotateClockwise());
    EXPECT_TRUE(session->hasUnexportedChanges());
    const QUuid exported = session->revision();
    session->markExported(exported);
    EXPECT_FALSE(session->hasUnexportedChanges());
    session->apply(Op::flipVertical());
    EXPECT_TRUE(session->hasUnexportedChanges());
    // Marking an older revision must not clear the flag for the flip made since.
    session->markExported(exported); // no longer current
    EXPECT_TRUE(session->hasUnexportedChanges());
    session->undo();
    // The undo leads back to the revision that was exported, so nothing is unexported any more.
    EXPECT_FALSE(session->hasUnexportedChanges());
}

TEST(ImageEditorSession, RegionRendersAndStaleRenders)
{
    auto session = loadedSession(test::coloredImage(1000, 800));
    std::optional<QImage> received;
    const auto keep = [&received](QImage image) { received = image; };

    // The region starts beyond the right edge at 1000, so there is nothing to render and no job is
    // needed.
    session->renderRegion(QRectF(2000, 0, 10, 10), 1, keep);
    ASSERT_TRUE(received); // before the call returns
    EXPECT_TRUE(received->isNull());

    for (auto [scale, expected] : {std::pair{0.25, QSize(250, 200)}, std::pair{2.0, QSize(1000, 800)}}) {
        received.reset();
        session->renderRegion(QRectF(0, 0, 1000, 800), scale, keep);
        // A real render is never answered during the call, only once its event is delivered.
        EXPECT_FALSE(received);
        settle(*session);
        ASSERT_TRUE(received);
        EXPECT_EQ(received->size(), expected) << scale;
    }

    received.reset();
    session->renderRegion(QRectF(0, 0, 100, 100), 1, keep);
    // The edit comes before delivery, so the finished pixels would show the old state. The caller
    // still gets its answer, but a null image.
    session->apply(Op::flipHorizontal());
    settle(*session);
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->isNull());

    // A session that is gone still answers, with nothing.
    received.reset();
    session->renderRegion(QRectF(0, 0, 100, 100), 1, keep);
    // This is the pointer's reset, which destroys the session, not the session's own reset. No
    // queue is left to settle, so the answer has to be among the posted events already.
    session.reset();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->isNull());
}

TEST(ImageEditorSession, SamplePointsAndRegions)
{
    auto session = loadedSession(test::coloredImage(100, 80));
    struct Case {
        QPointF at;
        QPointF point;
        QRectF region;
    };
    // Points are rounded down and clamped to the last pixel, 99 and 79; not-a-number becomes 0.
    // The region reaches 4 pixels each way, so 50, 10 starts at 46, 6. At the left and top it
    // starts at 0 and keeps its 9 pixels, while at the right and bottom it is cut: 95 to 100
    // leaves 5.
    const Case cases[] = {
        {QPointF(50.7, 10.2), QPointF(50, 10), QRectF(46, 6, 9, 9)},
        {QPointF(2, 3), QPointF(2, 3), QRectF(0, 0, 9, 9)},
        {QPointF(99.5, 79.9), QPointF(99, 79), QRectF(95, 75, 5, 5)},
        {QPointF(-3, 200), QPointF(0, 79), QRectF(0, 75, 9, 5)},
        {QPointF(std::nan(""), 5), QPointF(0, 5), QRectF(0, 1, 9, 9)},
    };
    const QImage fixture = test::coloredImage(100, 80);
    for (const Case &c : cases) {
        session->samplePixel(c.at);
        settle(*session);
        ASSERT_TRUE(session->sample()) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(session->sample()->point, c.point);
        EXPECT_EQ(session->sample()->region, c.region);
        EXPECT_EQ(session->sample()->magnifier.size(), c.region.size().toSize());
        const QColor expected = fixture.pixelColor(c.point.toPoint());
        EXPECT_NEAR(session->sample()->color.red, expected.redF(), 1.0 / 255);
        EXPECT_NEAR(session->sample()->color.blue, expected.blueF(), 1.0 / 255);
        // The sampled pixel sits at its offset within the region, 4, 4 in the middle of the image
        // but 2, 3 for the point 2, 3, where the region could not start further left or up.
        EXPECT_EQ(session->sample()->magnifier.pixel(c.point.toPoint() - c.region.topLeft().toPoint()),
                  fixture.pixel(c.point.toPoint()));
    }
}

TEST(ImageEditorSession, HalfTransparentRedSamplesStraight)
{
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0, 128));
    auto session = loadedSession(red);
    session->samplePixel(QPointF(1, 1));
    settle(*session);
    ASSERT_TRUE(session->sample());
    const PreviewColor c = session->sample()->color;
    // With premultiplied channels red would come out near 0.5, since alpha is 128 of 255.
    EXPECT_NEAR(c.red, 1, 1.0 / 255);
    EXPECT_NEAR(c.green, 0, 1.0 / 255);
    EXPECT_NEAR(c.blue, 0, 1.0 / 255);
    EXPECT_NEAR(c.alpha, 0.5, 1.0 / 255);
    // The sample is the palette's colour value: its notation needs no conversion.
    EXPECT_EQ(c.value(PreviewColorFormat::hex), QStringLiteral("#FF000080"));
}

TEST(ImageEditorSession, StaleSamplesAreDropped)
{
    auto session = loadedSession(test::coloredImage(100, 80));
    QSignalSpy published(session.get(), &ImageEditorSession::sampleChanged);
    session->samplePixel(QPointF(1, 1));
    session->samplePixel(QPointF(7, 8));
    settle(*session);
    // Both requests were pending together and only the later one is published, so a fast-moving
    // pointer does not show outdated samples.
    EXPECT_EQ(published.count(), 1);
    ASSERT_TRUE(session->sample());
    EXPECT_EQ(session->sample()->point, QPointF(7, 8));

    session->lockPixel(QPointF(20, 20));
    EXPECT_FALSE(session->sample()); // cleared at once
    EXPECT_TRUE(session->isSampleLocked());
    session->samplePixel(QPointF(30, 30)); // locked: hovering does not resample
    settle(*session);
    ASSERT_TRUE(session->sample());
    EXPECT_EQ(session->sample()->point, QPointF(20, 20));

    // Unlocking and editing each outdate a pending sample. The plus signs turn the lambdas into
    // plain function pointers, giving both the one type the list needs.
    for (auto staler : {+[](ImageEditorSession &s) { s.unlockSample(); },
                        +[](ImageEditorSession &s) { s.apply(Op::flipVertical()); }}) {
        // The sample is still locked from above, and a locked session would ignore the samplePixel
        // that follows.
        session->unlockSample();
        session->samplePixel(QPointF(5, 5));
        staler(*session);
        settle(*session);
        EXPECT_FALSE(session->sample());
    }
}

TEST(ImageEditorSession, ExportsTheSelectionsInsidePart)
{
    const QImage fixture = test::coloredImage(100, 80);
    auto session = loadedSession(fixture);
    ExportAnswer noSelection;
    session->exportImage(true, recorder(noSelection));
    EXPECT_EQ(failureOf(noSelection), ImageEditorFailure::invalidImage); // before the call returns

    // Of 90 to 120 and 70 to 110 only the part up to 100 and 80 exists, so 10 x 10 pixels are
    // exported.
    session->setSelection(QRectF(90, 70, 30, 40));
    ExportAnswer answer;
    session->exportImage(true, recorder(answer));
    EXPECT_EQ(answer.calls, 0);
    settle(*session);
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.result && answer.result->hasValue());
    const ImageEditorOutput &output = answer.result->value();
    EXPECT_EQ(output.size, QSizeF(10, 10));
    EXPECT_EQ(output.revision, session->revision());
    const QImage png = QImage::fromData(output.png, "png");
    ASSERT_EQ(png.size(), QSize(10, 10));
    // The output starts at 90, 70 of the image, so its pixel 3, 4 must be the fixture's 93, 74.
    EXPECT_EQ(png.pixel(3, 4), fixture.pixel(93, 74));
    ASSERT_TRUE(output.tiff);
    EXPECT_EQ(QImage::fromData(*output.tiff, "tiff").pixel(3, 4), fixture.pixel(93, 74));
}

TEST(ImageEditorSession, BudgetIsCheckedBeforeAnyPixel)
{
    struct Case {
        qint64 budget;
        QRectF selection;
        bool tooLarge;
    };
    // 8 bytes a pixel; equality passes.
    const Case cases[] = {
        {800, QRectF(0, 0, 10, 10), false},
        {799, QRectF(0, 0, 10, 10), true},
        {799, QRectF(0, 0, 10, 9.5), true}, // counted in whole pixels
        {720, QRectF(5, 5, 9.2, 8.5), false}, // 10 x 9 whole pixels
        {719, QRectF(5, 5, 9.2, 8.5), true},
    };
    for (const Case &c : cases) {
        auto session = loadedSession(test::coloredImage(20, 20), c.budget);
        session->setSelection(c.selection);
        ExportAnswer answer;
        session->exportImage(true, recorder(answer));
        // A refusal comes during the call, before any job is queued; an accepted export has not
        // answered until settle.
        if (c.tooLarge) {
            EXPECT_EQ(answer.calls, 1) << c.budget;
            EXPECT_EQ(failureOf(answer), ImageEditorFailure::exportTooLarge) << c.budget;
        } else {
            EXPECT_EQ(answer.calls, 0) << c.budget;
            settle(*session);
            EXPECT_TRUE(answer.result && answer.result->hasValue()) << c.budget;
        }
    }
}

TEST(ImageEditorSession, ExportsMadeStaleAreCancelled)
{
    // The export is outdated once by undoing the edit and once by disposing of the session. Either
    // way the callback must run exactly once, as its caller may be waiting for it.
    for (bool dispose : {false, true}) {
        auto session = loadedSession(test::coloredImage(50, 40));
        session->apply(Op::rotateClockwise());
        ExportAnswer answer;
        session->exportImage(false, recorder(answer));
        if (dispose)
            session->dispose();
        else
            session->undo();
        settle(*session);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(failureOf(answer), ImageEditorFailure::cancelled) << dispose;
    }
    // A session that is gone still answers.
    auto session = loadedSession(test::coloredImage(50, 40));
    ExportAnswer answer;
    session->exportImage(false, recorder(answer));
    session.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(failureOf(answer), ImageEditorFailure::cancelled);
}

TEST(ImageEditorSession, DisposeEndsTheWorkingLife)
{
    auto session = loadedSession(test::coloredImage(50, 40));
    session->apply(Op::rotateClockwise());
    session->apply(Op::flipVertical());
    // Leaves something to redo, and the lines around it add a selection, a zoom and a pending
    // sample, so that the checks after dispose find state that was really cleared.
    session->undo();
    session->setSelection(QRectF(1, 1, 4, 4));
    session->setZoom(3);
    const QUuid before = session->revision();
    session->samplePixel(QPointF(3, 3));
    session->dispose();
    settle(*session);
    EXPECT_FALSE(session->isLoading());
    EXPECT_EQ(session->size(), QSizeF(0, 0));
    EXPECT_EQ(session->originalSize(), QSizeF(0, 0));
    // Disposing gives a new revision, so work started for the earlier one no longer matches.
    EXPECT_NE(session->revision(), before);
    EXPECT_FALSE(session->hasUnexportedChanges());
    EXPECT_FALSE(session->canRedo());
    EXPECT_FALSE(session->selection());
    EXPECT_FALSE(session->sample());
    // The zoom is the one value here that survives.
    EXPECT_EQ(session->zoom(), 3);
    ExportAnswer answer;
    session->exportImage(false, recorder(answer));
    // A disposed session has no image, so it refuses as a failed load does, and during the call.
    EXPECT_EQ(failureOf(answer), ImageEditorFailure::invalidImage);
    std::optional<QImage> rendered;
    session->renderRegion(QRectF(0, 0, 10, 10), 1, [&rendered](QImage image) { rendered = image; });
    ASSERT_TRUE(rendered);
    EXPECT_TRUE(rendered->isNull());
    // Even an unknown revision must not make a disposed session report changes.
    session->markExported(QUuid::createUuid());
    EXPECT_FALSE(session->hasUnexportedChanges());
}

TEST(ImageEditorSession, LoadDroppedAfterDispose)
{
    ImageEditorSession session(test::encoded(test::coloredImage(8, 8)), windowBudget);
    // Disposed before the load is delivered: the decoded image must not bring the session back to
    // life, and dropping it is not reported as a failure.
    session.dispose();
    settle(session);
    EXPECT_EQ(session.size(), QSizeF(0, 0));
    EXPECT_FALSE(session.failure());
}
