// The two-dimensional array of script values behind ds_grid handles.
#pragma once

#include <cstdint>

#include "runner/library/ds/ds_core.h"

// Cell operations of the set, add and multiply forms.
enum DsGridOp : int32_t { DSGRID_SET = 1, DSGRID_ADD = 2, DSGRID_MULTIPLY = 3 };

// The most cells one grid may hold; larger sizes are refused rather than allocated.
constexpr int64_t DSGRID_MAX_CELLS = int64_t{1} << 26;

// The cell count of a size, in 64 bits: 0 when either side is 0 or negative.
int64_t DsGrid_CellCount(int32_t width, int32_t height);

class CDS_Grid {
  public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    bool Inside(int32_t x, int32_t y) const { return cells && x >= 0 && x < width && y >= 0 && y < height; }
    RValue* Cell(int32_t x, int32_t y) { return &cells[x + static_cast<int64_t>(y) * width]; }

    // Every cell released; the new size's cells hold the real 0 (none when a side is 0 or less).
    void SetSize(int32_t newWidth, int32_t newHeight);
    // Keeps the overlap of the old and new sizes at the same coordinates.
    void Resize(int32_t newWidth, int32_t newHeight);
    void Clear(const RValue* value);
    void Copy(const CDS_Grid* source);
    // Stores a copy into one of this grid's cells, attaching the proxy for collectable values.
    void Store(RValue* cell, const RValue* value);
    void CellOp(int32_t op, RValue* cell, const RValue* value);

    void OpRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void OpDisk(int32_t op, double x, double y, double r, const RValue* value);
    // The source's clipped region combined into this grid with its top-left cell at (xpos, ypos).
    void OpGridRegion(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t xpos, int32_t ypos);

    // Extremes: out receives a copy of the best cell, and is left alone when the area holds none.
    // `name` names the built-in in the warning about strings mixed with numbers.
    void GetExtreme(RValue* out, bool max, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* name);
    void GetDiskExtreme(RValue* out, bool max, double x, double y, double r, const char* name);
    // Mean and sum of the cells that are reals; other cells are skipped.
    double GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    double GetDiskMean(double x, double y, double r);
    double GetDiskSum(double x, double y, double r);
    // Every cell converted as a numeric argument is (raising for one that is not a number).
    double GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // The first equal cell in scan order: true with its coordinates, false when none.
    bool FindValue(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value, int32_t* fx,
                   int32_t* fy);
    bool FindDiskValue(double x, double y, double r, const RValue* value, int32_t* fx, int32_t* fy);

    void Shuffle();
    // Rows reordered by their cell in the column; direction +1 ascending, -1 descending.
    void Sort(int32_t column, int32_t direction);

    int32_t width = 0;
    int32_t height = 0;
    RValue* cells = nullptr;
    DsProxySlot proxy;

  private:
    void Release();
};

DsTable<CDS_Grid>& DsGridTable();
// Index of a new grid, or -1 when the size is negative or above the cap (nothing is made then).
int32_t DsGrid_New(int32_t width, int32_t height);
void DsGrid_Destroy(int32_t index);

void DsGrid_RegisterBuiltins();

// The motion-planning grids that ds_grid_to_mp_grid writes into, lent by the world.
struct DsMotionGridHooks {
    // False when the index names no motion-planning grid.
    bool (*size)(int32_t grid, int32_t* columns, int32_t* rows) = nullptr;
    void (*setCell)(int32_t grid, int32_t column, int32_t row, bool blocked) = nullptr;
};
extern DsMotionGridHooks g_DsMotionGridHooks;

// Direct entries for compiled code and other runner code. `DsGrid_Create` is ds_grid_create with
// integer arguments; the cell entries raise "Data structure with index does not exist." for a grid
// index that names no grid and write the reading or writing console line outside the grid.
RValue& DsGrid_Create(RValue& result, int32_t width, int32_t height);
RValue& KKC_DsGridGet(RValue& result, int32_t index, int32_t x, int32_t y);
void KKC_DsGridSet(int32_t index, int32_t x, int32_t y, const RValue* value);
