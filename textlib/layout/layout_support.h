// What the layout stages share: grid cells as places, the generator grids' growth on demand, row
// moves through a scratch grid and the runtime's tolerant comparisons on plain numbers.
#pragma once

#include <cstdint>

#include "textlib/support/library_script.h"
#include "textlib/support/names.h"

namespace zv::textlib {

// grid[# x, y]: x the record, y the field.
struct GridCellAccess {
    const Value* grid;
    int32_t x, y;
    void Read(RValue* out) const;
    void Write(RValue* value) const;
};
inline VarRef<GridCellAccess> Cell(const Value& grid, int32_t x, int32_t y) {
    return VarRef<GridCellAccess>(GridCellAccess{&grid, x, y});
}

// Widens a generator grid by doubling until record x can be written; its height stays. A stage
// calls it before every write that may pass the grid's width.
void Layout_GridReserve(const Value& grid, int32_t x);

// Moves records first..last (every field below `fields`) to start at record `to`, through the
// scratch grid; both grids grow first as needed. An empty run moves nothing.
void Layout_MoveRecords(const Value& grid, const Value& scratch, int32_t first, int32_t last, int32_t to,
                        int32_t fields);

// The script runtime's comparisons (within the comparison epsilon) on numbers held as doubles.
inline bool Layout_Greater(double a, double b) {
    return Value(a) > Value(b);
}
inline bool Layout_GreaterEqual(double a, double b) {
    return Value(a) >= Value(b);
}
inline bool Layout_Less(double a, double b) {
    return Value(a) < Value(b);
}
inline bool Layout_Equal(double a, double b) {
    return Value(a) == Value(b);
}

// The generator state a stage keeps in its static `_generator_state`, fetched on its first call.
Value Layout_GeneratorState(CompiledFunction stage);

}  // namespace zv::textlib
