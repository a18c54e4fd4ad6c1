// The evaluation entry and the lexer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/arith.h"
#include "engine/expr.h"
#include "engine/functab.h"
#include "engine/hooks.h"
#include "engine/namechar.h"
#include "engine/numlit.h"
#include "engine/settings.h"
#include "expr.tab.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "res/strings.h"

int yyparse();

CEngineState g_engine;

namespace {

// ORDER FUNCTIONS: the table's tokens are the grammar's.
static_assert(F_LDEXP == 293 && F_ATAN2 == 273 && F_LOG10 == 280 && F_FLOOR == 287 &&
              F_HYPOT == 289 && F_ACOS == 270 && F_ASIN == 271 && F_ATAN == 272 &&
              F_COSH == 275 && F_SINH == 282 && F_TANH == 284 && F_SQRT == 285 &&
              F_CEIL == 286 && F_SIGN == 298 && F_J0 == 290 && F_J1 == 291 && F_JN == 292 &&
              F_Y0 == 294 && F_Y1 == 295 && F_YN == 296 && F_COS == 274 && F_EXP == 276 &&
              F_ABS == 277 && F_MOD == 278 && F_LOG == 279 && F_SIN == 281 && F_TAN == 283 &&
              F_RAD == 299 && F_DEG == 300 && F_POW == 297);
static_assert(IDENTIFIER == 257 && NUMBER == 258 && EOL == 259 && OP_GE == 309);

// The token for a NUL inside the text.  Returned as its own code it would be
// 0, the parser's end of input, and a line such as "\0" would succeed; this
// code lies above every token of the grammar, so the parser refuses it as it
// refuses any other stray character.
constexpr int TOKEN_STRAY_NUL = OP_GE + 1;

constexpr bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// For each byte, the rows of the function table whose names start with it,
// in the table's order: most tokens skip the table, a name looks at no more
// than the few rows of its first letter.
constexpr int MAX_CANDIDATES = 6;
struct CCandidates {
    unsigned char nCount = 0;
    unsigned char rows[MAX_CANDIDATES] = {};
};

constexpr std::array<CCandidates, 256> MakeCandidates()
{
    std::array<CCandidates, 256> candidates{};
    for (int i = 0; i < FUNCTION_COUNT; ++i) {
        CCandidates& entry = candidates[static_cast<unsigned char>(g_functionTable[i].pszName[0])];
        if (entry.nCount == MAX_CANDIDATES) throw "too many function names with one first letter";
        entry.rows[entry.nCount++] = static_cast<unsigned char>(i);
    }
    return candidates;
}
constexpr std::array<CCandidates, 256> s_candidates = MakeCandidates();

// What a byte starts, looked up once per token instead of tested class by class.
enum CharClass : unsigned char { CC_OTHER, CC_NAME, CC_DIGIT, CC_OPERATOR, CC_SPACE, CC_NUL };

constexpr std::array<CharClass, 256> MakeCharClasses()
{
    std::array<CharClass, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        auto ch = static_cast<char>(c);
        if (IsNameChar(0, ch))
            classes[c] = CC_NAME;
        else if (IsDigit(ch)) classes[c] = CC_DIGIT;
        else if (IsSpace(ch)) classes[c] = CC_SPACE;
        else if (c == 0) classes[c] = CC_NUL;
        else classes[c] = CC_OTHER;
    }
    for (char op : {'+', '-', '*', '&', '|', '<', '>', '=', '!', '/', '%', '^'})
        classes[static_cast<unsigned char>(op)] = CC_OPERATOR;
    return classes;
}
constexpr std::array<CharClass, 256> s_charClasses = MakeCharClasses();

int ReadIdentifier()
{
    const char* start = g_engine.m_pszInput - 1;
    const char* p = g_engine.m_pszInput;
    while (p != g_engine.m_pszInputEnd && IsNameChar(static_cast<std::size_t>(p - start), *p))
        ++p;
    g_engine.m_pszInput = p;
    auto length = static_cast<std::size_t>(p - start);
    if (length >= IDENTIFIER_BUFFER) {
        yyerror(LoadString(IDS_NAME_TOO_LONG).c_str());
        g_engine.m_bQuietSyntaxError = true;
        return -1;
    }
    std::memcpy(g_engine.m_szIdentifier, start, length);
    g_engine.m_szIdentifier[length] = '\0';
    yylval.s = StoreIdentifier(g_engine.m_szIdentifier);
    return IDENTIFIER;
}

