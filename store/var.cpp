// Variables, the variable table and the engine's host.
#include "store/var.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "store/names.h"

CVariableTable theVariables;

namespace {

std::uint64_t s_nChangeStamp = 0; // the last stamp given

} // namespace

std::uint64_t LastChangeStamp() { return s_nChangeStamp; }

CVariable::CVariable(bool bReserved) : m_bReserved(bReserved) {}

CVariable::~CVariable()
{
    if (m_pTable != nullptr) m_pTable->OnDestroyed(this);
}

int CVariable::GetKind() const
{
    if (m_bHasExpression) return VARKIND_EXPRESSION;
    return m_bReserved ? VARKIND_RESERVED : VARKIND_VARIABLE;
}

void CVariable::SetValue(double value)
{
    bool bHadExpression = m_bHasExpression;
    m_dValue = value;
    m_nChanged = ++s_nChangeStamp;
    m_bHasExpression = false;
    m_bAnalysisFailed = false;
    m_bFailedInCycle = false;
    m_strExpression.clear();
    m_references.clear();
    if (m_pTable == nullptr) return;
    if (bHadExpression) m_pTable->OnExpressionChanged(this);
    m_pTable->OnValueSet(this);
}

void CVariable::SetExpression(std::string_view text)
{
    bool bHadExpression = m_bHasExpression;
    m_bHasExpression = true;
    m_bAnalysisFailed = false;
    m_bFailedInCycle = false;
    m_strExpression.assign(text);
    m_nChanged = ++s_nChangeStamp;
    if (m_pTable == nullptr) return;
    if (!bHadExpression) m_pTable->OnExpressionChanged(this);
    m_pTable->OnValueSet(this);
    m_pTable->OnTextChanged(this);
}

const std::string& CVariable::GetExpression() const { return m_strExpression; }

void CVariable::AddReference(std::string_view name)
{
    if (m_references.Add(name) && m_pTable != nullptr) m_pTable->OnReferencesChanged(this);
}

void CVariable::ResetAnalysis()
{
    if (m_references.empty()) return;
    m_references.clear();
    if (m_pTable != nullptr) m_pTable->OnReferencesChanged(this);
}

CConstant::CConstant(double value) : CVariable(true) { m_dValue = value; }

int CConstant::GetKind() const { return VARKIND_CONSTANT; }

void CConstant::SetValue(double) { AfxMessageBox(IDS_CONSTANT_UNASSIGNABLE, MB_OK); }

void CConstant::SetExpression(std::string_view) {}

const std::string& CConstant::GetExpression() const
{
    static const std::string s_empty;
    return s_empty;
}

CVariableTable::CVariableTable()
{
    auto* result = new CVariable(true);
    result->SetValue(0.0);
    SetAt("_result", result);
    SetAt("pi", new CConstant(3.141592653589793));
    SetAt("e", new CConstant(2.718281828459045));
}

CVariableTable::~CVariableTable()
{
    // An entry that is not attached holds a variable already destroyed, or
    // one that another entry holds too.
    for (CEntry& entry : m_entries) {
        if (!entry.bUsed || !entry.bAttached) continue;
        entry.pVariable->m_pTable = nullptr;
        delete entry.pVariable;
    }
}

std::uint32_t CVariableTable::FindSlot(std::string_view name) const
{
    auto found = m_index.find(name);
    return found == m_index.end() ? NO_SLOT : *found;
}

void CVariableTable::IndexSlot(std::uint32_t nSlot)
{
    m_index.insert(nSlot);
}

void CVariableTable::UnindexSlot(std::uint32_t nSlot)
{
    m_index.erase(nSlot);
}

