/*
 * Answers queries about another process's interface elements by turning attribute names into sets
 * of facts, fetching those in D-Bus batches and interpreting the replies. Calls on an element pass
 * through open() for the connection and time-out, then mostly through read(), whose answers
 * interpret() turns into values. A table from forLookup() shares one Lookup, so facts persist
 * between its calls and read() can fetch ahead of need; the plain table makes a new Lookup for
 * each call. Parents, roles and carets that should outlive a lookup are remembered in the
 * AtSpiAccessibilityTable.
 */
#include "platform/accessibility/AtSpiAccessibilityLookup.h"

#include "platform/accessibility/AtSpiCall.h"
#include "platform/accessibility/AccessibilityLog.h"
#include "platform/accessibility/AtSpiBus.h"
#include "platform/accessibility/AtSpiFocusEvents.h"
#include "platform/accessibility/X11FocusedWindow.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>

namespace vanto {

using namespace atspi;

namespace {

// Maps an attribute name to the bits of the facts its value is built from; 0 means the name is not
// supported. The three geometry names share one fact, so asking for all of them together costs a
// single call.
unsigned factsOf(const QString &name)
{
    if (name == QLatin1String("AXRole"))
        return factRole;
    if (name == QLatin1String("AXSelectedTextRange"))
        return textFacts;
    if (name == QLatin1String("AXFrame") || name == QLatin1String("AXPosition") || name == QLatin1String("AXSize"))
        return factExtents;
    if (name == QLatin1String("AXParent"))
        return factParent;
    return 0;
}

} // namespace

// `keep` selects between two ways of working. With true, the object serves a whole lookup, uses
// its own time-outs and reads ahead; with false, it serves one call, uses the table's shared
// time-outs and asks only for what that call needs.
AtSpiAccessibilityTable::Lookup::Lookup(AtSpiAccessibilityTable &table, bool keep)
    : m_table(table)
    , m_keep(keep)
{
}

std::int32_t AtSpiAccessibilityTable::Lookup::setTimeout(const AccessibilityElement &element, float seconds)
{
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(seconds > 0))
        return AXError::failure;
    m_timeouts.insert(timeoutKey(element), seconds);
    return AXError::success;
}

AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::copy(const AccessibilityElement &element,
                                                                   const QString &name)
{
    auto call = open(element);
    if (!call)
        return {AXError::apiDisabled, std::nullopt};
    // Without a service the handle is an application known only by its process id. The one
    // attribute it answers is its focused element, and only for a positive id.
    if (element.service.isEmpty()) {
        if (name == QLatin1String("AXFocusedUIElement") && element.pid > 0)
            return focusedElement(element, *call);
        return {AXError::attributeUnsupported, std::nullopt};
    }
    // An application's root stands on the desktop, which never clips: the walk up ends there.
    if (name == QLatin1String("AXParent") && element.path == rootPath)
        return {AXError::noValue, std::nullopt};
    // Checked before anything is sent, so an unsupported name costs no round trip.
    const unsigned wanted = factsOf(name);
    if (!wanted)
        return {AXError::attributeUnsupported, std::nullopt};
    return interpret(name, read(*call, element, wanted));
}

// Unites the facts behind all the names, so the element is asked once, and then interprets them
// name by name. The batch succeeds even when single attributes fail: a failed one leaves an error
// box in its place, which keeps values[i] matched to names[i].
AccessibilityAPI::CopyMultipleResult AtSpiAccessibilityTable::Lookup::copyMultiple(const AccessibilityElement &element,
    const QStringList &names)
{
    // The application is found on its single read.
    if (element.service.isEmpty())
        return {AXError::attributeUnsupported, std::nullopt};
    auto call = open(element);
    if (!call)
        return {AXError::apiDisabled, std::nullopt};
    unsigned wanted = 0;
    for (const auto &name : names)
        wanted |= factsOf(name);
    // When no name is known there is nothing to send, and interpret() then answers
    // attributeUnsupported for each of them.
    const Facts facts = wanted ? read(*call, element, wanted) : Facts{};
    std::vector<AccessibilityValue> values;
    for (const auto &name : names) {
        const auto one = interpret(name, facts);
        if (one.status != AXError::success)
            values.emplace_back(AccessibilityErrorBox{one.status});
        else if (one.value)
            values.push_back(*one.value);
        else
            values.emplace_back(AccessibilityNull{});
    }
    return {AXError::success, std::move(values)};
}

AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::boundsForRange(const AccessibilityElement &element,
    AccessibilityTextRange range)
{
    // The offsets travel as 32-bit integers, so both ends must fit. Subtracting instead of adding
    // avoids overflow in the check itself: location 2147483600 leaves room for a length of 47, and
    // 48 is refused.
    if (element.service.isEmpty() || range.location < 0 || range.length < 0 || range.location > INT_MAX
        || range.length > INT_MAX - range.location)
        return {AXError::failure, std::nullopt};
    auto call = open(element);
    if (!call)
        return {AXError::apiDisabled, std::nullopt};
    const int location = static_cast<int>(range.location);
    // A caret is the left edge of the character after it; a single character is its own box.
    Call::Answer answer;
    if (range.length <= 1) {
        // Boxes already known in this lookup, by character offset, failed answers included. The
        // caret guess in read() may have put this one here before anybody asked for it.
        const auto kept = m_facts.value(elementKey(element)).characters;
        if (kept.contains(location)) {
            answer = kept.value(location);
        } else {
            QList<Call::Answer> answers;
            // Goes through read() with no wanted facts, so that in a lookup the element's missing
            // facts and those of its ancestors travel in the same round trip as the box.
            read(*call, element, 0,
                 {call->message(element.service, element.path, textInterface,
                                QStringLiteral("GetCharacterExtents"), {location, coordinateType()})},
                 &answers);
            answer = answers.value(0, Call::Answer{AXError::failure, {}});
            // Any answer but a time-out is kept, errors included, so the same offset is not asked
            // twice.
            if (answer.status != AXError::cannotComplete)
                m_facts[elementKey(element)].characters.insert(location, answer);
        }
    } else {
        // AT-SPI takes a start and an end offset, not a length: location 5 with length 3 is sent
        // as 5 and 8. The range check above keeps the sum within an int.
        answer = call->invoke(element.service, element.path, textInterface, QStringLiteral("GetRangeExtents"),
                              {location, location + static_cast<int>(range.length), coordinateType()});
    }
    // A missing text method has its own code for attributes that take a parameter; other errors
    // pass through unchanged.
    if (answer.status != AXError::success)
        return {answer.status == AXError::attributeUnsupported ? AXError::parameterizedAttributeUnsupported
                                                               : answer.status,
                std::nullopt};
    const auto v = ints(answer.args, 4);
    if (!v)
        return {AXError::failure, std::nullopt};
    // A caret keeps the left edge, top and height of its character but loses the width: a box of
    // (120, 40, 9, 18) becomes (120, 40, 0, 18) before it is mapped.
    const auto box = toAccessibility(QRectF((*v)[0], (*v)[1], range.length == 0 ? 0 : (*v)[2], (*v)[3]));
    if (!box)
        return {AXError::failure, std::nullopt};
    return {AXError::success, *box};
}

AccessibilityAPI::SettableResult AtSpiAccessibilityTable::Lookup::isSettable(const AccessibilityElement &element)
{
    if (element.service.isEmpty())
        return {AXError::attributeUnsupported, false};
    auto call = open(element);
    if (!call)
        return {AXError::apiDisabled, false};
    const auto state = read(*call, element, factState).answers.value(factState);
    if (state.status != AXError::success)
        return {state.status, false};
    // A reply that does not hold readable state words is a failure, which callers can tell apart
    // from an element that is simply not editable.
    const auto words = state.args.size() == 1 ? states(state.args[0]) : std::nullopt;
    if (!words)
        return {AXError::failure, false};
    return {AXError::success, hasState(*words, stateEditable)};
}

