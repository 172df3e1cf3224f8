// A small accessible application of our own on the test's private session bus, which also
// stands in for the accessibility bus service and its registry. It prints "ready <app bus
// name>" once it serves, then one line per call it receives ("call <interface>.<member> <path>").
//
// Its tree: the application root, an active window, in it a scroll pane, and in that a focused,
// editable entry whose caret stands at offset 3. Other objects answer as their path says:
//   .../error/<Name>  every call fails with org.freedesktop.DBus.Error.<Name> (Broken: another error)
//   .../wrongtype     every call answers a string
//   .../stall         no call is ever answered
//   .../grab/<ms>     before it answers, the entry loses the focus, to gain it back that much
//                     later, as under a key grab that ends; it reports each
//   .../lategrab/<ms> the same, but the loss is reported only once the entry next answered
//                     for its state
// Options:
//   --stall            the root never answers its focus search, nor the window for its children
//   --no-collection    the root has no search; the entry's focus is reported by event once
//                      someone registers for it
//   --no-children      the root lists no windows
//   --inactive         the window is not active
//   --hostile          the window's children also name the window itself, the root, another
//                      application's object, a pane of 5,000 children and an endless chain;
//                      nothing has the focus
//   --malformed        the window answers its children with a string
//   --focused-container a focused panel that is no text input stands between the window and the
//                      scroll pane, first in canonical order; only a search for the focused and
//                      editable states, from the panel or above, names the entry
//   --writer           a word processor's document as LibreOffice Writer's: the panel is a root
//                      pane that claims no focus, the scroll pane holds a document (editable,
//                      managing its descendants) whose paragraph, the entry, is editable but does
//                      not claim the focus either. Once someone registers for focus reports it
//                      reports the paragraph gaining the focus, then the root pane, as Writer does
//                      whenever its window gains the keyboard; with --window, its window's loss
//                      and regain of the keyboard are reported so
//   --sheet            a spreadsheet as LibreOffice Calc's: the focused panel holds, in the scroll
//                      pane, a table of 800,000 cells that manages its descendants; no entry. A
//                      search from above the table, or asking it for its children, visits every
//                      cell: each call prints "visits <n>", the objects it made the application
//                      visit
//   --terminal         the entry is a terminal instead: not editable, and it tells no character
//                      boxes
//   --bus-address=A    the accessibility bus service hands out A instead of the session bus
//   --serve-on=A       the registry and the application serve on the bus at A
//   --window           it also shows a window, on the display in DISPLAY, to be the application
//                      in front
// Commands, one a line on its standard input, each answered "applied <command>":
//   keyboard <0|1>     (--writer) the window loses or gains the keyboard, reported as Writer does
//   report <0|1> [panel]  the entry (or the panel) reports losing (0) or gaining (1) the focus;
//                      it keeps it
//   blur               the entry loses the focus without a word
//   caret <N>          the caret moves to offset N
//   nest               the scroll pane moves into a new one, which lies in a corner away from
//                      the entry
//   move               the entry moves out of its scroll panes into the window
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <unistd.h>
#include <xcb/xcb.h>

namespace {

const QString base = QStringLiteral("/org/a11y/atspi/accessible");
const QString rootPath = base + QStringLiteral("/root");
const QString windowPath = base + QStringLiteral("/window");
const QString scrollPath = base + QStringLiteral("/scroll");
const QString outerPath = base + QStringLiteral("/outer");
const QString panelPath = base + QStringLiteral("/panel");
const QString fieldPath = base + QStringLiteral("/field");
const QString widePath = base + QStringLiteral("/wide");
const QString chainPath = base + QStringLiteral("/chain");
const QString documentPath = base + QStringLiteral("/document");
const QString sheetPath = base + QStringLiteral("/sheet");
constexpr int sheetCells = 800000;

struct Reference {
    QString service;
    QString path;
};

} // namespace

Q_DECLARE_METATYPE(Reference)

QDBusArgument &operator<<(QDBusArgument &argument, const Reference &r)
{
    argument.beginStructure();
    // Registering the type marshals an empty one.
    argument << r.service << QDBusObjectPath(r.path.isEmpty() ? QStringLiteral("/") : r.path);
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Reference &r)
{
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> r.service >> path;
    argument.endStructure();
    r.path = path.path();
    return argument;
}

namespace {

QDBusArgument box(int x, int y, int w, int h)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << x << y << w << h;
    argument.endStructure();
    return argument;
}

