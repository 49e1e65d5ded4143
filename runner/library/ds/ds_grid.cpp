#include "runner/library/ds/ds_grid.h"
#include "runner/shell/support/release_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "runner/core/error/console.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/shell/platform/random.h"

int64_t DsGrid_CellCount(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<int64_t>(width) * height;
}

namespace {

// Cells of this many bytes and more are mapped from the system: fresh pages read as zeros and take
// memory only once written, so a grid made wide for its worst case (the text layout's scratch grids,
// a font record's glyph rows before its glyphs are read) costs what it uses, and nothing is cleared
// first. Below it the heap's block is cleared, which makes it resident at once.
constexpr size_t kMappedCellBytes = 16 * 1024;

size_t CellBytes(int64_t n) {
    return static_cast<size_t>(n) * sizeof(RValue);
}

// Zeroed cells: every one the real 0. Null for no cells.
RValue* NewCells(int64_t n) {
    if (n <= 0) return nullptr;
    void* cells = nullptr;
    if (CellBytes(n) >= kMappedCellBytes) {
        cells = mmap(nullptr, CellBytes(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (cells == MAP_FAILED) cells = nullptr;
    } else {
        cells = std::calloc(static_cast<size_t>(n), sizeof(RValue));
    }
    if (!cells) std::abort();
    return static_cast<RValue*>(cells);
}

// Frees what NewCells(n) made.
void FreeCells(RValue* cells, int64_t n) {
    if (!cells) return;
    if (CellBytes(n) >= kMappedCellBytes)
        munmap(cells, CellBytes(n));
    else
        std::free(cells);
}

struct Span {
    int32_t lo, hi;  // inclusive; empty when lo > hi
};

Span Clip(int32_t a, int32_t b, int32_t size) {
    return {std::max(0, std::min(a, b)), std::min(size - 1, std::max(a, b))};
}

// The candidate span of a disk along one axis, clamped in doubles so huge or NaN reals stay safe.
Span DiskSpan(double centre, double r, int32_t size) {
    double lo = std::floor(centre - r), hi = std::ceil(centre + r);
    if (!(lo >= 0)) lo = 0;
    if (!(hi <= size - 1)) hi = size - 1;
    if (lo > hi) return {0, -1};
    return {static_cast<int32_t>(lo), static_cast<int32_t>(hi)};
}

// Visits the rectangle's cells, columns outer; stops when visit answers false.
template <typename F>
void ForRect(CDS_Grid* g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, F visit) {
    if (!g->cells) return;
    const Span xs = Clip(x1, x2, g->width), ys = Clip(y1, y2, g->height);
    for (int32_t x = xs.lo; x <= xs.hi; ++x)
        for (int32_t y = ys.lo; y <= ys.hi; ++y)
            if (!visit(x, y, g->Cell(x, y))) return;
}

template <typename F>
void ForDisk(CDS_Grid* g, double cx, double cy, double r, F visit) {
    if (!g->cells) return;
    const Span xs = DiskSpan(cx, r, g->width), ys = DiskSpan(cy, r, g->height);
    const double r2 = r * r;
    for (int32_t x = xs.lo; x <= xs.hi; ++x)
        for (int32_t y = ys.lo; y <= ys.hi; ++y) {
            const double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= r2 && !visit(x, y, g->Cell(x, y))) return;
        }
}

bool IsString(const RValue* v) {
    return RValue_Kind(v) == VALUE_STRING;
}

// Extremes over any area: the first of equal cells wins.
struct Extreme {
    bool max;
    const RValue* best = nullptr;
    bool mixed = false;
    bool Visit(const RValue* cell) {
        if (!best) {
            best = cell;
            return true;
        }
        if (IsString(best) != IsString(cell)) mixed = true;
        const int32_t c = DS_Compare(best, cell);
        if (max ? c < 0 : c > 0) best = cell;
        return true;
    }
    void Finish(RValue* out, const char* name) const {
        if (mixed && !Run_GetReleaseMode())
            MainConsole->Output("Warning:: %s called on grid with mix of strings and numerical values\n",
                                name);
        if (!best) return;
        FreeValueIfCounted(out);
        ConstructValueCopy(out, best);
    }
};

// Sum and count of the real cells.
struct RealTally {
    double sum = 0;
    int64_t n = 0;
    bool Visit(const RValue* cell) {
        if (cell->kind == VALUE_REAL) {
            sum += cell->real;
            ++n;
        }
        return true;
    }
    double Mean() const { return n ? sum / static_cast<double>(n) : 0; }
};

}  // namespace

CDS_Grid::CDS_Grid(int32_t w, int32_t h) : width(w), height(h), cells(NewCells(DsGrid_CellCount(w, h))) {}

CDS_Grid::~CDS_Grid() {
    Release();
    proxy.Detach();
}

void CDS_Grid::Release() {
    const int64_t n = cells ? DsGrid_CellCount(width, height) : 0;
    for (int64_t i = 0; i < n; ++i) FreeValueIfCounted(&cells[i]);
    FreeCells(cells, n);
    cells = nullptr;
}

void CDS_Grid::SetSize(int32_t newWidth, int32_t newHeight) {
    Release();
    width = newWidth;
    height = newHeight;
    cells = NewCells(DsGrid_CellCount(newWidth, newHeight));
}

void CDS_Grid::Resize(int32_t newWidth, int32_t newHeight) {
    RValue* grown = NewCells(DsGrid_CellCount(newWidth, newHeight));
    for (int32_t y = 0; cells && y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            RValue* old = Cell(x, y);
            if (grown && x < newWidth && y < newHeight)
                grown[x + static_cast<int64_t>(y) * newWidth] = *old;  // moved, count unchanged
            else
                FreeValueIfCounted(old);
        }
    FreeCells(cells, cells ? DsGrid_CellCount(width, height) : 0);
    cells = grown;
    width = newWidth;
    height = newHeight;
    if (cells) GC_NoteMovedValues(proxy.proxy, cells, DsGrid_CellCount(width, height));
}

void CDS_Grid::Store(RValue* cell, const RValue* value) {
    proxy.AttachFor(value, DS_KIND_GRID, this);
    DS_StoreValue(cell, value, proxy.proxy);
}

void CDS_Grid::Clear(const RValue* value) {
    const RValue copy = *value;  // the value may be one of the cells
    RValue held;
    ConstructValueCopy(&held, &copy);
    ValueReleaseGuard guard{&held};
    const int64_t n = cells ? DsGrid_CellCount(width, height) : 0;
    for (int64_t i = 0; i < n; ++i) Store(&cells[i], &held);
}

void CDS_Grid::Copy(const CDS_Grid* source) {
    if (source == this) return;
    SetSize(source->width, source->height);
    if (source->proxy.proxy) proxy.Attach(DS_KIND_GRID, this);
    const int64_t n = cells ? DsGrid_CellCount(width, height) : 0;
    for (int64_t i = 0; i < n; ++i) Store(&cells[i], &source->cells[i]);
}

void CDS_Grid::CellOp(int32_t op, RValue* cell, const RValue* value) {
    if (op == DSGRID_ADD) {
        if (IsString(cell) && IsString(value)) {
            // Joined without a length limit.
            std::string joined = RValue_StringText(cell);
            joined += RValue_StringText(value);
            RValue made;
            made.flags = 0;
            RValue_InitString(&made, joined.c_str());
            ValueReleaseGuard guard{&made};
            return Store(cell, &made);
        }
        const uint32_t ck = RValue_Kind(cell), vk = RValue_Kind(value);
        if (ck != VALUE_OBJECT && vk != VALUE_OBJECT && ck != VALUE_STRING && vk != VALUE_STRING) {
            const double a = RValue_ToReal(cell);
            const double sum = a + RValue_ToReal(value);
            FreeValueIfCounted(cell);
            ConstructValueReal(cell, sum);
            return;
        }
        return Store(cell, value);
    }
    if (op == DSGRID_MULTIPLY) {
        if (IsString(cell) || IsString(value)) return;
        const double a = RValue_ToReal(cell);
        const double product = a * RValue_ToReal(value);
        FreeValueIfCounted(cell);
        ConstructValueReal(cell, product);
        return;
    }
    Store(cell, value);
}

void CDS_Grid::OpRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
    ForRect(this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) {
        CellOp(op, cell, value);
        return true;
    });
}

