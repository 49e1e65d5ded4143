// obj_spark: lives a few steps, then destroys itself; drawn as the texture page's picture.
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/draw_support.h"
#include "game/support/script_toolkit.h"
#include "game/testgame/testgame.h"
#include "runner/graphics/quad/quad.h"

using namespace testgame;
using namespace zv;

void zvl_Object_obj_spark_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // life = kSparkLife;
    self[g_VAR_life] = kSparkLife;
}

void zvl_Object_obj_spark_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // life -= 1;
    --self[g_VAR_life];
    Line(2);  // if (life <= 0) instance_destroy();
    if (self[g_VAR_life] <= 0) {
        Line(3);
        Call(f_instance_destroy);
    }
}

void zvl_Object_obj_spark_Destroy_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // obj_counter.sparks_destroyed += 1;
    Of(obj_counter)[g_VAR_sparks_destroyed] += 1;
}

void zvl_Object_obj_spark_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    if (TPageEntry* picture = Game_TexturePageEntry(tpe_picture))
        GR_TPE_DrawExt(picture, 0, 0, static_cast<float>(self.x().Real()),
                       static_cast<float>(self.y().Real()), 1, 1, 0, 0xFFFFFF, 1);
}
