#include "store/slots.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "store/abort.h"
#include "store/names.h"

std::size_t CVariableSlots::CSlotHash::operator()(std::string_view name) const
{
    return HashVariableName(name);
}

std::uint32_t CVariableSlots::Add(std::string_view name)
{
    std::uint32_t nSlot;
    if (!m_freeSlots.empty()) {
        std::pop_heap(m_freeSlots.begin(), m_freeSlots.end(), std::greater<>());
        nSlot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        if (m_entries.size() >= NO_SLOT - 1) throw CAnalysisAbort(CAnalysisAbort::Cause::TooLarge);
        m_entries.emplace_back();
        nSlot = static_cast<std::uint32_t>(m_entries.size() - 1);
    }
    CTableEntry& entry = m_entries[nSlot];
    entry.strName.assign(name);
    entry.bUsed = true;
    m_index.insert(nSlot);
    ++m_nCount;
    return nSlot;
}

void CVariableSlots::Reserve(std::size_t nMore)
{
    if (nMore <= m_freeSlots.size()) return;
    const std::size_t nNew = nMore - m_freeSlots.size();
    if (nNew > NO_SLOT - 1 - m_entries.size()) return; // Add refuses them
    m_entries.reserve(m_entries.size() + nNew);
    m_index.reserve(m_nCount + nMore);
}

std::unique_ptr<CVariable> CVariableSlots::Free(std::uint32_t nSlot)
{
    m_index.erase(nSlot);
    CTableEntry& entry = m_entries[nSlot];
    entry.strName.clear();
    entry.bUsed = false;
    entry.bStrayReferences = false;
    --m_nCount;
    m_freeSlots.push_back(nSlot);
    std::push_heap(m_freeSlots.begin(), m_freeSlots.end(), std::greater<>());
    return std::move(entry.pVariable);
}

void CVariableSlots::Clear()
{
    m_index.clear();
    m_entries.clear();
    m_freeSlots.clear();
    m_nCount = 0;
}
