#include "runner/debug/debug_writers.h"

#include <cmath>
#include <cstring>

#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/code/code.h"
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/debug/debug_link.h"
#include "runner/debug/packet_buffer.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_sequences.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/shell/datafile/debug_file.h"
#include "runner/world/room.h"

namespace {

uint64_t Address(const void* p) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

uint64_t CodeAddress(const CCode* code) {
    return code && code->codeBuffer ? Address(code->codeBuffer->data) : 0;
}

// Self or other of a frame: an instance by id, anything else as an object value.
void WriteSelf(PacketWriter* out, KKObjectBase* object) {
    if (object && object->objectKind == OBJECT_KIND_INSTANCE) {
        out->WriteU32(static_cast<uint32_t>(static_cast<CInstance*>(object)->id));
        return;
    }
    out->WriteU32(0xFFFFFFFFu);
    RValue v{};
    if (object) {
        v.obj = object;
        v.kind = VALUE_OBJECT;
    } else {
        v.kind = VALUE_UNSET;
    }
    DebugWrite_Value(out, &v);
}

// Members of an object's map in slot order, set ones only: (id or name, value).
template <typename WriteKey>
uint32_t WriteMembers(PacketWriter* out, KKObjectBase* object, WriteKey writeKey) {
    uint32_t count = 0;
    if (!object || !object->members) return 0;
    object->members->ForEach([&](int32_t id, RValue* value) {
        if (!value || RValue_Kind(value) == VALUE_UNSET) return;
        if (!writeKey(id, value)) return;
        DebugWrite_Value(out, value);
        ++count;
    });
    return count;
}

void WriteArguments(PacketWriter* out, int32_t argc, const RValue* args) {
    const int32_t n = args && argc > 0 ? argc : 0;
    out->WriteU32(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) DebugWrite_Value(out, &args[i]);
}

// One frame of the call stack: where it stands, its self and other, its arguments and its locals.
void WriteStackFrame(PacketWriter* out, const VMBuffer* buffer, int32_t pc, KKObjectBase* self,
                     KKObjectBase* other, int32_t argc, const RValue* args, KKObjectBase* locals) {
    out->WriteU64(buffer ? Address(buffer->data) : 0);
    out->WriteU32(static_cast<uint32_t>(pc));
    WriteSelf(out, self);
    WriteSelf(out, other);
    WriteArguments(out, argc, args);
    DebugWrite_StructMembers(out, locals, true);
}

// A hostile script cannot make the answer unbounded: each interpreter sends at most this many of its
// call records.
constexpr int32_t kMaxCallRecords = 100;

}  // namespace

void DebugWrite_Value(PacketWriter* out, const RValue* value) {
    out->WriteU32(value->kind);
    switch (RValue_Kind(value)) {
        case VALUE_REAL:
        case VALUE_BOOL: out->WriteF64(value->real); break;
        case VALUE_STRING: out->WriteString(value->str ? value->str->text : nullptr); break;
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF: out->WriteU64(value->bits); break;
        case VALUE_OBJECT:
            out->WriteU64(Address(value->obj));
            out->WriteS32(value->obj ? value->obj->objectKind : 0);
            break;
        case VALUE_INT32: out->WriteS32(value->i32); break;
        default: break;
    }
}

void DebugWrite_InstanceVariables(PacketWriter* out, CInstance* instance, bool on) {
    const size_t at = out->Placeholder();
    if (!on || !instance) return;
    const int32_t firstUnnamed = g_DebuggerLink.firstUnnamedVariable;
    const uint32_t count = WriteMembers(out, instance, [&](int32_t id, RValue*) {
        if (id < firstUnnamed) {
            out->WriteS32(id);
        } else {
            out->WriteS32(-1);
            out->WriteString(Variable_GetName(id));
        }
        return true;
    });
    out->Patch(at, count);
}

