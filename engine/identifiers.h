// The copies of the identifiers that the lexer met in the parse in progress.
#pragma once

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
    std::deque<std::string> m_identifiers; // a deque never moves its strings
};
