// The buffer_* built-ins: argument checks, results and messages over the buffer class and table.
#include <algorithm>
#include <mutex>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_async.h"

namespace {

void SetBufferRef(RValue& result, int32_t index) {
    if (index < 0) {
        Arg_ResultReal(result, -1);
        return;
    }
    FreeValueIfCounted(&result);
    result = MakeRef(REFTYPE_BUFFER, index);
}

int32_t BufferIndexArg(RValue* args, int32_t i) {
    return Arg_GetRef(args, i, REFTYPE_BUFFER, BufferManager_Count(), nullptr, false, false);
}

// The buffer of an argument; an empty slot raises "Illegal Buffer Index".
CBuffer* BufferArg(RValue* args, int32_t i, const char* message = "Illegal Buffer Index %d") {
    const int32_t index = BufferIndexArg(args, i);
    CBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr) Error_Raise(message, index);
    return b;
}

// A count that would go round a wrap buffer past the rule for wrap work raises the runtime error
// naming the built-in and what one call `does` (copies, reads, fills); other buffers pass.
bool WithinWrapRule(const CBuffer* b, int64_t count, const char* does) {
    if (b->type != kBufferWrap || Buffer_WrapCountAllowed(count, b->size)) return true;
    Error_Raise("%s: a count of %lld bytes is more than the %lld bytes one call %s",
                Function_EntryName(Function_GetCurrentEntry()), static_cast<long long>(count),
                static_cast<long long>(Buffer_WrapCountLimit(b->size)), does);
    return false;
}

// The buffer of an argument read without raising; null for another kind or an empty slot.
CBuffer* QuietBufferArg(RValue* args, int32_t i) {
    if (!RValue_IsIdKind(&args[i])) return nullptr;
    // A text names a buffer only when it reads as a number: the number reader would raise for others.
    if (RValue_Kind(&args[i]) == VALUE_STRING) {
        const char* text = RValue_StringText(&args[i]);
        double number;
        if (!text || !String_ParseReal(text, &number)) return nullptr;
        return BufferManager_GetBuffer(static_cast<int32_t>(static_cast<uint64_t>(Real_TruncInt64(number))));
    }
    const auto index = static_cast<int32_t>(Arg_GetRefIndex(args, i, REFTYPE_BUFFER, true));
    return BufferManager_GetBuffer(index);
}

void F_BufferCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const int32_t size = Arg_GetInt32(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetInt32(args, 2);
    if (size < 0) {
        Error_Raise("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        Error_Raise("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    SetBufferRef(result, BufferManager_CreateBuffer(size, type, alignment));
}

void F_BufferDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = BufferIndexArg(args, 0);
    CBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr) return;
    if (b->asyncUseCount > 0) {
        Error_Raise("Cannot delete buffer, it's in use by %d others", b->asyncUseCount);
        return;
    }
    BufferManager_FreeBuffer(index);
}

void F_BufferWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t type = Arg_GetInt32(args, 1);
    Arg_ResultReal(result, b->Write(static_cast<BufferDataType>(type), &args[2]));
}

void F_BufferRead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t type = Arg_GetInt32(args, 1);
    if (b->Read(static_cast<BufferDataType>(type), &result) != 0 && RValue_Kind(&result) == VALUE_REAL &&
        result.real == -3) {
        Arg_ResultReal(result, 0);
        Error_Raise("Attempting to read from outside the buffer, returning 0");
    }
}

void F_BufferPoke(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t offset = Arg_GetInt32(args, 1);
    b->Poke(offset, Arg_GetInt32(args, 2), &args[3]);
}

void F_BufferPeek(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FreeValueIfCounted(&result);
    result.kind = VALUE_UNDEFINED;
    result.bits = 0;
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t offset = Arg_GetInt32(args, 1);
    b->Peek(offset, Arg_GetInt32(args, 2), &result);
}

