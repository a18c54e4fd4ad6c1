// The slots of the variable table: one array of entries, in which a new name
// takes the lowest free slot, and a hash index that finds a name's slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "store/variable.h"

inline constexpr std::uint32_t NO_SLOT = 0xFFFFFFFF;

// One slot of the table.
struct CTableEntry {
    std::string strName;
    std::unique_ptr<CVariable> pVariable; // null for a free slot
    // The graph's m_nRefStamp when a reference was last found to lead here.
    std::uint64_t nRefStamp = 0;
    std::uint32_t nWalk = NO_SLOT; // its place in the graph's walk, if it is there
    bool bUsed = false;            // false for a free slot
    // The variable's references, though it has no expression, are not
    // empty (definition mode noted reads for it): the next analysis
    // empties them.
    bool bStrayReferences = false;
};

// The slots, indexed by name (case-sensitive).  The order of the slots is
// the table's iteration order and the order in which the walks over the
// expressions start.
class CVariableSlots {
public:
    CVariableSlots() = default;
    CVariableSlots(const CVariableSlots&) = delete;
    CVariableSlots& operator=(const CVariableSlots&) = delete;

    // The slot of name, or NO_SLOT.
    std::uint32_t Find(std::string_view name) const
    {
        auto found = m_index.find(name);
        return found == m_index.end() ? NO_SLOT : *found;
    }
    // A slot for a name that has none, the lowest free one; it holds no
    // variable yet.  Throws CAnalysisAbort when the slots cannot be numbered.
    std::uint32_t Add(std::string_view name);
    // Makes room for nMore names more, so that adding them moves no entry
    // (a hint, as std::vector::reserve is): a table that grows by doubling
    // holds the old entries and the new at once.
    void Reserve(std::size_t nMore);
    // Frees the slot and hands back its variable.
    std::unique_ptr<CVariable> Free(std::uint32_t nSlot);
    // Frees every slot.
    void Clear();

    CTableEntry& operator[](std::uint32_t nSlot) { return m_entries[nSlot]; }
    const CTableEntry& operator[](std::uint32_t nSlot) const { return m_entries[nSlot]; }
    // Slots in use and free, in slot order.
    std::vector<CTableEntry>& GetEntries() { return m_entries; }
    const std::vector<CTableEntry>& GetEntries() const { return m_entries; }
    std::size_t size() const { return m_entries.size(); }
    // Slots in use.
    std::size_t GetCount() const { return m_nCount; }

private:
    // The hash index holds slots, hashed and compared by the names they
    // hold, so that a name is found from a string_view.
    struct CSlotHash {
        using is_transparent = void;
        const std::vector<CTableEntry>* pEntries;
        std::size_t operator()(std::uint32_t nSlot) const
        {
            return (*this)((*pEntries)[nSlot].strName);
        }
        std::size_t operator()(std::string_view name) const;
    };
    struct CSlotEqual {
        using is_transparent = void;
        const std::vector<CTableEntry>* pEntries;
        bool operator()(std::uint32_t a, std::uint32_t b) const { return a == b; }
        bool operator()(std::string_view name, std::uint32_t nSlot) const
        {
            return (*pEntries)[nSlot].strName == name;
        }
        bool operator()(std::uint32_t nSlot, std::string_view name) const
        {
            return (*pEntries)[nSlot].strName == name;
        }
    };

    std::vector<CTableEntry> m_entries;
    std::vector<std::uint32_t> m_freeSlots; // a min-heap of the free slots
    std::size_t m_nCount = 0;
    boost::unordered_flat_set<std::uint32_t, CSlotHash, CSlotEqual> m_index{
        0, CSlotHash{&m_entries}, CSlotEqual{&m_entries}};
};
