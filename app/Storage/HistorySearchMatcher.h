#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QStringView>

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

private:
    std::u16string m_needle; // folded and composed
    bool m_asciiNeedle = false;
    bool m_turkic = false;
};

} // namespace vanto
