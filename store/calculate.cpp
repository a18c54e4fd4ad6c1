#include "store/calculate.h"

#include "engine/expr.h"
#include "engine/settings.h"
#include "store/var.h"

CVariable* CalculateLine(std::string_view line)
{
    const double* value = EvaluateExpression(theVariables, line.data(), line.size());
    if (value == nullptr) return nullptr;
    // _result is made with the table and never removed or replaced: found once.
    static CVariable* const s_pResult = theVariables.Lookup("_result");
    s_pResult->SetValue(*value);
    theVariables.RecomputeAll();
    return s_pResult;
}

std::string FormatResultForInput(const CVariable& result)
{
    // The output base's format, with the input base put in its place for
    // the length of the call.
    int nBaseOut = g_nBaseOut;
    g_nBaseOut = g_nBaseIn;
    std::string text = result.Format(DF_OUTPUT_BASE);
    g_nBaseOut = nBaseOut;
    return text;
}

std::string FormatResultForHistory(const CVariable& result)
{
    return result.Format(DF_OUTPUT_BASE);
}

void AppendResultForHistory(std::string& text, const CVariable& result)
{
    result.AppendFormat(text, DF_OUTPUT_BASE);
}
