#include "runner/world/mpgrid/mp_grid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "runner/core/error/error.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/collision/geometry.h"
#include "runner/world/path/path.h"
#include "runner/world/table_stats.h"

MotionGridHooks g_MotionGridHooks;
MotionGridDsHooks g_MotionGridDsHooks;

namespace {

constexpr int32_t kFree = 0;
constexpr int32_t kBlocked = -1;

std::vector<CGrid*> g_grids;

// The search queue shared by every grid: a ring of cell indices with a power-of-two capacity. It
// keeps its storage between searches.
struct SearchQueue {
    std::vector<int32_t> ring;
    size_t head = 0, tail = 0, count = 0;

    void Reset() { head = tail = count = 0; }
    void Grow() {
        const size_t capacity = ring.empty() ? 4096 : ring.size() * 2;
        std::vector<int32_t> bigger(capacity);
        for (size_t k = 0; k < count; ++k) bigger[k] = ring[(head + k) % ring.size()];
        ring.swap(bigger);
        head = 0;
        tail = count;
    }
    void Push(int32_t cell) {
        if (ring.empty() || (tail + 1) % ring.size() == head) Grow();
        ring[tail] = cell;
        ++count;
        tail = (tail + 1) % ring.size();
    }
    int32_t Pop() {
        const int32_t cell = ring[head];
        head = (head + 1) % ring.size();
        --count;
        return cell;
    }
};
SearchQueue g_queue;

// Room coordinate to cell, truncating towards zero as the integer division does.
int64_t CellOf(int32_t position, int32_t origin, int32_t size) {
    return (int64_t{position} - origin) / size;
}

// A float cell position cut towards zero and held inside [lo, hi] (NaN and huge boxes included).
int32_t TruncInto(float v, int32_t lo, int32_t hi) {
    if (!(v > static_cast<float>(lo))) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int32_t>(std::trunc(v));
}

}  // namespace

CGrid::CGrid(int32_t l, int32_t t, int32_t c, int32_t r, int32_t cw, int32_t ch)
    : left(l),
      top(t),
      cellWidth(cw),
      cellHeight(ch),
      columns(c),
      rows(r),
      cells(static_cast<size_t>(int64_t{c} * r), kFree),
      cellCount(c * r) {}

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    const int64_t c1 = std::max<int64_t>(CellOf(std::min(x1, x2), left, cellWidth), 0);
    const int64_t c2 = std::min<int64_t>(CellOf(std::max(x1, x2), left, cellWidth), columns - 1);
    const int64_t r1 = std::max<int64_t>(CellOf(std::min(y1, y2), top, cellHeight), 0);
    const int64_t r2 = std::min<int64_t>(CellOf(std::max(y1, y2), top, cellHeight), rows - 1);
    for (int64_t c = c1; c <= c2; ++c)
        for (int64_t r = r1; r <= r2; ++r) Cell(static_cast<int32_t>(c), static_cast<int32_t>(r)) = value;
}

void CGrid::AddInstance(CInstance* inst, bool precise) {
    const float e = g_InstanceIntegerBounds ? 0.0f : 0.0001f;
    float bl, bt, br, bb;
    MotionGrid_InstanceBox(inst, &bl, &bt, &br, &bb);
    const float cw = static_cast<float>(cellWidth), ch = static_cast<float>(cellHeight);
    const int32_t c1 = TruncInto((bl + e - static_cast<float>(left)) / cw, 0, columns);
    const int32_t c2 = TruncInto((br - e - static_cast<float>(left)) / cw, -1, columns - 1);
    const int32_t r1 = TruncInto((bt + e - static_cast<float>(top)) / ch, 0, rows);
    const int32_t r2 = TruncInto((bb - e - static_cast<float>(top)) / ch, -1, rows - 1);
    // A rotated rectangle leaves the corners of its box free even without the precise switch.
    int32_t sprite = -1;
    CollisionMask mask;
    const bool rotated =
        inst->maskIndex < 0 && Instance_GetMask(inst, &sprite, &mask) && mask.kind == kCollisionMaskRotated;
    const bool test = precise || rotated;
    for (int32_t c = c1; c <= c2; ++c)
        for (int32_t r = r1; r <= r2; ++r) {
            int32_t& cell = Cell(c, r);
            if (!test) {
                cell = kBlocked;
                continue;
            }
            if (cell == kBlocked) continue;
            const float x1 = static_cast<float>(left + c * cellWidth);
            const float y1 = static_cast<float>(top + r * cellHeight);
            if (Instance_CollidesWithRectangle(inst, x1, y1, x1 + cw - 1, y1 + ch - 1, true)) cell = kBlocked;
        }
}

void CGrid::ClearAll() {
    std::fill(cells.begin(), cells.end(), kFree);
}

bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool allowDiagonal) {
    if (!path) return false;
    const int64_t sc = CellOf(xs, left, cellWidth), sr = CellOf(ys, top, cellHeight);
    const int64_t gc = CellOf(xg, left, cellWidth), gr = CellOf(yg, top, cellHeight);
    if (!Inside(sc, sr) || !Inside(gc, gr)) return false;
    const auto start = static_cast<int32_t>(sc * rows + sr);
    const auto goal = static_cast<int32_t>(gc * rows + gr);
    if (cells[static_cast<size_t>(start)] == kBlocked || cells[static_cast<size_t>(goal)] == kBlocked)
        return false;

    int32_t* c = cells.data();
    c[start] = 1;
    g_queue.Reset();
    g_queue.Push(start);
    bool found = false;
    while (g_queue.count > 0) {
        const int32_t b = g_queue.Pop();
        if (b == goal) {
            found = true;
            break;
        }
        const int32_t v = c[b];
        const int32_t col = b / rows, row = b % rows;
        // Open: inside the grid, free and not yet reached.
        const bool l = col > 0 && c[b - rows] == kFree;
        const bool r = col < columns - 1 && c[b + rows] == kFree;
        const bool u = row > 0 && c[b - 1] == kFree;
        const bool d = row < rows - 1 && c[b + 1] == kFree;
        auto reach = [&](int32_t cell) {
            c[cell] = v + 1;
            g_queue.Push(cell);
        };
        const bool ld = allowDiagonal && l && d && c[b - rows + 1] == kFree;
        const bool lu = allowDiagonal && l && u && c[b - rows - 1] == kFree;
        const bool rd = allowDiagonal && r && d && c[b + rows + 1] == kFree;
        const bool ru = allowDiagonal && r && u && c[b + rows - 1] == kFree;
        if (l) reach(b - rows);
        if (r) reach(b + rows);
        if (u) reach(b - 1);
        if (d) reach(b + 1);
        if (ld) reach(b - rows + 1);
        if (lu) reach(b - rows - 1);
        if (rd) reach(b + rows + 1);
        if (ru) reach(b + rows - 1);
    }
    if (found) BuildPath(path, start, goal, xs, ys, xg, yg, allowDiagonal);
    for (int32_t& cell : cells)
        if (cell > 0) cell = kFree;
    return found;
}

void CGrid::BuildPath(CPath* path, int32_t start, int32_t goal, int32_t xs, int32_t ys, int32_t xg,
                      int32_t yg, bool allowDiagonal) {
    const int32_t* c = cells.data();
    // Gathered from the goal back to the start, then handed to the path reversed in one step.
    std::vector<PathPoint> points;
    points.push_back({static_cast<float>(xg), static_cast<float>(yg), 100.0f});
    int32_t at = goal;
    while (at != start) {
        const int32_t want = c[at] - 1;
        const int32_t col = at / rows, row = at % rows;
        const bool hasL = col > 0, hasR = col<columns - 1, hasU = row> 0, hasD = row < rows - 1;
        int32_t next = -1;
        if (hasL && c[at - rows] == want) {
            next = at - rows;
        } else if (hasR && c[at + rows] == want) {
            next = at + rows;
        } else if (hasU && c[at - 1] == want) {
            next = at - 1;
        } else if (hasD && c[at + 1] == want) {
            next = at + 1;
        } else if (allowDiagonal) {
            // A diagonal step never cuts the corner of a blocked cell.
            auto diagonal = [&](bool h, bool vOk, int32_t dc, int32_t dr) {
                if (!h || !vOk) return false;
                const int32_t cell = at + dc * rows + dr;
                return c[cell] == want && c[at + dc * rows] != kBlocked && c[at + dr] != kBlocked;
            };
            if (diagonal(hasL, hasD, -1, 1))
                next = at - rows + 1;
            else if (diagonal(hasR, hasD, 1, 1))
                next = at + rows + 1;
            else if (diagonal(hasL, hasU, -1, -1))
                next = at - rows - 1;
            else if (diagonal(hasR, hasU, 1, -1))
                next = at + rows - 1;
        }
        // Every reached cell but the start has a neighbour one step nearer; stop rather than loop
        // should that ever fail.
        if (next < 0) break;
        at = next;
        if (at == start) break;
        const int32_t nc = at / rows, nr = at % rows;
        points.push_back({static_cast<float>(int64_t{left} + int64_t{nc} * cellWidth + cellWidth / 2),
                          static_cast<float>(int64_t{top} + int64_t{nr} * cellHeight + cellHeight / 2),
                          100.0f});
    }
    points.push_back({static_cast<float>(xs), static_cast<float>(ys), 100.0f});
    std::reverse(points.begin(), points.end());
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->SetPoints(std::move(points));
}

