// The expression graph of a variable table: the depth-first walks of the
// analysis and the recomputation.
//
// The depth-first walks keep the chain being walked in m_trace instead of on
// the C++ stack, so a chain of any length is safe; they visit variables in
// the same order as the recursive formulation would.  They go over the
// expression variables only (m_walk, in the table's order), keep their marks
// in an array of their own (m_walkMarks), and follow the references as found
// once (m_refRows, m_refs): a name is looked up again only when the table
// has changed in a way that may send it elsewhere.
#include "store/graph.h"

#include <algorithm>
#include <utility>

#include "engine/expr.h"
#include "engine/settings.h"
#include "platform/msgbox.h"
#include "res/resource.h"
#include "store/abort.h"
#include "store/names.h"

namespace {

bool TakesPartInWalks(const CVariable* variable)
{
    return variable->HasExpression() && !variable->HasAnalysisFailed();
}

} // namespace

std::string CExpressionGraph::DescribeSubject(const void* subject)
{
    const auto* about = static_cast<const CSubject*>(subject);
    if (about->nSlot >= about->pSlots->size()) return {};
    const CTableEntry& entry = (*about->pSlots)[about->nSlot];
    return entry.pVariable.get() == about->pVariable ? entry.strName : std::string();
}

CVariable* CExpressionGraph::WalkVariable(std::uint32_t nWalk) const
{
    return m_walkVariables[nWalk];
}

void CExpressionGraph::ForgetBindingsTo(const CEntry& entry)
{
    if (entry.nRefStamp == m_nRefStamp) m_bBindingsValid = false;
}

void CExpressionGraph::NoteLeaving(const CEntry& entry)
{
    if (entry.nWalk == NO_SLOT) return;
    m_bWalkStale = true;
    m_nFirstLeft = std::min(m_nFirstLeft, entry.nWalk);
}

void CExpressionGraph::MarkRowStale(std::uint32_t nWalk)
{
    if (nWalk >= m_refRows.size() || m_refRows[nWalk].bStale) return;
    m_refRows[nWalk].bStale = true;
    m_staleRows.push_back(nWalk);
}

void CExpressionGraph::NoteStrayReferences(std::uint32_t nSlot)
{
    CEntry& entry = m_slots[nSlot];
    if (entry.bStrayReferences) return;
    entry.bStrayReferences = true;
    m_stray.push_back(nSlot);
}

void CExpressionGraph::NoteExpressionChanged(std::uint32_t nSlot, bool bHasExpression)
{
    const CEntry& entry = m_slots[nSlot];
    m_bCycleMayBreak = true;
    if (bHasExpression) {
        NoteTextChanged(nSlot);
        if (entry.nWalk == NO_SLOT) m_joined.push_back(nSlot);
        m_bWalkStale = true;
    } else {
        NoteLeaving(entry);
    }
    ForgetBindingsTo(entry); // a reference that led to it gets a place, or loses one
}

void CExpressionGraph::NoteReferencesChanged(std::uint32_t nSlot, const CVariable& variable)
{
    if (variable.HasExpression()) {
        // The analysis rebuilds the row of the expression it evaluates.
        if (!m_bCollecting || &variable != m_pCurrent) MarkRowStale(m_slots[nSlot].nWalk);
        return;
    }
    if (!variable.GetReferences().empty()) NoteStrayReferences(nSlot);
}

void CExpressionGraph::NoteVariableLeft(const CEntry& entry)
{
    m_bCycleMayBreak = true;
    if (entry.nWalk != NO_SLOT) MarkRowStale(entry.nWalk); // whoever comes next has its own set
    NoteLeaving(entry);
    ForgetBindingsTo(entry);
}

void CExpressionGraph::NoteNewName()
{
    // A reference that named no variable may name this one now.
    if (m_nMissingRefs != 0) m_bBindingsValid = false;
}

