#include "tests/support/PopupMenuDriver.h"

#include <QApplication>
#include <QMenu>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace vanto::test {

QAction *menuAction(QMenu *menu, const QString &text)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

PopupMenuDriver::PopupMenuDriver(std::function<void(QMenu &)> step)
    : m_step(std::move(step))
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start();
}

void PopupMenuDriver::closeAllPopups()
{
    // Each close hands the popup role to the menu below it; a bounded loop, should one refuse.
    for (int i = 0; i < 64; ++i) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        popup->close();
    }
}

void PopupMenuDriver::tick()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible())
        return;
    // The step's results are caught here first, so that a fatal one is seen even where an outer
    // reporter (EXPECT_FATAL_FAILURE) keeps them from the test's own record; then passed on as
    // they were.
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        m_step(*menu);
    }
    bool fatal = false;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult &result = results.GetTestPartResult(i);
        fatal = fatal || result.fatally_failed();
        ::testing::internal::AssertHelper(result.type(), result.file_name() ? result.file_name() : "",
                                          result.line_number(), result.message())
            = ::testing::Message();
    }
    if (fatal) {
        m_failed = true;
        m_timer.stop();
        closeAllPopups();
    }
}

} // namespace vanto::test
