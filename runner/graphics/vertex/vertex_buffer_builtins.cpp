// The vertex_* built-ins, validating and (for release mode) unchecked.
#include <algorithm>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/graphics/vertex/vertex_buffer.h"
#include "runner/graphics/vertex/vertex_format.h"
#include "runner/shell/support/release_mode.h"

namespace {

void SetRef(RValue& result, int32_t index) {
    FreeValueIfCounted(&result);
    result = MakeRef(REFTYPE_VERTEX_BUFFER, index);
}

int32_t BufferArg(RValue* args, int32_t i) {
    return static_cast<int32_t>(Arg_GetRefChecked(args, i, REFTYPE_VERTEX_BUFFER, nullptr, false, false));
}
int32_t FormatArg(RValue* args, int32_t i) {
    return static_cast<int32_t>(Arg_GetRefChecked(args, i, REFTYPE_VERTEX_FORMAT, nullptr, false, false));
}

// ---- creation, begin, end, delete ----

void F_VertexCreateBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetRef(result, VertexBuffer_Create(0x8000));
}

void F_VertexCreateBufferExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    uint64_t size = std::max<uint64_t>(256, Arg_GetUInt32(args, 0));
    int32_t index = VertexBuffer_Create(size);
    if (index < 0) {
        Error_Raise("vertex_create_buffer_ext: size too large");
        AssignReal(&result, -1);
        return;
    }
    SetRef(result, index);
}

void F_VertexDeleteBuffer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (argc != 1) {
        Error_Raise("vertex_delete_buffer: Illegal argument count");
        return;
    }
    int32_t index = BufferArg(args, 0);
    if (VertexBuffer_Get(index) == nullptr) {
        Error_Raise("vertex_delete_buffer: Invalid vertex buffer specified");
        return;
    }
    VertexBuffer_Delete(index);
}

void F_VertexBegin(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    VertexBuffer_Begin(BufferArg(args, 0), FormatArg(args, 1));
}
void F_VertexEnd(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    VertexBuffer_End(BufferArg(args, 0));
}

// ---- writers ----

template <int32_t Argc>
bool Count(int32_t argc) {
    if (argc == Argc) return true;
    Error_Raise("VERTEX BUILDER: Illegal argument count");
    return false;
}

void Floats(const char* name, int32_t argc, RValue* args, int32_t want, int32_t usage, int32_t type) {
    if (argc != want + 1) {
        Error_Raise("VERTEX BUILDER: Illegal argument count");
        return;
    }
    float v[4] = {};
    for (int32_t i = 0; i < want; ++i) v[i] = Arg_GetFloat(args, i + 1);
    VertexBuffer_WriteChecked(name, BufferArg(args, 0), usage, type, v, static_cast<uint32_t>(want) * 4);
}

void F_VertexPosition(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Floats("vertex_position", argc, args, 2, 1, 2);
}
void F_VertexPosition3D(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Floats("vertex_position_3d", argc, args, 3, 1, 3);
}
void F_VertexTexcoord(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Floats("vertex_texcoord", argc, args, 2, 4, 2);
}
void F_VertexNormal(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Floats("vertex_normal", argc, args, 3, 3, 3);
}
void F_VertexFloat1(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Floats("vertex_float1", argc, args, 1, 0, 1);
}
void F_VertexFloat2(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Floats("vertex_float2", argc, args, 2, 0, 2);
}
void F_VertexFloat3(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Floats("vertex_float3", argc, args, 3, 0, 3);
}
void F_VertexFloat4(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Floats("vertex_float4", argc, args, 4, 0, 4);
}
void F_VertexColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Count<3>(argc)) return;
    uint32_t w = VertexBuffer_ColourWord(Arg_GetUInt32(args, 1), Arg_GetReal(args, 2));
    VertexBuffer_WriteChecked("vertex_colour", BufferArg(args, 0), 2, 5, &w, 4);
}
void F_VertexArgb(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Count<2>(argc)) return;
    uint32_t w = Arg_GetUInt32(args, 1);
    VertexBuffer_WriteChecked("vertex_argb", BufferArg(args, 0), 2, 5, &w, 4);
}
void F_VertexUbyte4(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Count<5>(argc)) return;
    uint8_t b[4];
    for (int32_t i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(Arg_GetUInt32(args, i + 1) & 0xFF);
    VertexBuffer_WriteChecked("vertex_ubyte4", BufferArg(args, 0), 0, 6, b, 4);
}

