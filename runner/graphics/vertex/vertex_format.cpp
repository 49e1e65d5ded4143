#include "runner/graphics/vertex/vertex_format.h"

#include <array>

#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/vertex_builder.h"

namespace {

constexpr int32_t kBuckets = 128;
std::array<std::vector<VertexFormat*>, kBuckets> g_table;
VertexFormat* g_cache = nullptr;
VertexFormat* g_building = nullptr;
uint32_t g_nextBit = 0;
int32_t g_counter = 0;

void Destroy(VertexFormat* f) {
    VertexFormat_FreeElements(f);
    MemoryManager_Free(f->elements, false);
    delete f;
}

std::vector<VertexFormat*>& Bucket(int32_t id) {
    return g_table[static_cast<uint32_t>(id) & (kBuckets - 1)];
}

}  // namespace

bool VertexFormat_BatcherFormat(uint32_t formatId, uint32_t* stride, uint32_t* usageMask) {
    VertexFormat* f = VertexFormat_Find(static_cast<int32_t>(formatId));
    if (f == nullptr) return false;
    *stride = static_cast<uint32_t>(f->stride);
    *usageMask = f->usageMask;
    return true;
}

const char* VertexFormat_UsageSemantic(int32_t usage) {
    static const char* const kNames[15] = {"INVALID",     "POSITION",     "COLOR", "NORMAL",  "TEXCOORD",
                                           "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                           "TESSFACTOR",  "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};
    return usage >= 0 && usage < 15 ? kNames[usage] : kNames[0];
}

VertexFormat* VertexFormat_Find(int32_t id) {
    if (g_cache != nullptr && g_cache->id == id) return g_cache;
    for (VertexFormat* f : Bucket(id)) {
        if (f->id == id) {
            g_cache = f;
            return f;
        }
    }
    g_cache = nullptr;
    return nullptr;
}

bool VertexFormat_Equal(const VertexFormat* a, const VertexFormat* b) {
    if (a == nullptr || b == nullptr || a->elementCount != b->elementCount) return false;
    for (int32_t i = 0; i < a->elementCount; ++i) {
        const auto &x = a->elements[i], &y = b->elements[i];
        if (x.offset != y.offset || x.type != y.type || x.usage != y.usage || x.bit != y.bit) return false;
    }
    return true;
}

int32_t VertexFormat_TypeSize(int32_t type) {
    switch (type) {
        case 1:
        case 5:
        case 6:
            return 4;
        case 2:
            return 8;
        case 3:
            return 12;
        case 4:
            return 16;
        default:
            return 0;
    }
}
int32_t VertexFormat_ComponentCount(int32_t type) {
    if (type >= 1 && type <= 4) return type;
    return type == 5 || type == 6 ? 1 : 0;
}
int32_t VertexFormat_ComponentSize(int32_t type) {
    return type >= 1 && type <= 6 ? 4 : 0;
}

void VertexFormat_AddElement(VertexFormat* format, int32_t type, int32_t usage, uint32_t bit) {
    int32_t offset = 0;
    for (int32_t i = 0; i < format->elementCount; ++i)
        offset += VertexFormat_TypeSize(format->elements[i].type);
    format->elements = static_cast<VertexFormatElement*>(MemoryManager_Realloc(
        format->elements, static_cast<uint64_t>(format->elementCount + 1) * sizeof(VertexFormatElement),
        __FILE__, __LINE__));
    format->elements[format->elementCount] = VertexFormatElement{offset, type, usage, bit};
    format->elementCount += 1;
    format->elementMask |= bit;
    format->stride = offset + VertexFormat_TypeSize(type);
    format->usageMask |= 1u << (static_cast<uint32_t>(usage) % 32u);
}

void VertexFormat_BuildElements(VertexFormat* format) {
    VertexFormat_FreeElements(format);
    auto* list = new std::vector<GpuInputElement>();
    for (int32_t i = 0; i < format->elementCount; ++i) {
        const VertexFormatElement& e = format->elements[i];
        GpuInputElement d;
        d.semantic = VertexFormat_UsageSemantic(e.usage);
        for (int32_t k = 0; k < i; ++k)
            if (format->elements[k].usage == e.usage) ++d.semanticIndex;
        switch (e.type) {
            case 1:
                d.format = GpuFormat::R32_Float;
                break;
            case 2:
                d.format = GpuFormat::R32G32_Float;
                break;
            case 3:
                d.format = GpuFormat::R32G32B32_Float;
                break;
            case 5:
                d.format = GpuFormat::R8G8B8A8_UNorm;
                break;
            case 6:
                d.format = GpuFormat::R8G8B8A8_UInt;
                break;
            default:
                d.format = GpuFormat::R32G32B32A32_Float;
                break;
        }
        d.byteOffset = static_cast<uint32_t>(e.offset);
        list->push_back(d);
    }
    format->inputElements = list;
}

void VertexFormat_FreeElements(VertexFormat* format) {
    delete format->inputElements;
    format->inputElements = nullptr;
}

bool VertexFormat_Begin() {
    if (g_building != nullptr) return false;
    g_building = new VertexFormat();
    g_nextBit = 1;
    return true;
}
VertexFormat* VertexFormat_Building() {
    return g_building;
}
uint32_t VertexFormat_NextBit() {
    return g_nextBit;
}

bool VertexFormat_AddToBuilding(int32_t type, int32_t usage) {
    if (g_building == nullptr || g_nextBit == 0) return false;
    VertexFormat_AddElement(g_building, type, usage, g_nextBit);
    g_nextBit <<= 1;
    return true;
}

int32_t VertexFormat_End() {
    // A format without elements is registered too, with stride 0.
    if (g_building == nullptr) return -1;
    VertexFormat* f = g_building;
    f->id = kVertexFormatIdBase | g_counter;
    g_counter += 1;
    Bucket(f->id).push_back(f);
    VertexFormat_BuildElements(f);
    g_building = nullptr;
    g_nextBit = 0;
    return f->id;
}

void VertexFormat_Delete(int32_t id) {
    VertexBuilder_Flush();
    auto& bucket = Bucket(id);
    for (size_t i = 0; i < bucket.size(); ++i) {
        if (bucket[i]->id != id) continue;
        VertexFormat* f = bucket[i];
        if (g_cache == f) g_cache = nullptr;
        bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
        Destroy(f);
        return;
    }
}

void VertexFormat_FreeAll() {
    VertexBuilder_Flush();
    for (int32_t b = kBuckets - 1; b >= 0; --b) {
        for (VertexFormat* f : g_table[b]) Destroy(f);
        g_table[b].clear();
    }
    g_cache = nullptr;
    if (g_building != nullptr) Destroy(g_building);
    g_building = nullptr;
    g_nextBit = 0;
}
