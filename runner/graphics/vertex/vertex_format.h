// Vertex formats scripts describe: elements packed in the order of addition, registered under ids
// with bit 24 set so they never meet the built-in format numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu.h"
#include "runner/graphics/batch/vertex_builder.h"

struct VertexFormatElement {
    int32_t offset;
    int32_t type;
    int32_t usage;
    uint32_t bit;
};

struct VertexFormat {
    int32_t id = 0;
    int32_t elementCount = 0;
    VertexFormatElement* elements = nullptr;
    std::vector<GpuInputElement>* inputElements = nullptr;
    uint32_t elementMask = 0;
    int32_t stride = 0;
    uint32_t usageMask = 0;
};

constexpr int32_t kVertexFormatIdBase = 0x1000000;

VertexFormat* VertexFormat_Find(int32_t id);
bool VertexFormat_Equal(const VertexFormat* a, const VertexFormat* b);
int32_t VertexFormat_TypeSize(int32_t type);
int32_t VertexFormat_ComponentCount(int32_t type);
int32_t VertexFormat_ComponentSize(int32_t type);
void VertexFormat_AddElement(VertexFormat* format, int32_t type, int32_t usage, uint32_t bit);
void VertexFormat_BuildElements(VertexFormat* format);
void VertexFormat_FreeElements(VertexFormat* format);
// Semantic name of a usage code ("INVALID" outside 0 to 14).
const char* VertexFormat_UsageSemantic(int32_t usage);

// Building: the format under construction (not findable), its next element bit.
bool VertexFormat_Begin();
VertexFormat* VertexFormat_Building();
uint32_t VertexFormat_NextBit();
// Adds to the format under construction; false when none is or 32 elements are there.
bool VertexFormat_AddToBuilding(int32_t type, int32_t usage);
// Registers the format under construction (with or without elements) and gives its id; -1 when none is
int32_t VertexFormat_End();
void VertexFormat_Delete(int32_t id);
void VertexFormat_FreeAll();
// The batcher's view of a custom format: its stride and usage mask (false when the id names no
// format).
bool VertexFormat_BatcherFormat(uint32_t formatId, uint32_t* stride, uint32_t* usageMask);

void VertexFormat_RegisterBuiltins();
