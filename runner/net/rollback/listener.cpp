// The session listener: saves and restores a whole frame of the game (frame number, room, managed
// instances, last inputs, random generator), prints and compares states for the sync test, and
// turns backend events into script events.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/library/buffer/buffer.h"
#include "runner/net/rollback/diff.h"
#include "runner/net/rollback/inputs.h"
#include "runner/net/rollback/instances.h"
#include "runner/net/rollback/session.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/support/timing.h"
#include "runner/sprites/sprite.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

constexpr int32_t kRollbackEvent = 78;
constexpr size_t kRandomStateBytes = 72;

void WriteRandom(RollbackByteWriter& w, const RandomState& r) {
    for (uint32_t word : r.words) w.U32(word);
    w.U32(r.index);
    w.U32(r.seed);
}

bool ReadRandom(RollbackByteReader& b, RandomState* r) {
    RandomState read{};
    for (uint32_t& word : read.words) word = b.U32();
    read.index = b.U32();
    read.seed = b.U32();
    if (!b.Ok()) return false;
    read.index &= 15;
    *r = read;
    return true;
}

bool Compress(const uint8_t* bytes, size_t size, std::vector<uint8_t>* out, bool decompress) {
    CBuffer scratch(const_cast<uint8_t*>(bytes), static_cast<int64_t>(size), kBufferFixed, 1, false);
    scratch.usedSize = static_cast<int64_t>(size);
    int64_t outSize = 0;
    uint8_t* block =
        decompress ? scratch.Decompress(&outSize) : scratch.Compress(0, scratch.usedSize, &outSize);
    if (!block) return false;
    const bool ok = outSize > 0;
    if (ok) out->assign(block, block + outSize);
    MemoryManager_FreeDefault(block);
    return ok;
}

class ZVSessionListener : public SessionListener {
  public:
    bool SaveState(std::vector<uint8_t>* state, std::vector<int32_t>* savedIds) override {
        RollbackByteWriter buffer;
        buffer.U64(static_cast<uint64_t>(g_Rollback.currentFrame));
        buffer.I32(g_Run.currentRoomIndex);
        int32_t count = 0;
        if (!RollbackInstances::Capture(buffer, savedIds, &count)) return false;
        const InputBlock& last = RollbackInputs::LastInputs();
        buffer.Raw(last.bytes.data(), last.bytes.size());
        WriteRandom(buffer, g_RandomState);
        state->swap(buffer.Bytes());
        return true;
    }

    bool CompressState(const uint8_t* bytes, size_t size, std::vector<uint8_t>* out) override {
        return Compress(bytes, size, out, false);
    }
    bool DecompressState(const uint8_t* bytes, size_t size, std::vector<uint8_t>* out) override {
        return Compress(bytes, size, out, true);
    }

    bool LoadState(const uint8_t* bytes, size_t size, const std::vector<int32_t>* savedIds) override {
        RollbackByteReader buffer(bytes, size);
        const auto frame = static_cast<int64_t>(buffer.U64());
        const int32_t room = buffer.I32();
        if (!buffer.Ok()) return false;
        const int64_t previousFrame = g_Rollback.currentFrame;
        g_Rollback.currentFrame = frame;
        Run_SetFrameNumber(frame);
        if (!savedIds) {
            if (room != g_Run.currentRoomIndex && Room_Exists(room)) Room_Switch(room);
            if (g_RunRoom) g_RunRoom->RemoveManagedInstances();
        }
        if (!RollbackInstances::Restore(buffer, savedIds)) {
            g_Rollback.currentFrame = previousFrame;
            Run_SetFrameNumber(previousFrame);
            return false;
        }
        InputBlock& last = RollbackInputs::LastInputs();
        std::vector<uint8_t> inputs(last.bytes.size());
        if (buffer.Raw(inputs.data(), inputs.size())) last.bytes = inputs;
        RandomState random{};
        if (ReadRandom(buffer, &random)) g_RandomState = random;
        return true;
    }