// Unchecked forms: no argument or state tests.
void U_Floats(int32_t argc, RValue* args, int32_t want) {
    float v[4] = {};
    int32_t n = std::min(want, std::max(0, argc - 1));
    for (int32_t i = 0; i < n; ++i) v[i] = Arg_GetFloat(args, i + 1);
    VertexBuffer_WriteUnchecked(static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_VERTEX_BUFFER, true)),
                                v, static_cast<uint32_t>(want) * 4);
}
void U_VertexFloats2(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    U_Floats(argc, args, 2);
}
void U_VertexFloats3(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    U_Floats(argc, args, 3);
}
void U_VertexFloat1(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    U_Floats(argc, args, 1);
}
void U_VertexFloat4(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    U_Floats(argc, args, 4);
}
void U_VertexColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 3) return;
    KKC_VertexColour(static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_VERTEX_BUFFER, true)),
                     Arg_GetUInt32(args, 1), Arg_GetReal(args, 2));
}
void U_VertexArgb(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 2) return;
    KKC_VertexArgb(static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_VERTEX_BUFFER, true)),
                   Arg_GetUInt32(args, 1));
}
void U_VertexUbyte4(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 5) return;
    uint8_t b[4];
    for (int32_t i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(Arg_GetUInt32(args, i + 1) & 0xFF);
    VertexBuffer_WriteUnchecked(static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_VERTEX_BUFFER, true)),
                                b, 4);
}

// ---- submit, freeze, queries ----

void Submit(const char* name, RValue& result, int32_t argc, RValue* args, int32_t wantArgc, bool checked) {
    AssignReal(&result, -1);
    if (checked && argc != wantArgc) {
        Error_Raise("%s: Illegal argument count", name);
        return;
    }
    int32_t index = BufferArg(args, 0);
    int32_t primitive = Arg_GetInt32(args, 1);
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (checked) {
        if (vb == nullptr) {
            Error_Raise("%s: Illegal vertex buffer specified.", name);
            return;
        }
        if (vb->format == -1) {
            Error_Raise("%s: Must finish with vertex_end() before submitting.", name);
            return;
        }
        if (primitive < 1 || primitive > (vb->frozen ? 5 : 6)) {
            Error_Raise("%s: Primitive type error.", name);
            return;
        }
    }
    int32_t first = 0, count = -1;
    if (wantArgc == 5) {
        first = argc > 3 ? Arg_GetInt32(args, 3) : 0;
        count = argc > 4 ? Arg_GetInt32(args, 4) : -1;
        if (first < 0) {
            Error_Raise("vertex_submit_ext: offset cannot be a negative number!");
            return;
        }
    }
    VertexBuffer_Submit(index, primitive, argc > 2 ? &args[2] : nullptr, first, count);
}
void F_VertexSubmit(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Submit("vertex_submit", r, argc, args, 3, true);
}
void F_VertexSubmitExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Submit("vertex_submit_ext", r, argc, args, 5, true);
}
void U_VertexSubmit(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Submit("vertex_submit", r, argc, args, 3, false);
}
void U_VertexSubmitExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Submit("vertex_submit_ext", r, argc, args, 5, false);
}

