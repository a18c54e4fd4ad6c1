// The built-in function table: read by the lexer to recognise names and by
// the function picker to list them and insert their templates.
#pragma once

#include <string_view>

struct FunctionEntry {
    const char* pszName;
    int nLength;
    int nToken;              // token code the lexer returns for the name
    const char* pszTemplate; // inserted text; each "\b" moves the caret one left
};

constexpr int FUNCTION_COUNT = 30;

// ORDER FUNCTIONS: a name comes before every shorter name that begins it,
// because the lexer takes the first row that matches.  Tokens are those of the
// grammar (checked in the lexer).
inline constexpr FunctionEntry g_functionTable[FUNCTION_COUNT + 1] = {
    {"ldexp", 5, 293, "ldexp(,)\b\b"},
    {"atan2", 5, 273, "atan2(,)\b\b"},
    {"log10", 5, 280, "log10()\b"},
    {"floor", 5, 287, "floor()\b"},
    {"hypot", 5, 289, "hypot(,)\b\b"},
    {"acos", 4, 270, "acos()\b"},
    {"asin", 4, 271, "asin()\b"},
    {"atan", 4, 272, "atan()\b"},
    {"cosh", 4, 275, "cosh()\b"},
    {"sinh", 4, 282, "sinh()\b"},
    {"tanh", 4, 284, "tanh()\b"},
    {"sqrt", 4, 285, "sqrt()\b"},
    {"ceil", 4, 286, "ceil()\b"},
    {"sign", 4, 298, "sign()\b"},
    {"_j0", 3, 290, "_j0()\b"},
    {"_j1", 3, 291, "_j1()\b"},
    {"_jn", 3, 292, "_jn(,)\b\b"},
    {"_y0", 3, 294, "_y0()\b"},
    {"_y1", 3, 295, "_y1()\b"},
    {"_yn", 3, 296, "_yn(,)\b\b"},
    {"cos", 3, 274, "cos()\b"},
    {"exp", 3, 276, "exp()\b"},
    {"abs", 3, 277, "abs()\b"},
    {"mod", 3, 278, "mod(,)\b\b"},
    {"log", 3, 279, "log()\b"},
    {"sin", 3, 281, "sin()\b"},
    {"tan", 3, 283, "tan()\b"},
    {"rad", 3, 299, "rad()\b"},
    {"deg", 3, 300, "deg()\b"},
    {"pow", 3, 297, "pow(,)\b\b"},
    {nullptr, 0, 0, nullptr},
};

namespace functab_detail {

constexpr bool LengthsMatch()
{
    for (int i = 0; i < FUNCTION_COUNT; ++i)
        if (std::string_view(g_functionTable[i].pszName).size() !=
            static_cast<std::size_t>(g_functionTable[i].nLength))
            return false;
    return true;
}

constexpr bool LongerNamesFirst()
{
    for (int i = 0; i < FUNCTION_COUNT; ++i)
        for (int j = i + 1; j < FUNCTION_COUNT; ++j)
            if (std::string_view(g_functionTable[j].pszName)
                    .starts_with(g_functionTable[i].pszName))
                return false;
    return true;
}

// The template is the name, "(", "," for two arguments, ")", then one "\b"
// per argument: the caret ends where the first argument goes.
constexpr bool TemplatesMatch()
{
    for (int i = 0; i < FUNCTION_COUNT; ++i) {
        std::string_view name = g_functionTable[i].pszName;
        std::string_view tmpl = g_functionTable[i].pszTemplate;
        if (!tmpl.starts_with(name)) return false;
        std::string_view rest = tmpl.substr(name.size());
        if (rest != "()\b" && rest != "(,)\b\b") return false;
    }
    return true;
}

} // namespace functab_detail

static_assert(functab_detail::LengthsMatch(), "nLength must be the length of pszName");
static_assert(functab_detail::LongerNamesFirst(), "a longer name must precede its prefixes");
static_assert(functab_detail::TemplatesMatch(), "templates are name(...) with their backspaces");
static_assert(g_functionTable[FUNCTION_COUNT].pszName == nullptr, "the table ends with a null row");
