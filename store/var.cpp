// The variable table and the engine's host.
#include "store/var.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "store/names.h"

// Keeps the calculator's named values in slots found through a hash index, and passes the engine's
// reads and assignments to the one global table. A variable holds a pointer back to its table and
// slot, through which it reports when it becomes or stops being an expression, when its references
// change and when it is destroyed; the table hands these reports to its expression graph. An
// entry's attached flag says whether that link is live, and code that follows the stored pointer
// to unlink or delete checks it first. Changes to values, definitions and deletions draw on one
// growing stamp.
CVariableTable theVariables;

CVariableTable::CVariableTable()
{
    auto result = std::make_unique<CVariable>(true);
    result->SetValue(0.0);
    SetAt("_result", std::move(result));
    SetAt("pi", std::make_unique<CConstant>(3.141592653589793));
    SetAt("e", std::make_unique<CConstant>(2.718281828459045));
}

// The variables are destroyed with the slots, after the graph that walks
// them: none is told of it.
CVariableTable::~CVariableTable() = default;

// The slot's variable, just put in, is followed.
void CVariableTable::Attach(std::uint32_t nSlot)
{
    CVariable* variable = m_slots[nSlot].pVariable.get();
    if (variable == nullptr) return;
    variable->Watch(this, nSlot);
    if (variable->HasExpression())
        OnExpressionChanged(nSlot, *variable);
    else
        OnReferencesChanged(nSlot, *variable); // a plain variable's set, noted for a trial
}

// The slot's variable is leaving it (replaced or removed): references that
// led to it are stale.
void CVariableTable::Detach(std::uint32_t nSlot)
{
    CTableEntry& entry = m_slots[nSlot];
    if (entry.pVariable != nullptr) entry.pVariable->Watch(nullptr, 0);
    m_graph.NoteVariableLeft(entry);
}

void CVariableTable::OnExpressionChanged(std::uint32_t nSlot, const CVariable& variable)
{
    m_graph.NoteExpressionChanged(nSlot, variable.HasExpression());
}

void CVariableTable::OnValueSet(std::uint32_t nSlot, const CVariable&)
{
    m_graph.NoteNameChanged(m_slots[nSlot].strName);
}

void CVariableTable::OnTextChanged(std::uint32_t nSlot, const CVariable&)
{
    m_graph.NoteTextChanged(nSlot);
}

void CVariableTable::OnReferencesChanged(std::uint32_t nSlot, const CVariable& variable)
{
    m_graph.NoteReferencesChanged(nSlot, variable);
}

CVariable* CVariableTable::Lookup(std::string_view name) const
{
    std::uint32_t nSlot = m_slots.Find(name);
    return nSlot == NO_SLOT ? nullptr : m_slots[nSlot].pVariable.get();
}

void CVariableTable::SetAt(std::string_view name, std::unique_ptr<CVariable> variable)
{
    std::uint32_t nSlot = m_slots.Find(name);
    if (nSlot != NO_SLOT) {
        std::unique_ptr<CVariable> replaced = Exchange(nSlot, std::move(variable));
        return; // destroys the replaced variable, which no walk reaches now
    }
    ++m_nMembershipVersion;
    nSlot = m_slots.Add(name);
    m_slots[nSlot].pVariable = std::move(variable);
    m_graph.NoteNewName();
    m_graph.NoteNameChanged(name);
    Attach(nSlot);
}

std::unique_ptr<CVariable> CVariableTable::Exchange(std::uint32_t nSlot,
                                                    std::unique_ptr<CVariable> variable)
{
    ++m_nMembershipVersion;
    m_graph.NoteNameChanged(m_slots[nSlot].strName);
    Detach(nSlot);
    std::swap(m_slots[nSlot].pVariable, variable);
    Attach(nSlot);
    return variable;
}

bool CVariableTable::RemoveKey(std::string_view name)
{
    std::uint32_t nSlot = m_slots.Find(name);
    if (nSlot == NO_SLOT) return false;
    ++m_nMembershipVersion;
    m_graph.NoteNameChanged(name);
    Detach(nSlot);
    m_slots.Free(nSlot); // and the variable with it
    return true;
}

CVariableTable::POSITION CVariableTable::GetStartPosition() const
{
    POSITION position;
    const std::vector<CTableEntry>& entries = m_slots.GetEntries();
    position.m_nEnd = entries.size();
    while (position.m_nSlot < position.m_nEnd && !entries[position.m_nSlot].bUsed)
        ++position.m_nSlot;
    return position;
}

void CVariableTable::GetNextAssoc(POSITION& position, std::string& name, CVariable*& variable) const
{
    const std::vector<CTableEntry>& entries = m_slots.GetEntries();
    std::size_t nEnd = std::min(position.m_nEnd, entries.size());
    std::size_t nSlot = position.m_nSlot;
    while (nSlot < nEnd && !entries[nSlot].bUsed)
        ++nSlot;
    if (nSlot >= nEnd) { // the table shrank under the iteration
        name.clear();
        variable = nullptr;
        position.m_nSlot = position.m_nEnd;
        return;
    }
    name = entries[nSlot].strName;
    variable = entries[nSlot].pVariable.get();
    ++nSlot;
    while (nSlot < nEnd && !entries[nSlot].bUsed)
        ++nSlot;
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
    const std::vector<CTableEntry>& slots = m_slots.GetEntries();
    std::vector<CKeyed> keyed;
    keyed.reserve(m_slots.GetCount());
    for (std::uint32_t nSlot = 0; nSlot < slots.size(); ++nSlot)
        if (slots[nSlot].bUsed) keyed.push_back({VariableNameSortKey(slots[nSlot].strName), nSlot});
    std::sort(keyed.begin(), keyed.end(), [&slots](const CKeyed& a, const CKeyed& b) {
        if (a.nKey != b.nKey) return a.nKey < b.nKey;
        return CompareVariableNames(slots[a.nSlot].strName, slots[b.nSlot].strName) < 0;
    });
    std::vector<std::pair<std::string, CVariable*>> entries;
    entries.reserve(keyed.size());
    for (const CKeyed& k : keyed)
        entries.emplace_back(slots[k.nSlot].strName, slots[k.nSlot].pVariable.get());
    return entries;
}

double CVariableTable::GetValue(std::string_view name)
{
    if (m_graph.IsDefining()) return m_graph.GetValueForAnalysis(name);
    const CVariable* variable = Lookup(name);
    return variable != nullptr ? variable->GetValue() : 0.0;
}

void CVariableTable::NoteDeleted(std::string_view name)
{
    m_deleted.push_back({std::string(name), NewChangeStamp()});
}

void CVariableTable::Assign(std::string_view name, double value)
{
    if (m_graph.IsDefining()) {
        AfxMessageBox(IDS_ASSIGN_IN_DEFINITION, MB_OK);
        throw CAnalysisAbort(CAnalysisAbort::Cause::Refused);
    }
    if (CVariable* variable = Lookup(name)) {
        variable->SetValue(value);
        return;
    }
    auto variable = std::make_unique<CVariable>(false);
    variable->SetValue(value);
    SetAt(name, std::move(variable));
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
