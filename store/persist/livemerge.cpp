// Merging what another program saved into the open table (see livemerge.h).
// The rule is the one the merge at save applies to the file, turned round:
// there the file takes this run's changes, here the table takes everything
// else.
#include "store/persist/livemerge.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/msgbox.h"
#include "platform/utf.h"
#ifdef _WIN32
#include "hive/registry_win32.h"
#endif
#include "store/names.h"
#include "store/var.h"

namespace {

const std::string SECTION = "variables-deafult";
const std::string COUNT_ENTRY = "00-summary";

// The section's values as a backend that is no hive file holds them.
std::vector<CRegistryValue> SectionValues(const CProfileBackend& backend, const std::string& key)
{
    std::vector<CRegistryValue> values;
    for (const std::string& name : backend.GetValueNames(key)) {
        CRegistryValue value;
        value.strName = name;
        if (backend.ReadValue(key, name, value.nType, value.data))
            values.push_back(std::move(value));
    }
    return values;
}

// Gives variable the stored form's bases and value or expression; true when
// its expression text or its bases as an expression changed.
bool Apply(CVariable& variable, const CStoredVariable& stored)
{
    const bool bBasesChanged = variable.GetBaseIn() != static_cast<int>(stored.nBaseIn) ||
                               variable.GetBaseOut() != static_cast<int>(stored.nBaseOut);
    variable.SetBases(static_cast<int>(stored.nBaseIn), static_cast<int>(stored.nBaseOut));
    if (stored.nType == 1) {
        std::string_view text(reinterpret_cast<const char*>(stored.data.data()),
                              stored.data.size());
        const bool bText = !variable.HasExpression() || variable.GetExpression() != text;
        if (bText || bBasesChanged) variable.SetExpression(text);
        return bText || bBasesChanged;
    }
    // Any type but an expression loads as a plain value, 0.0 for the others.
    variable.SetValue(stored.nType == 0 ? DoubleFromBytes(stored.data) : 0.0);
    return false;
}

} // namespace

bool CVariableTable::IsDeletedSince(std::string_view name, std::uint64_t nStamp) const
{
    return std::any_of(m_deleted.begin(), m_deleted.end(), [&](const CDeletion& deletion) {
        return deletion.nStamp > nStamp && deletion.strName == name;
    });
}

std::optional<CStoredRead> CStoredRead::Prepare(CVariableTable& table)
{
    if (!GetStoredMergeState(table)) return std::nullopt;
    CProfile& profile = AfxGetProfile();
    CStoredRead read;
    read.m_strKey = profile.GetSectionKey(SECTION);
    if (read.m_strKey.empty()) return std::nullopt;
    std::string name;
    CVariable* variable = nullptr;
    for (auto position = table.GetStartPosition(); position;) {
        table.GetNextAssoc(position, name, variable);
        if (variable->IsReserved()) read.m_reserved.push_back(name);
    }
    CProfileBackend& backend = profile.GetBackend();
#ifdef _WIN32
    if (auto* registry = dynamic_cast<CRegistryProfileBackend*>(&backend)) {
        read.m_pRegistry = registry;
        return read;
    }
#endif
    if (auto* hiveFile = dynamic_cast<CFileProfileBackend*>(&backend))
        read.m_strPath = hiveFile->GetPath();
    else
        read.m_held = SectionValues(backend, read.m_strKey);
    return read;
}

std::optional<std::vector<CStoredVariable>>
CStoredRead::Run(const std::atomic<bool>* pbCancel) const
{
    const std::vector<CRegistryValue> none;
    const std::vector<CRegistryValue>* section = &none;
    std::vector<CRegistryValue> read;
    CHiveFileCopy copy;
    if (m_pRegistry != nullptr) {
#ifdef _WIN32
        // The key as the registry holds it now (the backend keeps what it
        // first read).
        std::string reason;
        if (!m_pRegistry->ReadKeyValues(m_strKey, read, reason)) return std::nullopt;
        section = &read;
#endif
    } else if (m_held) {
        section = &*m_held;
    } else {
        // The hive file read again into a hive of its own; one that cannot
        // be read (an I/O error, a folder in its place) says nothing about
        // the variables, and nothing is merged.
        copy = ReadHiveFileCopy(m_strPath);
        if (copy.read == CHiveFileCopy::Read::Failed) return std::nullopt;
        if (const CRegistryKey* key = copy.hive.FindKey(FullKeyPath(m_strKey)))
            section = &key->GetValues();
    }
    if (pbCancel != nullptr && pbCancel->load()) return std::nullopt;
    auto isReserved = [this](const std::string& name) {
        return std::find(m_reserved.begin(), m_reserved.end(), name) != m_reserved.end();
    };
    return ReadStoredSection(*section, COUNT_ENTRY, isReserved, false).variables;
}

