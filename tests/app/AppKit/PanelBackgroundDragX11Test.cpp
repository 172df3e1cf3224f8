#include "app/AppKit/AppDelegate.h"
#include "app/AppKit/HistoryPanel.h"
#include "app/Views/Components/QuickSearchBarView.h"
#include "app/Views/Components/WindowTitleBarView.h"
#include "core/Preview/WindowDragLock.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <QEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <optional>

#include <gtest/gtest.h>

using namespace vanto;

namespace {

// The window's top-left corner in root coordinates, as the X server reports it.
std::optional<QPoint> reportedPosition(const test::XvfbServer &display, WId window)
{
    QByteArray out;
    if (display.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, {}, &out) != 0)
        return std::nullopt;
    static const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s*(-?\\d+)"));
    static const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s*(-?\\d+)"));
    const QString text = QString::fromUtf8(out);
    const QRegularExpressionMatch mx = x.match(text);
    const QRegularExpressionMatch my = y.match(text);
    if (!mx.hasMatch() || !my.hasMatch())
        return std::nullopt;
    return QPoint(mx.captured(1).toInt(), my.captured(1).toInt());
}

QString describe(const std::optional<QPoint> &point)
{
    return point ? QStringLiteral("(%1, %2)").arg(point->x()).arg(point->y()) : QStringLiteral("nowhere");
}

bool near(const std::optional<QPoint> &a, QPoint b)
{
    return a && std::abs(a->x() - b.x()) <= 1 && std::abs(a->y() - b.y()) <= 1;
}

int xdotool(const test::XvfbServer &display, const QStringList &arguments)
{
    return display.run(QStringLiteral("xdotool"), arguments);
}

QStringList moveTo(QPoint point)
{
    return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())};
}

// Counts the mouse-button releases that reach a widget of the window: the press and drag
// before them have been handled.
class ReleaseCounter : public QObject {
public:
    explicit ReleaseCounter(QWidget &window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    int releases = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonRelease && widget && widget->window() == &m_window)
            ++releases;
        return false;
    }

private:
    QWidget &m_window;
};

// Presses at `from`, drags towards `to` with the pointer held until `arrived` holds or three
// seconds passed, and lets go at `to`. A drag that should move the window keeps moving until it
// has arrived, however slowly a loaded machine delivers the motion; one that should not gives it 3 s.
void dragWithXdotool(const test::XvfbServer &display, QPoint from, QPoint to, const std::function<bool()> &arrived,
                     int keepMovingMs = 3000)
{
    ASSERT_EQ(xdotool(display, moveTo(from)), 0);
    ASSERT_EQ(xdotool(display, {QStringLiteral("mousedown"), QStringLiteral("1")}), 0);
    int step = 0;
    test::waitUntil(
        [&] {
            // Motion keeps coming, one pixel either way, so that whoever moves the window sees it.
            const QPoint point = to + QPoint(++step % 2, 0);
            xdotool(display, moveTo(point));
            return arrived();
        },
        keepMovingMs);
    ASSERT_EQ(xdotool(display, moveTo(to)), 0);
    ASSERT_EQ(xdotool(display, {QStringLiteral("mouseup"), QStringLiteral("1")}), 0);
}

} // namespace

