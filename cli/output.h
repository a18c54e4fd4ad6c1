// The results' stream of the terminal calculator and its write errors.  The
// first write that fails (a reader that went away, a full disk, a closed
// descriptor) is remembered with its errno: the run then stops reading as at
// the end of the input, saves the variables, says why on stderr and exits 1.
// SIGPIPE is ignored for the whole process, so that a broken pipe is such an
// error and does not kill the calculator before it saves.
#pragma once

#include <cstdio>
#include <string_view>

// Writes text to out; false, with the error remembered, when it failed now
// or before.
bool WriteOutput(std::FILE* out, std::string_view text);
// Flushes out (stdout by default); false, with the error remembered, when
// it failed now or before.
bool FlushOutput(std::FILE* out = stdout);
// The errno of the first failed write; 0 while none failed.
int GetOutputError();
// Writes a message to stderr; a failure there is not remembered (there is
// no place left to report it).
void WriteMessage(std::string_view text);
