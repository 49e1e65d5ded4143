// The data file as the runner reads it: the chunk readers of the areas whose tables the app links,
// the walk's checks before and after the chunks, and the preparation steps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "runner/audio/builtins/audio_builtins.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/debug/overlay/refs.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/code/code.h"
#include "runner/core/exception/exception.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/script/script.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/graphics/device/startup.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/shader/shader.h"
#include "runner/library/highscore/highscore.h"
#include "runner/library/resource/tags.h"
#include "runner/sequences/animcurve.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/vertex/vertex_buffer.h"
#include "runner/library/buffer/buffer.h"
#include "runner/net/wallpaper/wallpaper_link.h"
#include "runner/net/rollback/session.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/library/resource/language.h"
#include "runner/library/ds/ds_core.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/shell/datafile/code_refs.h"
#include "runner/shell/datafile/compiled_table.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/support/file_write.h"
#include "runner/shell/input/gesture.h"
#include "runner/app/camera_wiring.h"
#include "runner/app/command_line.h"
#include "runner/app/entry.h"
#include "runner/app/startup.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/world/collision/trees.h"
#include "runner/sequences/sequence.h"
#include "runner/world/flex/flex_node.h"
#include "runner/world/path/path.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "runner/app/particle_wiring.h"
#include "runner/sprites/particles/particle.h"
#include "runner/app/texture_wiring.h"
#include "runner/app/wiring_parts.h"

namespace {

const CompiledFunctionTable* g_functions = nullptr;
std::vector<CompiledFunctionEntry> g_linkedFunctions;
std::vector<CompiledNameEntry> g_scriptNames;
CompiledLinkData g_link{};

ByteView Image(const GameDataChunk& chunk) {
    return ByteView{chunk.file.Image(), chunk.file.Size()};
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
    // The chunk's first word: the release byte (bit 0 clear in a debug build), then the version.
    s.generalFlags = uint32_t{h.releaseFlag} | uint32_t{h.version} << 8;
    if (h.displayName) s.displayName = h.displayName;
    if (h.projectName) s.projectName = h.projectName;
    LoadSave_SetGameFilePath(g_GameFileName.empty() ? g_GameData.fileName.c_str() : g_GameFileName.c_str());
    Startup_HoldSaveArea();
    BuiltinVar_InitWorkingDirectory(g_GameFileName.c_str());
    return true;
}

// The CODE entries are linked to the compiled functions as soon as they are read: the objects and
// scripts read after them make their code objects from the link.
bool ReadCode(const GameDataChunk& chunk) {
    if (!Code_LoadChunk(chunk)) return false;
    static const CompiledFunctionTable kEmpty{};
    if (!CompiledTable_LinkCode(g_functions ? *g_functions : kEmpty, &g_linkedFunctions, &g_scriptNames))
        return false;
    g_link.codeCount = static_cast<int32_t>(g_linkedFunctions.size());
    g_link.functions = g_linkedFunctions.data();
    CompiledLinkData_Init(&g_link);
    return true;
}

bool ReadObjects(const GameDataChunk& chunk) {
    return Object_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length, g_GameData.header.version);
}

bool ReadRooms(const GameDataChunk& chunk) {
    // Room records carry their physics settings from format 6 on.
    g_RoomDataFormatVersion = g_GameData.header.version;
    return Room_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length);
}

bool ReadScripts(const GameDataChunk& chunk) {
    return Script_LoadChunk(chunk.file.Image(), chunk.file.Size(), chunk.payloadOffset, chunk.length);
}

bool ReadSequences(const GameDataChunk& chunk) {
    std::string why;
    if (Sequence_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length, &why)) return true;
    return GameData_Fail("SEQN chunk is damaged: %s", why.c_str());
}

bool ReadTimeLines(const GameDataChunk& chunk) {
    return TimeLine_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length);
}

bool ReadPaths(const GameDataChunk& chunk) {
    return Path_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length);
}

