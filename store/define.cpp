// Defined expressions: the entry points of the analysis and recomputation
// (the walks themselves are in graph.cpp), trials, definitions and removal.
#include <memory>
#include <utility>

#include "engine/settings.h"
#include "store/var.h"

std::string CVariableTable::DescribeVariable(const void* variable)
{
    const auto* pVariable = static_cast<const CVariable*>(variable);
    const CVariableTable* table = pVariable->m_pTable;
    if (table == nullptr) return {};
    const CEntry& entry = table->m_entries[pVariable->m_nEntry];
    return entry.bAttached && entry.pVariable == pVariable ? entry.strName : std::string();
}

void CVariableTable::RecomputeAll()
{
    m_graph.RecomputeAll();
}

void CVariableTable::BuildDependencies()
{
    m_graph.RunAnalysis(false, nullptr, CExpressionGraph::Failure::Clear);
}

std::size_t CVariableTable::BuildDependenciesTolerant()
{
    m_graph.PrepareWalk();
    for (std::uint32_t nSlot : m_graph.m_walk)
        m_entries[nSlot].pVariable->m_bAnalysisFailed = false;
    std::size_t nFailed = 0;
    m_graph.RunAnalysis(true, &nFailed, CExpressionGraph::Failure::Clear);
    return nFailed;
}

bool CVariableTable::TryDefineExpression(std::string_view name, std::string_view text)
{
    CVariable* previous = Lookup(name);
    auto trial = std::make_unique<CVariable>(false);
    trial->SetExpression(text);
    trial->m_nBaseIn = g_nBaseIn;
    trial->m_nBaseOut = g_nBaseOut;
    SetAt(name, trial.get());

    // A failed analysis puts back the sets of the expressions; those that
    // definition mode noted for plain variables are kept here.
    std::vector<std::pair<std::uint32_t, CNameSet>> stray;
    for (std::uint32_t nSlot : m_graph.m_stray) {
        CEntry& entry = m_entries[nSlot];
        if (!entry.bUsed || !entry.bAttached || !entry.bStrayReferences) continue;
        stray.emplace_back(nSlot, entry.pVariable->m_references);
    }

    auto putBack = [&] {
        if (previous != nullptr)
            SetAt(name, previous);
        else
            RemoveKey(name);
        m_pCurrent = nullptr;
    };
    auto restoreStray = [&] {
        for (auto& [nSlot, references] : stray) {
            CEntry& entry = m_entries[nSlot];
            if (!entry.bUsed || !entry.bAttached) continue;
            entry.pVariable->m_references = std::move(references);
            if (!entry.bStrayReferences) {
                entry.bStrayReferences = true;
                m_graph.m_stray.push_back(nSlot);
            }
        }
    };
    bool bSucceeded = true;
    try {
        m_graph.RunAnalysis(false, nullptr, CExpressionGraph::Failure::Restore);
    } catch (const CAnalysisAbort&) {
        bSucceeded = false;
    } catch (...) {
        putBack();
        restoreStray();
        throw;
    }
    putBack();
    if (!bSucceeded) restoreStray();
    return bSucceeded;
}

bool CVariableTable::DefineExpression(std::string_view name, std::string_view text)
{
    CVariable* variable = Lookup(name);
    if (variable == nullptr) {
        variable = new CVariable(false);
        SetAt(name, variable);
    }
    variable->SetExpression(text);
    // The bases of its trial, which the caller made just before under the
    // same bases: the expression is recomputed as it was tried.
    variable->m_nBaseIn = g_nBaseIn;
    variable->m_nBaseOut = g_nBaseOut;
    try {
        BuildDependencies();
    } catch (const CAnalysisAbort&) {
        return false;
    }
    RecomputeAll();
    return true;
}

void CVariableTable::Remove(std::string_view name)
{
    CVariable* variable = Lookup(name);
    if (variable == nullptr || variable->IsReserved()) return; // reserved ones always stay
    NoteDeleted(name);
    RemoveKey(name);
    delete variable;
}

void CVariableTable::RemoveAllUserVariables()
{
    // The reserved variables are put into a fresh table, in their order.
    std::vector<std::pair<std::string, CVariable*>> kept;
    for (CEntry& entry : m_entries) {
        // An entry that is not attached holds no variable of its own.
        if (!entry.bUsed || !entry.bAttached) continue;
        entry.pVariable->m_pTable = nullptr;
        if (entry.pVariable->IsReserved()) {
            kept.emplace_back(std::move(entry.strName), entry.pVariable);
        } else {
            NoteDeleted(entry.strName);
            delete entry.pVariable;
        }
    }
    ++m_nMembershipVersion;
    m_entries.clear();
    m_freeSlots.clear();
    m_nCount = 0;
    m_index = CNameIndex();
    m_graph.m_walk.clear();
    m_graph.m_joined.clear();
    m_graph.m_bWalkStale = false;
    m_graph.m_nFirstLeft = NO_SLOT;
    m_graph.m_stray.clear();
    m_graph.m_refRows.clear();
    m_graph.m_refs.clear();
    m_graph.m_staleRows.clear();
    m_graph.m_prevRows.clear();
    m_graph.m_prevRefs.clear();
    m_graph.m_oldReferences.clear();
    m_graph.m_nMissingRefs = 0;
    m_graph.m_bBindingsValid = false;
    m_graph.m_bRowsMatch = false;
    ++m_graph.m_nRefStamp;
    for (auto& [name, variable] : kept) SetAt(name, variable);
}
