// Layout scripts whose files are still being written: each answers undefined until its own file
// replaces it here.
#include "textlib/support/library_script.h"
#include "textlib/textlib_functions.h"

using namespace zv;

namespace {
RValue* Pending(RValue* result) {
    return Return(result, Value());
}
}  // namespace

RValue* zvl_Script___vevizuri_gen_7_build_pages(CInstance*, CInstance*, RValue* result, int, RValue**) { return Pending(result); }
RValue* zvl_Script___vevizuri_gen_8_position_glyphs(CInstance*, CInstance*, RValue* result, int, RValue**) { return Pending(result); }
RValue* zvl_Script___vevizuri_gen_9_write_vbuffs(CInstance*, CInstance*, RValue* result, int, RValue**) { return Pending(result); }
RValue* zvl_Script___vevizuri_class_page(CInstance*, CInstance*, RValue* result, int, RValue**) { return Pending(result); }