bool ReadSprites(const GameDataChunk& chunk) {
    std::string why;
    if (Sprite_LoadChunk(chunk.file, chunk.payloadOffset, chunk.length, &why)) return true;
    return GameData_Fail("%s", why.c_str());
}

void BeforeWalk() {
    Startup_ResetCameras();
    GR_ForgetFileEntries();
    g_linkedFunctions.clear();
    g_scriptNames.clear();
    // The names the compiled code uses are known before the walk: the loader binds the variables
    // before the chunks and the functions after them.
    g_link = CompiledLinkData{};
    if (g_functions && g_functions->HasNames()) {
        g_link.variableCount = g_functions->globalCount;
        g_link.variableCount2 = g_functions->instanceCount;
        g_link.variableNames = g_functions->variableNames;
        g_link.functionNames = g_functions->functionNames;
        CompiledLinkData_Init(&g_link);
    } else {
        CompiledLinkData_Init(nullptr);
    }
    Script_Init();
    Particles_BeforeLoad();
    // The embedded images of an earlier load point into its data, which is gone.
    EmbeddedImage_Clear();
    Sprite_InitTable();
    Object_CreateTable();
    Room_ResetTables();
    TimeLine_CreateTables();
    Font_Init();
    Sequence_Clear();
    Path_ResetTable();
    Language_Clear();
    Tags_Reset();
    AnimCurve_FreeAll();
    Texture_ForgetGameData();
}

// A file cut short at a chunk boundary (its length fixed) loads as a game of nothing: no rooms, or
// rooms of nothing, or objects with nothing to show. A chunk that a loaded one refers to must be
// there; the load ends naming it. Files without the referring chunk (small test games) need none.
std::string NameOr(const char* name, int32_t index) {
    return name && *name ? std::string(name) : std::to_string(index);
}

bool CheckReferences() {
    size_t at = 0;
    uint32_t length = 0;
    // The line names the chunk a loaded one needs, and the game's other main chunks missing too. The
    // checks go in the file's order, so a cut file is named by the first chunk it lost.
    auto missing = [&](const char* id, const std::string& why) {
        std::vector<const char*> others;
        for (const char* other : {"ROOM", "TXTR", "OBJT", "FONT", "SCPT", "SPRT"})
            if (std::strcmp(other, id) != 0 && !GameData_FindChunk(other, &at, &length))
                others.push_back(other);
        std::string also;
        for (size_t i = 0; i < others.size(); ++i)
            also += std::string(i == 0 ? "" : i + 1 == others.size() ? " or " : ", ") + others[i];
        if (!also.empty()) also = "; it has no " + also + " chunk either";
        return GameData_Fail("The game data file has no %s chunk, which %s%s (is the file cut short?)", id,
                             why.c_str(), also.c_str());
    };
    if (!Room_Order().empty() && !GameData_FindChunk("ROOM", &at, &length))
        return missing("ROOM", "its room order names");
    uint32_t entries = 0;
    if (GameData_FindChunk("TPAG", &at, &length) && GameData_View().U32(at, &entries) && entries > 0 &&
        !GameData_FindChunk("TXTR", &at, &length))
        return missing("TXTR", "the texture entries of its TPAG chunk lie on");
    if (!GameData_FindChunk("OBJT", &at, &length))
        for (int32_t i = 0; i < Room_GetCount(); ++i)
            if (const CRoom* room = Room_Get(i); room && room->InstanceRecordCount() > 0)
                return missing("OBJT",
                               std::string("the instances of room ") + NameOr(Room_GetName(i), i) + " name");
    if (!GameData_FindChunk("SPRT", &at, &length)) {
        std::vector<int> objects;
        Object_CollectIds(objects);
        for (int id : objects)
            if (const CObject* o = Object_Get(id); o && (o->spriteIndex >= 0 || o->maskIndex >= 0))
                return missing(
                    "SPRT", std::string("object ") + NameOr(Object_GetName(id), id) + " names a sprite of");
    }
    return true;
}