CMergeOutcome MergeStoredVariables(CVariableTable& table)
{
    std::optional<CStoredRead> read = CStoredRead::Prepare(table);
    if (!read) return {};
    std::optional<std::vector<CStoredVariable>> file = read->Run();
    if (!file) return {};
    return MergeStoredVariables(table, std::move(*file));
}

CMergeOutcome MergeStoredVariables(CVariableTable& table, std::vector<CStoredVariable> file)
{
    CMergeOutcome outcome;
    std::optional<CStoredMergeState> state = GetStoredMergeState(table);
    if (!state) return outcome;
    const std::vector<CStoredVariable>& base = *state->base;
    const std::uint64_t nSince = state->nSince;

    auto entries = table.GetSortedEntries();
    std::erase_if(entries, [](const auto& entry) { return entry.second->IsReserved(); });
    // The variables given the file's version, with their stamps from
    // before: a change that came in is not this run's, and the next Save
    // tells this run's by the stamps.
    std::vector<std::pair<CVariable*, std::uint64_t>> applied;
    bool bTexts = false;     // an expression came in or changed: it needs an analysis
    bool bBasesOnly = false; // an expression's bases changed, its text not
    auto t = entries.begin();
    auto b = base.begin();
    auto f = file.begin();
    while (t != entries.end() || f != file.end()) {
        // The least name at the heads of the table and the file; the base
        // follows.
        const std::string* name = nullptr;
        if (t != entries.end()) name = &t->first;
        if (f != file.end() && (name == nullptr || CompareVariableNames(f->strName, *name) < 0))
            name = &f->strName;
        while (b != base.end() && CompareVariableNames(b->strName, *name) < 0)
            ++b;
        const bool bInTable = t != entries.end() && t->first == *name;
        const bool bInFile = f != file.end() && f->strName == *name;
        const bool bInBase = b != base.end() && b->strName == *name;
        CVariable* variable = bInTable ? t->second : nullptr;
        // This run's own change: assigned or defined since the base, or
        // unlike it; deleted since.
        bool bOwn = false;
        if (variable != nullptr)
            bOwn = variable->GetChangeStamp() > nSince || !bInBase ||
                   !(StoredForm(*name, *variable) == *b);
        else
            bOwn = bInBase || table.IsDeletedSince(*name, nSince);
        if (!bOwn) {
            if (variable != nullptr && !bInFile) {
                std::string removed = *name;
                table.RemoveKey(removed); // and the variable with it
                ++outcome.nRemoved;
            } else if (variable != nullptr) {
                if (!(StoredForm(*name, *variable) == *f)) {
                    applied.emplace_back(variable, variable->GetChangeStamp());
                    const bool bHadText =
                        variable->HasExpression() &&
                        variable->GetExpression() ==
                            std::string_view(reinterpret_cast<const char*>(f->data.data()),
                                             f->data.size());
                    if (Apply(*variable, *f)) {
                        if (bHadText)
                            bBasesOnly = true;
                        else
                            bTexts = true;
                    }
                    ++outcome.nChanged;
                }
            } else if (bInFile) {
                auto added = std::make_unique<CVariable>(false);
                bTexts |= Apply(*added, *f);
                applied.emplace_back(added.get(), 0);
                table.SetAt(f->strName, std::move(added));
                ++outcome.nAdded;
            }
        }
        t += bInTable ? 1 : 0;
        f += bInFile ? 1 : 0;
    }
    if (outcome.Any()) {
        CQuietScope quiet;
        // Expressions brought in are analysed as Load analyses them: one
        // that fails keeps its text and is left out.
        if (bTexts || bBasesOnly) table.BuildDependenciesTolerant();
        if (bBasesOnly)
            table.RecomputeEverything(); // a base alone is no change the graph sees
        else
            table.RecomputeAll();
    }
    // What came in is the file's, not this run's change.  An analysis that
    // accepted an expression as it stands keeps saying so.
    for (auto [variable, nStamp] : applied) {
        variable->RestampChange(nStamp);
    }
    SetStoredMergeState(table, std::move(file), nSince);
    return outcome;
}
