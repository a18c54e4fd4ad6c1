#pragma once

// The one exception of the store.  It aborts an analysis of defined
// expressions, and every layer between AssignVariable and the analysis lets
// it pass; the store's entry points catch it.
class CAnalysisAbort {
public:
    enum class Cause {
        Refused,  // a cycle, an assignment or a failed evaluation; its message was shown
        TooLarge, // more names or variables than the store can number
    };
    explicit CAnalysisAbort(Cause cause) : m_cause(cause) {}
    Cause GetCause() const { return m_cause; }

private:
    Cause m_cause;
};