void AfterWalk() {
    HighScore_Load();
    // A data file whose header names a last instance id below its rooms' own would give new
    // instances the ids of placed ones: new ids start after every id the rooms place.
    for (int32_t i = 0; i < Room_GetCount(); ++i)
        if (const CRoom* room = Room_Get(i))
            for (int32_t k = 0; k < room->InstanceRecordCount(); ++k)
                g_NextInstanceIdFromData = std::max(g_NextInstanceIdFromData, room->InstanceRecord(k)->id);
    // The event lists were computed from the last game's objects.
    EventStages_ResetObjectLists();
    Particle_BindShapeImages();
    Gesture_ResetObjectCount();
    Script_SetGlobalInitList(g_GameData.globalInitScripts.data(),
                             static_cast<int32_t>(g_GameData.globalInitScripts.size()));
    // Compiled games name their globals as they run: the global scope takes members on demand.
    if (Variable_GlobalSlotCount() == 0) Variable_SetGlobalSlotCount(std::max(Variable_GlobalNameCount(), 1));
    // The global scope lives in the oldest generation for the whole run, as all the walk makes.
    if (!g_GlobalObject) {
        auto* global = new KKObjectBase(static_cast<uint32_t>(std::max(Variable_GlobalSlotCount(), 1)));
        GC_RegisterObject(global);
        g_GlobalObject = global;
    }
    GC_SetupGlobalObject(g_GlobalObject);
    Sequence_AddRoots();
    Font_InitSdfShaders();
}

}  // namespace

void Runner_SetCompiledFunctions(const CompiledFunctionTable* table) {
    g_functions = table;
}

void Startup_HoldSaveArea() {
    const GameDataHeader& h = g_GameData.header;
    SaveArea_SetRoaming((h.windowFlags & kGameFlagRoamingSaveArea) != 0);
    const char* name = h.displayName && *h.displayName ? h.displayName : h.projectName;
    if (name && *name) SaveArea_SetGameName(name);
    // The saves are the run's, every name of the folder among them (the folder may be made later): no
    // output replaces one, nor takes a name a save will have.
    char saved[kResolvedPathSize];
    if (LoadSave_ResolveSavePath(saved, sizeof(saved), "x") == 0) {
        std::string folder = saved;
        folder.resize(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
        if (!folder.empty()) File_HoldFolder(kHeldSaveArea, folder.c_str(), true);
    }
}

void Startup_WireDataFile() {
    // The data file's readers. A pass starts without the failure of a load before it (the options'
    // reader stops at any recorded failure).
    GameData_ClearError();
    GameData_ResetChunkReaders();
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("GEN8"), ReadGeneral);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("CODE"), ReadCode);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("OBJT"), ReadObjects);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("ROOM"), ReadRooms);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("SCPT"), ReadScripts);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("TMLN"), ReadTimeLines);
    Audio_InstallRunner();
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("FONT"), Font_LoadChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("SEQN"), ReadSequences);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("PATH"), ReadPaths);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("SPRT"), ReadSprites);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("LANG"), Language_ReadChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("TAGS"), Tags_ReadChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("ACRV"), [](const GameDataChunk& chunk) {
        if (AnimCurve_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length)) return true;
        return GameData_Fail("ACRV chunk is damaged: a count, offset or text does not fit the chunk");
    });
    GR_InstallStartupHooks();
    GameDataProcessHooks process;
    process.beforeWalk = BeforeWalk;
    process.checkReferences = CheckReferences;
    process.afterWalk = AfterWalk;
    GameData_SetProcessHooks(process);

    PrepareGameSteps steps;
    steps.audioInit = Startup_AwaitAudio;
    steps.gamepadInit = Startup_AwaitGamepads;
    steps.gamePrepare = Game_Prepare;
    steps.timeLinePrepare = TimeLine_Prepare;
    steps.objectPrepare = Object_Prepare;
    steps.roomPrepare = Room_Prepare;
    GameData_SetPrepareSteps(steps);
}
