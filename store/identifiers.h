// The copies of the identifiers that the lexer met in the parse in progress.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

class CIdentifierPool {
public:
    // A copy of text whose characters stay where they are until Clear.
    const char* Add(std::string_view text);
    // Ends the parse: every pointer handed out becomes invalid.
    void Clear();

private:
    // The identifiers of the parse in progress are the first m_nUsed; a
    // deque never moves its strings.
    std::deque<std::string> m_identifiers;
    std::size_t m_nUsed = 0;
};
