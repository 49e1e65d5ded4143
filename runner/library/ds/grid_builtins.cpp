// The ds_grid built-ins and the direct cell entries. None takes the data-structure lock: they run
// on the script thread alone.
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/call/call.h"
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/library/ds/ds_args.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/shell/support/release_mode.h"

DsMotionGridHooks g_DsMotionGridHooks;

namespace {

// The grid of argument 0 with its index, once `needed` arguments are there.
struct GridArg {
    CDS_Grid* grid = nullptr;
    int32_t index = -1;
    GridArg(int32_t argc, RValue* args, int32_t needed) {
        if (!Arg_HasCount(argc, needed)) return;
        auto& table = DsGridTable();
        index = Arg_GetRef(args, 0, REFTYPE_DS_GRID, table.length, table.Raw(), false, false);
        grid = table.Get(index);
    }
    explicit operator bool() const { return grid != nullptr; }
    CDS_Grid* operator->() const { return grid; }
};

void OutOfBounds(const char* what, int32_t index, const CDS_Grid* grid, int32_t x, int32_t y) {
    MainConsole->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", index, what, x, y,
                        grid->width, grid->height);
}

void CreateInto(RValue& result, int32_t width, int32_t height) {
    const int32_t index = DsGrid_New(width, height);
    Ds_MakeHandle(result, REFTYPE_DS_GRID, index);
    if (index < 0) Error_Raise("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
}

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 2)) CreateInto(result, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_Destroy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (GridArg g{argc, args, 1}) DsGrid_Destroy(g.index);
}

void F_Copy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 2};
    if (!g) return;
    if (CDS_Grid* source = Ds_HandleArg(args, 1, REFTYPE_DS_GRID, DsGridTable())) g->Copy(source);
}

void F_Resize(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 3};
    if (!g) return;
    const int32_t w = Arg_GetInt32(args, 1), h = Arg_GetInt32(args, 2);
    if (w < 0 || h < 0 || DsGrid_CellCount(w, h) > DSGRID_MAX_CELLS)
        return Error_Raise("ds_grid_resize :: invalid ds_grid size (%d, %d)", w, h);
    g->Resize(w, h);
}

void F_Width(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (GridArg g{argc, args, 1}) Arg_ResultReal(result, g->width);
}

void F_Height(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (GridArg g{argc, args, 1}) Arg_ResultReal(result, g->height);
}

void F_Clear(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (GridArg g{argc, args, 2}) g->Clear(&args[1]);
}

void F_Get(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 3};
    if (!g) return;
    const int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    if (!g->Inside(x, y)) {
        OutOfBounds("reading", g.index, g.grid, x, y);
        return Ds_SetUndefined(result);
    }
    Ds_SetCopy(result, g->Cell(x, y));
}

// Release-mode forms: the handle is still checked; a cell outside the grid reads as undefined and
// takes no write, without the console line.
void GetUnchecked(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 3};
    if (!g) return;
    const int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    if (!g->Inside(x, y)) return Ds_SetUndefined(result);
    Ds_SetCopy(result, g->Cell(x, y));
}

void SetUnchecked(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 4};
    if (!g) return;
    const int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    if (g->Inside(x, y)) g->Store(g->Cell(x, y), &args[3]);
}

// Set and combine forms of one cell. Pre answers the value written, post the cell before it.
enum class Answer { None, Pre, Post };

template <int32_t Op, Answer A>
void F_CellOp(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 4};
    if (!g) return;
    const int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    if (!g->Inside(x, y)) {
        OutOfBounds("writing", g.index, g.grid, x, y);
        if (A != Answer::None) Ds_SetUndefined(result);
        return;
    }
    RValue* cell = g->Cell(x, y);
    if (A == Answer::Post) Ds_SetCopy(result, cell);
    g->CellOp(Op, cell, &args[3]);
    if (A == Answer::Pre) Ds_SetCopy(result, &args[3]);
}

template <int32_t Op>
void F_Region(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (GridArg g{argc, args, 6})
        g->OpRegion(Op, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                    Arg_GetInt32(args, 4), &args[5]);
}

template <int32_t Op>
void F_Disk(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (GridArg g{argc, args, 5})
        g->OpDisk(Op, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3), &args[4]);
}

template <int32_t Op>
void F_GridRegion(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 8};
    if (!g) return;
    CDS_Grid* source = Ds_HandleArg(args, 1, REFTYPE_DS_GRID, DsGridTable());
    if (!source) return;
    g->OpGridRegion(Op, source, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                    Arg_GetInt32(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}

// Rectangle arguments 1 to 4.
struct Rect {
    int32_t x1, y1, x2, y2;
    explicit Rect(RValue* args)
        : x1(Arg_GetInt32(args, 1)),
          y1(Arg_GetInt32(args, 2)),
          x2(Arg_GetInt32(args, 3)),
          y2(Arg_GetInt32(args, 4)) {}
};

// Disk arguments 1 to 3.
struct Disk {
    double x, y, r;
    explicit Disk(RValue* args) : x(Arg_GetReal(args, 1)), y(Arg_GetReal(args, 2)), r(Arg_GetReal(args, 3)) {}
};

template <bool Max>
void F_Extreme(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 5};
    if (!g) return;
    const Rect a(args);
    Ds_SetUndefined(result);
    g->GetExtreme(&result, Max, a.x1, a.y1, a.x2, a.y2, Max ? "ds_grid_get_max" : "ds_grid_get_min");
}