void DebugWrite_StructMembers(PacketWriter* out, KKObjectBase* object, bool on) {
    const size_t at = out->Placeholder();
    if (!on) return;
    out->Patch(at, WriteMembers(out, object, [&](int32_t id, RValue*) {
                   out->WriteS32(id);
                   return true;
               }));
}

void DebugWrite_StructDump(PacketWriter* out, KKObjectBase* object, bool on) {
    const size_t at = out->Placeholder();
    if (!on) return;
    uint32_t count = 0;
    // The chain is walked at most a bounded number of links: a cycle cannot hold the answer.
    int links = 0;
    for (KKObjectBase* o = object; o && links < 256; o = o->prototype, ++links) {
        if (!o->members) continue;
        const char* cls = o->className ? o->className : "";
        if (std::strcmp(cls, "[[Instance]]") == 0 || std::strcmp(cls, "[[Method]]") == 0) continue;
        o->members->ForEach([&](int32_t id, RValue* value) {
            if (!value || RValue_Kind(value) == VALUE_UNSET) return;
            out->WriteString(Variable_GetName(id));
            if (RValue_Kind(value) == VALUE_UNDEFINED) {
                DebugWrite_Value(out, value);
            } else {
                RValue read = MakeUnset();
                // An accessor's getter may fail: the member then reads unset, the answer goes on.
                ErrorSuppressScope quiet;
                try {
                    Variable_GetIndexed(&read, value, Object_AsSelf(o), ARRAY_INDEX_NONE, false, false);
                } catch (...) {
                    FreeValueIfCounted(&read);
                    ConstructValueUnset(&read);
                }
                DebugWrite_Value(out, &read);
                FreeValueIfCounted(&read);
            }
            ++count;
        });
    }
    out->Patch(at, count);
}

void DebugWrite_Globals(PacketWriter* out, bool on) {
    const size_t at = out->Placeholder();
    if (!on) return;
    const int32_t firstUnnamed = g_DebuggerLink.firstUnnamedVariable;
    const int32_t names = Variable_GlobalNameCount();
    out->Patch(at, WriteMembers(out, g_GlobalObject, [&](int32_t id, RValue* value) {
                   if (id < kVariableIdBase) return false;
                   if (RValue_Kind(value) == VALUE_OBJECT && value->obj &&
                       (value->obj->objectKind == OBJECT_KIND_METHOD || value->obj->objectKind == 7))
                       return false;
                   const int32_t d = id - kVariableIdBase;
                   const char* name = id >= firstUnnamed && d < names ? Variable_GetName(id) : nullptr;
                   if (name) {
                       out->WriteS32(-1);
                       out->WriteString(name);
                   } else {
                       out->WriteS32(d);
                   }
                   return true;
               }));
}

void DebugWrite_RoomInstances(PacketWriter* out, bool on) {
    const size_t at = out->Placeholder();
    if (!on || !g_RunRoom) return;
    uint32_t count = 0;
    for (CInstance* inst = g_RunRoom->active.first; inst; inst = inst->roomNext) {
        out->WriteU32(static_cast<uint32_t>(inst->id));
        out->WriteU32(static_cast<uint32_t>(inst->objectIndex));
        ++count;
    }
    out->Patch(at, count);
}

void DebugWrite_DsCounts(PacketWriter* out) {
    out->WriteU32(static_cast<uint32_t>(DsListTable().length));
    out->WriteU32(static_cast<uint32_t>(DsStackTable().length));
    out->WriteU32(static_cast<uint32_t>(DsMapTable().length));
    out->WriteU32(static_cast<uint32_t>(DsQueueTable().length));
    out->WriteU32(static_cast<uint32_t>(DsPriorityTable().length));
    out->WriteU32(static_cast<uint32_t>(DsGridTable().length));
}

