// The debugger's packets: dispatch by command number, the answers' headers and the status, state,
// instance, ping and side-file answers. Every count and length a request gives is checked against
// the bytes the packet holds; ids and addresses are looked up in the runner's own tables.
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/bytecode/vm.h"
#include "runner/core/containers/rvalue_pool.h"
#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/debug/memory_stats.h"
#include "runner/debug/debug_expressions.h"
#include "runner/debug/debug_link.h"
#include "runner/debug/debug_writers.h"
#include "runner/debug/packet_buffer.h"
#include "runner/debug/profiler.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/objects/instance/registry.h"
#include "runner/shell/datafile/debug_file.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/world/run/run.h"

namespace {

enum DebugCommand : uint32_t {
    CMD_STATUS = 1,
    CMD_GAME_DATA = 2,
    CMD_PAUSE = 3,
    CMD_RESUME = 4,
    CMD_STEP = 6,
    CMD_INSTANCES = 7,
    CMD_STRUCTS = 8,
    CMD_BREAKPOINTS = 9,
    CMD_WATCHES = 10,
    CMD_GAME_STATE = 11,
    CMD_ARRAYS = 12,
    CMD_DATA_STRUCTURES = 13,
    CMD_RESTART = 14,
    CMD_PING = 15,
    CMD_BUFFERS = 16,
    CMD_SET_VALUE = 17,
    CMD_TEXTURES = 18,
    CMD_BATCH = 19,
    CMD_QUIT = 20,
    CMD_SIDE_FILE = 21,
};

void WriteHeader(PacketWriter* w, uint32_t command) {
    w->WriteU32(kDebugPacketTag);
    w->WriteU32(0);  // the length, filled in when the answer is complete
    w->WriteU32(command);
}

void SendAnswer(PacketWriter* w) {
    w->Patch(4, static_cast<uint32_t>(w->Size()));
    Debug_SendBytes(w->Bytes());
}

struct MemoryFigures {
    int64_t used = 0;
    int64_t pooled = 0;
};

// The heap's in-use bytes less what the runner's own pools hold.
MemoryFigures Memory() {
    MemoryFigures m;
    int64_t peak = 0;
    Debug_GetMemoryStats(&m.used, &m.pooled, &peak);
    DebuggerLinkState& l = g_DebuggerLink;
    if (peak > l.peakMemory) l.peakMemory = peak;
    return m;
}

void WriteStatus(PacketReader* in, PacketWriter* out) {
    DebuggerLinkState& l = g_DebuggerLink;
    const uint32_t cookie = in->U32();
    const int32_t flags = in->S32();
    out->WriteU32(l.paused ? 1 : 0);
    out->WriteU32(cookie);
    const MemoryFigures m = Memory();
    out->WriteU32(static_cast<uint32_t>(l.fpsSamples.size()));
    for (float f : l.fpsSamples) out->WriteF32(f);
    l.fpsSamples.clear();
    out->WriteS32(g_FrameDriver.fps);
    const int64_t own = static_cast<int64_t>(l.received.capacity() + out->Bytes().capacity() + 32768);
    out->WriteU32(static_cast<uint32_t>(m.used - own));
    out->WriteU64(static_cast<uint64_t>(m.pooled));
    out->Write<uint16_t>(static_cast<uint16_t>(l.queue.size()));
    for (const DebugOutputLine& line : l.queue) {
        out->Write<uint16_t>(line.kind);
        out->WriteString(line.text.c_str());
    }
    l.queue.clear();
    l.overflow = false;
    out->WriteString(Debug_TakeConsoleEcho().c_str());
    Profiler::SetEnabled((flags & 1) != 0);
    g_FrameDriver.frameTimingEnabled = (flags & 2) == 0;
    Profiler::WriteToBuffer(&out->Bytes());
}

// A request's item count, answered as the answer's own count: 0 when it is negative (read as
// signed) or claims more items of itemBytes than the request holds.
uint32_t ReadCount(PacketReader* in, PacketWriter* out, uint32_t itemBytes, bool isSigned) {
    const uint32_t raw = in->U32();
    const bool fits = !(isSigned && static_cast<int32_t>(raw) < 0) && in->CountFits(raw, itemBytes);
    const uint32_t count = fits ? raw : 0;
    out->WriteU32(count);
    return count;
}

void WriteInstances(PacketReader* in, PacketWriter* out) {
    const uint32_t count = ReadCount(in, out, 4, false);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = in->S32();
        out->WriteS32(id);
        CInstance* inst = id >= 0 ? Instance_Find(id) : nullptr;
        if (!inst) {
            out->WriteU32(0);
            continue;
        }
        out->WriteU32(1);
        DebugWrite_Instance(out, inst);
    }
}

