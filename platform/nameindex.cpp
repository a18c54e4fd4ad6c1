/*
 * Maps name hashes to positions with an open-addressing table: parallel arrays hold a tag, which
 * marks a cell as used, and the hash packed with its position. Collisions probe linearly and wrap
 * by mask, so the size must be a power of two. Add never grows the table; Reserve has to make room
 * first, or the probe may find no empty cell.
 */
#include "platform/nameindex.h"

#include <algorithm>

void CNameIndex::Place(std::uint64_t cell)
{
    std::size_t mask = m_tags.size() - 1;
    std::size_t i = CellHash(cell) & mask;
    while (m_tags[i] != EMPTY_TAG)
        i = (i + 1) & mask;
    m_tags[i] = TagOf(CellHash(cell));
    m_cells[i] = cell;
}

void CNameIndex::Reserve(std::size_t count)
{
    // Load stays at or below three quarters: 16 cells take 12 entries, and a count of 13 grows
    // them.
    if (count * 4 <= m_tags.size() * 3) return;
    std::size_t size = std::max(MIN_CELLS, m_tags.size() * 2);
    while (count * 4 > size * 3)
        size *= 2;
    CNameIndex grown;
    grown.m_tags.assign(size, EMPTY_TAG);
    grown.m_cells.assign(size, 0);
    for (std::size_t i = 0; i < m_tags.size(); ++i)
        if (m_tags[i] != EMPTY_TAG) grown.Place(m_cells[i]);
    m_tags.swap(grown.m_tags);
    m_cells.swap(grown.m_cells);
}

void CNameIndex::Add(std::uint32_t nHash, std::size_t position)
{
    Place(MakeCell(nHash, position));
}

void CNameIndex::Erase(std::size_t cell)
{
    std::size_t mask = m_tags.size() - 1;
    std::size_t i = cell;
    // Backward-shift deletion: a later cell of the probe run moves into the
    // hole unless its home lies cyclically in (hole, its place].
    for (std::size_t j = (i + 1) & mask; m_tags[j] != EMPTY_TAG; j = (j + 1) & mask) {
        std::size_t home = CellHash(m_cells[j]) & mask;
        // With 8 cells, hole 6 and j = 1, home 7 stays but home 5 moves.
        bool bStays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!bStays) {
            m_tags[i] = m_tags[j];
            m_cells[i] = m_cells[j];
            i = j;
        }
    }
    m_tags[i] = EMPTY_TAG;
    m_cells[i] = 0;
}

void CNameIndex::Remove(std::size_t cell)
{
    // Read first, because Erase overwrites the cell.
    std::size_t position = CellPosition(m_cells[cell]);
    Erase(cell);
    for (std::size_t k = 0; k < m_tags.size(); ++k)
        if (m_tags[k] != EMPTY_TAG && CellPosition(m_cells[k]) > position) --m_cells[k];
}

void CNameIndex::Clear()
{
    std::fill(m_tags.begin(), m_tags.end(), EMPTY_TAG);
    std::fill(m_cells.begin(), m_cells.end(), 0);
}
