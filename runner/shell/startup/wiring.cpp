// The composition root: every area's chunk readers, preparation steps, built-in groups and hooks are
// installed here, in the order the lower areas expect them.
#include <algorithm>
#include <vector>

#include "runner/audio/runner/runner_audio.h"
#include "runner/core/call/call.h"
#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/property/property.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/graphics/device/startup.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/window/game_window.h"
#include "runner/shell/files/game_change.h"
#include "runner/graphics/window/window_hooks.h"
#include "runner/library/buffer/buffer.h"
#include "runner/graphics/vertex/vertex_buffer.h"
#include "runner/graphics/vertex/vertex_format.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/core_hooks.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/objects/timesource/timesource.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/datafile/code_refs.h"
#include "runner/shell/datafile/compiled_table.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/input/input_builtins.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/window/main_window.h"
#include "runner/shell/json/json_builtins.h"
#include "runner/shell/startup/command_line.h"
#include "runner/shell/startup/startup.h"
#include "runner/world/builtins/game_builtins.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "runner/world/run/run_install.h"
#if __has_include("runner/shell/startup/run_wiring.h")
#include "runner/shell/startup/run_wiring.h"
#endif

namespace {

const CompiledFunctionTable* g_functions = nullptr;
std::vector<CompiledFunctionEntry> g_linkedFunctions;
CompiledLinkData g_link{};

ChunkImage Image(const GameDataChunk& chunk) {
    return ChunkImage{chunk.file.Image(), chunk.file.Size()};
}

// ---- chunk readers ------------------------------------------------------------------------

bool ReadGeneral(const GameDataChunk& chunk) {
    if (!General_LoadChunk(chunk)) return false;
    const GameDataHeader& h = g_GameData.header;
    if (!Room_LoadOrder(Image(chunk), chunk.payloadOffset, chunk.length, h.version))
        return GameData_Fail("Damaged GEN8 chunk: the room order does not fit");
    Game_SetNextInstanceId(static_cast<int32_t>(h.firstInstanceId));
    Game_SetSecondIdCounter(static_cast<int32_t>(h.secondIdCounter));
    BuiltinGameState& s = BuiltinCatalogue_State();
    s.gameId = h.gameId;
    if (h.displayName) s.displayName = h.displayName;
    if (h.projectName) s.projectName = h.projectName;
    LoadSave_SetGameFilePath(g_GameFileName.empty() ? g_GameData.fileName.c_str() : g_GameFileName.c_str());
    SaveArea_SetRoaming((h.windowFlags & kGameFlagRoamingSaveArea) != 0);
    const char* name = h.displayName && *h.displayName ? h.displayName : h.projectName;
    if (name && *name) SaveArea_SetGameName(name);
    BuiltinVar_InitWorkingDirectory(g_GameFileName.c_str());
    return true;
}

// The CODE entries are linked to the compiled functions as soon as they are read: the objects and
// scripts read after them make their code objects from the link.
bool ReadCode(const GameDataChunk& chunk) {
    if (!Code_LoadChunk(chunk)) return false;
    static const CompiledFunctionTable kEmpty{};
    if (!CompiledTable_LinkCode(g_functions ? *g_functions : kEmpty, &g_linkedFunctions)) return false;
    g_link = CompiledLinkData{};
    g_link.codeCount = static_cast<int32_t>(g_linkedFunctions.size());
    g_link.functions = g_linkedFunctions.data();
    CompiledLinkData_Init(&g_link);
    return true;
}

bool ReadObjects(const GameDataChunk& chunk) {
    return Object_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length, g_GameData.header.version);
}

bool ReadRooms(const GameDataChunk& chunk) {
    return Room_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length);
}

bool ReadScripts(const GameDataChunk& chunk) {
    return Script_LoadChunk(chunk.file.Image(), chunk.file.Size(), chunk.payloadOffset, chunk.length);
}

bool ReadTimeLines(const GameDataChunk& chunk) {
    return TimeLine_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length);
}

void BeforeWalk() {
    CompiledLinkData_Init(nullptr);
    g_linkedFunctions.clear();
    Script_Init();
    Object_CreateTable();
    Room_ResetTables();
    TimeLine_CreateTables();
}

void AfterWalk() {
    // The event lists were computed from the last game's objects.
    EventStages_ResetObjectLists();
    Script_SetGlobalInitList(g_GameData.globalInitScripts.data(),
                             static_cast<int32_t>(g_GameData.globalInitScripts.size()));
    // Compiled games name their globals as they run: the global scope takes members on demand.
    if (Variable_GlobalSlotCount() == 0) Variable_SetGlobalSlotCount(std::max(Variable_GlobalNameCount(), 1));
    // The global scope lives in the oldest generation for the whole run.
    if (!g_pGlobalObject) {
        GC_SetAllocationGeneration(4);
        auto* global = new KKObjectBase(static_cast<uint32_t>(std::max(Variable_GlobalSlotCount(), 1)));
        GC_RegisterObject(global);
        GC_SetAllocationGeneration(0);
        g_pGlobalObject = global;
    }
    GC_SetupGlobalObject(g_pGlobalObject);
}

// ---- preparation --------------------------------------------------------------------------

int ShowPrepareMessage(const char* text) {
    if (MainConsole) MainConsole->Output("%s\n", text);
    return 0;
}

// ---- built-in groups ----------------------------------------------------------------------

