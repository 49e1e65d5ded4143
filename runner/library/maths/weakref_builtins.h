// Weak references of the maths group: made by scripts, cleared by the collector when the target goes.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

void F_WeakRefCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_WeakRefAlive(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_WeakRefAnyAlive(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
