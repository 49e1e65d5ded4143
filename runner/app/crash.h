// Crash handling: in place of a memory dump the runner writes a text report (the signal, the native
// backtrace and the script stack) under a fresh UUID name with the extension ".dmp", where the dump
// would have gone, and ends with exit code 1.
#pragma once

#include <csignal>
#include <string>

// What -minidump / -fullminidump / -headless / -minidumpdir set.
struct CrashOptions {
    bool enabled = false;
    bool full = false;
    std::string folder;  // empty: the save area
};
extern CrashOptions g_CrashOptions;

// The signal a crash report describes (null info: called without a crash).
struct CrashInfo {
    int signal = 0;
    const void* address = nullptr;
};

// Installs Crash_Filter for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, after Crash_Prepare.
void Crash_Install();
// Works out the report's folder, UUID and path now, so that the handler itself only writes: call it
// again once the save area is known.
void Crash_Prepare();
// Puts the default handling back (tests).
void Crash_Uninstall();

// The signal handler: prints the script stack, writes the report when dumps are asked for, then
// ends the process with the fatal message and exit code 1. Never returns. It only uses
// async-signal-safe calls (write, open, mkdir, backtrace once warmed up): no allocation, no stdio.
[[noreturn]] void Crash_Filter(int signal, siginfo_t* info, void* context);
// Writes the report for a crash (or, with null, for the current state) under a fresh name; not for
// signal handlers. Answers the file's path, or "" when it could not be written.
std::string Crash_WriteMinidump(const CrashInfo* info);
// The run time's fatal-error hook: "Error type %d at %s line %d in %s", exit code 1.
[[noreturn]] void Crash_FatalHook(int kind, const char* file, int line, const char* text);

// A fresh random UUID as text ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx").
std::string Crash_MakeUuid();
