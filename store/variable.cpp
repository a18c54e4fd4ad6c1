// Variables and constants.
#include "store/variable.h"

#include "platform/msgbox.h"
#include "res/resource.h"

namespace {

std::uint64_t s_nChangeStamp = 0; // the last stamp given

// The observer of a variable that no table holds; constant-initialised, so
// that it serves the static table's own variables too.
class CNoObserver final : public CVariableObserver {};
constinit CNoObserver s_noObserver;

// What a variable without a definition reads and shows.  The text is made
// on first use (a string is not constant-initialised by every compiler), so
// that the static table's own variables may read it during start-up too.
const std::string& NoText()
{
    static const std::string s_noText;
    return s_noText;
}
constinit const CNameSet s_noReferences;

} // namespace

std::uint64_t LastChangeStamp()
{
    return s_nChangeStamp;
}

std::uint64_t NewChangeStamp()
{
    return ++s_nChangeStamp;
}

void CVariableObserver::OnExpressionChanged(std::uint32_t, const CVariable&) {}
void CVariableObserver::OnValueSet(std::uint32_t, const CVariable&) {}
void CVariableObserver::OnTextChanged(std::uint32_t, const CVariable&) {}
void CVariableObserver::OnReferencesChanged(std::uint32_t, const CVariable&) {}

CVariable::CVariable(bool bReserved) : m_bReserved(bReserved) {}

CVariableObserver& CVariable::Observer() const
{
    return m_pObserver != nullptr ? *m_pObserver : s_noObserver;
}

CVariable::CDefinition& CVariable::Definition()
{
    if (m_pDefinition == nullptr) m_pDefinition = std::make_unique<CDefinition>();
    return *m_pDefinition;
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
    m_nChanged = NewChangeStamp();
    m_bHasExpression = false;
    m_bAnalysisFailed = false;
    m_bFailedInCycle = false;
    if (m_pDefinition != nullptr) {
        m_pDefinition->strExpression.clear();
        m_pDefinition->references.clear();
    }
    if (bHadExpression) Observer().OnExpressionChanged(m_nTag, *this);
    Observer().OnValueSet(m_nTag, *this);
}

void CVariable::SetExpression(std::string_view text)
{
    bool bHadExpression = m_bHasExpression;
    m_bHasExpression = true;
    m_bAnalysisFailed = false;
    m_bFailedInCycle = false;
    Definition().strExpression.assign(text);
    m_nChanged = NewChangeStamp();
    CVariableObserver& observer = Observer();
    if (!bHadExpression) observer.OnExpressionChanged(m_nTag, *this);
    observer.OnValueSet(m_nTag, *this);
    observer.OnTextChanged(m_nTag, *this);
}

const std::string& CVariable::GetExpression() const
{
    return m_pDefinition != nullptr ? m_pDefinition->strExpression : NoText();
}

const CNameSet& CVariable::GetReferences() const
{
    return m_pDefinition != nullptr ? m_pDefinition->references : s_noReferences;
}

void CVariable::SetBases(int nBaseIn, int nBaseOut)
{
    if (m_pDefinition == nullptr && nBaseIn == 10 && nBaseOut == 10) return;
    CDefinition& definition = Definition();
    definition.nBaseIn = nBaseIn;
    definition.nBaseOut = nBaseOut;
}

bool CVariable::AddReference(std::string_view name)
{
    if (!Definition().references.Add(name)) return false;
    Observer().OnReferencesChanged(m_nTag, *this);
    return true;
}

void CVariable::ExchangeReferences(CNameSet& references)
{
    if (m_pDefinition == nullptr && references.empty()) return;
    std::swap(Definition().references, references);
}

void CVariable::DropReferences()
{
    if (m_pDefinition != nullptr) m_pDefinition->references.clear();
}

void CVariable::ResetAnalysis()
{
    if (m_pDefinition == nullptr || m_pDefinition->references.empty()) return;
    m_pDefinition->references.clear();
    Observer().OnReferencesChanged(m_nTag, *this);
}

void CVariable::RestampChange(std::uint64_t nStamp)
{
    if (m_nAnalysed == m_nChanged) m_nAnalysed = nStamp;
    m_nChanged = nStamp;
}

CConstant::CConstant(double value) : CVariable(true, value) {}

int CConstant::GetKind() const
{
    return VARKIND_CONSTANT;
}

void CConstant::SetValue(double)
{
    AfxMessageBox(IDS_CONSTANT_UNASSIGNABLE, MB_OK);
}

void CConstant::SetExpression(std::string_view) {}

const std::string& CConstant::GetExpression() const
{
    static const std::string s_empty;
    return s_empty;
}
