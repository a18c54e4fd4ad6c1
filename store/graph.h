// The expression graph of the variable table: the walk list over the
// expression variables, the references of each as found once, the marks and
// values of the walks, and what an analysis predicts from the last one.  The
// table keeps the names and the variables in its slots; the graph walks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/host.h"
#include "store/nameset.h"
#include "store/slots.h"
#include "store/variable.h"

// The walks over the expression variables of one table's slots.  The table
// tells the graph, through the Note operations, when an entry's variable
// joins, leaves or changes, and the graph alone keeps its lists.  It
// evaluates the expressions with the table as the engine's host, and keeps
// the definition mode that the host's reads and assignments follow.
class CExpressionGraph {
public:
    CExpressionGraph(CVariableSlots& tableSlots, CEngineHost& host)
        : m_slots(tableSlots), m_host(host)
    {
    }
    CExpressionGraph(const CExpressionGraph&) = delete;
    CExpressionGraph& operator=(const CExpressionGraph&) = delete;

    // What a failed analysis leaves in the reference sets: those of the
    // variables it did not reach emptied, or every set as it was before.
    enum class Failure { Clear, Restore };

    // Definition mode: set only while an analysis evaluates the expression
    // of GetCurrent (null at every other time); every name the engine reads
    // then is recorded as its reference, and an assignment is refused.
    bool IsDefining() const { return m_bDefining; }
    CVariable* GetCurrent() const { return m_pCurrent; }

    // Evaluates every expression in definition mode to collect the names it
    // reads; refuses a cycle or an assignment by throwing CAnalysisAbort,
    // unless bTolerant, when the expression that fails is marked, counted in
    // *pnFailed and left out.
    void RunAnalysis(bool bTolerant, std::size_t* pnFailed, Failure failure);
    // Re-evaluates every expression once, after the expressions it reads.
    void RecomputeAll();

    // The work of a line, a trial and a commit, limited to what they touch.
    // Each falls back to the full walks above when the graph cannot tell
    // what changed (an expression not analysed since its text changed, a
    // failed analysis, more changes than a walk over everything would cost)
    // and whenever the full walks would show a message, so that outputs and
    // messages are theirs.
    //
    // Recomputes the expressions that read, directly or through other
    // expressions, a name that changed since the last recomputation, in the
    // order RecomputeAll evaluates them.
    void RecomputeChanged();
    // The trial of name = text under the bases in force: true when it
    // succeeds; false when it cannot be decided here (the caller runs the
    // full trial, which shows why).  Nothing changes.
    bool TryDefinition(std::string_view name, std::string_view text);
    // Analyses the variable at nSlot, just given its definition, and checks
    // it for a cycle: true when it is accepted, its references noted; false
    // when the caller must run the full analysis.
    bool AnalyseDefinition(std::uint32_t nSlot);
    // A name was assigned, defined, deleted, or given another variable.
    void NoteNameChanged(std::string_view name);
    // The expression of the variable at nSlot was set: it needs an analysis.
    void NoteTextChanged(std::uint32_t nSlot);
    // Clears the analysis failure of every expression variable, so that the
    // next analysis tries them all again.
    void ClearAnalysisFailures();
    // A definition was committed: a cycle left out may be broken now.
    void NoteDefinition() { m_bCycleMayBreak = true; }
    // The variable a trial or a commit defines, at nSlot, for as long as it
    // runs (null otherwise): a cycle through it is reported as its own,
    // wherever the walk closed it.
    void SetDefined(const CVariable* variable, std::uint32_t nSlot)
    {
        m_pDefined = variable;
        m_nDefinedSlot = nSlot;
    }
    // A read of the engine while an expression is analysed (definition mode).
    double GetValueForAnalysis(std::string_view name);

