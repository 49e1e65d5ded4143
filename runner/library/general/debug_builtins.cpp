// Debug messages, the debug overlay's switches and debug_event's commands.
#include <iterator>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "runner/core/call/call.h"
#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/error/debug_output.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/library/buffer/buffer_manager.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_sequences.h"
#include "runner/library/general/general.h"
#include "runner/library/string/string_builtins.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/shell/error/error_form.h"

DebugOverlayState g_DebugOverlay;

namespace {

DebugEventHooks g_hooks;

constexpr size_t kPieceBytes = 1023;

void WriteLine(const char* text, size_t length) {
    if (!MainConsole) return;
    // Long lines go out in pieces so that no single write is larger than the console's line buffer.
    size_t at = 0;
    if (length > kPieceBytes + 1) {
        const size_t pieces = (length - 1) / kPieceBytes;
        std::string piece;
        for (size_t i = 0; i < pieces; ++i, at += kPieceBytes) {
            piece.assign(text + at, kPieceBytes);
            MainConsole->Output("%s", piece.c_str());
        }
    }
    MainConsole->Output("%s\n", text + at);
}

bool Present(int32_t argc, RValue* args, int32_t i) {
    return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED;
}

// Writes the line a string built-in makes of the arguments.
void OutputTextOf(BuiltinFunction build, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    RValue text;
    text.kind = VALUE_UNDEFINED;
    text.flags = 0;
    ValueReleaseGuard guard{&text};
    build(text, self, other, argc, args);
    DebugMessage_Output(&text);
    DebugOutput_Queue(kDebugOutputGeneralKind, RValue_StringText(&text));
}

void F_ShowDebugMessage(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    OutputTextOf(F_String, self, other, argc, args);
}

void F_ShowDebugMessageExt(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    if (RValue_Kind(&args[0]) != VALUE_STRING) return Error_Raise("string_build_ext :: argument 0 is not a string");
    if (RValue_Kind(&args[1]) != VALUE_ARRAY || !args[1].arr)
        return Error_Raise("string_build_ext :: argument 1 is not an array");
    OutputTextOf(F_StringExt, self, other, argc, args);
}

void F_ShowDebugLog(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    constexpr uint32_t bits = kDebugOverlayShown | kDebugWindowLog;
    if (Arg_GetBool(args, 0))
        g_DebugOverlay.openMask |= bits;
    else
        g_DebugOverlay.openMask &= ~bits;
}

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    constexpr uint32_t bits = kDebugOverlayShown | kDebugWindowFrameRate;
    if (Arg_GetBool(args, 0)) {
        g_DebugOverlay.openMask |= bits;
        g_DebugOverlay.collapsedMask |= bits;
    } else {
        g_DebugOverlay.openMask &= ~kDebugOverlayShown;
    }
    if (Present(argc, args, 1)) {
        if (Arg_GetBool(args, 1))
            g_DebugOverlay.collapsedMask |= bits;
        else
            g_DebugOverlay.collapsedMask &= ~kDebugWindowFrameRate;
    }
    if (Present(argc, args, 2)) g_DebugOverlay.scale = std::clamp(Arg_GetFloat(args, 2), 0.5f, 4.0f);
    if (Present(argc, args, 3)) g_DebugOverlay.alpha = std::clamp(Arg_GetFloat(args, 3), 0.0f, 1.0f);
}

void F_IsDebugOverlayOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignBool(&result, (g_DebugOverlay.openMask & kDebugOverlayShown) != 0);
}

// ---- debug_event ---------------------------------------------------------------------------------

struct EventRun {
    KKObjectBase* out;
    bool quiet;
};

int64_t StoreMemoryFigure(void* user, const char* key, int64_t value) {
    static_cast<EventRun*>(user)->out->AddInt64(key, value, 0);
    return value;
}

// Private memory of the process: anonymous resident pages and swapped-out pages; -1 when unknown.
int64_t ProcessPrivateBytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int64_t total = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        long long kb = 0;
        if (std::sscanf(line, "RssAnon: %lld kB", &kb) == 1 || std::sscanf(line, "VmSwap: %lld kB", &kb) == 1) {
            total += static_cast<int64_t>(kb) * 1024;
            found = true;
        }
    }
    std::fclose(f);
    return found ? total : -1;
}

