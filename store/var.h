// Variables and the one variable table of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "engine/host.h"
#include "store/abort.h"
#include "store/names.h"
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

class CVariableTable;

// One named variable.  Its name is not stored in it: the name is the key
// under which the table holds it.
//
// While a variable is in a table, it tells the table when it becomes or stops
// being an expression variable and when its references change, so that the
// table's walks over the expression variables never visit the plain ones.
// m_references is therefore changed only through AddReference, ResetAnalysis
// and SetValue.
class CVariable {
public:
    explicit CVariable(bool bReserved);
    virtual ~CVariable(); // a variable destroyed while in a table leaves its walks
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

    void AddReference(std::string_view name);
    void ResetAnalysis();

    double m_dValue = 0.0;
    std::string m_strExpression;
    bool m_bReserved;
    bool m_bHasExpression = false;
    // The bases in force while the expression is analysed and recomputed:
    // those its definition was tried under.
    int m_nBaseIn = 10;
    int m_nBaseOut = 10;
    // Set when the stored expression failed the analysis while loading (a
    // cycle, an assignment, text that does not parse): the variable keeps its
    // text, so that saving writes it back, but no analysis or recomputation
    // touches it until it is redefined or assigned.
    bool m_bAnalysisFailed = false;
    // The failure was a cycle that its reference closed: a change elsewhere
    // may break the cycle, and the next recomputation after such a change
    // analyses it again (quietly: the cycle was reported once).
    bool m_bFailedInCycle = false;
    // m_nChanged when an analysis last accepted the expression: the
    // references are those of the text as it stands while the two agree.
    std::uint64_t m_nAnalysed = 0;
    CNameSet m_references; // names the expression read when last analysed
    // When SetValue or SetExpression last changed it (a stamp of
    // LastChangeStamp): what a save merges as this run's own change.
    std::uint64_t m_nChanged = 0;

private:
    friend class CVariableTable;
    friend class CExpressionGraph;
    CVariableTable* m_pTable = nullptr; // the table whose entry m_nEntry holds it
    std::uint32_t m_nEntry = 0;
};

// The stamp of the latest change to a variable (an assignment, a definition,
// a deletion); stamps only grow, so a change is newer than a stamp taken
// before it.
std::uint64_t LastChangeStamp();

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

#include "store/graph.h" // after CVariable, which the graph holds

// The table of all variables, keyed by name (case-sensitive).  It owns the
// variables it holds.
//
// The entries lie in one array of slots, in which a new name takes the lowest
// free slot; the iteration order, and the order in which the walks over the
// expressions start, is the order of the slots.  A hash index finds a name's
// slot.  Beside them the table keeps the slots of the expression variables in
// slot order, and the slots that each expression's references name, found
// once per analysis: a calculation then recomputes the expressions without
// looking at the plain variables or looking a reference up by its name.
// Both are brought up to date before a walk when the table changed.
class CVariableTable final : public CEngineHost {
public:
    // Iteration state; false once the last entry was returned.  Removing the
    // entry just returned does not disturb an iteration.
    class POSITION {
    public:
        explicit operator bool() const { return m_nSlot < m_nEnd; }

    private:
        friend class CVariableTable;
        std::size_t m_nSlot = 0;
        std::size_t m_nEnd = 0;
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
    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& position, std::string& name, CVariable*& variable) const;
    std::size_t GetCount() const { return m_nCount; }
    // Changes whenever a name joins or leaves the table or its variable is
    // replaced or destroyed: a list of the entries (names and variables) made
    // when it had a value is right for as long as it keeps that value.
    std::uint64_t GetMembershipVersion() const { return m_nMembershipVersion; }
    // Every entry in the variable list's order (CompareVariableNames).
    std::vector<std::pair<std::string, CVariable*>> GetSortedEntries() const;

    // A variable's value; 0 for a missing name.  In definition mode the name
    // is recorded as a reference of the expression being analysed.
    double GetValue(std::string_view name);
    // Assigns, creating a plain variable for a new name; refused with message
    // 109 and the abort in definition mode.
    void Assign(std::string_view name, double value);

    // The engine's host: the table's variables, its definition mode and the
    // message boxes.  AssignVariable returns the value passed in, also when
    // a constant refused it; ReportError shows "syntax error" as
    // "文法が違います" (EngineMessageText: a front end may show the engine's
    // messages in English) after the information beep.
    double GetVariableValue(const char* name) override { return GetValue(name); }
    double AssignVariable(const char* name, double value) override;
    void ReportError(const char* text) override;

    // Defined expressions.  The walks keep their own stacks: their depth is
    // that of the longest chain of expressions, which the user controls.

