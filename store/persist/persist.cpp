// Saving and loading the user's variables in the application profile,
// section "variables-deafult" (the section name is the program's own, as
// stored by every version).
//
// Several programs may save into one hive file at about the same time, and
// the numbered entries say nothing about whose variable is whose.  So when
// the profile's backend is shared with other processes (a hive file), Save
// hands it a CVariableMerge for the section, which its flush runs under the
// file's lock against the variables the file holds at that moment.  The merge
// goes by name and by what this process did since it last loaded or saved
// them: a variable it assigned or defined since (even to what it had
// before) is written as it has it, one it deleted since is removed, and every
// other one stays as the file has it, another process's additions and
// changes included; so where two processes changed one variable, the later
// save wins.  A variable that differs from the base, the variables as it last
// loaded or saved them, counts as changed too.  The section is then written
// again in the stored format, numbered in the list's order, its count first
// as Save writes it; numbered values beyond the new count stay, as Save
// leaves them.  The table is
// not changed by a flush: the other processes' variables come with the next
// Load.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "hive/profile.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "platform/utf.h"
#include "res/resource.h"
#include "store/names.h"
#include "store/persist/livemerge.h"
#include "store/persist/stored.h"
#include "store/var.h"

namespace {

const std::string SECTION = "variables-deafult";
const std::string COUNT_ENTRY = "00-summary";

// How many of the numbers missing below the count a message lists.
constexpr std::size_t MISSING_SHOWN = 5;

// The merge of the section into a hive file that other processes save into
// too (see the top of this file).  The profile's backend holds it, so it goes
// when the backend does, and the next Save starts with no base.
class CVariableMerge final : public CProfileMergeHook {
public:
    // Sorted by CompareVariableNames, each name once.
    using CList = std::vector<CStoredVariable>;

    CVariableMerge(const CVariableTable* pTable, std::vector<std::string> reserved)
        : m_pTable(pTable), m_reserved(std::move(reserved))
    {
    }

    const CVariableTable* GetTable() const { return m_pTable; }

    // What this run did to the variables since the base: saved[i] was
    // assigned or defined when bChanged[i] is set, and the names deleted
    // (in any order, maybe more than once) that saved does not hold were
    // deleted.  The table hands its deletions over with each Save.
    struct CChanges {
        std::vector<bool> bChanged;
        std::vector<std::string> deleted;
    };

    // What Load read, the base of the next Save; changes newer than nStamp
    // are this run's.
    void SetLoaded(CList loaded, std::uint64_t nStamp)
    {
        m_base = std::make_shared<const CList>(std::move(loaded));
        m_nSince = nStamp;
    }
    // The stamp after which a change is not in the file yet.
    std::uint64_t GetSince() const { return m_nSince; }
    // The variables as this process last loaded or saved them.
    std::shared_ptr<const CList> GetBase() const { return m_base; }
    // What Save wrote, and the changes up to nStamp among it, to be merged by
    // the next flush.
    void SetSaved(CList saved, CChanges changes, std::uint64_t nStamp)
    {
        // The deletions of a save that did not reach the file yet stay.
        if (m_changes != nullptr)
            changes.deleted.insert(changes.deleted.end(), m_changes->deleted.begin(),
                                   m_changes->deleted.end());
        m_saved = std::make_shared<const CList>(std::move(saved));
        m_changes = std::make_shared<const CChanges>(std::move(changes));
        m_savedBase = m_base;
        m_nSavedStamp = nStamp;
    }

