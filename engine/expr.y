%{
/* Grammar of the expression language.  Every rule computes its value when it
 * is reduced; there is no syntax tree.  Compiled as C++, so that an exception
 * thrown by the host (the store's CAnalysisAbort, when an expression being
 * analysed assigns) passes through the parser. */
#include <cmath>

#include "engine/crtmath.h"
#include "engine/expr.h"
#include "engine/intconv.h"
#include "engine/hooks.h"

/* 500 entries in each stack, allocated once: 496 nested pairs of parentheses
 * around a number still parse, 497 overflow. */
#define YYINITSTACKSIZE 500
#define YYMAXDEPTH 500
%}

%union {
    double d;
    const char* s;
}

%token <s> IDENTIFIER 257
%token <d> NUMBER 258
%token EOL 259
%token OP_ADDEQ 260 OP_SUBEQ 261 OP_MULEQ 262 OP_DIVEQ 263 OP_MODEQ 264
%token OP_INC 265 OP_DEC 266 OP_POW 267 OP_SHL 268 OP_SHR 269
/* ORDER FUNCTIONS: the tokens of the function table */
%token F_ACOS 270 F_ASIN 271 F_ATAN 272 F_ATAN2 273 F_COS 274 F_COSH 275 F_EXP 276
%token F_ABS 277 F_MOD 278 F_LOG 279 F_LOG10 280 F_SIN 281 F_SINH 282 F_TAN 283
%token F_TANH 284 F_SQRT 285 F_CEIL 286 F_FLOOR 287 F_HYPOT 289 F_J0 290 F_J1 291
%token F_JN 292 F_LDEXP 293 F_Y0 294 F_Y1 295 F_YN 296 F_POW 297 F_SIGN 298
%token F_RAD 299 F_DEG 300
%token OP_ANDEQ 301 OP_XOREQ 302 OP_OREQ 303 OP_OROR 304 OP_ANDAND 305
%token OP_EQ 306 OP_NE 307 OP_LE 308 OP_GE 309

%type <d> expr

/* From the loosest binding to the tightest. */
%left ','                                       /* comma: both sides evaluated */
%right '=' OP_ADDEQ OP_SUBEQ OP_MULEQ OP_DIVEQ OP_MODEQ OP_ANDEQ OP_XOREQ OP_OREQ
%right '?' ':'                                  /* a ? b : c ? d : e nests right */
%left OP_OROR
%left OP_ANDAND
%left OP_EQ OP_NE '<' OP_LE '>' OP_GE           /* all six comparisons on one level */
%left '|'                                       /* bitwise binds tighter than comparison */
%left '^'
%left '&'
%left '+' '-'
%left '*' '/' '%'
%left OP_SHL OP_SHR                             /* shifts bind tighter than "*" */
%left OP_POW                                    /* 2 ** 3 ** 2 is 64 */
%right UNARY '!' '~'                            /* -2 ** 2 is 4 */

%%

line
    : /* empty */
    | line EOL
    | line expr EOL             { g_engine.m_dLastValue = $2; }
    | line error EOL            { yyerrok; }
    ;

