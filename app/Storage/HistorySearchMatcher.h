#pragma once

#include <QLocale>
#include <QStringView>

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

private:
    bool matchesFolded(QStringView field) const;

    std::u16string m_needle; // folded and composed
    bool m_asciiNeedle = false;
    bool m_turkic = false;
};

} // namespace vanto
