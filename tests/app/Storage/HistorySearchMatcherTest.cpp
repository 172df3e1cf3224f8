/*
 * Checks the history search: a query must find a text whatever its case or Unicode composition,
 * but must not match part of a character. The first two tests search decoded text directly. The
 * later ones go through matchesStored, which asks the matcher about the UTF-8 bytes first, with
 * and without a prepared form, and decodes the text when the bytes give no answer. Expected
 * results come from a table of cases, from needles placed at known positions, or from the direct
 * search itself.
 */
#include "app/Models/ClipboardItem.h"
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
    // Case folding depends on the language, so each row carries a locale. Rows that name none use
    // US English, and only the Turkish rows override it.
    QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates);
};

TEST(HistorySearchMatcherTest, MatchesCaseInsensitivelyAndNeverInsideACharacter)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // The row on the case bit guards a usual shortcut. Letters differ from their capitals by 0x20,
    // but so do '@' (0x40) and '`' (0x60). A scan that set that bit on every character would find
    // "`X" in "@x [y".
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
        // The condition keeps the whole needle inside the field: length 7 gives the positions 0 to
        // 4, and length 1 gives none.
        for (int position = 0; position + 3 <= length; ++position) {
            QString field(length, QLatin1Char('z'));
            field.replace(position, 3, QStringLiteral("AbC"));
            SCOPED_TRACE(field.toStdString());
            EXPECT_TRUE(HistorySearchMatcher(u"abc").matches(field));
            // "abd" shares its first two letters with the needle in the field, so a scan that
            // stops comparing early would report it.
            EXPECT_FALSE(HistorySearchMatcher(u"abd").matches(field));
            // A character beyond ASCII anywhere sends the field through full folding.
            QString accented = field;
            // The accent goes at the end, so the needle stays at the same position while the field
            // is no longer plain ASCII.
            accented.append(QStringLiteral("é"));
            EXPECT_TRUE(HistorySearchMatcher(u"ABC").matches(accented));
            EXPECT_FALSE(HistorySearchMatcher(u"abd").matches(accented));
        }
    }
    // An empty query matches any field, while a query with text finds nothing in an empty field.
    EXPECT_TRUE(HistorySearchMatcher(u"").matches(u"anything"));
    EXPECT_FALSE(HistorySearchMatcher(u"a").matches(u""));
}

// What the store does with a stored text: the bytes first (with the form prepared when the text
// was stored, or without it as for file paths), the decoded text when they cannot tell. Both
// ways must give the same answer, which is returned.
bool matchesStored(const HistorySearchMatcher &matcher, const QString &field, bool *decided = nullptr)
{
    const ClipboardItem item(QUuid(), ClipboardItemType::text, field, std::nullopt, QString(), QDateTime(), 0, false,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                             std::nullopt);
    const QByteArray &bytes = *item.textContentUtf8();
    // The optional has three outcomes: true, false and undecided. It must be tested for a value
    // before it is read, since a decided false is an answer and must not lead to decoding.
    const std::optional<bool> quick = matcher.matchesUtf8(bytes);
    const bool plain = quick ? *quick : matcher.matchesFolded(*item.textContent());
    const auto prepared = HistorySearchMatcher::prepare(bytes, [&] { return *item.textContent(); });
    const std::optional<bool> early = matcher.matchesPrepared(bytes, prepared);
    const bool answer = early ? *early : matcher.matchesFolded(*item.textContent());
    EXPECT_EQ(answer, plain) << "with and without the prepared form";
    // This reports on the path with the prepared form alone. The plain path may still have needed
    // the decoded text.
    if (decided)
        *decided = early.has_value();
    return answer;
}