    std::vector<CRegistryValue> Merge(const std::vector<CRegistryValue>& fileValues) override;
    bool MergeChanges(const std::vector<CRegistryValue>& fileValues,
                      const std::vector<CRegistryValue>& current,
                      std::vector<CRegistryValue>& values) override;
    void Flushed() override
    {
        // The saved variables are what this process and the file agree on
        // now, unless a Load since then set a newer base.
        if (m_saved != nullptr && m_base == m_savedBase) {
            m_base = m_saved;
            m_nSince = m_nSavedStamp;
        }
        m_saved.reset();
        m_changes.reset();
        m_savedBase.reset();
    }

private:
    // The variables, the values that are no entry of the list, and the
    // numbered values as (number, place), in the section's order.
    using CSection = CSectionRead;
    // The variables of the section's values as Load would read them, and the
    // values that are not the list's.
    CSection ReadSection(const std::vector<CRegistryValue>& values) const;
    // The merged list, as places in the three lists.
    using CMerged = std::vector<const CStoredVariable*>;
    CMerged MergeByName(const CList& file) const;
    // Whether the merged list holds the file's variables as the file has them.
    static bool IsFileList(const CMerged& merged, const CList& file);
    // Calls visit(name, type, data, size) for each value of the section as
    // WriteSection writes it, in its order, while visit returns true; false
    // when it stopped early.
    template <class Visit>
    static bool VisitSection(const std::vector<CRegistryValue>& fileValues, const CSection& file,
                             const CMerged& variables, Visit visit);
    static std::vector<CRegistryValue> WriteSection(const std::vector<CRegistryValue>& fileValues,
                                                    const CSection& file, const CMerged& variables);

