// The built-in variable catalogue: the registration order of both groups, the accessors the runtime
// core owns (script arguments, constants, game state, captions, error state, dates and times), and
// the table through which later subsystems provide the accessors of their variables.
#include "runner/core/variable/builtin_catalogue.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"

namespace {

struct Accessors {
    BuiltinVarGetter getter = nullptr;
    BuiltinVarSetter setter = nullptr;
};

BuiltinGameState g_state;
BuiltinCatalogueHooks g_hooks;
void (*g_inputRegistrar)() = nullptr;
std::unordered_map<std::string, Accessors>& Provided() {
    static std::unordered_map<std::string, Accessors> map;
    return map;
}

char* g_workingDirectory = nullptr;
bool g_workingDirectorySet = false;
RValue g_captionScore = {{0}, 0, VALUE_UNSET};
RValue g_captionLives = {{0}, 0, VALUE_UNSET};
RValue g_captionHealth = {{0}, 0, VALUE_UNSET};

constexpr int32_t kArgumentSlots = 16;
constexpr int32_t kEventTypeOther = 7;
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;

// ---- small helpers ------------------------------------------------------------------------------

inline void SetReal(RValue* result, double d) {
    FreeValueIfCounted(result);
    *result = MakeReal(d);
}
inline void SetUndefined(RValue* result) {
    FreeValueIfCounted(result);
    result->bits = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
}
inline void SetString(RValue* result, const char* text) {
    FreeValueIfCounted(result);
    result->flags = 0;
    RValue_InitString(result, text ? text : "");
}
inline double ToReal(const RValue* value) {
    return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_ToReal(value);
}
inline double Rint(double d) {
    return std::nearbyint(d);
}
bool On(const RValue* value) {
    return Rint(ToReal(value)) >= 1.0;
}

bool Unprovided(CInstance*, int32_t, RValue* result) {
    SetUndefined(result);
    return true;
}

// ---- arguments ----------------------------------------------------------------------------------

bool ArgumentMissing() {
    Error_Raise("illegal access of argument, argument is not provided to script");
    return false;
}

bool GetArgumentRelative(CInstance*, int32_t, RValue* result) {
    SetReal(result, g_state.argumentRelative ? 1 : 0);
    return true;
}

bool GetArgument(CInstance*, int32_t index, RValue* result) {
    if (index == ARRAY_INDEX_NONE) index = 0;
    if (index < 0 || index >= g_ScriptArgumentCount || !g_ScriptArguments) return ArgumentMissing();
    FreeValueIfCounted(result);
    ConstructValueCopy(result, &g_ScriptArguments[index]);
    return true;
}

bool SetArgument(CInstance* self, int32_t index, RValue* value) {
    if (index < 0 || index >= kArgumentSlots) index = 0;
    // The argument array holds only argument_count values: nothing is stored past them.
    if (index >= g_ScriptArgumentCount || !g_ScriptArguments) return ArgumentMissing();
    Array_SetElementInValue(&g_ScriptArguments[index], value, self, ARRAY_INDEX_NONE);
    return true;
}

template <int N>
bool GetArgumentN(CInstance* self, int32_t index, RValue* result) {
    if (g_ScriptArgumentCount <= N || !g_ScriptArguments) {
        SetUndefined(result);
        return true;
    }
    FreeValueIfCounted(result);
    *result = MakeUnset();
    Variable_GetIndexed(result, &g_ScriptArguments[N], self, index, false, false);
    return true;
}

template <int N>
bool SetArgumentN(CInstance* self, int32_t index, RValue* value) {
    if (g_ScriptArgumentCount <= N || !g_ScriptArguments) return ArgumentMissing();
    Array_SetElementInValue(&g_ScriptArguments[N], value, self, index);
    return true;
}

bool GetArgumentCount(CInstance*, int32_t, RValue* result) {
    SetReal(result, g_ScriptArgumentCount);
    return true;
}

// ---- constants ----------------------------------------------------------------------------------

bool GetDebugMode(CInstance*, int32_t, RValue* result) {
    SetReal(result, (g_state.generalFlags & 1) == 0 ? 1 : 0);
    return true;
}
bool GetPointerInvalid(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    result->flags = 0;
    result->bits = ~uint64_t{0};
    result->kind = VALUE_PTR;
    return true;
}
bool GetPointerNull(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    result->flags = 0;
    result->bits = 0;
    result->kind = VALUE_PTR;
    return true;
}
bool GetUndefined(CInstance*, int32_t, RValue* result) {
    SetUndefined(result);
    return true;
}
bool GetNaN(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    result->flags = 0;
    result->bits = 0x7FF8000000000000ull;
    result->kind = VALUE_REAL;
    return true;
}
bool GetInfinity(CInstance*, int32_t, RValue* result) {
    SetReal(result, HUGE_VAL);
    return true;
}
bool GetWebGL(CInstance*, int32_t, RValue* result) {
    SetReal(result, 1);
    return true;
}

// ---- instance identity --------------------------------------------------------------------------

bool GetId(CInstance* self, int32_t, RValue* result) {
    KKObjectBase* object = Self_AsObject(self);
    if (object && object->className && std::strcmp(object->className, "Object") == 0) {
        SetReal(result, -1);
        return true;
    }
    const VariableWorld& world = Variable_World();
    if (!object || object->objectKind != OBJECT_KIND_INSTANCE || !world.instanceId) {
        // Neither an instance nor a plain struct has no id either.
        SetReal(result, -1);
        return true;
    }
    BuiltinVar_ResultRef(result, REFTYPE_INSTANCE, world.instanceId(self));
    return true;
}

bool GetObjectIndex(CInstance* self, int32_t, RValue* result) {
    const VariableWorld& world = Variable_World();
    KKObjectBase* object = Self_AsObject(self);
    const int32_t index = object && object->objectKind == OBJECT_KIND_INSTANCE && world.instanceObjectIndex
                              ? world.instanceObjectIndex(self)
                              : -1;
    BuiltinVar_ResultRef(result, REFTYPE_OBJECT, index);
    return true;
}

// ---- game state ---------------------------------------------------------------------------------

bool GetTransitionKind(CInstance*, int32_t, RValue* result) {
    SetReal(result, g_state.transitionKind);
    return true;
}
bool GetTransitionSteps(CInstance*, int32_t, RValue* result) {
    SetReal(result, 0);
    return true;
}
bool SetTransitionSteps(CInstance*, int32_t, RValue*) {
    return true;
}

bool GetScore(CInstance*, int32_t, RValue* result) {
    SetReal(result, g_state.score);
    return true;
}
bool SetScore(CInstance*, int32_t, RValue* value) {
    g_state.score = Rint(ToReal(value));
    return true;
}
bool GetLives(CInstance*, int32_t, RValue* result) {
    SetReal(result, g_state.lives);
    return true;
}
bool SetLives(CInstance*, int32_t, RValue* value) {
    const double old = g_state.lives;
    g_state.lives = Rint(ToReal(value));
    if (old > 0 && g_state.lives < 1 && g_hooks.performForAll)
        g_hooks.performForAll(kEventTypeOther, kOtherNoMoreLives);
    return true;
}
bool GetHealth(CInstance*, int32_t, RValue* result) {
    SetReal(result, g_state.health);
    return true;
}
bool SetHealth(CInstance*, int32_t, RValue* value) {
    const double old = g_state.health;
    g_state.health = ToReal(value);
    if (old > 0 && g_state.health <= 0 && g_hooks.performForAll)
        g_hooks.performForAll(kEventTypeOther, kOtherNoMoreHealth);
    return true;
}

bool GetGameId(CInstance*, int32_t, RValue* result) {
    SetReal(result, g_state.gameId);
    return true;
}
bool GetDisplayName(CInstance*, int32_t, RValue* result) {
    SetString(result, g_state.displayName);
    return true;
}
bool GetProjectName(CInstance*, int32_t, RValue* result) {
    SetString(result, g_state.projectName);
    return true;
}
bool GetWorkingDirectory(CInstance*, int32_t, RValue* result) {
    FreeValueIfCounted(result);
    *result = MakeUnset();
    RValue_SetDirectory(result, BuiltinVar_WorkingDirectory());
    return true;
}
bool GetProgramDirectory(CInstance*, int32_t, RValue* result) {
    std::string path;
    if (g_state.executablePath) {
        path = g_state.executablePath;
    } else {
        char buffer[4096];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) path.assign(buffer, static_cast<size_t>(n));
    }
    const size_t cut = path.find_last_of("/\\");
    path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    FreeValueIfCounted(result);
    *result = MakeUnset();
    RValue_SetDirectory(result, path.c_str());
    return true;
}

