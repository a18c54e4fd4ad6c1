// Rules for variable names shared by the front ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/namechar.h" // IsNameChar: the names a user defines follow the lexer's rule

// The order of the variable list: case-insensitive, "_" before digits and
// digits before letters, other bytes after letters; names equal but for case
// are ordered by their bytes, so that the order is the same everywhere.
// Negative, zero or positive, as strcmp.
int CompareVariableNames(std::string_view a, std::string_view b);

// A key of the first eight bytes of a name for sorting in the variable list's
// order: names whose keys differ are in the order of their keys; names of
// the same key need CompareVariableNames.
std::uint64_t VariableNameSortKey(std::string_view name);

// A hash of a name for the variable table and the reference sets; it lives in
// memory only.
std::uint32_t HashVariableName(std::string_view name);