// A Lookup made for one call has no time-outs of its own, so it takes the one that the plain table
// stored for the element.
std::optional<AtSpiAccessibilityTable::Call> AtSpiAccessibilityTable::Lookup::open(const AccessibilityElement &element)
{
    // An element nobody set a time-out on gets the longest the lookup ever sets.
    const float seconds = m_keep ? m_timeouts.value(timeoutKey(element), 0.1f) : m_table.sharedTimeout(element);
    return m_table.open(element, seconds);
}

// Builds the message for one fact without sending it, so that read() can batch it. Parent and
// CaretOffset are D-Bus properties: their replies come wrapped in a variant, which read() strips.
// The other facts are plain method calls.
QDBusMessage AtSpiAccessibilityTable::Lookup::request(const Call &call, const AccessibilityElement &e, Fact fact) const
{
    auto property = [&](const QString &interface, const QString &name) {
        return call.message(e.service, e.path, propertiesInterface, QStringLiteral("Get"), {interface, name});
    };
    switch (fact) {
    case factState:
        return call.message(e.service, e.path, accessibleInterface, QStringLiteral("GetState"));
    case factRole:
        return call.message(e.service, e.path, accessibleInterface, QStringLiteral("GetRole"));
    case factExtents:
        return call.message(e.service, e.path, componentInterface, QStringLiteral("GetExtents"), {coordinateType()});
    case factParent:
        return property(accessibleInterface, QStringLiteral("Parent"));
    case factCaret:
        return property(textInterface, QStringLiteral("CaretOffset"));
    case factSelections:
        return call.message(e.service, e.path, textInterface, QStringLiteral("GetNSelections"));
    case factSelection:
        return call.message(e.service, e.path, textInterface, QStringLiteral("GetSelection"), {0});
    }
    return {};
}

// The ancestors above the focused element that the walk will visit, by the parents read in
// this lookup where they are known and those remembered otherwise, with the extents of those
// that were scroll areas.
template<typename Want>
void AtSpiAccessibilityTable::Lookup::readAhead(Want &&want)
{
    // Until the focused element is known there is no chain to climb.
    if (!m_focused)
        return;
    AccessibilityElement current = *m_focused;
    // Stops a parent chain that loops: with A under B and B under A, the walk ends when A turns up
    // again.
    QSet<QString> seen{elementKey(current)};
    for (int step = 0; step < aheadAncestors; ++step) {
        std::optional<AccessibilityElement> parent;
        const auto kept = m_facts.constFind(elementKey(current));
        // A parent answer from this lookup takes precedence even when it is an error. The walk
        // then stops, instead of following a remembered parent that may be out of date.
        if (kept != m_facts.cend() && kept->answers.contains(factParent)) {
            const auto &answer = *kept->answers.constFind(factParent);
            if (answer.status == AXError::success)
                parent = reference(answer.args.value(0));
        } else {
            parent = m_table.rememberedParent(current);
        }
        if (!parent || parent->path == nullPath || parent->service.isEmpty() || seen.contains(elementKey(*parent)))
            return;
        seen.insert(elementKey(*parent));
        // An ancestor's remembered role stands; its parent and a scroll area's extents are
        // asked afresh.
        const bool roleKnown = m_table.rememberedRole(*parent).has_value();
        const bool root = parent->path == rootPath;
        // The root is not asked for a parent. An ancestor with a remembered role that was a scroll
        // area is asked for parent and extents; an unknown one below the root, for role and
        // parent. `want` drops facts that are already held or queued.
        want(*parent, (roleKnown ? 0u : factRole) | (root ? 0u : factParent)
                          | (m_table.isRememberedScrollArea(*parent) ? factExtents : 0u));
        if (root)
            return;
        current = *parent;
    }
}

