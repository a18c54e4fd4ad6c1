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
// FoldName into out, which is emptied first; lets a caller that folds many
// names reuse one buffer.
void FoldNameInto(std::string_view name, std::string& out);
// FoldName of a name that is all ASCII, written to out (name.size() bytes);
// false when name holds any other byte, and out is then of no use.
bool FoldAsciiName(std::string_view name, char* out);
// True when FoldName(name) == folded, found without building the folded form.
bool FoldsTo(std::string_view name, std::string_view folded);
