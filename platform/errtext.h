// The text of an errno in the resource language, worded in English as the C
// library of Linux words it, whatever the locale or the language of Windows.
#pragma once

#include <string>

// The common errnos of file work come from the string tables; any other is
// described by englishText (the C library's own words, or nullptr when it has
// none) and its number.
std::string ErrnoText(int error, const char* englishText);
