#include "runner/debug/profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/function/function.h"
#include "runner/debug/packet_buffer.h"
#include "runner/shell/files/folders.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/support/support.h"
#include "runner/shell/support/timing.h"

int64_t g_profiler_last_overhead = 0;

namespace {

const char* const kRunnerSectionNames[kProfileRunnerSectionCount] = {
    "HandleCollision",  "Collision_Instance", "Compute_BoundingBox",
    "PreciseCollision", "HandleStep",         "HandleInstanceMovement",
    "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm",
    "HandleMouse",      "HandleOther",        "ParticleSystem_UpdateAll",
    "DrawRoom",         "DrawTheRoom",        "GraphicsFlush",
    "SpriteDraw",       "SpriteDrawSimple",   "SoundTick",
    "ProcessMessages",  "Mainloop_Process",   "RoomSpeedSync",
    "DoAStep",          "RoundTrip",          "ProfileCode",
    "TickDebugger",     "Start_Frame",        "End_Frame",
};

const char* const kOsNames[] = {"Win32",  "MacOSX",         "PSP",  "iOS",   "Android", "Symbian", "Linux",
                                "WindowsPhone", "Tizen",    "Windows8Native", "WiiU", "3DS",   "PSVita",
                                "BB10",   "PS4",            "XboxOne", "PS3",  "Xbox360", "Windows UWP"};

// The runner reports operating-system code 0 (os_type).
constexpr int32_t kRunnerOsType = 0;

struct ProfilerState {
    int64_t overhead = 0;
    std::vector<ProfileStackEntry> stack;
    std::vector<ProfileNode> nodes;
    bool initialised = false;
    bool enableRequested = false;
    bool paused = false;
    bool inFrame = false;
    bool dumpToFile = false;
    std::string fileName;
    int64_t lastDumpTime = 0;
    std::vector<std::string> codeNames;
    bool codeNamesBuilt = false;
    int32_t interval = 0;
    int32_t frameCount = 0;
    int64_t frameStart = 0;
    int64_t totalFrameTime = 0;
    int64_t totalFramePeriod = 0;
    int64_t stepStart = 0;
    int64_t totalStepTime = 0;
    int64_t lastStepTime = 0;
    int32_t currentNode = 0;
    std::string gameName;
    int64_t surfacePopTime = 0;
};
ProfilerState g_state;

uint32_t IdWord(int32_t group, int32_t id) {
    return static_cast<uint32_t>(group) << 28 | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
}

void ResetTree() {
    g_state.stack.clear();
    g_state.nodes.clear();
    g_state.nodes.reserve(128);
    g_state.nodes.push_back(ProfileNode{0, 0, 0, -1, -1});
    g_state.currentNode = 0;
}

int32_t FindOrAddNode(int32_t group, int32_t id) {
    const uint32_t word = IdWord(group, id);
    auto& nodes = g_state.nodes;
    int32_t last = -1;
    for (int32_t n = nodes[g_state.currentNode].firstChild; n >= 0; n = nodes[n].nextSibling) {
        if (nodes[n].idWord == word) return n;
        last = n;
    }
    const auto index = static_cast<int32_t>(nodes.size());
    nodes.push_back(ProfileNode{word, 0, 0, -1, -1});
    if (last < 0)
        nodes[g_state.currentNode].firstChild = index;
    else
        nodes[last].nextSibling = index;
    return index;
}

void PushSection(int32_t group, int32_t id, int64_t clock) {
    const int32_t n = FindOrAddNode(group, id);
    g_state.currentNode = n;
    g_state.stack.push_back(ProfileStackEntry{group, id, n, clock - g_state.overhead});
}

void PopSection(int64_t clock) {
    if (g_state.stack.empty()) return;  // the frame start emptied the stack under an open section
    const ProfileStackEntry entry = g_state.stack.back();
    g_state.stack.pop_back();
    if (entry.node >= 0 && entry.node < static_cast<int32_t>(g_state.nodes.size())) {
        ProfileNode& node = g_state.nodes[entry.node];
        node.calls += 1;
        node.total += static_cast<uint32_t>(clock - g_state.overhead - entry.start);
    }
    g_state.currentNode = g_state.stack.empty() ? 0 : g_state.stack.back().node;
}

void BuildCodeNames() {
    g_state.codeNames.assign(static_cast<size_t>(std::max(g_CodeCount, 0)), std::string());
    for (CCode* code = g_FirstCode; code; code = code->next) {
        if (code->codeIndex >= 0 && code->codeIndex < static_cast<int32_t>(g_state.codeNames.size()) && code->name)
            g_state.codeNames[static_cast<size_t>(code->codeIndex)] = code->name;
    }
    g_state.codeNamesBuilt = true;
}

void PrintLine(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintLine(FILE* file, const char* format, ...) {
    char line[1023];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fputs(line, file);
    std::fputs("\n", file);
}

// A per-frame figure; a report before any profiled frame shows zeros rather than dividing by zero.
double PerFrame(double value, int32_t frames) {
    return frames > 0 ? value / frames : 0.0;
}

}  // namespace

const char* Profiler_RunnerSectionName(int32_t id) {
    return id >= 0 && id < kProfileRunnerSectionCount ? kRunnerSectionNames[id] : nullptr;
}

const char* Profiler_OsName(int32_t code) {
    return code >= 0 && code <= 18 ? kOsNames[code] : "?";
}

void Profiler::Init(const char* name, int32_t interval) {
    const std::string game = g_state.gameName;
    g_state = ProfilerState();
    g_state.gameName = game;
    g_state.initialised = true;
    g_state.dumpToFile = name != nullptr;
    g_state.interval = interval;
    g_state.stack.reserve(10);
    g_profiler_active = false;
    ResetTree();
    if (name) {
        g_state.enableRequested = true;
        if (String_DirectoryPart(name, false).empty()) {
            char resolved[1024] = {};
            LoadSave_ResolveSavePath(resolved, sizeof(resolved), name);
            g_state.fileName = resolved;
            // The save area may not exist yet when nothing has been saved.
            const std::string folder = String_DirectoryPart(resolved, false);
            if (!folder.empty() && !Directory_Exists(folder.c_str())) Directory_Create(folder.c_str());
        } else {
            g_state.fileName = name;
        }
    }
}

void Profiler::FrameStart() {
    if (!g_state.initialised || !g_state.enableRequested || g_state.paused) {
        g_profiler_active = false;
        g_state.frameStart = 0;
        return;
    }
    g_profiler_active = true;
    g_state.inFrame = true;
    g_profiler_last_overhead = g_state.overhead;
    g_state.stack.clear();
    g_state.overhead = 0;
    g_state.currentNode = 0;
    const int64_t t = Timing_GetMicroseconds();
    if (g_state.frameStart != 0) g_state.totalFramePeriod += t - g_state.frameStart;
    g_state.frameStart = t;
}

void Profiler::BeginSection(int32_t group, int32_t id) {
    if (!g_state.initialised) return;
    const int64_t c = Timing_GetMicroseconds();
    PushSection(group, id, c);
    g_state.overhead += Timing_GetMicroseconds() - c;
}

void Profiler::EndSection() {
    if (!g_state.initialised) return;
    PopSection(Timing_GetMicroseconds());
}

void Profiler::BeginStep() {
    if (!g_state.initialised) return;
    const int64_t c = Timing_GetMicroseconds();
    g_state.stepStart = c - g_state.overhead;
    g_state.lastStepTime = 0;
    PushSection(PROFILE_RUNNER, PROFILE_DO_A_STEP, c);
    g_state.overhead += Timing_GetMicroseconds() - c;
}

void Profiler::EndStep() {
    if (!g_state.initialised) return;
    PopSection(Timing_GetMicroseconds());
    const int64_t e = Timing_GetMicroseconds() - (g_state.overhead + g_state.stepStart);
    g_state.totalStepTime += e;
    g_state.lastStepTime = e;
}

void Profiler::FrameEnd() {
    g_state.inFrame = false;
    if (!g_profiler_active) return;
    g_state.frameCount += 1;
    const int64_t t = Timing_GetMicroseconds();
    g_state.totalFrameTime += t - g_state.overhead - g_state.frameStart;
    if (g_state.dumpToFile && g_state.interval > 0) {
        if (g_state.lastDumpTime == 0) {
            g_state.lastDumpTime = t;
        } else if (t - g_state.lastDumpTime > int64_t{g_state.interval} * 1000000) {
            // Formed in 64 bits: intervals past 2147 seconds neither wrap nor turn negative.
            Dump();
            g_state.lastDumpTime = t;
        }
    }
}

void Profiler::AddSurfacePopTime(int64_t microseconds) {
    g_state.surfacePopTime += microseconds;
}

int64_t Profiler::SurfacePopTime() {
    return g_state.surfacePopTime;
}

void Profiler::SetEnabled(bool on) {
    g_state.enableRequested = on;
    if (!on) g_profiler_active = false;
}

void Profiler::SetPaused(bool on) {
    g_state.paused = on;
    if (on) g_profiler_active = false;
}

void Profiler::WriteToBuffer(std::vector<uint8_t>* out) {
    PacketWriter w;
    if (g_state.inFrame || g_state.frameCount == 0) {
        w.WriteS32(0);
    } else {
        w.WriteS32(g_state.frameCount);
        w.WriteF32(static_cast<float>(g_state.totalFrameTime) / 1000.0f);
        w.WriteF32(static_cast<float>(g_state.totalStepTime) / 1000.0f);
        w.WriteF32(static_cast<float>(g_state.totalFramePeriod) / 1000.0f);
        const auto count = static_cast<int32_t>(g_state.nodes.size());
        w.WriteS32(count);
        if (count >= 2) {
            for (const ProfileNode& n : g_state.nodes) {
                const uint32_t group = n.idWord >> 28, id = n.idWord & 0x0FFFFFFFu;
                w.WriteU32(group * 100000u + id);
                w.WriteU32(static_cast<uint32_t>(n.calls));
                w.WriteU32(static_cast<uint32_t>(n.total));
                w.WriteS32(n.firstChild);
                w.WriteS32(n.nextSibling);
            }
        }
        w.WriteU32(0);
        g_state.frameCount = 0;
        g_state.totalFrameTime = g_state.totalStepTime = g_state.totalFramePeriod = 0;
        ResetTree();
    }
    out->insert(out->end(), w.Bytes().begin(), w.Bytes().end());
}

std::vector<ProfileEntry> Profiler::MergedEntries() {
    std::vector<ProfileEntry> list;
    for (size_t i = 1; i < g_state.nodes.size(); ++i) {
        const ProfileNode& n = g_state.nodes[i];
        auto found = std::find_if(list.begin(), list.end(), [&](const ProfileEntry& e) { return e.idWord == n.idWord; });
        if (found != list.end()) {
            found->calls += n.calls;
            found->total += n.total;
        } else {
            list.push_back(ProfileEntry{n.idWord, n.calls, n.total});
        }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const ProfileEntry& a, const ProfileEntry& b) { return a.total > b.total; });
    return list;
}