// Sends in one round trip what the element lacks of `wanted` (and, in a lookup, of the rest
// of its facts), the facts of the ancestors ahead and the extra requests; answers the
// element's facts, and the extra answers in order.
AtSpiAccessibilityTable::Lookup::Facts AtSpiAccessibilityTable::Lookup::read(Call &call,
    const AccessibilityElement &element, unsigned wanted, const QList<QDBusMessage> &extra,
    QList<Call::Answer> *extraAnswers)
{
    struct Want {
        AccessibilityElement element;
        Fact fact;
    };
    // wants[i] describes requests[i]. The two lists must grow together, because replies are
    // matched back to element and fact by index.
    QList<Want> wants;
    QList<QDBusMessage> requests;
    // Fact bits already queued in this call, by element. The element being read can also turn up
    // among the ancestors ahead, and without this it would be asked twice.
    QHash<QString, unsigned> asked;
    auto want = [&](const AccessibilityElement &e, unsigned facts) {
        const QString key = elementKey(e);
        const auto kept = m_facts.constFind(key);
        for (Fact fact : everyFact) {
            if (!(facts & fact) || (asked.value(key) & fact) || (kept != m_facts.cend() && kept->has(fact)))
                continue;
            asked[key] |= fact;
            wants.append({e, fact});
            requests.append(request(call, e, fact));
        }
    };
    const bool focused = m_focused && elementKey(*m_focused) == elementKey(element);
    // What is worth fetching besides `wanted` depends on where the element stands: at the focus,
    // at an application's root, or somewhere between. It is added only in a lookup, since a single
    // call would throw it away.
    const unsigned around = focused ? focusFacts : element.path == rootPath ? factRole : ancestorFacts;
    want(element, wanted | (m_keep ? around : 0));
    if (m_keep)
        readAhead(want);
    // The caret is most often where the last lookup found it: its box goes out with the rest.
    // A plain flag beside the offset: GCC cannot follow an optional's engagement across the
    // call below and warned that it might be read uninitialised.
    bool guessing = false;
    int caretGuess = 0;
    if (focused && (asked.value(elementKey(element)) & factCaret)) {
        // Guesses only when the caret is being asked for and the box at the remembered offset is
        // not yet held. A wrong guess does no harm to the result: the box is stored under its own
        // offset, and boundsForRange() asks for the real one.
        if (const std::optional<int> remembered = m_table.rememberedCaret(element);
            remembered && !m_facts.value(elementKey(element)).characters.contains(*remembered)) {
            guessing = true;
            caretGuess = *remembered;
        }
    }
    // The batch holds the facts first, then at most one guess, then the extra requests. With six
    // facts, one guess and one extra, `own` is 6, `guesses` is 1 and the extra answer is at index
    // 7. This relies on invokeAll() giving one answer per request, in order.
    const qsizetype own = requests.size();
    if (guessing)
        requests.append(call.message(element.service, element.path, textInterface,
                                     QStringLiteral("GetCharacterExtents"), {caretGuess, coordinateType()}));
    const qsizetype guesses = requests.size() - own;
    requests += extra;
    auto answers = call.invokeAll(requests);
    if (guessing && answers[own].status != AXError::cannotComplete)
        m_facts[elementKey(element)].characters.insert(caretGuess, answers[own]);
    // Starts from what the lookup already holds, so the result also contains facts that were not
    // asked this time; new answers are laid over it below.
    Facts result = m_facts.value(elementKey(element));
    for (qsizetype i = 0; i < own; ++i) {
        auto &answer = answers[i];
        const auto &[e, fact] = wants[i];
        // These two are property replies. The variant is stripped once, here, so that stored
        // answers hold the bare value; a reply without exactly one valid value turns into a
        // failure.
        if ((fact == factParent || fact == factCaret) && answer.status == AXError::success) {
            const QVariant value = answer.args.size() == 1 ? unwrapped(answer.args[0]) : QVariant();
            answer = value.isValid() ? Call::Answer{AXError::success, {value}} : Call::Answer{AXError::failure, {}};
        }
        // The step above made a reply without a value a failure, so args[0] exists here. Parents,
        // roles and carets also go to the table, where later lookups use them to read ahead.
        if (fact == factParent && answer.status == AXError::success) {
            if (const auto parent = reference(answer.args[0]))
                m_table.rememberParent(e, *parent);
        }
        if (fact == factRole && answer.status == AXError::success && answer.args.size() == 1) {
            if (const auto role = basic<uint>(answer.args[0]))
                m_table.rememberRole(e, *role);
        }
        if (fact == factCaret && answer.status == AXError::success) {
            if (const auto offset = basic<int>(answer.args[0]))
                m_table.rememberCaret(e, *offset);
        }
        // An ancestor gone since: the next lookup walks up afresh.
        if (answer.status == AXError::invalidUIElement && m_focused && elementKey(e) != elementKey(*m_focused))
            m_table.forgetParent(*m_focused);
        // The caller gets even a timed-out answer, so that its status reaches interpret(),
        // although such an answer is not stored for later calls.
        if (elementKey(e) == elementKey(element))
            result.answers.insert(fact, answer);
        // A call that ran out of time is asked again when it is needed.
        if (answer.status != AXError::cannotComplete)
            m_facts[elementKey(e)].answers.insert(fact, answer);
    }
    // Skips the facts and the guess, so the caller sees only answers to its own extra requests.
    if (extraAnswers)
        *extraAnswers = answers.mid(own + guesses);
    // Has to follow the loop, because it climbs by the parents that the loop has just stored.
    if (m_keep)
        recallRoles();
    return result;
}

