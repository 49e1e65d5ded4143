// Stand-ins for the merge rules' scripts the piece families call before the rules land: each does the
// least the families need (weak: the owner's definition replaces it at link time).
#include "game/pieces/families/families.h"

using namespace zv;

// Generate(object): one piece dropped at random above the arena's middle, counted in the statistics.
__attribute__((weak)) RValue* zvl_Script_Generate(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                  int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    const Value object = Value::Copy(arguments[0]);
    const Value x = families::BuiltinVariable("room_width") / 2 + Call(f_random_range, -200, 200);
    Call(f_instance_create_layer, x, Call(f_random_range, -300, -50), "Instances", object);
    return Return(result, Value());
}

// ScoreText(points): the popup is the HUD's; nothing to show here.
__attribute__((weak)) RValue* zvl_Script_ScoreText(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                                   RValue**) {
    Script script(__func__, inSelf, inOther);
    return Return(result, Value());
}

// ObjectCombine(object, points): in the arena room both sides go, one instance of object appears where they
// met.
__attribute__((weak)) RValue* zvl_Script_ObjectCombine(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                       int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 2);
    if (families::BuiltinVariable("room") != families::RoomRef(game::Arena)) return Return(result, Value());
    const Value object = Value::Copy(arguments[0]);
    Call(f_instance_create_layer, (self.x() + other.x()) / 2, (self.y() + other.y()) / 2, "Instances",
         object);
    global[g_VAR_Score] += Value::Copy(arguments[1]);
    Call(f_instance_destroy, other.id());
    Call(f_instance_destroy);
    return Return(result, Value());
}
