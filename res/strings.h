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