void CExpressionGraph::Clear()
{
    m_walk.clear();
    m_walkVariables.clear();
    m_joined.clear();
    m_bWalkStale = false;
    m_nFirstLeft = NO_SLOT;
    m_stray.clear();
    m_refRows.clear();
    m_refs.clear();
    m_staleRows.clear();
    m_oldReferences.clear();
    m_nMissingRefs = 0;
    m_bBindingsValid = false;
    m_bRowsMatch = false;
    ++m_nRefStamp;
    m_bCyclesLeftOut = false;
    m_bCycleMayBreak = false;
    m_bExact = false;
    m_pending.clear();
    m_readers.clear();
    m_bReadersValid = false;
    m_changed.clear();
    m_bChangedAll = true;
}

void CExpressionGraph::ClearAnalysisFailures()
{
    PrepareWalk();
    for (std::uint32_t nSlot : m_walk)
        SlotVariable(nSlot)->SetAnalysisFailed(false);
}

CExpressionGraph::CStrayReferences CExpressionGraph::SaveStrayReferences() const
{
    CStrayReferences stray;
    for (std::uint32_t nSlot : m_stray) {
        const CEntry& entry = m_slots[nSlot];
        if (entry.pVariable == nullptr || !entry.bStrayReferences) continue;
        stray.emplace_back(nSlot, entry.pVariable->GetReferences());
    }
    return stray;
}

void CExpressionGraph::RestoreStrayReferences(CStrayReferences& stray)
{
    for (auto& [nSlot, references] : stray) {
        const CEntry& entry = m_slots[nSlot];
        if (entry.pVariable == nullptr) continue;
        entry.pVariable->ExchangeReferences(references);
        NoteStrayReferences(nSlot);
    }
}

// GetValue in definition mode: the name is noted as a reference of
// m_pCurrent, then read.  During an analysis, where the name led is
// kept for the expression's row.
double CExpressionGraph::GetValueForAnalysis(std::string_view name)
{
    CVariable* current = m_pCurrent;
    std::uint32_t nSlot = m_slots.Find(name);
    if (current != nullptr && current->AddReference(name) && m_bCollecting)
        m_addedRefs.push_back(MakeRef(nSlot));
    // A slot that holds no variable reads as a missing name.
    if (nSlot == NO_SLOT || SlotVariable(nSlot) == nullptr) return 0.0;
    return SlotVariable(nSlot)->GetValue();
}

void CExpressionGraph::PrepareWalk()
{
    if (!m_bWalkStale) return;
    // Both lists are in slot order; what left is dropped, what joined merged
    // in.  Nothing before m_nFirstLeft left, so the common changes (one
    // expression more at the end, or one less) cost nothing for the rest.
    auto keeps = [this](std::uint32_t nSlot) {
        const CEntry& entry = m_slots[nSlot];
        return entry.pVariable != nullptr && entry.pVariable->HasExpression();
    };
    std::size_t nOld = m_walk.size();
    std::size_t nStart = std::min<std::size_t>(m_nFirstLeft, nOld);
    std::size_t nFirstDropped = nOld;
    for (std::size_t i = nStart; i < nOld; ++i) {
        m_slots[m_walk[i]].nWalk = NO_SLOT;
        if (nFirstDropped == nOld && !keeps(m_walk[i])) nFirstDropped = i;
    }
    m_walk.erase(std::remove_if(m_walk.begin() + static_cast<std::ptrdiff_t>(nStart), m_walk.end(),
                                [&](std::uint32_t nSlot) { return !keeps(nSlot); }),
                 m_walk.end());
    std::sort(m_joined.begin(), m_joined.end());
    m_joined.erase(std::unique(m_joined.begin(), m_joined.end()), m_joined.end());
    std::erase_if(m_joined, [&](std::uint32_t nSlot) {
        return !keeps(nSlot) || std::binary_search(m_walk.begin(), m_walk.end(), nSlot);
    });
    // Places stay where only the end was cut off and every newcomer comes
    // after the rest; else the references' places are stale.
    std::size_t nKept = m_walk.size();
    bool bMoved = nFirstDropped < nKept ||
                  (!m_joined.empty() && nKept != 0 && m_joined.front() < m_walk.back());
    m_walk.insert(m_walk.end(), m_joined.begin(), m_joined.end());
    if (bMoved) {
        std::inplace_merge(m_walk.begin(), m_walk.begin() + static_cast<std::ptrdiff_t>(nKept),
                           m_walk.end());
        nStart = 0;
    }
    m_joined.clear();
    m_walkVariables.resize(m_walk.size());
    for (std::size_t i = nStart; i < m_walk.size(); ++i) {
        CEntry& entry = m_slots[m_walk[i]];
        entry.nWalk = static_cast<std::uint32_t>(i);
        m_walkVariables[i] = entry.pVariable.get();
    }
    m_bWalkStale = false;
    m_nFirstLeft = NO_SLOT;
    if (bMoved) {
        m_bBindingsValid = false;
        m_bRowsMatch = false;
        m_refRows.clear();
        m_staleRows.clear();
    } else if (m_refRows.size() > nKept) {
        m_refRows.resize(nKept);
        std::erase_if(m_staleRows, [&](std::uint32_t nWalk) { return nWalk >= nKept; });
    }
}