std::uint32_t CVariableTable::NewSlot()
{
    if (!m_freeSlots.empty()) {
        std::pop_heap(m_freeSlots.begin(), m_freeSlots.end(), std::greater<>());
        std::uint32_t nSlot = m_freeSlots.back();
        m_freeSlots.pop_back();
        return nSlot;
    }
    if (m_entries.size() >= NO_SLOT - 1) throw CAnalysisAbort(CAnalysisAbort::Cause::TooLarge);
    m_entries.emplace_back();
    return static_cast<std::uint32_t>(m_entries.size() - 1);
}

void CVariableTable::Attach(std::uint32_t nSlot, CVariable* variable)
{
    CEntry& entry = m_entries[nSlot];
    entry.bAttached = false;
    if (variable == nullptr) return;
    // The same variable under a second name follows the second entry only.
    if (variable->m_pTable == this && variable->m_nEntry != nSlot &&
        variable->m_nEntry < m_entries.size() && m_entries[variable->m_nEntry].pVariable == variable)
        Detach(variable->m_nEntry);
    variable->m_pTable = this;
    variable->m_nEntry = nSlot;
    entry.bAttached = true;
    if (variable->HasExpression())
        OnExpressionChanged(variable);
    else
        OnReferencesChanged(variable); // a plain variable's set, noted for a trial
}

// The entry's variable leaves it (replaced, removed, or the entry given to
// another name of the variable): references that led to it are stale.
void CVariableTable::Detach(std::uint32_t nSlot)
{
    CEntry& entry = m_entries[nSlot];
    if (entry.bAttached) {
        entry.pVariable->m_pTable = nullptr;
        entry.bAttached = false;
    }
    m_graph.NoteVariableLeft(entry);
}

void CVariableTable::OnExpressionChanged(CVariable* variable)
{
    m_graph.NoteExpressionChanged(variable->m_nEntry, variable->HasExpression());
}

void CVariableTable::OnValueSet(CVariable* variable)
{
    m_graph.NoteNameChanged(m_entries[variable->m_nEntry].strName);
}

void CVariableTable::OnTextChanged(CVariable* variable)
{
    m_graph.NoteTextChanged(variable->m_nEntry);
}

void CVariableTable::OnReferencesChanged(CVariable* variable)
{
    m_graph.NoteReferencesChanged(variable);
}

void CVariableTable::OnDestroyed(CVariable* variable)
{
    // The entry keeps the pointer, as a map would, but no walk follows it.
    ++m_nMembershipVersion;
    CEntry& entry = m_entries[variable->m_nEntry];
    entry.bAttached = false;
    entry.bStrayReferences = false;
    m_graph.NoteNameChanged(entry.strName);
    m_graph.NoteVariableLeft(entry);
}

CVariable* CVariableTable::Lookup(std::string_view name) const
{
    std::uint32_t nSlot = FindSlot(name);
    return nSlot == NO_SLOT ? nullptr : m_entries[nSlot].pVariable;
}

void CVariableTable::SetAt(std::string_view name, CVariable* variable)
{
    std::uint32_t nSlot = FindSlot(name);
    if (nSlot != NO_SLOT) {
        if (m_entries[nSlot].pVariable == variable && m_entries[nSlot].bAttached) return;
        ++m_nMembershipVersion;
        m_graph.NoteNameChanged(name);
        Detach(nSlot);
        m_entries[nSlot].pVariable = variable;
        Attach(nSlot, variable);
        return;
    }
    ++m_nMembershipVersion;
    nSlot = NewSlot();
    CEntry& entry = m_entries[nSlot];
    entry.strName.assign(name);
    entry.nHash = HashVariableName(name);
    entry.pVariable = variable;
    entry.bUsed = true;
    IndexSlot(nSlot);
    ++m_nCount;
    m_graph.NoteNewName();
    m_graph.NoteNameChanged(name);
    Attach(nSlot, variable);
}

