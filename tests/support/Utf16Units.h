#pragma once

#include <QString>

#include <initializer_list>

namespace vanto::test {

// A string of exactly these UTF-16 code units, lone surrogates and all.
inline QString utf16Units(std::initializer_list<char16_t> list)
{
    QString s;
    s.reserve(qsizetype(list.size()));
    for (char16_t c : list)
        s.append(QChar(c));
    return s;
}

} // namespace vanto::test