CExpressionGraph::CRef CExpressionGraph::MakeRef(std::uint32_t nSlot)
{
    if (nSlot == NO_SLOT) return {nullptr, NO_SLOT, NO_SLOT};
    CEntry& entry = m_slots[nSlot];
    entry.nRefStamp = m_nRefStamp;
    if (entry.pVariable == nullptr) return {nullptr, NO_SLOT, nSlot};
    return {entry.pVariable.get(), entry.nWalk, nSlot};
}

// The references of variable, appended to m_refs.  Right after its
// evaluation in an analysis (bJustRead) they are where its reads led.
CExpressionGraph::CRefRow CExpressionGraph::ResolveRow(const CVariable* variable, bool bJustRead)
{
    CRefRow row;
    row.nStart = static_cast<std::uint32_t>(m_refs.size());
    if (bJustRead && m_addedRefs.size() == variable->GetReferences().size()) {
        m_refs.insert(m_refs.end(), m_addedRefs.begin(), m_addedRefs.end());
    } else {
        for (const std::string& name : variable->GetReferences())
            m_refs.push_back(MakeRef(m_slots.Find(name)));
    }
    row.nCount = static_cast<std::uint32_t>(m_refs.size() - row.nStart);
    for (std::uint32_t i = row.nStart; i < m_refs.size(); ++i)
        if (m_refs[i].nSlot == NO_SLOT) ++m_nMissingRefs;
    return row;
}

// Brings the rows up to date for a recomputation: all of them when a
// reference may lead elsewhere or a set changed, else those of the
// expressions that joined at the end.
void CExpressionGraph::PrepareReferences()
{
    PrepareWalk();
    // Rows found again are added at the end: now and then all are made anew.
    if (!m_bBindingsValid || !m_bRowsMatch || m_refs.size() > 4 * m_refRows.size() + 4096) {
        ++m_nRefStamp;
        m_refRows.clear();
        m_refs.clear();
        m_nMissingRefs = 0;
    }
    for (std::uint32_t nWalk : m_staleRows)
        if (nWalk < m_refRows.size()) m_refRows[nWalk] = ResolveRow(WalkVariable(nWalk), false);
    m_staleRows.clear();
    std::size_t nDone = m_refRows.size();
    m_refRows.resize(m_walk.size());
    for (std::size_t i = nDone; i < m_walk.size(); ++i)
        m_refRows[i] = ResolveRow(WalkVariable(static_cast<std::uint32_t>(i)), false);
    m_bBindingsValid = true;
    m_bRowsMatch = true;
}

void CExpressionGraph::ClearVisitMarks()
{
    // Only the variables on the chain being traced carry the mark.
    for (CTraceFrame& frame : m_trace)
        m_walkMarks[frame.nWalk] &= static_cast<std::uint8_t>(~MARK_VISITING);
    m_trace.clear();
}