// ---- the grid table ------------------------------------------------------------------------

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight) {
    if (columns < 1 || rows < 1 || cellWidth < 1 || cellHeight < 1) {
        Error_Raise(
            "mp_grid_create :: the grid needs at least one cell and cells of at least 1 x 1 (got %d x %d "
            "cells of %d x %d)",
            columns, rows, cellWidth, cellHeight);
        return -1;
    }
    const int64_t count = int64_t{columns} * rows;
    if (count > MPGRID_MAX_CELLS) {
        Error_Raise("mp_grid_create :: %d x %d cells is over the limit of %lld cells", columns, rows,
                    static_cast<long long>(MPGRID_MAX_CELLS));
        return -1;
    }
    auto* grid = new CGrid(left, top, columns, rows, cellWidth, cellHeight);
    for (size_t i = 0; i < g_grids.size(); ++i) {
        if (!g_grids[i]) {
            g_grids[i] = grid;
            return static_cast<int32_t>(i);
        }
    }
    g_grids.push_back(grid);
    return static_cast<int32_t>(g_grids.size() - 1);
}

CGrid* MotionGrid_Find(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= g_grids.size()) return nullptr;
    return g_grids[static_cast<size_t>(index)];
}

void MotionGrid_Destroy(int32_t index) {
    if (!MotionGrid_Find(index)) return;
    delete g_grids[static_cast<size_t>(index)];
    g_grids[static_cast<size_t>(index)] = nullptr;
}

namespace {
void SetCell(int32_t index, int32_t column, int32_t row, int32_t value) {
    CGrid* g = MotionGrid_Find(index);
    if (g && g->Inside(column, row)) g->Cell(column, row) = value;
}
}  // namespace

void MotionGrid_AddCell(int32_t index, int32_t column, int32_t row) {
    SetCell(index, column, row, kBlocked);
}

void MotionGrid_ClearCell(int32_t index, int32_t column, int32_t row) {
    SetCell(index, column, row, kFree);
}

void MotionGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (CGrid* g = MotionGrid_Find(index)) g->SetRectangle(x1, y1, x2, y2, kBlocked);
}

void MotionGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (CGrid* g = MotionGrid_Find(index)) g->SetRectangle(x1, y1, x2, y2, kFree);
}

void MotionGrid_AddInstance(int32_t index, CInstance* inst, bool precise) {
    if (CGrid* g = MotionGrid_Find(index); g && inst) g->AddInstance(inst, precise);
}

void MotionGrid_ClearAll(int32_t index) {
    if (CGrid* g = MotionGrid_Find(index)) g->ClearAll();
}

int32_t MotionGrid_GetCell(int32_t index, int32_t column, int32_t row) {
    CGrid* g = MotionGrid_Find(index);
    if (!g || !g->Inside(column, row)) return kBlocked;
    return g->Cell(column, row);
}

bool MotionGrid_FindPath(int32_t index, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg,
                         bool allowDiagonal) {
    CGrid* g = MotionGrid_Find(index);
    return g && g->FindPath(path, xs, ys, xg, yg, allowDiagonal);
}

void MotionGrid_Draw(int32_t index) {
    CGrid* g = MotionGrid_Find(index);
    if (!g || !g_MotionGridHooks.fillRectangle) return;
    for (int32_t c = 0; c < g->columns; ++c) {
        for (int32_t r = 0; r < g->rows; ++r) {
            const float x = static_cast<float>(int64_t{g->left} + int64_t{c} * g->cellWidth);
            const float y = static_cast<float>(int64_t{g->top} + int64_t{r} * g->cellHeight);
            g_MotionGridHooks.fillRectangle(x, y, x + static_cast<float>(g->cellWidth),
                                            y + static_cast<float>(g->cellHeight),
                                            g->Cell(c, r) == kBlocked ? 0x0000FFu : 0x008000u);
        }
    }
}

void MotionGrid_ToDsGrid(int32_t index, int32_t dsGrid) {
    CGrid* g = MotionGrid_Find(index);
    int32_t width = 0, height = 0;
    const MotionGridDsHooks& ds = g_MotionGridDsHooks;
    if (!g || !ds.size || !ds.size(dsGrid, &width, &height)) {
        Error_Raise("Invalid source or destination grid");
        return;
    }
    if (width != g->columns || height != g->rows) {
        Error_Raise("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) ds.setReal(dsGrid, x, y, g->Cell(x, y));
}

int32_t MotionGrid_Count(int32_t* highestIndex, int32_t* tableLength) {
    return World_TableStats(g_grids, highestIndex, tableLength);
}

void MotionGrid_FreeAll() {
    for (CGrid* g : g_grids) delete g;
    std::vector<CGrid*>().swap(g_grids);
}

void MotionGrid_InstanceBox(CInstance* inst, float* left, float* top, float* right, float* bottom) {
    if (inst->HasFlag(InstanceFlags::BBoxDirty) && g_InstanceBoxHooks.computeBBox) g_InstanceBoxHooks.computeBBox(inst);
    *left = inst->bboxLeft;
    *top = inst->bboxTop;
    *right = inst->bboxRight;
    *bottom = inst->bboxBottom;
}
