// The terminal calculator's side of Windows: which standard streams are a
// console, UTF-8 text into and out of a console, the command line in UTF-8,
// and the console's control events, which end the run as the terminating
// signals do on Linux (cli/main.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Whether the C library descriptor fd is a console.  The NUL device, a
// character device that _isatty counts, is not.
bool IsConsole(int fd);

// Standard input, output and error in binary mode: the bytes written are
// the bytes given (no CR before each LF), and input is read as it is.
void UseBinaryStandardStreams();

// The arguments of the command line in UTF-8, argv[0] first (the C
// library's argv is in the ANSI code page, which loses characters).
std::vector<std::string> GetUtf8Arguments();

// UTF-8 (invalid bytes become U+FFFD) to UTF-16 and back (an unpaired
// surrogate becomes U+FFFD).
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// Writes UTF-8 text to the console behind fd as Unicode text.  A character
// cut at the end of text is kept back for the next call on the same fd.
// False when the console refused it.
bool WriteConsoleUtf8(int fd, std::string_view text);

// The errno of a failed write to a file or pipe as Linux gives it: the C
// runtime reports a pipe whose reader went away (ERROR_NO_DATA) as EINVAL,
// where Linux says EPIPE.
int WriteErrorNumber(int nErrno);

// Ctrl+C, Ctrl+Break, the console window closed, the user logging off and
// the system shutting down store a non-zero code in *pnStop, and a read of
// standard input through ReadInputUntilStopped returns at once.  The run
// then ends the normal way, saving the variables, and calls
// EndAfterConsoleEvent.  For the last three Windows ends the process when the
// handler returns, so the handler waits for that.
void CatchConsoleEvents(std::atomic<int>* pnStop);

// While a reader of typed lines sets onEvent (non-null), every event is
// told to it on the handler's thread: Ctrl+C and Ctrl+Break with bEndsRun
// false, to discard the line being typed instead of ending the run; the
// others with bEndsRun true, after *pnStop is set, to end the console read.
void TakeConsoleInterrupts(void (*onEvent)(unsigned long event, bool bEndsRun));

// read() of standard input that returns -1 with errno EINTR once a console
// event has come.  A pipe is read on a thread of its own, whose wait the
// event does not need to end.
long ReadInputUntilStopped(int fd, char* buffer, std::size_t size);

// Ends the process as Windows ends a console program on a control event,
// with STATUS_CONTROL_C_EXIT, now that everything is saved.
[[noreturn]] void EndAfterConsoleEvent();
