// Paths: control points with a kind (straight or smooth), a closed flag and a precision, the polyline
// computed from them with its table of distances, and the table of paths that scripts and instances
// address by index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ByteView;

struct PathPoint {
    float x = 0.0f, y = 0.0f, speed = 0.0f;
};

struct PathComputedPoint {
    float x = 0.0f, y = 0.0f, speed = 0.0f, distance = 0.0f;
};

// The most control points one path may hold; a longer chunk record or an edit past it is refused.
constexpr int64_t PATH_MAX_POINTS = int64_t{1} << 20;

class CPath {
  public:
    CPath() = default;

    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t index, float x, float y, float speed);
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    void Clear();
    void Append(const CPath* other);
    void Assign(const CPath* other);
    // Replaces the control points in one step (one recompute, not one per point).
    void SetPoints(std::vector<PathPoint> points);

    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision);

    void Shift(float dx, float dy);
    void Rescale(float sx, float sy);
    void Rotate(float degrees);
    void Flip();
    void Mirror();
    void Reverse();

    void GetPosition(float t, float* x, float* y, float* speed) const;
    // Draws the course as one line strip, a vertex every four pixels of its length: relative to
    // (x, y) (the start lands there), or where it lies when absolute.
    void Draw(float x, float y, bool absolute) const;
    float GetX(float t) const;
    float GetY(float t) const;
    float GetSpeed(float t) const;

    float GetLength() const { return length_; }
    int32_t GetKind() const { return kind_; }
    bool GetClosed() const { return closed_; }
    int32_t GetPrecision() const { return precision_; }
    int32_t GetPointCount() const { return static_cast<int32_t>(points_.size()); }
    PathPoint GetPoint(int32_t index) const;
    void GetCentre(float* x, float* y) const;

    int32_t GetComputedCount() const { return static_cast<int32_t>(computed_.size()); }
    const PathComputedPoint& GetComputed(int32_t index) const {
        return computed_[static_cast<size_t>(index)];
    }

    // Reads kind, closed, precision and points from a chunk record at `offset` (after the name).
    // False when the record does not fit in the image; the path is unchanged then.
    bool LoadFromChunk(const ByteView& file, size_t offset);

    void Recompute();

  private:
    void ComputeSmooth();
    void SubdivideCurve(int32_t depth, PathComputedPoint s, PathComputedPoint c, PathComputedPoint e);
    void AppendComputed(float x, float y, float speed);
    // Applies f to every control point after moving the centre to the origin, then moves it back.
    template <typename F>
    void AboutCentre(F f);

    std::vector<PathPoint> points_;
    std::vector<PathComputedPoint> computed_;
    int32_t kind_ = 0;
    bool closed_ = true;
    int32_t precision_ = 4;
    float length_ = 0.0f;
};

// Where drawn paths go: the primitives' line strip in the draw colour and alpha (installed at
// start-up; paths draw nothing without it). xy holds count pairs.
struct PathDrawHooks {
    void (*lineStrip)(const float* xy, int32_t count) = nullptr;
};
extern PathDrawHooks g_PathDrawHooks;

// ---- the path table --------------------------------------------------------------------------

// Builds the table from the PATH chunk; a damaged chunk leaves the table as it was.
bool Path_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength);
// Deletes every path and leaves the table empty (at a load and at shutdown).
void Path_ResetTable();
int32_t Path_Add();
int32_t Path_Duplicate(int32_t index);
bool Path_Delete(int32_t index);
bool Path_Assign(int32_t target, int32_t source);
CPath* Path_Find(int32_t index);
bool Path_Exists(int32_t index);
const char* Path_GetName(int32_t index);
int32_t Path_GetCount();
// The slots as the argument reader checks handles against them (null: empty slot).
void* const* Path_Table();
int32_t Path_FindByName(const char* name);
void Path_ListIds(std::vector<int32_t>* list);
// Existing (non-empty) paths, the overlay's path count; the highest existing index (-1 when none)
// and the slot count when asked for.
int32_t Path_Count(int32_t* highestIndex, int32_t* slotCount);

// Installs the path services instances call while following a path.
void Path_InstallInstanceHooks();

