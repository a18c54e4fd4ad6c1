// Defined expressions: analysis of the names each expression reads, cycle and
// assignment checks, recomputation in dependency order, trials and removal.
//
// The depth-first walks keep the chain being walked in m_trace instead of on
// the C++ stack, so a chain of any length is safe; they visit variables in
// the same order as the recursive formulation would.
#include <memory>
#include <utility>

#include "engine/expr.h"
#include "engine/settings.h"
#include "platform/msgbox.h"
#include "res/resource.h"
#include "store/var.h"

namespace {

// Sets the process-wide bases for one evaluation and puts them back.
class CBaseScope {
public:
    CBaseScope(int nBaseIn, int nBaseOut) : m_nBaseIn(g_nBaseIn), m_nBaseOut(g_nBaseOut)
    {
        g_nBaseIn = nBaseIn;
        g_nBaseOut = nBaseOut;
    }
    ~CBaseScope()
    {
        g_nBaseIn = m_nBaseIn;
        g_nBaseOut = m_nBaseOut;
    }
    CBaseScope(const CBaseScope&) = delete;
    CBaseScope& operator=(const CBaseScope&) = delete;

private:
    int m_nBaseIn, m_nBaseOut;
};

bool TakesPartInWalks(const CVariable* variable)
{
    return variable->HasExpression() && !variable->m_bAnalysisFailed;
}

} // namespace

void CVariableTable::SnapshotExpressions()
{
    m_expressions.clear();
    for (auto& entry : m_map)
        if (entry.second->HasExpression()) m_expressions.push_back(entry.second);
}

void CVariableTable::ClearVisitMarks()
{
    // Only the variables on the chain being traced carry the mark.
    for (CTraceFrame& frame : m_trace) frame.pVariable->m_bVisiting = false;
    m_trace.clear();
}

void CVariableTable::BuildDependencies() { RunAnalysis(false, nullptr); }

std::size_t CVariableTable::BuildDependenciesTolerant()
{
    for (auto& entry : m_map) entry.second->m_bAnalysisFailed = false;
    std::size_t nFailed = 0;
    RunAnalysis(true, &nFailed);
    return nFailed;
}

void CVariableTable::RunAnalysis(bool bTolerant, std::size_t* pnFailed)
{
    struct CDefiningScope {
        CVariableTable& table;
        ~CDefiningScope()
        {
            table.ClearVisitMarks();
            table.m_bDefining = false;
            table.m_pCurrent = nullptr;
        }
    } scope{*this};

    m_bDefining = true;
    m_trace.clear();
    for (auto& entry : m_map) entry.second->ResetAnalysis();
    SnapshotExpressions();
    for (CVariable* variable : m_expressions) {
        if (!TakesPartInWalks(variable) || variable->m_bEvaluated) continue;
        ClearVisitMarks();
        TraceFrom(variable, bTolerant, pnFailed);
    }
}

void CVariableTable::TraceDependencies(CVariable* variable) { TraceFrom(variable, false, nullptr); }

bool CVariableTable::EvaluateForAnalysis(CVariable* variable, bool bTolerant)
{
    m_pCurrent = variable;
    const std::string& text = variable->m_strExpression; // assignments are refused: it cannot change
    const double* value = nullptr;
    if (!bTolerant) {
        value = EvaluateExpression(text.data(), text.size());
        if (value == nullptr) throw ANALYSIS_ABORT; // the engine has shown why
        return true;
    }
    try {
        value = EvaluateExpression(text.data(), text.size());
    } catch (int) {
        value = nullptr; // an assignment: message 109 has been shown
    }
    return value != nullptr;
}

