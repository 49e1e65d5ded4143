// The profiler: built-in calls, runs of code objects and named stretches of the runner are timed as
// sections that nest into a call tree. It writes a text report to a file every interval and at game
// end ("-profiledump"), and hands the debugger link a packed summary of the tree on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/code/profile_sections.h"

// The profiler's own time of the previous profiled frame; the frame driver takes it out of its wait.
extern int64_t g_profiler_last_overhead;

struct ProfileNode {
    uint32_t idWord;  // group in the top 4 bits, id in the low 28
    uint64_t calls;
    uint64_t total;  // microseconds, the profiler's own time taken out
    int32_t firstChild;
    int32_t nextSibling;
};

struct ProfileStackEntry {
    int32_t group;
    int32_t id;
    int32_t node;
    int64_t start;
};

// One line of the report: a section's calls and time summed over every place in the tree.
struct ProfileEntry {
    uint32_t idWord;
    uint64_t calls;
    uint64_t total;
};

class Profiler {
  public:
    // name: the dump file (null: no file); interval in seconds (0 or less: only the final dump).
    static void Init(const char* name, int32_t interval);
    static void FrameStart();
    static void FrameEnd();
    static void BeginStep();
    static void EndStep();
    static void BeginSection(int32_t group, int32_t id);
    static void EndSection();
    static void SetEnabled(bool on);
    // The microseconds room drawing spent popping the application surface while profiling.
    static void AddSurfacePopTime(int64_t microseconds);
    static int64_t SurfacePopTime();
    static void SetPaused(bool on);
    // The profile block of the debugger's status answer; resets the counters it reports.
    static void WriteToBuffer(std::vector<uint8_t>* out);
    static void Dump();
    static void FinalDump();
    static void Shutdown();

    // What the report's first line names, and where the names of code objects come from.
    static void SetGameName(const char* name);
    static bool Initialised();
    static bool InFrame();
    static const std::string& DumpFileName();
    static const std::vector<ProfileNode>& Nodes();
    static int32_t FrameCount();
    // The tree's entries merged by section and sorted by time, larger first (what the report lists).
    static std::vector<ProfileEntry> MergedEntries();
    // A report line's name for an id word.
    static std::string EntryName(uint32_t idWord);
};

// The section names of group 6, by number.
const char* Profiler_RunnerSectionName(int32_t id);
// The operating system's name the report prints for an operating-system code.
const char* Profiler_OsName(int32_t code);
