// One named variable: its value or its defining expression, the bases it is
// recomputed under and what the analysis found it reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "store/nameset.h"

// Kinds returned by GetKind; the variable list uses them as image indexes.
constexpr int VARKIND_RESERVED = 0;   // _result
constexpr int VARKIND_VARIABLE = 1;   // a plain user variable
constexpr int VARKIND_CONSTANT = 2;   // pi, e
constexpr int VARKIND_EXPRESSION = 3; // defined by an expression

// Display format codes of CVariable::Format.
constexpr int DF_DECIMAL = 0;     // "%.15g"
constexpr int DF_HEX = 1;         // "0x%I64X"
constexpr int DF_BINARY = 2;      // digits grouped by four with "_"
constexpr int DF_EXPRESSION = 3;  // the defining expression text
constexpr int DF_OUTPUT_BASE = 4; // by g_nBaseOut
constexpr int DF_INPUT_BASE = 5;  // by g_nBaseIn

class CVariable;

// Who holds a variable and follows its changes (the variable table): told
// when it becomes or stops being an expression variable, when its value or
// text is set and when its references change.  Each call passes the number
// the observer gave the variable with Watch.  The default does nothing, as
// for a variable that no table holds.
class CVariableObserver {
public:
    virtual void OnExpressionChanged(std::uint32_t nTag, const CVariable& variable);
    virtual void OnValueSet(std::uint32_t nTag, const CVariable& variable);
    virtual void OnTextChanged(std::uint32_t nTag, const CVariable& variable);
    virtual void OnReferencesChanged(std::uint32_t nTag, const CVariable& variable);

protected:
    ~CVariableObserver() = default;
};

// A variable's name is not stored in it: the name is the key under which the
// table holds it.  Its references change only through AddReference,
// ResetAnalysis and SetValue, which tell the observer, and through the
// analysis's own ExchangeReferences and DropReferences, which do not (the
// analysis keeps its own account of the sets it changes).
class CVariable {
public:
    explicit CVariable(bool bReserved);
    virtual ~CVariable() = default;
    CVariable(const CVariable&) = delete;
    CVariable& operator=(const CVariable&) = delete;

    virtual int GetKind() const;
    // Assigning a plain value turns an expression variable into a plain one.
    virtual void SetValue(double value);
    // Makes this an expression variable; value, bases, marks and references stay.
    virtual void SetExpression(std::string_view text);
    virtual const std::string& GetExpression() const;

    double GetValue() const { return m_dValue; }
    bool IsReserved() const { return m_bReserved; }
    bool HasExpression() const { return m_bHasExpression; }

    // The value (or expression) as text in display format nFormat (DF_...).
    std::string Format(int nFormat) const;
    // The same appended to text, which saves a string a call where text
    // keeps its capacity from one call to the next.
    void AppendFormat(std::string& text, int nFormat) const;

    // Stores value as it is: an expression stays (SetValue would drop it)
    // and nobody is told.  For the results of the recomputation.
    void StoreValue(double value) { m_dValue = value; }

    // The bases in force while the expression is analysed and recomputed:
    // those its definition was tried under.  Setting them tells nobody.
    int GetBaseIn() const { return m_pDefinition != nullptr ? m_pDefinition->nBaseIn : 10; }
    int GetBaseOut() const { return m_pDefinition != nullptr ? m_pDefinition->nBaseOut : 10; }
    void SetBases(int nBaseIn, int nBaseOut);

    // The names the expression read when last analysed.
    const CNameSet& GetReferences() const;
    // Adds name to the references; true when it was not there yet.
    bool AddReference(std::string_view name);
    void ResetAnalysis();
    void ExchangeReferences(CNameSet& references);
    void DropReferences();

    // Set when the stored expression failed the analysis while loading (a
    // cycle, an assignment, text that does not parse): the variable keeps its
    // text, so that saving writes it back, but no analysis or recomputation
    // touches it until it is redefined or assigned.
    bool HasAnalysisFailed() const { return m_bAnalysisFailed; }
    void SetAnalysisFailed(bool bFailed) { m_bAnalysisFailed = bFailed; }
    // The failure was a cycle that its reference closed: a change elsewhere
    // may break the cycle, and the next recomputation after such a change
    // analyses it again (quietly: the cycle was reported once).
    bool HasFailedInCycle() const { return m_bFailedInCycle; }
    void SetFailedInCycle(bool bFailed) { m_bFailedInCycle = bFailed; }

    // When SetValue or SetExpression last changed it (a stamp of
    // LastChangeStamp): what a save merges as this run's own change.
    std::uint64_t GetChangeStamp() const { return m_nChanged; }
    // Whether an analysis accepted the expression as it stands: its
    // references are those of the text.
    bool IsAnalysedAsItStands() const { return m_nAnalysed == m_nChanged; }
    void NoteAnalysed() { m_nAnalysed = m_nChanged; }
    // Dates the last change nStamp instead (a change that came from another
    // program's save is not this run's), keeping IsAnalysedAsItStands.
    void RestampChange(std::uint64_t nStamp);

    // The observer that follows the variable, with its number for it; null
    // when no table holds it.
    void Watch(CVariableObserver* observer, std::uint32_t nTag)
    {
        m_pObserver = observer;
        m_nTag = nTag;
    }

protected:
    CVariable(bool bReserved, double value) : m_dValue(value), m_bReserved(bReserved) {}

private:
    // The text, the references and the bases, which a plain variable (most
    // of a loaded table) never has (its bases are 10): made when first set,
    // and kept, emptied, until the variable goes, so that a reference to
    // the text or the set stays valid.
    struct CDefinition {
        std::string strExpression;
        CNameSet references;
        int nBaseIn = 10;
        int nBaseOut = 10;
    };

    CVariableObserver& Observer() const;
    CDefinition& Definition();

    double m_dValue = 0.0;
    std::unique_ptr<CDefinition> m_pDefinition; // null while neither was set
    std::uint64_t m_nAnalysed = 0; // m_nChanged when an analysis last accepted the text
    std::uint64_t m_nChanged = 0;
    CVariableObserver* m_pObserver = nullptr;
    std::uint32_t m_nTag = 0;
    bool m_bReserved;
    bool m_bHasExpression = false;
    bool m_bAnalysisFailed = false;
    bool m_bFailedInCycle = false;
};

// The stamp of the latest change to a variable (an assignment, a definition,
// a deletion); stamps only grow, so a change is newer than a stamp taken
// before it.
std::uint64_t LastChangeStamp();
// A new stamp, later than every one given before.
std::uint64_t NewChangeStamp();

// pi and e: a reserved variable whose value cannot be changed.
class CConstant final : public CVariable {
public:
    explicit CConstant(double value);

    int GetKind() const override;
    void SetValue(double value) override;               // refuses with message 103
    void SetExpression(std::string_view text) override; // does nothing
    const std::string& GetExpression() const override;  // always empty
};

// Binary digits of value, most significant first, grouped by four from the
// least significant digit; nPosition is the weight index of the last digit
// (1 for the first call).  Values below zero are written as "-" and the
// digits of the magnitude, which reads back with input base 2.
void AppendBinary(std::string& text, long long value, int nPosition);
