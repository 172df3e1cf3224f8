#pragma once

#include "core/Services/FocusedInputLocatorTypes.h"

#include <QList>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <optional>

namespace vanto {

class FocusedInputQueryContext;

// Decides where a focused element's input is: its caret, else a caret at the edge of the
// character beside the insertion point, else the field itself. One per resolution, on the
// lookup's worker thread.
class FocusedElementResolution {
public:
    static const QStringList standardTextRoles;

    FocusedElementResolution(FocusedInputReader reader, FocusedInputDesktop desktop, FocusedInputQueryContext &context);

    FocusedInputOutcome outcome();

private:
    template<typename T>
    std::optional<T> guarded(const char *step, const std::function<std::optional<T>()> &read);
    bool checkpoint();
    FocusedInputOutcome unavailable(FocusedInputFailure fallback);
    FocusedInputOutcome located(const std::optional<QString> &role);
    std::optional<FocusedInputOutcome> caretOutcome();
    std::optional<FocusedInputOutcome> caretCandidate(const std::optional<QRectF> &rect, FocusedInputSource source);
    std::optional<FocusedInputOutcome> characterCandidate(const QRectF &bounds, bool trailing);
    std::optional<QRectF> fieldCandidate(int index);
    QList<QRectF> containers();
    std::optional<QRectF> visibleFrame();
    std::optional<FocusedInputOutcome> fieldOutcome(bool isStandard);

    FocusedInputReader m_reader;
    FocusedInputDesktop m_desktop;
    FocusedInputQueryContext &m_context;
    std::optional<std::optional<QRectF>> m_cachedFieldFrame;
    std::optional<std::optional<QRectF>> m_cachedVisibleFrame;
};

} // namespace vanto