    bool LogState(const char*, const uint8_t* bytes, size_t size) override {
        tagIConsole* out = MainConsole;
        if (!out) return false;
        out->Output("--------------------------\n");
        Rollback_PrintStateSummary(bytes, size);
        out->Output("\n");
        for (size_t i = 0; i < size; ++i) {
            out->Output("%02x ", bytes[i]);
            if ((i + 1) % 32 == 0) out->Output("\n");
        }
        out->Output("\n--------------------------\n");
        return false;
    }

    bool CompareStates(const uint8_t* a, size_t sizeA, const uint8_t* b, size_t sizeB) override {
        RollbackStateDiff diff;
        diff.Run(a, sizeA, b, sizeB);
        return true;
    }

    bool AdvanceFrame() override { return Rollback_AdvanceFrame(); }

    bool OnEvent(const RollbackEvent& event) override;

    bool CheckReady() override {
        if (g_Rollback.gameRunning) return true;
        for (const auto& entry : g_Rollback.playerInstances) {
            auto info = g_Rollback.playerInfos.find(entry.first);
            if (info == g_Rollback.playerInfos.end()) return false;
            CSprite* sprite = Sprite_Data(info->second.avatarSprite);
            if (!sprite || (sprite->width == 1 && sprite->height == 1)) return false;
        }
        return true;
    }
};

ZVSessionListener g_listener;

std::string PayloadText(const RollbackEvent& event, size_t from) {
    const char* text = reinterpret_cast<const char*>(event.payload) + from;
    return std::string(text, strnlen(text, sizeof event.payload - from));
}

// The texts of the protocol and game-ended events begin inside the record's own fields (byte 4 is
// where a starts), not at its payload; read up to the record's end at most.
std::string RecordText(const RollbackEvent& event, size_t from) {
    uint8_t record[3 * sizeof(int32_t) + sizeof event.payload];
    std::memcpy(record, &event.code, sizeof(int32_t));
    std::memcpy(record + 4, &event.a, sizeof(int32_t));
    std::memcpy(record + 8, &event.b, sizeof(int32_t));
    std::memcpy(record + 12, event.payload, sizeof event.payload);
    if (from >= sizeof record) return {};
    const char* text = reinterpret_cast<const char*>(record) + from;
    return std::string(text, strnlen(text, sizeof record - from));
}