    // What the table tells the graph.  The variable at nSlot became or
    // stopped being an expression variable (bHasExpression says which).
    void NoteExpressionChanged(std::uint32_t nSlot, bool bHasExpression);
    // The references of the variable at nSlot changed (also when it joins
    // the table, which treats a plain variable's set as new).
    void NoteReferencesChanged(std::uint32_t nSlot, const CVariable& variable);
    // The entry's variable is leaving it: replaced or removed.
    void NoteVariableLeft(const CTableEntry& entry);
    // A name joined the table.
    void NoteNewName();
    // Every entry is gone (the table is emptied and filled anew).
    void Clear();

    // The reference sets that definition mode noted for plain variables,
    // each with its slot, and putting them back (into the entries that still
    // hold their variables), for a trial that fails: the analysis itself
    // puts back only those of the expressions.
    using CStrayReferences = std::vector<std::pair<std::uint32_t, CNameSet>>;
    CStrayReferences SaveStrayReferences() const;
    void RestoreStrayReferences(CStrayReferences& stray);

private:
    using CEntry = CTableEntry;

    // One reference as a walk follows it: the variable the name led to (null
    // for a name without a variable), its place in m_walk if it has one, and
    // its slot (NO_SLOT for a name without a variable).
    struct CRef {
        CVariable* pVariable;
        std::uint32_t nWalk;
        std::uint32_t nSlot;
    };
    // Where the references of the expression at one place of m_walk lie in
    // m_refs; bStale when the place's variable or its set changed since.
    struct CRefRow {
        std::uint32_t nStart = 0;
        std::uint32_t nCount = 0;
        bool bStale = false;
    };
    // One variable on the chain that a walk follows, and the next of its
    // references to take.
    struct CTraceFrame {
        std::uint32_t nWalk;
        std::uint32_t nNext;
        CVariable* pVariable;
    };
    // The marks of the walks for each place of m_walk: a walk tests the
    // marks of a reference without reaching its variable.
    static constexpr std::uint8_t MARK_PART = 1; // an expression that takes part
    static constexpr std::uint8_t MARK_EVALUATED = 2;
    static constexpr std::uint8_t MARK_VISITING = 4;
    static constexpr std::uint8_t MARK_REACHED = 8;  // the analysis began to evaluate it
    static constexpr std::uint8_t MARK_SWAPPED = 16; // its old references are in m_oldReferences

    void PrepareWalk();
    void MarkRowStale(std::uint32_t nWalk);
    void ForgetBindingsTo(const CTableEntry& entry);
    void NoteLeaving(const CTableEntry& entry);
    void NoteStrayReferences(std::uint32_t nSlot);

    void PrepareReferences();
    CRef MakeRef(std::uint32_t nSlot);
    CRefRow ResolveRow(const CVariable* variable, bool bJustRead);
    bool RefsUsable() const { return m_bBindingsValid && m_bRowsMatch && m_staleRows.empty(); }
    CVariable* WalkVariable(std::uint32_t nWalk) const;
    // The variable at nSlot, or null for a free slot.
    CVariable* SlotVariable(std::uint32_t nSlot) const { return m_slots[nSlot].pVariable.get(); }
    void ClearVisitMarks();
    void TraceFrom(std::uint32_t nRoot, bool bTolerant, std::size_t* pnFailed);
    bool EvaluateForAnalysis(std::uint32_t nWalk, CVariable* variable, bool bTolerant);
    void RecomputeFrom(std::uint32_t nRoot);
    // For the limited work: whether every expression that takes part was
    // analysed as it stands, and the readers of each name.
    bool IsExact(const CVariable* except);
    void PrepareReaders();
    // The expressions that read name, as the readers index has them, each
    // checked; fn(slot) for each.
    template <class Fn> void ForEachReader(const std::string& name, Fn fn);
    // Whether the variables that read name, directly or through others (the
    // variable at nSkip left out), include one whose name is in names.
    bool ReadersMeet(const std::string& name, std::uint32_t nSkip, const CNameSet& names);
    // Evaluates variable's text in definition mode with messages held back;
    // false when it failed.
    bool EvaluateQuietly(CVariable* variable);
    // Analyses the expressions left out for a cycle again, quietly, when the
    // table changed since in a way that may have broken the cycle.
    bool RetryCycles();
    void EvaluateForRecompute(const CTraceFrame& frame);

