// A Qt text input of our own, with its accessibility bridge on, for the lookup against a
// toolkit that cannot search its tree for the focused element. A window with a few widgets
// around a line edit holding "hello" with the caret at its end; it prints "ready" once the line
// edit has the focus in the active window, and "focused <x> <y> <w> <h>" with the line edit's
// rectangle in root coordinates. With "--plain-text-edit", the input is a multi-line plain text
// editor instead, below a bar of document tabs, as Qt 6 editors have: Qt tells the current tab
// focused too, and it comes first.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt text input"));
    auto *layout = new QVBoxLayout(&window);
    auto *group = new QWidget;
    auto *inner = new QVBoxLayout(group);
    inner->addWidget(new QLabel(QStringLiteral("Name")));
    QWidget *edit = nullptr;
    if (app.arguments().contains(QStringLiteral("--plain-text-edit"))) {
        auto *tabs = new QTabBar;
        tabs->addTab(QStringLiteral("Notes"));
        tabs->addTab(QStringLiteral("Draft"));
        tabs->setFocusPolicy(Qt::NoFocus);
        inner->addWidget(tabs);
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        auto *editor = new QPlainTextEdit(QStringLiteral("hello"));
        editor->moveCursor(QTextCursor::End);
        pageLayout->addWidget(editor);
        inner->addWidget(page);
        edit = editor;
    } else {
        auto *line = new QLineEdit(QStringLiteral("hello"));
        line->end(false);
        edit = line;
    }
    if (!edit->parentWidget())
        inner->addWidget(edit);
    layout->addWidget(group);
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    window.resize(320, edit->inherits("QPlainTextEdit") ? 300 : 160);
    window.show();
    edit->setFocus();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        window.activateWindow();
        edit->setFocus();
        if (!window.isActiveWindow() || !edit->hasFocus())
            return;
        poll.stop();
        const QRect r(edit->mapToGlobal(QPoint(0, 0)), edit->size());
        std::printf("ready\nfocused %d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
        std::fflush(stdout);
    });
    poll.start(20);
    return app.exec();
}