// Integer reading in a radix: one clamped run, and in radix 2 further runs
// after each "_" (value = value * 2^k + run, k the run's length).
double ReadIntegerLiteral(const char* p, int radix)
{
    std::int32_t run = 0;
    double exact = 0.0;
    const char* next = ReadIntegerRun(p, g_engine.m_pszInputEnd, radix, run, exact);
    if (next == p) yyerror(ENGINE_MSG_BAD_INTEGER);
    double value = run;
    p = next;
    while (radix == 2 && p != g_engine.m_pszInputEnd && *p == '_') {
        ++p;
        if (p == g_engine.m_pszInputEnd) break;
        next = ReadIntegerRun(p, g_engine.m_pszInputEnd, radix, run, exact);
        if (next == p) yyerror(ENGINE_MSG_BAD_INTEGER);
        // Runs after the first are taken at their exact value, so that a
        // group longer than 31 digits still gives the number it spells.
        value = std::ldexp(value, static_cast<int>(std::min<std::ptrdiff_t>(next - p, 4096))) + exact;
        p = next;
    }
    g_engine.m_pszInput = p;
    return value;
}

int ReadNumber()
{
    const char* p = g_engine.m_pszInput - 1;
    int radix = g_engine.m_nBaseIn == 10 ? 0 : g_engine.m_nBaseIn; // 0: decimal floating reading
    if (*p == '0' && g_engine.m_pszInputEnd - p >= 2) {
        switch (p[1]) {
        case 'x': case 'X': radix = 16; p += 2; break;
        case 'b': case 'B': radix = 2; p += 2; break;
        case 'n': case 'N': radix = 10; p += 2; break;
        default: break;
        }
    }
    if (radix == 0) {
        double value = 0.0;
        const char* next = ReadDecimalLiteralQuick(p, g_engine.m_pszInputEnd, value);
        if (next == p) yyerror(ENGINE_MSG_BAD_FLOAT);
        g_engine.m_pszInput = next;
        yylval.d = value;
    } else {
        yylval.d = ReadIntegerLiteral(p, radix);
    }
    return NUMBER;
}

// The operator starting with c (already consumed); see the two-character
// tokens of the grammar.  There are no three-character tokens.
int ReadOperator(char c)
{
    char next = g_engine.m_pszInput != g_engine.m_pszInputEnd ? *g_engine.m_pszInput : '\0';
    int withEquals = 0, doubled = 0;
    switch (c) {
    case '+': withEquals = OP_ADDEQ; doubled = OP_INC; break;
    case '-': withEquals = OP_SUBEQ; doubled = OP_DEC; break;
    case '*': withEquals = OP_MULEQ; doubled = OP_POW; break;
    case '&': withEquals = OP_ANDEQ; doubled = OP_ANDAND; break;
    case '|': withEquals = OP_OREQ; doubled = OP_OROR; break;
    case '<': withEquals = OP_LE; doubled = OP_SHL; break;
    case '>': withEquals = OP_GE; doubled = OP_SHR; break;
    case '=': withEquals = OP_EQ; break;
    case '!': withEquals = OP_NE; break;
    case '/': withEquals = OP_DIVEQ; break;
    case '%': withEquals = OP_MODEQ; break;
    case '^': withEquals = OP_XOREQ; break;
    default: return static_cast<unsigned char>(c);
    }
    if (next == '=' && withEquals != 0) {
        ++g_engine.m_pszInput;
        return withEquals;
    }
    if (next == c && doubled != 0) {
        ++g_engine.m_pszInput;
        return doubled;
    }
    return static_cast<unsigned char>(c);
}


} // namespace

