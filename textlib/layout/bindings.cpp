// Each layout stage's script file binds its scripts as global functions when the game starts.
#include "textlib/layout/layout_support.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

RValue* zvl_GlobalScript___vevizuri_gen_1_model_limits_and_bezier_curves(CInstance* s, CInstance* o,
                                                                         RValue* r, int, RValue**) {
    return Layout_BindFile(__func__, s, o, r, "__vevizuri_gen_1_model_limits_and_bezier_curves",
                           zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves);
}

RValue* zvl_GlobalScript___vevizuri_gen_3_devanagari(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    Script script(__func__, s, o);
    Line(1);
    BindGlobals({{"__vevizuri_gen_3_devanagari", zvl_Script___vevizuri_gen_3_devanagari},
                 {"__vevizuri_debug_krutidev", zvl_Script___vevizuri_debug_krutidev}});
    return Return(r, Value());
}

RValue* zvl_GlobalScript___vevizuri_gen_4_build_words(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Layout_BindFile(__func__, s, o, r, "__vevizuri_gen_4_build_words",
                           zvl_Script___vevizuri_gen_4_build_words);
}

RValue* zvl_GlobalScript___vevizuri_gen_5_finalize_bidi(CInstance* s, CInstance* o, RValue* r, int,
                                                        RValue**) {
    return Layout_BindFile(__func__, s, o, r, "__vevizuri_gen_5_finalize_bidi",
                           zvl_Script___vevizuri_gen_5_finalize_bidi);
}

RValue* zvl_GlobalScript___vevizuri_gen_6_build_lines(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Layout_BindFile(__func__, s, o, r, "__vevizuri_gen_6_build_lines",
                           zvl_Script___vevizuri_gen_6_build_lines);
}

RValue* zvl_GlobalScript___vevizuri_gen_10_set_padding_flags(CInstance* s, CInstance* o, RValue* r, int,
                                                             RValue**) {
    return Layout_BindFile(__func__, s, o, r, "__vevizuri_gen_10_set_padding_flags",
                           zvl_Script___vevizuri_gen_10_set_padding_flags);
}
