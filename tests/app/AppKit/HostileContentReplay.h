#pragma once

#include "tests/support/HostileContentCorpus.h"

#include <QString>

#include <functional>

namespace vanto::test {

class CoordinatorHarness;

// Takes one hostile copy through the history's views as a user would: the copy is kept, shown
// in the inspector (scrolled to its end), then in the preview window (scrolled to its end,
// searched, zoomed, formatted, its original form shown) and closed with Ctrl+W. Offscreen,
// over the facade of `harness`.
class HostileContentReplay {
public:
    explicit HostileContentReplay(CoordinatorHarness &harness);

    // Told the name of each step as it starts.
    std::function<void(const QString &step)> onStep;

    // Empty when every step finished within `boundMs` of its start; otherwise what did not.
    QString run(const HostileContent &content, int boundMs);

private:
    CoordinatorHarness &m_harness;
};

} // namespace vanto::test
