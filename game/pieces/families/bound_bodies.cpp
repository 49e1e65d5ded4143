// The bindings a code-built body keeps, so that a second Room Start in one room start replaces its
// polygons instead of doubling them.
#include "game/pieces/families/families.h"

using namespace zv;

void families::Body_RemoveOwnBindings() {
    Line(1);  // if (!variable_instance_exists(id, "boundfixtures")) { boundfixtures = []; exit; }
    if (!static_cast<bool>(Call(f_variable_instance_exists, self.id(), "boundfixtures"_k))) {
        self[g_VAR_boundfixtures] = Value::Array({});
        return;
    }
    Line(2);  // for (var k = 0; k < array_length(boundfixtures); k++)
    const Value bound = self[g_VAR_boundfixtures];
    for (int32_t k = 0; Value(k) < Call(f_array_length, bound); ++k) {
        Line(3);  // physics_remove_fixture(id, boundfixtures[k]);
        Call(f_physics_remove_fixture, self.id(), bound[k]);
    }
    Line(4);  // boundfixtures = [];
    self[g_VAR_boundfixtures] = Value::Array({});
}

void families::Body_KeepBinding(const Value& binding) {
    Line(1);  // array_push(boundfixtures, binding);
    Call(f_array_push, self[g_VAR_boundfixtures], binding);
}