// A peer's address names a live collected object only when the collector's table holds it; nothing
// is read through an address that is not there.
KKObjectBase* LiveObject(uint64_t address) {
    if (address == 0) return nullptr;
    const GCObjectTable& t = g_GCObjectTable;
    for (int32_t i = 0; i < t.capacity; ++i) {
        KKObjectBase* o = t.slots[i];
        if (o && reinterpret_cast<uintptr_t>(o) == address) return o;
    }
    return nullptr;
}

// The array record at an address, found through the holders in the collector's table.
ScriptArray* LiveArray(uint64_t address) {
    if (address == 0) return nullptr;
    const GCObjectTable& t = g_GCObjectTable;
    for (int32_t i = 0; i < t.capacity; ++i) {
        KKObjectBase* o = t.slots[i];
        if (!o || o->objectKind != OBJECT_KIND_ARRAY_HOLDER) continue;
        auto* holder = dynamic_cast<GCArrayThing*>(o);
        if (holder && reinterpret_cast<uintptr_t>(holder->array) == address) return holder->array;
    }
    return nullptr;
}

void WriteStructs(PacketReader* in, PacketWriter* out) {
    const uint32_t count = ReadCount(in, out, 8, false);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t address = in->U64();
        out->WriteU64(address);
        KKObjectBase* object = LiveObject(address);
        if (!object || object->objectKind >= 30) {
            out->WriteU32(0);
            continue;
        }
        out->WriteU32(1);
        DebugWrite_StructDump(out, object, true);
    }
}

void WriteArrays(PacketReader* in, PacketWriter* out) {
    const uint32_t count = ReadCount(in, out, 12, false);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t address = in->U64();
        in->S32();
        ScriptArray* arr = LiveArray(address);
        const uint32_t n = arr && arr->items ? static_cast<uint32_t>(arr->length) : 0;
        out->WriteU64(address);
        out->WriteU32(n);
        out->WriteU32(0);
        out->WriteU32(n);
        for (uint32_t k = 0; k < n; ++k) DebugWrite_Value(out, &arr->items[k]);
    }
}

void WriteDataStructures(PacketReader* in, PacketWriter* out) {
    const uint32_t count = ReadCount(in, out, 12, false);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = in->U32();
        const int32_t index = in->S32();
        int32_t start = in->S32();
        out->WriteU32(kind);
        out->WriteU32(static_cast<uint32_t>(index));
        out->WriteU32(static_cast<uint32_t>(std::max(start, 0)));
        DebugWrite_DsContents(out, kind, index, start);
    }
}

constexpr int64_t kBufferBlock = 1024;

void WriteBuffers(PacketReader* in, PacketWriter* out) {
    const uint32_t count = ReadCount(in, out, 8, true);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t index = in->S32();
        const uint32_t block = in->U32();
        out->WriteU32(static_cast<uint32_t>(index));
        CBuffer* buffer = BufferManager_GetBuffer(index);
        if (!buffer) {
            out->WriteU32(0xFFFFFFFFu);
            continue;
        }
        const int64_t size = buffer->size;
        int64_t offset = static_cast<int64_t>(block) * kBufferBlock;
        if (offset >= size) offset = size > 0 ? (size - 1) / kBufferBlock * kBufferBlock : 0;
        const int64_t n = std::clamp<int64_t>(size - offset, 0, kBufferBlock);
        out->WriteU32(static_cast<uint32_t>(size));
        out->WriteU32(static_cast<uint32_t>(buffer->type));
        out->WriteU32(static_cast<uint32_t>(buffer->alignment));
        out->WriteU32(static_cast<uint32_t>(buffer->position));
        out->WriteU32(static_cast<uint32_t>(offset));
        out->WriteU32(static_cast<uint32_t>(n));
        if (n > 0 && buffer->data) out->WriteBytes(buffer->data + offset, static_cast<size_t>(n));
        else if (n > 0) out->WriteBytes(std::vector<uint8_t>(static_cast<size_t>(n)).data(), static_cast<size_t>(n));
    }
}

