#include "app/Storage/HistorySearchMatcher.h"

#include <QString>

#include <gtest/gtest.h>

namespace vanto {
namespace {

struct Case {
    const char *name;
    QString field;
    QString query;
    bool expected;
    QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates);
};

TEST(HistorySearchMatcherTest, MatchesCaseInsensitivelyAndNeverInsideACharacter)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const Case cases[] = {
        {"capitals find small letters", QStringLiteral("hello world"), QStringLiteral("WORLD"), true},
        {"small letters find capitals", QStringLiteral("HELLO WORLD"), QStringLiteral("lo wo"), true},
        {"absent", QStringLiteral("hello world"), QStringLiteral("worlds"), false},
        {"needle longer than field", QStringLiteral("abc"), QStringLiteral("abcd"), false},
        {"case bit is no wildcard", QStringLiteral("@x [y"), QStringLiteral("`X"), false},
        {"punctuation first", QStringLiteral("key: {\"a\": 1}"), QStringLiteral("{\"A\""), true},
        {"sharp s folds to ss", QStringLiteral("Straße"), QStringLiteral("STRASSE"), true},
        {"ss finds sharp s", QStringLiteral("Straße"), QStringLiteral("strass"), true},
        {"sharp s query in ASCII field", QStringLiteral("STRASSE"), QStringLiteral("straße"), true},
        {"Kelvin sign is a K", QStringLiteral("300 \u212A"), QStringLiteral("300 k"), true},
        {"Greek capitals", QStringLiteral("ΣΟΦΙΑ"), QStringLiteral("σοφια"), true},
        {"composed finds decomposed", QStringLiteral("cafe\u0301 noir"), QStringLiteral("CAFÉ"), true},
        {"decomposed finds composed", QStringLiteral("café noir"), QStringLiteral("CAFE\u0301"), true},
        {"accents count", QStringLiteral("café"), QStringLiteral("cafe"), false},
        {"no match before a combining mark", QStringLiteral("cafe\u0301"), QStringLiteral("cafe"), false},
        {"mark without composed form", QStringLiteral("x\u0308y"), QStringLiteral("x"), false},
        {"emoji", QStringLiteral("ready 🚀 go"), QStringLiteral("🚀 GO"), true},
        {"non-ASCII query in ASCII field", QStringLiteral("plain ascii"), QStringLiteral("ü"), false},
        {"dotted capital I in English", QStringLiteral("İstanbul"), QStringLiteral("istanbul"), false},
        {"Turkish dotless i", QStringLiteral("DİYARBAKIR"), QStringLiteral("diyarbakır"), true, turkish},
        {"Turkish I is not i", QStringLiteral("KIRMIZI"), QStringLiteral("kirmizi"), false, turkish},
        {"English I is i", QStringLiteral("KIRMIZI"), QStringLiteral("kirmizi"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistorySearchMatcher(c.query, c.locale).matches(c.field), c.expected);
    }
}

TEST(HistorySearchMatcherTest, FindsTheNeedleAtEveryPositionOfALongField)
{
    // Covers the blocks of the vector scan, their seams and the tail.
    for (int length : {1, 7, 8, 9, 15, 16, 17, 40}) {
        for (int position = 0; position + 3 <= length; ++position) {
            QString field(length, QLatin1Char('z'));
            field.replace(position, 3, QStringLiteral("AbC"));
            SCOPED_TRACE(field.toStdString());
            EXPECT_TRUE(HistorySearchMatcher(u"abc").matches(field));
            EXPECT_FALSE(HistorySearchMatcher(u"abd").matches(field));
            // A character beyond ASCII anywhere sends the field through full folding.
            QString accented = field;
            accented.append(QStringLiteral("é"));
            EXPECT_TRUE(HistorySearchMatcher(u"ABC").matches(accented));
            EXPECT_FALSE(HistorySearchMatcher(u"abd").matches(accented));
        }
    }
    EXPECT_TRUE(HistorySearchMatcher(u"").matches(u"anything"));
    EXPECT_FALSE(HistorySearchMatcher(u"a").matches(u""));
}

} // namespace
} // namespace vanto
