// Taking in what another program saved while this one runs: the variables of
// the section "variables-deafult" as the profile holds them now, merged into
// the table by the rule of the merge at save (store/persist/persist.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hive/hive.h"
#include "store/persist/stored.h"

class CRegistryProfileBackend;
class CVariableTable;

// What a merge changed in the table.
struct CMergeOutcome {
    std::size_t nAdded = 0;
    std::size_t nChanged = 0;
    std::size_t nRemoved = 0;
    bool Any() const { return nAdded + nChanged + nRemoved != 0; }
};

// Another program's save read for a merge, in three steps: Prepare on the
// table's thread (it looks at the table and the profile), Run on any thread
// (it reads the hive file or the registry key again and decodes the section,
// and touches neither the table nor the profile's backend), then the merge
// on the table's thread again.  A read of a backend that is neither (a test's)
// takes the section's values in Prepare.
class CStoredRead {
public:
    // Nothing where the profile needs no merge (a memory backend).
    static std::optional<CStoredRead> Prepare(CVariableTable& table);
    // The section's variables as the profile holds them now, sorted by
    // ListOrder, each name once; nothing when it cannot be read, or when
    // *pbCancel was set meanwhile.  The profile's backend must outlive it.
    std::optional<std::vector<CStoredVariable>>
    Run(const std::atomic<bool>* pbCancel = nullptr) const;

private:
    std::string m_strPath;                                // a hive file's
    const CRegistryProfileBackend* m_pRegistry = nullptr; // the registry's backend
    std::optional<std::vector<CRegistryValue>> m_held;    // any other backend's values
    std::string m_strKey;
    std::vector<std::string> m_reserved; // the table's own names
};

// Merges the stored variables into table: what this run assigned, defined
// or deleted since it loaded or saved keeps this run's version; every other
// variable takes the stored one, added, changed and deleted alike.  Then the
// expressions that read what changed are recomputed.  An expression brought
// in that fails its analysis (a cycle, an assignment, text that does not
// parse) is kept as Load keeps it, left out with its text; no message is
// shown.  The next Save counts what came in as the stored state, not as this
// run's changes.  Does nothing where the profile is this process's alone
// (a memory backend).
CMergeOutcome MergeStoredVariables(CVariableTable& table);
// The merge of what a CStoredRead of it read.
CMergeOutcome MergeStoredVariables(CVariableTable& table, std::vector<CStoredVariable> file);

// The merge at save's record of what this run has in common with the file
// (kept beside it, in store/persist/persist.cpp): the variables as this run last
// loaded, saved or merged them (sorted by ListOrder, each name once), and
// the stamp after which a change is this run's.  A variable that differs
// from the base, or changed after the stamp, is this run's change.
struct CStoredMergeState {
    std::shared_ptr<const std::vector<CStoredVariable>> base;
    std::uint64_t nSince = 0;
};
// Nothing when the profile needs no merge.
std::optional<CStoredMergeState> GetStoredMergeState(CVariableTable& table);
void SetStoredMergeState(CVariableTable& table, std::vector<CStoredVariable> base,
                         std::uint64_t nSince);
