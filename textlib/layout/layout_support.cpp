// Shared pieces of the layout stages.
#include "textlib/layout/layout_support.h"

#include "textlib/textlib_functions.h"

namespace zv::textlib {

void GridCellAccess::Read(RValue* out) const {
    Value v = Call(f_ds_grid_get, *grid, x, y);
    AssignValue(out, v.raw());
}

void GridCellAccess::Write(RValue* value) const {
    Call(f_ds_grid_set, *grid, x, y, Value::Copy(value));
}

void Layout_GridReserve(const Value& grid, int32_t x) {
    const int32_t width = Call(f_ds_grid_width, grid).Int();
    if (x < width) return;
    int64_t grown = width > 0 ? width : 1;
    while (grown <= x) grown *= 2;
    Call(f_ds_grid_resize, grid, static_cast<double>(grown), Call(f_ds_grid_height, grid));
}

void Layout_MoveRecords(const Value& grid, const Value& scratch, int32_t first, int32_t last, int32_t to,
                        int32_t fields) {
    if (last < first) return;
    const int32_t length = last - first;
    Layout_GridReserve(scratch, length);
    Layout_GridReserve(grid, to + length);
    Call(f_ds_grid_set_grid_region, scratch, grid, first, 0, last, fields - 1, 0, 0);
    Call(f_ds_grid_set_grid_region, grid, scratch, 0, 0, length, fields - 1, to, 0);
}

Value Layout_GeneratorState(CompiledFunction stage) {
    Value statics = Statics(stage);
    StaticInit(statics, v__once,
               [&] { statics[v__generator_state] = Call(zvl_Script___vevizuri_get_generator_state); });
    return statics[v__generator_state];
}

}  // namespace zv::textlib
