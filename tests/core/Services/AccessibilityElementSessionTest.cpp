/*
 * Checks the reader that answers questions about an application's focused element: its role,
 * selection, rectangles and the part of it that enclosing scroll areas leave visible. A Session
 * starts with /app pointing at /field; chain() puts ancestors above the field and scrollArea()
 * turns some of them into scroll areas. The tests set up this tree first, then make a reader and
 * question it. They check the call log as closely as the answers, because reads are batched,
 * results are kept and the climb through the ancestors is limited.
 */
#include "core/Services/AccessibilityElementSession.h"
#include "core/Services/FocusedInputQueryContext.h"
#include "tests/support/platform/accessibility/FakeAccessibilityTable.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

using Table = FakeAccessibilityTable;

// The clock stays at 0 with the deadline at 1 and the lookup is always wanted, so a failure in the
// context can only come from the reads themselves. The context holds this object's address, so a
// Session must not be moved.
struct Session {
    double clock = 0;
    Table table;
    FocusedInputQueryContext context{1, [this] { return clock; }, [] { return true; }};

    Session()
    {
        table[QStringLiteral("/app")].attributes[QStringLiteral("AXFocusedUIElement")] =
            Table::value(Table::element(QStringLiteral("/field")));
        table[QStringLiteral("/field")];
    }
    // Makes a new reader over the shared table and context, and asks for the focused element again
    // on each call. The result is empty when there is no focused element; a failed read throws.
    std::optional<FocusedInputReader> reader()
    {
        return accessibilityReader(42, AccessibilityAttributes(table.api(), context));
    }
    // A chain of ancestors above the field: /a1, /a2, ... each the parent of the one before.
    void chain(int length)
    {
        QString child = QStringLiteral("/field");
        for (int i = 1; i <= length; ++i) {
            const QString parent = QStringLiteral("/a%1").arg(i);
            // The link is written on the child. The topmost ancestor gets no AXParent, and that
            // absence is how the climb normally ends.
            table[child].attributes[QStringLiteral("AXParent")] = Table::value(Table::element(parent));
            table[parent].attributes[QStringLiteral("AXRole")] = Table::value(QStringLiteral("AXGroup"));
            child = parent;
        }
    }
    // Call this after chain(), which writes the role AXGroup and would turn the scroll area back
    // into a plain group.
    void scrollArea(int index, QRectF frame)
    {
        auto &entry = table[QStringLiteral("/a%1").arg(index)];
        entry.attributes[QStringLiteral("AXRole")] = Table::value(QStringLiteral("AXScrollArea"));
        entry.attributes[QStringLiteral("AXFrame")] = Table::value(frame);
    }
};

} // namespace