void DebugWrite_Instance(PacketWriter* out, CInstance* i) {
    out->WriteU32(static_cast<uint32_t>(i->id));
    out->WriteU32(static_cast<uint32_t>(i->objectIndex));
    for (float f : {i->x, i->y, i->direction, i->friction, i->gravity, i->gravityDirection, i->hspeed, i->vspeed,
                    i->speed, i->xprevious, i->yprevious})
        out->WriteF32(f);
    out->WriteU32(static_cast<uint32_t>(i->spriteIndex));
    out->WriteF32(i->imageAlpha);
    out->WriteF32(i->imageAngle);
    out->WriteU32(i->imageBlend);
    out->WriteF32(i->GetImageIndex());
    out->WriteU32(static_cast<uint32_t>(i->GetSpriteFrameCount()));
    out->WriteF32(i->imageSpeed);
    out->WriteF32(i->imageXScale);
    out->WriteF32(i->imageYScale);
    for (int32_t a = 0; a < 12; ++a) out->WriteU32(static_cast<uint32_t>(i->GetAlarm(a)));
    // Path and timeline share one record: an instance that has it sends its values (a path index of
    // -1 included), one without it the values its variables start from.
    const bool path = i->pathState != nullptr;
    out->WriteU32(static_cast<uint32_t>(path ? i->GetPathIndex() : -1));
    out->WriteF32(path ? i->GetPathPosition() : 0.0f);
    out->WriteF32(path ? i->GetPathPositionPrevious() : 0.0f);
    out->WriteU32(static_cast<uint32_t>(path ? i->GetPathEndAction() : 0));
    out->WriteF32(path ? i->GetPathScale() : 1.0f);
    out->WriteF32(path ? i->GetPathSpeed() : 0.0f);
    out->WriteF32(path ? i->GetPathOrientation() : 0.0f);
    out->WriteF32(i->xstart);
    out->WriteF32(i->ystart);
    out->WriteU32(i->HasFlag(InstanceFlags::Persistent) ? 1 : 0);
    out->WriteF32(i->depth);
    out->WriteU32(i->HasFlag(InstanceFlags::Visible) ? 1 : 0);
    out->WriteS32(i->maskIndex);
    out->WriteU32(i->HasFlag(InstanceFlags::Solid) ? 1 : 0);
    if (i->HasFlag(InstanceFlags::BBoxDirty) && g_InstanceBoxHooks.computeBBox)
        g_InstanceBoxHooks.computeBBox(i);
    out->WriteF32(i->bboxTop);
    out->WriteF32(i->bboxBottom);
    out->WriteF32(i->bboxLeft);
    out->WriteF32(i->bboxRight);
    // The sprite's size and the body's state as the instance's own variables report them (0 where
    // a variable has no value); none of either without a sprite or a body.
    const bool sprite = i->spriteIndex >= 0;
    const bool body = i->physicsObject != nullptr;
    auto variable = [&](const char* name, bool present) {
        if (!present) return 0.0;
        RValue v{};
        v.kind = VALUE_UNDEFINED;
        double d = 0;
        if (BuiltinVar_Read(i, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, &v) &&
            (RValue_Kind(&v) == VALUE_REAL || RValue_Kind(&v) == VALUE_BOOL ||
             RValue_Kind(&v) == VALUE_INT32 || RValue_Kind(&v) == VALUE_INT64))
            d = RValue_ToReal(&v);
        FreeValueIfCounted(&v);
        return d;
    };
    for (const char* name : {"sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset"})
        out->WriteF32(static_cast<float>(variable(name, sprite)));
    auto flag = [&](const char* name) { out->WriteU32(variable(name, body) > 0.5 ? 1 : 0); };
    auto real = [&](const char* name) { out->WriteF32(static_cast<float>(variable(name, body))); };
    flag("phy_active");
    flag("phy_fixed_rotation");
    for (const char* name : {"phy_rotation", "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x",
                             "phy_speed_y", "phy_position_x", "phy_position_y", "phy_angular_velocity"})
        real(name);
    flag("phy_bullet");
    real("phy_com_x");
    real("phy_com_y");
    flag("phy_dynamic");
    flag("phy_kinematic");
    real("phy_inertia");
    real("phy_mass");
    flag("phy_sleeping");
    const bool timeline = path;
    out->WriteU32(static_cast<uint32_t>(timeline ? i->GetTimelineIndex() : -1));
    out->WriteU32(i->HasFlag(InstanceFlags::TimelineRunning) ? 1 : 0);
    out->WriteF32(timeline ? i->GetTimelineSpeed() : -1.0f);
    out->WriteF32(timeline ? i->GetTimelinePosition() : -1.0f);
    out->WriteU32(i->HasFlag(InstanceFlags::TimelineLoop) ? 1 : 0);
    out->WriteF32(static_cast<float>(i->layerId));
    // The sequence instance that made it, as its variable reads (undefined when none did).
    RValue owner{};
    owner.kind = VALUE_UNDEFINED;
    if (!BuiltinVar_Read(i, BuiltinVar_FindIndex("sequence_instance"), ARRAY_INDEX_NONE, &owner)) {
        FreeValueIfCounted(&owner);
        owner.kind = VALUE_UNDEFINED;
    }
    DebugWrite_Value(out, &owner);
    FreeValueIfCounted(&owner);
    DebugWrite_InstanceVariables(out, i, true);
}

