// What a name of the expression language is made of: the lexer reads
// identifiers by this rule, and the store and the Expression Definition
// dialog check the names a user defines by it.  ASCII only, independent of
// the locale.
#pragma once

#include <cstddef>

constexpr bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether c may stand at position nPosition of a name: a letter or "_"
// first, then letters, digits or "_".
constexpr bool IsNameChar(std::size_t nPosition, char c)
{
    return IsLetter(c) || c == '_' || (nPosition > 0 && IsDigit(c));
}
