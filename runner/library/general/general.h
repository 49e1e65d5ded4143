// The general group's event, alarm and variable built-ins, and the entries compiled code calls
// directly.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// event_perform and event_user for compiled code: self's own object's handler.
void KKC_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number);
void KKC_EventUser(CInstance* self, CInstance* other, int32_t n);

void General_RegisterEventBuiltins();
void General_RegisterAlarmBuiltins();

// struct_set and struct_remove for compiled code.
void KKC_StructSet(CInstance* self, CInstance* other, RValue* target, RValue* name, RValue* value);
void KKC_StructRemove(CInstance* self, CInstance* other, RValue* target, RValue* name);

void General_RegisterVariableBuiltins();
// variable_clone(value, [depth]): the deep copy.
void F_VariableClone(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// ---- debugging -----------------------------------------------------------------------------------

// Writes one value to the main console as a line: a string's own text, any other value's text form.
// Texts over 1024 bytes go out in pieces of 1023 bytes, the line break after the last.
void DebugMessage_Output(const RValue* value);

// The in-game debug overlay's switches, as the debug built-ins set them and the overlay reads them.
constexpr uint32_t kDebugOverlayShown = 0x40000000u;
constexpr uint32_t kDebugWindowFrameRate = 0x2u;
constexpr uint32_t kDebugWindowLog = 0x4u;
struct DebugOverlayState {
    uint32_t openMask = 0;
    uint32_t collapsedMask = 0;
    float scale = 1.0f;
    float alpha = 0.8f;
};
extern DebugOverlayState g_DebugOverlay;

// Usage of one resource table: live entries, the highest live index (-1 when none) and the table's
// length. A table that only counts leaves the last two alone.
using ResourceStatsFunction = int32_t (*)(int32_t* highest, int32_t* length);

// What debug_event reads from the areas above the library. Unset entries count nothing.
struct DebugEventHooks {
    ResourceStatsFunction mpGrids = nullptr;
    ResourceStatsFunction surfaces = nullptr;
    ResourceStatsFunction audioEmitters = nullptr;
    ResourceStatsFunction particleSystems = nullptr;
    ResourceStatsFunction particleEmitters = nullptr;
    ResourceStatsFunction particleTypes = nullptr;
    ResourceStatsFunction timeSources = nullptr;
    ResourceStatsFunction sprites = nullptr;
    ResourceStatsFunction paths = nullptr;
    ResourceStatsFunction fonts = nullptr;
    // The current room's instances in list order; false when no room is current.
    bool (*forEachRoomInstance)(void (*visit)(CInstance* inst, void* user), void* user) = nullptr;
};
void DebugEvent_SetHooks(const DebugEventHooks& hooks);

// show_debug_message and the rest of the group's debugging built-ins.
void General_RegisterDebugBuiltins();
// The general group's order of built-ins after the flex panels, which open it.
const char* const* General_MiscGroupOrder(int32_t* count);
// show_error, which the interaction group registers with the dialogs.
void General_RegisterShowError();

// gc_* built-ins, and game_set_speed and game_get_speed.
void General_RegisterCollectorBuiltins();
void General_RegisterSpeedBuiltins();
