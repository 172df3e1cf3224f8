#include "platform/accessibility/AtSpiAccessibilityTable.h"

#include "platform/accessibility/AtSpiCall.h"
#include "platform/accessibility/AccessibilityLog.h"
#include "platform/accessibility/AtSpiBus.h"
#include "platform/accessibility/AtSpiFocusEvents.h"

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
constexpr std::array<Fact, 7> everyFact{factState,  factRole,       factExtents,  factParent,
                                        factCaret, factSelections, factSelection};
constexpr unsigned textFacts = factCaret | factSelections | factSelection;
// What the walk up to the enclosing scroll areas reads of each ancestor; the extents only of
// scroll areas.
constexpr unsigned ancestorFacts = factRole | factParent;
// What the lookup reads of the focused element, the check that it has the focus included.
constexpr unsigned focusFacts = factState | ancestorFacts | factExtents | textFacts;
// The ancestors read ahead: as many as the walk visits.
constexpr int aheadAncestors = 8;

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

QDBusMessage pidRequest(const QString &service)
{
    auto request = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                  QStringLiteral("/org/freedesktop/DBus"),
                                                  QStringLiteral("org.freedesktop.DBus"),
                                                  QStringLiteral("GetConnectionUnixProcessID"));
    request << service;
    return request;
}

} // namespace

// The reads of one lookup. Each fact of an element is read once and kept until the lookup ends;
// what does not depend on another read goes out with it, in one round trip: the focused
// element's facts with the check that it still has the focus, and the facts of the ancestors
// the walk up from it will visit. Which ancestors those are is remembered from earlier lookups,
// only to choose what to send: the walk goes by the parents read in this one.
class AtSpiAccessibilityTable::Lookup {
public:
    // A lookup that keeps nothing serves one call and keeps no time-outs of its own.
    Lookup(AtSpiAccessibilityTable &table, bool keep)
        : m_table(table)
        , m_keep(keep)
    {
    }

    std::int32_t setTimeout(const AccessibilityElement &element, float seconds)
    {
        if (!(seconds > 0))
            return AXError::failure;
        m_timeouts.insert(timeoutKey(element), seconds);
        return AXError::success;
    }

    AccessibilityAPI::CopyResult copy(const AccessibilityElement &element, const QString &name)
    {
        auto call = open(element);
        if (!call)
            return {AXError::apiDisabled, std::nullopt};
        if (element.service.isEmpty()) {
            if (name == QLatin1String("AXFocusedUIElement") && element.pid > 0)
                return focusedElement(element, *call);
            return {AXError::attributeUnsupported, std::nullopt};
        }
        // An application's root stands on the desktop, which never clips: the walk up ends there.
        if (name == QLatin1String("AXParent") && element.path == rootPath)
            return {AXError::noValue, std::nullopt};
        const unsigned wanted = factsOf(name);
        if (!wanted)
            return {AXError::attributeUnsupported, std::nullopt};
        return interpret(name, read(*call, element, wanted));
    }

    AccessibilityAPI::CopyMultipleResult copyMultiple(const AccessibilityElement &element, const QStringList &names)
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

    AccessibilityAPI::CopyResult boundsForRange(const AccessibilityElement &element, AccessibilityTextRange range)
    {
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
            const auto kept = m_facts.value(elementKey(element)).characters;
            if (kept.contains(location)) {
                answer = kept.value(location);
            } else {
                QList<Call::Answer> answers;
                read(*call, element, 0,
                     {call->message(element.service, element.path, textInterface,
                                    QStringLiteral("GetCharacterExtents"), {location, coordTypeScreen})},
                     &answers);
                answer = answers.value(0, Call::Answer{AXError::failure, {}});
                if (answer.status != AXError::cannotComplete)
                    m_facts[elementKey(element)].characters.insert(location, answer);
            }
        } else {
            answer = call->invoke(element.service, element.path, textInterface, QStringLiteral("GetRangeExtents"),
                                  {location, location + static_cast<int>(range.length), coordTypeScreen});
        }
        if (answer.status != AXError::success)
            return {answer.status == AXError::attributeUnsupported ? AXError::parameterizedAttributeUnsupported
                                                                   : answer.status,
                    std::nullopt};
        const auto v = ints(answer.args, 4);
        if (!v)
            return {AXError::failure, std::nullopt};
        QRectF box((*v)[0], (*v)[1], range.length == 0 ? 0 : (*v)[2], (*v)[3]);
        return {AXError::success, m_table.toAccessibility(box)};
    }

    AccessibilityAPI::SettableResult isSettable(const AccessibilityElement &element)
    {
        if (element.service.isEmpty())
            return {AXError::attributeUnsupported, false};
        auto call = open(element);
        if (!call)
            return {AXError::apiDisabled, false};
        const auto state = read(*call, element, factState).answers.value(factState);
        if (state.status != AXError::success)
            return {state.status, false};
        const auto words = state.args.size() == 1 ? states(state.args[0]) : std::nullopt;
        if (!words)
            return {AXError::failure, false};
        return {AXError::success, hasState(*words, stateEditable)};
    }

