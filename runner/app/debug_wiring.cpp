#include "runner/app/debug_wiring.h"

#include "runner/app/command_line.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/error/console.h"
#include "runner/debug/bytecode_listing.h"
#include "runner/debug/profiler.h"
#include "runner/debug/source_lines.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/frame/frame_driver.h"

namespace {

void (*g_frameStartBefore)() = nullptr;

// The profiler's frame step follows the frame's own first step.
void FrameStartWithProfiler() {
    if (g_frameStartBefore) g_frameStartBefore();
    Profiler::FrameStart();
}

}  // namespace

void Startup_WireDebug(FrameDriverHooks* frame) {
    g_ProfilerSections.begin = Profiler::BeginSection;
    g_ProfilerSections.end = Profiler::EndSection;
    g_ProfilerSections.beginStep = Profiler::BeginStep;
    g_ProfilerSections.endStep = Profiler::EndStep;
    if (frame->frameStart != FrameStartWithProfiler) g_frameStartBefore = frame->frameStart;
    frame->frameStart = FrameStartWithProfiler;
    frame->endProfilerFrame = Profiler::FrameEnd;
    VM_SourceLineHook = DebugInfo_LineAt;
    VM_ListCodeHook = [](const char* label, const VMBuffer* buffer) { VM_ListCode(label, buffer, DebugConsole); };
}

void Startup_DebugRunStart() {
    if (g_GameData.header.releaseFlag != 0 || Profiler::Initialised()) return;
    Profiler::SetGameName(g_GameFileName.c_str());
    const std::string& file = g_CommandLine.profileDumpFile;
    Profiler::Init(file.empty() ? nullptr : file.c_str(), file.empty() ? 0 : g_CommandLine.profileDumpCount);
}

void Startup_DebugGameEnd() {
    Profiler::FinalDump();
}

void Startup_DebugShutdown() {
    Profiler::Shutdown();
}
