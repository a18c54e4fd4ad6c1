#include "store/names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Collation weight of one byte for CompareVariableNames.
int Weight(char c)
{
    auto byte = static_cast<unsigned char>(c);
    if (c == '_') return 0;
    if (IsDigit(c)) return 1 + (c - '0');
    if (IsLetter(c)) return 11 + ((c | 0x20) - 'a');
    return 40 + byte;
}

// Each byte's place among the distinct collation weights, from 1 (0 stands
// for the end of a name).  There are fewer than 256 of them.
const std::array<std::uint8_t, 256>& Ranks()
{
    static const std::array<std::uint8_t, 256> s_ranks = [] {
        std::vector<int> weights;
        for (int byte = 0; byte < 256; ++byte) weights.push_back(Weight(static_cast<char>(byte)));
        std::vector<int> distinct = weights;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        std::array<std::uint8_t, 256> ranks{};
        for (int byte = 0; byte < 256; ++byte) {
            auto place = std::lower_bound(distinct.begin(), distinct.end(), weights[static_cast<std::size_t>(byte)]);
            ranks[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(1 + (place - distinct.begin()));
        }
        return ranks;
    }();
    return s_ranks;
}

} // namespace

std::uint64_t VariableNameSortKey(std::string_view name)
{
    const std::array<std::uint8_t, 256>& ranks = Ranks();
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < name.size() ? ranks[static_cast<unsigned char>(name[i])] : 0u);
    return key;
}

int CompareVariableNames(std::string_view a, std::string_view b)
{
    // Equal bytes weigh the same: a long common prefix (v1000, v1001, ...)
    // is passed over at the speed of a byte comparison.  The places of the
    // weights order bytes as the weights do.
    const std::array<std::uint8_t, 256>& ranks = Ranks();
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        if (int d = ranks[static_cast<unsigned char>(a[i])] - ranks[static_cast<unsigned char>(b[i])]) return d;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

std::uint32_t HashVariableName(std::string_view name)
{
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
}
