// The outline routine: the script every outline file holds, told once and driven by a table.
#include "game/arenas/outline.h"

#include <cstring>
#include <vector>

#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "runner/core/call/call.h"
#include "runner/core/gc/object_base.h"
#include "runner/world/physics/physics_fixture.h"

using namespace zv;

namespace arenas {

const OutlineTable* Arenas_FindOutline(const char* script) {
    for (int32_t i = 0; i < kOutlineTableCount; ++i)
        if (std::strcmp(kOutlineTables[i]->script, script) == 0) return kOutlineTables[i];
    return nullptr;
}

RValue* Arenas_RunOutline(const char* name, const OutlineTable& table, CInstance* inSelf, CInstance* inOther,
                          RValue* result, int argc, RValue** args) {
    Script script(name, inSelf, inOther);
    ScriptArguments arguments(argc, args, 6);
    const OutlineProperties& p = table.properties;
    Line(1);  // var mirror_x = 0, mirror_y = 0, offset_x = 0, offset_y = 0, replace_previous = 1,
              // origin_shift = 1;
    Value mirror_x = 0.0, mirror_y = 0.0, offset_x = 0.0, offset_y = 0.0, replace_previous = 1.0,
          origin_shift = 1.0;
    Line(2);  // if (argument_count > 0) mirror_x = argument[0]; if (argument_count > 1) mirror_y =
              // argument[1];
    if (argc > 0) mirror_x = Value::Copy(arguments[0]);
    if (argc > 1) mirror_y = Value::Copy(arguments[1]);
    Line(3);  // var factor_x = (mirror_x == 0) ? 1 : -1; var factor_y = (mirror_y == 0) ? 1 : -1;
    Value factor_x = (mirror_x == 0.0) ? 1.0 : -1.0;
    Value factor_y = (mirror_y == 0.0) ? 1.0 : -1.0;
    Line(4);  // offset_x, offset_y, replace_previous, origin_shift from arguments 2 to 5
    if (argc > 2) offset_x = Value::Copy(arguments[2]);
    if (argc > 3) offset_y = Value::Copy(arguments[3]);
    if (argc > 4) replace_previous = Value::Copy(arguments[4]);
    if (argc > 5) origin_shift = Value::Copy(arguments[5]);
    Line(5);  // var shift_x = 0, shift_y = 0; if (origin_shift) { shift_x = -(sprite_width / 2 -
              // sprite_xoffset); ... }
    Value shift_x = 0.0, shift_y = 0.0;
    if (origin_shift) {
        shift_x = -((self.sprite_width() / 2.0 - self.sprite_xoffset()).Real());
        shift_y = -((self.sprite_height() / 2.0 - self.sprite_yoffset()).Real());
    }
    Line(6);  // var base_x = offset_x + shift_x; var base_y = offset_y + shift_y;
    const Value base_x = offset_x + shift_x;
    const Value base_y = offset_y + shift_y;
    Value points = Value::Array({});
    Value fixtures = Value::Array({});
    Value count = 0.0;
    // A run that fails part-way leaves no template behind; what it bound stays bound.
    std::vector<int32_t> made;
    size_t released = 0;
    try {
        for (int32_t k = 0; k < table.count; ++k) {
            const OutlinePolygon& polygon = table.polygons[k];
            Line(7);  // points[r][0] = x; points[r][1] = y; ... (one row a point)
            for (int32_t r = 0; r < polygon.count; ++r)
                points[r] = Value::Array({polygon.points[r].x, polygon.points[r].y});
            Line(8);  // count = n;
            count = static_cast<double>(polygon.count);
            Line(9);  // fixtures[k] = physics_fixture_create();
            fixtures[k] = Call(f_physics_fixture_create);
            made.push_back(fixtures[k].Int());
            Line(10);  // physics_fixture_set_polygon_shape(fixtures[k]);
            Call(f_physics_fixture_set_polygon_shape, fixtures[k]);
            Line(11);  // for (var i = 0; i < count; i++) { var r = (factor_x + factor_y == 0) ? count - 1 - i
                       // : i; ... }
            for (Value i = 0.0; i < count; ++i) {
                const Value r = (factor_x + factor_y == 0.0) ? count - 1.0 - i : i;
                const Value row = points[r.Int()].Get();
                Line(12);  // physics_fixture_add_point(fixtures[k], (points[r][0] + base_x) * factor_x,
                           // (points[r][1] + base_y) * factor_y);
                Call(f_physics_fixture_add_point, fixtures[k], (row[0] + base_x) * factor_x,
                     (row[1] + base_y) * factor_y);
            }
        }
        Line(13);  // if (replace_previous && variable_instance_exists(id, "current_fix")) {
        if (replace_previous && Call(f_variable_instance_exists, self.id(), "current_fix"_k)) {
            Line(14);  // var m = is_array(current_fix) ? array_length(current_fix) : 0;
            const Value m = Call(f_is_array, self[g_VAR_current_fix])
                                ? Call(f_array_length, self[g_VAR_current_fix])
                                : Value(0.0);
            Line(15);  // for (var i = 0; i < m; i++) physics_remove_fixture(id, current_fix[i]);
            for (Value i = 0.0; i < m; ++i)
                Call(f_physics_remove_fixture, self.id(), self[g_VAR_current_fix].Get()[i.Int()]);
        }
        Line(16);  // for (var i = 0; i < array_length(fixtures); i++) {
        const Value c = Call(f_array_length, fixtures);
        for (Value i = 0.0; i < c; ++i) {
            const Value f = fixtures[i.Int()].Get();
            Line(17);  // the eight properties
            Call(f_physics_fixture_set_density, f, p.density);
            Call(f_physics_fixture_set_restitution, f, p.restitution);
            Call(f_physics_fixture_set_collision_group, f, p.group);
            Call(f_physics_fixture_set_linear_damping, f, p.linearDamping);
            Call(f_physics_fixture_set_angular_damping, f, p.angularDamping);
            Call(f_physics_fixture_set_friction, f, p.friction);
            Call(f_physics_fixture_set_sensor, f, p.sensor);
            Call(f_physics_fixture_set_awake, f, p.awake);
            Line(18);  // current_fix[i] = physics_fixture_bind_ext(fixtures[i], id, 0, 0);
            const Value bound = Call(f_physics_fixture_bind_ext, f, self.id(), 0.0, 0.0);
            Value list = self[g_VAR_current_fix].Get();
            list[i.Int()] = bound;
            self[g_VAR_current_fix] = list;
            Line(19);  // physics_fixture_delete(fixtures[i]);
            Call(f_physics_fixture_delete, f);
            ++released;
        }
    } catch (...) {
        for (size_t k = released; k < made.size(); ++k) PhysicsFixture_Delete(made[k]);
        throw;
    }
    return Return(result, Value());
}

RValue* Arenas_BindOutlineGlobal(const char* name, const char* global, CompiledFunction function,
                                 CInstance* inSelf, CInstance* inOther, RValue* result) {
    Script script(name, inSelf, inOther);
    Line(1);  // global.<script> = method(self, <script>);
    const Value method = Produce([&](RValue* d) {
        d->flags = 0;
        Method_Create(d, function, Self_AsObject(CurrentSelf()));
    });
    Call(f_variable_global_set, global, method);
    return Return(result, Value());
}

}  // namespace arenas
