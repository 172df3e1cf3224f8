/*
 * Drives a running program through AT-SPI, the accessibility protocol on D-Bus: it walks the tree
 * of elements, reads their names, roles, texts and places, and presses them. The constructor asks
 * the session bus where the separate accessibility bus is and connects to it; the other calls go
 * over that connection. A test gets the program's root by process id, searches below it and passes
 * the node it found to the other methods. Nothing is cached, so each search asks the program
 * again.
 */
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QRect>
#include <QStringList>

#include <functional>
#include <optional>

namespace vanto::test {

// An address, not a handle: the program's bus name and the object's path in it. Paths are unique
// only within one service, so both are needed, and the element may be gone by the time a node is
// used.
struct A11yNode {
    QString service;
    QString path;
};

// A client of the accessibility bus that finds a program's elements by name and presses them,
// for road tests that drive the program as a user would.
class A11yDriver {
public:
    // Without an address no connection is made and isConnected() stays false. Qt keeps connections
    // by name for the whole process, so only one driver may live at a time: a second would share
    // "road-a11y" and lose it when the first is destroyed.
    explicit A11yDriver(const QDBusConnection &session)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusReply<QString> address = session.call(call);
        if (address.isValid())
            m_bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("road-a11y"));
    }
    ~A11yDriver() { QDBusConnection::disconnectFromBus(QStringLiteral("road-a11y")); }
    A11yDriver(const A11yDriver &) = delete;
    A11yDriver &operator=(const A11yDriver &) = delete;

    // The application root of the process, once it registered.
    std::optional<A11yNode> application(qint64 pid) const
    {
        // The registry's children are the roots of the registered programs. The bus itself tells
        // which process is behind each service. Without a connection the list is empty, so
        // interface() is not used then.
        for (const A11yNode &app :
             children({QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")})) {
            const QDBusReply<uint> owner = m_bus.interface()->servicePid(app.service);
            if (owner.isValid() && owner.value() == pid)
                return app;
        }
        return std::nullopt;
    }

    // The first showing element under `root` with this name, breadth first. `seen` collects the
    // names of the showing elements passed, for a failure's message.
    std::optional<A11yNode> find(const A11yNode &root, const QString &name, QStringList *seen = nullptr) const
    {
        return findWhere(
            root, [&](const A11yNode &, const QString &found) { return found == name; }, seen);
    }

    // The first showing element under `root` that `matches` (the node and its name), breadth first.
    std::optional<A11yNode> findWhere(const A11yNode &root,
                                      const std::function<bool(const A11yNode &, const QString &)> &matches,
                                      QStringList *seen = nullptr) const
    {
        QList<A11yNode> queue{root};
        // The limit ends the walk even if the tree is huge or leads back into itself. A node costs
        // up to three blocking calls, for its name, its state and its children.
        for (int visited = 0; !queue.isEmpty() && visited < 5000; ++visited) {
            const A11yNode node = queue.takeFirst();
            const QString found = property(node, QStringLiteral("Name"));
            const bool showing = isShowing(node);
            if (showing && matches(node, found))
                return node;
            // Reached only by nodes that did not match. Hidden ones are listed too, with a mark,
            // so a failure's message can tell "not there" from "there but hidden".
            if (seen && !found.isEmpty())
                seen->append(found + (showing ? QString() : QStringLiteral("(hidden)")));
            // Children join the end while nodes leave from the front, so all of one level comes
            // before the next. A hidden node's children are searched as well.
            queue.append(children(node));
        }
        return std::nullopt;
    }

    // Presses without waiting: the press may run a dialog's own loop before it answers.
    void press(const A11yNode &node) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Action"),
                                                           QStringLiteral("DoAction"));
        // Index 0 picks the element's first action. The reply is dropped, so a press that fails
        // goes unnoticed here and a test has to check its effect.
        call << 0;
        m_bus.asyncCall(call);
    }

    // Where the element shows, in screen coordinates.
    QRect extents(const A11yNode &node) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Component"),
                                                           QStringLiteral("GetExtents"));
        // Coordinate type 0 asks for positions on the screen rather than in the window. It must be
        // sent unsigned to fit the method's signature.
        call << uint(0);
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        int x = 0, y = 0, width = 0, height = 0;
        const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
        // The four numbers arrive as one structure, which has to be opened before they can be
        // read. A failed call has already returned a null rectangle.
        box.beginStructure();
        box >> x >> y >> width >> height;
        box.endStructure();
        return QRect(x, y, width, height);
    }

    // The element's role as AT-SPI names it ("entry", "push button", ...).
    QString roleName(const A11yNode &node) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Accessible"),
                                                           QStringLiteral("GetRoleName"));
        const QDBusReply<QString> reply = m_bus.call(call, QDBus::Block, 5000);
        return reply.isValid() ? reply.value() : QString();
    }

    // The whole text of a text element; nothing when it has none.
    std::optional<QString> text(const A11yNode &node) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Text"),
                                                           QStringLiteral("GetText"));
        // An end offset of -1 stands for the end of the text, so the length need not be asked
        // first.
        call << 0 << -1;
        const QDBusReply<QString> reply = m_bus.call(call, QDBus::Block, 5000);
        return reply.isValid() ? std::optional<QString>(reply.value()) : std::nullopt;
    }

    bool isConnected() const { return m_bus.isConnected(); }

private:
    QList<A11yNode> children(const A11yNode &node) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Accessible"),
                                                           QStringLiteral("GetChildren"));
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        QList<A11yNode> result;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return result;
        // The reply is an array of pairs of service and path. A child can live in another service
        // than its parent, so the service is taken from each pair. A failed call gives an empty
        // list, just like an element without children.
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            result.append({service, path.path()});
        }
        list.endArray();
        return result;
    }

    QString property(const A11yNode &node, const QString &name) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        // The first argument is the interface that has the property, not the one being called.
        call << QStringLiteral("org.a11y.atspi.Accessible") << name;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get wraps its value in a variant, which is opened before the text is taken.
        return reply.arguments().first().value<QDBusVariant>().variant().toString();
    }

    bool isShowing(const A11yNode &node) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Accessible"),
                                                           QStringLiteral("GetState"));
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        QList<uint> words;
        reply.arguments().first().value<QDBusArgument>() >> words;
        constexpr int showing = 25;
        // The states come as a bit set in two 32-bit words. Showing is number 25, below 32, so it
        // sits in the first word. A reply of another length counts as not showing.
        return words.size() == 2 && (words[0] & (1u << showing));
    }

    QDBusConnection m_bus{QString()};
};

} // namespace vanto::test