void F_BufferSeek(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t base = Arg_GetInt32(args, 1);
    Arg_ResultReal(result, static_cast<double>(b->Seek(base, Arg_GetInt32(args, 2))));
}

void F_BufferSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    Arg_ResultReal(result, b->SaveToFile(Arg_GetString(args, 1), 0, -1) ? 0 : -1);
}

void F_BufferSaveExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const char* name = Arg_GetString(args, 1);
    const int32_t offset = Arg_GetInt32(args, 2);
    Arg_ResultReal(result, b->SaveToFile(name, offset, Arg_GetInt32(args, 3)) ? 0 : -1);
}

void F_BufferLoad(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const char* name = Arg_GetString(args, 0);
    auto* b = new Buffer_Standard();
    if (!b->LoadFromFile(name, 0, -1, 0)) {
        delete b;
        MainConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
        return;
    }
    SetBufferRef(result, BufferManager_Adopt(b));
}

void F_BufferLoadExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const char* name = Arg_GetString(args, 1);
    Arg_ResultReal(result, b->LoadFromFile(name, 0, -1, Arg_GetInt32(args, 2)) ? 0 : -1);
}

void F_BufferLoadPartial(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const char* name = Arg_GetString(args, 1);
    const int32_t sourceOffset = Arg_GetInt32(args, 2);
    const int32_t sourceSize = Arg_GetInt32(args, 3);
    Arg_ResultReal(result, b->LoadFromFile(name, sourceOffset, sourceSize, Arg_GetInt32(args, 4)) ? 0 : -1);
}

void F_BufferCopy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* source = BufferArg(args, 0, "Illegal Source Buffer Index %d");
    if (!source) return;
    const int32_t sourceOffset = Arg_GetInt32(args, 1);
    const int32_t size = Arg_GetInt32(args, 2);
    CBuffer* destination = BufferArg(args, 3, "Illegal Destination Buffer Index %d");
    if (!destination) return;
    if (source == destination) {
        Error_Raise("Source and Destination buffers can't be the same");
        return;
    }
    const int64_t moved = Buffer_CopyCount(source->size, sourceOffset, size, source->type == kBufferWrap);
    if (!WithinWrapRule(source, moved, "copies") || !WithinWrapRule(destination, moved, "copies")) return;
    source->CopyTo(sourceOffset, size, destination, Arg_GetInt32(args, 4));
    Arg_ResultReal(result, 0);
}

