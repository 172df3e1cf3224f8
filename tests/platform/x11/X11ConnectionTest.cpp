/*
 * Checks how X11Connection connects, finds a root window and interns atoms, using plain XCB
 * requests to the same server as a second opinion. The fixture opens one connection by display
 * name for each test and closes it afterwards; a connection that a test opens itself, it also
 * closes.
 */
#include "platform/x11/X11Connection.h"

#include "tests/support/TestDisplay.h"
#include "tests/support/XvfbServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace vanto;

namespace {

QByteArray displayName()
{
    return test::testDisplay()->display().toLocal8Bit();
}

struct X11ConnectionTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_NE(test::testDisplay(), nullptr);
        connection = X11Connection::connect(displayName(), &screen);
        ASSERT_NE(connection, nullptr);
    }
    void TearDown() override
    {
        // Also reached when SetUp stopped at an assertion, with nothing connected yet.
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_connection_t *connection = nullptr;
    // No screen has the number -1, so a 0 in a test proves that connect() wrote it.
    int screen = -1;
};

} // namespace

TEST_F(X11ConnectionTest, ConnectsToTheNamedDisplayOrTheDefaultOneAndFailsWithoutADisplay)
{
    EXPECT_EQ(screen, 0);

    // The test main points DISPLAY at the private server.
    xcb_connection_t *fromEnvironment = X11Connection::connect({});
    ASSERT_NE(fromEnvironment, nullptr);
    EXPECT_EQ(X11Connection::rootWindow(fromEnvironment), X11Connection::rootWindow(connection));
    xcb_disconnect(fromEnvironment);

    // A display whose socket cannot exist: no display number is assumed to be free.
    QTemporaryDir emptyFolder;
    // A failed connect must leave the caller's screen number as it was.
    int untouched = -1;
    EXPECT_EQ(X11Connection::connect((emptyFolder.path() + QStringLiteral("/X0")).toLocal8Bit(), &untouched),
              nullptr);
    EXPECT_EQ(untouched, -1);
}

TEST_F(X11ConnectionTest, RootWindowIsTheScreensRootAndZeroForAScreenTheServerLacks)
{
    const quint32 root = X11Connection::rootWindow(connection, screen);
    ASSERT_NE(root, 0u);
    // The server agrees: the window is its own root and has no parent.
    X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->root, root);
    EXPECT_EQ(tree->parent, quint32(XCB_NONE));

    EXPECT_EQ(X11Connection::rootWindow(connection, 5), 0u);
}

TEST_F(X11ConnectionTest, AtomsAnswerInTheOrderOfTheNamesAsOneAtATimeDoes)
{
    // PRIMARY is predefined by the protocol with a fixed number, so a shifted order shows at index
    // 2. The _VANTO name is not predefined and has to be created if the server lacks it.
    const QList<QByteArrayView> names = {"CLIPBOARD", "_VANTO_X11_CONNECTION_TEST", "PRIMARY", "TARGETS"};
    const QList<quint32> atoms = X11Connection::atoms(connection, names);
    ASSERT_EQ(atoms.size(), names.size());
    EXPECT_EQ(atoms[2], quint32(XCB_ATOM_PRIMARY));
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toByteArray().toStdString());
        ASSERT_NE(atoms[i], 0u);
        EXPECT_EQ(X11Connection::atom(connection, names[i]), atoms[i]);
        X11Reply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[i]), nullptr));
        ASSERT_TRUE(name);
        EXPECT_EQ(QByteArray(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get())),
                  names[i].toByteArray());
    }
    // No names give an empty list, not a failure.
    EXPECT_TRUE(X11Connection::atoms(connection, {}).isEmpty());
}
