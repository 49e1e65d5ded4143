// Grid access shared by the last layout stages, and the initialisers that bind their scripts.
#include "textlib/pages/pages.h"

#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace zv::textlib {

Value Pages_Cell(const Value& grid, int32_t record, int32_t field) {
    return Call(f_ds_grid_get, grid, record, field);
}

Value Pages_Cell(const Value& grid, const Value& record, int32_t field) {
    return Call(f_ds_grid_get, grid, record, field);
}

void Pages_SetCell(const Value& grid, int32_t record, int32_t field, const Value& value) {
    Call(f_ds_grid_set, grid, record, field, value);
}

void Pages_GridReserve(const Value& grid, int32_t records) {
    int32_t have = Call(f_ds_grid_width, grid).Int();
    if (have >= records) return;
    if (have < 1) have = 1;
    while (have < records) have *= 2;
    Call(f_ds_grid_resize, grid, have, Call(f_ds_grid_height, grid));
}

}  // namespace zv::textlib

namespace {

RValue* BindOne(const char* scriptName, CInstance* s, CInstance* o, RValue* result, CompiledFunction f) {
    Script script(scriptName, s, o);
    Line(1);
    BindGlobals({{scriptName + 17, f}});
    return Return(result, Value());
}

}  // namespace

RValue* zvl_GlobalScript___vevizuri_class_page(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return BindOne(__func__, s, o, r, zvl_Script___vevizuri_class_page);
}
RValue* zvl_GlobalScript___vevizuri_gen_7_build_pages(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return BindOne(__func__, s, o, r, zvl_Script___vevizuri_gen_7_build_pages);
}
RValue* zvl_GlobalScript___vevizuri_gen_8_position_glyphs(CInstance* s, CInstance* o, RValue* r, int,
                                                          RValue**) {
    return BindOne(__func__, s, o, r, zvl_Script___vevizuri_gen_8_position_glyphs);
}
RValue* zvl_GlobalScript___vevizuri_gen_9_write_vbuffs(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return BindOne(__func__, s, o, r, zvl_Script___vevizuri_gen_9_write_vbuffs);
}
