#include "platform/authentication/SecureWipe.h"

#include <gtest/gtest.h>

namespace vanto {
namespace {

TEST(SecureWipe, SharedBuffersAreReleasedButNeverOverwritten)
{
    // Overwriting through a shared copy would change someone else's value.
    QByteArray original("secret");
    QByteArray copy = original;
    wipeBytes(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(original, QByteArray("secret"));

    QString text = QStringLiteral("pässwörd");
    QString sharedText = text;
    wipeString(sharedText);
    EXPECT_TRUE(sharedText.isEmpty());
    EXPECT_EQ(text, QStringLiteral("pässwörd"));

    // An own buffer is overwritten in place before it is released.
    QByteArray own("secret");
    own.detach();
    char *data = own.data();
    wipeMemory(data, std::size_t(own.size()));
    EXPECT_EQ(own, QByteArray(6, '\0'));

    std::string plain = "secret";
    wipeString(plain);
    EXPECT_TRUE(plain.empty());
}

} // namespace
} // namespace vanto