QDBusArgument stateSet(std::initializer_list<int> states)
{
    QList<uint> words{0, 0};
    for (int s : states)
        words[s / 32] |= 1u << (s % 32);
    QDBusArgument argument;
    argument << words;
    return argument;
}

class Objects : public QDBusVirtualObject {
public:
    bool stall = false;
    bool noCollection = false;
    bool noChildren = false;
    bool inactive = false;
    bool hostile = false;
    bool malformed = false;
    bool container = false;
    bool terminal = false;
    bool writer = false;
    bool sheet = false;
    int caret = 3;
    bool focused = true;
    bool moved = false;
    bool nested = false;
    QString busAddress;
    QString appName;
    QString registryName;
    std::function<void()> onRegisterEvent;
    std::function<void(int)> onGrab;
    std::function<void(int)> onLateGrab;
    // Sent after the entry's next answer for its state.
    std::function<void()> untoldLoss;

    QString introspect(const QString &) const override { return {}; }

    template<typename Reply, typename Fail>
    bool children(const QString &path, Reply &&reply, Fail &&fail) const
    {
        auto list = [&](const QList<Reference> &refs) { return reply({QVariant::fromValue(refs)}); };
        if (path == rootPath)
            return noChildren ? fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"))
                              : list({{appName, windowPath}});
        if (path == windowPath) {
            if (malformed)
                return reply({QStringLiteral("surprise")});
            if (hostile)
                return list({{appName, windowPath}, {appName, rootPath}, {QStringLiteral(":1.99999"), fieldPath},
                             {appName, widePath}, {appName, chainPath + QStringLiteral("/0")}, {appName, scrollPath}});
            QList<Reference> children{{appName, container ? panelPath : nested ? outerPath : scrollPath}};
            if (moved)
                children.append({appName, fieldPath});
            return list(children);
        }
        if (path == panelPath)
            return list(container ? QList<Reference>{{appName, nested ? outerPath : scrollPath}} : QList<Reference>{});
        if (path == scrollPath && sheet)
            return list({{appName, sheetPath}});
        if (path == scrollPath && writer)
            return list({{appName, documentPath}});
        if (path == documentPath)
            return list({{appName, fieldPath}});
        if (path == sheetPath) {
            QList<Reference> cells;
            for (int i = 0; i < 1000; ++i)
                cells.append({appName, sheetPath + QLatin1Char('/') + QString::number(i)});
            return list(cells);
        }
        if (path == scrollPath)
            return list(moved ? QList<Reference>{} : QList<Reference>{{appName, fieldPath}});
        if (path == outerPath)
            return list(nested ? QList<Reference>{{appName, scrollPath}} : QList<Reference>{});
        if (path == widePath) {
            QList<Reference> wide;
            for (int i = 0; i < 5000; ++i)
                wide.append({appName, widePath + QLatin1Char('/') + QString::number(i)});
            return list(wide);
        }
        if (path.startsWith(chainPath + QLatin1Char('/')))
            return list({{appName, chainPath + QLatin1Char('/') + QString::number(path.section(QLatin1Char('/'), -1).toInt() + 1)}});
        return list({});
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.interface() + QLatin1Char('.') + message.member();
        const QString path = message.path();
        const bool property = member == QLatin1String("org.freedesktop.DBus.Properties.Get");
        std::printf("call %s %s\n",
                    qPrintable(property ? member + QLatin1Char('.') + message.arguments().value(1).toString() : member),
                    qPrintable(path));
        std::fflush(stdout);
        auto reply = [&](const QList<QVariant> &args) {
            connection.send(message.createReply(args));
            return true;
        };
        auto fail = [&](const QString &name) {
            connection.send(message.createErrorReply(name, QStringLiteral("fake")));
            return true;
        };
        if (path.endsWith(QLatin1String("/stall")))
            return true;
        if (path.contains(QLatin1String("/error/"))) {
            const QString name = path.section(QLatin1Char('/'), -1);
            return fail(name == QLatin1String("Broken") ? QStringLiteral("org.example.Broken")
                                                        : QStringLiteral("org.freedesktop.DBus.Error.") + name);
        }
        if (path.contains(QLatin1String("/grab/")) && onGrab) {
            onGrab(path.section(QLatin1Char('/'), -1).toInt());
            return reply({75u});
        }
        if (path.contains(QLatin1String("/lategrab/")) && onLateGrab) {
            onLateGrab(path.section(QLatin1Char('/'), -1).toInt());
            return reply({75u});
        }
        if (path.endsWith(QLatin1String("/wrongtype")))
            return reply({QStringLiteral("surprise")});

        if (member == QLatin1String("org.a11y.Bus.GetAddress"))
            return reply({busAddress});
        if (member == QLatin1String("org.a11y.atspi.Registry.RegisterEvent")) {
            reply({});
            if (onRegisterEvent)
                onRegisterEvent();
            return true;
        }
        if (member == QLatin1String("org.a11y.atspi.Accessible.GetChildren") && connection.baseService() == registryName)
            return reply({QVariant::fromValue(QList<Reference>{{appName, rootPath}})});
        if (member == QLatin1String("org.a11y.atspi.Accessible.GetChildren") && stall && path == windowPath)
            return true;
        if (member == QLatin1String("org.a11y.atspi.Accessible.GetChildren"))
            return children(path, reply, fail);
        if (sheet) {
            const bool above = path == rootPath || path == windowPath || path == panelPath || path == scrollPath;
            const bool walksCells = (above && member == QLatin1String("org.a11y.atspi.Collection.GetMatches"))
                || (path == sheetPath && member == QLatin1String("org.a11y.atspi.Accessible.GetChildren"));
            const int visits = walksCells ? sheetCells : path.startsWith(sheetPath + QLatin1Char('/')) ? 1 : 0;
            if (visits) {
                std::printf("visits %d\n", visits);
                std::fflush(stdout);
            }
            if (walksCells && member == QLatin1String("org.a11y.atspi.Collection.GetMatches"))
                return reply({QVariant::fromValue(QList<Reference>{})});
        }
        if (member == QLatin1String("org.a11y.atspi.Collection.GetMatches")) {
            if (stall)
                return true;
            if (noCollection)
                return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
            // The states the rule asks for, in its first word: focused (12), and editable (7).
            QList<int> wanted;
            const auto rule = message.arguments().value(0).value<QDBusArgument>();
            rule.beginStructure();
            rule >> wanted;
            const bool editable = !wanted.isEmpty() && (wanted[0] & (1 << 7));
            QList<Reference> found;
            const bool above = path == rootPath || path == windowPath || (container && path == panelPath);
            if (container && !editable && (path == rootPath || path == windowPath))
                found = {{appName, panelPath}};
            else if (!editable || (above && focused && !hostile))
                found = {{appName, fieldPath}};
            return reply({QVariant::fromValue(found)});
        }
        if (member == QLatin1String("org.freedesktop.DBus.Properties.Get")) {
            const QString name = message.arguments().value(1).toString();
            if (name == QLatin1String("CaretOffset") && path == fieldPath)
                return reply({QVariant::fromValue(QDBusVariant(caret))});
            if (name == QLatin1String("ChildCount")) {
                int count = 0;
                if (path == sheetPath)
                    count = sheetCells;
                else
                    children(path, [&](const QList<QVariant> &args) {
                        // A list of the wrong shape counts as one child.
                        count = args.value(0).canConvert<QList<Reference>>() ? int(args.value(0).value<QList<Reference>>().size()) : 1;
                        return true;
                    }, [](const QString &) { return true; });
                return reply({QVariant::fromValue(QDBusVariant(count))});
            }
            if (name == QLatin1String("Parent")) {
                const QString top = container ? panelPath : windowPath;
                const Reference parent = path == fieldPath && writer ? Reference{appName, documentPath}
                                       : path == documentPath || path == sheetPath ? Reference{appName, scrollPath}
                                       : path == fieldPath    ? Reference{appName, moved ? windowPath : scrollPath}
                                       : path == scrollPath  ? Reference{appName, nested ? outerPath : top}
                                       : path == outerPath   ? Reference{appName, top}
                                       : path == panelPath   ? Reference{appName, windowPath}
                                       : path == windowPath  ? Reference{appName, rootPath}
                                                             : Reference{registryName, QStringLiteral("/org/a11y/atspi/null")};
                return reply({QVariant::fromValue(QDBusVariant(QVariant::fromValue(parent)))});
            }
            return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
        }
        if (member == QLatin1String("org.a11y.atspi.Accessible.GetRole"))
            return reply({path == fieldPath && writer                 ? 73u
                          : path == documentPath                    ? 94u
                          : path == sheetPath                       ? 55u
                          : path == panelPath && writer             ? 46u
                          : path == fieldPath                       ? (terminal ? 60u : 79u)
                          : path == scrollPath || path == outerPath ? 49u
                          : path == windowPath                      ? 23u
                          : path == panelPath                       ? 39u
                                                                    : 75u});
        if (member == QLatin1String("org.a11y.atspi.Accessible.GetState")) {
            // enabled 8, showing 25, visible 30; the entry: editable 7, focusable 11, focused 12.
            const auto states = path == fieldPath && writer ? stateSet({7, 8, 11, 25, 30})
                              : path == documentPath ? stateSet({7, 8, 25, 30, 31})
                              : path == sheetPath ? stateSet({8, 11, 25, 30, 31})
                              : path == panelPath && writer ? stateSet({8, 25, 30})
                              : path == fieldPath && terminal ? stateSet({8, 11, 12, 25, 30})
                              : path == fieldPath  ? stateSet(hostile || !focused ? std::initializer_list<int>{7, 8, 11, 25, 30}
                                                                      : std::initializer_list<int>{7, 8, 11, 12, 25, 30})
                              : path == windowPath ? stateSet(inactive ? std::initializer_list<int>{8, 25, 30}
                                                                       : std::initializer_list<int>{1, 8, 25, 30})
                              : path == panelPath  ? stateSet({8, 11, 12, 25, 30})
                                                   : stateSet({8, 25, 30});
            reply({QVariant::fromValue(states)});
            if (path == fieldPath && untoldLoss)
                std::exchange(untoldLoss, nullptr)();
            return true;
        }
        if (member == QLatin1String("org.a11y.atspi.Component.GetExtents")) {
            const auto b = path == fieldPath ? box(100, 210, 300, 40)
                         : path == outerPath ? box(900, 600, 100, 50)
                                             : box(50, 200, 1000, 500);
            return reply({QVariant::fromValue(b)});
        }
        if (member == QLatin1String("org.a11y.atspi.Text.GetNSelections") && path == fieldPath)
            return reply({0});
        if (member == QLatin1String("org.a11y.atspi.Text.GetCharacterExtents") && path == fieldPath && !terminal)
            // Characters 8 wide from x = 86: the one at the caret (offset 3) starts at 110.
            return reply({86 + 8 * message.arguments().value(0).toInt(), 220, 8, 18});
        return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Reference>();
    qDBusRegisterMetaType<QList<Reference>>();
    const auto args = app.arguments();
    // A plain X window: a toolkit's own accessibility bridge would ask this very process, on its
    // only thread, whether a screen reader runs.
    xcb_connection_t *display = nullptr;
    const bool writer = args.contains(QStringLiteral("--writer"));
    if (args.contains(QStringLiteral("--window"))) {
        display = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(display)) {
            std::fprintf(stderr, "cannot open the display\n");
            return 1;
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(display)).data;
        const xcb_window_t window = xcb_generate_id(display);
        const std::uint32_t focusChanges = XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_create_window(display, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, writer ? std::uint32_t(XCB_CW_EVENT_MASK) : 0u,
                          writer ? &focusChanges : nullptr);
        const char pidName[] = "_NET_WM_PID";
        auto *atom = xcb_intern_atom_reply(display, xcb_intern_atom(display, 0, sizeof pidName - 1, pidName), nullptr);
        const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
        if (atom)
            xcb_change_property(display, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        std::free(atom);
        const char title[] = "Fake accessible application";
        xcb_change_property(display, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        xcb_map_window(display, window);
        xcb_flush(display);
    }
    auto option = [&](const QString &name) {
        for (const auto &arg : args) {
            if (arg.startsWith(name + QLatin1Char('=')))
                return arg.mid(name.size() + 1);
        }
        return QString();
    };
    const QString sessionAddress = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    const QString servedOn = option(QStringLiteral("--serve-on"));
    auto session = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("session"));
    auto registry = servedOn.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("registry"))
                                       : QDBusConnection::connectToBus(servedOn, QStringLiteral("registry"));
    auto application = servedOn.isEmpty()
        ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("application"))
        : QDBusConnection::connectToBus(servedOn, QStringLiteral("application"));
    Objects objects;
    objects.stall = args.contains(QStringLiteral("--stall"));
    objects.noCollection = args.contains(QStringLiteral("--no-collection"));
    objects.noChildren = args.contains(QStringLiteral("--no-children"));
    objects.inactive = args.contains(QStringLiteral("--inactive"));
    objects.hostile = args.contains(QStringLiteral("--hostile"));
    objects.malformed = args.contains(QStringLiteral("--malformed"));
    objects.writer = writer;
    objects.sheet = args.contains(QStringLiteral("--sheet"));
    objects.container = args.contains(QStringLiteral("--focused-container")) || objects.writer || objects.sheet;
    if (objects.writer)
        objects.focused = false;
    objects.terminal = args.contains(QStringLiteral("--terminal"));
    objects.busAddress = option(QStringLiteral("--bus-address"));
    if (objects.busAddress.isEmpty())
        objects.busAddress = servedOn.isEmpty() ? sessionAddress : servedOn;
    objects.appName = application.baseService();
    objects.registryName = registry.baseService();
    auto report = [&](int focused, const QString &path = fieldPath) {
        auto event = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                QStringLiteral("StateChanged"));
        event << QStringLiteral("focused") << focused << 0 << QVariant::fromValue(QDBusVariant(0))
              << QVariant::fromValue(QVariantMap());
        application.send(event);
    };
    // Writer, as its window loses and gains the keyboard.
    auto keyboard = [&](bool gained) {
        if (gained) {
            report(1);
            report(1, panelPath);
        } else {
            report(0);
        }
    };
    objects.onRegisterEvent = [&] {
        if (objects.noCollection)
            report(1);
        if (objects.writer)
            keyboard(true);
        if (objects.sheet)
            report(1, panelPath);
    };
    std::unique_ptr<QSocketNotifier> focusChanges;
    if (display && writer) {
        focusChanges = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(display), QSocketNotifier::Read);
        QObject::connect(focusChanges.get(), &QSocketNotifier::activated, [&] {
            while (xcb_generic_event_t *event = xcb_poll_for_event(display)) {
                const auto type = event->response_type & ~0x80;
                const auto detail = reinterpret_cast<xcb_focus_in_event_t *>(event)->detail;
                if ((type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) && detail != XCB_NOTIFY_DETAIL_INFERIOR
                    && detail != XCB_NOTIFY_DETAIL_POINTER)
                    keyboard(type == XCB_FOCUS_IN);
                std::free(event);
            }
        });
    }
    objects.onGrab = [&](int ms) {
        objects.focused = false;
        report(0);
        QTimer::singleShot(ms, &app, [&] {
            objects.focused = true;
            report(1);
        });
    };
    objects.onLateGrab = [&](int ms) {
        objects.focused = false;
        objects.untoldLoss = [&] { report(0); };
        QTimer::singleShot(ms, &app, [&] {
            objects.focused = true;
            report(1);
        });
    };
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            commands.setEnabled(false);
            return;
        }
        pending.append(chunk, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            const QList<QByteArray> words = line.split(' ');
            if (words.value(0) == "keyboard")
                keyboard(words.value(1).toInt() != 0);
            else if (words.value(0) == "report")
                report(words.value(1).toInt(), words.value(2) == "panel" ? panelPath : fieldPath);
            else if (words.value(0) == "blur")
                objects.focused = false;
            else if (words.value(0) == "caret")
                objects.caret = words.value(1).toInt();
            else if (words.value(0) == "move")
                objects.moved = true;
            else if (words.value(0) == "nest")
                objects.nested = true;
            std::printf("applied %s\n", line.constData());
            std::fflush(stdout);
        }
    });
    if (!registry.registerVirtualObject(QStringLiteral("/"), &objects, QDBusConnection::SubPath)
        || !application.registerVirtualObject(QStringLiteral("/"), &objects, QDBusConnection::SubPath)
        || !session.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &objects)
        || registry.interface()->registerService(QStringLiteral("org.a11y.atspi.Registry")).value()
            != QDBusConnectionInterface::ServiceRegistered
        || session.interface()->registerService(QStringLiteral("org.a11y.Bus")).value()
            != QDBusConnectionInterface::ServiceRegistered) {
        std::fprintf(stderr, "cannot serve on the session bus\n");
        return 1;
    }
    std::printf("ready %s\n", qPrintable(objects.appName));
    std::fflush(stdout);
    const int status = app.exec();
    if (display)
        xcb_disconnect(display);
    return status;
}
