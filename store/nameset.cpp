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

void CNameSet::UpdateIndex() const
{
    m_index.Reserve(m_names.size());
    for (; m_nIndexed < m_names.size(); ++m_nIndexed)
        m_index.Add(HashVariableName(m_names[m_nIndexed]), m_nIndexed);
}

std::size_t CNameSet::Find(std::string_view name) const
{
    UpdateIndex();
    std::size_t cell = m_index.Find(
        HashVariableName(name), [&](std::size_t position) { return m_names[position] == name; });
    return cell == NOT_FOUND ? NOT_FOUND : m_index.PositionAt(cell);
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
    if (m_nIndexed != 0) m_index.Clear();
    m_nIndexed = 0;
}

void CNameSet::clear()
{
    m_names.clear();
    if (m_nIndexed != 0) m_index.Clear();
    m_nIndexed = 0;
}

bool operator==(const CNameSet& a, const CNameSet& b)
{
    if (a.size() != b.size()) return false;
    for (const std::string& name : a)
        if (!b.Contains(name)) return false;
    return true;
}