    // Evaluates every expression in definition mode to collect the names it
    // reads, and refuses cycles (message 106) and assignments (109) by
    // throwing CAnalysisAbort after the message was shown.
    void BuildDependencies();
    // Brings the expressions up to date, each under its own bases: those
    // that read, directly or through other expressions, a variable assigned,
    // defined or deleted since the last recomputation, or _result, each once
    // and after the expressions it reads, in the order RecomputeEverything
    // evaluates them.  An evaluation that fails keeps the value.
    void RecomputeAll();
    // Re-evaluates every expression once, after the expressions it reads:
    // what RecomputeAll amounts to, whatever changed and however (a base or
    // a value set directly in a variable's fields too).
    void RecomputeEverything();
    // False makes trials, commits and recomputations walk every expression
    // (the tests compare the two).
    bool m_bLimited = true;
    // Tries name = text as a definition under the bases in force and puts the
    // table back; false (after the reason was shown) when it would fail.  The
    // reference sets of a failed trial are those from before it.  The
    // analysis evaluates every other expression under its own bases.
    bool TryDefineExpression(std::string_view name, std::string_view text);
    // Commits a definition that a trial accepted, then analyses and
    // recomputes.  The variable takes the bases in force, those of its trial,
    // as its own (stored as "base-in-N" and "base-out-N").  False, after the
    // reason was shown, when the analysis refused it all the same (a
    // definition made without a trial): the expression stays, not recomputed.
    bool DefineExpression(std::string_view name, std::string_view text);
    void Remove(std::string_view name);
    void RemoveAllUserVariables();
    // The analysis for loading: like BuildDependencies, but an expression that
    // fails has its message shown once, is marked m_bAnalysisFailed and left
    // out, and the analysis goes on.  Returns the number that failed.
    std::size_t BuildDependenciesTolerant();
    // Whether Remove or RemoveAllUserVariables deleted name after nStamp
    // (and no Save has handed the deletion on since).
    bool IsDeletedSince(std::string_view name, std::uint64_t nStamp) const;

    // Persistence in the application profile, section "variables-deafult".
    // Load reads the stored variables (reserved names are ignored), then
    // analyses and recomputes; Save writes every user variable and the count,
    // and returns false when a value could not be written.  fnLoaded, when
    // given, is called once the loaded variables are analysed and
    // recomputed, before Load prepares the merge of a later save, which only
    // reads the table.
    void Load(const std::function<void()>& fnLoaded = {});
    bool Save();

    bool m_bDefining = false;
    CVariable* m_pCurrent = nullptr;

private:
    // A user variable deleted by Remove or RemoveAllUserVariables, with the
    // stamp of its deletion: the next Save hands it to the merge, which
    // merges it as deleted by this run.
    void NoteDeleted(std::string_view name);
    struct CDeletion {
        std::string strName;
        std::uint64_t nStamp;
    };
    std::vector<CDeletion> m_deleted; // in the order of the deletions

    friend class CVariable;
    friend class CExpressionGraph;

    using CEntry = CTableEntry;
    // The hash index: the slots of the names, hashed and compared by the
    // names they hold, so that a name is found from a string_view.
    struct CSlotHash {
        using is_transparent = void;
        const std::vector<CEntry>* pEntries;
        std::size_t operator()(std::uint32_t nSlot) const { return (*pEntries)[nSlot].nHash; }
        std::size_t operator()(std::string_view name) const { return HashVariableName(name); }
    };
    struct CSlotEqual {
        using is_transparent = void;
        const std::vector<CEntry>* pEntries;
        bool operator()(std::uint32_t a, std::uint32_t b) const { return a == b; }
        bool operator()(std::string_view name, std::uint32_t nSlot) const
        {
            return (*pEntries)[nSlot].strName == name;
        }
        bool operator()(std::uint32_t nSlot, std::string_view name) const
        {
            return (*pEntries)[nSlot].strName == name;
        }
    };
    std::uint32_t FindSlot(std::string_view name) const;
    void IndexSlot(std::uint32_t nSlot);
    void UnindexSlot(std::uint32_t nSlot);
    std::uint32_t NewSlot();

    // What the variables tell the table.
    void Attach(std::uint32_t nSlot, CVariable* variable);
    void Detach(std::uint32_t nSlot);
    void OnExpressionChanged(CVariable* variable);
    void OnValueSet(CVariable* variable);
    void OnTextChanged(CVariable* variable);
    void OnReferencesChanged(CVariable* variable);
    void OnDestroyed(CVariable* variable);

    // The name of a variable in a table, for the messages shown while its
    // expression is analysed or recomputed (CMessageSubjectScope).
    static std::string DescribeVariable(const void* variable);

    std::vector<CEntry> m_entries;          // the slots
    std::vector<std::uint32_t> m_freeSlots; // a min-heap of the free slots
    std::uint64_t m_nMembershipVersion = 0;
    std::size_t m_nCount = 0;               // slots in use
    boost::unordered_flat_set<std::uint32_t, CSlotHash, CSlotEqual> m_index{
        0, CSlotHash{&m_entries}, CSlotEqual{&m_entries}};

    CExpressionGraph m_graph{*this};
};

extern CVariableTable theVariables;