void F_BufferCopyStride(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const int32_t sourceIndex = Arg_GetInt32(args, 0);
    CBuffer* source = BufferManager_GetBuffer(sourceIndex);
    if (!source) {
        Error_Raise("Illegal Source Buffer Index %d", sourceIndex);
        return;
    }
    int64_t sourceOffset = Arg_GetInt32(args, 1);
    const int64_t size = Arg_GetInt32(args, 2);
    const int64_t sourceStride = Arg_GetInt32(args, 3);
    const int64_t count = Arg_GetInt32(args, 4);
    const int32_t destinationIndex = Arg_GetInt32(args, 5);
    CBuffer* destination = BufferManager_GetBuffer(destinationIndex);
    if (!destination) {
        Error_Raise("Illegal Destination Buffer Index %d", destinationIndex);
        return;
    }
    int64_t destinationOffset = Arg_GetInt32(args, 6);
    const int64_t destinationStride = Arg_GetInt32(args, 7);
    auto wrapNegative = [](int64_t offset, int64_t length) {
        if (offset >= 0 || length <= 0) return offset;
        return ((offset % length) + length) % length;
    };
    sourceOffset = wrapNegative(sourceOffset, source->size);
    destinationOffset = wrapNegative(destinationOffset, destination->size);
    if (size < 0) {
        Error_Raise("Size cannot be a negative number");
        return;
    }
    if (count < 0) {
        Error_Raise("Count cannot be a negative number");
        return;
    }
    if (source == destination) {
        Error_Raise("Source and Destination buffers can't be the same");
        return;
    }
    if (size > 0 && count > kBufferMaxCallBytes / size) {
        Error_Raise(
            "buffer_copy_stride: %lld blocks of %lld bytes are more than the %lld bytes one call copies",
            static_cast<long long>(count), static_cast<long long>(size),
            static_cast<long long>(kBufferMaxCallBytes));
        return;
    }
    Arg_ResultReal(result, 0);
    if (size == 0 || count == 0) return;
    if (destination->type == kBufferGrow) {
        const int64_t needed =
            std::max(destinationOffset + size, destinationOffset + (count - 1) * destinationStride + size);
        if (destination->size < needed && !Buffer_MayHold(destination, needed)) return;
        if (destination->size < needed) destination->Resize(needed);
    }
    // Each byte's place is checked: a stride may step outside either buffer on any block.
    auto place = [](int64_t at, const CBuffer* b, int64_t* out) {
        if (at >= 0 && at < b->size) {
            *out = at;
            return true;
        }
        if (b->type != kBufferWrap || b->size <= 0) return false;
        *out = ((at % b->size) + b->size) % b->size;
        return true;
    };
    for (int64_t i = 0; i < count; ++i) {
        for (int64_t j = 0; j < size; ++j) {
            int64_t s, d;
            if (!place(sourceOffset + i * sourceStride + j, source, &s)) return;
            if (!place(destinationOffset + i * destinationStride + j, destination, &d)) return;
            destination->data[d] = source->data[s];
            destination->usedSize = std::max(destination->usedSize, d + 1);
        }
    }
}

void F_BufferExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FreeValueIfCounted(&result);
    ConstructValueBool(&result, QuietBufferArg(args, 0) != nullptr);
}

void F_BufferGetType(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    CBuffer* b = QuietBufferArg(args, 0);
    Arg_ResultReal(result, b ? b->type : -1);
}

void F_BufferGetAlignment(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    CBuffer* b = QuietBufferArg(args, 0);
    Arg_ResultReal(result, b ? b->alignment : -1);
}

void F_BufferFill(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t offset = Arg_GetInt32(args, 1);
    const int32_t type = Arg_GetInt32(args, 2);
    const int32_t count = Arg_GetInt32(args, 4);
    // Only a wrap buffer takes a count past its end, going round its bytes again and again.
    if (!WithinWrapRule(b, count, "fills")) return;
    b->Fill(offset, count, type, &args[3], -1, true);
}

void F_BufferGetSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    if (CBuffer* b = BufferArg(args, 0)) Arg_ResultReal(result, static_cast<double>(b->size));
}

void F_BufferTell(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    if (CBuffer* b = BufferArg(args, 0)) Arg_ResultReal(result, static_cast<double>(b->position));
}

void F_BufferResize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t size = Arg_GetInt32(args, 1);
    if (!Buffer_MayHold(b, size)) return;
    b->Resize(size);
}

// The region built-ins that set a text or number result. The digests' region runs on round a wrap
// buffer as far as its count asks, within the rule for wrap work.
template <void (CBuffer::*Op)(RValue*, int64_t, int64_t)>
void RegionResult(RValue& result, RValue* args, bool goesRound) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t offset = Arg_GetInt32(args, 1);
    const int32_t count = Arg_GetInt32(args, 2);
    if (goesRound && !WithinWrapRule(b, count < 0 ? b->size : count, "reads")) return;
    (b->*Op)(&result, offset, count);
}
void F_BufferMD5(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    RegionResult<&CBuffer::MD5>(result, args, true);
}
void F_BufferSHA1(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    RegionResult<&CBuffer::SHA1>(result, args, true);
}
void F_BufferCRC32(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    RegionResult<&CBuffer::CRC32>(result, args, true);
}
void F_BufferBase64Encode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    RegionResult<&CBuffer::Base64Encode>(result, args, false);
}

