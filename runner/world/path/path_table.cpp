// The path table, the PATH chunk reader and the services instances call while following a path.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "runner/core/error/error.h"
#include "runner/objects/instance/instance.h"
#include "runner/core/containers/byte_view.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/world/path/path.h"
#include "runner/world/table_stats.h"

namespace {

// Parallel arrays by path index; a null path is an empty slot. Raw pointers so that the argument
// reader can check a handle against the table itself.
std::vector<CPath*> g_paths;
std::vector<std::optional<std::string>> g_names;

std::string NewPathName(size_t index) {
    char text[32];
    std::snprintf(text, sizeof text, "__newpath%zu", index);
    return text;
}

size_t PushSlot(CPath* path, std::optional<std::string> name) {
    g_paths.push_back(path);
    g_names.push_back(std::move(name));
    return g_paths.size() - 1;
}

}  // namespace

bool CPath::LoadFromChunk(const ByteView& file, size_t offset) {
    uint32_t kind = 0, closed = 0, precision = 0, count = 0;
    if (!file.Read(offset, &kind) || !file.Read(offset + 4, &closed) || !file.Read(offset + 8, &precision) ||
        !file.Read(offset + 12, &count))
        return false;
    const size_t first = offset + 16;
    // The count is checked against the bytes there before anything is allocated.
    if (count > PATH_MAX_POINTS || !file.Has(first, size_t{count} * 12)) return false;
    std::vector<PathPoint> points(count);
    for (uint32_t k = 0; k < count; ++k) {
        const size_t at = first + size_t{k} * 12;
        file.Read(at, &points[k].x);
        file.Read(at + 4, &points[k].y);
        file.Read(at + 8, &points[k].speed);
    }
    kind_ = static_cast<int32_t>(kind);
    closed_ = closed != 0;
    precision_ = static_cast<int32_t>(precision);
    points_ = std::move(points);
    Recompute();
    return true;
}

bool Path_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength) {
    if (bodyLength == 0) {
        Path_ResetTable();
        return true;
    }
    uint32_t n = 0;
    if (bodyLength < 4 || !file.Has(bodyOffset, bodyLength) || !file.Read(bodyOffset, &n) ||
        (bodyLength - 4) / 4 < n)
        return GameData_Fail("Damaged PATH chunk: %u paths do not fit", n);
    // Every record is read before the table changes, so a damaged chunk loses nothing.
    std::vector<std::unique_ptr<CPath>> loaded(n);
    std::vector<std::optional<std::string>> names(n);
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t record = 0, nameOffset = 0;
        file.Read(bodyOffset + 4 + size_t{4} * k, &record);
        if (record == 0) continue;
        auto path = std::make_unique<CPath>();
        if (!file.Read(record, &nameOffset) || !path->LoadFromChunk(file, size_t{record} + 4))
            return GameData_Fail("Damaged PATH chunk: path %u does not fit", k);
        const char* text = file.Text(nameOffset);
        names[k] = text ? text : "";
        loaded[k] = std::move(path);
    }
    Path_ResetTable();
    for (uint32_t k = 0; k < n; ++k) PushSlot(loaded[k].release(), std::move(names[k]));
    return true;
}

void Path_ResetTable() {
    for (CPath* p : g_paths) delete p;
    std::vector<CPath*>().swap(g_paths);
    std::vector<std::optional<std::string>>().swap(g_names);
}

int32_t Path_Add() {
    const size_t index = g_paths.size();
    PushSlot(new CPath, NewPathName(index));
    return static_cast<int32_t>(index);
}

int32_t Path_Duplicate(int32_t index) {
    CPath* source = Path_Find(index);
    if (!source) return -1;
    const size_t added = g_paths.size();
    auto* copy = new CPath;
    copy->Assign(source);
    PushSlot(copy, NewPathName(added));
    return static_cast<int32_t>(added);
}

bool Path_Delete(int32_t index) {
    if (!Path_Exists(index)) return false;
    delete g_paths[static_cast<size_t>(index)];
    g_paths[static_cast<size_t>(index)] = nullptr;
    g_names[static_cast<size_t>(index)].reset();
    return true;
}

bool Path_Assign(int32_t target, int32_t source) {
    if (!Path_Exists(source) || target < 0 || target >= Path_GetCount()) return false;
    if (target == source) {
        Error_Raise("ERROR: Can not assign a path to itself!");
        return false;
    }
    CPath*& slot = g_paths[static_cast<size_t>(target)];
    if (!slot) slot = new CPath;
    slot->Assign(g_paths[static_cast<size_t>(source)]);
    return true;
}

CPath* Path_Find(int32_t index) {
    if (index < 0 || index >= Path_GetCount()) return nullptr;
    return g_paths[static_cast<size_t>(index)];
}

bool Path_Exists(int32_t index) {
    return Path_Find(index) != nullptr;
}

const char* Path_GetName(int32_t index) {
    if (!Path_Exists(index)) return "<undefined>";
    const std::optional<std::string>& name = g_names[static_cast<size_t>(index)];
    return name ? name->c_str() : "";
}

int32_t Path_GetCount() {
    return static_cast<int32_t>(g_paths.size());
}

void* const* Path_Table() {
    return reinterpret_cast<void* const*>(g_paths.data());
}

int32_t Path_FindByName(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_paths.size(); ++i)
        if (g_paths[i] && g_names[i] && *g_names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

void Path_ListIds(std::vector<int32_t>* list) {
    for (size_t i = 0; i < g_paths.size(); ++i)
        if (g_paths[i]) list->push_back(static_cast<int32_t>(i));
}

int32_t Path_Count(int32_t* highestIndex, int32_t* slotCount) {
    return World_TableStats(g_paths, highestIndex, slotCount);
}

void Path_InstallInstanceHooks() {
    g_InstanceWorldHooks.pathExists = Path_Exists;
    g_InstanceWorldHooks.pathLength = [](int32_t index) {
        const CPath* p = Path_Find(index);
        return p ? p->GetLength() : 0.0f;
    };
    g_InstanceWorldHooks.pathSample = [](int32_t index, float position, float* x, float* y, float* speed) {
        *x = 0.0f;
        *y = 0.0f;
        *speed = 100.0f;
        if (const CPath* p = Path_Find(index)) p->GetPosition(position, x, y, speed);
    };
}