    const CVariableTable* m_pTable;      // whose variables these are
    std::vector<std::string> m_reserved; // the table's own names, never taken from a file
    std::shared_ptr<const CList> m_base = std::make_shared<const CList>();
    std::uint64_t m_nSince = 0;                // changes up to this stamp are in m_base
    std::shared_ptr<const CList> m_saved;      // null when nothing is to be merged
    std::shared_ptr<const CChanges> m_changes; // with m_saved
    std::shared_ptr<const CList> m_savedBase;  // m_base when m_saved was saved
    std::uint64_t m_nSavedStamp = 0;           // the changes m_saved holds
};

std::vector<CRegistryValue> CVariableMerge::Merge(const std::vector<CRegistryValue>& fileValues)
{
    if (m_saved == nullptr) return fileValues; // nothing of this process's to merge
    CSection file = ReadSection(fileValues);
    CMerged merged = MergeByName(file.variables);
    // A save that changes no variable of the file leaves its section as it is.
    if (IsFileList(merged, file.variables)) return fileValues;
    return WriteSection(fileValues, file, merged);
}

bool CVariableMerge::MergeChanges(const std::vector<CRegistryValue>& fileValues,
                                  const std::vector<CRegistryValue>& current,
                                  std::vector<CRegistryValue>& values)
{
    auto same = [](const CRegistryValue& value, std::string_view name, unsigned nType,
                   const unsigned char* data, std::size_t nBytes) {
        return value.nType == nType && value.strName == name && value.data.size() == nBytes &&
               (nBytes == 0 || std::memcmp(value.data.data(), data, nBytes) == 0);
    };
    if (m_saved == nullptr) { // nothing of this process's to merge
        if (fileValues == current) return false;
        values = fileValues;
        return true;
    }
    CSection file = ReadSection(fileValues);
    CMerged merged = MergeByName(file.variables);
    if (IsFileList(merged, file.variables)) {
        if (fileValues == current) return false;
        values = fileValues;
        return true;
    }
    // Compared as they would be written, without building them: a save of
    // variables that the file holds as they are changes nothing.
    std::size_t i = 0;
    bool bSame = VisitSection(
        fileValues, file, merged,
        [&](std::string_view name, unsigned nType, const unsigned char* data, std::size_t nBytes) {
            return i < current.size() && same(current[i++], name, nType, data, nBytes);
        });
    if (bSame && i == current.size()) return false;
    values = WriteSection(fileValues, file, merged);
    return true;
}

CVariableMerge::CSection
CVariableMerge::ReadSection(const std::vector<CRegistryValue>& values) const
{
    auto isReserved = [this](const std::string& name) {
        return std::find(m_reserved.begin(), m_reserved.end(), name) != m_reserved.end();
    };
    return ReadStoredSection(values, COUNT_ENTRY, isReserved, true);
}

CVariableMerge::CMerged CVariableMerge::MergeByName(const CList& file) const
{
    const CList& base = *m_savedBase;
    const CList& saved = *m_saved;
    const std::vector<bool>& bChanged = m_changes->bChanged;
    // The names deleted here, made into a set only when a variable of the
    // file's alone needs it: mostly there are none.
    std::unordered_set<std::string_view> deleted;
    bool bDeletedMade = false;
    auto isDeleted = [&](const std::string& name) {
        if (!bDeletedMade) {
            deleted.insert(m_changes->deleted.begin(), m_changes->deleted.end());
            bDeletedMade = true;
        }
        return deleted.count(name) != 0;
    };
    CMerged merged;
    merged.reserve(file.size() + saved.size());
    auto b = base.begin(), s = saved.begin(), f = file.begin();
    while (b != base.end() || s != saved.end() || f != file.end()) {
        // The least name at the heads of the three lists.
        const std::string* name = nullptr;
        for (const CStoredVariable* head :
             {b != base.end() ? &*b : nullptr, s != saved.end() ? &*s : nullptr,
              f != file.end() ? &*f : nullptr})
            if (head != nullptr &&
                (name == nullptr || CompareVariableNames(head->strName, *name) < 0))
                name = &head->strName;
        bool bInBase = b != base.end() && b->strName == *name;
        bool bSaved = s != saved.end() && s->strName == *name;
        bool bInFile = f != file.end() && f->strName == *name;
        if (bSaved &&
            (bChanged[static_cast<std::size_t>(s - saved.begin())] || !bInBase || !(*s == *b))) {
            merged.push_back(&*s); // added or changed here
        } else if (bInFile && (bSaved || !(bInBase || isDeleted(*name)))) {
            merged.push_back(&*f); // as the file has it
        }                          // else deleted here
        b += bInBase ? 1 : 0;
        s += bSaved ? 1 : 0;
        f += bInFile ? 1 : 0;
    }
    return merged;
}

bool CVariableMerge::IsFileList(const CMerged& merged, const CList& file)
{
    if (merged.size() != file.size()) return false;
    for (std::size_t i = 0; i < merged.size(); ++i)
        if (merged[i] != &file[i] && !(*merged[i] == file[i])) return false;
    return true;
}

template <class Visit>
bool CVariableMerge::VisitSection(const std::vector<CRegistryValue>& fileValues,
                                  const CSection& file, const CMerged& variables, Visit visit)
{
    auto visitValue = [&](std::size_t i) {
        const CRegistryValue& value = fileValues[i];
        return visit(std::string_view(value.strName), value.nType, value.data.data(),
                     value.data.size());
    };
    for (std::size_t i : file.foreign)
        if (!visitValue(i)) return false;
    // The count first, as Save writes it.
    const auto nCount = static_cast<unsigned>(variables.size());
    const std::vector<unsigned char> count = DwordBytes(nCount);
    if (!visit(std::string_view(COUNT_ENTRY), REG_DWORD, count.data(), count.size())) return false;
    unsigned n = 0;
    for (const CStoredVariable* stored : variables)
        if (!VisitStored(n++, *stored, visit)) return false;
    // Numbered values beyond the count stay, as Save leaves them: a save of
    // fewer variables overwrites no more than it needs.
    for (const auto& [nNumber, i] : file.numbered)
        if (nNumber >= nCount && !visitValue(i)) return false;
    return true;
}

std::vector<CRegistryValue>
CVariableMerge::WriteSection(const std::vector<CRegistryValue>& fileValues, const CSection& file,
                             const CMerged& variables)
{
    std::vector<CRegistryValue> values;
    values.reserve(file.foreign.size() + FIELDS * variables.size() + 1 + file.numbered.size());
    VisitSection(fileValues, file, variables, AppendTo(values));
    return values;
}

// The section's merge in the profile's backend, made and installed when the
// backend has none of this table's yet; null when the backend needs none.
std::shared_ptr<CVariableMerge> AttachMerge(CVariableTable& table)
{
    CProfile& profile = AfxGetProfile();
    std::string key = profile.GetSectionKey(SECTION);
    if (key.empty()) return nullptr;
    CProfileBackend& backend = profile.GetBackend();
    auto merge = std::dynamic_pointer_cast<CVariableMerge>(backend.GetMergeHook(key));
    if (merge != nullptr && merge->GetTable() == &table) return merge;
    std::vector<std::string> reserved;
    for (auto position = table.GetStartPosition(); position;) {
        std::string name;
        CVariable* variable = nullptr;
        table.GetNextAssoc(position, name, variable);
        if (variable->IsReserved()) reserved.push_back(name);
    }
    merge = std::make_shared<CVariableMerge>(&table, std::move(reserved));
    return backend.SetMergeHook(key, merge) ? merge : nullptr;
}

} // namespace