int32_t QueueStats(int32_t* h, int32_t* l) {
    return DsTable_Stats(DsQueueTable(), h, l);
}
int32_t GridStats(int32_t* h, int32_t* l) {
    return DsTable_Stats(DsGridTable(), h, l);
}
int32_t PriorityStats(int32_t* h, int32_t* l) {
    return DsTable_Stats(DsPriorityTable(), h, l);
}
int32_t StackStats(int32_t* h, int32_t* l) {
    return DsTable_Stats(DsStackTable(), h, l);
}

struct IndexedTable {
    const char* prefix;  // key stem: "<stem>Count", "<stem>MaxIndex", "<stem>ArrayAllocatedSize"
    const char* line;    // nullptr: the line comes later with the plain counts
    ResourceStatsFunction stats;
    bool indexed;
};

void StoreReal(EventRun& run, const std::string& key, double value) {
    run.out->AddNumber(key.c_str(), value, 0);
}

void ResourceCounts(EventRun& run) {
    const IndexedTable tables[] = {
        {"list", "DS Lists: %d (Max Index %d Allocated Size %d)\n", DsList_Stats, true},
        {"map", "DS Maps: %d (Max Index %d Allocated Size %d)\n", DsMap_Stats, true},
        {"queue", "DS Queues: %d (Max Index %d Allocated Size %d)\n", QueueStats, true},
        {"grid", "DS Grids: %d (Max Index %d Allocated Size %d)\n", GridStats, true},
        {"priority", "DS Priority: %d (Max Index %d Allocated Size %d)\n", PriorityStats, true},
        {"stack", "DS Stacks: %d (Max Index %d Allocated Size %d)\n", StackStats, true},
        {"mpGrid", "MPGrids : %d (Max Index %d Allocated Size %d)\n", g_hooks.mpGrids, true},
        {"buffer", "Buffers : %d (Max Index %d Allocated Size %d)\n", BufferManager_CountLive, true},
        {"surface", nullptr, g_hooks.surfaces, false},
        {"audioEmitter", "Audio Emitters : %d (Max Index %d Allocated Size %d)\n", g_hooks.audioEmitters, true},
        {"partSystem", "Particle Systems : %d (Max Index %d Allocated Size %d)\n", g_hooks.particleSystems, true},
        {"partEmitter", nullptr, g_hooks.particleEmitters, false},
        {"partType", "Particle Types : %d (Max Index %d Allocated Size %d)\n", g_hooks.particleTypes, true},
    };
    if (!run.quiet && DebugConsole) DebugConsole->Output("Resource Counts\n");
    int32_t surfaceCount = 0, partEmitterCount = 0;
    for (const IndexedTable& t : tables) {
        int32_t highest = -1, length = 0;
        const int32_t count = t.stats ? t.stats(&highest, &length) : 0;
        const std::string stem(t.prefix);
        StoreReal(run, stem + "Count", count);
        if (!t.indexed) {
            // The two plain counts are told apart by their key, not by their (possibly unset) hook.
            (stem == "surface" ? surfaceCount : partEmitterCount) = count;
            continue;
        }
        StoreReal(run, stem + "MaxIndex", highest);
        StoreReal(run, stem + "ArrayAllocatedSize", length);
        if (!run.quiet && DebugConsole) DebugConsole->Output(t.line, count, highest, length);
    }
    auto countOf = [](ResourceStatsFunction f) {
        int32_t highest = -1, length = 0;
        return f ? f(&highest, &length) : 0;
    };
    const struct {
        const char* key;
        const char* line;
        int32_t count;
    } plain[] = {
        {"timeSourceCount", "Time Sources: %d\n", countOf(g_hooks.timeSources)},
        {"spriteCount", "Sprites: %d\n", countOf(g_hooks.sprites)},
        {"pathCount", "Paths: %d\n", countOf(g_hooks.paths)},
        {"fontCount", "Fonts: %d\n", countOf(g_hooks.fonts)},
        {"roomCount", "Rooms: %d\n", Room_GetCount()},
        {"timelineCount", "Timelines: %d\n", TimeLine_GetCount()},
    };
    for (const auto& p : plain) StoreReal(run, p.key, p.count);
    if (!run.quiet && DebugConsole) {
        DebugConsole->Output("Surfaces: %d\n", surfaceCount);
        DebugConsole->Output("Particle Emitters: %d\n", partEmitterCount);
        for (const auto& p : plain) DebugConsole->Output(p.line, p.count);
    }
    int32_t instances = 0;
    if (g_hooks.forEachRoomInstance &&
        g_hooks.forEachRoomInstance([](CInstance*, void* user) { ++*static_cast<int32_t*>(user); }, &instances)) {
        StoreReal(run, "instanceCount", instances);
        if (!run.quiet && DebugConsole) DebugConsole->Output("Instances: %d\n", instances);
    }
}

