/*
 * Runs the resolution of a focused element against plain data and compares the rectangle and
 * source it reports, or the failure. An Element supplies the answers and logs each read, while a
 * Resolution supplies the desktop, the clock and the pending flag that can stop the work. The
 * search goes from the caret to a neighbouring character and then to the field's own frame,
 * checking each rectangle against its containers and converting it to screen coordinates. The last
 * test calls the geometry rules directly.
 */
#include "core/Services/FocusedElementResolution.h"
#include "core/Services/FocusedInputGeometryRules.h"
#include "core/Services/FocusedInputQueryContext.h"

#include <QMap>

#include <gtest/gtest.h>

#include <limits>

using namespace vanto;

namespace {

// The reference for turning y round: screen y is 900 - (y + height), counted up from the bottom of
// this screen.
const QRectF screenA(0, 0, 1440, 900);
const QRectF screenB(1440, 0, 1920, 1080);

// A focused element as plain data; accessibility coordinates (y down from the top of A).
struct Element {
    // Defaults to a role that is accepted without asking whether the element is editable; the
    // other answers start out absent.
    std::optional<QString> role = QStringLiteral("AXTextField");
    std::optional<AccessibilityTextRange> selection;
    // Keyed by location and length; a range that is not listed gets no answer.
    QMap<QPair<qint64, qint64>, QRectF> bounds;
    std::optional<QRectF> frame;
    std::optional<QPointF> position;
    std::optional<QSizeF> size;
    std::optional<QRectF> visible;
    std::optional<bool> editable;
    // Names of the reads in the order they were made, so tests can check both caching and where
    // the work stopped.
    QStringList reads;
    // Runs in the middle of a read, after its name is logged and before its value is returned,
    // which lets a test change the clock or the pending flag at an exact point.
    std::function<void()> onRead;

    FocusedInputReader reader()
    {
        // The callbacks hold a pointer to this Element, so it must outlive the reader and stay
        // where it is while the reader is used.
        FocusedInputReader r;
        auto note = [this](const QString &what) {
            reads.append(what);
            if (onRead)
                onRead();
        };
        r.role = [this, note] { note(QStringLiteral("role")); return role; };
        r.selectedRange = [this, note] { note(QStringLiteral("selectedRange")); return selection; };
        r.boundsForRange = [this, note](AccessibilityTextRange range) -> std::optional<QRectF> {
            note(QStringLiteral("bounds %1+%2").arg(range.location).arg(range.length));
            const auto it = bounds.constFind({range.location, range.length});
            return it == bounds.cend() ? std::nullopt : std::optional<QRectF>(*it);
        };
        r.frame = [this, note] { note(QStringLiteral("frame")); return frame; };
        r.position = [this, note] { note(QStringLiteral("position")); return position; };
        r.size = [this, note] { note(QStringLiteral("size")); return size; };
        r.visibleFrame = [this, note] { note(QStringLiteral("visibleFrame")); return visible; };
        r.isEditable = [this, note] { note(QStringLiteral("isEditable")); return editable; };
        return r;
    }
};

struct Resolution {
    double clock = 0;
    bool pending = true;
    // The deadline is 0.25 on a clock that starts at 0. Both callbacks capture this, so a
    // Resolution must not be copied or moved; clock and pending are declared first and so are
    // initialised before the context could call them.
    FocusedInputQueryContext context{0.25, [this] { return clock; }, [this] { return pending; }};
    FocusedInputDesktop desktop{screenA, {screenA}};

    FocusedInputOutcome run(Element &element)
    {
        return FocusedElementResolution(element.reader(), desktop, context).outcome();
    }
};

FocusedInputOutcome located(QRectF bounds, FocusedInputSource source)
{
    return FocusedInputOutcome::located({bounds, source});
}

FocusedInputOutcome unavailable(FocusedInputFailure failure)
{
    return FocusedInputOutcome::unavailable(failure);
}

// A single-line field at (100, 200) in accessibility coordinates: (100, 670) on screen.
Element textField()
{
    Element e;
    e.frame = QRectF(100, 200, 300, 30);
    return e;
}

// 900 - (200 + 30) = 670.
const QRectF fieldOnScreen(100, 670, 300, 30);

} // namespace