void CExpressionGraph::RunAnalysis(bool bTolerant, std::size_t* pnFailed, Failure failure)
{
    struct CDefiningScope {
        CExpressionGraph& graph;
        ~CDefiningScope()
        {
            graph.ClearVisitMarks();
            graph.m_bDefining = false;
            graph.m_pCurrent = nullptr;
            graph.m_bReadersValid = false; // the sets are made anew, or put back
            graph.m_oldReferences.clear();
        }
    } scope{*this};
    m_bExact = false;

    m_bDefining = true;
    m_trace.clear();
    PrepareWalk();
    if (bTolerant) {
        // Every expression not left out for its own text is looked at now;
        // those that come back, or are left out now, are recomputed (or
        // not) whatever changed.
        m_bCyclesLeftOut = false;
        m_bCycleMayBreak = false;
        m_changed.clear();
        m_bChangedAll = true;
    }
    // Plain variables have no references, but for those definition mode
    // noted for them, and no marks that a walk would look at.
    for (std::uint32_t nSlot : m_stray) {
        CEntry& entry = m_slots[nSlot];
        if (!entry.bUsed || !entry.bStrayReferences) continue;
        entry.bStrayReferences = false;
        if (entry.pVariable != nullptr) entry.pVariable->ResetAnalysis();
    }
    m_stray.clear();

    // Each set is put aside when the walk reaches it (to be put back when a
    // trial fails) and made anew by the reads, which ends the same as
    // emptying them all first.
    std::uint32_t nCount = static_cast<std::uint32_t>(m_walk.size());
    m_refRows.assign(nCount, CRefRow{});
    m_refs.clear();
    m_staleRows.clear();
    m_nMissingRefs = 0;
    ++m_nRefStamp;
    m_bBindingsValid = false;
    m_bRowsMatch = false;
    // Only a trial puts the old sets back; the others empty each in place.
    m_oldReferences.clear();
    if (failure == Failure::Restore) m_oldReferences.resize(nCount);
    m_walkMarks.resize(nCount);
    for (std::uint32_t nWalk = 0; nWalk < nCount; ++nWalk) {
        CVariable* variable = WalkVariable(nWalk);
        bool bTakesPart = TakesPartInWalks(variable);
        if (!bTakesPart) variable->DropReferences(); // never reached: emptied now
        m_walkMarks[nWalk] = bTakesPart ? MARK_PART : 0;
    }

    try {
        for (std::uint32_t nWalk = 0; nWalk < nCount; ++nWalk) {
            if (m_walkMarks[nWalk] != MARK_PART) continue; // plain, left out, or evaluated
            ClearVisitMarks();
            TraceFrom(nWalk, bTolerant, pnFailed);
        }
    } catch (...) {
        for (std::uint32_t nWalk = 0; nWalk < nCount; ++nWalk) {
            CVariable* variable = WalkVariable(nWalk);
            if (m_walkMarks[nWalk] & MARK_SWAPPED) {
                if (failure == Failure::Restore)
                    variable->ExchangeReferences(m_oldReferences[nWalk]);
            } else if (failure == Failure::Clear && !(m_walkMarks[nWalk] & MARK_REACHED)) {
                variable->DropReferences();
            }
        }
        throw;
    }
    m_bBindingsValid = true;
    m_bRowsMatch = true;
    // Every expression that takes part was analysed as it stands.
    m_bExact = true;
    m_pending.clear();
}

bool CExpressionGraph::EvaluateForAnalysis(std::uint32_t nWalk, CVariable* variable, bool bTolerant)
{
    struct CReadScope {
        CExpressionGraph& graph;
        ~CReadScope() { graph.m_bCollecting = false; }
    } reads{*this};
    if (nWalk < m_oldReferences.size()) {
        variable->ExchangeReferences(m_oldReferences[nWalk]);
        m_walkMarks[nWalk] |= MARK_SWAPPED;
    }
    variable->DropReferences();
    m_pCurrent = variable;
    m_addedRefs.clear();
    m_bCollecting = true;
    const std::string& text =
        variable->GetExpression(); // assignments are refused: it cannot change
    // In the input base it is recomputed in: a trial's own are those in force,
    // and an expression committed or loaded under other bases reads there
    // as it does when it is recomputed.
    const CSubject about{&m_slots, m_walk[nWalk], variable};
    CMessageSubjectScope subject(&DescribeSubject, &about);
    const double* value = nullptr;
    try {
        value = EvaluateExpression(m_host, text.data(), text.size(), variable->GetBaseIn());
    } catch (const CAnalysisAbort&) {
        // The set holds the names read so far; a trial puts the old one back.
        // Only the analysis's own abort is tolerated: running out of memory
        // is no fault of the expression.
        if (!bTolerant) throw;
        value = nullptr; // an assignment: message 109 has been shown
    }
    if (value == nullptr) {
        if (!bTolerant)
            throw CAnalysisAbort(CAnalysisAbort::Cause::Refused); // the engine has shown why
        return false;
    }
    variable->NoteAnalysed();
    return true;
}