TEST(AccessibilityElementSession, FocusedElementReadErrors)
{
    struct Case {
        const char *name;
        // Left empty, the attribute is missing altogether, which is an ordinary answer; an empty
        // thrown then stands for a reader that is simply not there.
        std::optional<AccessibilityAPI::CopyResult> focused;
        std::optional<FocusedInputReadError> thrown;
    } cases[] = {
        {"no focused element", std::nullopt, std::nullopt},
        {"target not responding", Table::error(AXError::cannotComplete), FocusedInputReadError::notResponding},
        {"failure", Table::error(AXError::failure), FocusedInputReadError::failed},
        {"not an element", Table::value(QStringLiteral("x")), FocusedInputReadError::failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        // Removes the link to /field that the Session constructor sets.
        session.table[QStringLiteral("/app")].attributes.clear();
        if (c.focused)
            session.table[QStringLiteral("/app")].attributes[QStringLiteral("AXFocusedUIElement")] = *c.focused;
        if (c.thrown) {
            // Caught by hand, because the error inside the exception has to be compared and not
            // just its type. A reader made without an exception falls through to ADD_FAILURE.
            try {
                session.reader();
                ADD_FAILURE() << "no error thrown";
            } catch (const FocusedInputReadException &e) {
                EXPECT_EQ(e.error, *c.thrown);
            }
        } else {
            EXPECT_FALSE(session.reader());
        }
    }
}

// The role is read by itself, and the selection with all three geometry attributes comes in one
// further batch. With the request for the focused element that makes three calls, however many of
// these getters are used.
TEST(AccessibilityElementSession, ReadsTheElementInThreeCalls)
{
    Session session;
    auto &field = session.table[QStringLiteral("/field")];
    field.attributes[QStringLiteral("AXRole")] = Table::value(QStringLiteral("AXTextField"));
    field.attributes[QStringLiteral("AXSelectedTextRange")] = Table::value(AccessibilityTextRange{2, 0});
    field.attributes[QStringLiteral("AXFrame")] = Table::value(QRectF(10, 20, 300, 30));
    field.attributes[QStringLiteral("AXPosition")] = Table::value(QPointF(10, 20));
    field.attributes[QStringLiteral("AXSize")] = Table::value(QSizeF(300, 30));
    field.bounds[{2, 0}] = Table::value(QRectF(40, 25, 1, 18));
    field.settable = {AXError::success, true};
    auto reader = session.reader();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->role(), QStringLiteral("AXTextField"));
    EXPECT_EQ(reader->selectedRange(), (AccessibilityTextRange{2, 0}));
    EXPECT_EQ(reader->frame(), QRectF(10, 20, 300, 30));
    EXPECT_EQ(reader->position(), QPointF(10, 20));
    EXPECT_EQ(reader->size(), QSizeF(300, 30));
    // Asked a second time to show that the kept role is used; the log below would otherwise have a
    // fourth entry.
    EXPECT_EQ(reader->role(), QStringLiteral("AXTextField"));
    // The pattern takes in copy and copyMultiple and leaves the setTimeout entries out.
    const auto reads = session.table.calls.filter(QRegularExpression(QStringLiteral("^copy")));
    EXPECT_EQ(reads, (QStringList{QStringLiteral("copy /app AXFocusedUIElement"), QStringLiteral("copyMultiple /field AXRole"),
                                  QStringLiteral("copyMultiple /field AXSelectedTextRange,AXFrame,AXPosition,AXSize")}));
    // Every call to the target came after a messaging time-out on its element.
    EXPECT_EQ(session.table.calls.filter(QStringLiteral("setTimeout")).size(), 3);

    EXPECT_EQ(reader->boundsForRange({2, 0}), QRectF(40, 25, 1, 18));
    // The table has bounds for {2, 0} only, and the missing range reads as nothing.
    EXPECT_FALSE(reader->boundsForRange({2, 1}));
    EXPECT_EQ(reader->isEditable(), true);
    // A box of the wrong kind reads as nothing.
    Session other;
    // A point where a rectangle belongs is dropped and does not throw.
    other.table[QStringLiteral("/field")].attributes[QStringLiteral("AXFrame")] = Table::value(QPointF(1, 2));
    EXPECT_FALSE(other.reader()->frame());
}