template <bool BuiltinGameState::*Flag>
bool GetShowFlag(CInstance*, int32_t, RValue* result) {
    SetReal(result, g_state.*Flag ? 1 : 0);
    return true;
}
template <bool BuiltinGameState::*Flag>
bool SetShowFlag(CInstance*, int32_t, RValue* value) {
    g_state.*Flag = On(value);
    if (Flag == &BuiltinGameState::showScore) g_state.showScoreSet = true;
    return true;
}

// Captions share the string record of the value they were given.
template <RValue* Caption>
bool GetCaption(CInstance*, int32_t, RValue* result) {
    if (RValue_Kind(Caption) != VALUE_STRING) {
        SetString(result, "");
        return true;
    }
    FreeValueIfCounted(result);
    ConstructValueCopy(result, Caption);
    return true;
}
template <RValue* Caption>
bool SetCaption(CInstance*, int32_t, RValue* value) {
    if (RValue_Kind(value) == VALUE_STRING) {
        AssignValue(Caption, value);
    } else {
        // Any other value leaves no caption.
        FreeValueIfCounted(Caption);
        ConstructValueUnset(Caption);
    }
    return true;
}

// ---- time ---------------------------------------------------------------------------------------

int64_t Microseconds() {
    if (g_hooks.microseconds) return g_hooks.microseconds();
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
        .count();
}
bool GetCurrentTime(CInstance*, int32_t, RValue* result) {
    SetReal(result, static_cast<double>(Microseconds() / 1000));
    return true;
}
std::tm Now() {
    std::tm tm{};
    if (g_hooks.currentTm) {
        g_hooks.currentTm(&tm);
    } else {
        const std::time_t t = std::time(nullptr);
        localtime_r(&t, &tm);
    }
    return tm;
}
template <int Field>
bool GetDatePart(CInstance*, int32_t, RValue* result) {
    const std::tm tm = Now();
    const int values[] = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                          tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    SetReal(result, values[Field]);
    return true;
}

