// Defined expressions: the entry points of the analysis and recomputation
// (the walks themselves are in graph.cpp), trials, definitions and removal.
#include <memory>
#include <utility>

#include "engine/settings.h"
#include "store/var.h"

namespace {

// The variable a trial or a commit defines, told to the graph for the length
// of its analysis.
class CDefinedScope {
public:
    CDefinedScope(CExpressionGraph& graph, const CVariable* variable, std::uint32_t nSlot)
        : m_graph(graph)
    {
        m_graph.SetDefined(variable, nSlot);
    }
    ~CDefinedScope() { m_graph.SetDefined(nullptr, NO_SLOT); }
    CDefinedScope(const CDefinedScope&) = delete;
    CDefinedScope& operator=(const CDefinedScope&) = delete;

private:
    CExpressionGraph& m_graph;
};

} // namespace

void CVariableTable::RecomputeAll()
{
    if (m_bLimited)
        m_graph.RecomputeChanged();
    else
        RecomputeEverything();
}

void CVariableTable::RecomputeEverything()
{
    m_graph.RecomputeAll();
}

void CVariableTable::BuildDependencies()
{
    m_graph.RunAnalysis(false, nullptr, CExpressionGraph::Failure::Clear);
}

std::size_t CVariableTable::BuildDependenciesTolerant()
{
    m_graph.ClearAnalysisFailures();
    std::size_t nFailed = 0;
    m_graph.RunAnalysis(true, &nFailed, CExpressionGraph::Failure::Clear);
    return nFailed;
}

bool CVariableTable::TryDefineExpression(std::string_view name, std::string_view text)
{
    // What the graph cannot decide alone, or refuses, the full trial decides
    // and reports.
    if (m_bLimited && m_graph.TryDefinition(name, text)) return true;
    auto trial = std::make_unique<CVariable>(false);
    trial->SetExpression(text);
    trial->SetBases(g_nBaseIn, g_nBaseOut);
    CVariable* tried = trial.get();
    // The variable under the name, if any, stands aside for the trial.
    std::unique_ptr<CVariable> previous;
    std::uint32_t nSlot = m_slots.Find(name);
    if (nSlot != NO_SLOT) {
        previous = Exchange(nSlot, std::move(trial));
    } else {
        SetAt(name, std::move(trial));
        nSlot = m_slots.Find(name);
    }

    // A failed analysis puts back the sets of the expressions; those that
    // definition mode noted for plain variables are kept here.
    CExpressionGraph::CStrayReferences stray = m_graph.SaveStrayReferences();

    auto putBack = [&] {
        if (previous != nullptr)
            Exchange(nSlot, std::move(previous)); // the trial's variable is destroyed
        else
            RemoveKey(name);
    };
    auto restoreStray = [&] { m_graph.RestoreStrayReferences(stray); };
    bool bSucceeded = true;
    try {
        CDefinedScope defined(m_graph, tried, nSlot);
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
    std::uint32_t nSlot = m_slots.Find(name);
    if (nSlot == NO_SLOT || m_slots[nSlot].pVariable == nullptr) {
        SetAt(name, std::make_unique<CVariable>(false));
        nSlot = m_slots.Find(name);
    }
    CVariable* variable = m_slots[nSlot].pVariable.get();
    variable->SetExpression(text);
    // The bases of its trial, which the caller made just before under the
    // same bases: the expression is recomputed as it was tried.
    variable->SetBases(g_nBaseIn, g_nBaseOut);
    m_graph.NoteDefinition();
    if (m_bLimited && m_graph.AnalyseDefinition(nSlot)) {
        RecomputeAll();
        return true;
    }
    try {
        CDefinedScope defined(m_graph, variable, nSlot);
        BuildDependencies();
    } catch (const CAnalysisAbort&) {
        return false;
    }
    RecomputeAll();
    return true;
}

void CVariableTable::Remove(std::string_view name)
{
    const CVariable* variable = Lookup(name);
    if (variable == nullptr || variable->IsReserved()) return; // reserved ones always stay
    NoteDeleted(name);
    RemoveKey(name);
}

void CVariableTable::RemoveAllUserVariables()
{
    // The reserved variables are put into fresh slots, in their order.
    std::vector<std::pair<std::string, std::unique_ptr<CVariable>>> kept;
    for (CTableEntry& entry : m_slots.GetEntries()) {
        if (entry.pVariable == nullptr) continue;
        entry.pVariable->Watch(nullptr, 0);
        if (entry.pVariable->IsReserved())
            kept.emplace_back(std::move(entry.strName), std::move(entry.pVariable));
        else
            NoteDeleted(entry.strName);
    }
    ++m_nMembershipVersion;
    m_graph.Clear();
    m_slots.Clear(); // and the user variables with them
    for (auto& [name, variable] : kept)
        SetAt(name, std::move(variable));
}
