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

bool Layout_ClosesCjk(double code) {
    // clang-format off
    switch (static_cast<int32_t>(code)) {
        case 0x2019: case 0x201D: case 0x2026: case 0x3001: case 0x3002: case 0x3005: case 0x3009:
        case 0x300B: case 0x300D: case 0x300F: case 0x3011: case 0x3015: case 0x3017: case 0x3019:
        case 0x301B: case 0x301E: case 0x301F: case 0x3041: case 0x3043: case 0x3045: case 0x3047:
        case 0x3049: case 0x3063: case 0x3083: case 0x3085: case 0x3087: case 0x308E: case 0x3095:
        case 0x3096: case 0x309D: case 0x309E: case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7:
        case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5: case 0x30E7: case 0x30EE: case 0x30F5:
        case 0x30F6: case 0x30FB: case 0x30FC: case 0x30FD: case 0x30FE: case 0xFF01: case 0xFF09:
        case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F: case 0xFF3D: case 0xFF5D:
        case 0xFF60: case 0xFF63:
            return true;
        default:
            return false;
    }
    // clang-format on
}

}  // namespace zv::textlib
