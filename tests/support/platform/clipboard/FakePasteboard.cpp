/*
 * Keeps one set of contents, two change counts and the fetch state of another application's copy.
 * simulateCopy() makes the contents foreign and clearContents() makes them the program's own,
 * which setData() requires; both move the two counts together. With manual fetches a copy goes
 * from FetchingTypes to TypesFetched to ContentsFetched, one finishFetch() per step, and the
 * second step also needs requestContents(). types() and data() reveal only what the state reached
 * so far allows.
 */
#include "tests/support/platform/clipboard/FakePasteboard.h"

namespace vanto {

qint64 FakePasteboard::changeCount()
{
    // Shared with contentsChangeCount(), so the total covers both kinds of query;
    // reportedChangeCount() is not counted.
    ++m_changeCountQueries;
    return m_changeCount;
}

qint64 FakePasteboard::contentsChangeCount()
{
    ++m_changeCountQueries;
    return m_contentsCount;
}

PasteboardFetchState FakePasteboard::fetchState()
{
    if (m_ownsContents)
        return PasteboardFetchState::ContentsFetched;
    return m_fetched;
}

void FakePasteboard::requestContents(qint64 byteBudget)
{
    // Ignored requests are not recorded either: one made while the types are still being fetched,
    // or a second one for the same copy, leaves no entry in contentRequests().
    if (m_ownsContents || m_fetched != PasteboardFetchState::TypesFetched || m_contentsAsked)
        return;
    m_contentRequests << byteBudget;
    m_contentsAsked = true;
    // Reached when manual fetches were switched off after the copy was made: the request then
    // finishes at once.
    if (!m_manualFetch)
        m_fetched = PasteboardFetchState::ContentsFetched;
}

void FakePasteboard::discardContents()
{
    ++m_discards;
    // Fetched again when asked for again, as on X11; at once unless fetches are manual.
    if (!m_ownsContents && m_manualFetch && m_fetched == PasteboardFetchState::ContentsFetched) {
        // The type list stays readable, but data() has nothing more than the hint until the
        // content is requested again and finishFetch() ends that step.
        m_fetched = PasteboardFetchState::TypesFetched;
        m_contentsAsked = false;
    }
}

void FakePasteboard::finishFetch(bool stalled)
{
    if (m_fetched == PasteboardFetchState::FetchingTypes) {
        // A stalled step still moves the state on; the flag then makes types() answer an empty
        // list.
        m_fetched = PasteboardFetchState::TypesFetched;
        m_stalledTypes = stalled;
    } else if (m_fetched == PasteboardFetchState::TypesFetched && m_contentsAsked) {
        m_fetched = PasteboardFetchState::ContentsFetched;
        m_stalledContents = stalled;
    } else {
        return;
    }
    if (m_reportsChanges && onChange)
        onChange(m_changeCount);
}

bool FakePasteboard::contentsThere() const
{
    return m_ownsContents || (m_fetched == PasteboardFetchState::ContentsFetched && !m_stalledContents);
}

QStringList FakePasteboard::types()
{
    if (beforeRead)
        beforeRead(QStringLiteral("types"));
    // Own contents skip this check because clearContents() leaves the fetch state and stall flags
    // of the previous foreign copy as they were.
    if (!m_ownsContents && (m_fetched == PasteboardFetchState::FetchingTypes || m_stalledTypes))
        return {};
    QStringList result;
    for (const PasteboardRepresentation &representation : m_representations)
        result << representation.type;
    for (const QString &type : m_typesWithoutData) {
        // A type given both with data and in the list without data is listed once.
        if (!result.contains(type))
            result << type;
    }
    return result;
}

std::optional<QByteArray> FakePasteboard::data(const QString &type)
{
    if (beforeRead)
        beforeRead(type);
    // Recorded before the checks, so a read that gets nothing counts too.
    m_dataRequests << type;
    // The password-manager hint comes with the type list, the rest with the content.
    const bool hintThere = type == PasteboardType::passwordManagerHint && !m_stalledTypes
        && m_fetched != PasteboardFetchState::FetchingTypes;
    if (!contentsThere() && !hintThere)
        return std::nullopt;
    for (const PasteboardRepresentation &representation : m_representations) {
        if (representation.type == type)
            return representation.data;
    }
    return std::nullopt;
}

qint64 FakePasteboard::clearContents()
{
    m_representations.clear();
    m_typesWithoutData.clear();
    m_ownsContents = true;
    m_contentsCount = ++m_changeCount;
    return m_changeCount;
}

bool FakePasteboard::setData(const QByteArray &data, const QString &type)
{
    if (m_refusesWrites || !m_ownsContents || type.isEmpty())
        return false;
    for (PasteboardRepresentation &representation : m_representations) {
        // Writing a type again replaces its data in place, so the type keeps its position and
        // appears once.
        if (representation.type == type) {
            representation.data = data;
            return true;
        }
    }
    m_representations.append({type, data});
    return true;
}

bool FakePasteboard::writeRepresentations(const QList<PasteboardRepresentation> &representations)
{
    if (m_refusesWrites || !m_ownsContents)
        return false;
    for (const PasteboardRepresentation &representation : representations) {
        // Representations written before a refused one, such as one with an empty type, stay in
        // place.
        if (!setData(representation.data, representation.type))
            return false;
    }
    return true;
}

void FakePasteboard::simulateCopy(const QList<PasteboardRepresentation> &representations,
                                  const QStringList &withoutData)
{
    m_representations = representations;
    m_typesWithoutData = withoutData;
    m_ownsContents = false;
    m_contentsAsked = false;
    m_stalledTypes = false;
    m_stalledContents = false;
    m_fetched = m_manualFetch ? PasteboardFetchState::FetchingTypes : PasteboardFetchState::ContentsFetched;
    m_contentsCount = ++m_changeCount;
}

void FakePasteboard::simulateCopy(const QString &text)
{
    simulateCopy({{PasteboardType::string, text.toUtf8()}});
}

void FakePasteboard::simulateOwnerGone()
{
    // Own or empty contents become an empty foreign copy, which moves both counts. Otherwise only
    // m_changeCount moves: from 3 and 3 to 4 and 3, so the fetched data stay under 3.
    if (m_ownsContents || (m_representations.isEmpty() && m_typesWithoutData.isEmpty()))
        simulateCopy(QList<PasteboardRepresentation>{});
    else
        ++m_changeCount;
    // Both branches moved the count by exactly one, so subtracting one gives the count the lost
    // owner had.
    if (onOwnerGone)
        onOwnerGone(m_changeCount - 1);
}

} // namespace vanto
