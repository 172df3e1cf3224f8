// A small accessible application of our own on the test's private session bus, which also
// stands in for the accessibility bus service and its registry. It prints "ready <app bus
// name>" once it serves, then one line per call it receives ("call <interface>.<member> <path>").
//
// Its tree: the application root, a scroll pane, and in it a focused, editable entry whose
// caret stands at offset 3. Other objects answer as their path says:
//   .../error/<Name>  every call fails with org.freedesktop.DBus.Error.<Name> (Broken: another error)
//   .../wrongtype     every call answers a string
//   .../stall         no call is ever answered
// With --stall the root never answers its focus search; with --no-collection it has no search
// and reports the entry's focus by event once someone registers for it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

const QString base = QStringLiteral("/org/a11y/atspi/accessible");
const QString rootPath = base + QStringLiteral("/root");
const QString scrollPath = base + QStringLiteral("/scroll");
const QString fieldPath = base + QStringLiteral("/field");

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
    QString appName;
    QString registryName;
    std::function<void()> onRegisterEvent;

    QString introspect(const QString &) const override { return {}; }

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
        if (path.endsWith(QLatin1String("/wrongtype")))
            return reply({QStringLiteral("surprise")});

        if (member == QLatin1String("org.a11y.Bus.GetAddress"))
            return reply({QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"))});
        if (member == QLatin1String("org.a11y.atspi.Registry.RegisterEvent")) {
            reply({});
            if (onRegisterEvent)
                onRegisterEvent();
            return true;
        }
        if (member == QLatin1String("org.a11y.atspi.Accessible.GetChildren") && connection.baseService() == registryName)
            return reply({QVariant::fromValue(QList<Reference>{{appName, rootPath}})});
        if (member == QLatin1String("org.a11y.atspi.Collection.GetMatches")) {
            if (stall)
                return true;
            if (noCollection)
                return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
            return reply({QVariant::fromValue(QList<Reference>{{appName, fieldPath}})});
        }
        if (member == QLatin1String("org.freedesktop.DBus.Properties.Get")) {
            const QString name = message.arguments().value(1).toString();
            if (name == QLatin1String("CaretOffset") && path == fieldPath)
                return reply({QVariant::fromValue(QDBusVariant(3))});
            if (name == QLatin1String("Parent")) {
                const Reference parent = path == fieldPath   ? Reference{appName, scrollPath}
                                       : path == scrollPath ? Reference{appName, rootPath}
                                                            : Reference{registryName, QStringLiteral("/org/a11y/atspi/null")};
                return reply({QVariant::fromValue(QDBusVariant(QVariant::fromValue(parent)))});
            }
            return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
        }
        if (member == QLatin1String("org.a11y.atspi.Accessible.GetRole"))
            return reply({path == fieldPath ? 79u : path == scrollPath ? 49u : 75u});
        if (member == QLatin1String("org.a11y.atspi.Accessible.GetState")) {
            const auto states = path == fieldPath ? stateSet({7, 8, 11, 12}) : stateSet({8});
            return reply({QVariant::fromValue(states)});
        }
        if (member == QLatin1String("org.a11y.atspi.Component.GetExtents")) {
            const auto b = path == fieldPath ? box(100, 210, 300, 40) : box(50, 200, 1000, 500);
            return reply({QVariant::fromValue(b)});
        }
        if (member == QLatin1String("org.a11y.atspi.Text.GetNSelections") && path == fieldPath)
            return reply({0});
        if (member == QLatin1String("org.a11y.atspi.Text.GetCharacterExtents") && path == fieldPath)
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
    auto registry = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("registry"));
    auto application = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("application"));
    Objects objects;
    objects.stall = args.contains(QStringLiteral("--stall"));
    objects.noCollection = args.contains(QStringLiteral("--no-collection"));
    objects.appName = application.baseService();
    objects.registryName = registry.baseService();
    objects.onRegisterEvent = [&] {
        if (!objects.noCollection)
            return;
        auto event = QDBusMessage::createSignal(fieldPath, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                QStringLiteral("StateChanged"));
        event << QStringLiteral("focused") << 1 << 0 << QVariant::fromValue(QDBusVariant(0))
              << QVariant::fromValue(QVariantMap());
        application.send(event);
    };
    if (!registry.registerVirtualObject(QStringLiteral("/"), &objects, QDBusConnection::SubPath)
        || !application.registerVirtualObject(QStringLiteral("/"), &objects, QDBusConnection::SubPath)
        || registry.interface()->registerService(QStringLiteral("org.a11y.atspi.Registry")).value()
            != QDBusConnectionInterface::ServiceRegistered
        || registry.interface()->registerService(QStringLiteral("org.a11y.Bus")).value()
            != QDBusConnectionInterface::ServiceRegistered) {
        std::fprintf(stderr, "cannot serve on the session bus\n");
        return 1;
    }
    std::printf("ready %s\n", qPrintable(objects.appName));
    std::fflush(stdout);
    return app.exec();
}
