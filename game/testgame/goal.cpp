// obj_goal: the second room's object. Looks for the progress file when it is made, counts its steps,
// sets off a firework every few steps, and is drawn as a box with the texture page's picture beside
// it and the gem sprite under it.
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/draw_support.h"
#include "game/support/script_toolkit.h"
#include "game/testgame/testgame.h"
#include "runner/graphics/quad/quad.h"

using namespace testgame;
using namespace zv;

void zvl_Object_obj_goal_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // steps = 0;
    self[g_VAR_steps] = 0;
    Line(2);  // saved = file_exists(kProgressFile);
    self[g_VAR_saved] = Call(f_file_exists, kProgressFile.value());
    Line(3);  // gem = spr_gem;
    self[g_VAR_gem] = spr_gem;
}

void zvl_Object_obj_goal_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // steps += 1;
    self[g_VAR_steps] += 1;
    Line(2);  // if (steps mod kFireworkEvery == 1) effect_create_above(ef_firework, ...);
    if (self[g_VAR_steps] % kFireworkEvery == 1) {
        Line(3);
        Call(f_effect_create_above, kFireworkEffect, kFireworkX, kFireworkY, kFireworkSize, kFireworkColour);
    }
}

void zvl_Object_obj_goal_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const float x = static_cast<float>(self.x().Real()), y = static_cast<float>(self.y().Real());
    Line(1);
    Draw_FilledRectangle(x, y, x + kBoxWidth, y + kBoxHeight, kGoalColour, 1.0f);
    Line(2);
    if (TPageEntry* picture = Game_TexturePageEntry(tpe_picture))
        GR_TPE_DrawExt(picture, 0, 0, x + kBoxWidth + 8, y, 2, 2, 0, 0xFFFFFF, 1);
    Line(3);  // draw_sprite_ext(gem, 0, x, y + kBoxHeight + kGemBelow, 2, 2, 0, c_white, 1);
    Call(f_draw_sprite_ext, self[g_VAR_gem], 0, x, y + kBoxHeight + kGemBelow, 2, 2, 0, 0xFFFFFF, 1);
}