std::string Profiler::EntryName(uint32_t idWord) {
    const int32_t group = static_cast<int32_t>(idWord >> 28);
    const int32_t id = static_cast<int32_t>(idWord & 0x0FFFFFFFu);
    if (group == PROFILE_RUNNER) {
        char text[256];
        const char* name = Profiler_RunnerSectionName(id);
        std::snprintf(text, sizeof(text), "[%s]", name ? name : "?");
        return text;
    }
    if (group == PROFILE_CODE) {
        if (id < static_cast<int32_t>(g_state.codeNames.size()) && !g_state.codeNames[static_cast<size_t>(id)].empty())
            return g_state.codeNames[static_cast<size_t>(id)];
        return "<?>";
    }
    if (group == PROFILE_BUILTIN && id < Function_Count()) {
        const FunctionEntry* entry = Function_EntryAt(id);
        if (entry && entry->name) return entry->name;
    }
    return "<?>";
}

void Profiler::Dump() {
    FILE* file = File_FOpenUtf8(g_state.fileName.c_str(), "w");
    if (DebugConsole) DebugConsole->Output("Dumping profile data to %s\n", g_state.fileName.c_str());
    if (!file) {
        if (DebugConsole) DebugConsole->Output("...FAILED to open file\n");
        return;
    }
    if (!g_state.codeNamesBuilt) BuildCodeNames();
    const std::vector<ProfileEntry> entries = MergedEntries();
    const int32_t frames = g_state.frameCount;
    PrintLine(file, "%s (%s)\n", g_state.gameName.c_str(), Profiler_OsName(kRunnerOsType));
    PrintLine(file, "%-30s %d", "Frame Count:", frames);
    PrintLine(file, "%-30s %d", "Frame total ms:", static_cast<int32_t>(static_cast<float>(g_state.totalFrameTime) / 1000.0f));
    PrintLine(file, "%-30s %.2f", "Average frame time(ms):",
              static_cast<double>(static_cast<float>(PerFrame(static_cast<float>(g_state.totalFrameTime) / 1000.0f, frames))));
    PrintLine(file, "%-30s %.2f", "Average step time(ms):",
              static_cast<double>(static_cast<float>(PerFrame(static_cast<float>(g_state.totalStepTime) / 1000.0f, frames))));
    PrintLine(file, "%s", "");
    PrintLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    const double milli = static_cast<double>(0.001f);
    for (const ProfileEntry& e : entries) {
        const auto total = static_cast<double>(e.total);
        const float perFrame = static_cast<float>(PerFrame(total, frames) * milli);
        const float perCall = static_cast<float>(e.calls ? total / static_cast<double>(e.calls) * milli : 0.0);
        const float callsPerFrame = static_cast<float>(PerFrame(static_cast<double>(e.calls), frames));
        PrintLine(file, "%-50s %-12.3f %-12.3f %.3f", EntryName(e.idWord).c_str(), static_cast<double>(perFrame),
                  static_cast<double>(perCall), static_cast<double>(callsPerFrame));
    }
    std::fclose(file);
}

void Profiler::FinalDump() {
    if (g_state.initialised && g_state.dumpToFile && !g_state.fileName.empty()) Dump();
}

void Profiler::Shutdown() {
    if (!g_state.initialised) return;
    g_state.initialised = false;
    g_state.enableRequested = false;
    g_profiler_active = false;
    g_state.stack.clear();
    g_state.nodes.clear();
    g_state.codeNames.clear();
    g_state.codeNamesBuilt = false;
    g_state.fileName.clear();
}

void Profiler::SetGameName(const char* name) {
    g_state.gameName = name ? name : "";
}
bool Profiler::Initialised() {
    return g_state.initialised;
}
bool Profiler::InFrame() {
    return g_state.inFrame;
}
const std::string& Profiler::DumpFileName() {
    return g_state.fileName;
}
const std::vector<ProfileNode>& Profiler::Nodes() {
    return g_state.nodes;
}
int32_t Profiler::FrameCount() {
    return g_state.frameCount;
}