void CVariableTable::TraceFrom(CVariable* root, bool bTolerant, std::size_t* pnFailed)
{
    auto fail = [&](CVariable* variable) {
        variable->m_bAnalysisFailed = true;
        variable->m_references.clear();
        ++*pnFailed;
    };
    // Steps into one variable; the walk below goes through its references.
    auto visit = [&](CVariable* variable) {
        if (variable->m_bVisiting) {
            AfxMessageBox(IDS_EXPRESSION_CYCLIC, MB_OK);
            if (!bTolerant) throw ANALYSIS_ABORT;
            // Leave out the expression whose reference closes the cycle.
            CVariable* closing = m_trace.back().pVariable;
            closing->m_bVisiting = false;
            m_trace.pop_back();
            fail(closing);
            return;
        }
        if (!TakesPartInWalks(variable) || variable->m_bEvaluated) return;
        if (!EvaluateForAnalysis(variable, bTolerant)) {
            fail(variable);
            return;
        }
        variable->m_bVisiting = true;
        variable->m_bEvaluated = true;
        m_trace.push_back({variable, variable->m_references.cbegin()});
    };

    visit(root);
    while (!m_trace.empty()) {
        CTraceFrame& top = m_trace.back();
        if (top.itNext == top.pVariable->m_references.cend()) {
            top.pVariable->m_bVisiting = false;
            m_trace.pop_back();
            continue;
        }
        const std::string& name = *top.itNext++;
        if (CVariable* referenced = Lookup(name)) visit(referenced);
    }
}

void CVariableTable::RecomputeAll()
{
    for (auto& entry : m_map) entry.second->m_bEvaluated = false;
    SnapshotExpressions();
    for (CVariable* variable : m_expressions)
        if (!variable->m_bEvaluated) Recompute(variable);
}

void CVariableTable::Recompute(CVariable* root)
{
    if (!TakesPartInWalks(root) || root->m_bEvaluated) return;
    root->m_bEvaluated = true; // before its inputs, so that the walk cannot loop
    m_trace.clear();
    m_trace.push_back({root, root->m_references.cbegin()});
    while (!m_trace.empty()) {
        CTraceFrame& top = m_trace.back();
        if (top.itNext != top.pVariable->m_references.cend()) {
            CVariable* input = Lookup(*top.itNext++);
            if (input != nullptr && TakesPartInWalks(input) && !input->m_bEvaluated) {
                input->m_bEvaluated = true;
                m_trace.push_back({input, input->m_references.cbegin()});
            }
            continue;
        }
        CVariable* variable = top.pVariable;
        m_trace.pop_back();
        CBaseScope bases(variable->m_nBaseIn, variable->m_nBaseOut);
        const std::string& text = variable->m_strExpression;
        // A failed evaluation (its message shown) keeps the previous value.
        if (const double* value = EvaluateExpression(text.data(), text.size()))
            variable->m_dValue = *value;
    }
}

bool CVariableTable::TryDefineExpression(std::string_view name, std::string_view text)
{
    CVariable* previous = Lookup(name);
    auto trial = std::make_unique<CVariable>(false);
    trial->SetExpression(text);
    SetAt(name, trial.get());

    // The analysis empties every reference set; a failed one rebuilds only
    // some.  Keep the sets so that a failure leaves them as they were.
    std::vector<std::pair<CVariable*, CNameSet>> saved;
    saved.reserve(m_map.size());
    for (auto& entry : m_map) {
        if (entry.second == trial.get()) continue;
        saved.emplace_back(entry.second, std::move(entry.second->m_references));
        entry.second->m_references.clear();
    }

    auto putBack = [&] {
        if (previous != nullptr) SetAt(name, previous);
        else RemoveKey(name);
        m_pCurrent = nullptr;
    };
    bool bSucceeded = true;
    try {
        BuildDependencies();
    } catch (int) {
        bSucceeded = false;
    } catch (...) {
        putBack();
        for (auto& [variable, references] : saved) variable->m_references = std::move(references);
        throw;
    }
    putBack();
    if (!bSucceeded)
        for (auto& [variable, references] : saved) variable->m_references = std::move(references);
    return bSucceeded;
}

void CVariableTable::DefineExpression(std::string_view name, std::string_view text)
{
    CVariable* variable = Lookup(name);
    if (variable == nullptr) {
        variable = new CVariable(false);
        SetAt(name, variable);
    }
    variable->SetExpression(text);
    BuildDependencies();
    RecomputeAll();
}

void CVariableTable::Remove(std::string_view name)
{
    CVariable* variable = Lookup(name);
    if (variable == nullptr || variable->IsReserved()) return; // reserved ones always stay
    RemoveKey(name);
    delete variable;
}

void CVariableTable::RemoveAllUserVariables()
{
    for (auto it = m_map.begin(); it != m_map.end();) {
        if (it->second->IsReserved()) {
            ++it;
            continue;
        }
        delete it->second;
        it = m_map.erase(it);
    }
}
