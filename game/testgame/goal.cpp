// obj_goal: the second room's object. Looks for the progress file when it is made, counts its steps,
// and is drawn as a box with the texture page's picture on it.
#include "game/support/draw_support.h"
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_access.h"
#include "game/testgame/testgame.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/graphics/quad/quad.h"
#include "runner/objects/instance/instance.h"

using namespace testgame;

void zvl_Object_obj_goal_Create_0(CInstance* self, CInstance* other, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_goal_Create_0");
    frame.Line(1);  // steps = 0;
    Self_SetReal(self, g_VAR_steps, 0);
    frame.Line(2);  // saved = file_exists(kProgressFile);
    LocalValue name, saved;
    RValue_InitConstString(&name, kProgressFile);
    Script_CallBuiltin(f_file_exists, self, other, &saved, {&name});
    Self_SetVariable(self, g_VAR_saved, &saved);
}

void zvl_Object_obj_goal_Step_0(CInstance* self, CInstance*, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_goal_Step_0");
    frame.Line(1);  // steps += 1;
    LocalValue steps;
    Self_GetVariable(self, g_VAR_steps, &steps);
    IncrementValue(&steps);
    Self_SetVariable(self, g_VAR_steps, &steps);
}

void zvl_Object_obj_goal_Draw_0(CInstance* self, CInstance*, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_goal_Draw_0");
    frame.Line(1);
    Draw_FilledRectangle(self->x, self->y, self->x + kBoxWidth, self->y + kBoxHeight, kGoalColour, 1.0f);
    frame.Line(2);
    if (TPageEntry* picture = Game_TexturePageEntry(0))
        GR_TPE_DrawExt(picture, 0, 0, self->x + kBoxWidth + 8, self->y, 2, 2, 0, 0xFFFFFF, 1);
}
