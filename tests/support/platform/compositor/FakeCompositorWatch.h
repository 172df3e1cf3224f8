#pragma once

#include "platform/compositor/CompositorWatch.h"

namespace vanto {

// A compositing manager that starts and stops on the test's word.
class FakeCompositorWatch : public CompositorWatch {
    Q_OBJECT
public:
    explicit FakeCompositorWatch(bool compositing = true, QObject *parent = nullptr)
        : CompositorWatch(parent)
        , m_compositing(compositing)
    {
    }

    bool isCompositing() const override { return m_compositing; }
    // Sends compositingChanged() only for a change, as the X11 watch does.
    void setCompositing(bool compositing)
    {
        if (compositing == m_compositing)
            return;
        m_compositing = compositing;
        emit compositingChanged(compositing);
    }

private:
    bool m_compositing;
};

} // namespace vanto
