// Variables and the one variable table of the program.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// The value thrown to abort an analysis of defined expressions; every layer
// between AssignVariable and the analysis lets it pass.
constexpr int ANALYSIS_ABORT = -1;

// Hash and equality that let the sets and the table be searched with a
// string_view, so that a lookup by name never allocates.
struct CNameHash {
    using is_transparent = void;
    // Not noexcept on purpose: the standard containers then keep each hash with
    // its node, and a lookup compares names only on a hash match.
    std::size_t operator()(std::string_view name) const
    {
        return std::hash<std::string_view>{}(name);
    }
};
using CNameSet = std::unordered_set<std::string, CNameHash, std::equal_to<>>;

// One named variable.  Its name is not stored in it: the name is the key
// under which the table holds it.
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

    void AddReference(std::string_view name);
    void ResetAnalysis();

    double m_dValue = 0.0;
    std::string m_strExpression;
    bool m_bReserved;
    bool m_bHasExpression = false;
    int m_nBaseIn = 10;  // input base while the expression is recomputed
    int m_nBaseOut = 10; // output base while the expression is recomputed
    bool m_bVisiting = false;
    bool m_bEvaluated = false;
    // Set when the stored expression failed the analysis while loading (a
    // cycle, an assignment, text that does not parse): the variable keeps its
    // text, so that saving writes it back, but no analysis or recomputation
    // touches it until it is redefined or assigned.
    bool m_bAnalysisFailed = false;
    CNameSet m_references; // names the expression read when last analysed
};

// pi and e: a reserved variable whose value cannot be changed.
class CConstant final : public CVariable {
public:
    explicit CConstant(double value);

    int GetKind() const override;
    void SetValue(double value) override; // refuses with message 103
    void SetExpression(std::string_view text) override; // does nothing
    const std::string& GetExpression() const override; // always empty
};

// Binary digits of value, most significant first, grouped by four from the
// least significant digit; nPosition is the weight index of the last digit
// (1 for the first call).  Values below zero are written as "-" and the
// digits of the magnitude, which reads back with input base 2.
void AppendBinary(std::string& text, long long value, int nPosition);

// The table of all variables, keyed by name (case-sensitive).  It owns the
// variables it holds.
class CVariableTable {
    using Map = std::unordered_map<std::string, CVariable*, CNameHash, std::equal_to<>>;

public:
    // Iteration state; false once the last entry was returned.  Removing the
    // entry just returned does not disturb an iteration.
    class POSITION {
    public:
        explicit operator bool() const { return m_it != m_end; }

    private:
        friend class CVariableTable;
        Map::iterator m_it, m_end;
    };

    CVariableTable(); // creates _result, pi and e
    ~CVariableTable();
    CVariableTable(const CVariableTable&) = delete;
    CVariableTable& operator=(const CVariableTable&) = delete;

    CVariable* Lookup(std::string_view name) const;
    // Inserts or replaces; a replaced variable is not destroyed.
    void SetAt(std::string_view name, CVariable* variable);
    // Removes the entry; the variable is not destroyed.
    bool RemoveKey(std::string_view name);
    POSITION GetStartPosition();
    void GetNextAssoc(POSITION& position, std::string& name, CVariable*& variable);
    std::size_t GetCount() const { return m_map.size(); }
    // Every entry in the variable list's order (CompareVariableNames).
    std::vector<std::pair<std::string, CVariable*>> GetSortedEntries() const;

    // A variable's value; 0 for a missing name.  In definition mode the name
    // is recorded as a reference of the expression being analysed.
    double GetValue(std::string_view name);
    // Assigns, creating a plain variable for a new name; refused with message
    // 109 and the abort in definition mode.
    void Assign(std::string_view name, double value);

    const char* AddIdentifier(std::string_view text);
    void ClearIdentifiers();
    void NoteReference(std::string_view name);

    // Defined expressions.  The walks keep their own stacks: their depth is
    // that of the longest chain of expressions, which the user controls.

    // Evaluates every expression in definition mode to collect the names it
    // reads, and refuses cycles (message 106) and assignments (109) by
    // throwing ANALYSIS_ABORT after the message was shown.
    void BuildDependencies();
    void TraceDependencies(CVariable* variable);
    void ClearVisitMarks();
    // Re-evaluates every expression once, after the expressions it reads,
    // each under its own bases.  An evaluation that fails keeps the value.
    void RecomputeAll();
    void Recompute(CVariable* variable);
    // Tries name = text as a definition and puts the table back; false (after
    // the reason was shown) when it would fail.  The reference sets of a
    // failed trial are those from before it.
    bool TryDefineExpression(std::string_view name, std::string_view text);
    // Commits a definition that a trial accepted, then analyses and recomputes.
    void DefineExpression(std::string_view name, std::string_view text);
    void Remove(std::string_view name);
    void RemoveAllUserVariables();
    // The analysis for loading: like BuildDependencies, but an expression that
    // fails has its message shown once, is marked m_bAnalysisFailed and left
    // out, and the analysis goes on.  Returns the number that failed.
    std::size_t BuildDependenciesTolerant();

    // Persistence in the application profile, section "variables-deafult".
    // Load reads the stored variables (reserved names are ignored), then
    // analyses and recomputes; Save writes every user variable and the count,
    // and returns false when a value could not be written.
    void Load();
    bool Save();

    bool m_bDefining = false;
    CVariable* m_pCurrent = nullptr;

private:
    struct CTraceFrame {
        CVariable* pVariable;
        CNameSet::const_iterator itNext;
    };
    void RunAnalysis(bool bTolerant, std::size_t* pnFailed);
    void TraceFrom(CVariable* root, bool bTolerant, std::size_t* pnFailed);
    bool EvaluateForAnalysis(CVariable* variable, bool bTolerant);
    void SnapshotExpressions();

    Map m_map;
    std::deque<std::string> m_identifiers; // a deque never moves its strings
    std::vector<CTraceFrame> m_trace;       // the chain being traced, root first
    std::vector<CVariable*> m_expressions;  // walk order of the current pass
};

extern CVariableTable theVariables;