    // The variable at a slot as the subject of the messages shown while its
    // expression is analysed or recomputed (CMessageSubjectScope): its name,
    // while the slot holds it.
    struct CSubject {
        const CVariableSlots* pSlots;
        std::uint32_t nSlot;
        const CVariable* pVariable;
    };
    static std::string DescribeSubject(const void* subject);

    // The expression variables' slots in slot order, as of the last
    // PrepareWalk, and the slots that joined since; m_bWalkStale when
    // m_walk may hold a slot that left or lack one that joined.  Places
    // before m_nFirstLeft have not left.
    std::vector<std::uint32_t> m_walk;
    std::vector<std::uint32_t> m_joined;
    // The variable of each place of m_walk, as of the last PrepareWalk: a
    // place whose variable left or changed is at or after m_nFirstLeft.
    // The walks reach the variables through it, without the slots.
    std::vector<CVariable*> m_walkVariables;
    bool m_bWalkStale = false;
    std::uint32_t m_nFirstLeft = NO_SLOT;
    std::vector<std::uint32_t> m_stray; // slots with bStrayReferences set
    // An expression was left out for a cycle by the last tolerant analysis;
    // an expression changed, left or was defined since.
    bool m_bCyclesLeftOut = false;
    bool m_bCycleMayBreak = false;
    const CVariable* m_pDefined = nullptr;
    std::uint32_t m_nDefinedSlot = NO_SLOT;

    // The limited work.  m_bExact: the last analysis succeeded and no
    // expression changed since but those in m_pending (checked on use).
    // m_readers: for each name, the slots of the expressions that read it,
    // a few perhaps no longer (checked on use); m_bReadersValid false when
    // it must be made anew.  m_changed: the names changed since the last
    // recomputation, m_bChangedAll when they are too many to list.
    bool m_bExact = false;
    std::vector<std::uint32_t> m_pending;
    std::unordered_multimap<std::uint32_t, std::uint32_t> m_readers; // name hash -> slot
    bool m_bReadersValid = false;
    std::vector<std::string> m_changed;
    bool m_bChangedAll = true;
    // Stamps of one limited walk for each slot: reached, evaluated.
    std::vector<std::uint64_t> m_slotReached;
    std::vector<std::uint64_t> m_slotDone;
    std::uint64_t m_nSlotStamp = 0;
    // Stamps of one ForEachReader for each slot: listed.
    std::vector<std::uint64_t> m_slotSeen;
    std::uint64_t m_nSeenStamp = 0;

    // For each place of m_walk (or the first places, when expressions joined
    // at the end since), its references in the order of its set.  Two flags
    // say what still holds: m_bBindingsValid, that every reference leads to
    // the variable and the place its name has now; m_bRowsMatch, that every
    // row not in m_staleRows lists its variable's references.  A variable
    // whose entry carries the current m_nRefStamp may be led to by a
    // reference.  m_nMissingRefs references name no variable, so that a new
    // name only matters then.
    std::vector<CRefRow> m_refRows;
    std::vector<CRef> m_refs;
    std::vector<std::uint32_t> m_staleRows;
    bool m_bBindingsValid = false;
    bool m_bRowsMatch = false;
    std::uint64_t m_nRefStamp = 1;
    std::size_t m_nMissingRefs = 0;

    std::vector<CTraceFrame> m_trace; // the chain being walked, root first
    std::vector<std::uint8_t> m_walkMarks;

    // During an analysis: the old set of each expression it reached, kept to
    // be put back when a trial fails, and where the names of the set being
    // made led (m_addedRefs, while m_bCollecting).
    std::vector<CNameSet> m_oldReferences;
    std::vector<CRef> m_addedRefs;
    bool m_bCollecting = false;

    bool m_bDefining = false;
    CVariable* m_pCurrent = nullptr;

    CVariableSlots& m_slots;
    CEngineHost& m_host;
};