bool CVariableTable::Save()
{
    CProfile& profile = AfxGetProfile();
    // Attached before the writes, so that the flush merges them.
    std::shared_ptr<CVariableMerge> merge = AttachMerge(*this);
    CVariableMerge::CList saved;
    CVariableMerge::CChanges changes;
    const std::uint64_t nStamp = LastChangeStamp();
    const std::uint64_t nSince = merge != nullptr ? merge->GetSince() : nStamp;
    // A run that assigned, defined and deleted nothing since the base leaves
    // the section to the merge's file values, which are what it would write:
    // nothing is written, so the flush needs no lock and no second read.
    auto hasChanges = [this, nSince] {
        for (const CDeletion& deletion : m_deleted)
            if (deletion.nStamp > nSince) return true;
        std::string name;
        CVariable* variable = nullptr;
        for (POSITION position = GetStartPosition(); position;) {
            GetNextAssoc(position, name, variable);
            if (!variable->IsReserved() && variable->GetChangeStamp() > nSince) return true;
        }
        return false;
    };
    if (merge != nullptr && !hasChanges()) {
        m_deleted.clear();
        return true;
    }
    // Written in the variable list's order, so that the same variables give
    // the same file.
    auto variables = GetSortedEntries();
    std::erase_if(variables, [](const auto& entry) { return entry.second->IsReserved(); });
    if (merge != nullptr) {
        saved.reserve(variables.size());
        changes.bChanged.reserve(variables.size());
    }

    // The section goes in writes of many values each, in the order of the
    // writes one by one; a write's values are made just before it, while
    // they are still in the cache.
    constexpr std::size_t CHUNK = 512; // variables a write
    std::vector<CRegistryValue> values;
    bool bWritten = true;
    unsigned n = 0;
    auto write = [&] {
        bWritten &= profile.WriteProfileValues(SECTION, std::move(values));
        values.clear();
    };
    // The count goes first: a file cut off after it still says how many
    // variables it holds, and the ones before the cut load.
    values.reserve(FIELDS * std::min(CHUNK, variables.size()) + 1);
    values.push_back({COUNT_ENTRY, REG_DWORD, DwordBytes(static_cast<unsigned>(variables.size()))});
    for (const auto& [name, variable] : variables) {
        if (values.empty()) values.reserve(FIELDS * CHUNK + 1);
        CStoredVariable stored = StoredForm(name, *variable);
        VisitStored(n, stored, AppendTo(values));
        if (merge != nullptr) {
            saved.push_back(std::move(stored));
            changes.bChanged.push_back(variable->GetChangeStamp() > nSince);
        }
        ++n;
        if (n % CHUNK == 0) {
            write();
            // The first write made the section: room for the rest.
            if (n == CHUNK) profile.ReserveEntries(SECTION, FIELDS * variables.size() + 1);
        }
    }
    if (!values.empty()) write();
    // The deletions go to the merge, which keeps them until a flush has
    // them in the file.
    if (merge != nullptr) {
        changes.deleted.reserve(m_deleted.size());
        for (CDeletion& deletion : m_deleted)
            if (deletion.nStamp > nSince) changes.deleted.push_back(std::move(deletion.strName));
        merge->SetSaved(std::move(saved), std::move(changes), nStamp);
    }
    m_deleted.clear();
    return bWritten;
}

