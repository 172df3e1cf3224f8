/*
 * Checks how reads of accessibility attributes are sorted into values, absences and errors, and
 * how one time budget limits them. The read tests build a Lookup, fill the fake entry for /field,
 * ask AccessibilityAttributes, then compare the answer with the table's call log and the context's
 * failure. Two kinds of trouble stay apart throughout: an error from the target lives in the
 * returned read and leaves the lookup open, while a failure recorded in the query context blocks
 * the reads that follow.
 */
#include "core/TextEditor/TextEditorSession.h"
#include "core/Services/AccessibilityAttributes.h"
#include "core/Services/FocusedInputQueryContext.h"
#include "tests/support/platform/accessibility/FakeAccessibilityTable.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace vanto;

namespace {

using Kind = AccessibilityRead::Kind;
// These two expected reads differ only in the error they carry, so comparing whole reads tells a
// target that does not answer from one that answers with an error.
const auto notResponding = AccessibilityRead::makeFailed(FocusedInputReadError::notResponding);
const auto failed = AccessibilityRead::makeFailed(FocusedInputReadError::failed);

// A lookup with a manual clock: 1 s of budget unless a test moves the clock.
struct Lookup {
    double clock = 100;
    bool pending = true;
    FakeAccessibilityTable table;
    // The context gets a deadline of 101 and asks the lambdas for the time and for whether the
    // lookup is still wanted. Both lambdas hold this object's address, so a Lookup must stay where
    // it was built.
    FocusedInputQueryContext context{101, [this] { return clock; }, [this] { return pending; }};
    // Built from the table and the context, so it has to be declared after both: members are
    // initialised in declaration order.
    AccessibilityAttributes attributes{table.api(), context};
    AccessibilityElement field = FakeAccessibilityTable::element(QStringLiteral("/field"));

    // Touches the entry so that /field is set up even in tests that give it no attribute.
    Lookup() { table[QStringLiteral("/field")]; }
    FakeAccessibilityTable::Element &fieldEntry() { return table[QStringLiteral("/field")]; }
};

} // namespace

// The accessibility range and the editor's range live side by side in one file: a selection read
// from another application keeps its own signed type.
TEST(AccessibilityTextRangeTest, StandsBesideTheEditorsRange)
{
    // Checked at compile time: making one type an alias of the other stops the build.
    static_assert(!std::is_same_v<AccessibilityTextRange, TextRange>);
    // A negative location is kept as it came, neither clamped nor refused.
    const AccessibilityValue value = AccessibilityTextRange{-2, 5};
    const auto *range = std::get_if<AccessibilityTextRange>(&value);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(*range, (AccessibilityTextRange{-2, 5}));
    EXPECT_EQ((TextRange{3, 4}).end(), 7);
}

TEST(FocusedInputQueryContext, MessagingTimeoutFollowsTheRemainingBudget)
{
    // The messaging time-out is the smaller of 0.1 s and the time left: 0.3 s left gives 0.1, 0.05
    // s left gives 0.05. With exactly 0 left the budget already counts as spent, so the deadline
    // itself is too late.
    struct Case {
        double remaining;
        bool runs;
        float timeout;
    } cases[] = {{0.3, true, 0.1f}, {0.05, true, 0.05f}, {0.1, true, 0.1f}, {0.0, false, 0}, {-0.2, false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.remaining);
        Lookup lookup;
        lookup.clock = 101 - c.remaining;
        const auto read = lookup.attributes.copyResult(QStringLiteral("AXRole"), lookup.field);
        if (c.runs) {
            // Asserted rather than expected, because the next line indexes the list and an empty
            // one must end the test here.
            ASSERT_EQ(lookup.table.timeouts.size(), 1);
            // The time left comes from subtracting doubles near 101, so 0.05 may be off in its
            // last digits; the comparison allows for that.
            EXPECT_FLOAT_EQ(lookup.table.timeouts[0], c.timeout);
            EXPECT_FALSE(lookup.context.failure());
        } else {
            // A spent budget is noticed before anything is sent: not even the time-out is set.
            EXPECT_TRUE(lookup.table.calls.isEmpty());
            EXPECT_EQ(read.read.kind(), Kind::blocked);
            EXPECT_EQ(lookup.context.failure(), FocusedInputFailure::timedOut);
        }
    }
}

