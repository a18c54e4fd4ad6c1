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
    CDefinedScope(CExpressionGraph& graph, const CVariable* variable) : m_graph(graph)
    {
        m_graph.SetDefined(variable);
    }
    ~CDefinedScope() { m_graph.SetDefined(nullptr); }
    CDefinedScope(const CDefinedScope&) = delete;
    CDefinedScope& operator=(const CDefinedScope&) = delete;

private:
    CExpressionGraph& m_graph;
};

} // namespace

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
    CVariable* previous = Lookup(name);
    auto trial = std::make_unique<CVariable>(false);
    trial->SetExpression(text);
    trial->m_nBaseIn = g_nBaseIn;
    trial->m_nBaseOut = g_nBaseOut;
    SetAt(name, trial.get());

    // A failed analysis puts back the sets of the expressions; those that
    // definition mode noted for plain variables are kept here.
    CExpressionGraph::CStrayReferences stray = m_graph.SaveStrayReferences();

    auto putBack = [&] {
        if (previous != nullptr)
            SetAt(name, previous);
        else
            RemoveKey(name);
        m_pCurrent = nullptr;
    };
    auto restoreStray = [&] { m_graph.RestoreStrayReferences(stray); };
    bool bSucceeded = true;
    try {
        CDefinedScope defined(m_graph, trial.get());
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
    m_graph.NoteDefinition();
    if (m_bLimited && m_graph.AnalyseDefinition(variable)) {
        RecomputeAll();
        return true;
    }
    try {
        CDefinedScope defined(m_graph, variable);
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
    m_index.clear();
    m_graph.Clear();
    for (auto& [name, variable] : kept) SetAt(name, variable);
}
