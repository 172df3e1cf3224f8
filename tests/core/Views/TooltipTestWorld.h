/*
 * Lets tooltip tests drive a coordinator without waiting in real time or moving a pointer. Tests
 * attach a tooltip to a control, send it enter and leave events, and advance the fake clock that
 * the coordinator's scheduler runs on; the coordinator's panel then shows the outcome.
 */
#pragma once

#include "core/Views/TooltipAnchor.h"
#include "core/Views/TooltipCoordinator.h"
#include "core/Views/TooltipHost.h"
#include "core/Views/TooltipPanel.h"
#include "tests/support/FakeTime.h"
#include "tests/support/platform/preferences/FakeDesktopPreferences.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vanto::test {

// A window under the default host with two buttons, a coordinator on a fake clock and fake
// desktop preferences.
class TooltipTestWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        coordinator.setPreferences(&preferences);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        first = new QPushButton("First", window.get());
        second = new QPushButton("Second", window.get());
        layout->addWidget(first);
        layout->addWidget(second);
        TooltipHost::install(window.get(), TooltipStyle(), TooltipConfiguration());
        window->setGeometry(200, 200, 240, 120);
        window->show();
    }

    void TearDown() override
    {
        // The window goes first, taking its buttons with it, while the coordinator their anchors
        // were given still exists. From here on first and second point to deleted widgets.
        window.reset();
        coordinator.cancel();
    }

    TooltipAnchor *attach(QWidget *control, const TooltipAttachment &attachment)
    {
        return corvoTooltip(control, attachment, &coordinator);
    }
    TooltipAnchor *attach(QWidget *control, const QString &text) { return corvoTooltip(control, text, &coordinator); }

    static void hover(QWidget *control)
    {
        const QPointF inside(control->width() / 2.0, control->height() / 2.0);
        // The event carries the same point in control, window and screen coordinates, and
        // sendEvent delivers it before returning.
        QEnterEvent event(inside, control->mapTo(control->window(), inside), control->mapToGlobal(inside));
        QCoreApplication::sendEvent(control, &event);
    }
    static void leave(QWidget *control)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(control, &event);
    }

    // There may be no panel yet, so the pointer is tested first.
    bool bubbleShows() const { return coordinator.panel() && coordinator.panel()->isVisible(); }
    // Hovers the control and lets its delay pass.
    void showTooltipOf(QWidget *control)
    {
        hover(control);
        // Covers delays of up to 0.3 seconds; a control with a longer one needs a further advance.
        time.advance(std::chrono::milliseconds(300));
    }

    // Order matters: the coordinator uses the clock and the preferences, so both are declared
    // before it and destroyed after it.
    FakeTime time;
    FakeDesktopPreferences preferences;
    TooltipCoordinator coordinator{makeTooltipScheduler(time)};
    std::unique_ptr<QWidget> window;
    QPushButton *first = nullptr;
    QPushButton *second = nullptr;
};

} // namespace vanto::test
