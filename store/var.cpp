// Variables, the variable table and the functions the engine calls.
#include "store/var.h"

#include <algorithm>
#include <cstring>

#include "platform/msgbox.h"
#include "res/resource.h"
#include "store/hooks.h"
#include "store/names.h"

CVariableTable theVariables;

CVariable::CVariable(bool bReserved) : m_bReserved(bReserved) {}

int CVariable::GetKind() const
{
    if (m_bHasExpression) return VARKIND_EXPRESSION;
    return m_bReserved ? VARKIND_RESERVED : VARKIND_VARIABLE;
}

void CVariable::SetValue(double value)
{
    m_dValue = value;
    m_bHasExpression = false;
    m_bAnalysisFailed = false;
    m_strExpression.clear();
    m_references.clear();
}

void CVariable::SetExpression(std::string_view text)
{
    m_bHasExpression = true;
    m_bAnalysisFailed = false;
    m_strExpression.assign(text);
}

const std::string& CVariable::GetExpression() const { return m_strExpression; }

void CVariable::AddReference(std::string_view name)
{
    if (m_references.find(name) == m_references.end()) m_references.emplace(name);
}

void CVariable::ResetAnalysis()
{
    m_bVisiting = false;
    m_bEvaluated = false;
    m_references.clear();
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
    for (auto& entry : m_map) delete entry.second;
}

CVariable* CVariableTable::Lookup(std::string_view name) const
{
    auto it = m_map.find(name);
    return it == m_map.end() ? nullptr : it->second;
}

void CVariableTable::SetAt(std::string_view name, CVariable* variable)
{
    auto it = m_map.find(name);
    if (it != m_map.end())
        it->second = variable;
    else
        m_map.emplace(std::string(name), variable);
}

bool CVariableTable::RemoveKey(std::string_view name)
{
    auto it = m_map.find(name);
    if (it == m_map.end()) return false;
    m_map.erase(it);
    return true;
}

CVariableTable::POSITION CVariableTable::GetStartPosition()
{
    POSITION position;
    position.m_it = m_map.begin();
    position.m_end = m_map.end();
    return position;
}

void CVariableTable::GetNextAssoc(POSITION& position, std::string& name, CVariable*& variable)
{
    auto it = position.m_it++;
    name = it->first;
    variable = it->second;
}

std::vector<std::pair<std::string, CVariable*>> CVariableTable::GetSortedEntries() const
{
    std::vector<std::pair<std::string, CVariable*>> entries(m_map.begin(), m_map.end());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return CompareVariableNames(a.first, b.first) < 0; });
    return entries;
}

double CVariableTable::GetValue(std::string_view name)
{
    if (m_bDefining) NoteReference(name);
    const CVariable* variable = Lookup(name);
    return variable != nullptr ? variable->GetValue() : 0.0;
}

void CVariableTable::Assign(std::string_view name, double value)
{
    if (m_bDefining) {
        AfxMessageBox(IDS_ASSIGN_IN_DEFINITION, MB_OK);
        throw ANALYSIS_ABORT;
    }
    if (CVariable* variable = Lookup(name)) {
        variable->SetValue(value);
        return;
    }
    auto* variable = new CVariable(false);
    variable->SetValue(value);
    SetAt(name, variable);
}

const char* CVariableTable::AddIdentifier(std::string_view text)
{
    return m_identifiers.emplace_back(text).c_str();
}

void CVariableTable::ClearIdentifiers() { m_identifiers.clear(); }

void CVariableTable::NoteReference(std::string_view name)
{
    if (m_pCurrent != nullptr) m_pCurrent->AddReference(name);
}

double GetVariableValue(const char* name) { return theVariables.GetValue(name); }

double AssignVariable(const char* name, double value)
{
    theVariables.Assign(name, value);
    return value;
}

const char* StoreIdentifier(const char* text) { return theVariables.AddIdentifier(text); }

void ReleaseIdentifiers() { theVariables.ClearIdentifiers(); }

void ReportError(const char* text)
{
    if (std::strcmp(text, "syntax error") == 0) text = "文法が違います";
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxText(text, MB_OK | MB_ICONINFORMATION);
}
