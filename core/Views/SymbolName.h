#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

namespace vanto {

// The name of one of our symbol drawings ("gearshape", "doc.on.doc"). It can only be written
// as a literal, SymbolName("gearshape"), so every name the program draws appears in its
// sources in that form: the symbols test collects them there and checks that each is drawn.
class SymbolName {
public:
    constexpr SymbolName() = default;
    template <std::size_t N>
    consteval explicit SymbolName(const char (&name)[N])
        : m_name(name, N - 1)
    {
    }

    constexpr bool isEmpty() const { return m_name.empty(); }
    constexpr std::string_view view() const { return m_name; }
    QString toString() const { return QString::fromLatin1(m_name.data(), qsizetype(m_name.size())); }

    friend constexpr bool operator==(const SymbolName &, const SymbolName &) = default;

private:
    std::string_view m_name;
};

} // namespace vanto
