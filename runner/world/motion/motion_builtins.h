// The motion and motion-planning built-ins.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

void Motion_RegisterBuiltins();

// move_and_collide(dx, dy, obj, [iterations, xoff, yoff, max_x_move, max_y_move]).
void F_MoveAndCollide(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