void CExpressionGraph::TraceFrom(std::uint32_t nRoot, bool bTolerant, std::size_t* pnFailed)
{
    auto fail = [&](std::uint32_t nWalk, CVariable* variable) {
        variable->SetAnalysisFailed(true);
        variable->DropReferences();
        m_refRows[nWalk] = CRefRow{};
        m_walkMarks[nWalk] &= static_cast<std::uint8_t>(~MARK_PART);
        ++*pnFailed;
    };
    // Steps into one variable; the walk below goes through its references.
    auto visit = [&](std::uint32_t nWalk, CVariable* variable) {
        std::uint8_t nMarks = m_walkMarks[nWalk];
        if (nMarks & MARK_VISITING) {
            // Named after the variable being defined when the cycle runs
            // through it, else after the expression whose reference closes it.
            CSubject named{&m_slots, m_walk[m_trace.back().nWalk], m_trace.back().pVariable};
            if (m_pDefined != nullptr &&
                std::any_of(m_trace.begin(), m_trace.end(), [&](const CTraceFrame& frame) {
                    return frame.pVariable == m_pDefined;
                }))
                named = {&m_slots, m_nDefinedSlot, m_pDefined};
            {
                CMessageSubjectScope subject(&DescribeSubject, &named);
                AfxMessageBox(IDS_EXPRESSION_CYCLIC, MB_OK);
            }
            if (!bTolerant) throw CAnalysisAbort(CAnalysisAbort::Cause::Refused);
            // Leave out the expression whose reference closes the cycle.
            CTraceFrame closing = m_trace.back();
            m_walkMarks[closing.nWalk] &= static_cast<std::uint8_t>(~MARK_VISITING);
            m_trace.pop_back();
            fail(closing.nWalk, closing.pVariable);
            closing.pVariable->SetFailedInCycle(true);
            m_bCyclesLeftOut = true;
            return;
        }
        if ((nMarks & (MARK_PART | MARK_EVALUATED)) != MARK_PART)
            return; // plain, left out, or done
        m_walkMarks[nWalk] |= MARK_REACHED;
        if (!EvaluateForAnalysis(nWalk, variable, bTolerant)) {
            fail(nWalk, variable);
            return;
        }
        m_walkMarks[nWalk] |= MARK_VISITING | MARK_EVALUATED;
        m_refRows[nWalk] = ResolveRow(variable, true);
        m_trace.push_back({nWalk, 0, variable});
    };

    visit(nRoot, WalkVariable(nRoot));
    while (!m_trace.empty()) {
        CTraceFrame& top = m_trace.back();
        const CRefRow& row = m_refRows[top.nWalk];
        if (top.nNext == row.nCount) {
            m_walkMarks[top.nWalk] &= static_cast<std::uint8_t>(~MARK_VISITING);
            m_trace.pop_back();
            continue;
        }
        // Missing names and plain variables read nothing.
        const CRef& ref = m_refs[row.nStart + top.nNext++];
        if (ref.nWalk != NO_SLOT) visit(ref.nWalk, ref.pVariable);
    }
}

bool CExpressionGraph::RetryCycles()
{
    if (!m_bCyclesLeftOut || !m_bCycleMayBreak) return false;
    PrepareWalk();
    for (CVariable* variable : m_walkVariables)
        if (variable->HasFailedInCycle()) {
            variable->SetFailedInCycle(false);
            variable->SetAnalysisFailed(false);
        }
    // A cycle that is still there was reported when it was first left out.
    CQuietScope quiet;
    std::size_t nFailed = 0;
    RunAnalysis(true, &nFailed, Failure::Clear);
    return true;
}