void Console(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Console(const char* format, ...) {
    if (!MainConsole) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MainConsole->Output("%s", line);
}

void EndWithoutRunning() {
    g_Rollback.gameEnded = true;
    g_Rollback.gameRunning = false;
}

bool ZVSessionListener::OnEvent(const RollbackEvent& event) {
    RValue holder;
    holder.kind = VALUE_UNDEFINED;
    KKObjectBase* param = Rollback_NewStruct(&holder);
    const uint32_t flags = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
    RollbackContext& c = g_Rollback;
    int32_t payloadInt = 0;
    std::memcpy(&payloadInt, event.payload, 4);
    switch (event.code) {
        case 1000:
            Console("Connected to player %d.\n", event.a);
            c.playerInstances[event.a] = -1;
            param->AddInteger("player_id", event.a, flags);
            break;
        case 1001:
            if (event.b == 1)
                Console("Synchronizing with player %d, progress: %d%%\n", event.a,
                        payloadInt != 0 ? 100 / payloadInt : 0);
            param->AddInteger("player_id", event.a, flags);
            param->AddInteger("count", event.b, flags);
            param->AddInteger("total", payloadInt, flags);
            break;
        case 1002:
            Console("Synchronized with player %d.\n", event.a);
            param->AddInteger("player_id", event.a, flags);
            break;
        case 1003:
            Console("Game is running! You are player %u.\n", static_cast<uint32_t>(c.localPlayerId));
            if (!c.lateJoinActive) c.playerInstances[c.localPlayerId] = -1;
            if (c.sessionType == RollbackSessionType::SyncTest)
                for (int32_t i = 0; i < c.numPlayers; ++i) c.playerInstances[i] = -1;
            if (c.sessionType == RollbackSessionType::SinglePlayer ||
                c.sessionType == RollbackSessionType::SyncTest)
                RollbackInputs::AllocatePlayers(c.numPlayers);
            c.gameRunning = true;
            Run_SetFrameNumber(c.currentFrame);
            if (c.lateJoinActive) return true;
            Random_SetSeed(c.sessionSeed);
            for (CInstance* inst : RollbackInstances::Gather()) inst->imageIndex = 0;
            return true;
        case 1004: {
            Console("Disconnected from player %u.\n", static_cast<uint32_t>(event.a));
            auto it = c.playerInstances.find(event.a);
            if (it != c.playerInstances.end()) {
                if (it->second != -1) {
                    if (CInstance* inst = Instance_Find(it->second))
                        Instance_DestroyMatching(inst, inst, -1, true, false);
                }
                c.playerInstances.erase(it);
            }
            param->AddInteger("player_id", event.a, flags);
            Rollback_SetPlayerStatus(event.a, "DISCONNECTED");
            break;
        }
        case 1005: {
            const double fps = GameSpeed_GetFPS();
            const auto wait = static_cast<int32_t>(static_cast<uint32_t>(event.a) * 1000000u);
            c.waitUntil = Timing_GetMicroseconds() + static_cast<int64_t>(fps > 0 ? wait / fps : 0);
            return true;
        }
        case 1006:
            Console("Connection to player %u interrupted, timeout: %d\n", static_cast<uint32_t>(event.a),
                    event.b);
            param->AddInteger("player_id", event.a, flags);
            param->AddInteger("timeout", event.b, flags);
            Rollback_SetPlayerStatus(event.a, "INTERRUPTED");
            break;
        case 1007:
            Console("Connection to player %u resumed.\n", static_cast<uint32_t>(event.a));
            param->AddInteger("player_id", event.a, flags);
            Rollback_SetPlayerStatus(event.a, "RESUMED");
            break;
        case 1008:
            Console("Game is full!\n");
            EndWithoutRunning();
            break;
        case 1009:
            Console("Server says you are player %d of total %d players.\n", event.a, event.b);
            Random_SetSeed(c.sessionSeed);
            param->AddInteger("player_id", event.a, flags);
            param->AddInteger("num_players", event.b, flags);
            c.currentFrame = 0;
            if (payloadInt > -1) {
                c.lateJoinActive = true;
                c.currentFrame = payloadInt;
            }
            c.localPlayerId = event.a;
            c.numPlayers = event.b;
            c.connected = true;
            if (c.session) {
                c.session->SetFrameDelay(c.inputFrameDelay);
                c.session->SetExtraLatency(c.extraNetworkLatency);
                if (c.usePlayerPrefs && c.defaultPrefs.present)
                    c.session->SetPlayerPrefs(c.defaultPrefs.data, c.defaultPrefs.size);
            }
            RollbackInputs::AllocatePlayers(event.b);
            break;
        case 1010:
            Console("Client version unsupported\n");
            EndWithoutRunning();
            break;
        case 1011: {
            const std::string text = RecordText(event, 5);
            Console("Unsupported protocol version. Error: %s\n", text.c_str());
            Rollback_DisplayEvent("%s", text.c_str());
            EndWithoutRunning();
            break;
        }
        case 1012: {
            const std::string text = RecordText(event, 4);
            Console("The game has ended. Error: %s\n", text.c_str());
            Rollback_DisplayEvent("%s", text.c_str());
            Rollback_SetSessionActive(false);
            EndWithoutRunning();
            break;
        }
        case 1013: {
            const std::string text = PayloadText(event, 0).substr(0, 127);
            param->AddString("message", text.c_str(), flags);
            param->AddInteger("from", event.a, flags);
            param->AddInteger("to", event.b, flags);
            if (event.b == -1) {
                Console("Received chat message from player %d to everyone: \"%s\".\n", event.a, text.c_str());
                if (c.displayEvents)
                    Rollback_DisplayEvent("Received chat message from player %d to everyone: \"%s\".", event.a,
                                          text.c_str());
            } else {
                Console("Received chat message from player %d to %d: \"%s\".\n", event.a, event.b,
                        text.c_str());
                if (c.displayEvents)
                    Rollback_DisplayEvent("Received chat message from player %d to %d: \"%s\".", event.a,
                                          event.b, text.c_str());
            }
            break;
        }
        case 1014: {
            Console("Preferences set for player %d.\n", event.a);
            RollbackPrefsRecord record;
            record.size =
                event.b < 0 ? 0 : (event.b > kRollbackPayloadBytes ? kRollbackPayloadBytes : event.b);
            record.present = true;
            std::memcpy(record.data, event.payload, static_cast<size_t>(record.size));
            RValue prefs;
            prefs.kind = VALUE_UNDEFINED;
            prefs.flags = 0;
            ValueReleaseGuard guard{&prefs};
            RollbackPrefs_ToValue(record, &prefs);
            param->AddValue("preferences", &prefs, flags);
            param->AddInteger("player_id", event.a, flags);
            c.playerPrefs[event.a] = record;
            break;
        }
        case 1015:
            Console("Latency too high, not allowed to join game.\n");
            EndWithoutRunning();
            break;
        case 1016: {
            Console("Player %d joined the game.\n", event.a);
            CLayer* layer = Rollback_FindPlayerLayer();
            if (!layer) {
                Error_Raise(
                    "Could not get the layer to create players. You should pass layer name to the "
                    "rollback_define_player function or create Instances layer.");
                return true;
            }
            Rollback_CreatePlayerObject(layer, event.a);
            break;
        }
        default:
            break;
    }
    Rollback_PostEvent(kRollbackEvent, event.code, param);
    return true;
}

}  // namespace