void DebugWrite_CallStack(PacketWriter* out, const VMState* first, bool on) {
    if (!on || !first) {
        out->WriteU32(0xFFFFFFFFu);
        return;
    }
    WriteArguments(out, first->argc, first->args);
    const size_t at = out->Placeholder();
    uint32_t count = 0;
    for (const VMState* s = first; s; s = s->outer) {
        // The interpreter's current position is the paused frame itself for the first one.
        if (s != first) {
            WriteStackFrame(out, s->buffer, s->current, s->self, s->other, s->argc, s->args, s->locals);
            ++count;
        }
        int32_t records = 0;
        for (const VMCallFrame* f = s->frame;
             f && f->callerCode && f->callerBuffer && records < kMaxCallRecords;
             f = VM_CallerFrame(s, f), ++records) {
            WriteStackFrame(out, f->callerBuffer, f->callerPc, f->callerSelf, f->callerOther, f->callerArgc,
                            VM_CallerArguments(s, f), f->callerLocals);
            ++count;
        }
    }
    out->Patch(at, count);
}

void DebugWrite_PausedState(PacketWriter* out, int32_t flags) {
    const bool suppressed = SuppressErrors;
    SuppressErrors = true;
    const VMState* s = g_CurrentVMState;
    if (s) {
        out->WriteU64(CodeAddress(s->code));
        out->WriteU32(static_cast<uint32_t>(s->current));
        WriteSelf(out, s->self);
        WriteSelf(out, s->other);
        DebugWrite_StructMembers(out, s->locals, (flags & 0x10) != 0);
        if ((flags & 0x20) && s->self && s->self->objectKind == OBJECT_KIND_INSTANCE) {
            out->WriteU32(1);
            DebugWrite_Instance(out, static_cast<CInstance*>(s->self));
        } else {
            out->WriteU32(0);
        }
        DebugWrite_CallStack(out, s, (flags & 0x40) != 0);
    } else {
        out->WriteU64(~uint64_t{0});
    }
    DebugWrite_Globals(out, (flags & 0x8) != 0);
    out->WriteString(Debug_TakeConsoleEcho().c_str());
    DebugWrite_DsCounts(out);
    DebugWrite_RoomInstances(out, (flags & 0x1) != 0);
    if ((flags & 0x2) && g_DebugLinkHooks.renderStates) {
        uint32_t states[37] = {};
        uint32_t colour = 0, alpha = 0;
        g_DebugLinkHooks.renderStates(states, &colour, &alpha);
        out->WriteU32(40);
        for (uint32_t word : states) out->WriteU32(word);
        out->WriteU32(colour);
        out->WriteU32(alpha);
        out->WriteU32(0);
    } else {
        out->WriteU32(0);
    }
    std::vector<int32_t> pages, surfaces;
    if ((flags & 0x4) && g_DebugLinkHooks.texturesAndSurfaces) g_DebugLinkHooks.texturesAndSurfaces(&pages, &surfaces);
    out->WriteU32(static_cast<uint32_t>(pages.size()));
    out->WriteU32(static_cast<uint32_t>(surfaces.size() / 2));
    for (int32_t page : pages) out->WriteS32(page);
    for (int32_t word : surfaces) out->WriteS32(word);
    out->WriteString(g_DebuggerLink.pendingError.c_str());
    g_DebuggerLink.pendingError.clear();
    SuppressErrors = suppressed;
}