// ---- events and errors --------------------------------------------------------------------------

template <int Field>
bool GetEventPart(CInstance*, int32_t, RValue* result) {
    int32_t parts[4] = {0, 0, -1, 0};
    if (g_ErrorHooks.eventContext) g_ErrorHooks.eventContext(&parts[0], &parts[1], &parts[2], &parts[3]);
    SetReal(result, parts[Field]);
    return true;
}

bool GetErrorOccurred(CInstance*, int32_t, RValue* result) {
    SetReal(result, ErrorOccurred ? 1 : 0);
    return true;
}
bool SetErrorOccurred(CInstance*, int32_t, RValue* value) {
    ErrorOccurred = RValue_ToReal(value) >= 0.5;
    return true;
}
bool GetErrorLast(CInstance*, int32_t, RValue* result) {
    if (!LastErrorText) {
        SetString(result, "");
        return true;
    }
    RValue shared;
    shared.flags = 0;
    shared.str = LastErrorText;
    shared.kind = VALUE_STRING;
    FreeValueIfCounted(result);
    ConstructValueCopy(result, &shared);
    return true;
}
bool SetErrorLast(CInstance*, int32_t, RValue* value) {
    CountedString* old = LastErrorText;
    LastErrorText = nullptr;
    if (RValue_Kind(value) == VALUE_STRING && value->str) {
        RValue shared;
        ConstructValueCopy(&shared, value);
        LastErrorText = shared.str;
    }
    if (old) ReleaseStringRecord(old);
    return true;
}

// ---- the catalogue ------------------------------------------------------------------------------

struct CatalogueEntry {
    const char* name;
    BuiltinVarGetter getter;
    BuiltinVarSetter setter;
};