TEST(AccessibilityElementSession, VisibleFrameIsTheIntersectionOfEnclosingScrollAreas)
{
    {
        SCOPED_TRACE("two nested scroll areas");
        Session session;
        session.chain(3);
        session.scrollArea(1, QRectF(0, 0, 500, 400));
        session.scrollArea(3, QRectF(100, 50, 1000, 1000));
        // Left and top are the larger edges, 100 and 50; right and bottom are the smaller ones,
        // 500 and 400. That leaves 400 by 350. The group /a2 between the two does not clip.
        EXPECT_EQ(session.reader()->visibleFrame(), QRectF(100, 50, 400, 350));
        EXPECT_FALSE(session.context.failure());
        // Only the scroll areas were asked for their rectangles.
        EXPECT_EQ(session.table.calls.filter(QStringLiteral("AXFrame")).filter(QRegularExpression(QStringLiteral("/a\\d"))),
                  (QStringList{QStringLiteral("copyMultiple /a1 AXFrame,AXPosition,AXSize"),
                               QStringLiteral("copyMultiple /a3 AXFrame,AXPosition,AXSize")}));
    }
    {
        SCOPED_TRACE("scroll areas that do not overlap");
        Session session;
        session.chain(2);
        session.scrollArea(1, QRectF(0, 0, 100, 100));
        session.scrollArea(2, QRectF(500, 500, 100, 100));
        // An empty overlap is still an answer: a rectangle of size 0 says that nothing is visible,
        // whereas no rectangle says that no scroll area was found.
        const auto visible = session.reader()->visibleFrame();
        ASSERT_TRUE(visible);
        EXPECT_EQ(visible->x(), 0);
        EXPECT_EQ(visible->width(), 0);
        EXPECT_EQ(visible->height(), 0);
    }
    {
        SCOPED_TRACE("the ninth ancestor is not visited");
        Session session;
        session.chain(9);
        session.scrollArea(9, QRectF(0, 0, 100, 100));
        auto reader = session.reader();
        EXPECT_FALSE(reader->visibleFrame());
        // The eight parent reads start at /field and end at /a7, whose parent is /a8. The scroll
        // area at /a9 is therefore never found.
        EXPECT_FALSE(session.table.calls.contains(QStringLiteral("copy /a8 AXParent")));
        EXPECT_EQ(session.table.calls.filter(QStringLiteral("AXParent")).size(), 8);
        // Worked out once.
        reader->visibleFrame();
        // The result that is remembered here is an empty one, so having no visible frame must be
        // kept just like a rectangle and not taken for a frame still to be worked out.
        EXPECT_EQ(session.table.calls.filter(QStringLiteral("AXParent")).size(), 8);
    }
    {
        SCOPED_TRACE("a parent chain that returns to a visited element");
        Session session;
        session.chain(2);
        session.scrollArea(1, QRectF(0, 0, 100, 100));
        // Closes the loop /field, /a1, /a2, /field. The climb stops there without a failure and
        // keeps what /a1 contributed.
        session.table[QStringLiteral("/a2")].attributes[QStringLiteral("AXParent")] =
            Table::value(Table::element(QStringLiteral("/field")));
        EXPECT_EQ(session.reader()->visibleFrame(), QRectF(0, 0, 100, 100));
        EXPECT_FALSE(session.context.failure());
    }
    {
        SCOPED_TRACE("a frame of width 0 gives way to position and size");
        Session session;
        session.chain(1);
        // The frame has a height of 100, but a width of 0 alone makes it unusable. The position
        // (5, 6) and size 70 by 80 then form the rectangle.
        session.scrollArea(1, QRectF(0, 0, 0, 100));
        auto &entry = session.table[QStringLiteral("/a1")];
        entry.attributes[QStringLiteral("AXPosition")] = Table::value(QPointF(5, 6));
        entry.attributes[QStringLiteral("AXSize")] = Table::value(QSizeF(70, 80));
        EXPECT_EQ(session.reader()->visibleFrame(), QRectF(5, 6, 70, 80));
    }
}

// An ancestor that cannot be read might be a scroll area that clips the field, so no partial
// rectangle is given. Unlike a missing parent, the error closes the whole context, although the
// status failure is not terminal for a single read.
TEST(AccessibilityElementSession, AFailingAncestorReadEndsTheLookup)
{
    for (const bool roleFails : {false, true}) {
        SCOPED_TRACE(roleFails ? "role" : "parent");
        Session session;
        session.chain(2);
        if (roleFails)
            session.table[QStringLiteral("/a1")].attributes[QStringLiteral("AXRole")] = Table::error(AXError::failure);
        else
            session.table[QStringLiteral("/a1")].attributes[QStringLiteral("AXParent")] = Table::error(AXError::failure);
        auto reader = session.reader();
        EXPECT_FALSE(reader->visibleFrame());
        EXPECT_EQ(session.context.failure(), FocusedInputFailure::noUsableGeometry);
        // Counted after the failure, so that the equal count below shows the frame being refused
        // without any call, setTimeout included.
        const auto before = session.table.calls.size();
        EXPECT_FALSE(reader->frame());
        EXPECT_EQ(session.table.calls.size(), before);
    }
}