void F_BufferBase64Decode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    auto* b = new Buffer_Standard();
    if (!b->Base64Decode(Arg_GetString(args, 0), 0, -1)) {
        delete b;
        return;
    }
    SetBufferRef(result, BufferManager_Adopt(b));
}

void F_BufferBase64DecodeExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const char* text = Arg_GetString(args, 1);
    b->Base64Decode(text, Arg_GetInt32(args, 2), -1);
}

void F_BufferSizeof(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, Buffer_TypeSize(Arg_GetInt32(args, 0)));
}

// Scripts get a token naming the buffer, not its address: a pointer handed back to another
// built-in must never be trusted as memory.
void F_BufferGetAddress(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const int32_t index = BufferIndexArg(args, 0);
    if (!BufferManager_GetBuffer(index)) {
        Error_Raise("Illegal Buffer Index %d", index);
        return;
    }
    FreeValueIfCounted(&result);
    result.bits = 0xB0FF000000000000ull | static_cast<uint32_t>(index);
    result.kind = VALUE_PTR;
}

void F_BufferSetUsedSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t size = Arg_GetInt32(args, 1);
    if (size < 0) {
        Error_Raise("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    b->usedSize = std::min(std::max<int64_t>(b->usedSize, size), b->size);
}

// A new buffer of the source's type and alignment over a block; fast buffers copy it.
void ResultFromBlock(RValue& result, const CBuffer* source, uint8_t* block, int64_t length) {
    if (block == nullptr) return;
    if (length <= 0) {
        MemoryManager_Free(block, false);
        return;
    }
    SetBufferRef(result, BufferManager_WrapMemory(block, length, true, source->type, source->alignment));
}

void F_BufferCompress(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferManager_GetBuffer(BufferIndexArg(args, 0));
    if (!b) {
        Error_Raise("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    const int32_t offset = Arg_GetInt32(args, 1);
    int64_t length = 0;
    uint8_t* block = b->Compress(offset, Arg_GetInt32(args, 2), &length);
    ResultFromBlock(result, b, block, length);
}

void F_BufferDecompress(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferManager_GetBuffer(BufferIndexArg(args, 0));
    if (!b) {
        Error_Raise("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int64_t length = 0;
    uint8_t* block = b->Decompress(&length);
    ResultFromBlock(result, b, block, length);
}

// A surface argument that must exist.
bool SurfaceArg(RValue* args, int32_t i, int32_t* surface) {
    *surface = static_cast<int32_t>(Arg_GetRefIndex(args, i, REFTYPE_SURFACE, false));
    const BufferSurfaceHooks& h = Buffer_SurfaceHooks();
    if (h.exists && h.exists(*surface)) return true;
    Error_Raise("surface does not exist %d", *surface);
    return false;
}

// The four surface transfers: buffer, surface, offset.
template <bool Depth, bool Get>
void SurfaceTransfer(RValue& result, RValue* args) {
    Arg_ResultReal(result, -1);
    CBuffer* b = BufferArg(args, 0);
    int32_t surface = -1;
    if (!b || !SurfaceArg(args, 1, &surface)) return;
    const int32_t offset = Arg_GetInt32(args, 2);
    bool ok = true;
    if (Get) {
        b->Seek(0, offset);
        ok = Depth ? b->GetSurfaceDepth(surface) : (b->GetSurface(surface), true);
    } else if (Depth) {
        ok = b->SetSurfaceDepth(surface, offset);
    } else {
        b->SetSurface(surface, offset);
    }
    if (Depth) {
        FreeValueIfCounted(&result);
        ConstructValueBool(&result, ok);
    }
}
void F_BufferGetSurface(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SurfaceTransfer<false, true>(result, args);
}
void F_BufferGetSurfaceDepth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SurfaceTransfer<true, true>(result, args);
}
void F_BufferSetSurface(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SurfaceTransfer<false, false>(result, args);
}
void F_BufferSetSurfaceDepth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SurfaceTransfer<true, false>(result, args);
}

// The vertex buffer of argument i after the checks every vertex copy makes; false after raising.
bool VertexArg(RValue* args, int32_t i, const std::string& prefix, const char* missing, const char* verb,
               BufferVertexSource* source) {
    const auto index = static_cast<int32_t>(Arg_GetRefIndex(args, i, REFTYPE_VERTEX_BUFFER, false));
    if (!Buffer_FindVertexBuffer(index, source)) {
        Error_Raise("%s%s", prefix.c_str(), missing);
        return false;
    }
    if (source->frozen) {
        Error_Raise("%sCan't %s frozen vertex buffer.", prefix.c_str(), verb);
        return false;
    }
    if (source->vertexCount <= 0 || source->data == nullptr) {
        Error_Raise("%sCan't %s empty vertex buffer.", prefix.c_str(), verb);
        return false;
    }
    return true;
}

// The vertex range [first, first + count) cut to what the buffer holds; false after raising.
bool VertexRange(const std::string& prefix, const BufferVertexSource& source, int32_t first, int32_t* count) {
    if (*count <= 0) {
        Error_Raise("%sSpecified number of verts invalid.", prefix.c_str());
        return false;
    }
    if (first < 0 || first >= source.vertexCount) {
        Error_Raise("%sSpecified start vertex out of range.", prefix.c_str());
        return false;
    }
    *count = static_cast<int32_t>(std::min<int64_t>(*count, source.vertexCount - first));
    return true;
}

bool FormatKnown(const std::string& prefix, const BufferVertexSource& source) {
    if (source.vertexSize > 0) return true;
    Error_Raise("%svertex format is invalid.", prefix.c_str());
    return false;
}

void CreateFromVertices(RValue& result, const char* name, const BufferVertexSource& source, int32_t type,
                        int32_t alignment, int64_t first, int64_t count) {
    const int64_t bytes = count * source.vertexSize;
    const int32_t index = BufferManager_CreateBuffer(bytes, type, alignment);
    SetBufferRef(result, index);
    CBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr) {
        Error_Raise("%s: Error occurred created buffer", name);
        return;
    }
    CBuffer::CopyFromMemory(b, source.data + first * source.vertexSize, bytes, 0, bytes, 0, true, false,
                            false);
}

void F_BufferCreateFromVertexBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const std::string prefix = "buffer_create_from_vertex_buffer: ";
    BufferVertexSource source;
    if (!VertexArg(args, 0, prefix, "Specified vertex buffer doesn't exist.", "create buffer from", &source))
        return;
    const int32_t type = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetInt32(args, 2);
    if (source.vertexSize <= 0) {
        Error_Raise("%sCan't create buffer from empty vertex buffer.", prefix.c_str());
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        Error_Raise("%sIllegal alignment size", prefix.c_str());
        return;
    }
    CreateFromVertices(result, "buffer_create_from_vertex_buffer", source, type, alignment, 0,
                       source.vertexCount);
}

void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const std::string prefix = "buffer_create_from_vertex_buffer_ext: ";
    BufferVertexSource source;
    if (!VertexArg(args, 0, prefix, "Specified vertex buffer doesn't exist.", "create buffer from", &source))
        return;
    const int32_t type = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetInt32(args, 2);
    const int32_t first = Arg_GetInt32(args, 3);
    int32_t count = Arg_GetInt32(args, 4);
    if (alignment < 1 || alignment > 1024) {
        Error_Raise("%sIllegal alignment size", prefix.c_str());
        return;
    }
    if (!VertexRange(prefix, source, first, &count) || !FormatKnown(prefix, source)) return;
    CreateFromVertices(result, "buffer_create_from_vertex_buffer", source, type, alignment, first, count);
}

