// Variables and the one variable table of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/host.h"
#include "store/abort.h"
#include "store/graph.h"
#include "store/names.h"
#include "store/slots.h"
#include "store/variable.h"

// The table of all variables, keyed by name (case-sensitive).  It owns the
// variables it holds: a variable is destroyed when its entry is replaced or
// removed, or with the table, and a pointer that Lookup, GetNextAssoc or
// GetSortedEntries handed out stays valid until then.
//
// The entries lie in its slots (CVariableSlots), in which a new name takes
// the lowest free slot; the iteration order, and the order in which the walks
// over the expressions start, is the order of the slots.  Beside them its
// graph (CExpressionGraph) keeps the slots of the expression variables in
// slot order, and the slots that each expression's references name, found
// once per analysis: a calculation then recomputes the expressions without
// looking at the plain variables or looking a reference up by its name.
// Both are brought up to date before a walk when the table changed; the
// table hears of every change from its variables as their observer.
class CVariableTable final : public CEngineHost, private CVariableObserver {
public:
    // Iteration state; false once the last entry was returned.  Removing the
    // entry just returned does not disturb an iteration.
    class POSITION {
    public:
        explicit operator bool() const { return m_nSlot < m_nEnd; }

    private:
        friend class CVariableTable; // the table alone moves an iteration on
        std::size_t m_nSlot = 0;
        std::size_t m_nEnd = 0;
    };

    CVariableTable(); // creates _result, pi and e
    ~CVariableTable();
    CVariableTable(const CVariableTable&) = delete;
    CVariableTable& operator=(const CVariableTable&) = delete;

    CVariable* Lookup(std::string_view name) const;
    // Inserts or replaces, taking the variable over; a replaced variable is
    // destroyed.
    void SetAt(std::string_view name, std::unique_ptr<CVariable> variable);
    // Removes the entry and destroys its variable.
    bool RemoveKey(std::string_view name);
    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& position, std::string& name, CVariable*& variable) const;
    std::size_t GetCount() const { return m_slots.GetCount(); }
    // Changes whenever a name joins or leaves the table or its variable is
    // replaced, so whenever a variable is destroyed: a list of the entries
    // (names and variables) made when it had a value is right, and its
    // pointers valid, for as long as it keeps that value.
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
    void SetLimited(bool bLimited) { m_bLimited = bLimited; }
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
    // fails has its message shown once, is marked (HasAnalysisFailed) and left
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

    // Definition mode (CExpressionGraph::IsDefining): set only while the
    // analysis runs, with the variable whose expression it evaluates.
    bool IsDefining() const { return m_graph.IsDefining(); }
    CVariable* GetCurrent() const { return m_graph.GetCurrent(); }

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

    // Puts variable into the used slot nSlot and hands back the one it held,
    // undestroyed: how a trial's variable stands in for the one it tries.
    std::unique_ptr<CVariable> Exchange(std::uint32_t nSlot, std::unique_ptr<CVariable> variable);
    void Attach(std::uint32_t nSlot);
    void Detach(std::uint32_t nSlot);

    // What the variables tell the table.
    void OnExpressionChanged(std::uint32_t nSlot, const CVariable& variable) override;
    void OnValueSet(std::uint32_t nSlot, const CVariable& variable) override;
    void OnTextChanged(std::uint32_t nSlot, const CVariable& variable) override;
    void OnReferencesChanged(std::uint32_t nSlot, const CVariable& variable) override;

    CVariableSlots m_slots;
    std::uint64_t m_nMembershipVersion = 0;
    bool m_bLimited = true;
    CExpressionGraph m_graph{m_slots, *this};
};

extern CVariableTable theVariables;