void DumpInstances() {
    if (!g_hooks.forEachRoomInstance) return;
    int32_t n = 0;
    g_hooks.forEachRoomInstance(
        [](CInstance* inst, void* user) {
            int32_t& number = *static_cast<int32_t*>(user);
            const char* name = Object_GetName(inst->objectIndex);
            if (!DebugConsole) {
            } else if (name) {
                DebugConsole->Output("Instance %d of type %s\n", number, name);
            } else {
                DebugConsole->Output("Instance %d of unknown type \n", number);
            }
            ++number;
        },
        &n);
}

void CrashNow() {
#ifdef NDEBUG
    // A script must not be able to take a released game down on purpose.
    if (MainConsole) MainConsole->Output("debug_event: CrashNow is ignored in release builds\n");
#else
    std::abort();
#endif
}

// Commands are matched on their first `length` bytes only, so longer words that start the same act
// the same.
bool Matches(const char* command, const char* word, size_t length) {
    return std::strncmp(command, word, length) == 0;
}

void RunCommand(const char* command, EventRun& run) {
    if (Matches(command, "DumpMemory", 6)) {
        MemoryManager_ReportStats(StoreMemoryFigure, &run, run.quiet);
    } else if (Matches(command, "CrashNow", 8)) {
        CrashNow();
    } else if (Matches(command, "gg_callback", 11) || Matches(command, "glDebug", 7)) {
    } else if (Matches(command, "VMTraceOn", 9)) {
        g_VMTrace = true;
    } else if (Matches(command, "VMTraceOff", 10)) {
        g_VMTrace = false;
    } else if (Matches(command, "VMBadRefsIgnore", 15)) {
        g_VMBadRefsIgnore = true;
    } else if (Matches(command, "VMBadRefsCrash", 14)) {
        g_VMBadRefsIgnore = false;
    } else if (Matches(command, "MultithreadGCOn", 15)) {
        g_GCSettings.threadWanted = true;
    } else if (Matches(command, "MultithreadGCOff", 15)) {
        g_GCSettings.threadWanted = false;
    } else if (Matches(command, "OutputDebugOn", 13)) {
        g_ConsoleOutputDebugString = true;
    } else if (Matches(command, "OutputDebugOff", 14)) {
        g_ConsoleOutputDebugString = false;
    } else if (Matches(command, "BreakOnError", 12)) {
        ErrorForm_SetBreakOnError(true);
    } else if (Matches(command, "ResourceCounts", 14)) {
        ResourceCounts(run);
    } else if (Matches(command, "DumpInstances", 10)) {
        DumpInstances();
    } else if (Matches(command, "GetUsedMem", 10)) {
        run.out->AddInt64("usedMem", ProcessPrivateBytes(), 0);
    }
}

void F_DebugEvent(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* command = Arg_GetString(args, 0);
    KKObjectBase* out = Struct_CreateInValue(&result);
    Struct_SetupGenericObjectOn(out);
    EventRun run{out, argc == 2 && Arg_GetBool(args, 1)};
    RunCommand(command ? command : "", run);
    // Every command, known or not, reaches the IDE's log.
    DebugOutput_Queue(kDebugOutputGeneralKind, command ? command : "");
}

// show_error(text, abort): the runtime's error form; abort ends the game.
void F_ShowError(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    RValue text;
    text.kind = VALUE_UNDEFINED;
    text.flags = 0;
    ValueReleaseGuard guard{&text};
    F_String(text, self, other, 1, args);
    const char* message = RValue_StringText(&text);
    Error_ShowOrThrow(message ? message : "", Arg_GetBool(args, 1), false);
    // Only an error shown while an unhandled-exception report runs comes back here.
    DebugOutput_Queue(kDebugOutputGeneralKind, "Show error");
}

}  // namespace

