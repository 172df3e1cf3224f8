#include "tests/support/platform/clipboard/FakePasteboard.h"

namespace vanto {

qint64 FakePasteboard::changeCount()
{
    ++m_changeCountQueries;
    return m_changeCount;
}

QStringList FakePasteboard::types()
{
    if (beforeRead)
        beforeRead(QStringLiteral("types"));
    if (m_notReady)
        return {};
    QStringList result;
    for (const PasteboardRepresentation &representation : m_representations)
        result << representation.type;
    for (const QString &type : m_typesWithoutData) {
        if (!result.contains(type))
            result << type;
    }
    return result;
}

std::optional<QByteArray> FakePasteboard::data(const QString &type)
{
    if (beforeRead)
        beforeRead(type);
    m_dataRequests << type;
    if (m_notReady)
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
    return ++m_changeCount;
}

bool FakePasteboard::setData(const QByteArray &data, const QString &type)
{
    if (m_refusesWrites || !m_ownsContents || type.isEmpty())
        return false;
    for (PasteboardRepresentation &representation : m_representations) {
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
        if (!setData(representation.data, representation.type))
            return false;
    }
    return true;
}

void FakePasteboard::simulateCopy(const QList<PasteboardRepresentation> &representations)
{
    m_representations = representations;
    m_typesWithoutData.clear();
    m_ownsContents = false;
    ++m_changeCount;
}

void FakePasteboard::simulateCopy(const QString &text)
{
    simulateCopy({{PasteboardType::string, text.toUtf8()}});
}

void FakePasteboard::simulateOwnerGone()
{
    simulateCopy(QList<PasteboardRepresentation>{});
    if (onOwnerGone)
        onOwnerGone(m_changeCount - 1);
}

void FakePasteboard::setTypesWithoutData(const QStringList &types)
{
    m_typesWithoutData = types;
}

} // namespace vanto