// Up from the focused element by the parents read in this lookup, the ancestors whose role
// an earlier lookup learnt keep it: a role does not change, a parent may.
void AtSpiAccessibilityTable::Lookup::recallRoles()
{
    if (!m_focused)
        return;
    AccessibilityElement current = *m_focused;
    QSet<QString> seen{elementKey(current)};
    for (int step = 0; step < aheadAncestors; ++step) {
        const auto kept = m_facts.constFind(elementKey(current));
        // Without a parent read in this lookup the climb ends; unlike readAhead(), it does not
        // fall back to a remembered one.
        if (kept == m_facts.cend() || !kept->answers.contains(factParent))
            return;
        const auto &answer = *kept->answers.constFind(factParent);
        const auto parent = answer.status == AXError::success ? reference(answer.args.value(0)) : std::nullopt;
        if (!parent || parent->path == nullPath || parent->service.isEmpty() || seen.contains(elementKey(*parent)))
            return;
        seen.insert(elementKey(*parent));
        // This may insert an entry and rehash the table, so `kept` and `answer` must not be used
        // after it. `parent` is a copy and stays valid.
        Facts &facts = m_facts[elementKey(*parent)];
        // A role answered in this lookup stands, and a recalled one is not looked up again.
        if (!facts.answers.contains(factRole) && !facts.recalledRole)
            facts.recalledRole = m_table.rememberedRole(*parent);
        current = *parent;
    }
}

