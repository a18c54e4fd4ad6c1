// What the expression engine needs of the program that runs it: reading and
// assigning variables and showing its errors.  The caller of
// EvaluateExpression hands one in for the evaluation; the engine keeps the
// identifier texts of a parse itself.
#pragma once

class CEngineHost {
public:
    // The value of a name; 0 for a name the host does not know.
    virtual double GetVariableValue(const char* name) = 0;
    // Assigns the value to the name and returns the value passed in, also
    // when the host refused it.  A host may throw to abandon the evaluation:
    // the engine lets any exception pass, and its identifier texts then stay
    // until the next completed parse.
    virtual double AssignVariable(const char* name, double value) = 0;
    // Shows an error of the engine, as the engine words it ("syntax error",
    // "yacc stack overflow", the lexer's messages).
    virtual void ReportError(const char* text) = 0;

protected:
    CEngineHost() = default;
    CEngineHost(const CEngineHost&) = default;
    CEngineHost& operator=(const CEngineHost&) = default;
    ~CEngineHost() = default; // a host is never destroyed through this class
};
