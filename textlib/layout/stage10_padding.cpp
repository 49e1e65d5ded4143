// Layout stage 10: which sides of the model's box grow outward by their padding. A side the text is
// anchored on stays put, and the box grows away from it.
#include "textlib/layout/layout_support.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

RValue* zvl_Script___vevizuri_gen_10_set_padding_flags(CInstance* s, CInstance* o, RValue* result, int,
                                                       RValue**) {
    Script script(__func__, s, o);
    Value state = Layout_GeneratorState(zvl_Script___vevizuri_gen_10_set_padding_flags);
    Value me = SelfValue();
    Line(1);
    const bool left = static_cast<bool>(state[v___uses_halign_left]);
    const bool center = static_cast<bool>(state[v___uses_halign_center]);
    const bool right = static_cast<bool>(state[v___uses_halign_right]);
    Line(2);
    const Value valign = me[v___valign];
    if (valign == 0) {
        me[v___pad_bbox_t] = false;
        me[v___pad_bbox_b] = true;
    } else if (valign == 1) {
        me[v___pad_bbox_t] = true;
        me[v___pad_bbox_b] = true;
    } else if (valign == 2) {
        me[v___pad_bbox_t] = true;
        me[v___pad_bbox_b] = false;
    }
    Line(3);
    if (center || (left && right)) {
        me[v___pad_bbox_l] = true;
        me[v___pad_bbox_r] = true;
    } else if (right && !left) {
        me[v___pad_bbox_l] = true;
        me[v___pad_bbox_r] = false;
    } else {
        me[v___pad_bbox_l] = false;
        me[v___pad_bbox_r] = true;
    }
    return Return(result, Value());
}