// Builds one attribute's value from answers already fetched and sends nothing to the element. A
// fact that is absent counts as a failure, and the status of a failed call is passed on as it is.
AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::interpret(const QString &name, const Facts &facts) const
{
    auto fact = [&](Fact f) { return facts.answers.value(f, Call::Answer{AXError::failure, {}}); };
    if (name == QLatin1String("AXRole")) {
        // A recalled role serves only while the lookup holds no answer for the role; an answer,
        // even a failed one, goes before it.
        if (!facts.answers.contains(factRole) && facts.recalledRole)
            return {AXError::success, roleName(*facts.recalledRole)};
        const auto answer = fact(factRole);
        if (answer.status != AXError::success)
            return {answer.status, std::nullopt};
        const auto role = answer.args.size() == 1 ? basic<uint>(answer.args[0]) : std::nullopt;
        if (!role)
            return {AXError::failure, std::nullopt};
        return {AXError::success, roleName(*role)};
    }
    if (name == QLatin1String("AXSelectedTextRange"))
        return selectedRange(fact(factCaret), fact(factSelections), fact(factSelection));
    if (name == QLatin1String("AXFrame") || name == QLatin1String("AXPosition") || name == QLatin1String("AXSize")) {
        const auto answer = fact(factExtents);
        if (answer.status != AXError::success)
            return {answer.status, std::nullopt};
        std::optional<std::array<int, 4>> values;
        if (answer.args.size() == 1) {
            // The extents must arrive as one structure of four integers: x, y, width and height.
            // Otherwise `values` stays empty and the attribute fails.
            if (auto argument = structured(answer.args[0], "(iiii)")) {
                std::array<int, 4> v{};
                argument->beginStructure();
                *argument >> v[0] >> v[1] >> v[2] >> v[3];
                argument->endStructure();
                values = v;
            }
        }
        if (!values)
            return {AXError::failure, std::nullopt};
        const auto &v = *values;
        // A size does not depend on where the window is, so only the scale applies: 300 x 60 at
        // scale 2 gives 150 x 30. It can therefore succeed where the position of the same element
        // cannot be mapped.
        if (name == QLatin1String("AXSize")) {
            const double scale = m_table.mapping().scale;
            return {AXError::success, QSizeF(v[2] / scale, v[3] / scale)};
        }
        const auto mapped = toAccessibility(QRectF(v[0], v[1], v[2], v[3]));
        if (!mapped)
            return {AXError::failure, std::nullopt};
        const QRectF frame = *mapped;
        if (name == QLatin1String("AXPosition"))
            return {AXError::success, frame.topLeft()};
        return {AXError::success, frame};
    }
    if (name == QLatin1String("AXParent")) {
        const auto answer = fact(factParent);
        if (answer.status != AXError::success)
            return {answer.status, std::nullopt};
        const auto parent = reference(answer.args.value(0));
        if (!parent)
            return {AXError::failure, std::nullopt};
        // A null path or an empty service means that there is no parent, which is reported as
        // noValue; a reference that cannot be read is a failure.
        if (parent->path == nullPath || parent->service.isEmpty())
            return {AXError::noValue, std::nullopt};
        return {AXError::success, *parent};
    }
    return {AXError::attributeUnsupported, std::nullopt};
}

// Maps a box as the application reported it to the coordinates that callers get. Where positions
// are relative to the window, the window's origin is added first, and without an origin there is
// no result.
std::optional<QRectF> AtSpiAccessibilityTable::Lookup::toAccessibility(const QRectF &box) const
{
    if (!m_windowRelative)
        return m_table.toAccessibility(box);
    // An optional inside an optional: the outer one tells whether the origin was asked for, the
    // inner one whether there was any. A miss is remembered too, so the window is queried and the
    // message logged at most once per Lookup.
    if (!m_windowOrigin) {
        m_windowOrigin = m_table.m_focusedWindow->contentOrigin(m_pid);
        if (!*m_windowOrigin)
            qCDebug(lcAccessibility, "pid %lld: its positions are relative to its window, and the window with the "
                    "focus is not one of its own", static_cast<long long>(m_pid));
    }
    if (!*m_windowOrigin)
        return std::nullopt;
    // Shifts before mapping: a box at (10, 20) in a window whose content starts at (500, 300) is
    // mapped from (510, 320).
    return m_table.toAccessibility(box.translated(**m_windowOrigin));
}

