// UTF-8 and UTF-16 helpers of the registry hive: validation, conversion from
// the UTF-16LE of regedit's Unicode files, and the case folding under which
// key and value names compare.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True when text is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.  NUL characters are allowed.
bool IsValidUtf8(std::string_view text);

// Converts UTF-16LE bytes to UTF-8.  A lone surrogate, or a last odd byte,
// becomes the byte 0xFF in the output, which no valid UTF-8 text holds, so
// that a later IsValidUtf8 of the line around it fails.  Returns false when
// any such replacement was made.
bool Utf16LeToUtf8(std::string_view bytes, std::string& out);

// The number of UTF-16 code units text would take (what regedit counts when
// it wraps long lines).  Bytes that are not valid UTF-8 count one each.
std::size_t Utf16Length(std::string_view text);

// The form under which two names compare equal when they differ only in
// letter case, as registry names do: letters are folded to upper case for
// ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width Latin
// letters; everything else (including invalid bytes) is kept.  The result
// does not depend on the process locale.
std::string FoldName(std::string_view name);
