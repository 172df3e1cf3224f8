#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QStringView>

#include <functional>
#include <optional>
#include <string>

namespace vanto {

// Locale-aware, case-insensitive containment test of one search text against many fields.
// Both sides are compared after full Unicode case folding (with the Turkic rules for the
// dotted and dotless i under a Turkish or Azerbaijani locale) and canonical composition,
// and a match never ends inside a character (before a combining mark). Plain ASCII fields
// take a fast path that allocates nothing; that is what almost all copied text is.
class HistorySearchMatcher {
public:
    explicit HistorySearchMatcher(QStringView query, const QLocale &locale = QLocale());

    // An empty search text is contained in every field.
    bool isEmpty() const { return m_needle.empty(); }
    bool matches(QStringView field) const;

    // The same answer for a field held as UTF-8, from its bytes alone where they suffice
    // (ASCII search text in ASCII bytes, or any field of ASCII bytes); absent when the field
    // has to be decoded and given to matchesFolded. Allocates nothing.
    std::optional<bool> matchesUtf8(QByteArrayView field) const;
    // The full comparison, after matchesUtf8 left the field undecided.
    bool matchesFolded(QStringView field) const;

    // What the search needs of a stored text beyond its bytes, worked out once when the text is
    // stored, so that no search has to fold it again: whether it is ASCII, and otherwise its
    // folded and composed form (the general rules, not the Turkic ones) as UTF-8.
    class PreparedText {
    public:
        enum class Kind { ascii, folded, foldedIsText, unfoldable };
        Kind kind() const { return m_kind; }
        // Absent unless the kind is `folded`.
        const QByteArray &folded() const { return m_folded; }
        // What this form holds beyond the text itself.
        qint64 extraBytes() const { return m_kind == Kind::folded ? m_folded.size() : 0; }

    private:
        friend class HistorySearchMatcher;
        Kind m_kind = Kind::ascii;
        QByteArray m_folded;
    };
    // `decode` gives the text of `utf8`; it is called only for text beyond ASCII.
    static PreparedText prepare(QByteArrayView utf8, const std::function<QString()> &decode);
    // How many texts beyond ASCII prepare() folded on the calling thread: folding takes some
    // milliseconds a megabyte, which the GUI thread leaves to workers for a long text.
    static quint64 foldsOnThisThread();
    // The answer for a stored text with its prepared form; absent when the text has to be
    // decoded and given to matchesFolded (Turkic rules, or a text too long to fold).
    std::optional<bool> matchesPrepared(QByteArrayView utf8, const PreparedText &prepared) const;

private:
    std::u16string m_needle; // folded and composed
    std::string m_needleUtf8; // the same in UTF-8; empty when it cannot stand for it
    bool m_asciiNeedle = false;
    bool m_turkic = false;
};

} // namespace vanto