void CExpressionGraph::RecomputeAll()
{
    RetryCycles();
    PrepareReferences();
    std::uint32_t nCount = static_cast<std::uint32_t>(m_walk.size());
    m_walkMarks.resize(nCount);
    for (std::uint32_t nWalk = 0; nWalk < nCount; ++nWalk)
        m_walkMarks[nWalk] = TakesPartInWalks(WalkVariable(nWalk)) ? MARK_PART : 0;
    // An evaluation may assign (an expression that never went through the
    // analysis): the lists stay as they are until the walk ends.
    for (std::uint32_t nWalk = 0; nWalk < nCount; ++nWalk)
        if (m_walkMarks[nWalk] == MARK_PART) RecomputeFrom(nWalk);
    m_changed.clear();
    m_bChangedAll = false;
}

void CExpressionGraph::RecomputeFrom(std::uint32_t nRoot)
{
    m_walkMarks[nRoot] |= MARK_EVALUATED; // before its inputs, so that the walk cannot loop
    m_trace.clear();
    m_trace.push_back({nRoot, 0, WalkVariable(nRoot)});
    while (!m_trace.empty()) {
        CTraceFrame& top = m_trace.back();
        const CRefRow row = m_refRows[top.nWalk];
        if (top.nNext != row.nCount) {
            const CRef& ref = m_refs[row.nStart + top.nNext++];
            if (ref.nWalk == NO_SLOT || m_walkMarks[ref.nWalk] != MARK_PART) continue;
            // A change under the walk (an assignment) may have made it plain.
            if (!RefsUsable() && !TakesPartInWalks(ref.pVariable)) continue;
            m_walkMarks[ref.nWalk] |= MARK_EVALUATED;
            m_trace.push_back({ref.nWalk, 0, ref.pVariable});
            continue;
        }
        CTraceFrame done = top;
        m_trace.pop_back();
        EvaluateForRecompute(done);
    }
}

void CExpressionGraph::EvaluateForRecompute(const CTraceFrame& frame)
{
    CVariable* variable = frame.pVariable;
    const CSubject about{&m_slots, m_walk[frame.nWalk], variable};
    CMessageSubjectScope subject(&DescribeSubject, &about);
    const std::string& text = variable->GetExpression();
    const double* value =
        EvaluateExpression(m_host, text.data(), text.size(), variable->GetBaseIn());
    // A failed evaluation (its message shown) keeps the previous value.
    if (value != nullptr) variable->StoreValue(*value);
}

// The limited work.

void CExpressionGraph::NoteNameChanged(std::string_view name)
{
    if (m_bChangedAll) return;
    // More names than a walk over everything would cost to follow.
    if (m_changed.size() > 1024 + m_slots.GetCount() / 4) {
        m_changed.clear();
        m_bChangedAll = true;
        return;
    }
    m_changed.emplace_back(name);
}

void CExpressionGraph::NoteTextChanged(std::uint32_t nSlot)
{
    if (!m_bExact) return; // the next full analysis looks at every expression
    if (m_pending.size() > 64) {
        m_bExact = false;
        m_pending.clear();
        return;
    }
    m_pending.push_back(nSlot);
}

bool CExpressionGraph::IsExact(const CVariable* except)
{
    if (!m_bExact || (m_bCyclesLeftOut && m_bCycleMayBreak)) return false;
    for (std::uint32_t nSlot : m_stray)
        if (m_slots[nSlot].bStrayReferences) return false;
    std::erase_if(m_pending, [&](std::uint32_t nSlot) {
        if (nSlot >= m_slots.size()) return true;
        const CEntry& entry = m_slots[nSlot];
        if (entry.pVariable == nullptr) return true;
        const CVariable* variable = entry.pVariable.get();
        return !TakesPartInWalks(variable) || variable->IsAnalysedAsItStands();
    });
    for (std::uint32_t nSlot : m_pending)
        if (SlotVariable(nSlot) != except) return false;
    return true;
}