int LookupFunctionName(int c)
{
    const CCandidates& candidates = s_candidates[static_cast<unsigned char>(c)];
    std::size_t available = static_cast<std::size_t>(g_engine.m_pszInputEnd - g_engine.m_pszInput);
    for (int k = 0; k < candidates.nCount; ++k) {
        const FunctionEntry& row = g_functionTable[candidates.rows[k]];
        auto rest = static_cast<std::size_t>(row.nLength - 1);
        if (rest > available) continue;
        std::size_t i = 0;
        while (i < rest && g_engine.m_pszInput[i] == row.pszName[i + 1])
            ++i;
        if (i == rest) {
            g_engine.m_pszInput += rest;
            return row.nToken;
        }
    }
    return 0;
}

int yylex()
{
    if (g_engine.m_bStopLexing) return -1;
    if (g_engine.m_pszInput == g_engine.m_pszInputEnd) {
        g_engine.m_bStopLexing = true;
        return EOL;
    }
    char c = *g_engine.m_pszInput++;
    for (;;) {
        auto byte = static_cast<unsigned char>(c);
        switch (s_charClasses[byte]) {
        case CC_DIGIT: return ReadNumber();
        case CC_NAME: // function names start with a letter or "_" and win over identifiers
            if (int token = LookupFunctionName(byte)) return token;
            return ReadIdentifier();
        case CC_OPERATOR: return ReadOperator(c);
        case CC_NUL: return TOKEN_STRAY_NUL;
        case CC_OTHER: return byte;
        case CC_SPACE: break;
        }
        if (g_engine.m_pszInput == g_engine.m_pszInputEnd) {
            g_engine.m_bStopLexing = true;
            return EOL;
        }
        c = *g_engine.m_pszInput++;
    }
}

void yyerror(const char* message)
{
    g_engine.m_bSucceeded = false;
    g_engine.m_bStopLexing = true;
    if (g_engine.m_bQuietSyntaxError && std::strcmp(message, "syntax error") == 0) return;
    ReportError(message);
}

double GetVariableValue(const char* name)
{
    return g_engine.m_pHost->GetVariableValue(name);
}

double AssignVariable(const char* name, double value)
{
    return g_engine.m_pHost->AssignVariable(name, value);
}

const char* StoreIdentifier(const char* text)
{
    return g_engine.m_identifiers.Add(text);
}

void ReleaseIdentifiers()
{
    g_engine.m_identifiers.Clear();
}

void ReportError(const char* text)
{
    g_engine.m_pHost->ReportError(text);
}

double* EvaluateExpression(CEngineHost& host, const char* text)
{
    return EvaluateExpression(host, text, text != nullptr ? std::strlen(text) : 0);
}

double* EvaluateExpression(CEngineHost& host, const char* text, std::size_t length)
{
    return EvaluateExpression(host, text, length, g_nBaseIn);
}

double* EvaluateExpression(CEngineHost& host, const char* text, std::size_t length, int nBaseIn)
{
    double value;
    if (text == nullptr || !TryEvaluateArithmetic(text, text + length, nBaseIn, value))
        return ParseAndEvaluate(host, text, length, nBaseIn);
    // The state the parser leaves after such a line.
    g_engine.m_bSucceeded = true;
    g_engine.m_dLastValue = value;
    g_engine.m_dResult = value;
    return &g_engine.m_dResult;
}

double* ParseAndEvaluate(CEngineHost& host, const char* text, std::size_t length, int nBaseIn)
{
    g_engine.m_dResult = 0.0;
    g_engine.m_bSucceeded = true;
    if (text == nullptr) return nullptr;
    g_engine.m_pHost = &host;
    g_engine.m_nBaseIn = nBaseIn;
    g_engine.m_bStopLexing = false;
    g_engine.m_bQuietSyntaxError = false;
    g_engine.m_pszInput = text;
    g_engine.m_pszInputEnd = text + length;
    yyparse();
    ReleaseIdentifiers();
    g_engine.m_dResult = g_engine.m_dLastValue;
    return g_engine.m_bSucceeded ? &g_engine.m_dResult : nullptr;
}
