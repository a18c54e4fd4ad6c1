#include "store/names.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Collation weight of one byte for CompareVariableNames.
int Weight(char c)
{
    auto byte = static_cast<unsigned char>(c);
    if (c == '_') return 0;
    if (IsDigit(c)) return 1 + (c - '0');
    if (IsLetter(c)) return 11 + ((c | 0x20) - 'a');
    return 40 + byte;
}

} // namespace

bool IsNameChar(std::size_t nPosition, char c)
{
    if (IsLetter(c) || c == '_') return true;
    return nPosition > 0 && IsDigit(c);
}

int CompareVariableNames(std::string_view a, std::string_view b)
{
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        if (int d = Weight(a[i]) - Weight(b[i])) return d;
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}