private:
    struct Facts {
        QHash<unsigned, Call::Answer> answers;
        // Character boxes by offset.
        QHash<int, Call::Answer> characters;
        // An ancestor's role as an earlier lookup learnt it, standing in for a read.
        std::optional<uint> recalledRole;
        bool has(Fact fact) const { return answers.contains(fact) || (fact == factRole && recalledRole); }
    };

    std::optional<Call> open(const AccessibilityElement &element)
    {
        // An element nobody set a time-out on gets the longest the lookup ever sets.
        const float seconds = m_keep ? m_timeouts.value(timeoutKey(element), 0.1f) : m_table.sharedTimeout(element);
        return m_table.open(element, seconds);
    }

    QDBusMessage request(const Call &call, const AccessibilityElement &e, Fact fact) const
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
            return call.message(e.service, e.path, componentInterface, QStringLiteral("GetExtents"), {coordTypeScreen});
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

    // Sends in one round trip what the element lacks of `wanted` (and, in a lookup, of the rest
    // of its facts), the facts of the ancestors ahead and the extra requests; answers the
    // element's facts, and the extra answers in order.
    Facts read(Call &call, const AccessibilityElement &element, unsigned wanted, const QList<QDBusMessage> &extra = {},
               QList<Call::Answer> *extraAnswers = nullptr)
    {
        struct Want {
            AccessibilityElement element;
            Fact fact;
        };
        QList<Want> wants;
        QList<QDBusMessage> requests;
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
        const unsigned around = focused ? focusFacts : element.path == rootPath ? factRole : ancestorFacts;
        want(element, wanted | (m_keep ? around : 0));
        if (m_keep)
            readAhead(want);
        // The caret is most often where the last lookup found it: its box goes out with the rest.
        std::optional<int> caretGuess;
        if (focused && (asked.value(elementKey(element)) & factCaret)) {
            caretGuess = m_table.rememberedCaret(element);
            if (caretGuess && m_facts.value(elementKey(element)).characters.contains(*caretGuess))
                caretGuess.reset();
        }
        const qsizetype own = requests.size();
        if (caretGuess)
            requests.append(call.message(element.service, element.path, textInterface,
                                         QStringLiteral("GetCharacterExtents"), {*caretGuess, coordTypeScreen}));
        const qsizetype guesses = requests.size() - own;
        requests += extra;
        auto answers = call.invokeAll(requests);
        if (caretGuess && answers[own].status != AXError::cannotComplete)
            m_facts[elementKey(element)].characters.insert(*caretGuess, answers[own]);
        Facts result = m_facts.value(elementKey(element));
        for (qsizetype i = 0; i < own; ++i) {
            auto &answer = answers[i];
            const auto &[e, fact] = wants[i];
            if ((fact == factParent || fact == factCaret) && answer.status == AXError::success) {
                const QVariant value = answer.args.size() == 1 ? unwrapped(answer.args[0]) : QVariant();
                answer = value.isValid() ? Call::Answer{AXError::success, {value}} : Call::Answer{AXError::failure, {}};
            }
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
            if (elementKey(e) == elementKey(element))
                result.answers.insert(fact, answer);
            // A call that ran out of time is asked again when it is needed.
            if (answer.status != AXError::cannotComplete)
                m_facts[elementKey(e)].answers.insert(fact, answer);
        }
        if (extraAnswers)
            *extraAnswers = answers.mid(own + guesses);
        if (m_keep)
            recallRoles();
        return result;
    }

    // Up from the focused element by the parents read in this lookup, the ancestors whose role
    // an earlier lookup learnt keep it: a role does not change, a parent may.
    void recallRoles()
    {
        if (!m_focused)
            return;
        AccessibilityElement current = *m_focused;
        QSet<QString> seen{elementKey(current)};
        for (int step = 0; step < aheadAncestors; ++step) {
            const auto kept = m_facts.constFind(elementKey(current));
            if (kept == m_facts.cend() || !kept->answers.contains(factParent))
                return;
            const auto &answer = *kept->answers.constFind(factParent);
            const auto parent = answer.status == AXError::success ? reference(answer.args.value(0)) : std::nullopt;
            if (!parent || parent->path == nullPath || parent->service.isEmpty() || seen.contains(elementKey(*parent)))
                return;
            seen.insert(elementKey(*parent));
            Facts &facts = m_facts[elementKey(*parent)];
            if (!facts.answers.contains(factRole) && !facts.recalledRole)
                facts.recalledRole = m_table.rememberedRole(*parent);
            current = *parent;
        }
    }

    // The ancestors above the focused element that the walk will visit, by the parents read in
    // this lookup where they are known and those remembered otherwise, with the extents of those
    // that were scroll areas.
    template<typename Want>
    void readAhead(Want &&want)
    {
        if (!m_focused)
            return;
        AccessibilityElement current = *m_focused;
        QSet<QString> seen{elementKey(current)};
        for (int step = 0; step < aheadAncestors; ++step) {
            std::optional<AccessibilityElement> parent;
            const auto kept = m_facts.constFind(elementKey(current));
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
            want(*parent, (roleKnown ? 0u : factRole) | (root ? 0u : factParent)
                              | (m_table.isRememberedScrollArea(*parent) ? factExtents : 0u));
            if (root)
                return;
            current = *parent;
        }
    }

    AccessibilityAPI::CopyResult interpret(const QString &name, const Facts &facts) const
    {
        auto fact = [&](Fact f) { return facts.answers.value(f, Call::Answer{AXError::failure, {}}); };
        if (name == QLatin1String("AXRole")) {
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
            if (name == QLatin1String("AXSize")) {
                const double scale = m_table.mapping().scale;
                return {AXError::success, QSizeF(v[2] / scale, v[3] / scale)};
            }
            const QRectF frame = m_table.toAccessibility(QRectF(v[0], v[1], v[2], v[3]));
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
            if (parent->path == nullPath || parent->service.isEmpty())
                return {AXError::noValue, std::nullopt};
            return {AXError::success, *parent};
        }
        return {AXError::attributeUnsupported, std::nullopt};
    }

    static AccessibilityAPI::CopyResult selectedRange(const Call::Answer &caret, const Call::Answer &count,
                                                      const Call::Answer &first)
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
            const qint64 start = std::min((*bounds)[0], (*bounds)[1]);
            const qint64 end = std::max((*bounds)[0], (*bounds)[1]);
            if (end > start)
                return {AXError::success, AccessibilityTextRange{start, end - start}};
        }
        return {AXError::success, AccessibilityTextRange{*offset, 0}};
    }

    AccessibilityAPI::CopyResult focusedElement(const AccessibilityElement &application, Call &call)
    {
        bool known = false;
        auto found = findApplication(application.pid, call, &known);
        if (found.status != AXError::success)
            return found;
        const auto app = std::get<AccessibilityElement>(*found.value);
        auto result = focusIn(application.pid, app, call);
        // An application learnt in an earlier lookup that fails now may have left the bus:
        // ask the registry afresh.
        if (known && result.status != AXError::success && result.status != AXError::noValue) {
            m_table.forgetApplication(call.busName(), application.pid);
            found = findApplication(application.pid, call, &known);
            if (found.status != AXError::success)
                return found;
            const auto fresh = std::get<AccessibilityElement>(*found.value);
            if (!(fresh == app))
                result = focusIn(application.pid, fresh, call);
        }
        if (result.status == AXError::success && result.value)
            m_focused = std::get<AccessibilityElement>(*result.value);
        return result;
    }

    AccessibilityAPI::CopyResult findApplication(qint64 pid, Call &call, bool *known)
    {
        const QString bus = call.busName();
        *known = false;
        if (auto app = m_table.knownApplication(bus, pid)) {
            *known = true;
            return {AXError::success, *app};
        }
        // The registry's applications, and at once the processes of those that reported a focus.
        QList<QDBusMessage> requests{
            call.message(registryService, rootPath, accessibleInterface, QStringLiteral("GetChildren"))};
        const QStringList reporting = m_table.m_events->reportingServices(bus);
        for (const auto &service : reporting)
            requests.append(pidRequest(service));
        const auto first = call.invokeAll(requests);
        const auto &children = first.value(0, Call::Answer{AXError::failure, {}});
        if (children.status != AXError::success)
            return {children.status, std::nullopt};
        const auto applications = children.args.size() == 1 ? references(children.args[0]) : std::nullopt;
        if (!applications)
            return {AXError::failure, std::nullopt};
        QHash<QString, uint> pids;
        for (qsizetype i = 0; i < reporting.size() && i + 1 < first.size(); ++i) {
            const auto &answer = first[i + 1];
            if (answer.status == AXError::success && answer.args.size() == 1) {
                if (const auto found = basic<uint>(answer.args[0]))
                    pids.insert(reporting[i], *found);
            }
        }
        auto match = [&]() -> std::optional<AccessibilityElement> {
            QSet<uint> learnt;
            std::optional<AccessibilityElement> found;
            for (const auto &candidate : *applications) {
                const auto it = pids.constFind(candidate.service);
                if (it == pids.cend() || learnt.contains(*it))
                    continue;
                learnt.insert(*it);
                m_table.rememberApplication(bus, *it, candidate);
                if (*it == static_cast<uint>(pid) && !found)
                    found = candidate;
            }
            return found;
        };
        if (const auto found = match())
            return {AXError::success, *found};

        // Ask the bus for every other application's process at once rather than one after another.
        QList<QDBusMessage> rest;
        QList<qsizetype> restIndex;
        for (qsizetype i = 0; i < applications->size(); ++i) {
            if (!pids.contains((*applications)[i].service)) {
                rest.append(pidRequest((*applications)[i].service));
                restIndex.append(i);
            }
        }
        const auto answers = call.invokeAll(rest);
        for (qsizetype i = 0; i < answers.size(); ++i) {
            const auto &candidate = (*applications)[restIndex[i]];
            if (answers[i].status == AXError::success && answers[i].args.size() == 1) {
                if (const auto found = basic<uint>(answers[i].args[0]))
                    pids.insert(candidate.service, *found);
            }
            if (pids.value(candidate.service) == static_cast<uint>(pid) && pids.contains(candidate.service))
                break;
            if (answers[i].status == AXError::cannotComplete)
                return {AXError::cannotComplete, std::nullopt};
        }
        if (const auto found = match())
            return {AXError::success, *found};
        qCDebug(lcAccessibility, "pid %lld: no application of this process on the accessibility bus (%lld there)", pid,
                static_cast<long long>(applications->size()));
        return {AXError::noValue, std::nullopt};
    }

    AccessibilityAPI::CopyResult focusIn(qint64 pid, const AccessibilityElement &app, Call &call)
    {
        // Nothing claiming the focus is often a moment's state: the shortcut's key grab takes the
        // focus from the application's window until the grab ends, and a toolkit may be between the
        // two. Ask again while the call's time lasts, at once when a focus report comes in.
        quint64 reports = m_table.m_events->reports();
        // A loss just reported is most likely that grab's: unless the press tells so for sure,
        // its end is awaited, briefly, rather than the element asked while it lacks the focus.
        if (const auto report = m_table.m_events->lastReport(call.busName(), app.service);
            report && !report->focused && !isGrabLoss(*report)
            && std::chrono::steady_clock::now() - report->at < std::chrono::milliseconds(recentLossMs)) {
            const int left = call.remainingMs() - reaskReserveMs;
            if (left > 0 && m_table.m_events->waitForReport(reports, std::min(left, regainWaitMs)))
                reports = m_table.m_events->reports();
        }
        QString none;
        for (int searches = 1;; ++searches) {
            const auto result = searchFocus(app, call, &none);
            // A search asked again that runs out of the call's time changes nothing: the application
            // answered before that nothing has the focus.
            if (searches > 1 && result.status == AXError::cannotComplete) {
                qCDebug(lcAccessibility, "pid %lld (%s): no element claims the focus: %s; out of time asking again",
                        pid, qUtf8Printable(app.service), qUtf8Printable(none));
                return {AXError::noValue, std::nullopt};
            }
            if (result.status != AXError::noValue)
                return result;
            const int left = call.remainingMs() - reaskReserveMs;
            if (left <= 0) {
                qCDebug(lcAccessibility, "pid %lld (%s): no element claims the focus: %s; searched %d times", pid,
                        qUtf8Printable(app.service), qUtf8Printable(none), searches);
                return result;
            }
            if (searches == 1)
                qCDebug(lcAccessibility, "pid %lld (%s): no element claims the focus yet: %s; asking again", pid,
                        qUtf8Printable(app.service), qUtf8Printable(none));
            m_table.m_events->waitForReport(reports, std::min(left, reaskIntervalMs));
            reports = m_table.m_events->reports();
        }
    }

    // A loss the application reported from about the key's press on, for a lookup that press
    // started: the key's own grab took the focus, and gives it back when it ends.
    bool isGrabLoss(const AtSpiFocusEvents::Report &report) const
    {
        const auto press = m_table.keyPress();
        return !report.focused && isPressRecent() && report.at >= *press - std::chrono::milliseconds(grabLossLeadMs);
    }

    bool isPressRecent() const
    {
        const auto press = m_table.keyPress();
        return press && std::chrono::steady_clock::now() - *press < std::chrono::milliseconds(recentLossMs);
    }

    // Whether the application reports, soon, that the element lost the focus to the key's grab.
    bool awaitGrabLoss(Call &call, const AccessibilityElement &app, const QString &path)
    {
        auto lost = [&] {
            const auto report = m_table.m_events->lastReport(call.busName(), app.service);
            return report && report->path == path && isGrabLoss(*report);
        };
        const quint64 seen = m_table.m_events->reports();
        if (lost())
            return true;
        const int left = call.remainingMs() - reaskReserveMs;
        return left > 0 && m_table.m_events->waitForReport(seen, std::min(left, regainWaitMs)) && lost();
    }

    AccessibilityAPI::CopyResult searchFocus(const AccessibilityElement &app, Call &call, QString *none)
    {
        // The application's last focus report comes first: the element's facts come in the same
        // round trip as the check that it still has the focus.
        if (const auto report = m_table.m_events->lastReport(call.busName(), app.service)) {
            const bool grabbed = isGrabLoss(*report);
            const AccessibilityElement reported{app.service, report->path, 0};
            // Asked again, it may have lost or gained the focus meanwhile.
            m_facts.remove(elementKey(reported));
            m_focused = reported;
            const auto state = read(call, reported, factState).answers.value(factState);
            m_focused.reset();
            // An application that does not answer is not asked again; a report that does not
            // hold, for whatever reason, leaves the search.
            if (state.status == AXError::cannotComplete)
                return {state.status, std::nullopt};
            const auto words = state.status == AXError::success && state.args.size() == 1 ? states(state.args[0])
                                                                                          : std::nullopt;
            // Under the key's grab, the element that had the focus stands while it still shows.
            if (words && (hasState(*words, stateFocused) || (grabbed && hasState(*words, stateShowing))))
                return {AXError::success, reported};
            // It lost the focus, and has not said so yet: under a press, that grab's loss, which
            // is on its way, is awaited briefly with the element's facts in hand.
            if (words && report->focused && hasState(*words, stateShowing) && isPressRecent()
                && awaitGrabLoss(call, app, report->path))
                return {AXError::success, reported};
        }
        QDBusArgument rule;
        rule.beginStructure();
        rule << QList<int>{int(1u << stateFocused), 0} << collectionMatchAll << QMap<QString, QString>()
             << collectionMatchAll << QList<int>() << collectionMatchAll << QStringList() << collectionMatchAll << false;
        rule.endStructure();
        const auto matches = call.invoke(app.service, app.path, QStringLiteral("org.a11y.atspi.Collection"),
                                         QStringLiteral("GetMatches"),
                                         {QVariant::fromValue(rule), collectionSortCanonical, 1, true});
        if (matches.status == AXError::success) {
            const auto found = matches.args.size() == 1 ? references(matches.args[0]) : std::nullopt;
            if (!found)
                return {AXError::failure, std::nullopt};
            if (found->isEmpty() || found->first().path == nullPath || found->first().service.isEmpty()) {
                *none = QStringLiteral("its search for the focused state finds nothing");
                return {AXError::noValue, std::nullopt};
            }
            return {AXError::success, found->first()};
        }
        // Qt's bridge answers for an interface it lacks that the object is unknown, on the very
        // object the registry has just named.
        const bool searchable = matches.status != AXError::attributeUnsupported
            && matches.errorName != QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
        if (searchable)
            return {matches.status, std::nullopt};
        // Without a searchable tree, and no report that holds (the focus came before anyone
        // listened): the walk down.
        return walkToFocus(app, call, none);
    }

    AccessibilityAPI::CopyResult walkToFocus(const AccessibilityElement &app, Call &call, QString *none)
    {
        QSet<QString> seen{app.path};
        // The children of every node at once; nodes that vanished meanwhile or have none are passed.
        auto childrenOf = [&](const QList<AccessibilityElement> &nodes, qsizetype perNode,
                              QList<AccessibilityElement> *children) -> std::int32_t {
            QList<QDBusMessage> requests;
            for (const auto &node : nodes)
                requests.append(call.message(node.service, node.path, accessibleInterface, QStringLiteral("GetChildren")));
            const auto answers = call.invokeAll(requests);
            for (const auto &answer : answers) {
                if (answer.status == AXError::cannotComplete)
                    return answer.status;
                if (answer.status != AXError::success)
                    continue;
                const auto list = answer.args.size() == 1 ? references(answer.args[0]) : std::nullopt;
                if (!list)
                    return AXError::failure;
                for (const auto &child : list->mid(0, perNode)) {
                    // Only the application's own objects, each once: no detours, no cycles.
                    if (seen.size() >= maxWalkNodes)
                        break;
                    if (child.service != app.service || child.path == nullPath || seen.contains(child.path))
                        continue;
                    seen.insert(child.path);
                    children->append(child);
                }
            }
            return AXError::success;
        };
        // A node that could not tell its states has none.
        auto statesOf = [&](const QList<AccessibilityElement> &nodes,
                            QList<QList<uint>> *words) -> std::int32_t {
            QList<QDBusMessage> requests;
            for (const auto &node : nodes)
                requests.append(call.message(node.service, node.path, accessibleInterface, QStringLiteral("GetState")));
            const auto answers = call.invokeAll(requests);
            for (const auto &answer : answers) {
                if (answer.status == AXError::cannotComplete)
                    return answer.status;
                if (answer.status != AXError::success) {
                    words->append(QList<uint>());
                    continue;
                }
                const auto set = answer.args.size() == 1 ? states(answer.args[0]) : std::nullopt;
                if (!set)
                    return AXError::failure;
                words->append(*set);
            }
            return AXError::success;
        };

        QList<AccessibilityElement> windows;
        QList<QList<uint>> windowStates;
        if (const auto status = childrenOf({app}, maxWalkWindows, &windows); status != AXError::success)
            return {status, std::nullopt};
        if (const auto status = statesOf(windows, &windowStates); status != AXError::success)
            return {status, std::nullopt};
        QList<AccessibilityElement> level;
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (hasState(windowStates[i], stateActive))
                level.append(windows[i]);
        }
        if (level.isEmpty()) {
            *none = QStringLiteral("no focus report, and no active window among its %1").arg(windows.size());
            return {AXError::noValue, std::nullopt};
        }
        for (int depth = 0; depth < maxWalkDepth && !level.isEmpty(); ++depth) {
            QList<AccessibilityElement> children;
            QList<QList<uint>> words;
            if (const auto status = childrenOf(level, maxWalkChildren, &children); status != AXError::success)
                return {status, std::nullopt};
            if (const auto status = statesOf(children, &words); status != AXError::success)
                return {status, std::nullopt};
            level.clear();
            for (qsizetype i = 0; i < children.size(); ++i) {
                if (hasState(words[i], stateFocused))
                    return {AXError::success, children[i]};
                // The focus is not under what is not on screen, nor among the rows of a list.
                if (hasState(words[i], stateShowing) && !hasState(words[i], stateManagesDescendants))
                    level.append(children[i]);
            }
        }
        *none = QStringLiteral("no focus report, and nothing under its active window has the focus (%1 objects)")
                    .arg(seen.size());
        return {AXError::noValue, std::nullopt};
    }

    AtSpiAccessibilityTable &m_table;
    const bool m_keep;
    QHash<QString, float> m_timeouts;
    QHash<QString, Facts> m_facts;
    // The element found focused, once found.
    std::optional<AccessibilityElement> m_focused;
};
AccessibilityAPI AtSpiAccessibilityTable::api()
{
    AccessibilityAPI api;
    // The application is found in the registry on its first read, under a messaging time-out.
    api.application = [](qint64 pid) { return AccessibilityElement{QString(), QString(), pid}; };
    api.setTimeout = [this](const AccessibilityElement &element, float seconds) {
        if (!(seconds > 0))
            return AXError::failure;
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
    api.forLookup = [this, application = api.application, equal = api.equal] {
        auto lookup = std::make_shared<Lookup>(*this, true);
        AccessibilityAPI one;
        one.application = application;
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