void F_BufferCopyFromVertexBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const std::string prefix = "buffer_copy_from_vertex_buffer: ";
    BufferVertexSource source;
    if (!VertexArg(args, 0, prefix, "Illegal Vertex Buffer Index", "copy from", &source)) return;
    const int32_t first = Arg_GetInt32(args, 1);
    int32_t count = Arg_GetInt32(args, 2);
    if (!VertexRange(prefix, source, first, &count) || !FormatKnown(prefix, source)) return;
    CBuffer* destination = BufferManager_GetBuffer(BufferIndexArg(args, 3));
    if (destination == nullptr) {
        Error_Raise("%sIllegal Destination Buffer Index", prefix.c_str());
        return;
    }
    const int64_t bytes = int64_t{count} * source.vertexSize;
    // An empty destination grows as a grow buffer does.
    CBuffer::CopyFromMemory(destination, source.data + int64_t{first} * source.vertexSize, bytes, 0, bytes,
                            Arg_GetInt32(args, 4), destination->type == kBufferGrow || destination->size == 0,
                            destination->type == kBufferWrap, false);
    Arg_ResultReal(result, 0);
}

}  // namespace

void BufferManager_Register() {
    Function_Register("buffer_create", F_BufferCreate, 3);
    Function_Register("buffer_delete", F_BufferDelete, 1);
    Function_Register("buffer_write", F_BufferWrite, 3);
    Function_Register("buffer_read", F_BufferRead, 2);
    Function_Register("buffer_poke", F_BufferPoke, 4);
    Function_Register("buffer_peek", F_BufferPeek, 3);
    Function_Register("buffer_seek", F_BufferSeek, 3);
    Function_Register("buffer_save", F_BufferSave, 2);
    Function_Register("buffer_save_ext", F_BufferSaveExt, 4);
    Function_Register("buffer_load", F_BufferLoad, 1);
    Function_Register("buffer_load_ext", F_BufferLoadExt, 3);
    Function_Register("buffer_load_partial", F_BufferLoadPartial, 5);
    BufferAsync_Register();
    Function_Register("buffer_copy", F_BufferCopy, 5);
    Function_Register("buffer_copy_stride", F_BufferCopyStride, 8);
    Function_Register("buffer_exists", F_BufferExists, 1);
    Function_Register("buffer_get_type", F_BufferGetType, 1);
    Function_Register("buffer_get_alignment", F_BufferGetAlignment, 1);
    Function_Register("buffer_fill", F_BufferFill, 5);
    Function_Register("buffer_get_size", F_BufferGetSize, 1);
    Function_Register("buffer_tell", F_BufferTell, 1);
    Function_Register("buffer_resize", F_BufferResize, 2);
    Function_Register("buffer_md5", F_BufferMD5, 3);
    Function_Register("buffer_sha1", F_BufferSHA1, 3);
    Function_Register("buffer_crc32", F_BufferCRC32, 3);
    Function_Register("buffer_base64_encode", F_BufferBase64Encode, 3);
    Function_Register("buffer_base64_decode", F_BufferBase64Decode, 1);
    Function_Register("buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3);
    Function_Register("buffer_sizeof", F_BufferSizeof, 1);
    Function_Register("buffer_get_address", F_BufferGetAddress, 1);
    Function_Register("buffer_get_surface", F_BufferGetSurface, 3);
    Function_Register("buffer_get_surface_depth", F_BufferGetSurfaceDepth, 3);
    Function_Register("buffer_set_surface", F_BufferSetSurface, 3);
    Function_Register("buffer_set_surface_depth", F_BufferSetSurfaceDepth, 3);
    Function_Register("buffer_set_used_size", F_BufferSetUsedSize, 2);
    Function_Register("buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3);
    Function_Register("buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5);
    Function_Register("buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5);
    Function_Register("buffer_compress", F_BufferCompress, 3);
    Function_Register("buffer_decompress", F_BufferDecompress, 1);
}
