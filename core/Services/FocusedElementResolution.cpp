/*
 * Turns the accessibility answers of one element into a screen rectangle or a failure. The order
 * is the caret's own bounds, the edge of a neighbouring character, then the field's frame, and the
 * first candidate that passes the geometry rules wins. Every read goes through guarded(), which
 * checks the shared query context before and after, so a recorded failure or an expired budget
 * ends the remaining steps quickly. Frames needed more than once are cached for the life of the
 * object.
 */
#include "core/Services/FocusedElementResolution.h"

#include "core/Services/FocusedInputGeometryRules.h"
#include "core/Services/FocusedInputQueryContext.h"

#include <cmath>
#include <limits>

namespace vanto {

namespace Rules = FocusedInputGeometryRules;

const QStringList FocusedElementResolution::standardTextRoles = {
    QStringLiteral("AXTextField"), QStringLiteral("AXTextArea"), QStringLiteral("AXComboBox"),
    QStringLiteral("AXTerminal")};

namespace {
constexpr int fieldCandidateCount = 2;
}

FocusedElementResolution::FocusedElementResolution(FocusedInputReader reader, FocusedInputDesktop desktop,
                                                   FocusedInputQueryContext &context)
    : m_reader(std::move(reader))
    , m_desktop(std::move(desktop))
    , m_context(context)
{
}

// A failure already in the context is left as it is; only a context that has stopped being live
// without one is recorded as timed out. Call it after anything that may have read from the
// element, since reads take time.
bool FocusedElementResolution::checkpoint()
{
    if (m_context.failure())
        return false;
    if (!m_context.isLive()) {
        m_context.record(FocusedInputFailure::timedOut);
        return false;
    }
    return true;
}

// Names the step, announces the remaining time to the reader, then reads. The second check is
// there because willRead() may itself use up time, and the third drops a value that arrived too
// late. An empty result therefore means either "no such value" or "stop", and callers tell the two
// apart with checkpoint() or unavailable(). A read function that is not set counts as no value.
template<typename T>
std::optional<T> FocusedElementResolution::guarded(const char *step, const std::function<std::optional<T>()> &read)
{
    m_context.setStep(step);
    if (!checkpoint() || !read)
        return std::nullopt;
    m_reader.willRead(std::max(0.0, m_context.remaining()));
    if (!checkpoint())
        return std::nullopt;
    auto value = read();
    if (!checkpoint())
        return std::nullopt;
    return value;
}

// The fallback is used only while the context is live and has no recorded failure. Otherwise the
// recorded failure, or a timeout, is the real reason for the missing value and takes precedence.
FocusedInputOutcome FocusedElementResolution::unavailable(FocusedInputFailure fallback)
{
    if (auto failure = m_context.failure())
        return FocusedInputOutcome::unavailable(*failure);
    if (m_context.isLive())
        return FocusedInputOutcome::unavailable(fallback);
    m_context.record(FocusedInputFailure::timedOut);
    return FocusedInputOutcome::unavailable(FocusedInputFailure::timedOut);
}

FocusedInputOutcome FocusedElementResolution::outcome()
{
    const auto role = guarded<QString>("role", m_reader.role);
    // Whatever its geometry, the paste needs to know a terminal.
    return located(role).withFocusedTerminal(role == QLatin1String("AXTerminal"));
}

// The caret is tried before the role is judged, so an element with an unknown role is still
// located if it reports a plausible caret. The editable flag is read only when there is no caret
// and the role is not a standard text role.
FocusedInputOutcome FocusedElementResolution::located(const std::optional<QString> &role)
{
    if (m_context.failure() || !checkpoint())
        return unavailable(FocusedInputFailure::timedOut);
    if (auto caret = caretOutcome())
        return *caret;
    if (!checkpoint())
        return unavailable(FocusedInputFailure::timedOut);
    std::optional<FocusedInputOutcome> field;
    if (role && standardTextRoles.contains(*role)) {
        field = fieldOutcome(true);
    } else {
        const auto editable = guarded<bool>("editable flag", m_reader.isEditable);
        if (!editable || !*editable)
            return unavailable(FocusedInputFailure::unsupportedElement);
        field = fieldOutcome(false);
    }
    if (field)
        return *field;
    m_context.setStep("geometry rules");
    return unavailable(FocusedInputFailure::noUsableGeometry);
}

std::optional<FocusedInputOutcome> FocusedElementResolution::caretOutcome()
{
    const auto range = guarded<AccessibilityTextRange>("selected range", m_reader.selectedRange);
    // A selection of one or more characters has no single insertion point, so it yields no caret
    // and the field is used instead.
    if (!range || range->location < 0 || range->length != 0)
        return std::nullopt;
    auto boundsOf = [this](AccessibilityTextRange r) {
        return guarded<QRectF>(r.length == 0 ? "caret bounds" : "character bounds", [this, r] {
            return m_reader.boundsForRange ? m_reader.boundsForRange(r) : std::nullopt;
        });
    };
    if (auto caret = caretCandidate(boundsOf({range->location, 0}), FocusedInputSource::caret))
        return caret;
    // The range of one character starting here would end beyond the largest qint64.
    if (range->location == std::numeric_limits<qint64>::max())
        return std::nullopt;
    // With the insertion point at 5, character 5 supplies its left edge; if that is missing or
    // implausible, character 4 supplies its right edge. At 0 there is no character before.
    if (const auto after = boundsOf({range->location, 1})) {
        if (auto caret = characterCandidate(*after, false))
            return caret;
    }
    if (range->location == 0)
        return std::nullopt;
    if (const auto before = boundsOf({range->location - 1, 1}))
        return characterCandidate(*before, true);
    return std::nullopt;
}

std::optional<FocusedInputOutcome> FocusedElementResolution::caretCandidate(const std::optional<QRectF> &rect,
                                                                            FocusedInputSource source)
{
    if (!checkpoint() || !rect)
        return std::nullopt;
    if (!Rules::isPlausibleCaret(*rect, containers()))
        return std::nullopt;
    // containers() may just have read frames from the element, so the budget is checked again
    // before going on.
    if (!checkpoint())
        return std::nullopt;
    const auto onScreen = Rules::screenRect(*rect, source, m_desktop);
    if (!onScreen)
        return std::nullopt;
    return FocusedInputOutcome::located({*onScreen, source});
}

// The whole character box has to be plausible before it is narrowed to a zero-width edge, which
// caretCandidate() then tests again. A box at x 100 with width 8 gives a caret at 108 when
// trailing, at 100 otherwise.
std::optional<FocusedInputOutcome> FocusedElementResolution::characterCandidate(const QRectF &bounds, bool trailing)
{
    if (!checkpoint())
        return std::nullopt;
    if (!Rules::isPlausibleCaret(bounds, containers()))
        return std::nullopt;
    if (!checkpoint())
        return std::nullopt;
    const double x = trailing ? bounds.x() + bounds.width() : bounds.x();
    return caretCandidate(QRectF(x, bounds.y(), 0, bounds.height()), FocusedInputSource::character);
}

// Index 0 takes the frame from a single read; index 1 builds it from position and size, and both
// of these must be present.
std::optional<QRectF> FocusedElementResolution::fieldCandidate(int index)
{
    std::optional<QRectF> candidate;
    if (index == 0) {
        candidate = guarded<QRectF>("field frame", m_reader.frame);
    } else if (const auto position = guarded<QPointF>("field position", m_reader.position)) {
        if (const auto size = guarded<QSizeF>("field size", m_reader.size))
            candidate = QRectF(*position, *size);
    }
    if (candidate && !Rules::isUsableField(*candidate))
        return std::nullopt;
    return candidate;
}

// Lists the rectangles a caret has to lie in; an empty list sets no limit. The field frame counts
// only if part of it is on a screen.
QList<QRectF> FocusedElementResolution::containers()
{
    // The outer optional says whether the frame was looked up, the inner one whether it was found.
    // A failed lookup is thus remembered too and not repeated for each caret candidate.
    if (!m_cachedFieldFrame) {
        std::optional<QRectF> field;
        for (int i = 0; i < fieldCandidateCount && !field; ++i) {
            const auto candidate = fieldCandidate(i);
            if (candidate && Rules::screenRect(*candidate, FocusedInputSource::textField, m_desktop))
                field = candidate;
        }
        m_cachedFieldFrame = field;
    }
    QList<QRectF> list;
    if (*m_cachedFieldFrame)
        list.append(**m_cachedFieldFrame);
    if (const auto visible = visibleFrame())
        list.append(*visible);
    return list;
}

std::optional<QRectF> FocusedElementResolution::visibleFrame()
{
    if (!m_cachedVisibleFrame) {
        auto visible = guarded<QRectF>("visible frame", m_reader.visibleFrame);
        // A frame with non-finite or negative values is treated as if none had been reported, so
        // it neither limits carets nor clips the field. A zero size is kept.
        if (visible
            && !(std::isfinite(visible->x()) && std::isfinite(visible->y()) && std::isfinite(visible->width())
                 && std::isfinite(visible->height()) && visible->width() >= 0 && visible->height() >= 0))
            visible.reset();
        m_cachedVisibleFrame = visible;
    }
    return *m_cachedVisibleFrame;
}

std::optional<FocusedInputOutcome> FocusedElementResolution::fieldOutcome(bool isStandard)
{
    for (int i = 0; i < fieldCandidateCount; ++i) {
        const auto candidate = fieldCandidate(i);
        if (!candidate || !checkpoint())
            continue;
        const auto clipped = Rules::clip(*candidate, visibleFrame());
        if (!clipped || !checkpoint())
            continue;
        const auto onScreen = Rules::screenRect(*clipped, FocusedInputSource::textField, m_desktop);
        if (!onScreen)
            continue;
        // The height is that of the part left after clipping to the visible frame and the screen.
        // A generic editable area 900 high with 250 showing is accepted; with 400 showing it is
        // skipped, as the limit is 300.
        if (!isStandard && onScreen->height() > Rules::maxGenericEditableHeight)
            continue;
        return FocusedInputOutcome::located({*onScreen, FocusedInputSource::textField});
    }
    return std::nullopt;
}

} // namespace vanto
