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


QDBusMessage AtSpiAccessibilityTable::Lookup::childCountRequest(const Call &call, const AccessibilityElement &e)
{
    return call.message(e.service, e.path, propertiesInterface, QStringLiteral("Get"),
                        {accessibleInterface, QStringLiteral("ChildCount")});
}

std::optional<int> AtSpiAccessibilityTable::Lookup::childCount(const Call::Answer &answer)
{
    if (answer.status != AXError::success || answer.args.size() != 1)
        return std::nullopt;
    return basic<int>(unwrapped(answer.args[0]));
}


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


// A document's panel may claim the focus besides the paragraph in it (LibreOffice's root pane
// when its window regains the keyboard). Its facts and its number of children come in one round
// trip; a container that may be large is not walked.
AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::inputWithin(qint64 pid,
    const AccessibilityElement &found, Call &call)
{
    m_focused = found;
    // A container learnt in an earlier lookup is asked for its number of children at once.
    const auto learnt = m_table.rememberedRole(found);
    const bool countAhead = learnt && isContainerRole(*learnt);
    QList<Call::Answer> extra;
    const Facts facts = read(call, found, factState | factRole,
                             countAhead ? QList<QDBusMessage>{childCountRequest(call, found)} : QList<QDBusMessage>{},
                             &extra);
    const auto state = facts.answers.value(factState);
    const auto words = state.status == AXError::success && state.args.size() == 1 ? states(state.args[0])
                                                                                  : std::nullopt;
    std::optional<uint> role = facts.recalledRole;
    if (const auto answer = facts.answers.value(factRole); answer.status == AXError::success && answer.args.size() == 1)
        role = basic<uint>(answer.args[0]);
    // What cannot be told now is left to the reader, which asks again.
    if (!words || !role || hasState(*words, stateEditable) || isTextRole(*role) || !isContainerRole(*role)
        || hasState(*words, stateManagesDescendants))
        return {AXError::success, found};
    const auto count = countAhead ? extra.value(0, Call::Answer{AXError::failure, {}})
                                  : call.invokeAll({childCountRequest(call, found)})
                                        .value(0, Call::Answer{AXError::failure, {}});
    if (count.status == AXError::cannotComplete)
        return {AXError::cannotComplete, std::nullopt};
    const auto children = childCount(count);
    if (!children || *children <= 0 || *children > maxWalkChildren)
        return {AXError::success, found};
    QString none;
    const auto beneath = walkDown({found.service, found.path, 0}, {found}, call, true, &none);
    if (beneath.status == AXError::cannotComplete) {
        qCDebug(lcAccessibility, "pid %lld (%s): the focused container %s did not answer the walk for the input "
                "beneath it", pid, qUtf8Printable(found.service), qUtf8Printable(found.path));
        return {AXError::cannotComplete, std::nullopt};
    }
    if (beneath.status != AXError::success || !beneath.value) {
        m_focused = found;
        return {AXError::success, found};
    }
    const auto input = std::get<AccessibilityElement>(*beneath.value);
    qCDebug(lcAccessibility, "pid %lld (%s): the focused %s is a container; the focused input beneath it is %s", pid,
            qUtf8Printable(found.service), qUtf8Printable(found.path), qUtf8Printable(input.path));
    m_focused = input;
    return {AXError::success, input};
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
    // round trip as the check that it still has the focus, and with them the states of the
    // others it reported gaining the focus lately.
    if (const auto report = m_table.m_events->lastReport(call.busName(), app.service)) {
        const bool grabbed = isGrabLoss(*report);
        QStringList paths{report->path};
        // Whether each reported losing the focus since, other than to the key's grab.
        QList<bool> lostBefore{!report->focused && !grabbed};
        for (const auto &gain : report->gained) {
            const bool lost = gain.lost && !isGrabLoss({gain.path, false, *gain.lost, {}});
            if (gain.path == report->path) {
                lostBefore[0] = lost;
            } else if (!paths.contains(gain.path)) {
                paths.append(gain.path);
                lostBefore.append(lost);
            }
        }
        const AccessibilityElement reported{app.service, report->path, 0};
        QList<QDBusMessage> others;
        for (qsizetype i = 1; i < paths.size(); ++i) {
            others.append(call.message(app.service, paths[i], accessibleInterface, QStringLiteral("GetState")));
            others.append(call.message(app.service, paths[i], accessibleInterface, QStringLiteral("GetRole")));
        }
        // Asked again, it may have lost or gained the focus meanwhile.
        m_facts.remove(elementKey(reported));
        m_focused = reported;
        QList<Call::Answer> otherAnswers;
        const Facts facts = read(call, reported, factState | factRole, others, &otherAnswers);
        m_focused.reset();
        const auto state = facts.answers.value(factState);
        // An application that does not answer is not asked again; a report that does not
        // hold, for whatever reason, leaves the search.
        if (state.status == AXError::cannotComplete)
            return {state.status, std::nullopt};
        auto decode = [](const Call::Answer &answer) {
            return answer.status == AXError::success && answer.args.size() == 1 ? states(answer.args[0]) : std::nullopt;
        };
        auto roleOf = [](const Call::Answer &answer) {
            return answer.status == AXError::success && answer.args.size() == 1 ? basic<uint>(answer.args[0])
                                                                                : std::nullopt;
        };
        QList<std::optional<QList<uint>>> words{decode(state)};
        QList<std::optional<uint>> roles{facts.recalledRole ? facts.recalledRole : roleOf(facts.answers.value(factRole))};
        for (qsizetype i = 0; i + 1 < otherAnswers.size(); i += 2) {
            words.append(decode(otherAnswers[i]));
            roles.append(roleOf(otherAnswers[i + 1]));
        }
        auto first = [&](auto &&wanted, bool held = false) -> std::optional<AccessibilityElement> {
            for (qsizetype i = 0; i < paths.size() && i < words.size(); ++i) {
                if (words[i] && wanted(*words[i], roles[i]) && !(held && lostBefore[i]))
                    return AccessibilityElement{app.service, paths[i], 0};
            }
            return std::nullopt;
        };
        using Role = std::optional<uint>;
        // An editable element with the focus wins over another that claims it too (Qt's current
        // tab); then a focused element that is no mere container. LibreOffice reports its root
        // pane last when its window regains the keyboard, and may tell a panel focused while its
        // paragraph, which it reported too, does not claim the focus: a reported element that
        // shows, is editable and has not reported losing the focus since (but to the key's grab)
        // comes before a focused container.
        if (auto found = first([](const QList<uint> &w, Role) { return hasState(w, stateFocused) && hasState(w, stateEditable); }))
            return {AXError::success, *found};
        if (auto found = first([](const QList<uint> &w, Role r) { return hasState(w, stateFocused) && r && !isContainerRole(*r); }))
            return {AXError::success, *found};
        if (auto found = first([this](const QList<uint> &w, Role) { return shows(w) && hasState(w, stateEditable); }, true))
            return {AXError::success, *found};
        if (auto found = first([](const QList<uint> &w, Role) { return hasState(w, stateFocused); }))
            return {AXError::success, *found};
        // Under the key's grab, the element that had the focus stands while it still shows.
        if (words[0] && grabbed && shows(*words[0]))
            return {AXError::success, reported};
        // It lost the focus, and has not said so yet: under a press, that grab's loss, which
        // is on its way, is awaited briefly with the element's facts in hand.
        if (words[0] && report->focused && shows(*words[0]) && isPressRecent()
            && awaitGrabLoss(call, app, report->path))
            return {AXError::success, reported};
    }
    // No report that holds (the focus came before anyone listened): the walk down.
    return walkToFocus(app, call, none);
}


AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::walkToFocus(const AccessibilityElement &app, Call &call,
    QString *none)
{
    const auto windows = call.invokeAll({call.message(app.service, app.path, accessibleInterface,
                                                      QStringLiteral("GetChildren"))})
                             .value(0, Call::Answer{AXError::failure, {}});
    if (windows.status == AXError::cannotComplete)
        return {windows.status, std::nullopt};
    // An application that lists no windows may still report its focus: it is asked again.
    const auto list = windows.status == AXError::success && windows.args.size() == 1 ? references(windows.args[0])
                                                                                     : std::optional<QList<AccessibilityElement>>{};
    if (windows.status == AXError::success && !list)
        return {AXError::failure, std::nullopt};
    QList<AccessibilityElement> own;
    for (const auto &window : list.value_or(QList<AccessibilityElement>()).mid(0, maxWalkWindows)) {
        if (window.service == app.service && window.path != nullPath && window.path != app.path)
            own.append(window);
    }
    QList<QDBusMessage> requests;
    for (const auto &window : own) {
        requests.append(call.message(window.service, window.path, accessibleInterface, QStringLiteral("GetState")));
        requests.append(childCountRequest(call, window));
    }
    const auto answers = call.invokeAll(requests);
    QList<AccessibilityElement> active;
    QList<AccessibilityElement> showing;
    for (qsizetype i = 0; i < own.size() && 2 * i + 1 < answers.size(); ++i) {
        const auto &answer = answers[2 * i];
        if (answer.status == AXError::cannotComplete)
            return {answer.status, std::nullopt};
        const auto count = childCount(answers[2 * i + 1]);
        if (!count || *count <= 0 || *count > maxWalkChildren)
            continue;
        const auto words = answer.status == AXError::success && answer.args.size() == 1 ? states(answer.args[0])
                                                                                        : std::nullopt;
        if (words && hasState(*words, stateActive))
            active.append(own[i]);
        else if (words && shows(*words))
            showing.append(own[i]);
    }
    // The key's grab takes the window's activation while it holds the keyboard: then the
    // windows on screen are walked.
    if (active.isEmpty() && !isPressRecent()) {
        *none = QStringLiteral("no focus report, and no active window among its %1").arg(own.size());
        return {AXError::noValue, std::nullopt};
    }
    return walkDown(app, active.isEmpty() ? showing : active, call, false, none);
}


