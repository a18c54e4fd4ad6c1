#include "store/nameset.h"

#include <functional>

#include "store/abort.h"

namespace {

constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

} // namespace

CNameSet::CNameSet(std::initializer_list<std::string_view> names)
{
    for (std::string_view name : names)
        Add(name);
}

CNameSet::CNameSet(const CNameSet& other)
    : m_names(other.m_names),
      m_pPlaces(other.m_pPlaces ? std::make_unique<CPlaces>(*other.m_pPlaces) : nullptr)
{
}

CNameSet& CNameSet::operator=(const CNameSet& other)
{
    if (this != &other) *this = CNameSet(other);
    return *this;
}

std::size_t CNameSet::Find(std::string_view name) const
{
    if (m_pPlaces == nullptr) {
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name) return i;
        return NOT_FOUND;
    }
    auto found = m_pPlaces->find(name);
    return found == m_pPlaces->end() ? NOT_FOUND : found->second;
}

void CNameSet::AddNew(std::string_view name)
{
    if (m_names.size() >= 0xFFFFFFFE) throw CAnalysisAbort(CAnalysisAbort::Cause::TooLarge);
    m_names.emplace_back(name);
    if (m_pPlaces != nullptr) {
        m_pPlaces->emplace(m_names.back(), m_names.size() - 1);
    } else if (m_names.size() > LINEAR_SIZE) {
        auto places = std::make_unique<CPlaces>();
        for (std::size_t i = 0; i < m_names.size(); ++i)
            places->emplace(m_names[i], i);
        m_pPlaces = std::move(places);
    }
}

bool CNameSet::Add(std::string_view name)
{
    if (Find(name) != NOT_FOUND) return false;
    AddNew(name);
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
    if (n <= LINEAR_SIZE) {
        m_pPlaces.reset();
    } else {
        for (std::size_t i = n; i < m_names.size(); ++i)
            m_pPlaces->erase(m_names[i]);
    }
    m_names.resize(n);
}

void CNameSet::clear()
{
    m_names.clear();
    m_pPlaces.reset();
}

bool operator==(const CNameSet& a, const CNameSet& b)
{
    // Equal sizes make one-way containment enough, as names are held once.
    if (a.size() != b.size()) return false;
    for (const std::string& name : a)
        if (!b.Contains(name)) return false;
    return true;
}