#define ARGN(n) \
    { "argument" #n, GetArgumentN<n>, SetArgumentN<n> }

const CatalogueEntry kInstanceGroup[] = {
    {"x", nullptr, nullptr},
    {"y", nullptr, nullptr},
    {"xprevious", nullptr, nullptr},
    {"yprevious", nullptr, nullptr},
    {"xstart", nullptr, nullptr},
    {"ystart", nullptr, nullptr},
    {"hspeed", nullptr, nullptr},
    {"vspeed", nullptr, nullptr},
    {"direction", nullptr, nullptr},
    {"speed", nullptr, nullptr},
    {"friction", nullptr, nullptr},
    {"gravity", nullptr, nullptr},
    {"gravity_direction", nullptr, nullptr},
    {"in_collision_tree", nullptr, nullptr},
    {"object_index", GetObjectIndex, nullptr},
    {"id", GetId, nullptr},
    {"alarm", nullptr, nullptr},
    {"solid", nullptr, nullptr},
    {"visible", nullptr, nullptr},
    {"managed", nullptr, nullptr},
    {"persistent", nullptr, nullptr},
    {"depth", nullptr, nullptr},
    {"bbox_left", nullptr, nullptr},
    {"bbox_right", nullptr, nullptr},
    {"bbox_top", nullptr, nullptr},
    {"bbox_bottom", nullptr, nullptr},
    {"sprite_index", nullptr, nullptr},
    {"image_index", nullptr, nullptr},
    {"image_single", nullptr, nullptr},
    {"image_number", nullptr, nullptr},
    {"sprite_width", nullptr, nullptr},
    {"sprite_height", nullptr, nullptr},
    {"sprite_xoffset", nullptr, nullptr},
    {"sprite_yoffset", nullptr, nullptr},
    {"image_xscale", nullptr, nullptr},
    {"image_yscale", nullptr, nullptr},
    {"image_angle", nullptr, nullptr},
    {"image_alpha", nullptr, nullptr},
    {"image_blend", nullptr, nullptr},
    {"image_speed", nullptr, nullptr},
    {"mask_index", nullptr, nullptr},
    {"path_index", nullptr, nullptr},
    {"path_position", nullptr, nullptr},
    {"path_positionprevious", nullptr, nullptr},
    {"path_speed", nullptr, nullptr},
    {"path_scale", nullptr, nullptr},
    {"path_orientation", nullptr, nullptr},
    {"path_endaction", nullptr, nullptr},
    {"timeline_index", nullptr, nullptr},
    {"timeline_position", nullptr, nullptr},
    {"timeline_speed", nullptr, nullptr},
    {"timeline_running", nullptr, nullptr},
    {"timeline_loop", nullptr, nullptr},
    {"async_load", nullptr, nullptr},
    {"event_data", nullptr, nullptr},
    {"phy_rotation", nullptr, nullptr},
    {"phy_position_x", nullptr, nullptr},
    {"phy_position_y", nullptr, nullptr},
    {"phy_angular_velocity", nullptr, nullptr},
    {"phy_linear_velocity_x", nullptr, nullptr},
    {"phy_linear_velocity_y", nullptr, nullptr},
    {"phy_speed_x", nullptr, nullptr},
    {"phy_speed_y", nullptr, nullptr},
    {"phy_angular_damping", nullptr, nullptr},
    {"phy_linear_damping", nullptr, nullptr},
    {"phy_bullet", nullptr, nullptr},
    {"phy_fixed_rotation", nullptr, nullptr},
    {"phy_active", nullptr, nullptr},
    {"phy_mass", nullptr, nullptr},
    {"phy_inertia", nullptr, nullptr},
    {"phy_com_x", nullptr, nullptr},
    {"phy_com_y", nullptr, nullptr},
    {"phy_speed", nullptr, nullptr},
    {"phy_dynamic", nullptr, nullptr},
    {"phy_kinematic", nullptr, nullptr},
    {"phy_sleeping", nullptr, nullptr},
    {"phy_position_xprevious", nullptr, nullptr},
    {"phy_position_yprevious", nullptr, nullptr},
    {"phy_collision_points", nullptr, nullptr},
    {"phy_collision_x", nullptr, nullptr},
    {"phy_collision_y", nullptr, nullptr},
    {"phy_col_normal_x", nullptr, nullptr},
    {"phy_col_normal_y", nullptr, nullptr},
    {"display_aa", nullptr, nullptr},
    {"delta_time", nullptr, nullptr},
    {"webgl_enabled", GetWebGL, nullptr},
    {"layer", nullptr, nullptr},
    {"in_sequence", nullptr, nullptr},
    {"sequence_instance", nullptr, nullptr},
    {"drawn_by_sequence", nullptr, nullptr},
};

// The input module's six, in their order; registered by its registrar when installed.
constexpr int32_t kInputFirst = 69;  // index of "mouse_button" below
constexpr int32_t kInputCount = 6;

const CatalogueEntry kGlobalGroup[] = {
    {"argument_relative", GetArgumentRelative, nullptr},
    {"argument", GetArgument, SetArgument},
    ARGN(0),
    ARGN(1),
    ARGN(2),
    ARGN(3),
    ARGN(4),
    ARGN(5),
    ARGN(6),
    ARGN(7),
    ARGN(8),
    ARGN(9),
    ARGN(10),
    ARGN(11),
    ARGN(12),
    ARGN(13),
    ARGN(14),
    ARGN(15),
    {"argument_count", GetArgumentCount, nullptr},
    {"debug_mode", GetDebugMode, nullptr},
    {"pointer_invalid", GetPointerInvalid, nullptr},
    {"pointer_null", GetPointerNull, nullptr},
    {"undefined", GetUndefined, nullptr},
    {"NaN", GetNaN, nullptr},
    {"infinity", GetInfinity, nullptr},
    {"room", nullptr, nullptr},
    {"room_first", nullptr, nullptr},
    {"room_last", nullptr, nullptr},
    {"transition_kind", GetTransitionKind, SV_TransitionKind},
    {"transition_steps", GetTransitionSteps, SetTransitionSteps},
    {"score", GetScore, SetScore},
    {"lives", GetLives, SetLives},
    {"health", GetHealth, SetHealth},
    {"game_id", GetGameId, nullptr},
    {"game_display_name", GetDisplayName, nullptr},
    {"game_project_name", GetProjectName, nullptr},
    {"game_save_id", nullptr, nullptr},
    {"working_directory", GetWorkingDirectory, nullptr},
    {"temp_directory", nullptr, nullptr},
    {"cache_directory", nullptr, nullptr},
    {"program_directory", GetProgramDirectory, nullptr},
    {"instance_count", nullptr, nullptr},
    {"instance_id", nullptr, nullptr},
    {"room_width", nullptr, nullptr},
    {"room_height", nullptr, nullptr},
    {"room_caption", nullptr, nullptr},
    {"room_speed", nullptr, nullptr},
    {"room_persistent", nullptr, nullptr},
    {"view_enabled", nullptr, nullptr},
    {"view_current", nullptr, nullptr},
    {"view_visible", nullptr, nullptr},
    {"view_xview", nullptr, nullptr},
    {"view_yview", nullptr, nullptr},
    {"view_wview", nullptr, nullptr},
    {"view_hview", nullptr, nullptr},
    {"view_xport", nullptr, nullptr},
    {"view_yport", nullptr, nullptr},
    {"view_wport", nullptr, nullptr},
    {"view_hport", nullptr, nullptr},
    {"view_angle", nullptr, nullptr},
    {"view_hborder", nullptr, nullptr},
    {"view_vborder", nullptr, nullptr},
    {"view_hspeed", nullptr, nullptr},
    {"view_vspeed", nullptr, nullptr},
    {"view_object", nullptr, nullptr},
    {"view_surface_id", nullptr, nullptr},
    {"view_camera", nullptr, nullptr},
    {"mouse_x", nullptr, nullptr},
    {"mouse_y", nullptr, nullptr},
    {"mouse_button", nullptr, nullptr},
    {"mouse_lastbutton", nullptr, nullptr},
    {"keyboard_key", nullptr, nullptr},
    {"keyboard_lastkey", nullptr, nullptr},
    {"keyboard_lastchar", nullptr, nullptr},
    {"keyboard_string", nullptr, nullptr},
    {"cursor_sprite", nullptr, nullptr},
    {"show_score", GetShowFlag<&BuiltinGameState::showScore>, SetShowFlag<&BuiltinGameState::showScore>},
    {"show_lives", GetShowFlag<&BuiltinGameState::showLives>, SetShowFlag<&BuiltinGameState::showLives>},
    {"show_health", GetShowFlag<&BuiltinGameState::showHealth>, SetShowFlag<&BuiltinGameState::showHealth>},
    {"caption_score", GetCaption<&g_captionScore>, SetCaption<&g_captionScore>},
    {"caption_lives", GetCaption<&g_captionLives>, SetCaption<&g_captionLives>},
    {"caption_health", GetCaption<&g_captionHealth>, SetCaption<&g_captionHealth>},
    {"fps", nullptr, nullptr},
    {"fps_real", nullptr, nullptr},
    {"current_time", GetCurrentTime, nullptr},
    {"current_year", GetDatePart<0>, nullptr},
    {"current_month", GetDatePart<1>, nullptr},
    {"current_day", GetDatePart<2>, nullptr},
    {"current_weekday", GetDatePart<3>, nullptr},
    {"current_hour", GetDatePart<4>, nullptr},
    {"current_minute", GetDatePart<5>, nullptr},
    {"current_second", GetDatePart<6>, nullptr},
    {"event_type", GetEventPart<0>, nullptr},
    {"event_number", GetEventPart<1>, nullptr},
    {"event_object", GetEventPart<2>, nullptr},
    {"event_action", GetEventPart<3>, nullptr},
    {"error_occurred", GetErrorOccurred, SetErrorOccurred},
    {"error_last", GetErrorLast, SetErrorLast},
    {"application_surface", nullptr, nullptr},
    {"font_texture_page_size", nullptr, nullptr},
    {"audio_bus_main", nullptr, nullptr},
    {"os_type", nullptr, nullptr},
    {"os_device", nullptr, nullptr},
    {"os_version", nullptr, nullptr},
    {"os_browser", nullptr, nullptr},
    {"browser_width", nullptr, nullptr},
    {"browser_height", nullptr, nullptr},
    {"rollback_current_frame", nullptr, nullptr},
    {"rollback_confirmed_frame", nullptr, nullptr},
    {"rollback_event_id", nullptr, nullptr},
    {"rollback_event_param", nullptr, nullptr},
    {"rollback_game_running", nullptr, nullptr},
    {"rollback_api_server", nullptr, nullptr},
    {"wallpaper_config", nullptr, nullptr},
    {"wallpaper_subscription_data", nullptr, nullptr},
};

#undef ARGN

constexpr int32_t kInstanceCount = static_cast<int32_t>(sizeof kInstanceGroup / sizeof kInstanceGroup[0]);
constexpr int32_t kGlobalCount = static_cast<int32_t>(sizeof kGlobalGroup / sizeof kGlobalGroup[0]);

const CatalogueEntry* FindEntry(const char* name) {
    for (const CatalogueEntry& e : kInstanceGroup)
        if (std::strcmp(e.name, name) == 0) return &e;
    for (const CatalogueEntry& e : kGlobalGroup)
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

void RegisterEntry(const CatalogueEntry& entry) {
    auto& provided = Provided();
    auto it = provided.find(entry.name);
    if (it != provided.end() && it->second.getter) {
        BuiltinVar_Register(entry.name, it->second.getter, it->second.setter);
        return;
    }
    if (entry.getter) {
        BuiltinVar_Register(entry.name, entry.getter, entry.setter);
        return;
    }
    BuiltinVar_Register(entry.name, Unprovided, nullptr);
}

static_assert(sizeof kGlobalGroup / sizeof kGlobalGroup[0] > kInputFirst + kInputCount);

}  // namespace

void BuiltinCatalogue_RegisterInstanceGroup() {
    for (const CatalogueEntry& e : kInstanceGroup) RegisterEntry(e);
}

void BuiltinCatalogue_RegisterGlobalGroup() {
    for (int32_t i = 0; i < kGlobalCount; ++i) {
        if (g_inputRegistrar && i == kInputFirst) {
            g_inputRegistrar();
            i += kInputCount - 1;
            continue;
        }
        RegisterEntry(kGlobalGroup[i]);
    }
}

// ---- interface ----------------------------------------------------------------------------------

void BuiltinVar_ResultReal(RValue* result, double value) {
    SetReal(result, value);
}
void BuiltinVar_ResultRef(RValue* result, int32_t referenceType, int32_t index) {
    FreeValueIfCounted(result);
    *result = MakeRef(referenceType, index);
}
void BuiltinVar_ResultUndefined(RValue* result) {
    SetUndefined(result);
}
double BuiltinVar_ValueReal(const RValue* value) {
    return ToReal(value);
}
double BuiltinVar_ValueRint(const RValue* value) {
    return Rint(ToReal(value));
}

bool BuiltinCatalogue_Provide(const char* name, BuiltinVarGetter getter, BuiltinVarSetter setter) {
    if (!name || !FindEntry(name)) return false;
    Provided()[name] = Accessors{getter, setter};
    return true;
}

bool BuiltinCatalogue_HasAccessors(const char* name) {
    const CatalogueEntry* entry = name ? FindEntry(name) : nullptr;
    if (!entry) return false;
    // The input module's six come from its registrar.
    const CatalogueEntry* input = kGlobalGroup + kInputFirst;
    if (g_inputRegistrar && entry >= input && entry < input + kInputCount) return true;
    auto it = Provided().find(name);
    return entry->getter || (it != Provided().end() && it->second.getter);
}

void BuiltinCatalogue_ClearProvided() {
    Provided().clear();
}

void BuiltinCatalogue_SetInputRegistrar(void (*registrar)()) {
    g_inputRegistrar = registrar;
}

void BuiltinCatalogue_SetHooks(const BuiltinCatalogueHooks& hooks) {
    g_hooks = hooks;
}

const BuiltinCatalogueHooks& BuiltinCatalogue_Hooks() {
    return g_hooks;
}

BuiltinGameState& BuiltinCatalogue_State() {
    return g_state;
}

void BuiltinCatalogue_Reset() {
    for (RValue* caption : {&g_captionScore, &g_captionLives, &g_captionHealth}) {
        FreeValueIfCounted(caption);
        ConstructValueUnset(caption);
    }
    g_state = BuiltinGameState{};
}

void BuiltinCatalogue_SetStartCaption(const char* health) {
    FreeValueIfCounted(&g_captionHealth);
    RValue_InitString(&g_captionHealth, health);
}

void BuiltinVar_InitWorkingDirectory(const char* gameDataPath) {
    if (g_workingDirectorySet) return;
    g_workingDirectorySet = true;
    const char* path = gameDataPath ? gameDataPath : "";
    const char* last = std::strrchr(path, '/');
    if (!last) last = std::strrchr(path, '\\');
    const size_t length = last && last != path ? static_cast<size_t>(last - path) + 1 : 0;
    MemoryManager_FreeDefault(g_workingDirectory);
    g_workingDirectory = static_cast<char*>(MemoryManager_Alloc(length + 1, "Variable_BuiltIn", 455, false));
    if (!g_workingDirectory) return;
    std::memcpy(g_workingDirectory, path, length);
    g_workingDirectory[length] = 0;
    if (length == 0 || !MainConsole) return;
    const std::string hashes(73, '#');
    MainConsole->Output("%s\n", hashes.c_str());
    MainConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory);
    MainConsole->Output("%s\n", hashes.c_str());
}

const char* BuiltinVar_WorkingDirectory() {
    return g_workingDirectory ? g_workingDirectory : "";
}

void BuiltinVar_ResetWorkingDirectory() {
    MemoryManager_FreeDefault(g_workingDirectory);
    g_workingDirectory = nullptr;
    g_workingDirectorySet = false;
}

bool SV_TransitionKind(CInstance*, int32_t, RValue*) {
    if (MainConsole)
        MainConsole->Output(
            "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
            "SV_TransitionKind() .\n");
    g_state.transitionKind = 0;
    return true;
}

int32_t BuiltinCatalogue_InstanceNameCount() {
    return kInstanceCount;
}
const char* BuiltinCatalogue_InstanceName(int32_t i) {
    return i >= 0 && i < kInstanceCount ? kInstanceGroup[i].name : nullptr;
}
int32_t BuiltinCatalogue_GlobalNameCount() {
    return kGlobalCount;
}
const char* BuiltinCatalogue_GlobalName(int32_t i) {
    return i >= 0 && i < kGlobalCount ? kGlobalGroup[i].name : nullptr;
}