// Checks caret, count and selection in that order, and the first one that fails decides the
// status. An element whose caret cannot be read therefore reports no selection either.
AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::selectedRange(const Call::Answer &caret,
    const Call::Answer &count, const Call::Answer &first)
{
    if (caret.status != AXError::success)
        return {caret.status, std::nullopt};
    const auto offset = caret.args.size() == 1 ? basic<int>(caret.args[0]) : std::nullopt;
    if (!offset)
        return {AXError::failure, std::nullopt};
    if (count.status != AXError::success)
        return {count.status, std::nullopt};
    const auto selections = count.args.size() == 1 ? basic<int>(count.args[0]) : std::nullopt;
    if (!selections)
        return {AXError::failure, std::nullopt};
    // The first selection was asked with the count; it counts only when there is one.
    if (*selections > 0) {
        if (first.status != AXError::success)
            return {first.status, std::nullopt};
        const auto bounds = ints(first.args, 2);
        if (!bounds)
            return {AXError::failure, std::nullopt};
        // The two ends may come in either order: (9, 4) gives location 4 and length 5. An empty
        // selection such as (4, 4) falls through to the caret offset with length 0.
        const qint64 start = std::min((*bounds)[0], (*bounds)[1]);
        const qint64 end = std::max((*bounds)[0], (*bounds)[1]);
        if (end > start)
            return {AXError::success, AccessibilityTextRange{start, end - start}};
    }
    return {AXError::success, AccessibilityTextRange{*offset, 0}};
}

// Fills the table of calls for general use. Its functions hold a plain pointer to this object, as
// do the lookups made through forLookup, so the object must outlive each table it hands out.
AccessibilityAPI AtSpiAccessibilityTable::api()
{
    AccessibilityAPI api;
    // The application is found in the registry on its first read, under a messaging time-out.
    api.application = [](qint64 pid) { return AccessibilityElement{QString(), QString(), pid}; };
    api.setTimeout = [this](const AccessibilityElement &element, float seconds) {
        if (!(seconds > 0))
            return AXError::failure;
        // The plain table's time-outs are shared state, so they are changed only under the lock.
        std::lock_guard lock(m_mutex);
        // A time-out matters only until the element's next call: keep the table small.
        if (m_timeouts.size() >= maxKeptTimeouts)
            m_timeouts.clear();
        m_timeouts.insert(timeoutKey(element), seconds);
        return AXError::success;
    };
    // Each call on its own: nothing is kept from one to the next.
    api.copy = [this](const AccessibilityElement &element, const QString &name) {
        return Lookup(*this, false).copy(element, name);
    };
    api.copyMultiple = [this](const AccessibilityElement &element, const QStringList &names) {
        return Lookup(*this, false).copyMultiple(element, names);
    };
    api.boundsForRange = [this](const AccessibilityElement &element, AccessibilityTextRange range) {
        return Lookup(*this, false).boundsForRange(element, range);
    };
    api.isSettable = [this](const AccessibilityElement &element) { return Lookup(*this, false).isSettable(element); };
    api.equal = [](const AccessibilityElement &a, const AccessibilityElement &b) { return a == b; };
    // The functions of one table share a single Lookup, which lives until the last copy of them is
    // gone and takes its kept facts with it. `one.forLookup` stays empty. `application` and
    // `equal` are captured by value because the local `api` does not outlast this method.
    api.forLookup = [this, application = api.application, equal = api.equal] {
        auto lookup = std::make_shared<Lookup>(*this, true);
        AccessibilityAPI one;
        one.application = application;
        // Stored in the lookup itself and without a lock, as are its facts, so one such table must
        // not be called from two threads at once.
        one.setTimeout = [lookup](const AccessibilityElement &element, float seconds) {
            return lookup->setTimeout(element, seconds);
        };
        one.copy = [lookup](const AccessibilityElement &element, const QString &name) {
            return lookup->copy(element, name);
        };
        one.copyMultiple = [lookup](const AccessibilityElement &element, const QStringList &names) {
            return lookup->copyMultiple(element, names);
        };
        one.boundsForRange = [lookup](const AccessibilityElement &element, AccessibilityTextRange range) {
            return lookup->boundsForRange(element, range);
        };
        one.isSettable = [lookup](const AccessibilityElement &element) { return lookup->isSettable(element); };
        one.equal = equal;
        return one;
    };
    return api;
}

} // namespace vanto
