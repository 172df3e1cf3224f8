#pragma once

#include "base/SerialQueue.h"
#include "core/TextEditor/CodeTextView.h"
#include "tests/support/FakeTime.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QThreadPool>
#include <QWidget>

#include <chrono>
#include <memory>

namespace vanto::test {

// A code text view over a session in a host widget, with the delayed work run on demand.
class CodeTextViewHarness : public ::testing::Test {
protected:
    void TearDown() override
    {
        delete view;
        if (session)
            session->dispose();
    }

    // Runs what the delays, the session's worker and the colouring started, and what they posted.
    void settle()
    {
        using namespace std::chrono_literals;
        time.advance(200ms);
        session->worker().sync([] {});
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
        QApplication::sendEvent(view, &press);
        QCoreApplication::processEvents();
    }

    FakeTime time;
    QWidget host;
    std::unique_ptr<TextEditorSession> session;
    CodeTextView *view = nullptr;
};

} // namespace vanto::test
