/*
 * Pins down what complete() does to a paste request and its panel. It returns true just when the
 * panel must now be closed: the identifier is the one being waited for, the paste failed and the
 * panel had been kept visible.
 */
#include "app/Services/paste/PastePanelFocusState.h"

#include <gtest/gtest.h>

using namespace vanto;

TEST(PastePanelFocusStateTest, AStaleIdentifierChangesNothing)
{
    PastePanelFocusState state;
    const QUuid id = QUuid::createUuid();
    // No request is pending yet, so even a well-formed identifier finds nothing to complete.
    EXPECT_FALSE(state.complete(id, false));
    state.requestID = id;
    state.keepsPanelVisible = true;
    EXPECT_FALSE(state.complete(QUuid::createUuid(), false));
    EXPECT_EQ(state.requestID, id);
    EXPECT_TRUE(state.keepsPanelVisible);
}

TEST(PastePanelFocusStateTest, AFailedPasteClosesAPanelKeptVisibleForIt)
{
    PastePanelFocusState state;
    const QUuid id = QUuid::createUuid();
    state.requestID = id;
    state.keepsPanelVisible = true;
    EXPECT_TRUE(state.complete(id, false));
    EXPECT_FALSE(state.requestID.has_value());
    EXPECT_FALSE(state.keepsPanelVisible);
    // The first call cleared the request, so reporting the same failure twice closes the panel
    // once.
    EXPECT_FALSE(state.complete(id, false));

    // Not kept visible: nothing to close.
    state.requestID = id;
    EXPECT_FALSE(state.complete(id, false));
}

TEST(PastePanelFocusStateTest, ASuccessfulPasteKeepsThePanelVisible)
{
    PastePanelFocusState state;
    const QUuid id = QUuid::createUuid();
    state.requestID = id;
    state.keepsPanelVisible = true;
    EXPECT_FALSE(state.complete(id, true));
    EXPECT_FALSE(state.requestID.has_value());
    EXPECT_TRUE(state.keepsPanelVisible);
}