// When the messaging time-out cannot be set, the read is given up before the attribute is
// requested, since the call would then run without the limit. The context records this as
// noUsableGeometry.
TEST(FocusedInputQueryContext, RefusesAndKeepsTheFirstFailure)
{
    Lookup lookup;
    lookup.fieldEntry().setTimeoutStatus = AXError::failure;
    EXPECT_EQ(lookup.attributes.copyResult(QStringLiteral("AXRole"), lookup.field).read.kind(), Kind::blocked);
    EXPECT_EQ(lookup.context.failure(), FocusedInputFailure::noUsableGeometry);
    EXPECT_EQ(lookup.table.calls, QStringList{QStringLiteral("setTimeout /field")});

    // Every later read is blocked without reaching the target, and the failure stays.
    lookup.fieldEntry().setTimeoutStatus = AXError::success;
    // Ending the lookup now would by itself be recorded as timedOut, so the last check shows that
    // a later cause does not replace the first one.
    lookup.pending = false;
    EXPECT_EQ(lookup.attributes.copyMultiple({QStringLiteral("AXRole")}, lookup.field).value(QStringLiteral("AXRole")),
              AccessibilityRead::blocked());
    // The placement calls return optionals, so a blocked lookup shows up as an empty result here
    // and not as a blocked read.
    EXPECT_FALSE(lookup.attributes.placementBounds({0, 0}, lookup.field));
    EXPECT_FALSE(lookup.attributes.placementEditableFlag(lookup.field));
    EXPECT_EQ(lookup.table.calls.size(), 1);
    EXPECT_EQ(lookup.context.failure(), FocusedInputFailure::noUsableGeometry);
}

// The context is asked again after a call returns. The first lookup has a good value waiting, but
// the clock stands at the deadline when it arrives, so the value is thrown away.
TEST(FocusedInputQueryContext, DropsAResultThatArrivesTooLate)
{
    Lookup lookup;
    lookup.fieldEntry().attributes[QStringLiteral("AXRole")] = FakeAccessibilityTable::value(QStringLiteral("AXTextField"));
    lookup.table.onCall = [&](const QString &call) {
        if (call.startsWith(QStringLiteral("copy ")))
            lookup.clock = 101; // the call took the rest of the budget
    };
    EXPECT_EQ(lookup.attributes.copyResult(QStringLiteral("AXRole"), lookup.field).read.kind(), Kind::blocked);
    EXPECT_EQ(lookup.context.failure(), FocusedInputFailure::timedOut);

    Lookup cancelled;
    // Runs on the first call of any kind, which is setTimeout. The lookup is therefore cancelled
    // between setting the time-out and the copy, and the log below shows that the copy is never
    // sent.
    cancelled.table.onCall = [&](const QString &) { cancelled.pending = false; };
    EXPECT_EQ(cancelled.attributes.copyResult(QStringLiteral("AXRole"), cancelled.field).read.kind(), Kind::blocked);
    EXPECT_EQ(cancelled.table.calls, QStringList{QStringLiteral("setTimeout /field")});
    // Cancelling has no failure of its own; it is recorded as timedOut.
    EXPECT_EQ(cancelled.context.failure(), FocusedInputFailure::timedOut);
}

