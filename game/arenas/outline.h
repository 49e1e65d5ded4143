// Arena outlines: every outline script is one routine run over its own table of convex polygons and
// its own eight fixture properties. The tables live in content/game/arenas (one file a script); the
// build turns them into outline_tables.cpp, and zvpack draws each arena's sprite from the same file.
#pragma once

#include <cstdint>

#include "runner/core/code/code.h"

class CInstance;
struct RValue;

namespace arenas {

struct OutlinePoint {
    double x, y;
};

struct OutlinePolygon {
    const OutlinePoint* points;
    int32_t count;
};

// Set on every fixture in this order.
struct OutlineProperties {
    double density, restitution, group, linearDamping, angularDamping, friction, sensor, awake;
};

struct OutlineTable {
    const char* script;  // the script's name, without zvl_Script_
    OutlineProperties properties;
    const OutlinePolygon* polygons;
    int32_t count;
};

// Every table, in file-name order, and one by its script's name (null when none).
extern const OutlineTable* const kOutlineTables[];
extern const int32_t kOutlineTableCount;
const OutlineTable* Arenas_FindOutline(const char* script);

// One run of an outline script on self: (mirror_x, mirror_y, offset_x, offset_y, replace_previous,
// origin_shift), all optional. Binds one fixture per polygon, replacing those current_fix lists.
RValue* Arenas_RunOutline(const char* name, const OutlineTable& table, CInstance* self, CInstance* other,
                          RValue* result, int argc, RValue** args);

// A script file's initialiser: the global named like the script takes a method value of it, bound to
// the initialiser's self (the global scope).
RValue* Arenas_BindOutlineGlobal(const char* name, const char* global, CompiledFunction script,
                                 CInstance* self, CInstance* other, RValue* result);

}  // namespace arenas