void CExpressionGraph::PrepareReaders()
{
    if (m_bReadersValid) return;
    m_readers.clear();
    for (std::uint32_t nSlot = 0; nSlot < m_slots.size(); ++nSlot) {
        const CEntry& entry = m_slots[nSlot];
        if (entry.pVariable == nullptr || !TakesPartInWalks(entry.pVariable.get())) continue;
        for (const std::string& name : entry.pVariable->GetReferences())
            m_readers.emplace(HashVariableName(name), nSlot);
    }
    m_bReadersValid = true;
}

template <class Fn> void CExpressionGraph::ForEachReader(const std::string& name, Fn fn)
{
    const std::uint32_t nHash = HashVariableName(name);
    m_slotSeen.resize(m_slots.size());
    const std::uint64_t nSeen = ++m_nSeenStamp;
    auto [it, end] = m_readers.equal_range(nHash);
    while (it != end) {
        std::uint32_t nSlot = it->second;
        const CEntry& entry = m_slots[nSlot];
        bool bReads = entry.pVariable != nullptr && TakesPartInWalks(entry.pVariable.get());
        if (!bReads || m_slotSeen[nSlot] == nSeen) {
            it = m_readers.erase(it); // gone, plain, left out, or listed twice
            continue;
        }
        m_slotSeen[nSlot] = nSeen;
        const CNameSet& references = entry.pVariable->GetReferences();
        if (!references.Contains(name)) {
            // Kept while it reads another name of the same hash.
            if (std::none_of(references.begin(), references.end(), [&](const std::string& read) {
                    return HashVariableName(read) == nHash;
                }))
                it = m_readers.erase(it);
            else
                ++it;
            continue;
        }
        fn(nSlot);
        ++it;
    }
}

bool CExpressionGraph::ReadersMeet(const std::string& name, std::uint32_t nSkip,
                                   const CNameSet& names)
{
    if (names.Contains(name)) return true;
    PrepareReaders();
    const std::size_t nSlots = m_slots.size();
    m_slotReached.resize(nSlots);
    m_slotDone.resize(nSlots);
    const std::uint64_t nStamp = ++m_nSlotStamp;
    // Two searches, each enough alone, a step of each in turn, so that the
    // cost is that of the smaller: up from name through the expressions that
    // read it, for one whose name is in names; down from names through what
    // they read, for name.
    std::vector<std::uint32_t> up, down;
    bool bMet = false;
    auto reachUp = [&](std::uint32_t nSlot) {
        if (nSlot == nSkip || m_slotReached[nSlot] == nStamp) return;
        m_slotReached[nSlot] = nStamp;
        up.push_back(nSlot);
        if (names.Contains(m_slots[nSlot].strName)) bMet = true;
    };
    auto reachDown = [&](const std::string& read) {
        if (read == name) {
            bMet = true;
            return;
        }
        std::uint32_t nSlot = m_slots.Find(read);
        if (nSlot == NO_SLOT || m_slotDone[nSlot] == nStamp) return;
        const CEntry& entry = m_slots[nSlot];
        if (entry.pVariable == nullptr || !TakesPartInWalks(entry.pVariable.get())) return;
        m_slotDone[nSlot] = nStamp;
        down.push_back(nSlot);
    };
    ForEachReader(name, reachUp);
    for (const std::string& read : names)
        reachDown(read);
    for (std::size_t nUp = 0, nDown = 0; !bMet && nUp < up.size() && nDown < down.size();) {
        std::string reader = m_slots[up[nUp++]].strName;
        ForEachReader(reader, reachUp);
        for (const std::string& read : m_slots[down[nDown++]].pVariable->GetReferences()) {
            reachDown(read);
            if (bMet) break;
        }
    }
    return bMet;
}

bool CExpressionGraph::EvaluateQuietly(CVariable* variable)
{
    CQuietScope quiet;
    struct CScope {
        CExpressionGraph& graph;
        ~CScope()
        {
            graph.m_bDefining = false;
            graph.m_pCurrent = nullptr;
        }
    } scope{*this};
    m_bDefining = true;
    m_pCurrent = variable;
    const std::string& text = variable->GetExpression();
    try {
        return EvaluateExpression(m_host, text.data(), text.size(), variable->GetBaseIn()) !=
               nullptr;
    } catch (const CAnalysisAbort&) {
        return false; // an assignment
    }
}

