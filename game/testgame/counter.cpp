// obj_base and its child obj_counter: the first room's step counter.
#include <cstdio>

#include "game/support/draw_support.h"
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_access.h"
#include "game/testgame/testgame.h"
#include "platform/window/codes.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/input/io_state.h"
#include "runner/world/run/run.h"

using namespace testgame;

namespace {
constexpr int32_t vk_n = 'N';
}  // namespace

void zvl_Object_obj_base_Create_0(CInstance* self, CInstance*, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_base_Create_0");
    frame.Line(1);
    LocalValue kind;
    RValue_InitConstString(&kind, "base");
    Self_SetVariable(self, g_VAR_kind, &kind);
}

void zvl_Object_obj_counter_Create_0(CInstance* self, CInstance* other, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_counter_Create_0");
    frame.Line(1);
    KKC_EventInherited(self, other);
    frame.Line(2);
    Self_SetReal(self, g_VAR_steps, 0);
    frame.Line(3);
    Self_SetReal(self, g_VAR_held_steps, 0);
    frame.Line(4);
    Self_SetReal(self, g_VAR_keys_seen, 0);
    frame.Line(5);
    Self_SetReal(self, g_VAR_sparks_made, 0);
    frame.Line(6);
    Self_SetReal(self, g_VAR_sparks_destroyed, 0);
}

void zvl_Object_obj_counter_Step_0(CInstance* self, CInstance* other, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_counter_Step_0");
    frame.Line(1);  // steps += 1;
    LocalValue steps;
    Self_GetVariable(self, g_VAR_steps, &steps);
    IncrementValue(&steps);
    Self_SetVariable(self, g_VAR_steps, &steps);

    frame.Line(3);  // if (keyboard_check(vk_space)) held_steps += 1;
    if (IO_KeyDown(VK_SPACE)) {
        frame.Line(4);
        LocalValue held;
        Self_GetVariable(self, g_VAR_held_steps, &held);
        IncrementValue(&held);
        Self_SetVariable(self, g_VAR_held_steps, &held);
    }

    frame.Line(5);  // if (steps mod kSparkEvery == 0) { instance_create_depth(...); sparks_made += 1; }
    LocalValue every;
    ConstructValueReal(&every, kSparkEvery);
    LocalValue remainder;
    ModValues(&remainder, &steps, &every);
    if (ValueEqualsInt(&remainder, 0)) {
        frame.Line(6);
        LocalValue x, y, depth, object, spark;
        ConstructValueReal(&x, self->x + kBoxWidth + ValueAsReal(&steps));
        ConstructValueReal(&y, self->y);
        ConstructValueReal(&depth, -1);
        ConstructValueReal(&object, Object_FindByName("obj_spark"));
        Script_CallBuiltin(f_instance_create_depth, self, other, &spark, {&x, &y, &depth, &object});
        frame.Line(7);
        LocalValue made;
        Self_GetVariable(self, g_VAR_sparks_made, &made);
        IncrementValue(&made);
        Self_SetVariable(self, g_VAR_sparks_made, &made);
    }

    frame.Line(8);  // if (steps >= kStepsInFirstRoom) { save_progress(...); room_goto_next(); }
    if (ValueGreaterEqualInt(&steps, kStepsInFirstRoom)) {
        frame.Line(9);
        char text[96];
        std::snprintf(text, sizeof text, "left rm_first after %d steps, %d sparks", ValueToInt32(&steps),
                      static_cast<int32_t>(Self_GetReal(self, g_VAR_sparks_made)));
        LocalValue name, content, saved;
        RValue_InitConstString(&name, kProgressFile);
        RValue_InitString(&content, text);
        RValue* args[] = {&name, &content};
        zvl_Script_save_progress(self, other, &saved, 2, args);
        frame.Line(10);
        Room_GotoNext();
    }
}

void zvl_Object_obj_counter_KeyPress_32(CInstance* self, CInstance*, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_counter_KeyPress_32");
    frame.Line(1);  // keys_seen += 1;
    LocalValue seen;
    Self_GetVariable(self, g_VAR_keys_seen, &seen);
    IncrementValue(&seen);
    Self_SetVariable(self, g_VAR_keys_seen, &seen);
}

void zvl_Object_obj_counter_KeyPress_78(CInstance*, CInstance*, CCode*, RValue*) {
    static_assert(vk_n == 78, "the handler's number is the key code");
    ScriptFrame frame("zvl_Object_obj_counter_KeyPress_78");
    frame.Line(1);  // room_goto_next();
    Room_GotoNext();
}

void zvl_Object_obj_counter_Draw_0(CInstance* self, CInstance*, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_counter_Draw_0");
    frame.Line(1);  // the box
    Draw_FilledRectangle(self->x, self->y, self->x + kBoxWidth, self->y + kBoxHeight, kCounterColour, 1.0f);
    frame.Line(2);  // a bar that grows with the steps
    const double steps = Self_GetReal(self, g_VAR_steps);
    const float length = static_cast<float>(steps / kStepsInFirstRoom) * kBoxWidth;
    Draw_FilledRectangle(self->x, self->y + kBoxHeight + 4, self->x + length, self->y + kBoxHeight + 8,
                         0xFFFFFF, 1.0f);
}