TEST(FocusedElementResolution, PrefersTheCaretThenANeighbouringCharacterThenTheField)
{
    const double top = std::numeric_limits<qint64>::max();
    // Each case starts from the same field, so a rejected caret shows up as fieldOnScreen. A caret
    // at y 205 with height 18 becomes 900 - (205 + 18) = 677.
    struct Case {
        const char *name;
        // A length other than 0 is a selection and not a caret: the case with length 3 ends at the
        // field even though bounds for {4, 0} are on offer.
        std::optional<AccessibilityTextRange> selection;
        // For a caret at 4, {4, 1} is the character after it, whose left edge 150 is used, and {3,
        // 1} the one before, whose right edge 142 + 8 = 150 is used. Both are narrowed to width 1.
        QMap<QPair<qint64, qint64>, QRectF> bounds;
        // The field's right edge is at 400, so 407 and 409 lie on either side of the tolerance
        // allowed around it.
        FocusedInputOutcome expected;
    } cases[] = {
        {"caret", AccessibilityTextRange{4, 0}, {{{4, 0}, QRectF(150, 205, 1, 18)}}, located({150, 677, 1, 18}, FocusedInputSource::caret)},
        {"zero-width caret gets width 1", AccessibilityTextRange{4, 0}, {{{4, 0}, QRectF(150, 205, 0, 18)}},
         located({150, 677, 1, 18}, FocusedInputSource::caret)},
        {"selection of length 3: the field", AccessibilityTextRange{4, 3}, {{{4, 0}, QRectF(150, 205, 1, 18)}},
         located(fieldOnScreen, FocusedInputSource::textField)},
        {"caret at the origin: the character after", AccessibilityTextRange{4, 0},
         {{{4, 0}, QRectF(0, 0, 1, 18)}, {{4, 1}, QRectF(150, 205, 8, 18)}},
         located({150, 677, 1, 18}, FocusedInputSource::character)},
        {"no character after: the trailing edge of the one before", AccessibilityTextRange{4, 0},
         {{{3, 1}, QRectF(142, 205, 8, 18)}}, located({150, 677, 1, 18}, FocusedInputSource::character)},
        {"at location 0 the character before is not tried", AccessibilityTextRange{0, 0},
         {{{0, 0}, QRectF(0, 0, 1, 18)}, {{-1, 1}, QRectF(142, 205, 8, 18)}},
         located(fieldOnScreen, FocusedInputSource::textField)},
        {"caret 7 points outside the field passes", AccessibilityTextRange{4, 0}, {{{4, 0}, QRectF(407, 205, 0, 18)}},
         located({407, 677, 1, 18}, FocusedInputSource::caret)},
        {"caret 9 points outside the field fails", AccessibilityTextRange{4, 0}, {{{4, 0}, QRectF(409, 205, 0, 18)}},
         located(fieldOnScreen, FocusedInputSource::textField)},
        {"negative location: no caret", AccessibilityTextRange{-1, 0}, {{{-1, 0}, QRectF(150, 205, 1, 18)}},
         located(fieldOnScreen, FocusedInputSource::textField)},
        {"largest location: no neighbour asked", AccessibilityTextRange{qint64(top), 0},
         {{{qint64(top), 1}, QRectF(150, 205, 8, 18)}}, located(fieldOnScreen, FocusedInputSource::textField)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Resolution resolution;
        Element element = textField();
        element.selection = c.selection;
        element.bounds = c.bounds;
        EXPECT_EQ(resolution.run(element), c.expected);
    }
}

TEST(FocusedElementResolution, StandardRolesAndEditableElements)
{
    // A standard text role is accepted at a height of 400, while an element accepted just for
    // being editable passes at 300 and fails at 400. Screen y follows from the height: 900 - (200
    // + 400) = 300 and 900 - (200 + 300) = 400.
    struct Case {
        const char *name;
        std::optional<QString> role;
        // Decides the matter when the role is not a standard one; an unknown answer counts as not
        // editable.
        std::optional<bool> editable;
        QRectF frame;
        FocusedInputOutcome expected;
    } cases[] = {
        {"editable group 400 tall", QStringLiteral("AXGroup"), true, QRectF(100, 200, 300, 400),
         unavailable(FocusedInputFailure::noUsableGeometry)},
        {"text area 400 tall", QStringLiteral("AXTextArea"), std::nullopt, QRectF(100, 200, 300, 400),
         located({100, 300, 300, 400}, FocusedInputSource::textField)},
        {"editable group 300 tall", QStringLiteral("AXGroup"), true, QRectF(100, 200, 300, 300),
         located({100, 400, 300, 300}, FocusedInputSource::textField)},
        {"not editable", QStringLiteral("AXGroup"), false, QRectF(100, 200, 300, 30),
         unavailable(FocusedInputFailure::unsupportedElement)},
        {"no role, editable unknown", std::nullopt, std::nullopt, QRectF(100, 200, 300, 30),
         unavailable(FocusedInputFailure::unsupportedElement)},
        {"combo box", QStringLiteral("AXComboBox"), std::nullopt, QRectF(100, 200, 300, 30),
         located(fieldOnScreen, FocusedInputSource::textField)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Resolution resolution;
        // No selection is set, so the outcome depends on the role, the editable flag and the frame
        // alone.
        Element element;
        element.role = c.role;
        element.editable = c.editable;
        element.frame = c.frame;
        EXPECT_EQ(resolution.run(element), c.expected);
    }
}

TEST(FocusedElementResolution, FieldCandidatesAndScreens)
{
    {
        SCOPED_TRACE("a frame on no screen: position and size");
        Resolution resolution;
        Element element;
        element.frame = QRectF(-5000, 200, 300, 30);
        // Position and size together form a second candidate, tried after the frame turned out to
        // lie on no screen.
        element.position = QPointF(100, 200);
        element.size = QSizeF(300, 30);
        EXPECT_EQ(resolution.run(element), located(fieldOnScreen, FocusedInputSource::textField));
    }
    {
        SCOPED_TRACE("a field of width 0 is never converted");
        Resolution resolution;
        Element element;
        // Position and size are absent too, so no other candidate is left.
        element.frame = QRectF(100, 200, 0, 30);
        EXPECT_EQ(resolution.run(element), unavailable(FocusedInputFailure::noUsableGeometry));
    }
    {
        SCOPED_TRACE("two screens: the field's larger part, the caret unclipped");
        Resolution resolution;
        resolution.desktop = {screenA, {screenA, screenB}};
        Element element;
        // The field runs from x 1400 to 1500 and the screens meet at 1440: 40 points lie on A and
        // 60 on B, so the part on B is kept. Its y is 900 - (370 + 30) = 500.
        element.frame = QRectF(1400, 370, 100, 30);
        EXPECT_EQ(resolution.run(element), located({1440, 500, 60, 30}, FocusedInputSource::textField));

        Resolution caretResolution;
        caretResolution.desktop = resolution.desktop;
        element.selection = AccessibilityTextRange{1, 0};
        // The caret sits on A, outside the part of the field kept above, and is still reported
        // where it is. Its y is 900 - (382 + 18) = 500.
        element.bounds = {{{1, 0}, QRectF(1400, 382, 1, 18)}};
        EXPECT_EQ(caretResolution.run(element), located({1400, 500, 1, 18}, FocusedInputSource::caret));
    }
    {
        SCOPED_TRACE("clipped by the visible frame");
        Resolution resolution;
        Element element = textField();
        // Cuts the field, which spans 100 to 400, at 250 and leaves a width of 150.
        element.visible = QRectF(0, 0, 250, 900);
        EXPECT_EQ(resolution.run(element), located({100, 670, 150, 30}, FocusedInputSource::textField));
        // An empty visible frame hides the field entirely, so there is a failure and not a
        // fallback to the unclipped frame.
        element.visible = QRectF(0, 0, 0, 0);
        EXPECT_EQ(Resolution().run(element), unavailable(FocusedInputFailure::noUsableGeometry));
    }
}

TEST(FocusedElementResolution, WorksOutTheFieldAndTheVisibleFrameOnce)
{
    Resolution resolution;
    Element element = textField();
    element.selection = AccessibilityTextRange{4, 0};
    // Caret and both neighbours rejected: each consults the containers.
    element.bounds = {{{4, 0}, QRectF(0, 0, 1, 18)}, {{4, 1}, QRectF(900, 205, 8, 18)}, {{3, 1}, QRectF(900, 205, 8, 18)}};
    // The caret is at the origin and both characters lie near x 900, far beyond the field's right
    // edge at 400, so three rectangles are rejected before the field is used.
    EXPECT_EQ(resolution.run(element), located(fieldOnScreen, FocusedInputSource::textField));
    // Three checks and the field's own clipping need this value, so it has to be kept after the
    // first read.
    EXPECT_EQ(element.reads.count(QStringLiteral("visibleFrame")), 1);
    // Once for the containers, once for the field itself.
    EXPECT_EQ(element.reads.count(QStringLiteral("frame")), 2);
}

TEST(FocusedElementResolution, StopsWhenTheBudgetRunsOutOrTheLookupEnds)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "deadline");
        Resolution resolution;
        Element element = textField();
        element.selection = AccessibilityTextRange{4, 0};
        // The second read is the selected range. Stopping there means its value still comes back,
        // but no bounds or frame may be asked for afterwards.
        element.onRead = [&] {
            if (element.reads.size() == 2) {
                if (cancel)
                    resolution.pending = false;
                else
                    resolution.clock = 0.25;
            }
        };
        // A cancelled lookup gives the same failure as a missed deadline, and a clock equal to the
        // deadline already counts as missed.
        EXPECT_EQ(resolution.run(element), unavailable(FocusedInputFailure::timedOut));
        EXPECT_EQ(element.reads, (QStringList{QStringLiteral("role"), QStringLiteral("selectedRange")}));
    }
    // A failure recorded by a read wins over the resolution's own.
    Resolution resolution;
    Element element = textField();
    // Left alone, this field resolves to fieldOnScreen; a failure recorded as early as the first
    // read replaces that answer.
    element.onRead = [&] { resolution.context.record(FocusedInputFailure::noUsableGeometry); };
    EXPECT_EQ(resolution.run(element), unavailable(FocusedInputFailure::noUsableGeometry));
}

