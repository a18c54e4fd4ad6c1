/*
 * Keeps names in a vector in first-added order, with a hash index from name to position that is
 * built only when a search needs it. Add, Contains, Position and equality all rest on Find. The
 * index may lag behind the vector, so an indexed search first catches up through UpdateIndex.
 * Whatever shortens or replaces the names must empty the index, or its positions would lead to
 * other names or past the end.
 */
#include "store/nameset.h"

#include "store/abort.h"
#include "store/names.h"

namespace {

constexpr std::size_t NOT_FOUND = CNameIndex::NOT_FOUND;

} // namespace

CNameSet::CNameSet(std::initializer_list<std::string_view> names)
{
    for (std::string_view name : names)
        Add(name);
}

CNameSet& CNameSet::operator=(const CNameSet& other)
{
    if (this != &other) {
        m_names = other.m_names;
        // Positions in the old index refer to the replaced names.
        m_pIndex.reset();
    }
    return *this;
}

void CNameSet::ForgetIndexedNames()
{
    if (m_pIndex == nullptr) return;
    m_pIndex->index.Clear(); // the room stays for the names to come
    m_pIndex->nIndexed = 0;
}

void CNameSet::UpdateIndex() const
{
    if (m_pIndex == nullptr) m_pIndex = std::make_unique<CIndex>();
    CIndex& index = *m_pIndex;
    index.index.Reserve(m_names.size());
    // With 9 names indexed and 12 held, only positions 9 to 11 are hashed.
    for (; index.nIndexed < m_names.size(); ++index.nIndexed)
        index.index.Add(HashVariableName(m_names[index.nIndexed]), index.nIndexed);
}

std::size_t CNameSet::Find(std::string_view name) const
{
    // Most expressions read a handful of names: those are compared in turn,
    // and the index (two blocks of its own) is made only for a larger set.
    if (m_pIndex == nullptr && m_names.size() <= LINEAR_SIZE) {
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name) return i;
        return NOT_FOUND;
    }
    UpdateIndex();
    const CNameIndex& index = m_pIndex->index;
    // Different names can share a hash, so the text decides.
    std::size_t cell = index.Find(HashVariableName(name),
                                  [&](std::size_t position) { return m_names[position] == name; });
    return cell == NOT_FOUND ? NOT_FOUND : index.PositionAt(cell);
}

bool CNameSet::Add(std::string_view name)
{
    if (Find(name) != NOT_FOUND) return false;
    if (m_names.size() >= 0xFFFFFFFE) throw CAnalysisAbort(CAnalysisAbort::Cause::TooLarge);
    m_names.emplace_back(name);
    return true;
}

bool CNameSet::Contains(std::string_view name) const
{
    return Find(name) != NOT_FOUND;
}

std::size_t CNameSet::Position(std::string_view name) const
{
    std::size_t position = Find(name);
    return position == NOT_FOUND ? m_names.size() : position;
}

void CNameSet::Truncate(std::size_t n)
{
    if (n >= m_names.size()) return;
    m_names.resize(n);
    // Dropping even one name empties the index; the next indexed search rehashes the rest.
    ForgetIndexedNames();
}

void CNameSet::clear()
{
    m_names.clear();
    ForgetIndexedNames();
}

bool operator==(const CNameSet& a, const CNameSet& b)
{
    // Equal sizes make one-way containment enough, as names are held once.
    if (a.size() != b.size()) return false;
    for (const std::string& name : a)
        if (!b.Contains(name)) return false;
    return true;
}
