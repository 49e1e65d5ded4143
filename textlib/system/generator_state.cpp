// The layout generator's scratch state: eight grids made once, 1000 records wide, and the counters,
// limits and flags that each build resets.
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// __Reset: a static method of the class; self is the state.
RValue* GeneratorState_Reset(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_generator_state.__Reset", s, o);
    Value me = SelfValue();
    Line(1);
    me[v___element] = Value();
    Line(2);
    me[v___glyph_count] = 0;
    me[v___control_count] = 0;
    me[v___word_count] = 0;
    me[v___line_count] = 0;
    Line(3);
    me[v___line_height_min] = 0;
    me[v___line_height_max] = 0;
    me[v___model_max_width] = 0;
    me[v___model_max_height] = 0;
    Line(4);
    me[v___overall_bidi] = Value();
    Line(5);
    me[v___uses_halign_left] = false;
    me[v___uses_halign_center] = false;
    me[v___uses_halign_right] = false;
    Line(6);
    me[v___bezier_lengths_array] = Value();
    Line(7);
    me[v___model_max_width] = 0;
    me[v___model_max_height] = 0;
    me[v___line_height_min] = 0;
    me[v___line_height_max] = 0;
    Line(8);
    me[v___line_spacing_add] = 0;
    me[v___line_spacing_multiply] = 0;
    Line(9);
    me[v___overall_bidi] = Value(int64_t{4});
    Line(10);
    me[v___glyph_count] = 0;
    me[v___control_count] = 0;
    return Return(result, Value());
}

}  // namespace

RValue* zvl_Script___vevizuri_class_generator_state(CInstance* s, CInstance* o, RValue* result, int,
                                                    RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_class_generator_state);
    Value me = SelfValue();
    Line(1);
    StaticInit(statics, v__once, [&] { statics[v___Reset] = MethodOf(GeneratorState_Reset); });
    Line(2);
    me[v___glyph_grid] = Call(f_ds_grid_create, 1000, 23);
    me[v___control_grid] = Call(f_ds_grid_create, 1000, 2);
    me[v___word_grid] = Call(f_ds_grid_create, 1000, 6);
    me[v___line_grid] = Call(f_ds_grid_create, 1000, 8);
    me[v___stretch_grid] = Call(f_ds_grid_create, 1000, 3);
    me[v___temp_grid] = Call(f_ds_grid_create, 1000, 6);
    me[v___temp2_grid] = Call(f_ds_grid_create, 1000, 23);
    me[v___vbuff_pos_grid] = Call(f_ds_grid_create, 1000, 4);
    Line(3);
    Invoke(me, v___Reset);
    return Return(result, Value());
}

RValue* zvl_Script___vevizuri_get_generator_state(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_generator_state, s, o, r, v__struct, [] {
        return New(zvl_Script___vevizuri_class_generator_state, "__vevizuri_class_generator_state");
    });
}