void WriteSetValue(PacketReader* in, PacketWriter* out) {
    const uint32_t kind = in->U32();
    const int32_t index = in->S32();
    const int32_t position = in->S32();
    const int32_t row = in->S32();
    const uint32_t isText = in->U32();
    RValue value{};
    value.kind = VALUE_UNDEFINED;
    std::string text;
    if (isText == 1) {
        if (!in->String(&text)) {
            out->WriteU32(0);
            return;
        }
        RValue_InitString(&value, text.c_str());
    } else {
        value.kind = VALUE_REAL;
        value.real = in->F64();
    }
    bool set = false;
    if (!in->Failed()) {
        switch (kind) {
            case 0: set = DebugSet_ListItem(index, position, &value); break;
            case 1: set = DebugSet_MapValue(index, position, &value); break;
            case 2: set = DebugSet_StackItem(index, position, &value); break;
            case 3: set = DebugSet_QueueItem(index, position, &value); break;
            case 4: set = DebugSet_PriorityItem(index, position, &value); break;
            case 5: set = DebugSet_GridCell(index, position, row, &value); break;
            default: break;
        }
    }
    FreeValueIfCounted(&value);
    out->WriteU32(set ? 1 : 0);
}

// The full rectangle of a texture page (is texture) or a surface, 8-bit RGBA only; s32 -1 when it
// cannot be read.
void WritePixels(PacketWriter* out, int32_t id, bool isTexture) {
    int32_t page = -1, width = 0, height = 0;
    uint8_t* pixels =
        g_DebugLinkHooks.readPixels ? g_DebugLinkHooks.readPixels(id, isTexture, &page, &width, &height) : nullptr;
    if (!pixels) {
        out->WriteS32(-1);
        return;
    }
    const uint32_t bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    out->WriteS32(page);
    out->WriteS32(isTexture ? -1 : id);
    out->WriteU32(static_cast<uint32_t>(width));
    out->WriteU32(static_cast<uint32_t>(height));
    out->WriteU32(bytes);
    out->WriteBytes(pixels, bytes);
    MemoryManager_Free(pixels, false);
}

void WriteTextures(PacketReader* in, PacketWriter* out) {
    const uint32_t count = ReadCount(in, out, 8, true);
    if (count > 0 && g_DebugLinkHooks.flushDrawing) g_DebugLinkHooks.flushDrawing();
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = in->S32();
        const bool isTexture = in->U32() != 0;
        WritePixels(out, id, isTexture);
    }
}

void WriteGameState(PacketReader* in, PacketWriter* out) {
    const int32_t flags = in->S32();
    DebuggerLinkState& l = g_DebuggerLink;
    out->WriteU32(l.paused ? 1 : 0);
    if (l.paused) {
        const MemoryFigures m = Memory();
        out->WriteU32(static_cast<uint32_t>(m.used));
        out->WriteU64(static_cast<uint64_t>(m.pooled));
        DebugWrite_PausedState(out, flags);
    } else {
        DebugWrite_RunningState(out, flags);
    }
}

// One command's answer payload; false for a number this side does not answer.
bool ReadCommand(uint32_t command, PacketReader* in, PacketWriter* out) {
    switch (command) {
        case CMD_STATUS: WriteStatus(in, out); return true;
        case CMD_INSTANCES: WriteInstances(in, out); return true;
        case CMD_STRUCTS: WriteStructs(in, out); return true;
        case CMD_ARRAYS: WriteArrays(in, out); return true;
        case CMD_GAME_STATE: WriteGameState(in, out); return true;
        case CMD_WATCHES: Debug_CmdWatches(in, out); return true;
        case CMD_PING: out->WriteS32(g_DebuggerLink.selectedInstance); return true;
        case CMD_DATA_STRUCTURES: WriteDataStructures(in, out); return true;
        case CMD_BUFFERS: WriteBuffers(in, out); return true;
        case CMD_SET_VALUE: WriteSetValue(in, out); return true;
        case CMD_TEXTURES: WriteTextures(in, out); return true;
        default:
            if (DebugConsole) DebugConsole->Output("Debug_ReadCommand: unknown command %d\n", static_cast<int>(command));
            return false;
    }
}