template <bool Max>
void F_DiskExtreme(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 4};
    if (!g) return;
    const Disk d(args);
    Ds_SetUndefined(result);
    g->GetDiskExtreme(&result, Max, d.x, d.y, d.r, Max ? "ds_grid_get_disk_max" : "ds_grid_get_disk_min");
}

void F_Sum(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 5};
    if (!g) return;
    const Rect a(args);
    Arg_ResultReal(result, g->GetSum(a.x1, a.y1, a.x2, a.y2));
}

void F_Mean(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 5};
    if (!g) return;
    const Rect a(args);
    Arg_ResultReal(result, g->GetMean(a.x1, a.y1, a.x2, a.y2));
}

void F_DiskSum(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 4};
    if (!g) return;
    const Disk d(args);
    Arg_ResultReal(result, g->GetDiskSum(d.x, d.y, d.r));
}

void F_DiskMean(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 4};
    if (!g) return;
    const Disk d(args);
    Arg_ResultReal(result, g->GetDiskMean(d.x, d.y, d.r));
}

// What a value search answers: 0 exists, 1 x, 2 y.
template <int32_t What>
void AnswerFound(RValue& result, bool found, int32_t x, int32_t y) {
    if (What == 0) return Arg_ResultReal(result, found ? 1 : 0);
    Arg_ResultReal(result, !found ? -1 : What == 1 ? x : y);
}

template <int32_t What>
void F_Value(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 6};
    if (!g) return;
    const Rect a(args);
    int32_t x = -1, y = -1;
    const bool found = g->FindValue(a.x1, a.y1, a.x2, a.y2, &args[5], &x, &y);
    AnswerFound<What>(result, found, x, y);
}

template <int32_t What>
void F_DiskValue(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GridArg g{argc, args, 5};
    if (!g) return;
    const Disk d(args);
    int32_t x = -1, y = -1;
    const bool found = g->FindDiskValue(d.x, d.y, d.r, &args[4], &x, &y);
    AnswerFound<What>(result, found, x, y);
}

void F_Shuffle(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (GridArg g{argc, args, 1}) g->Shuffle();
}

void F_Sort(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (GridArg g{argc, args, 3}) g->Sort(Arg_GetInt32(args, 1), Arg_GetBool(args, 2) ? 1 : -1);
}

// The grid of a direct entry: null after raising when the index names none.
CDS_Grid* DirectGrid(int32_t index) {
    CDS_Grid* grid = DsGridTable().Get(index);
    if (!grid) Error_Raise("Data structure with index does not exist.");
    return grid;
}

// Whether a cell without a function blocks: anything but a number that reads as 0 does.
bool BlocksByValue(const RValue* v) {
    switch (RValue_Kind(v)) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return RValue_ToReal(v) != 0.0;
        default:
            return true;
    }
}

void F_ToMpGrid(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const auto index = static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_DS_GRID, true));
    const int32_t mpGrid = Arg_GetInt32(args, 1);
    RValue* function = argc > 2 ? Arg_GetCallable(args, 2, self, other) : nullptr;
    CDS_Grid* grid = DsGridTable().Get(index);
    const DsMotionGridHooks& mp = g_DsMotionGridHooks;
    int32_t columns = 0, rows = 0;
    if (!grid || !mp.size || !mp.size(mpGrid, &columns, &rows)) {
        Error_Raise("ds_grid_to_mp_grid :: Invalid source or destination grid");
        return;
    }
    if (grid->width != columns || grid->height != rows) {
        Error_Raise("ds_grid_to_mp_grid :: Error, grid sizes do not match");
        return;
    }
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < columns; ++x) {
            // The function may resize or destroy the grid: look the cell up afresh every time.
            grid = DsGridTable().Get(index);
            if (!grid || !grid->Inside(x, y)) return;
            bool blocked;
            if (!function) {
                blocked = BlocksByValue(grid->Cell(x, y));
            } else {
                RValue value, answer;
                ConstructValueCopy(&value, grid->Cell(x, y));
                ValueReleaseGuard releaseValue{&value};
                RValue px = MakeReal(x), py = MakeReal(y);
                answer.flags = 0;
                answer.kind = VALUE_UNDEFINED;
                ValueReleaseGuard releaseAnswer{&answer};
                RValue* pass[3] = {&value, &px, &py};
                Method_Call(nullptr, nullptr, &answer, 3, function, pass);
                blocked = RValue_ToBool(&answer);
            }
            mp.setCell(mpGrid, x, y, blocked);
        }
    }
}

}  // namespace

