#pragma once
#include <string>
#include <string_view>

// Crash handler: when the process crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) a small text dump is written into the working directory and its
// file name is handed to the application's crash callback; then the process
// ends by the signal's default action.
//
// The signal handler itself only records and hands over, using
// async-signal-safe calls only (open/write/close, backtrace, sendmsg, read).
// The callback never runs inside the handler: SInstallDumpFilter forks a
// reporter process that waits on a socket; after a crash the handler sends it
// the dump's file name together with the crashed process's working directory
// and waits until the reporter has finished. The reporter runs the callback in
// that working directory and exits; it also exits quietly when the program
// ends without a crash. Because the reporter is a copy of the program made at
// installation, install the filter early, before other threads start.
//
// Alternate signal stack: SInstallDumpFilter gives the calling thread one, so
// a stack overflow there still produces a dump. Every other thread that the
// program starts should call InstallCrashAltStack() first thing in its body
// (the stack is released when the thread ends); a thread without one still
// gets dumps for every crash except a stack overflow.

// The crash callback; receives the dump file name (relative to its working
// directory, which is the crashed process's).
using SCrashCallbackFunc = void (*)(const char* pszDumpFile);

// 0 for a null name. Otherwise keeps the name (reduced to a plain name by
// ReduceDumpName, at most 235 characters), starts the reporter when a callback
// is given (a null callback writes dumps only), installs the handler for the
// crash signals and returns 1. Calling it again replaces the name and, when
// the callback differs, the reporter. Returns 0 when the handler cannot be
// installed.
int SInstallDumpFilter(const char* pszName, SCrashCallbackFunc pfnCallback);

// Keeps the handler in force: puts it back for every crash signal whose
// handler other code has replaced since. Harmless to call at any time.
void SKeepDumpFilter();

// 1 when a debugger (any tracer) is attached to the process, 0 otherwise.
// Checked afresh at every call.
int SIsDebuggerAttached();

// Gives the calling thread an alternate signal stack for the crash handler
// (kept when it already has one of at least the same size). Returns false
// when none could be set up.
bool InstallCrashAltStack();

// The name with every byte outside [A-Za-z0-9_-] replaced by '_', so that it
// can only name a file in the working directory, cut to 235 characters so
// that the dump's file name stays within the 255 bytes of a file name.
std::string ReduceDumpName(std::string_view name);

// The dump's file name for the installed name and a crash at `address`:
// name + the address as 16 upper-case hexadecimal digits + ".dmp".
std::string DumpFileName(std::string_view name, unsigned long long address);