bool CExpressionGraph::TryDefinition(std::string_view name, std::string_view text)
{
    if (!IsExact(nullptr)) return false;
    CVariable trial(false);
    trial.SetExpression(text);
    trial.SetBases(g_nBaseIn, g_nBaseOut);
    if (!EvaluateQuietly(&trial)) return false;
    return !ReadersMeet(std::string(name), m_slots.Find(name), trial.GetReferences());
}

bool CExpressionGraph::AnalyseDefinition(std::uint32_t nSlot)
{
    CVariable* variable = SlotVariable(nSlot);
    if (!IsExact(variable)) return false;
    variable->ResetAnalysis();
    if (!EvaluateQuietly(variable)) return false;
    if (ReadersMeet(m_slots[nSlot].strName, nSlot, variable->GetReferences())) return false;
    variable->NoteAnalysed();
    for (const std::string& name : variable->GetReferences()) {
        m_readers.emplace(HashVariableName(name), nSlot);
    }
    return true;
}

void CExpressionGraph::RecomputeChanged()
{
    if (RetryCycles() || m_bChangedAll || !IsExact(nullptr)) {
        RecomputeAll();
        return;
    }
    PrepareReaders();
    const std::size_t nSlots = m_slots.size();
    m_slotReached.resize(nSlots);
    m_slotDone.resize(nSlots);
    const std::uint64_t nStamp = ++m_nSlotStamp;
    // What reads a changed name, directly or through others; the variable
    // under a changed name too, when it was (re)defined.
    std::vector<std::uint32_t> affected;
    auto reach = [&](std::uint32_t nSlot) {
        if (m_slotReached[nSlot] == nStamp) return;
        m_slotReached[nSlot] = nStamp;
        affected.push_back(nSlot);
    };
    std::vector<std::string> changed;
    changed.swap(m_changed);
    changed.emplace_back("_result");
    for (const std::string& name : changed) {
        std::uint32_t nSlot = m_slots.Find(name);
        if (nSlot != NO_SLOT && SlotVariable(nSlot) != nullptr &&
            TakesPartInWalks(SlotVariable(nSlot)))
            reach(nSlot);
        ForEachReader(name, reach);
    }
    // Most of the table: the full walk costs less, and evaluates the same
    // expressions in the same order, the others to the values they have.
    const std::size_t nMost = m_slots.GetCount() / 2 + 16;
    for (std::size_t i = 0; i < affected.size(); ++i) {
        if (affected.size() > nMost) {
            RecomputeAll();
            return;
        }
        std::string name = m_slots[affected[i]].strName;
        ForEachReader(name, reach);
    }
    // The order of the full walk: from each in slot order, its inputs first.
    std::sort(affected.begin(), affected.end());
    struct CFrame {
        std::uint32_t nSlot;
        std::size_t nNext;
    };
    std::vector<CFrame> trace;
    for (std::uint32_t nRoot : affected) {
        if (m_slotDone[nRoot] == nStamp) continue;
        m_slotDone[nRoot] = nStamp;
        trace.push_back({nRoot, 0});
        while (!trace.empty()) {
            CFrame& top = trace.back();
            CVariable* variable = SlotVariable(top.nSlot);
            if (top.nNext < variable->GetReferences().size()) {
                const std::string& name = variable->GetReferences()[top.nNext++];
                std::uint32_t nSlot = m_slots.Find(name);
                if (nSlot == NO_SLOT || m_slotReached[nSlot] != nStamp ||
                    m_slotDone[nSlot] == nStamp)
                    continue;
                m_slotDone[nSlot] = nStamp;
                trace.push_back({nSlot, 0});
                continue;
            }
            const CSubject about{&m_slots, top.nSlot, variable};
            trace.pop_back();
            CMessageSubjectScope subject(&DescribeSubject, &about);
            const std::string& text = variable->GetExpression();
            if (const double* value =
                    EvaluateExpression(m_host, text.data(), text.size(), variable->GetBaseIn()))
                variable->StoreValue(*value);
        }
    }
}
