// The saved game's container: header of runner fields, the globals, the camera table, the room
// table with each live room's record, and the virtual keys, packed one after another.
#include "runner/app/savestate/game_save_state.h"

#include <cmath>
#include <string>
#include <vector>

#include "runner/app/debug_wiring.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/graphics/camera/camera.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/objects/instance/save_fields.h"
#include "runner/objects/room/room_table.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/input/virtual_keys.h"
#include "runner/world/builtins/game_builtins.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

// The kind of the save and load notices on the debugger link.
constexpr uint16_t kDebuggerNotice = 2;

constexpr int64_t kSaveBufferSize = 131072;

// The load the next frame body applies: a buffer index (-1 none), whether the runner made it, and
// the buffer itself: a slot given to another buffer since is not read (nor freed) in its place.
struct PendingLoad {
    int32_t buffer = -1;
    bool owned = false;
    const CBuffer* held = nullptr;
};
PendingLoad g_pending;

int32_t ToS32(double v) {
    if (!(v >= -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

void WriteFlag(IBuffer* b, bool v) {
    WriteS32(b, v ? 1 : 0);
}

int32_t CaptionIndex(const char* name) {
    return BuiltinVar_FindIndex(name);
}

void WriteCaption(IBuffer* b, const char* name) {
    RValue v = MakeUnset();
    const int32_t index = CaptionIndex(name);
    if (index >= 0) BuiltinVar_Read(nullptr, index, ARRAY_INDEX_NONE, &v);
    b->WriteString(RValue_Kind(&v) == VALUE_STRING && v.str ? v.str->text : "");
    FreeValueIfCounted(&v);
}

void SetCaption(const char* name, const std::string& text) {
    const int32_t index = CaptionIndex(name);
    if (index < 0) return;
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text.c_str());
    BuiltinVar_Write(nullptr, index, ARRAY_INDEX_NONE, &v);
    FreeValueIfCounted(&v);
}

int32_t CursorSprite() {
    const int32_t index = BuiltinVar_FindIndex("cursor_sprite");
    RValue v = MakeReal(-1);
    if (index >= 0) BuiltinVar_Read(nullptr, index, ARRAY_INDEX_NONE, &v);
    const int32_t sprite = ToS32(RValue_ToReal(&v));
    FreeValueIfCounted(&v);
    return sprite;
}

void SetCursorSprite(int32_t sprite) {
    const int32_t index = BuiltinVar_FindIndex("cursor_sprite");
    if (index < 0) return;
    RValue v = MakeReal(sprite);
    BuiltinVar_Write(nullptr, index, ARRAY_INDEX_NONE, &v);
}

// ---- writing -----------------------------------------------------------------------------------

void WriteHeader(IBuffer* b) {
    const BuiltinGameState& s = BuiltinCatalogue_State();
    WriteS32(b, kGameSaveVersion);
    WriteS32(b, ToS32(s.gameId));
    WriteS32(b, g_Run.currentRoomIndex);
    WriteS32(b, RoomChangeCode);
    WriteS32(b, s.transitionKind);
    WriteS32(b, ToS32(s.score));
    WriteFlag(b, s.showScore);
    WriteFlag(b, s.showScoreSet);
    WriteCaption(b, "caption_score");
    WriteS32(b, ToS32(s.lives));
    WriteFlag(b, s.showLives);
    WriteCaption(b, "caption_lives");
    WriteNumber(b, BUFFER_F64, s.health);
    WriteFlag(b, s.showHealth);
    WriteCaption(b, "caption_health");
    WriteS32(b, CursorSprite());
    WriteS32(b, static_cast<int32_t>(g_Run.frameCounter));
    WriteFlag(b, g_Run.drawEventsEnabled);
}

void WriteRooms(IBuffer* b) {
    const int32_t count = Room_GetCount();
    WriteS32(b, count);
    WriteS32(b, g_NextInstanceIdFromData);
    WriteS32(b, g_SecondIdCounter);
    for (int32_t i = 0; i < count; ++i) {
        CRoom* room = Run_GetLiveRoom(i);
        WriteFlag(b, room != nullptr);
        if (room) room->Serialise(b);
    }
}

void WriteVirtualKeys(IBuffer* b) {
    WriteS32(b, kGameSaveVersion);
    const VirtualKey* keys = VirtualKey_Table();
    WriteS32(b, keys ? kVirtualKeyCount : 0);
    for (int32_t i = 0; keys && i < kVirtualKeyCount; ++i) {
        const VirtualKey& k = keys[i];
        WriteNumber(b, BUFFER_S16, k.flags);
        WriteNumber(b, BUFFER_S16, k.index);
        for (int32_t v : {k.left, k.top, k.right, k.bottom, k.width, k.height, k.kept[0], k.kept[1],
                          k.keyCode, k.mouseButton})
            WriteS32(b, v);
    }
}

// ---- reading -----------------------------------------------------------------------------------

// Reads that also know how many bytes are left, so counts can be checked before anything is sized
// by them.
struct StateReader : RecordReader {
    CBuffer* data;
    const char* why = nullptr;

    explicit StateReader(CBuffer* b) : RecordReader{b}, data(b) {}
    bool Fail(const char* reason) {
        if (ok || !why) why = reason;
        ok = false;
        return false;
    }
    int64_t Left() const { return data->size - data->position; }
    bool Flag() { return S32() != 0; }
    std::string Text() {
        if (!ok) return {};
        char* read = buffer->ReadString();
        if (!read) {
            Fail("the data ends inside a text");
            return {};
        }
        std::string text = read;
        MemoryManager_Free(read, false);
        return text;
    }
    // A count of at least 0 whose items, each at least itemBytes long, fit in what is left.
    int32_t Count(int64_t itemBytes, const char* what) {
        const int32_t n = S32();
        if (ok && (n < 0 || int64_t{n} * itemBytes > Left())) Fail(what);
        return ok ? n : 0;
    }
};

struct SavedHeader {
    int32_t gameId, room, roomChange, transitionKind, score, lives, cursorSprite, frameCounter;
    bool showScore, showScoreSet, showLives, showHealth, drawEvents;
    std::string captionScore, captionLives, captionHealth;
    double health;
};

// Everything read before it is applied; whatever was not taken over goes with the record.
struct GameSaveState {
    SavedHeader header{};
    SavedGlobals globals;
    std::vector<CCamera*> cameras;
    std::vector<CRoom*> rooms;
    int32_t lastInstanceId = 0, lastTileId = 0;
    std::vector<VirtualKey> keys;

    GameSaveState() = default;
    GameSaveState(const GameSaveState&) = delete;
    GameSaveState& operator=(const GameSaveState&) = delete;
    ~GameSaveState() {
        for (CCamera* c : cameras) delete c;
        for (CRoom* room : rooms) {
            Room_DiscardWithoutEvents(room);
            delete room;
        }
    }
};

bool ReadHeader(StateReader& r, SavedHeader* h) {
    h->gameId = r.S32();
    h->room = r.S32();
    h->roomChange = r.S32();
    h->transitionKind = r.S32();
    h->score = r.S32();
    h->showScore = r.Flag();
    h->showScoreSet = r.Flag();
    h->captionScore = r.Text();
    h->lives = r.S32();
    h->showLives = r.Flag();
    h->captionLives = r.Text();
    h->health = r.Number(BUFFER_F64);
    h->showHealth = r.Flag();
    h->captionHealth = r.Text();
    h->cursorSprite = r.S32();
    h->frameCounter = r.S32();
    h->drawEvents = r.Flag();
    return r.ok || r.Fail("the data ends inside the header");
}

bool ReadRooms(StateReader& r, GameSaveState* state, int32_t current) {
    // Every room index holds at least its flag.
    const int32_t count = r.Count(4, "the room count does not fit the data");
    state->lastInstanceId = r.S32();
    state->lastTileId = r.S32();
    if (!r.ok) return r.Fail("the data ends inside the room table");
    if (count > Room_GetCount()) return r.Fail("the room count is larger than the game's");
    state->rooms.assign(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        if (!r.Flag()) {
            if (!r.ok) return r.Fail("the data ends inside the room table");
            continue;
        }
        auto* room = new CRoom();
        state->rooms[static_cast<size_t>(i)] = room;
        room->name = Room_GetName(i) ? Room_GetName(i) : "";
        if (!room->ReadFromSave(r.buffer, false)) return r.Fail("a room record is damaged");
    }
    if (current < 0 || current >= count || !state->rooms[static_cast<size_t>(current)])
        return r.Fail("the current room has no record");
    return true;
}

bool ReadVirtualKeys(StateReader& r, std::vector<VirtualKey>* keys) {
    if (r.S32() != kGameSaveVersion) return r.Fail("the virtual keys have another format version");
    const int32_t count = r.Count(2 * 2 + 10 * 4, "the virtual key count does not fit the data");
    if (count > kVirtualKeyCount) return r.Fail("the virtual key count is larger than the table");
    for (int32_t i = 0; r.ok && i < count; ++i) {
        VirtualKey k{};
        k.flags = static_cast<uint16_t>(ToS32(r.Number(BUFFER_S16)));
        k.index = static_cast<uint16_t>(ToS32(r.Number(BUFFER_S16)));
        for (int32_t* v : {&k.left, &k.top, &k.right, &k.bottom, &k.width, &k.height, &k.kept[0], &k.kept[1],
                           &k.keyCode, &k.mouseButton})
            *v = r.S32();
        keys->push_back(k);
    }
    return r.ok || r.Fail("the data ends inside the virtual keys");
}

void ApplyHeader(const SavedHeader& h) {
    BuiltinGameState& s = BuiltinCatalogue_State();
    s.gameId = h.gameId;
    s.transitionKind = h.transitionKind;
    s.score = h.score;
    s.showScore = h.showScore;
    s.showScoreSet = h.showScoreSet;
    s.lives = h.lives;
    s.showLives = h.showLives;
    s.health = h.health;
    s.showHealth = h.showHealth;
    SetCaption("caption_score", h.captionScore);
    SetCaption("caption_lives", h.captionLives);
    SetCaption("caption_health", h.captionHealth);
    SetCursorSprite(h.cursorSprite);
    g_Run.drawEventsEnabled = h.drawEvents;
}

void ApplyVirtualKeys(const std::vector<VirtualKey>& keys) {
    VirtualKey* table = VirtualKey_Table();
    if (!table) return;
    VirtualKey_ClearAll();
    for (size_t i = 0; i < keys.size(); ++i) table[i] = keys[i];
}

void ReportDamaged(const char* why) {
    MainConsole->Output("WARNING: Game load failed, the saved state is damaged: %s\n", why);
}

}  // namespace

void GameState_Write(CBuffer* buffer) {
    WriteHeader(buffer);
    Variable_GlobalsWriteToBuffer(buffer);
    g_CameraManager.WriteToBuffer(buffer);
    WriteRooms(buffer);
    WriteVirtualKeys(buffer);
}

bool GameState_Read(CBuffer* buffer) {
    StateReader r(buffer);
    if (r.S32() != kGameSaveVersion) {
        ReportDamaged("it is no saved game of this format");
        return false;
    }
    GameSaveState state;
    if (!ReadHeader(r, &state.header)) {
        ReportDamaged(r.why);
        return false;
    }
    const SavedGlobalsRead globals = Variable_GlobalsReadStaged(buffer, &state.globals);
    if (globals == SavedGlobalsRead::FormatChanged) {
        Error_Raise("Save game format has changed");
        return false;
    }
    if (globals != SavedGlobalsRead::Complete) {
        ReportDamaged("the global variables are damaged");
        return false;
    }
    if (!g_CameraManager.ReadStaged(buffer, &state.cameras)) {
        ReportDamaged("the cameras are damaged");
        return false;
    }
    if (!ReadRooms(r, &state, state.header.room) || !ReadVirtualKeys(r, &state.keys)) {
        ReportDamaged(r.why);
        return false;
    }

    // All of it read: from here on nothing can fail.
    if (!Variable_GlobalsApply(state.globals)) {
        ReportDamaged("the global flags do not fit in memory");
        return false;
    }
    ApplyHeader(state.header);
    g_CameraManager.ApplyStaged(&state.cameras);
    Run_ReplaceLiveRooms(&state.rooms, state.header.room);
    g_NextInstanceIdFromData = state.lastInstanceId;
    g_SecondIdCounter = state.lastTileId;
    ApplyVirtualKeys(state.keys);
    g_Run.frameCounter = state.header.frameCounter;
    RoomChangeCode = state.header.roomChange;
    return true;
}

// ---- the built-ins' operations -------------------------------------------------------------------

namespace {

// A physics room refuses to be saved; finding it first keeps a half-written state off the disk.
bool SomeRoomUsesPhysics() {
    for (int32_t i = 0; i < Room_GetCount(); ++i)
        if (CRoom* room = Run_GetLiveRoom(i); room && room->physicsWorld) {
            Error_Raise("ERROR: game_save unavailable for rooms using physics");
            return true;
        }
    return false;
}

// Frees a runner-made buffer however the caller leaves.
struct OwnedBuffer {
    int32_t index;
    bool owned;
    ~OwnedBuffer() {
        if (owned && index >= 0) BufferManager_FreeBuffer(index);
    }
};

}  // namespace

void GameState_SaveFile(const char* name) {
    if (SomeRoomUsesPhysics()) return;
    OwnedBuffer made{BufferManager_CreateBuffer(kSaveBufferSize, kBufferGrow, 1), true};
    CBuffer* buffer = BufferManager_GetBuffer(made.index);
    if (!buffer) return;
    GameState_Write(buffer);
    if (!LoadSave_WriteSaveFile(name, buffer->data, static_cast<size_t>(buffer->position))) {
        MainConsole->Output("WARNING: Game save failed, %s could not be written\n", name ? name : "");
        return;
    }
    QueueForDebugger(kDebuggerNotice, "Save game");
}

bool GameState_SaveBuffer(int32_t index) {
    CBuffer* buffer = BufferManager_GetBuffer(index);
    if (!buffer) return false;
    if (SomeRoomUsesPhysics()) return false;
    GameState_Write(buffer);
    QueueForDebugger(kDebuggerNotice, "Save game");
    return true;
}

void GameState_LoadFile(const char* name) {
    if (!name) {
        MainConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    char path[kResolvedPathSize] = "";
    void* block = nullptr;
    int32_t size = 0;
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_ResolveSavePath(path, sizeof path, name);
        block = LoadSave_ReadSaveFile(name, &size);
    } else if (LoadSave_BundleFileExists(name)) {
        LoadSave_ResolveBundlePath(path, sizeof path, name);
        block = LoadSave_ReadBundleFile(name, &size);
    }
    if (!block) {
        MainConsole->Output("WARNING: Game load failed, %s not found\n", path);
        return;
    }
    const int32_t index = BufferManager_CreateBuffer(size, kBufferGrow, 1);
    CBuffer* buffer = BufferManager_GetBuffer(index);
    if (buffer && size > 0) buffer->WriteBytes(1, block, size);
    MemoryManager_FreeDefault(block);
    if (!buffer) {
        MainConsole->Output("WARNING: No buffer available for %d\n", index);
        return;
    }
    buffer->Seek(0, 0);
    if (g_pending.buffer >= 0) {
        MainConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        BufferManager_FreeBuffer(index);
        return;
    }
    g_pending = {index, true, buffer};
    QueueForDebugger(kDebuggerNotice, "Load game");
}

bool GameState_LoadBuffer(int32_t index) {
    if (g_pending.buffer >= 0) {
        MainConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    const CBuffer* buffer = BufferManager_GetBuffer(index);
    if (!buffer) {
        MainConsole->Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    g_pending = {index, false, buffer};
    QueueForDebugger(kDebuggerNotice, "Load game");
    return true;
}

bool GameState_ApplyPendingLoad() {
    if (g_pending.buffer < 0) return false;
    const PendingLoad load = g_pending;
    g_pending = {};
    // A script may have freed its buffer since it asked (or the game restarted): the slot then holds
    // nothing, or a buffer that is not the one queued. The record is checked whole either way.
    CBuffer* buffer = BufferManager_GetBuffer(load.buffer);
    if (!buffer || buffer != load.held) {
        MainConsole->Output("WARNING: No buffer available for %d\n", load.buffer);
        return false;
    }
    OwnedBuffer pending{load.buffer, load.owned};
    if (buffer->position != 0) buffer->Seek(0, 0);
    return GameState_Read(buffer);
}

void GameState_Install() {
    g_GameStateHooks.saveFile = GameState_SaveFile;
    g_GameStateHooks.saveBuffer = GameState_SaveBuffer;
    g_GameStateHooks.loadFile = GameState_LoadFile;
    g_GameStateHooks.loadBuffer = GameState_LoadBuffer;
    g_RunHooks.applyQueuedLoad = [] { GameState_ApplyPendingLoad(); };
}
