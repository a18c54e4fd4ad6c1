// An index of names by their hash, for the hive's keys and the variable
// store: the names stay in the caller's list, and the index maps a name's
// hash to its position there.
//
// It is a hash table with open addressing and linear probing over a
// power-of-two number of cells, at most three quarters full.  A cell holds
// the 32-bit hash of a name in its high half and the name's position plus
// one in its low half; 0 is an empty cell.  Beside each cell a tag byte holds
// 0 for an empty cell, else 0x80 and seven bits of the hash: a probe walks the
// small tag array and reads a cell only when its tag matches, so a lookup in
// a large list reads one cell at most, and an absent name none.  Deletion
// shifts the later cells of a probe run back, so no tombstones build up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/prefetch.h"

class CNameIndex {
public:
    static constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);
    // The most names an index holds: positions plus one fit the low half.
    static constexpr std::size_t MAX_NAMES = 0xFFFFFFFE;

    bool empty() const { return m_tags.empty(); }

    // The cell of the name of hash nHash for which isName(position) is
    // true, or NOT_FOUND.
    template <class IsName> std::size_t Find(std::uint32_t nHash, IsName isName) const
    {
        if (m_tags.empty()) return NOT_FOUND;
        std::size_t mask = m_tags.size() - 1;
        std::uint8_t tag = TagOf(nHash);
        for (std::size_t i = nHash & mask;; i = (i + 1) & mask) {
            if (m_tags[i] == EMPTY_TAG) return NOT_FOUND;
            if (m_tags[i] != tag) continue;
            std::uint64_t cell = m_cells[i];
            if (CellHash(cell) == nHash && isName(CellPosition(cell))) return i;
        }
    }
    // The position the name in a cell that Find returned has.
    std::size_t PositionAt(std::size_t cell) const { return CellPosition(m_cells[cell]); }

    // Makes room for count names (at most MAX_NAMES, which the caller
    // checks), doubling the table until it is at most three quarters full.
    // The only step of adding a name that can throw (std::bad_alloc), and
    // the index is unchanged when it does.
    void Reserve(std::size_t count);
    // Adds a name of hash nHash at position, once Reserve made room.
    void Add(std::uint32_t nHash, std::size_t position);
    // Empties a cell; the positions of the other names stay.
    void Erase(std::size_t cell);
    // Empties a cell and moves every position above the one it held down by
    // one, as erasing that element from the caller's list does.
    void Remove(std::size_t cell);
    // Gives every name the position newPosition(its position) returns.
    template <class NewPosition> void Renumber(NewPosition newPosition)
    {
        for (std::size_t k = 0; k < m_tags.size(); ++k)
            if (m_tags[k] != EMPTY_TAG)
                m_cells[k] = MakeCell(CellHash(m_cells[k]), newPosition(CellPosition(m_cells[k])));
    }
    // Calls visit(position) for every name, in no particular order.
    template <class Visit> void ForEachPosition(Visit visit) const
    {
        for (std::size_t k = 0; k < m_tags.size(); ++k)
            if (m_tags[k] != EMPTY_TAG) visit(CellPosition(m_cells[k]));
    }
    // Removes every name and keeps the room.
    void Clear();

    // Asks early for the cells where a lookup of a name of hash nHash starts.
    void Prefetch(std::uint32_t nHash) const
    {
        if (m_tags.empty()) return;
        std::size_t i = nHash & (m_tags.size() - 1);
        PrefetchLine(&m_tags[i]);
        PrefetchLine(&m_cells[i]);
    }
    void PrefetchForWrite(std::uint32_t nHash) const
    {
        if (m_tags.empty()) return;
        std::size_t i = nHash & (m_tags.size() - 1);
        PrefetchLineForWrite(&m_tags[i]);
        PrefetchLineForWrite(&m_cells[i]);
    }

private:
    static constexpr std::uint8_t EMPTY_TAG = 0;
    static constexpr std::size_t MIN_CELLS = 8;

    static std::uint8_t TagOf(std::uint32_t nHash)
    {
        return static_cast<std::uint8_t>(0x80 | (nHash >> 25));
    }
    static std::uint32_t CellHash(std::uint64_t cell)
    {
        return static_cast<std::uint32_t>(cell >> 32);
    }
    static std::size_t CellPosition(std::uint64_t cell)
    {
        return static_cast<std::size_t>(cell & 0xFFFFFFFF) - 1;
    }
    static std::uint64_t MakeCell(std::uint32_t nHash, std::size_t position)
    {
        return (std::uint64_t{nHash} << 32) | (position + 1);
    }
    // Puts cell into the first free cell of its probe run; there is always one.
    void Place(std::uint64_t cell);

    std::vector<std::uint8_t> m_tags;
    std::vector<std::uint64_t> m_cells; // not "slots": Qt defines that word as a macro
};