void DebugWrite_RunningState(PacketWriter* out, int32_t flags) {
    DebugWrite_Globals(out, (flags & 0x8) != 0);
    DebugWrite_DsCounts(out);
    DebugWrite_RoomInstances(out, (flags & 0x1) != 0);
}

// ---- game data ----------------------------------------------------------------------------------

namespace {

void WriteObjects(PacketWriter* out) {
    const size_t at = out->Placeholder();
    uint32_t count = 0;
    if (g_ObjectTable) {
        g_ObjectTable->ForEach([&](CObject* o) {
            out->WriteU32(static_cast<uint32_t>(o->index));
            out->WriteU32(o->flags);
            out->WriteU32(static_cast<uint32_t>(o->spriteIndex));
            out->WriteU32(static_cast<uint32_t>(o->maskIndex));
            out->WriteU32(static_cast<uint32_t>(o->depth));
            out->WriteU32(static_cast<uint32_t>(o->parentIndex));
            out->WriteString(o->name);
            for (int32_t type = 0; type < 15; ++type) {
                const size_t events = out->Placeholder();
                uint32_t n = 0;
                o->events.ForEach([&](uint64_t key, CEvent* e) {
                    if (Event_KeyType(key) != type || !e || !e->code) return;
                    out->WriteU32(static_cast<uint32_t>(Event_KeySubtype(key)));
                    out->WriteU32(static_cast<uint32_t>(e->code->codeIndex));
                    out->WriteU64(CodeAddress(e->code));
                    out->WriteString(e->code->name);
                    ++n;
                });
                out->Patch(events, n);
            }
            ++count;
        });
    }
    out->Patch(at, count);
}

void WriteScripts(PacketWriter* out) {
    const int32_t n = Script_GetCount();
    out->WriteU32(static_cast<uint32_t>(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; ++i) {
        const CScript* s = Script_GetRecord(i);
        if (!s || s->codeIndex == -1) {
            out->WriteU32(0xFFFFFFFFu);
        } else {
            out->WriteU32(static_cast<uint32_t>(s->codeIndex) & 0x7FFFFFFFu);
            const uint64_t address = CodeAddress(s->code);
            out->WriteU64(address);
            out->WriteU64(s->code ? address + static_cast<uint64_t>(s->code->start) : 0);
        }
        out->WriteString(s ? s->name : nullptr);
    }
}

void WriteNames(PacketWriter* out) {
    const int32_t builtins = Function_Count();
    out->WriteU32(static_cast<uint32_t>(builtins));
    for (int32_t i = 0; i < builtins; ++i) {
        const FunctionEntry* e = Function_EntryAt(i);
        out->WriteString(e ? e->name : nullptr);
    }
    const size_t at = out->Placeholder();
    const int32_t names = Variable_InstanceNameCount();
    uint32_t count = 0;
    for (int32_t i = 0; i < names; ++i) {
        const char* name = Variable_GetName(kVariableIdBase + i);
        if (!name) continue;
        out->WriteS32(kVariableIdBase + i);
        out->WriteString(name);
        ++count;
    }
    out->Patch(at, count);
    g_DebuggerLink.firstUnnamedVariable = kVariableIdBase + names;
}

// The name of the n-th placed instance in the debug side file's instance list: each entry's first
// word is the file offset of the name. Null without a side file, past the list, for an offset of 0
// or for anything that does not lie inside the file.
const char* SideFileInstanceName(uint32_t n) {
    return DebugFile_ListText(g_GameDebugFile.instances, g_GameDebugFile.instanceCount, n);
}

void WriteRoomCode(PacketWriter* out) {
    const int32_t rooms = Room_GetCount();
    uint32_t placed = 0;  // instances named so far, across all rooms
    out->WriteU32(static_cast<uint32_t>(rooms > 0 ? rooms : 0));
    for (int32_t r = 0; r < rooms; ++r) {
        CRoom* room = Room_Get(r);
        out->WriteString(room && !room->name.empty() ? room->name.c_str() : nullptr);
        CCode* creation = room ? Code_GetByIndex(room->creationCodeIndex) : nullptr;
        if (creation) {
            out->WriteU32(static_cast<uint32_t>(creation->codeIndex));
            out->WriteU64(CodeAddress(creation));
        } else {
            out->WriteU32(0xFFFFFFFFu);
        }
        const size_t at = out->Placeholder();
        uint32_t count = 0;
        if (room) {
            for (const RoomInstanceRecord* record : room->instanceTable) {
                if (!record || record->id < 0) continue;
                CCode* code = Code_GetByIndex(record->creationCode);
                if (!code) continue;
                out->WriteU32(static_cast<uint32_t>(code->codeIndex));
                out->WriteU64(CodeAddress(code));
                out->WriteString(SideFileInstanceName(placed++));
                out->WriteU32(static_cast<uint32_t>(record->id));
                ++count;
            }
        }
        out->Patch(at, count);
    }
}

void WriteTimelines(PacketWriter* out) {
    const int32_t n = TimeLine_GetCount();
    out->WriteU32(static_cast<uint32_t>(n > 0 ? n : 0));
    for (int32_t t = 0; t < n; ++t) {
        out->WriteString(TimeLine_GetName(t));
        CTimeLine* line = TimeLine_Get(t);
        const int32_t moments = line ? line->GetMomentCount() : 0;
        out->WriteU32(static_cast<uint32_t>(moments));
        for (int32_t m = 0; m < moments; ++m) {
            // A moment a script added holds a script reference, not event code.
            const CEvent* e = TimeLineEntry_Event(line->GetMomentEntry(m));
            out->WriteU32(static_cast<uint32_t>(line->GetMomentTime(m)));
            out->WriteU32(static_cast<uint32_t>(e && e->code ? e->code->codeIndex : -1));
            out->WriteU64(e ? CodeAddress(e->code) : 0);
        }
    }
}

}  // namespace

void Debug_WriteGameData(PacketWriter* out) {
    out->WriteU32(0x5645525Fu);
    out->WriteU32(18);
    out->WriteU32(0);  // the operating-system code the runner reports
    out->WriteU32(0x434F4445u);
    out->WriteU32(static_cast<uint32_t>(g_CodeCount));
    int32_t written = 0;
    for (CCode* code = g_FirstCode; code; code = code->next) {
        out->WriteU32(static_cast<uint32_t>(code->codeIndex));
        out->WriteString(code->name);
        ++written;
    }
    if (DebugConsole)
        DebugConsole->Output("%d code buffers added (%d)\n", written, static_cast<int>(out->Size()));
    out->WriteU32(0x4F424A5Fu);
    WriteObjects(out);
    out->WriteU32(0x53435254u);
    WriteScripts(out);
    out->WriteU32(0x46554E43u);
    WriteNames(out);
    out->WriteU32(0x43434F44u);
    WriteRoomCode(out);
    out->WriteU32(0x544D4C4Eu);
    WriteTimelines(out);
}
