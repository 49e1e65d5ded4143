// obj_spark: lives a few steps, then destroys itself; drawn as the texture page's picture.
#include "game/support/draw_support.h"
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_access.h"
#include "game/testgame/testgame.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/graphics/quad/quad.h"
#include "runner/core/variable/variable.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"

using namespace testgame;

void zvl_Object_obj_spark_Create_0(CInstance* self, CInstance*, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_spark_Create_0");
    frame.Line(1);  // life = kSparkLife;
    Self_SetReal(self, g_VAR_life, kSparkLife);
}

void zvl_Object_obj_spark_Step_0(CInstance* self, CInstance* other, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_spark_Step_0");
    frame.Line(1);  // life -= 1;
    LocalValue life;
    Self_GetVariable(self, g_VAR_life, &life);
    DecrementValue(&life);
    Self_SetVariable(self, g_VAR_life, &life);
    frame.Line(2);  // if (life <= 0) instance_destroy();
    if (ValueLessEqualInt(&life, 0)) {
        frame.Line(3);
        LocalValue ignored;
        Script_CallBuiltin(f_instance_destroy, self, other, &ignored, {});
    }
}

void zvl_Object_obj_spark_Destroy_0(CInstance*, CInstance*, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_spark_Destroy_0");
    frame.Line(1);  // obj_counter.sparks_destroyed += 1;
    const int32_t counter = Object_FindByName("obj_counter");
    LocalValue destroyed;
    Variable_GetFromInstanceId(counter, Game_VariableId(g_VAR_sparks_destroyed), ARRAY_INDEX_NONE,
                               &destroyed);
    IncrementValue(&destroyed);
    Variable_SetOnInstances(counter, Game_VariableId(g_VAR_sparks_destroyed), ARRAY_INDEX_NONE, &destroyed);
}

void zvl_Object_obj_spark_Draw_0(CInstance* self, CInstance*, CCode*, RValue*) {
    ScriptFrame frame("zvl_Object_obj_spark_Draw_0");
    frame.Line(1);
    if (TPageEntry* picture = Game_TexturePageEntry(0))
        GR_TPE_DrawExt(picture, 0, 0, self->x, self->y, 1, 1, 0, 0xFFFFFF, 1);
}