// The terminal flag is separate from the kind of read: failure and invalidUIElement both read as
// failed, but only the second is terminal. The batch fallback relies on this flag to decide
// whether asking for more names is worthwhile.
TEST(AccessibilityAttributes, ClassifiesStatusCodes)
{
    struct Case {
        std::int32_t code;
        AccessibilityRead read;
        bool terminal;
    } cases[] = {
        {AXError::noValue, AccessibilityRead::absent(), false},
        {AXError::parameterizedAttributeUnsupported, AccessibilityRead::absent(), false},
        {AXError::attributeUnsupported, AccessibilityRead::absent(), false},
        {AXError::cannotComplete, notResponding, true},
        {AXError::failure, failed, false},
        {AXError::apiDisabled, failed, true},
        {AXError::invalidUIElement, failed, true},
        {AXError::notImplemented, failed, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Lookup lookup;
        lookup.fieldEntry().attributes[QStringLiteral("AXRole")] = FakeAccessibilityTable::error(c.code);
        const auto result = lookup.attributes.copyResult(QStringLiteral("AXRole"), lookup.field);
        EXPECT_EQ(result.read, c.read);
        EXPECT_EQ(result.terminal, c.terminal);
        // Even a terminal error belongs to this one read; the context stays open.
        EXPECT_FALSE(lookup.context.failure());
    }
}

TEST(AccessibilityAttributes, ClassifiesValues)
{
    const AccessibilityElement parent{QStringLiteral(":1.5"), QStringLiteral("/p"), 0};
    // An error box is a value that wraps a status code. It is classified by that code, and one
    // with no code, with success or with an unlisted code such as -1 counts as failed, so a box
    // never passes as a value.
    struct Case {
        const char *name;
        AccessibilityValue value;
        AccessibilityRead read;
    } cases[] = {
        {"null object", AccessibilityNull{}, AccessibilityRead::absent()},
        {"error box -25204", AccessibilityErrorBox{AXError::cannotComplete}, notResponding},
        {"error box -25212", AccessibilityErrorBox{AXError::noValue}, AccessibilityRead::absent()},
        {"error box without a code", AccessibilityErrorBox{}, failed},
        {"error box holding success", AccessibilityErrorBox{AXError::success}, failed},
        {"error box with an unnamed code", AccessibilityErrorBox{-1}, failed},
        {"string", QStringLiteral("AXTextArea"), AccessibilityRead::makeValue(QStringLiteral("AXTextArea"))},
        {"element", parent, AccessibilityRead::makeValue(parent)},
        {"rectangle box", QRectF(1, 2, 3, 4), AccessibilityRead::makeValue(QRectF(1, 2, 3, 4))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccessibilityAttributes::classify(c.value), c.read);
    }
    Lookup lookup;
    // Success without a value means absent for a single read. A batch that succeeds without a list
    // is treated differently and fails.
    lookup.fieldEntry().attributes[QStringLiteral("AXRole")] = {AXError::success, std::nullopt};
    EXPECT_EQ(lookup.attributes.copyResult(QStringLiteral("AXRole"), lookup.field).read, AccessibilityRead::absent());
}

TEST(AccessibilityAttributes, BatchReadsAnswerEveryNameOnce)
{
    // Answers are matched to names by position, so the order here has to agree with the order of
    // the values below.
    const QStringList names{QStringLiteral("AXSelectedTextRange"), QStringLiteral("AXFrame"),
                            QStringLiteral("AXPosition"), QStringLiteral("AXSize")};
    Lookup lookup;
    auto &entry = lookup.fieldEntry();
    entry.batch = AccessibilityAPI::CopyMultipleResult{
        AXError::success,
        std::vector<AccessibilityValue>{AccessibilityTextRange{3, 0}, QRectF(10, 20, 300, 30), AccessibilityNull{},
                                        AccessibilityErrorBox{AXError::cannotComplete}}};
    auto reads = lookup.attributes.copyMultiple(names, lookup.field);
    // Each name gets an entry whatever its outcome; an error box in the third or fourth place
    // leaves its neighbours' values intact.
    EXPECT_EQ(reads.size(), 4);
    EXPECT_EQ(reads[names[0]], AccessibilityRead::makeValue(AccessibilityTextRange{3, 0}));
    EXPECT_EQ(reads[names[1]], AccessibilityRead::makeValue(QRectF(10, 20, 300, 30)));
    EXPECT_EQ(reads[names[2]], AccessibilityRead::absent());
    EXPECT_EQ(reads[names[3]], notResponding);

    // Three values for four names: nothing partial.
    entry.batch->values->pop_back();
    // With three values for four names the pairing by position is in doubt, so all four read as
    // failed, including the three that still have a value.
    reads = lookup.attributes.copyMultiple(names, lookup.field);
    EXPECT_EQ(reads.size(), 4);
    for (const auto &name : names)
        EXPECT_EQ(reads[name], failed) << qPrintable(name);

    entry.batch = AccessibilityAPI::CopyMultipleResult{AXError::success, std::nullopt};
    EXPECT_EQ(lookup.attributes.copyMultiple(names, lookup.field)[names[0]], failed);

    // An error status for the batch as a whole is handed to each name, classified as a single read
    // would be.
    entry.batch = AccessibilityAPI::CopyMultipleResult{AXError::cannotComplete, std::nullopt};
    reads = lookup.attributes.copyMultiple(names, lookup.field);
    for (const auto &name : names)
        EXPECT_EQ(reads[name], notResponding) << qPrintable(name);
    // Four batches ran on this one lookup, which works only because target errors do not close the
    // context.
    EXPECT_FALSE(lookup.context.failure());
}

TEST(AccessibilityAttributes, BatchFallsBackToSingleReadsUntilOneIsTerminal)
{
    const QStringList names{QStringLiteral("AXSelectedTextRange"), QStringLiteral("AXFrame"),
                            QStringLiteral("AXPosition"), QStringLiteral("AXSize")};
    // Either status means the batch call itself is not available, so the names are read one at a
    // time, in order.
    for (const auto status : {AXError::attributeUnsupported, AXError::notImplemented}) {
        SCOPED_TRACE(status);
        Lookup lookup;
        auto &entry = lookup.fieldEntry();
        entry.batch = AccessibilityAPI::CopyMultipleResult{status, std::nullopt};
        entry.attributes[names[0]] = FakeAccessibilityTable::value(AccessibilityTextRange{5, 0});
        entry.attributes[names[1]] = FakeAccessibilityTable::error(AXError::cannotComplete);
        // A good value is waiting for the position, so the notResponding expected for it below
        // proves that it was not fetched.
        entry.attributes[names[2]] = FakeAccessibilityTable::value(QPointF(1, 2));
        const auto reads = lookup.attributes.copyMultiple(names, lookup.field);
        EXPECT_EQ(reads[names[0]], AccessibilityRead::makeValue(AccessibilityTextRange{5, 0}));
        EXPECT_EQ(reads[names[1]], notResponding);
        EXPECT_EQ(reads[names[2]], notResponding);
        EXPECT_EQ(reads[names[3]], notResponding);
        // The terminal answer ends the reading: position and size were never asked for.
        EXPECT_EQ(lookup.table.calls.filter(QStringLiteral("copy /field")).size(), 2);
    }

    // Without a terminal answer every name is read singly.
    Lookup lookup;
    lookup.fieldEntry().batch = AccessibilityAPI::CopyMultipleResult{AXError::notImplemented, std::nullopt};
    // Only the last name has a value. The three before it read as absent, which is not terminal,
    // so the loop reaches it.
    lookup.fieldEntry().attributes[names[3]] = FakeAccessibilityTable::value(QSizeF(5, 6));
    const auto reads = lookup.attributes.copyMultiple(names, lookup.field);
    EXPECT_EQ(reads[names[0]], AccessibilityRead::absent());
    EXPECT_EQ(reads[names[3]], AccessibilityRead::makeValue(QSizeF(5, 6)));
    EXPECT_EQ(lookup.table.calls.filter(QStringLiteral("copy /field")).size(), 4);
}

// The clock passes the deadline during the second single read. The answer obtained before that is
// kept, the late one is dropped, and the third name is blocked without a call. These are blocked
// and not notResponding, because the lookup ended and not the target.
TEST(AccessibilityAttributes, BatchFallbackStopsWhenTheLookupEnds)
{
    const QStringList names{QStringLiteral("AXSelectedTextRange"), QStringLiteral("AXFrame"), QStringLiteral("AXSize")};
    Lookup lookup;
    lookup.fieldEntry().batch = AccessibilityAPI::CopyMultipleResult{AXError::notImplemented, std::nullopt};
    lookup.table.onCall = [&](const QString &call) {
        if (call == QStringLiteral("copy /field AXFrame"))
            lookup.clock = 200;
    };
    const auto reads = lookup.attributes.copyMultiple(names, lookup.field);
    EXPECT_EQ(reads[names[0]], AccessibilityRead::absent());
    EXPECT_EQ(reads[names[1]], AccessibilityRead::blocked());
    EXPECT_EQ(reads[names[2]], AccessibilityRead::blocked());
    EXPECT_EQ(lookup.context.failure(), FocusedInputFailure::timedOut);
}