void RegisterFileGroup() {
    File_RegisterBuiltins();  // the ini built-ins come with it
    Json_RegisterBuiltins();
}

void RegisterMiscGroup() {
    Function_RegisterInternals();
    Input_RegisterBuiltins();
}

// ---- input events -------------------------------------------------------------------------

void InstallInputEventWorld() {
    InputEventWorld world;
    world.takeDispatchStamp = [] { return static_cast<int64_t>(Event_TakePass()); };
    world.forEachInstanceWithEvent = Event_ForEachInstanceWithEvent;
    world.instanceFlags = [](CInstance* inst) { return inst->instFlags; };
    world.eventStamp = [](CInstance* inst) { return static_cast<int64_t>(inst->creationStamp); };
    world.setEventStamp = [](CInstance* inst, int64_t stamp) {
        inst->creationStamp = static_cast<uint64_t>(stamp);
    };
    world.performEvent = Event_Perform;
    world.windowVisible = [] { return !g_MainWindow.window || OsWindow_IsVisible(g_MainWindow.window); };
    Input_SetEventWorld(world);
}

}  // namespace

void Runner_SetCompiledFunctions(const CompiledFunctionTable* table) {
    g_functions = table;
}

void Startup_InstallAll() {
    // Core.
    Call_InstallHooks();
    Object_InstallHooks();
    Property_InstallHooks();
    Exception_Install();
    BuiltinCatalogue_Install();
    BuiltinCatalogue_SetInputRegistrar(Input_RegisterBuiltinVariables);

    // Objects and world.
    Objects_InstallCoreHooks();
    Event_InstallHooks();
    World_InstallRoomHooks();
    Run_InstallHooks();
    TimeSource_CreateRoots();

    // The data file's readers.
    GameData_ResetChunkReaders();
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("GEN8"), ReadGeneral);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("CODE"), ReadCode);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("OBJT"), ReadObjects);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("ROOM"), ReadRooms);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("SCPT"), ReadScripts);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("TMLN"), ReadTimeLines);
    GR_InstallStartupHooks();
    GameDataProcessHooks process;
    process.beforeWalk = BeforeWalk;
    process.afterWalk = AfterWalk;
    GameData_SetProcessHooks(process);

    PrepareGameSteps steps;
    steps.audioInit = Audio_Init;
    steps.gamePrepare = Game_Prepare;
    steps.scriptPrepare = Script_Prepare;
    steps.timeLinePrepare = TimeLine_Prepare;
    steps.objectPrepare = Object_Prepare;
    steps.roomPrepare = Room_Prepare;
    steps.showMessage = ShowPrepareMessage;
    GameData_SetPrepareSteps(steps);

    // Built-in groups with something registered today; the others print their label only.
    Function_SetGroupRegistrar(FunctionGroup::Game, Game_RegisterBuiltins);
    Function_SetGroupRegistrar(FunctionGroup::Graphic, Window_RegisterBuiltins);
    Function_SetGroupRegistrar(FunctionGroup::File, RegisterFileGroup);
    Function_SetGroupRegistrar(FunctionGroup::Misc, RegisterMiscGroup);
    Function_SetGroupRegistrar(FunctionGroup::Buffers, VertexBuffer_RegisterBuiltins);
    Function_SetGroupRegistrar(FunctionGroup::Shaders, VertexFormat_RegisterBuiltins);
    File_ConnectReaders();
    VertexBuffer_SetBinaryBufferLookup(BufferManager_GetBytes);
    // A game change hands the window's place to the next runner and lets go of sound, buffers and
    // the device before that runner takes over.
    g_GameChangeHooks.recordWindowState = [](SharedRunnerBlock*) { Window_SavePlacement(); };
    g_GameChangeHooks.leaveFullscreen = [] { GR_Window_SetFullscreen(false); };
    g_GameChangeHooks.shutdownRunner = [] {
        Audio_Shutdown();
        BufferManager_FreeAll();
        GR_Shutdown();
    };
    MainWindowHooks windowHooks;
    GR_FillMainWindowHooks(&windowHooks);
    Window_SetHooks(windowHooks);
    InstallInputEventWorld();

    // The run's hooks, then the frame driver's table merged from its owners.
    Startup_WireRun();
    if (!g_RunHooks.inputUpdate) g_RunHooks.inputUpdate = IO_Update;
    if (!g_RunHooks.clearInput) g_RunHooks.clearInput = IO_ClearState;
    if (!g_RunHooks.prepareObjectLists) g_RunHooks.prepareObjectLists = EventStages_ResetObjectLists;
    if (!g_RunHooks.stopAudio) g_RunHooks.stopAudio = Audio_StopAll;
    if (!g_RunHooks.audioSyncUpkeep) g_RunHooks.audioSyncUpkeep = Audio_SyncGroupUpkeep;
    if (!g_RunHooks.collectGarbage) g_RunHooks.collectGarbage = [] { GC_Collect(-1); };
    FrameDriverHooks frame;
    frame.frameStart = Nursery_Reset;
    frame.audioUpdate = Audio_Update;
    // Spare time before a frame (and before the vertical-blank wait) frees recycled objects.
    frame.trimFreeLists = KKObjectBase_TrimRecycled;
    GR_Pacer.idleWork = Run_TrimFreeLists;
    GR_FillFrameDriverHooks(&frame);
    Run_FillFrameDriverHooks(&frame);
    FrameDriver_SetHooks(frame);
}