SessionListener* Rollback_GetListener() {
    return &g_listener;
}

void Rollback_PrintStateSummary(const uint8_t* bytes, size_t size) {
    tagIConsole* out = MainConsole;
    if (!out) return;
    RollbackByteReader buffer(bytes, size);
    const auto frame = static_cast<int32_t>(buffer.U64());
    const int32_t room = buffer.I32();
    out->Output("** state summary **\n");
    out->Output("current frame: %d, current room: %d\n", frame, room);
    out->Output("size: %d bytes\n\n", static_cast<int32_t>(size));
    std::vector<CInstance*> instances;
    if (!buffer.Ok() || !RollbackInstances::ReadDetached(buffer, &instances)) {
        RollbackInstances::FreeDetached(&instances);
        return;
    }
    out->Output("number of instances: %d\n", static_cast<int32_t>(instances.size()));
    for (CInstance* inst : instances) {
        const char* name = Object_GetName(inst->objectIndex);
        out->Output("- %s, x: %4f, y: %4f\n", name ? name : "<undefined>", inst->x, inst->y);
    }
    out->Output("\n");
    RollbackInstances::FreeDetached(&instances);
    const InputBlock& last = RollbackInputs::LastInputs();
    std::vector<uint8_t> inputs(last.bytes.size());
    buffer.Raw(inputs.data(), inputs.size());
    out->Output("\ninput data:\n");
    for (uint8_t byte : inputs) out->Output("%02x ", byte);
    out->Output("\n");
    RandomState random{};
    ReadRandom(buffer, &random);
    out->Output("random state:\n");
    out->Output("seed: %d\n", static_cast<int32_t>(random.seed));
    out->Output("index: %d\n", static_cast<int32_t>(random.index));
    out->Output("state: ");
    for (uint32_t word : random.words) out->Output("%04x ", word);
    out->Output("\n");
}
