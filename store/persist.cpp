// Saving and loading the user's variables in the application profile,
// section "variables-deafult" (the section name is the program's own, as
// stored by every version).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "store/var.h"

namespace {

const std::string SECTION = "variables-deafult";
const std::string COUNT_ENTRY = "00-summary";
constexpr const char* NAME_PREFIX = "name-var-";

std::string Entry(const char* prefix, unsigned n) { return prefix + std::to_string(n); }

// The number n of an entry name "name-var-<n>" written with %u (no sign, no
// leading zero), in any case; false for every other name.
bool ParseNameEntry(const std::string& entry, unsigned& n)
{
    std::size_t prefix = std::strlen(NAME_PREFIX);
    if (entry.size() <= prefix || entry.size() > prefix + 10) return false;
    for (std::size_t i = 0; i < prefix; ++i)
        if ((entry[i] | 0x20) != NAME_PREFIX[i] && entry[i] != NAME_PREFIX[i]) return false;
    if (entry[prefix] == '0' && entry.size() > prefix + 1) return false;
    std::uint64_t value = 0;
    for (std::size_t i = prefix; i < entry.size(); ++i) {
        if (entry[i] < '0' || entry[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(entry[i] - '0');
    }
    if (value > UINT32_MAX) return false;
    n = static_cast<unsigned>(value);
    return true;
}

// The numbers below nCount under which a name is stored, ascending.  The
// loop runs over what the section holds, so a damaged count (a negative one
// reads as four billion) costs nothing.
std::vector<unsigned> StoredNumbers(const CProfile& profile, unsigned nCount)
{
    std::vector<unsigned> numbers;
    for (const std::string& entry : profile.GetProfileEntryNames(SECTION)) {
        unsigned n = 0;
        if (ParseNameEntry(entry, n) && n < nCount) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// The double whose little-endian bytes start with data (at most 8 bytes; a
// shorter block fills the low-order bytes of a 0.0).
double DoubleFromBytes(const std::vector<unsigned char>& data)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < data.size() && i < 8; ++i)
        bits |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void BytesFromDouble(double value, unsigned char (&bytes)[8])
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

} // namespace

bool CVariableTable::Save()
{
    CProfile& profile = AfxGetProfile();
    // Written in the variable list's order, so that the same variables give
    // the same file.
    auto variables = GetSortedEntries();
    std::erase_if(variables, [](const auto& entry) { return entry.second->IsReserved(); });

    bool bWritten = true;
    unsigned n = 0;
    for (const auto& [name, variable] : variables) {
        bool bExpression = variable->HasExpression();
        bWritten &= profile.WriteProfileInt(SECTION, Entry("type-var-", n), bExpression ? 1 : 0);
        bWritten &= profile.WriteProfileString(SECTION, Entry("name-var-", n), name);
        bWritten &= profile.WriteProfileInt(SECTION, Entry("base-in-", n), variable->m_nBaseIn);
        bWritten &= profile.WriteProfileInt(SECTION, Entry("base-out-", n), variable->m_nBaseOut);
        if (bExpression) {
            bWritten &= profile.WriteProfileString(SECTION, Entry("var-", n), variable->GetExpression());
        } else {
            unsigned char bytes[8];
            BytesFromDouble(variable->GetValue(), bytes);
            bWritten &= profile.WriteProfileBinary(SECTION, Entry("var-", n), bytes, sizeof bytes);
        }
        ++n;
    }
    bWritten &= profile.WriteProfileInt(SECTION, COUNT_ENTRY, static_cast<int>(n));
    return bWritten;
}

void CVariableTable::Load()
{
    const CProfile& profile = AfxGetProfile();
    unsigned nCount = profile.GetProfileInt(SECTION, COUNT_ENTRY, 0);
    for (unsigned i : StoredNumbers(profile, nCount)) {
        std::string name = profile.GetProfileString(SECTION, Entry("name-var-", i));
        if (name.empty()) continue;
        // _result, pi and e are the store's own; a stored one is ignored.
        if (const CVariable* existing = Lookup(name); existing && existing->IsReserved()) continue;

        auto variable = std::make_unique<CVariable>(false);
        unsigned nType = profile.GetProfileInt(SECTION, Entry("type-var-", i), 0);
        variable->m_nBaseIn = static_cast<int>(profile.GetProfileInt(SECTION, Entry("base-in-", i), 10));
        variable->m_nBaseOut = static_cast<int>(profile.GetProfileInt(SECTION, Entry("base-out-", i), 10));
        if (nType == 0) {
            std::vector<unsigned char> data;
            // A value that is missing, or longer than a double, drops the entry.
            if (!profile.GetProfileBinary(SECTION, Entry("var-", i), data) || data.size() > 8) continue;
            variable->SetValue(DoubleFromBytes(data));
        } else if (nType == 1) {
            variable->SetExpression(profile.GetProfileString(SECTION, Entry("var-", i)));
        }
        CVariable* replaced = Lookup(name);
        SetAt(name, variable.release());
        delete replaced; // a later entry of the same name wins
    }
    // Expressions that fail are shown once each and left out, the rest load.
    BuildDependenciesTolerant();
    RecomputeAll();
}