void AnswerCommand(uint32_t command, const uint8_t* packet, uint32_t length) {
    PacketReader in(packet, length);
    in.Skip(16);
    PacketWriter out;
    WriteHeader(&out, command);
    if (command == CMD_BATCH) {
        const int32_t count = in.S32();
        // Each sub-command takes at least its own number.
        const uint32_t n = count > 0 && in.CountFits(static_cast<uint32_t>(count), 4) ? static_cast<uint32_t>(count) : 0;
        out.WriteU32(n);
        for (uint32_t i = 0; i < n && !in.Failed(); ++i) {
            const uint32_t sub = in.U32();
            out.WriteU32(sub);
            if (sub == CMD_BATCH) break;  // a batch does not nest
            ReadCommand(sub, &in, &out);
        }
    } else {
        ReadCommand(command, &in, &out);
    }
    SendAnswer(&out);
}

void Breakpoints(const uint8_t* packet, uint32_t length) {
    PacketReader in(packet, length);
    in.Skip(16);
    const uint32_t count = in.U32();
    if (!in.CountFits(count, 16)) return;
    g_DebuggerLink.breakpointsReceived = true;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t address = in.U64();
        const uint32_t add = in.U32();
        const uint32_t conditionLength = in.U32();
        const uint8_t* condition = in.Bytes(conditionLength);
        if (in.Failed()) return;
        if (add == 0)
            Debug_RemoveBreakpoint(address);
        else
            // The condition is checked each time the breakpoint is reached, as outside input.
            Debug_AddBreakpoint(address, std::vector<uint8_t>(condition, condition + conditionLength));
    }
}

void Step(uint32_t mode) {
    VMDebugger& d = g_VMDebugger;
    const VMState* state = g_CurrentVMState;
    d.stepLine = state ? VM_CurrentSourceLine(state) : -1;
    d.stepSource = state ? state->sourceText : nullptr;
    d.stepDepth = state ? VM_TotalDepth() : 0;
    g_DebuggerLink.paused = false;
    d.stepMode = static_cast<VMStepMode>(static_cast<int32_t>(mode));
}

void SendSideFile() {
    PacketWriter out;
    out.WriteU32(kDebugPacketTag);
    out.WriteU32(0);
    if (g_GameDebugFile.image.empty())
        out.WriteU32(0);
    else
        out.WriteBytes(g_GameDebugFile.image.data(), g_GameDebugFile.image.size());
    if (DebugConsole) DebugConsole->Output("Debug_SendKKDebug: packet size %d\n", static_cast<int>(out.Size()));
    SendAnswer(&out);
}

void Restart() {
    DebuggerLinkState& l = g_DebuggerLink;
    g_WatchDisabled = true;
    Debug_RestorePatchedWords();
    Game_RequestRestart();
    if (l.paused) Debug_SetPaused(false);
}

}  // namespace

void ProcessDebugPacket(const uint8_t* packet, uint32_t length) {
    PacketReader in(packet, length);
    in.Skip(12);
    const uint32_t command = in.U32();
    uint32_t p0 = 0;
    if (length >= 20) std::memcpy(&p0, packet + 16, 4);
    switch (command) {
        case CMD_STATUS:
        case CMD_INSTANCES:
        case CMD_STRUCTS:
        case CMD_ARRAYS:
        case CMD_GAME_STATE:
        case CMD_WATCHES:
        case CMD_PING:
        case CMD_DATA_STRUCTURES:
        case CMD_BUFFERS:
        case CMD_SET_VALUE:
        case CMD_TEXTURES:
        case CMD_BATCH: AnswerCommand(command, packet, length); break;
        case CMD_GAME_DATA: {
            PacketWriter out;
            WriteHeader(&out, CMD_GAME_DATA);
            Debug_WriteGameData(&out);
            SendAnswer(&out);
            break;
        }
        case CMD_PAUSE: Debug_SetPaused(true); break;
        case CMD_RESUME: Debug_SetPaused(false); break;
        case CMD_STEP:
            if (length >= 20) Step(p0);
            break;
        case CMD_BREAKPOINTS: Breakpoints(packet, length); break;
        case CMD_RESTART: Restart(); break;
        case CMD_QUIT:
            g_DebuggerLink.quitRequested = true;
            if (MainConsole) MainConsole->Output("Got Debugger quit command\n");
            break;
        case CMD_SIDE_FILE: SendSideFile(); break;
        default:
            if (MainConsole)
                MainConsole->Output("ProcessDebugPacket called with unknown command %d\n", static_cast<int>(command));
            break;
    }
}
