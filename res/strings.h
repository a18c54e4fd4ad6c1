// The program's string tables, one per resource language.
#pragma once

#include <span>

struct StringEntry {
    unsigned nID;
    const char* pszText; // UTF-8
};

enum class ResLanguage { English, Japanese };

// Rows sorted by id; both tables hold the same ids (checked at compile time).
std::span<const StringEntry> GetStringTable(ResLanguage language);

// The engine's messages as the engine raises them (the parser's "syntax
// error" and the lexer's two texts about a bad number literal), each with
// the text the window shows in every language, Japanese, and an English text
// for the terminal calculator.  "yacc stack overflow" and the lexer's
// message about a long name are shown as they are.
constexpr const char* ENGINE_MSG_SYNTAX = "syntax error";
constexpr const char* ENGINE_MSG_BAD_FLOAT = "浮動小数点のフォーマットが変です";
constexpr const char* ENGINE_MSG_BAD_INTEGER = "16または2進数のフォーマットが変です";

struct EngineMessageEntry {
    const char* pszRaised;  // as passed to yyerror
    const char* pszShown;   // shown in every language by the window
    const char* pszEnglish; // English, for a front end that follows the language
};

std::span<const EngineMessageEntry> GetEngineMessages();