void CDS_Grid::OpDisk(int32_t op, double x, double y, double r, const RValue* value) {
    ForDisk(this, x, y, r, [&](int32_t, int32_t, RValue* cell) {
        CellOp(op, cell, value);
        return true;
    });
}

void CDS_Grid::OpGridRegion(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t xpos, int32_t ypos) {
    if (!source->cells || !cells) return;
    const Span xs = Clip(x1, x2, source->width), ys = Clip(y1, y2, source->height);
    if (xs.lo > xs.hi || ys.lo > ys.hi) return;
    if (source->proxy.proxy) proxy.Attach(DS_KIND_GRID, this);
    // Offsets in 64 bits: far-off positions never wrap into the grid.
    const int64_t dx = static_cast<int64_t>(xpos) - xs.lo, dy = static_cast<int64_t>(ypos) - ys.lo;
    const int64_t sx0 = std::max<int64_t>(xs.lo, -dx), sx1 = std::min<int64_t>(xs.hi, width - 1 - dx);
    const int64_t sy0 = std::max<int64_t>(ys.lo, -dy), sy1 = std::min<int64_t>(ys.hi, height - 1 - dy);
    if (sx0 > sx1 || sy0 > sy1) return;
    // Against the direction of the move, so an overlapping block within one grid reads each source
    // cell before it is overwritten.
    const bool xDown = dx > 0, yDown = dy > 0;
    for (int64_t i = 0; i <= sx1 - sx0; ++i) {
        const auto sx = static_cast<int32_t>(xDown ? sx1 - i : sx0 + i);
        for (int64_t j = 0; j <= sy1 - sy0; ++j) {
            const auto sy = static_cast<int32_t>(yDown ? sy1 - j : sy0 + j);
            CellOp(op, Cell(static_cast<int32_t>(sx + dx), static_cast<int32_t>(sy + dy)),
                   source->Cell(sx, sy));
        }
    }
}