TEST(FocusedInputGeometryRules, PlausibleCaretsAndScreenRectangles)
{
    using namespace FocusedInputGeometryRules;
    const double inf = std::numeric_limits<double>::infinity();
    // The exact origin is rejected as a caret position; the next line shows that x 0 alone is
    // fine.
    EXPECT_FALSE(isPlausibleCaret(QRectF(0, 0, 1, 18), {}));
    EXPECT_TRUE(isPlausibleCaret(QRectF(0, 5, 1, 18), {}));
    // 200 is the largest height accepted; 201 fails in either direction.
    EXPECT_TRUE(isPlausibleCaret(QRectF(5, 5, 1, 200), {}));
    EXPECT_FALSE(isPlausibleCaret(QRectF(5, 5, 1, 201), {}));
    EXPECT_FALSE(isPlausibleCaret(QRectF(5, 5, 201, 18), {}));
    // The height must be above 0. A width of 0 is a valid caret, as the zero-width case above
    // shows, but a negative one is not.
    EXPECT_FALSE(isPlausibleCaret(QRectF(5, 5, 1, 0), {}));
    EXPECT_FALSE(isPlausibleCaret(QRectF(5, 5, -1, 18), {}));
    // A container that is not finite makes the caret fail; it is not simply skipped.
    EXPECT_FALSE(isPlausibleCaret(QRectF(5, 5, 1, 18), {QRectF(0, 0, inf, 30)}));

    const FocusedInputDesktop desktop{screenA, {screenA}};
    EXPECT_FALSE(screenRect(QRectF(-500, 10, 10, 10), FocusedInputSource::caret, desktop));
    // Without a usable height for the primary screen, y cannot be turned round, so there is no
    // result even though the point would be on a screen.
    EXPECT_FALSE(screenRect(QRectF(10, 10, 10, 10), FocusedInputSource::caret, {QRectF(0, 0, 0, 900), {screenA}}));
    // Rectangles that do not meet give no value, while a missing clip rectangle leaves the input
    // unchanged.
    EXPECT_FALSE(clip(QRectF(0, 0, 10, 10), QRectF(20, 20, 10, 10)));
    EXPECT_EQ(clip(QRectF(0, 0, 10, 10), std::nullopt), QRectF(0, 0, 10, 10));
}