void DebugMessage_Output(const RValue* value) {
    if (RValue_Kind(value) == VALUE_STRING) {
        const char* text = RValue_StringText(value);
        if (!text) text = "";
        WriteLine(text, std::strlen(text));
        return;
    }
    ScopedTextCursor text(256);
    RValue_AppendText(&text.cursor, value);
    const char* start = text.cursor.start ? text.cursor.start : "";
    WriteLine(start, std::strlen(start));
}

void DebugEvent_SetHooks(const DebugEventHooks& hooks) {
    g_hooks = hooks;
}

void General_RegisterShowError() {
    Function_Register("show_error", F_ShowError, 2);
}

void General_RegisterDebugBuiltins() {
    Function_Register("show_debug_message", F_ShowDebugMessage, -1);
    Function_Register("show_debug_message_ext", F_ShowDebugMessageExt, 2);
    Function_Register("show_debug_overlay", F_ShowDebugOverlay, -1);
    Function_Register("is_debug_overlay_open", F_IsDebugOverlayOpen, 0);
    Function_Register("show_debug_log", F_ShowDebugLog, 1);
    Function_Register("debug_event", F_DebugEvent, -1);
}

namespace {

constexpr const char* kMiscGroupOrder[] = {
    "event_inherited",
    "event_perform",
    "event_perform_async",
    "event_user",
    "event_perform_object",
    "external_define",
    "external_call",
    "external_free",
    "window_handle",
    "window_device",
    "show_debug_message",
    "show_debug_message_ext",
    "show_debug_overlay",
    "is_debug_overlay_open",
    "show_debug_log",
    "debug_event",
    "debug_get_callstack",
    "gif_add_surface",
    "gif_save",
    "gif_save_buffer",
    "gif_open",
    "alarm_set",
    "alarm_get",
    "variable_global_exists",
    "variable_global_get",
    "variable_global_set",
    "variable_instance_exists",
    "variable_instance_get",
    "variable_instance_set",
    "variable_instance_get_names",
    "variable_instance_names_count",
    "variable_struct_exists",
    "variable_struct_get",
    "variable_struct_set",
    "variable_struct_set_pre",
    "variable_struct_set_post",
    "variable_struct_get_names",
    "variable_struct_names_count",
    "variable_struct_remove",
    "variable_clone",
    "variable_get_hash",
    "struct_exists",
    "struct_exists_from_hash",
    "struct_get",
    "struct_get_from_hash",
    "struct_set",
    "struct_set_from_hash",
    "struct_get_names",
    "struct_names_count",
    "struct_remove",
    "struct_remove_from_hash",
    "struct_foreach",
    "static_get",
    "static_set",
    "gc_collect",
    "gc_enable",
    "gc_is_enabled",
    "gc_get_stats",
    "gc_target_frame_time",
    "gc_get_target_frame_time",
    "clipboard_has_text",
    "clipboard_set_text",
    "clipboard_get_text",
    "date_current_datetime",
    "date_create_datetime",
    "date_valid_datetime",
    "date_inc_year",
    "date_inc_month",
    "date_inc_week",
    "date_inc_day",
    "date_inc_hour",
    "date_inc_minute",
    "date_inc_second",
    "date_get_year",
    "date_get_month",
    "date_get_week",
    "date_get_day",
    "date_get_hour",
    "date_get_minute",
    "date_get_second",
    "date_get_weekday",
    "date_get_day_of_year",
    "date_get_hour_of_year",
    "date_get_minute_of_year",
    "date_get_second_of_year",
    "date_year_span",
    "date_month_span",
    "date_week_span",
    "date_day_span",
    "date_hour_span",
    "date_minute_span",
    "date_second_span",
    "date_compare_datetime",
    "date_compare_date",
    "date_compare_time",
    "date_date_of",
    "date_time_of",
    "date_datetime_string",
    "date_date_string",
    "date_time_string",
    "date_days_in_month",
    "date_days_in_year",
    "date_leap_year",
    "date_is_today",
    "date_set_timezone",
    "date_get_timezone",
    "game_set_speed",
    "game_get_speed",
    "extension_exists",
    "extension_get_version",
    "extension_get_options",
    "extension_get_option_count",
    "extension_get_option_names",
    "extension_get_option_value",
};

}  // namespace

const char* const* General_MiscGroupOrder(int32_t* count) {
    *count = static_cast<int32_t>(std::size(kMiscGroupOrder));
    return kMiscGroupOrder;
}