bool CVariableTable::RemoveKey(std::string_view name)
{
    std::uint32_t nSlot = FindSlot(name);
    if (nSlot == NO_SLOT) return false;
    ++m_nMembershipVersion;
    m_graph.NoteNameChanged(name);
    Detach(nSlot);
    UnindexSlot(nSlot);
    CEntry& entry = m_entries[nSlot];
    entry.strName.clear();
    entry.pVariable = nullptr;
    entry.bUsed = false;
    entry.bStrayReferences = false;
    --m_nCount;
    m_freeSlots.push_back(nSlot);
    std::push_heap(m_freeSlots.begin(), m_freeSlots.end(), std::greater<>());
    return true;
}

CVariableTable::POSITION CVariableTable::GetStartPosition() const
{
    POSITION position;
    position.m_nEnd = m_entries.size();
    while (position.m_nSlot < position.m_nEnd && !m_entries[position.m_nSlot].bUsed)
        ++position.m_nSlot;
    return position;
}

void CVariableTable::GetNextAssoc(POSITION& position, std::string& name, CVariable*& variable) const
{
    std::size_t nEnd = std::min(position.m_nEnd, m_entries.size());
    std::size_t nSlot = position.m_nSlot;
    while (nSlot < nEnd && !m_entries[nSlot].bUsed) ++nSlot;
    if (nSlot >= nEnd) { // the table shrank under the iteration
        name.clear();
        variable = nullptr;
        position.m_nSlot = position.m_nEnd;
        return;
    }
    name = m_entries[nSlot].strName;
    variable = m_entries[nSlot].pVariable;
    ++nSlot;
    while (nSlot < nEnd && !m_entries[nSlot].bUsed) ++nSlot;
    position.m_nSlot = nSlot < nEnd ? nSlot : position.m_nEnd;
}

std::vector<std::pair<std::string, CVariable*>> CVariableTable::GetSortedEntries() const
{
    // By the names' sort keys, which most comparisons settle without
    // reaching the names, then by the names.
    struct CKeyed {
        std::uint64_t nKey;
        std::uint32_t nSlot;
    };
    std::vector<CKeyed> keyed;
    keyed.reserve(m_nCount);
    for (std::uint32_t nSlot = 0; nSlot < m_entries.size(); ++nSlot)
        if (m_entries[nSlot].bUsed)
            keyed.push_back({VariableNameSortKey(m_entries[nSlot].strName), nSlot});
    std::sort(keyed.begin(), keyed.end(), [this](const CKeyed& a, const CKeyed& b) {
        if (a.nKey != b.nKey) return a.nKey < b.nKey;
        return CompareVariableNames(m_entries[a.nSlot].strName, m_entries[b.nSlot].strName) < 0;
    });
    std::vector<std::pair<std::string, CVariable*>> entries;
    entries.reserve(keyed.size());
    for (const CKeyed& k : keyed)
        entries.emplace_back(m_entries[k.nSlot].strName, m_entries[k.nSlot].pVariable);
    return entries;
}

double CVariableTable::GetValue(std::string_view name)
{
    if (m_bDefining) return m_graph.GetValueForAnalysis(name);
    const CVariable* variable = Lookup(name);
    return variable != nullptr ? variable->GetValue() : 0.0;
}

void CVariableTable::NoteDeleted(std::string_view name)
{
    m_deleted.push_back({std::string(name), ++s_nChangeStamp});
}

void CVariableTable::Assign(std::string_view name, double value)
{
    if (m_bDefining) {
        AfxMessageBox(IDS_ASSIGN_IN_DEFINITION, MB_OK);
        throw CAnalysisAbort(CAnalysisAbort::Cause::Refused);
    }
    if (CVariable* variable = Lookup(name)) {
        variable->SetValue(value);
        return;
    }
    auto* variable = new CVariable(false);
    variable->SetValue(value);
    SetAt(name, variable);
}

double CVariableTable::AssignVariable(const char* name, double value)
{
    Assign(name, value);
    return value;
}

void CVariableTable::ReportError(const char* text)
{
    text = EngineMessageText(text); // "syntax error" is "文法が違います"
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxText(text, MB_OK | MB_ICONINFORMATION);
}
