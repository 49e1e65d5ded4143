// Motion-planning grids: a rectangle of the room cut into equal cells, each free (0) or blocked (-1),
// and a breadth-first search between two points through the free cells whose result is written into
// a path. Grids live in a table addressed by index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
class CPath;
struct RValue;

// The most cells one grid may hold; larger sizes are refused rather than allocated.
constexpr int64_t MPGRID_MAX_CELLS = int64_t{1} << 26;

class CGrid {
  public:
    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid() = default;

    bool Inside(int64_t column, int64_t row) const {
        return column >= 0 && column < columns && row >= 0 && row < rows;
    }
    int32_t& Cell(int32_t column, int32_t row) {
        return cells[static_cast<size_t>(column) * static_cast<size_t>(rows) + static_cast<size_t>(row)];
    }

    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    void AddInstance(CInstance* inst, bool precise);
    void ClearAll();
    bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool allowDiagonal);

    int32_t left, top;
    int32_t cellWidth, cellHeight;
    int32_t columns, rows;
    std::vector<int32_t> cells;  // column by column
    int32_t cellCount;

  private:
    void BuildPath(CPath* path, int32_t start, int32_t goal, int32_t xs, int32_t ys, int32_t xg, int32_t yg,
                   bool allowDiagonal);
};

// Drawing lives with the renderer: it fills one rectangle in a colour (blue-green-red order) with the
// current draw alpha. Unset: mp_grid_draw draws nothing.
struct MotionGridHooks {
    void (*fillRectangle)(float x1, float y1, float x2, float y2, uint32_t colour) = nullptr;
};
extern MotionGridHooks g_MotionGridHooks;

// The ds_grid side of the conversions, lent by the data structures.
struct MotionGridDsHooks {
    // False when the index names no ds_grid.
    bool (*size)(int32_t dsGrid, int32_t* width, int32_t* height) = nullptr;
    void (*setReal)(int32_t dsGrid, int32_t x, int32_t y, double value) = nullptr;
};
extern MotionGridDsHooks g_MotionGridDsHooks;

// Index of a new grid with every cell free; -1 (after a runtime error) for a size that is not
// positive or holds more than MPGRID_MAX_CELLS cells.
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight);
void MotionGrid_Destroy(int32_t index);
CGrid* MotionGrid_Find(int32_t index);
void MotionGrid_AddCell(int32_t index, int32_t column, int32_t row);
void MotionGrid_ClearCell(int32_t index, int32_t column, int32_t row);
void MotionGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_AddInstance(int32_t index, CInstance* inst, bool precise);
void MotionGrid_ClearAll(int32_t index);
int32_t MotionGrid_GetCell(int32_t index, int32_t column, int32_t row);
bool MotionGrid_FindPath(int32_t index, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg,
                         bool allowDiagonal);
void MotionGrid_Draw(int32_t index);
void MotionGrid_ToDsGrid(int32_t index, int32_t dsGrid);
int32_t MotionGrid_Count(int32_t* highestIndex, int32_t* tableLength);
void MotionGrid_FreeAll();

// The box an instance blocks cells with: its bounding box, brought up to date first.
void MotionGrid_InstanceBox(CInstance* inst, float* left, float* top, float* right, float* bottom);

// Registers the mp_grid built-ins.
void MotionGrid_RegisterBuiltins();

// The names the motion built-ins know the grid operations by.
inline int32_t MpGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                             int32_t cellHeight) {
    return MotionGrid_Create(left, top, columns, rows, cellWidth, cellHeight);
}
inline void MpGrid_Destroy(int32_t index) {
    MotionGrid_Destroy(index);
}
inline void MpGrid_AddCell(int32_t index, int32_t column, int32_t row) {
    MotionGrid_AddCell(index, column, row);
}
inline void MpGrid_ClearCell(int32_t index, int32_t column, int32_t row) {
    MotionGrid_ClearCell(index, column, row);
}
inline void MpGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    MotionGrid_AddRectangle(index, x1, y1, x2, y2);
}
inline void MpGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    MotionGrid_ClearRectangle(index, x1, y1, x2, y2);
}
inline void MpGrid_AddInstance(int32_t index, CInstance* inst, bool precise) {
    MotionGrid_AddInstance(index, inst, precise);
}
inline void MpGrid_ClearAll(int32_t index) {
    MotionGrid_ClearAll(index);
}
inline int32_t MpGrid_GetCell(int32_t index, int32_t column, int32_t row) {
    return MotionGrid_GetCell(index, column, row);
}
inline bool MpGrid_FindPath(int32_t index, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg,
                            bool allowDiagonal) {
    return MotionGrid_FindPath(index, path, xs, ys, xg, yg, allowDiagonal);
}
inline void MpGrid_Draw(int32_t index) {
    MotionGrid_Draw(index);
}
inline void MpGrid_ToDsGrid(int32_t index, int32_t dsGrid) {
    MotionGrid_ToDsGrid(index, dsGrid);
}