// The program's own wiring on a private X server, with or without a window manager (two test
// entries run this file): the panel moves when dragged by its title area, never when only clicked
// there, never by its search field, and not while a drag lock inside it is held.
TEST(PanelBackgroundDragX11Test, MovesByTheTitleAreaOnly)
{
    auto *display = test::testDisplay();
    ASSERT_NE(display, nullptr);

    test::RunningProgram program;
    ASSERT_TRUE(program.isReady());
    AppDelegate &delegate = program.launch();

    // The panel opened at launch, as the setting asks by default.
    HistoryPanel &panel = HistoryPanel::shared();
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible(); }));
    // And has the keyboard, which a click or a drag on its title must leave with it.
    ASSERT_TRUE(test::waitUntil([&] { return panel.isActiveWindow(); }));
    EXPECT_TRUE(panel.isMovableByBackground());
    auto *titleBar = panel.findChild<WindowTitleBarView *>();
    auto *searchBar = panel.findChild<QuickSearchBarView *>();
    ASSERT_TRUE(titleBar && searchBar);
    QLabel *title = titleBar->showsInlineTitle() ? titleBar->inlineTitle() : titleBar->centredTitle();
    ASSERT_TRUE(title && title->isVisible());
    QLineEdit *search = searchBar->searchField();
    ASSERT_TRUE(search && search->isVisible());
    const WId window = panel.winId();
    std::optional<QPoint> start;

    // A drag on the title, from where the panel stands; whether the panel followed it, at once.
    const auto dragTitleBy = [&](QPoint shift) {
        // The server may still report the window where it was made, before the window manager
        // took it in: the drag starts once the server and Qt agree on where the panel stands.
        if (!test::waitUntil([&] {
                start = reportedPosition(*display, window);
                return start && *start == panel.geometry().topLeft();
            }))
            return false;
        const QPoint grip = title->mapToGlobal(title->rect().center());
        dragWithXdotool(
            *display, grip, grip + shift, [&] { return near(reportedPosition(*display, window), *start + shift); },
            10000);
        if (test::waitUntil([&] { return near(reportedPosition(*display, window), *start + shift); }))
            return true;
        ADD_FAILURE() << "the panel did not follow a drag on its title: it stands at "
                      << qPrintable(describe(reportedPosition(*display, window))) << ", started at "
                      << qPrintable(describe(start)) << ", Qt places it at "
                      << qPrintable(describe(panel.geometry().topLeft()));
        return false;
    };

    // A click on the title, press and release with no motion between (a touchpad tap): no move
    // starts, the release reaches the panel, and the keyboard stays with it.
    {
        ASSERT_TRUE(test::waitUntil([&] {
            start = reportedPosition(*display, window);
            return start && *start == panel.geometry().topLeft();
        }));
        ReleaseCounter releases(panel);
        const QPoint grip = title->mapToGlobal(title->rect().center());
        ASSERT_EQ(xdotool(*display, moveTo(grip) + QStringList{QStringLiteral("click"), QStringLiteral("1")}), 0);
        EXPECT_TRUE(test::waitUntil([&] { return releases.releases > 0; }));
        search->clear();
        ASSERT_EQ(xdotool(*display, {QStringLiteral("type"), QStringLiteral("q")}), 0);
        EXPECT_TRUE(test::waitUntil([&] { return search->text() == QStringLiteral("q"); }))
            << "the letter typed after the click reached " << qPrintable(search->text());
        EXPECT_TRUE(panel.isVisible());
        EXPECT_TRUE(panel.isActiveWindow());
        EXPECT_EQ(reportedPosition(*display, window), start);
        search->clear();
    }

    // By the title: the panel follows the pointer.
    EXPECT_TRUE(dragTitleBy(QPoint(-180, -120)));
    // The panel stays open and has the keyboard again once the move is over.
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return panel.isActiveWindow(); }));

    // By the search field: the field takes the press, and no window moves.
    ASSERT_TRUE(test::waitUntil([&] { return (start = reportedPosition(*display, window)).has_value(); }));
    {
        ReleaseCounter field(panel);
        const QPoint point = search->mapToGlobal(search->rect().center());
        dragWithXdotool(*display, point, point + QPoint(120, 90), [&] { return false; });
        ASSERT_TRUE(test::waitUntil([&] { return field.releases > 0; }));
        EXPECT_EQ(reportedPosition(*display, window), start);
    }

    // With a drag lock held inside the panel, the title moves nothing; released, it does again.
    {
        auto *lock = new WindowDragLock(*search);
        lock->setLocked(true);
        EXPECT_FALSE(panel.isMovableByBackground());
        ReleaseCounter releases(panel);
        const QPoint from = title->mapToGlobal(title->rect().center());
        dragWithXdotool(*display, from, from + QPoint(100, 80), [&] { return false; });
        ASSERT_TRUE(test::waitUntil([&] { return releases.releases > 0; }));
        EXPECT_EQ(reportedPosition(*display, window), start);
        lock->setLocked(false);
        EXPECT_TRUE(panel.isMovableByBackground());
        delete lock;
    }
    // Released, the title moves the panel again.
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(dragTitleBy(QPoint(90, 70)));

    delegate.applicationWillTerminate();
}
