#pragma once

#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "platform/accessibility/AtSpiCall.h"
#include "platform/accessibility/AtSpiFocusEvents.h"
#include "platform/accessibility/AtSpiReplies.h"

#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace vanto {

namespace atspi {

// The facts of one element that a lookup reads, each at most once.
enum Fact : unsigned {
    factState = 1u << 0,
    factRole = 1u << 1,
    factExtents = 1u << 2,
    factParent = 1u << 3,
    factCaret = 1u << 4,
    factSelections = 1u << 5,
    factSelection = 1u << 6,
};
inline constexpr std::array<Fact, 7> everyFact{factState,  factRole,       factExtents,  factParent,
                                               factCaret, factSelections, factSelection};
inline constexpr unsigned textFacts = factCaret | factSelections | factSelection;
// What the walk up to the enclosing scroll areas reads of each ancestor; the extents only of
// scroll areas.
inline constexpr unsigned ancestorFacts = factRole | factParent;
// What the lookup reads of the focused element, the check that it has the focus included.
inline constexpr unsigned focusFacts = factState | ancestorFacts | factExtents | textFacts;
// The ancestors read ahead: as many as the walk visits.
inline constexpr int aheadAncestors = 8;

} // namespace atspi

// The reads of one lookup. Each fact of an element is read once and kept until the lookup ends;
// what does not depend on another read goes out with it, in one round trip: the focused
// element's facts with the check that it still has the focus, and the facts of the ancestors
// the walk up from it will visit. Which ancestors those are is remembered from earlier lookups,
// only to choose what to send: the walk goes by the parents read in this one.
// Its reads and answers are in AtSpiAccessibilityLookup.cpp, the search for the focused element in
// AtSpiAccessibilityLookupFocus.cpp.
class AtSpiAccessibilityTable::Lookup {
public:
    // A lookup that keeps nothing serves one call and keeps no time-outs of its own.
    Lookup(AtSpiAccessibilityTable &table, bool keep);
    std::int32_t setTimeout(const AccessibilityElement &element, float seconds);
    AccessibilityAPI::CopyResult copy(const AccessibilityElement &element, const QString &name);
    AccessibilityAPI::CopyMultipleResult copyMultiple(const AccessibilityElement &element, const QStringList &names);
    AccessibilityAPI::CopyResult boundsForRange(const AccessibilityElement &element, AccessibilityTextRange range);
    AccessibilityAPI::SettableResult isSettable(const AccessibilityElement &element);

private:
    struct Facts {
        QHash<unsigned, Call::Answer> answers;
        // Character boxes by offset.
        QHash<int, Call::Answer> characters;
        // An ancestor's role as an earlier lookup learnt it, standing in for a read.
        std::optional<uint> recalledRole;
        bool has(atspi::Fact fact) const { return answers.contains(fact) || (fact == atspi::factRole && recalledRole); }
    };

    std::optional<Call> open(const AccessibilityElement &element);
    QDBusMessage request(const Call &call, const AccessibilityElement &e, atspi::Fact fact) const;

    // Sends in one round trip what the element lacks of `wanted` (and, in a lookup, of the rest
    // of its facts), the facts of the ancestors ahead and the extra requests; answers the
    // element's facts, and the extra answers in order.
    Facts read(Call &call, const AccessibilityElement &element, unsigned wanted, const QList<QDBusMessage> &extra = {},
               QList<Call::Answer> *extraAnswers = nullptr);

    // Up from the focused element by the parents read in this lookup, the ancestors whose role
    // an earlier lookup learnt keep it: a role does not change, a parent may.
    void recallRoles();

    // The ancestors above the focused element that the walk will visit, by the parents read in
    // this lookup where they are known and those remembered otherwise, with the extents of those
    // that were scroll areas.
    template<typename Want>
    void readAhead(Want &&want);
    AccessibilityAPI::CopyResult interpret(const QString &name, const Facts &facts) const;
    static AccessibilityAPI::CopyResult selectedRange(const Call::Answer &caret, const Call::Answer &count,
                                                      const Call::Answer &first);
    AccessibilityAPI::CopyResult focusedElement(const AccessibilityElement &application, Call &call);
    AccessibilityAPI::CopyResult findApplication(qint64 pid, Call &call, bool *known);
    AccessibilityAPI::CopyResult focusIn(qint64 pid, const AccessibilityElement &app, Call &call);
    // Whether the application answers positions relative to its window, learnt once from its
    // toolkit; false when it did not answer in time.
    bool learnCoordinates(const AccessibilityElement &app, Call &call);
    // The coordinates asked for the application's positions.
    uint coordinateType() const { return m_windowRelative ? atspi::coordTypeWindow : atspi::coordTypeScreen; }
    // Whether the element is on screen. GTK 4 (which answers positions relative to its window)
    // tells it of its windows only: any other element of its that is visible counts.
    bool shows(const QList<uint> &states) const;
    // A box as the application answered it, in accessibility coordinates; nothing when it is
    // relative to a window whose place is not known.
    std::optional<QRectF> toAccessibility(const QRectF &box) const;

    // A loss the application reported from about the key's press on, for a lookup that press
    // started: the key's own grab took the focus, and gives it back when it ends.
    bool isGrabLoss(const AtSpiFocusEvents::Report &report) const;
    bool isPressRecent() const;

    // Whether the application reports, soon, that the element lost the focus to the key's grab.
    bool awaitGrabLoss(Call &call, const AccessibilityElement &app, const QString &path);
    AccessibilityAPI::CopyResult searchFocus(const AccessibilityElement &app, Call &call, QString *none);
    AccessibilityAPI::CopyResult walkToFocus(const AccessibilityElement &app, Call &call, QString *none);

    // The walk down from `level`, breadth first, for the first element with the focus that is
    // editable (and, unless `editableOnly`, the first focused one when none is). No search is
    // asked of the application: its own walk (Collection.GetMatches) cannot be bounded, and
    // went through every cell of a spreadsheet. A node that manages its descendants or has more
    // children than maxWalkChildren is not asked for them.
    AccessibilityAPI::CopyResult walkDown(const AccessibilityElement &app, QList<AccessibilityElement> level,
                                          Call &call, bool editableOnly, QString *none);
    static QDBusMessage childCountRequest(const Call &call, const AccessibilityElement &element);
    static std::optional<int> childCount(const Call::Answer &answer);
    // The focused input within the focused element found: the element itself, unless it is a
    // container that is no text input and has a focused, editable element beneath it.
    AccessibilityAPI::CopyResult inputWithin(qint64 pid, const AccessibilityElement &found, Call &call);

    AtSpiAccessibilityTable &m_table;
    const bool m_keep;
    QHash<QString, float> m_timeouts;
    QHash<QString, Facts> m_facts;
    // The element found focused, once found.
    std::optional<AccessibilityElement> m_focused;
    // The process looked up, and whether its application answers positions relative to the
    // window in front, whose place is read once, when first needed.
    qint64 m_pid = 0;
    bool m_windowRelative = false;
    mutable std::optional<std::optional<QPoint>> m_windowOrigin;
};

} // namespace vanto