AccessibilityAPI::CopyResult AtSpiAccessibilityTable::Lookup::walkDown(const AccessibilityElement &app,
    QList<AccessibilityElement> level, Call &call, bool editableOnly, QString *none)
{
    QSet<QString> seen{app.path};
    for (const auto &node : level)
        seen.insert(node.path);
    // The children of every node at once; nodes that vanished meanwhile or have none are passed.
    auto childrenOf = [&](const QList<AccessibilityElement> &nodes, QList<AccessibilityElement> *children) -> std::int32_t {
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
            for (const auto &child : list->mid(0, maxWalkChildren)) {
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
    // The states and the number of children of every node at once. A node that could not tell
    // its states has none; one that could not tell its number of children is asked for them.
    auto statesOf = [&](const QList<AccessibilityElement> &nodes, QList<QList<uint>> *words,
                        QList<std::optional<int>> *counts, QList<Call::Answer> *raw) -> std::int32_t {
        QList<QDBusMessage> requests;
        for (const auto &node : nodes) {
            requests.append(call.message(node.service, node.path, accessibleInterface, QStringLiteral("GetState")));
            requests.append(childCountRequest(call, node));
        }
        const auto answers = call.invokeAll(requests);
        for (qsizetype i = 0; i + 1 < answers.size(); i += 2) {
            const auto &answer = answers[i];
            if (answer.status == AXError::cannotComplete)
                return answer.status;
            counts->append(childCount(answers[i + 1]));
            raw->append(answer);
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

    // Qt tells the current tab of a tab bar focused besides the editor the keys go to, and may
    // list it first: the first focused element that is editable is the answer, and the first
    // focused one only when nothing focused is editable.
    std::optional<AccessibilityElement> focused;
    auto fallback = [&](std::int32_t status) {
        return focused && !editableOnly ? AccessibilityAPI::CopyResult{AXError::success, *focused}
                                        : AccessibilityAPI::CopyResult{status, std::nullopt};
    };
    for (int depth = 0; depth < maxWalkDepth && !level.isEmpty(); ++depth) {
        QList<AccessibilityElement> children;
        QList<QList<uint>> words;
        QList<std::optional<int>> counts;
        QList<Call::Answer> raw;
        if (const auto status = childrenOf(level, &children); status != AXError::success)
            return fallback(status);
        if (const auto status = statesOf(children, &words, &counts, &raw); status != AXError::success)
            return fallback(status);
        level.clear();
        for (qsizetype i = 0; i < children.size() && i < words.size(); ++i) {
            // The state read here is the element's for the rest of the lookup.
            if (hasState(words[i], stateFocused))
                m_facts[elementKey(children[i])].answers.insert(factState, raw[i]);
            if (hasState(words[i], stateFocused) && hasState(words[i], stateEditable))
                return {AXError::success, children[i]};
            if (hasState(words[i], stateFocused) && !focused)
                focused = children[i];
            // The focus is not under what is not on screen, nor among the cells of a table or
            // the rows of a list, which the application may create as they are asked for.
            if (shows(words[i]) && !hasState(words[i], stateManagesDescendants) && counts[i].value_or(0) > 0
                && *counts[i] <= maxWalkChildren)
                level.append(children[i]);
        }
    }
    if (focused && !editableOnly)
        return {AXError::success, *focused};
    *none = QStringLiteral("no focus report, and nothing under its active window has the focus (%1 objects)")
                .arg(seen.size());
    return {AXError::noValue, std::nullopt};
}

} // namespace vanto