void Freeze(RValue& result, int32_t argc, RValue* args, bool checked) {
    AssignReal(&result, -1);
    if (checked && argc != 1) {
        Error_Raise("vertex_freeze: Illegal argument count");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(BufferArg(args, 0));
    if (checked) {
        if (vb == nullptr || vb->frozen) {
            Error_Raise("vertex_freeze: Illegal vertex buffer specified.");
            return;
        }
        if (vb->writingFormat != -1) {
            Error_Raise("vertex_freeze: must end the vertex builder first");
            return;
        }
    }
    AssignReal(&result, VertexBuffer_Freeze(vb));
}
void F_VertexFreeze(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Freeze(r, argc, args, true);
}
void U_VertexFreeze(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Freeze(r, argc, args, false);
}

void F_VertexGetNumber(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, 0);
    if (argc != 1) {
        Error_Raise("vertex_get_number: Illegal argument count");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(BufferArg(args, 0));
    if (vb == nullptr) {
        Error_Raise("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    AssignReal(&result, vb->vertexCount);
}

void F_VertexGetBufferSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    VertexBuffer* vb = VertexBuffer_Get(BufferArg(args, 0));
    if (vb == nullptr) {
        Error_Raise("Vertex Buffer index is out of range");
        AssignReal(&result, -1);
        return;
    }
    AssignReal(&result, vb->capacity);
}

// The common end of both update built-ins: n bytes land at byte `at` of the buffer, which grows to
// hold them (never past the cap) and counts the whole vertices it now holds; writing starts over.
void WriteRange(const char* name, VertexBuffer* dst, const VertexFormat* f, int64_t at, const uint8_t* bytes,
                int64_t n) {
    const int64_t end = at + n;
    if (end > static_cast<int64_t>(kVertexBufferMaxBytes)) {
        Error_Raise("%s: destination vertex buffer too large", name);
        return;
    }
    if (dst->capacity < end) VertexBuffer_Resize(dst, static_cast<uint64_t>(end));
    std::memmove(dst->data + at, bytes, static_cast<size_t>(n));
    dst->length = std::max<uint32_t>(dst->length, static_cast<uint32_t>(end));
    dst->vertexCount =
        std::max<int32_t>(dst->vertexCount, static_cast<int32_t>(f->stride > 0 ? end / f->stride : 0));
    dst->writtenMask = 0;
    dst->writingFormat = -1;
    dst->elementsWritten = 0;
    dst->elementsPerVertex = f->elementCount;
    dst->writingFormatRecord = nullptr;
}

void F_VertexUpdateBufferFromVertex(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    constexpr const char* kName = "vertex_update_buffer_from_vertex";
    if (argc < 3 || argc > 5) {
        Error_Raise("%s: Illegal argument count", kName);
        return;
    }
    int32_t dIndex = BufferArg(args, 0);
    VertexBuffer* dst = VertexBuffer_Get(dIndex);
    if (dst == nullptr) {
        Error_Raise("%s: destination vertex buffer index is out of range", kName);
        return;
    }
    int64_t dv = Arg_GetInt32(args, 1);
    if (dv < 0) {
        Error_Raise("vertex_update_buffer_from_buffer: destination vertex must be a positive number");
        return;
    }
    int32_t sIndex = BufferArg(args, 2);
    VertexBuffer* src = VertexBuffer_Get(sIndex);
    if (src == nullptr) {
        Error_Raise("%s: source vertex buffer index is out of range", kName);
        return;
    }
    if (src == dst) {
        Error_Raise("%s: source and destination cannot be the same vertex buffer", kName);
        return;
    }
    if (dst->frozen) {
        Error_Raise("%s: destination vertex buffer cannot be frozen", kName);
        return;
    }
    if (src->frozen) {
        Error_Raise("%s: source vertex buffer cannot be frozen", kName);
        return;
    }
    VertexFormat* f = VertexFormat_Find(src->format);
    if (f == nullptr) {
        Error_Raise("%s: unknown source vertex buffer format", kName);
        return;
    }
    if (dst->format != -1) {
        if (!VertexFormat_Equal(VertexFormat_Find(dst->format), f)) {
            Error_Raise("%s: source and destination vertex buffers must use the same vertex format", kName);
            return;
        }
    } else {
        dst->format = f->id;
    }
    int64_t sv = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    if (sv < 0) {
        Error_Raise("vertex_update_buffer_from_buffer: source vertex must be a positive number");
        return;
    }
    int64_t number = argc > 4 ? Arg_GetInt32(args, 4) : -1;
    if (number < 0) number = src->vertexCount;
    const int64_t e = f->stride;
    int64_t n = std::min(number * e, VertexBuffer_HeldVertices(src, static_cast<uint32_t>(e)) * e - sv * e);
    if (n <= 0) return;
    WriteRange(kName, dst, f, dv * e, src->data + sv * e, n);
}

// ---- from binary buffers ----

int32_t BinaryArg(RValue* args, int32_t i) {
    return static_cast<int32_t>(Arg_GetRefChecked(args, i, REFTYPE_BUFFER, nullptr, false, false));
}

// Both creating forms: a new buffer of `bytes` bytes filled from the binary buffer; -1 after an error.
void CreateFromBuffer(const char* name, RValue& result, int32_t argc, RValue* args, int32_t wantArgc) {
    AssignReal(&result, -1);
    if (argc != wantArgc) {
        Error_Raise("%s: Illegal argument count", name);
        return;
    }
    VertexBinarySource source;
    if (!VertexBuffer_FindBinaryBuffer(BinaryArg(args, 0), &source)) {
        Error_Raise("%s: specified buffer doesn't exists", name);
        return;
    }
    VertexFormat* f = VertexFormat_Find(FormatArg(args, 1));
    if (f == nullptr) {
        Error_Raise("%s: specified vertex format doesn't exist", name);
        return;
    }
    int64_t offset = 0, count = -1;
    uint64_t bytes = std::max<uint64_t>(256, source.used);
    if (wantArgc == 4) {
        offset = Arg_GetInt32(args, 2);
        count = Arg_GetInt32(args, 3);
        // A negative count names no size; the product is formed in 64 bits and checked by the creation.
        bytes = count < 0 ? kVertexBufferMaxBytes + 1
                          : static_cast<uint64_t>(f->stride) * static_cast<uint64_t>(count);
    }
    int32_t index = VertexBuffer_Create(bytes);
    if (index < 0 || !VertexBuffer_FillFromBuffer(VertexBuffer_Get(index), source, f->id, offset, count)) {
        if (index >= 0) VertexBuffer_Delete(index);
        Error_Raise("%s: could not create vertex buffer", name);
        return;
    }
    SetRef(result, index);
}
void F_VertexCreateBufferFromBuffer(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CreateFromBuffer("vertex_create_buffer_from_buffer", r, argc, args, 2);
}
void F_VertexCreateBufferFromBufferExt(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CreateFromBuffer("vertex_create_buffer_from_buffer_ext", r, argc, args, 4);
}

// Whether a byte position inside a vertex starts a whole component of one of the format's elements.
bool OnComponent(const VertexFormat* f, int64_t position) {
    for (int32_t i = 0; i < f->elementCount; ++i) {
        const VertexFormatElement& e = f->elements[i];
        const int64_t size = VertexFormat_TypeSize(e.type), component = VertexFormat_ComponentSize(e.type);
        if (position >= e.offset && position < e.offset + size)
            return component > 0 && (position - e.offset) % component == 0;
    }
    return false;
}

void F_VertexUpdateBufferFromBuffer(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    static const char kName[] = "vertex_update_buffer_from_buffer";
    if (argc < 3 || argc > 5) {
        Error_Raise("%s: Illegal argument count", kName);
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(BufferArg(args, 0));
    if (vb == nullptr) {
        Error_Raise("%s: Vertex Buffer index is out of range", kName);
        return;
    }
    const int64_t d = Arg_GetInt32(args, 1);
    if (d < 0) {
        Error_Raise("%s: destination offset must be a positive number", kName);
        return;
    }
    VertexBinarySource source;
    if (!VertexBuffer_FindBinaryBuffer(BinaryArg(args, 2), &source)) {
        Error_Raise("%s: specified buffer doesn't exists", kName);
        return;
    }
    const int64_t s = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    if (s < 0) {
        Error_Raise("%s: source offset must be a positive number", kName);
        return;
    }
    if (vb->frozen) {
        Error_Raise("%s: cannot update a frozen vertex buffer", kName);
        return;
    }
    VertexFormat* f = VertexFormat_Find(vb->format);
    if (f == nullptr || f->stride <= 0) {
        Error_Raise("%s: unknown vertex buffer format", kName);
        return;
    }
    const int64_t used = static_cast<int64_t>(source.used);
    const int64_t asked = argc > 4 ? Arg_GetInt32(args, 4) : -1;
    const int64_t n = std::min(asked >= 0 ? asked : used, used - s);
    if (n <= 0) return;
    if (!OnComponent(f, d % f->stride)) {
        Error_Raise("%s: destination offset must be aligned to a vertex element", kName);
        return;
    }
    if (!OnComponent(f, (d + n) % f->stride)) {
        Error_Raise("%s: destination size must be aligned to a vertex element", kName);
        return;
    }
    WriteRange(kName, vb, f, d, source.data + s, n);
}

struct Pair {
    const char* name;
    BuiltinFunction checked;
    BuiltinFunction unchecked;
};
const Pair kSwitchable[] = {
    {"vertex_position", F_VertexPosition, U_VertexFloats2},
    {"vertex_position_3d", F_VertexPosition3D, U_VertexFloats3},
    {"vertex_colour", F_VertexColour, U_VertexColour},
    {"vertex_color", F_VertexColour, U_VertexColour},
    {"vertex_argb", F_VertexArgb, U_VertexArgb},
    {"vertex_texcoord", F_VertexTexcoord, U_VertexFloats2},
    {"vertex_normal", F_VertexNormal, U_VertexFloats3},
    {"vertex_float1", F_VertexFloat1, U_VertexFloat1},
    {"vertex_float2", F_VertexFloat2, U_VertexFloats2},
    {"vertex_float3", F_VertexFloat3, U_VertexFloats3},
    {"vertex_float4", F_VertexFloat4, U_VertexFloat4},
    {"vertex_ubyte4", F_VertexUbyte4, U_VertexUbyte4},
    {"vertex_submit", F_VertexSubmit, U_VertexSubmit},
    {"vertex_submit_ext", F_VertexSubmitExt, U_VertexSubmitExt},
    {"vertex_freeze", F_VertexFreeze, U_VertexFreeze},
};

}  // namespace

void VertexBuffer_RegisterBuiltins() {
    Function_Register("vertex_create_buffer", F_VertexCreateBuffer, 0);
    Function_Register("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1);
    Function_Register("vertex_delete_buffer", F_VertexDeleteBuffer, 1);
    Function_Register("vertex_begin", F_VertexBegin, 2);
    Function_Register("vertex_end", F_VertexEnd, 1);
    Function_Register("vertex_position", F_VertexPosition, 3);
    Function_Register("vertex_position_3d", F_VertexPosition3D, 4);
    Function_Register("vertex_colour", F_VertexColour, 3);
    Function_Register("vertex_color", F_VertexColour, 3);
    Function_Register("vertex_argb", F_VertexArgb, 2);
    Function_Register("vertex_texcoord", F_VertexTexcoord, 3);
    Function_Register("vertex_normal", F_VertexNormal, 4);
    Function_Register("vertex_float1", F_VertexFloat1, 2);
    Function_Register("vertex_float2", F_VertexFloat2, 3);
    Function_Register("vertex_float3", F_VertexFloat3, 4);
    Function_Register("vertex_float4", F_VertexFloat4, 5);
    Function_Register("vertex_ubyte4", F_VertexUbyte4, 5);
    Function_Register("vertex_submit", F_VertexSubmit, 3);
    Function_Register("vertex_submit_ext", F_VertexSubmitExt, 5);
    Function_Register("vertex_freeze", F_VertexFreeze, 1);
    Function_Register("vertex_get_number", F_VertexGetNumber, 1);
    Function_Register("vertex_get_buffer_size", F_VertexGetBufferSize, 1);
    Function_Register("vertex_update_buffer_from_vertex", F_VertexUpdateBufferFromVertex, -1);
    Function_Register("vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2);
    Function_Register("vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4);
    Function_Register("vertex_update_buffer_from_buffer", F_VertexUpdateBufferFromBuffer, -1);
    // The release-mode switch puts the unchecked forms in place by these names.
    for (const Pair& p : kSwitchable) Run_RegisterReleaseModePair(p.name, p.checked, p.unchecked);
}

void VertexBuffer_SetReleaseMode(bool checksWanted) {
    for (const Pair& p : kSwitchable) Function_ReplaceByName(p.name, checksWanted ? p.checked : p.unchecked);
}