TEST(HistorySearchMatcherTest, Utf8FieldsGiveTheAnswersOfTheirText)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // A high surrogate without its partner has no valid UTF-8 encoding, so this is where a search
    // in bytes and a search in text could easily part.
    const QString lone(QChar(0xD800));
    // The last field puts sixteen ASCII bytes before "world" and a combining mark right after it,
    // so the mark that rules out the match lies beyond the first sixteen bytes.
    const QString fields[] = {
        QStringLiteral(""), QStringLiteral("hello world"), QStringLiteral("HELLO WORLD, said the window"),
        QStringLiteral("@x [y `X"), QStringLiteral("Straße"), QStringLiteral("STRASSE"), QStringLiteral("300 \u212A"),
        QStringLiteral("ΣΟΦΙΑ"), QStringLiteral("cafe\u0301 noir"), QStringLiteral("café noir"),
        QStringLiteral("cafe\u0301"), QStringLiteral("x\u0308y"), QStringLiteral("ready 🚀 go"),
        QStringLiteral("İstanbul"), QStringLiteral("DİYARBAKIR"), QStringLiteral("KIRMIZI"),
        QStringLiteral("a\u0345b"), QStringLiteral("worl") + lone + QStringLiteral("d world"),
        QStringLiteral("world") + lone, QStringLiteral("0123456789abcdefworld\u0301 rest"),
    };
    const QString queries[] = {
        QStringLiteral("world"), QStringLiteral("WORLD"), QStringLiteral("lo wo"), QStringLiteral("`x"),
        QStringLiteral("strasse"), QStringLiteral("straße"), QStringLiteral("300 k"), QStringLiteral("σοφια"),
        QStringLiteral("CAFÉ"), QStringLiteral("cafe"), QStringLiteral("x"), QStringLiteral("🚀 GO"),
        QStringLiteral("istanbul"), QStringLiteral("diyarbakır"), QStringLiteral("kirmizi"), QStringLiteral("a"),
        QStringLiteral("ü"),
    };
    for (const QLocale &locale : {english, turkish}) {
        for (const QString &query : queries) {
            const HistorySearchMatcher matcher(query, locale);
            for (const QString &field : fields) {
                SCOPED_TRACE(QStringLiteral("%1: %2 in %3").arg(locale.name(), query, field).toStdString());
                // The direct search serves as the reference for all 2 x 17 x 20 combinations. This
                // proves that the paths agree; whether the shared answer is right rests on the
                // table in the first test.
                EXPECT_EQ(matchesStored(matcher, field), matcher.matches(field));
            }
        }
    }
}

TEST(HistorySearchMatcherTest, AsciiBytesAreDecidedWithoutDecodingAtEveryPosition)
{
    // Covers the blocks of the byte scan, their seams and the tail.
    for (int length : {1, 3, 15, 16, 17, 31, 32, 33, 40, 64, 65, 66, 70}) {
        for (int position = 0; position + 3 <= length; ++position) {
            QString field(length, QLatin1Char('z'));
            field.replace(position, 3, QStringLiteral("AbC"));
            SCOPED_TRACE(field.toStdString());
            bool decided = false;
            EXPECT_TRUE(matchesStored(HistorySearchMatcher(u"abc"), field, &decided));
            EXPECT_TRUE(decided);
            EXPECT_FALSE(matchesStored(HistorySearchMatcher(u"abd"), field, &decided));
            EXPECT_TRUE(decided);
            // A field of ASCII bytes cannot contain this letter, so the bytes alone must settle
            // the answer as no.
            EXPECT_FALSE(matchesStored(HistorySearchMatcher(u"ü"), field, &decided));
            EXPECT_TRUE(decided);

            // A combining mark after the only match takes it away; a letter beyond ASCII does not.
            QString marked = field;
            // The mark lands directly behind the C and turns it into Ć, so "abc" no longer ends at
            // a character boundary.
            marked.insert(position + 3, QChar(0x0301));
            EXPECT_FALSE(matchesStored(HistorySearchMatcher(u"abc"), marked));
            QString accented = field;
            accented.insert(position + 3, QChar(0x00E9));
            EXPECT_TRUE(matchesStored(HistorySearchMatcher(u"ABC"), accented, &decided));
            EXPECT_TRUE(decided) << "the folded form decides";
            EXPECT_FALSE(matchesStored(HistorySearchMatcher(u"abd"), accented));
            // The inserted é directly follows the C, so "CÉ" is present across that seam. "ZÉ" is
            // absent because no z stands before the é.
            EXPECT_TRUE(matchesStored(HistorySearchMatcher(u"CÉ"), accented, &decided));
            EXPECT_TRUE(decided);
            EXPECT_FALSE(matchesStored(HistorySearchMatcher(u"ZÉ"), accented));
        }
    }
    // Comparing the optional with a plain bool also requires that the bytes decided; an undecided
    // result equals neither true nor false.
    EXPECT_EQ(HistorySearchMatcher(u"").matchesUtf8("anything"), true);
    EXPECT_EQ(HistorySearchMatcher(u"a").matchesUtf8(""), false);
}

} // namespace
} // namespace vanto