void CVariableTable::Load(const std::function<void()>& fnLoaded)
{
    CProfile& profile = AfxGetProfile();
    m_deleted.clear(); // what this run changes is counted from here
    unsigned nCount = profile.GetProfileInt(SECTION, COUNT_ENTRY, 0);
    const std::string key = profile.GetSectionKey(SECTION);
    // The slots of the variables read, which stay theirs for the rest of
    // Load (analysis and recomputation neither add nor remove a name).
    std::vector<std::uint32_t> loaded;
    std::vector<std::string> notes; // one line for each stored variable read in part or not at all
    std::vector<unsigned> missing;  // numbers below the count with no name stored
    std::size_t nMissing = 0;
    std::vector<CRegistryValue> heldSection; // a copy of the section, when the backend holds none
    unsigned nType = 0;
    std::vector<unsigned char> data;
    // The section's fields by number, gathered in one pass over its values
    // (they lie in the backend, which Load does not change).
    struct CField {
        unsigned n;
        unsigned nPlace; // the value's place in the section * 8 + its field
        bool operator<(const CField& other) const
        {
            return n != other.n ? n < other.n : (nPlace & 7) < (other.nPlace & 7);
        }
    };
    const std::vector<CRegistryValue>& sectionValues =
        profile.GetProfileEntries(SECTION, heldSection);
    std::vector<CField> entries;
    std::size_t nNamed = 0; // numbers under which a name is stored
    {
        const std::vector<CRegistryValue>& values = sectionValues;
        // No file the reader takes holds 2^29 values (8 bytes each at least).
        entries.reserve(std::min<std::size_t>(values.size(), std::size_t{1} << 29));
        std::string folded;
        for (std::size_t i = 0; i < values.size() && i < (std::size_t{1} << 29); ++i) {
            FoldNameInto(values[i].strName, folded);
            int nField = 0;
            unsigned n = 0;
            if (!ParseFieldEntry(folded, nField, n)) continue;
            entries.push_back({n, static_cast<unsigned>(i) << 3 | static_cast<unsigned>(nField)});
            nNamed += nField == FIELD_NAME ? 1 : 0;
        }
        // A section as Save writes it is in this order already.
        if (!std::is_sorted(entries.begin(), entries.end()))
            std::sort(entries.begin(), entries.end());
    }
    if (!key.empty() && !profile.GetBackend().ReadValue(key, COUNT_ENTRY, nType, data)) {
        // An old file cut off before its count, or a count deleted by hand:
        // the variables stay in the file, unread.
        if (std::size_t nStored = nNamed; nStored == 1)
            notes.push_back(FormatText(LoadString(IDS_NO_COUNT_ONE), {Quoted(COUNT_ENTRY)}));
        else if (nStored > 1)
            notes.push_back(FormatText(LoadString(IDS_NO_COUNT),
                                       {Quoted(COUNT_ENTRY), std::to_string(nStored)}));
    } else if (!key.empty() && (nType != REG_DWORD || data.size() != 4)) {
        notes.push_back(FormatText(LoadString(IDS_COUNT_NOT_DWORD),
                                   {Quoted(COUNT_ENTRY), TypeText(nType, data)}));
    }
    auto isReserved = [this](const std::string& name) {
        const CVariable* existing = Lookup(name);
        return existing != nullptr && existing->IsReserved();
    };
    auto load = [&](unsigned i, const CRegistryValue* const(&fields)[FIELDS]) {
        CStoredVariable stored;
        if (DecodeStored(i, fields, isReserved, stored, &notes) != Decoded::Variable) return;
        auto variable = std::make_unique<CVariable>(false);
        variable->SetBases(static_cast<int>(stored.nBaseIn), static_cast<int>(stored.nBaseOut));
        if (stored.nType == 0)
            variable->SetValue(DoubleFromBytes(stored.data));
        else if (stored.nType == 1)
            variable->SetExpression(std::string_view(
                reinterpret_cast<const char*>(stored.data.data()), stored.data.size()));
        SetAt(stored.strName, std::move(variable)); // a later entry of the same name wins
        loaded.push_back(m_slots.Find(stored.strName));
    };
    // Each number below the count with a name stored, in their order; the
    // others are missing.
    std::vector<unsigned> named;
    loaded.reserve(nNamed);
    m_slots.Reserve(nNamed);
    for (std::size_t start = 0; start < entries.size();) {
        const unsigned n = entries[start].n;
        const CRegistryValue* fields[FIELDS] = {};
        std::size_t end = start;
        for (; end < entries.size() && entries[end].n == n; ++end)
            fields[entries[end].nPlace & 7] = &sectionValues[entries[end].nPlace >> 3];
        start = end;
        if (n >= nCount || key.empty() || fields[FIELD_NAME] == nullptr) continue;
        named.push_back(n);
        load(n, fields);
    }
    // The fields' places are read; the rest of Load needs them no more.
    entries = std::vector<CField>();
    nMissing = nCount - named.size();
    for (unsigned i = 0, k = 0;
         i < nCount && missing.size() < std::min<std::size_t>(nMissing, MISSING_SHOWN); ++i) {
        if (k < named.size() && named[k] == i)
            ++k;
        else
            missing.push_back(i);
    }
    if (nMissing > 0) {
        // A file cut off, or numbers removed by hand.
        std::string numbers;
        for (unsigned i : missing)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(i);
        if (nMissing > missing.size()) numbers += ", …";
        numbers = FormatText(LoadString(nMissing == 1 ? IDS_STORED_NUMBER : IDS_STORED_NUMBERS),
                             {numbers});
        const std::string count = std::to_string(nCount);
        if (nMissing == 1 && nCount == 1)
            notes.push_back(FormatText(LoadString(IDS_STORED_VARIABLE_ONLY_MISSING), {numbers}));
        else if (nMissing == 1)
            notes.push_back(FormatText(LoadString(IDS_STORED_VARIABLE_MISSING), {count, numbers}));
        else if (nMissing == nCount)
            notes.push_back(
                FormatText(LoadString(IDS_STORED_VARIABLES_ALL_MISSING), {count, numbers}));
        else
            notes.push_back(FormatText(LoadString(IDS_STORED_VARIABLES_MISSING),
                                       {std::to_string(nMissing), count, numbers}));
    }
    // One message for all of them: the window shows one box.
    if (!notes.empty()) {
        std::string text;
        for (const std::string& line : notes)
            text += (text.empty() ? "" : "\n") + line;
        MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
    }
    // Expressions that fail are shown once each and left out, the rest load.
    BuildDependenciesTolerant();
    RecomputeAll();
    if (fnLoaded) fnLoaded();

    if (std::shared_ptr<CVariableMerge> merge = AttachMerge(*this)) {
        // The base: the loaded variables as the table holds them, which is
        // how Save stores them while they stay unchanged, in the list's
        // order, each once (a name stored twice loaded its later entry into
        // the same slot).  Built from the slots alone, with no sorted copy
        // of the table beside it: this is the peak of Load's memory.
        if (!std::is_sorted(loaded.begin(), loaded.end())) std::sort(loaded.begin(), loaded.end());
        loaded.erase(std::unique(loaded.begin(), loaded.end()), loaded.end());
        CVariableMerge::CList base;
        base.reserve(loaded.size());
        for (std::uint32_t nSlot : loaded) {
            if (nSlot >= m_slots.size()) continue;
            const CTableEntry& entry = m_slots[nSlot];
            if (entry.bUsed && entry.pVariable != nullptr)
                base.push_back(StoredForm(entry.strName, *entry.pVariable));
        }
        loaded = std::vector<std::uint32_t>();
        if (!std::is_sorted(base.begin(), base.end(), ListOrder))
            std::sort(base.begin(), base.end(), ListOrder);
        merge->SetLoaded(std::move(base), LastChangeStamp());
    }
}

std::optional<CStoredMergeState> GetStoredMergeState(CVariableTable& table)
{
    std::shared_ptr<CVariableMerge> merge = AttachMerge(table);
    if (merge == nullptr) return std::nullopt;
    return CStoredMergeState{merge->GetBase(), merge->GetSince()};
}

void SetStoredMergeState(CVariableTable& table, std::vector<CStoredVariable> base,
                         std::uint64_t nSince)
{
    if (std::shared_ptr<CVariableMerge> merge = AttachMerge(table))
        merge->SetLoaded(std::move(base), nSince);
}