RValue& DsGrid_Create(RValue& result, int32_t width, int32_t height) {
    CreateInto(result, width, height);
    return result;
}

RValue& KKC_DsGridGet(RValue& result, int32_t index, int32_t x, int32_t y) {
    Ds_SetUndefined(result);
    CDS_Grid* grid = DirectGrid(index);
    if (!grid) return result;
    if (!grid->Inside(x, y)) {
        if (!Run_GetReleaseMode()) OutOfBounds("reading", index, grid, x, y);
        return result;
    }
    Ds_SetCopy(result, grid->Cell(x, y));
    return result;
}

void KKC_DsGridSet(int32_t index, int32_t x, int32_t y, const RValue* value) {
    CDS_Grid* grid = DirectGrid(index);
    if (!grid) return;
    if (!grid->Inside(x, y)) {
        if (!Run_GetReleaseMode()) OutOfBounds("writing", index, grid, x, y);
        return;
    }
    grid->Store(grid->Cell(x, y), value);
}

void DsGrid_RegisterBuiltins() {
    Function_Register("ds_grid_create", F_Create, 2);
    Function_Register("ds_grid_destroy", F_Destroy, 1);
    Function_Register("ds_grid_copy", F_Copy, 2);
    Function_Register("ds_grid_resize", F_Resize, 3);
    Function_Register("ds_grid_width", F_Width, 1);
    Function_Register("ds_grid_height", F_Height, 1);
    Function_Register("ds_grid_clear", F_Clear, 2);
    Function_Register("ds_grid_get", F_Get, 3);
    Function_Register("ds_grid_set", F_CellOp<DSGRID_SET, Answer::None>, 4);
    Run_RegisterReleaseModePair("ds_grid_get", F_Get, GetUnchecked);
    Run_RegisterReleaseModePair("ds_grid_set", F_CellOp<DSGRID_SET, Answer::None>, SetUnchecked);
    Function_Register("ds_grid_set_pre", F_CellOp<DSGRID_SET, Answer::Pre>, 4);
    Function_Register("ds_grid_set_post", F_CellOp<DSGRID_SET, Answer::Post>, 4);
    Function_Register("ds_grid_add", F_CellOp<DSGRID_ADD, Answer::None>, 4);
    Function_Register("ds_grid_multiply", F_CellOp<DSGRID_MULTIPLY, Answer::None>, 4);
    Function_Register("ds_grid_set_region", F_Region<DSGRID_SET>, 6);
    Function_Register("ds_grid_add_region", F_Region<DSGRID_ADD>, 6);
    Function_Register("ds_grid_multiply_region", F_Region<DSGRID_MULTIPLY>, 6);
    Function_Register("ds_grid_set_disk", F_Disk<DSGRID_SET>, 5);
    Function_Register("ds_grid_add_disk", F_Disk<DSGRID_ADD>, 5);
    Function_Register("ds_grid_multiply_disk", F_Disk<DSGRID_MULTIPLY>, 5);
    Function_Register("ds_grid_set_grid_region", F_GridRegion<DSGRID_SET>, 8);
    Function_Register("ds_grid_add_grid_region", F_GridRegion<DSGRID_ADD>, 8);
    Function_Register("ds_grid_multiply_grid_region", F_GridRegion<DSGRID_MULTIPLY>, 8);
    Function_Register("ds_grid_get_sum", F_Sum, 5);
    Function_Register("ds_grid_get_mean", F_Mean, 5);
    Function_Register("ds_grid_get_max", F_Extreme<true>, 5);
    Function_Register("ds_grid_get_min", F_Extreme<false>, 5);
    Function_Register("ds_grid_get_disk_sum", F_DiskSum, 4);
    Function_Register("ds_grid_get_disk_mean", F_DiskMean, 4);
    Function_Register("ds_grid_get_disk_max", F_DiskExtreme<true>, 4);
    Function_Register("ds_grid_get_disk_min", F_DiskExtreme<false>, 4);
    Function_Register("ds_grid_value_exists", F_Value<0>, 6);
    Function_Register("ds_grid_value_x", F_Value<1>, 6);
    Function_Register("ds_grid_value_y", F_Value<2>, 6);
    Function_Register("ds_grid_value_disk_exists", F_DiskValue<0>, 5);
    Function_Register("ds_grid_value_disk_x", F_DiskValue<1>, 5);
    Function_Register("ds_grid_value_disk_y", F_DiskValue<2>, 5);
    Function_Register("ds_grid_shuffle", F_Shuffle, 1);
    Function_Register("ds_grid_sort", F_Sort, 3);
    Function_Register("ds_grid_to_mp_grid", F_ToMpGrid, -1);
}
