#include "platform/accessibility/AtSpiAccessibilityLookup.h"

#include "platform/accessibility/AccessibilityLog.h"

#include <QDBusMessage>
#include <QSet>
#include <QStringList>

#include <chrono>

namespace vanto {

using namespace atspi;

namespace {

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


AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::focusedElement(const AccessibilityElement &application,
    Call &call)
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
        result = inputWithin(application.pid, std::get<AccessibilityElement>(*result.value), call);
    if (result.status == AXError::success && result.value)
        m_focused = std::get<AccessibilityElement>(*result.value);
    return result;
}


QDBusMessage AtSpiAccessibilityTable::Lookup::stateSearch(const Call &call, const AccessibilityElement &within,
                                                         QList<uint> wanted) const
{
    QList<int> words{0, 0};
    for (uint state : wanted)
        words[state / 32] |= int(1u << (state % 32));
    QDBusArgument rule;
    rule.beginStructure();
    rule << words << collectionMatchAll << QMap<QString, QString>() << collectionMatchAll << QList<int>()
         << collectionMatchAll << QStringList() << collectionMatchAll << false;
    rule.endStructure();
    return call.message(within.service, within.path, collectionInterface, QStringLiteral("GetMatches"),
                        {QVariant::fromValue(rule), collectionSortCanonical, 1, true});
}


// A document's panel may claim the focus besides the paragraph in it, come first in canonical
// order and be the last one reported. Its facts come in one round trip, and with them the search
// beneath it when an earlier lookup learnt that it is a container.
AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::inputWithin(qint64 pid,
    const AccessibilityElement &found, Call &call)
{
    m_focused = found;
    const auto learnt = m_table.rememberedRole(found);
    const bool searchAhead = learnt && isContainerRole(*learnt);
    QList<Call::Answer> extra;
    const Facts facts = read(call, found, factState | factRole,
                             searchAhead ? QList<QDBusMessage>{stateSearch(call, found, {stateFocused, stateEditable})}
                                         : QList<QDBusMessage>{},
                             &extra);
    const auto state = facts.answers.value(factState);
    const auto words = state.status == AXError::success && state.args.size() == 1 ? states(state.args[0])
                                                                                  : std::nullopt;
    std::optional<uint> role = facts.recalledRole;
    if (const auto answer = facts.answers.value(factRole); answer.status == AXError::success && answer.args.size() == 1)
        role = basic<uint>(answer.args[0]);
    // What cannot be told now is left to the reader, which asks again. A list or a table may
    // hold more objects than any search should visit.
    if (!words || !role || hasState(*words, stateEditable) || isTextRole(*role) || !isContainerRole(*role)
        || hasState(*words, stateManagesDescendants))
        return {AXError::success, found};
    const auto beneath = searchAhead ? extra.value(0, Call::Answer{AXError::failure, {}})
                                     : call.invokeAll({stateSearch(call, found, {stateFocused, stateEditable})})
                                           .value(0, Call::Answer{AXError::failure, {}});
    if (beneath.status == AXError::cannotComplete) {
        qCDebug(lcAccessibility, "pid %lld (%s): the focused container %s did not answer its search for the input "
                "beneath it", pid, qUtf8Printable(found.service), qUtf8Printable(found.path));
        return {AXError::cannotComplete, std::nullopt};
    }
    const auto list = beneath.status == AXError::success && beneath.args.size() == 1 ? references(beneath.args[0])
                                                                                      : std::nullopt;
    // Only one of the application's own objects, other than the container, counts.
    if (!list || list->isEmpty() || list->first().service != found.service || list->first().path == nullPath
        || list->first().path == found.path)
        return {AXError::success, found};
    qCDebug(lcAccessibility, "pid %lld (%s): the focused %s is a container; the focused input beneath it is %s", pid,
            qUtf8Printable(found.service), qUtf8Printable(found.path), qUtf8Printable(list->first().path));
    m_focused = list->first();
    return {AXError::success, list->first()};
}


AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::findApplication(qint64 pid, Call &call, bool *known)
{
    const QString bus = call.busName();
    *known = false;
    if (auto app = m_table.knownApplication(bus, pid)) {
        *known = true;
        return {AXError::success, *app};
    }
    // The registry's applications, and at once the processes of those that reported a focus.
    QList<QDBusMessage> requests{
        call.message(atspi::registryService, rootPath, accessibleInterface, QStringLiteral("GetChildren"))};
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


bool AtSpiAccessibilityTable::Lookup::learnCoordinates(const AccessibilityElement &app, Call &call)
{
    const QString bus = call.busName();
    if (const auto known = m_table.rememberedWindowRelative(bus, app.service)) {
        m_windowRelative = *known;
        return true;
    }
    auto property = [&](const QString &name) {
        return call.message(app.service, app.path, propertiesInterface, QStringLiteral("Get"),
                            {applicationInterface, name});
    };
    const auto answers = call.invokeAll({property(QStringLiteral("ToolkitName")), property(QStringLiteral("Version"))});
    QStringList texts;
    for (const auto &answer : answers) {
        if (answer.status == AXError::cannotComplete)
            return false;
        const QVariant value = answer.status == AXError::success && answer.args.size() == 1 ? unwrapped(answer.args[0])
                                                                                             : QVariant();
        texts.append(basic<QString>(value).value_or(QString()));
    }
    // GTK 4 answers window coordinates whichever are asked for (and refuses screen ones for
    // characters): its positions are relative to its window.
    m_windowRelative = texts.value(0).compare(QLatin1String("GTK"), Qt::CaseInsensitive) == 0
        && texts.value(1).section(QLatin1Char('.'), 0, 0) == QLatin1String("4");
    if (m_windowRelative)
        qCDebug(lcAccessibility, "%s: %s %s answers positions relative to its window", qUtf8Printable(app.service),
                qUtf8Printable(texts.value(0)), qUtf8Printable(texts.value(1)));
    m_table.rememberWindowRelative(bus, app.service, m_windowRelative);
    return true;
}


AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::focusIn(qint64 pid, const AccessibilityElement &app,
    Call &call)
{
    m_pid = pid;
    if (!learnCoordinates(app, call))
        return {AXError::cannotComplete, std::nullopt};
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


bool AtSpiAccessibilityTable::Lookup::shows(const QList<uint> &states) const
{
    return hasState(states, stateShowing) || (m_windowRelative && hasState(states, stateVisible));
}


// A loss the application reported from about the key's press on, for a lookup that press
// started: the key's own grab took the focus, and gives it back when it ends.
bool AtSpiAccessibilityTable::Lookup::isGrabLoss(const AtSpiFocusEvents::Report &report) const
{
    const auto press = m_table.keyPress();
    return !report.focused && isPressRecent() && report.at >= *press - std::chrono::milliseconds(grabLossLeadMs);
}


bool AtSpiAccessibilityTable::Lookup::isPressRecent() const
{
    const auto press = m_table.keyPress();
    return press
        && (std::chrono::steady_clock::now() - *press < std::chrono::milliseconds(recentLossMs) || m_table.isKeyboardHeld());
}


// Whether the application reports, soon, that the element lost the focus to the key's grab.
bool AtSpiAccessibilityTable::Lookup::awaitGrabLoss(Call &call, const AccessibilityElement &app, const QString &path)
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


AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::searchFocus(const AccessibilityElement &app, Call &call,
    QString *none)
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
        if (words && (hasState(*words, stateFocused) || (grabbed && shows(*words))))
            return {AXError::success, reported};
        // It lost the focus, and has not said so yet: under a press, that grab's loss, which
        // is on its way, is awaited briefly with the element's facts in hand.
        if (words && report->focused && shows(*words) && isPressRecent()
            && awaitGrabLoss(call, app, report->path))
            return {AXError::success, reported};
    }
    const auto matches = call.invokeAll({stateSearch(call, app, {stateFocused})})
                             .value(0, Call::Answer{AXError::failure, {}});
    if (matches.status == AXError::cannotComplete)
        qCDebug(lcAccessibility, "%s: its search for the focused state did not answer within the call's time",
                qUtf8Printable(app.service));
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


AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::walkToFocus(const AccessibilityElement &app, Call &call,
    QString *none)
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
    // Qt tells the current tab of a tab bar focused besides the editor the keys go to, and may
    // list it first: the first focused element that is editable is the answer, and the first
    // focused one only when nothing focused is editable.
    std::optional<AccessibilityElement> focused;
    for (int depth = 0; depth < maxWalkDepth && !level.isEmpty(); ++depth) {
        QList<AccessibilityElement> children;
        QList<QList<uint>> words;
        if (const auto status = childrenOf(level, maxWalkChildren, &children); status != AXError::success)
            return focused ? AccessibilityAPI::CopyResult{AXError::success, *focused}
                           : AccessibilityAPI::CopyResult{status, std::nullopt};
        if (const auto status = statesOf(children, &words); status != AXError::success)
            return focused ? AccessibilityAPI::CopyResult{AXError::success, *focused}
                           : AccessibilityAPI::CopyResult{status, std::nullopt};
        level.clear();
        for (qsizetype i = 0; i < children.size(); ++i) {
            if (hasState(words[i], stateFocused) && hasState(words[i], stateEditable))
                return {AXError::success, children[i]};
            if (hasState(words[i], stateFocused) && !focused)
                focused = children[i];
            // The focus is not under what is not on screen, nor among the rows of a list.
            if (shows(words[i]) && !hasState(words[i], stateManagesDescendants))
                level.append(children[i]);
        }
    }
    if (focused)
        return {AXError::success, *focused};
    *none = QStringLiteral("no focus report, and nothing under its active window has the focus (%1 objects)")
                .arg(seen.size());
    return {AXError::noValue, std::nullopt};
}

} // namespace vanto