expr
    : expr ',' expr             { $$ = $3; }
    | '-' expr %prec UNARY      { $$ = -$2; }
    | '+' expr %prec UNARY      { $$ = $2; }
    | F_ACOS '(' expr ')'       { $$ = crt::acos($3); }
    | F_ASIN '(' expr ')'       { $$ = crt::asin($3); }
    | F_ATAN '(' expr ')'       { $$ = crt::atan($3); }
    | F_ATAN2 '(' expr ',' expr ')' { $$ = crt::atan2($3, $5); }
    | F_COS '(' expr ')'        { $$ = crt::cos($3); }
    | F_COSH '(' expr ')'       { $$ = crt::cosh($3); }
    | F_EXP '(' expr ')'        { $$ = crt::exp($3); }
    | F_ABS '(' expr ')'        { $$ = std::fabs($3); }
    | F_MOD '(' expr ',' expr ')' { $$ = crt::fmod($3, $5); }
    | F_LOG '(' expr ')'        { $$ = crt::log($3); }
    | F_LOG10 '(' expr ')'      { $$ = crt::log10($3); }
    | F_SIN '(' expr ')'        { $$ = crt::sin($3); }
    | F_SINH '(' expr ')'       { $$ = crt::sinh($3); }
    | F_TAN '(' expr ')'        { $$ = crt::tan($3); }
    | F_TANH '(' expr ')'       { $$ = crt::tanh($3); }
    | F_SQRT '(' expr ')'       { $$ = std::sqrt($3); }
    | F_CEIL '(' expr ')'       { $$ = std::ceil($3); }
    | F_FLOOR '(' expr ')'      { $$ = std::floor($3); }
    | F_HYPOT '(' expr ',' expr ')' { $$ = crt::hypot($3, $5); }
    | F_J0 '(' expr ')'         { $$ = crt::j0($3); }
    | F_J1 '(' expr ')'         { $$ = crt::j1($3); }
    | F_JN '(' expr ',' expr ')' { $$ = BesselJn(ToInt32($3), $5); }
    | F_LDEXP '(' expr ',' expr ')' { $$ = std::ldexp($3, ToInt32($5)); }
    | F_Y0 '(' expr ')'         { $$ = crt::y0($3); }
    | F_Y1 '(' expr ')'         { $$ = crt::y1($3); }
    | F_YN '(' expr ',' expr ')' { $$ = BesselYn(ToInt32($3), $5); }
    | F_RAD '(' expr ')'        { $$ = $3 * 0.017453292519943295; }
    | F_DEG '(' expr ')'        { $$ = $3 * 57.29577951308232; }
    | F_SIGN '(' expr ')'       { $$ = Sign($3); }
    | F_POW '(' expr ',' expr ')' { $$ = crt::pow($3, $5); }
    | OP_INC IDENTIFIER         { $$ = PreIncrement($2); }
    | OP_DEC IDENTIFIER         { $$ = PreDecrement($2); }
    | IDENTIFIER OP_INC         { $$ = PostIncrement($1); }
    | IDENTIFIER OP_DEC         { $$ = PostDecrement($1); }
    | '!' expr                  { $$ = $2 == 0.0 ? 1.0 : 0.0; }
    | '~' expr                  { $$ = BitNot($2); }
    | expr '+' expr             { $$ = $1 + $3; }
    | expr '-' expr             { $$ = $1 - $3; }
    | expr '*' expr             { $$ = $1 * $3; }
    | expr '/' expr             { $$ = $1 / $3; }
    | expr '%' expr             { $$ = crt::fmod($1, $3); }
    | expr '&' expr             { $$ = BitAnd($1, $3); }
    | expr '|' expr             { $$ = BitOr($1, $3); }
    | expr '^' expr             { $$ = BitXor($1, $3); }
    | expr OP_SHL expr          { $$ = ShiftLeft($1, $3); }
    | expr OP_SHR expr          { $$ = ShiftRight($1, $3); }
    | expr OP_POW expr          { $$ = crt::pow($1, $3); }
    | expr OP_ANDAND expr       { $$ = ($1 != 0.0 && $3 != 0.0) ? 1.0 : 0.0; }
    | expr OP_OROR expr         { $$ = ($1 != 0.0 || $3 != 0.0) ? 1.0 : 0.0; }
    | expr OP_EQ expr           { $$ = $1 == $3 ? 1.0 : 0.0; }
    | expr OP_NE expr           { $$ = $1 != $3 ? 1.0 : 0.0; }
    | expr '<' expr             { $$ = $1 < $3 ? 1.0 : 0.0; }
    | expr OP_LE expr           { $$ = $1 <= $3 ? 1.0 : 0.0; }
    | expr '>' expr             { $$ = $1 > $3 ? 1.0 : 0.0; }
    | expr OP_GE expr           { $$ = $1 >= $3 ? 1.0 : 0.0; }
    | expr '?' expr ':' expr    { $$ = $1 != 0.0 ? $3 : $5; }
    | IDENTIFIER '=' expr       { $$ = AssignVariable($1, $3); }
    | IDENTIFIER OP_ADDEQ expr  { $$ = AssignVariable($1, GetVariableValue($1) + $3); }
    | IDENTIFIER OP_SUBEQ expr  { $$ = AssignVariable($1, GetVariableValue($1) - $3); }
    | IDENTIFIER OP_MULEQ expr  { $$ = AssignVariable($1, GetVariableValue($1) * $3); }
    | IDENTIFIER OP_DIVEQ expr  { $$ = AssignVariable($1, GetVariableValue($1) / $3); }
    | IDENTIFIER OP_MODEQ expr  { $$ = AssignVariable($1, crt::fmod(GetVariableValue($1), $3)); }
    | IDENTIFIER OP_ANDEQ expr  { $$ = AssignVariable($1, BitAnd(GetVariableValue($1), $3)); }
    | IDENTIFIER OP_XOREQ expr  { $$ = AssignVariable($1, BitXor(GetVariableValue($1), $3)); }
    | IDENTIFIER OP_OREQ expr   { $$ = AssignVariable($1, BitOr(GetVariableValue($1), $3)); }
    | IDENTIFIER                { $$ = GetVariableValue($1); }
    | NUMBER                    { $$ = $1; }
    | '(' expr ')'              { $$ = $2; }
    ;

%%