void CDS_Grid::GetExtreme(RValue* out, bool max, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          const char* name) {
    Extreme e{max};
    ForRect(this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) { return e.Visit(cell); });
    e.Finish(out, name);
}

void CDS_Grid::GetDiskExtreme(RValue* out, bool max, double x, double y, double r, const char* name) {
    Extreme e{max};
    ForDisk(this, x, y, r, [&](int32_t, int32_t, RValue* cell) { return e.Visit(cell); });
    e.Finish(out, name);
}

double CDS_Grid::GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    RealTally t;
    ForRect(this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) { return t.Visit(cell); });
    return t.Mean();
}

double CDS_Grid::GetDiskMean(double x, double y, double r) {
    RealTally t;
    ForDisk(this, x, y, r, [&](int32_t, int32_t, RValue* cell) { return t.Visit(cell); });
    return t.Mean();
}

double CDS_Grid::GetDiskSum(double x, double y, double r) {
    RealTally t;
    ForDisk(this, x, y, r, [&](int32_t, int32_t, RValue* cell) { return t.Visit(cell); });
    return t.sum;
}

double CDS_Grid::GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    double sum = 0;
    ForRect(this, x1, y1, x2, y2, [&](int32_t, int32_t, RValue* cell) {
        sum += Arg_GetReal(cell, 0);
        return true;
    });
    return sum;
}

bool CDS_Grid::FindValue(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value, int32_t* fx,
                         int32_t* fy) {
    bool found = false;
    ForRect(this, x1, y1, x2, y2, [&](int32_t x, int32_t y, RValue* cell) {
        if (DS_Compare(cell, value) != 0) return true;
        *fx = x;
        *fy = y;
        found = true;
        return false;
    });
    return found;
}

bool CDS_Grid::FindDiskValue(double cx, double cy, double r, const RValue* value, int32_t* fx, int32_t* fy) {
    bool found = false;
    ForDisk(this, cx, cy, r, [&](int32_t x, int32_t y, RValue* cell) {
        if (DS_Compare(cell, value) != 0) return true;
        *fx = x;
        *fy = y;
        found = true;
        return false;
    });
    return found;
}

void CDS_Grid::Shuffle() {
    const int64_t n = cells ? DsGrid_CellCount(width, height) : 0;
    for (int64_t step = 0; step < n * 8; ++step) {
        const auto xa = static_cast<int32_t>(Random_IntBelow(width));
        const auto xb = static_cast<int32_t>(Random_IntBelow(width));
        const auto ya = static_cast<int32_t>(Random_IntBelow(height));
        const auto yb = static_cast<int32_t>(Random_IntBelow(height));
        if (xa != xb || ya != yb) std::swap(*Cell(xa, ya), *Cell(xb, yb));
    }
    GC_NoteMovedValues(proxy.proxy, cells, n);
}

void CDS_Grid::Sort(int32_t column, int32_t direction) {
    if (!cells || column < 0 || column >= width) return;
    std::vector<int32_t> rows(static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i) rows[i] = i;
    // A merge sort stays inside the array whatever the comparison answers.
    std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
        return DS_Compare(Cell(column, a), Cell(column, b)) * direction < 0;
    });
    RValue* sorted = NewCells(DsGrid_CellCount(width, height));
    const size_t rowBytes = sizeof(RValue) * static_cast<size_t>(width);
    for (int32_t j = 0; j < height; ++j)
        std::memcpy(&sorted[static_cast<int64_t>(j) * width], Cell(0, rows[j]), rowBytes);
    FreeCells(cells, DsGrid_CellCount(width, height));
    cells = sorted;
    GC_NoteMovedValues(proxy.proxy, cells, DsGrid_CellCount(width, height));
}

// ---- the grid table ----------------------------------------------------------------------------

DsTable<CDS_Grid>& DsGridTable() {
    static DsTable<CDS_Grid> table;
    return table;
}

int32_t DsGrid_New(int32_t width, int32_t height) {
    if (width < 0 || height < 0 || DsGrid_CellCount(width, height) > DSGRID_MAX_CELLS) return -1;
    return DsGridTable().Add(new CDS_Grid(width, height));
}

void DsGrid_Destroy(int32_t index) {
    DsGridTable().Destroy(index);
}
