#include "runner/shell/files/loadsave_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/shell/files/save_area.h"

namespace {

bool Buffer_Reserve(LoadSaveBuffer* b, int64_t end) {
    if (end <= b->size) return true;
    if (end > INT32_MAX) return false;
    if (end > b->capacity) {
        const int64_t want = std::max(end, std::min<int64_t>(b->capacity * 2, INT32_MAX));
        auto* grown = static_cast<uint8_t*>(
            MemoryManager_Realloc(b->data, static_cast<uint64_t>(want), __FILE__, __LINE__));
        if (!grown) return false;
        b->data = grown;
        b->capacity = want;
    }
    // Reading past the end moves the position beyond the size; a gap left by that reads as zeros.
    std::memset(b->data + b->size, 0, static_cast<size_t>(end - b->size));
    b->size = end;
    return true;
}

int64_t Buffer_Write(LoadSaveBuffer* b, const void* bytes, int64_t n) {
    if (n <= 0 || !bytes) return 0;
    if (!Buffer_Reserve(b, b->position + n)) return 0;
    std::memcpy(b->data + b->position, bytes, static_cast<size_t>(n));
    b->position += n;
    b->used = std::max(b->used, b->position);
    return n;
}

void Buffer_Free(LoadSaveBuffer* b) {
    if (b->data) MemoryManager_FreeDefault(b->data);
    *b = LoadSaveBuffer{};
}

}  // namespace

LoadSaveFile* LoadSave_fopen(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    const bool read = std::strchr(mode, 'r') != nullptr;
    const bool append = std::strchr(mode, 'a') != nullptr;
    const bool write = std::strchr(mode, 'w') != nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;

    LoadSaveFile* file = nullptr;
    if (read || append) {
        int32_t size = 0;
        void* block = LoadSave_ReadBundleFile(name, &size);
        if (!block) block = LoadSave_ReadSaveFile(name, &size);
        if (block) {
            file = new LoadSaveFile();
            if (size > 0) {
                file->buffer.data = static_cast<uint8_t*>(
                    MemoryManager_Alloc(static_cast<uint64_t>(size), __FILE__, __LINE__, false));
                std::memcpy(file->buffer.data, block, static_cast<size_t>(size));
            }
            file->buffer.size = file->buffer.used = file->buffer.capacity = size;
            const auto* bytes = static_cast<const uint8_t*>(block);
            if (text && size > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
                file->buffer.position = 3;
            MemoryManager_FreeDefault(block);
        }
    }
    if (write || append || update) {
        if (file && append) file->buffer.position = file->buffer.size;
        if (!file) file = new LoadSaveFile();
        LoadSaveBuffer& b = file->buffer;
        b.used = std::min(std::max(b.used, b.position), b.size);
        file->name = String_Duplicate(name);
        file->writable = true;
    }
    if (file) file->textMode = text;
    return file;
}

bool LoadSave_fclose(LoadSaveFile* file) {
    if (!file) return false;
    bool saved = false;
    if (file->writable && file->name)
        saved = LoadSave_WriteSaveFile(file->name, file->buffer.data, static_cast<size_t>(file->buffer.used));
    if (file->name) MemoryManager_FreeDefault(file->name);
    Buffer_Free(&file->buffer);
    delete file;
    return saved;
}

size_t LoadSave_fread(void* destination, size_t elementSize, size_t count, LoadSaveFile* file) {
    if (!file || !destination || elementSize == 0 || count == 0) return 0;
    LoadSaveBuffer& b = file->buffer;
    const int64_t left = std::max<int64_t>(b.size - b.position, 0);
    const size_t elements = std::min<size_t>(count, static_cast<size_t>(left) / elementSize);
    const size_t bytes = elements * elementSize;
    if (bytes) std::memcpy(destination, b.data + b.position, bytes);
    b.position += static_cast<int64_t>(bytes);
    return elements;
}

size_t LoadSave_fwrite(const void* source, size_t elementSize, size_t count, LoadSaveFile* file) {
    if (!file || !source || elementSize == 0 || count == 0) return 0;
    if (count > static_cast<size_t>(INT32_MAX) / elementSize) return 0;
    const int64_t n = static_cast<int64_t>(elementSize * count);
    return Buffer_Write(&file->buffer, source, n) == n ? count : 0;
}

int32_t LoadSave_fgetc(LoadSaveFile* file) {
    if (!file) return 0xFF;
    LoadSaveBuffer& b = file->buffer;
    const int32_t c = b.position >= 0 && b.position < b.size ? b.data[b.position] : 0xFF;
    ++b.position;
    return c;
}

int64_t LoadSave_fputs(LoadSaveFile* file, const char* text) {
    if (!file || !text) return 0;
    std::string converted;
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
        converted += text[i];
    }
    return Buffer_Write(&file->buffer, converted.data(), static_cast<int64_t>(converted.size()));
}

int64_t LoadSave_ReadReal(LoadSaveFile* file, double* out) {
    if (out) *out = 0;
    if (!file) return 0;
    LoadSaveBuffer& b = file->buffer;
    const int64_t start = b.position;
    while (b.position >= 0 && b.position < b.size && std::isspace(b.data[b.position])) ++b.position;
    if (b.position < 0 || b.position >= b.size) return b.position - start;
    // The buffer holds no terminator; a number is short, so a bounded copy is enough.
    const int64_t span = std::min<int64_t>(b.size - b.position, 512);
    const std::string piece(reinterpret_cast<const char*>(b.data + b.position), static_cast<size_t>(span));
    char* end = nullptr;
    const double v = std::strtod(piece.c_str(), &end);
    if (out) *out = v;
    b.position += end - piece.c_str();
    return b.position - start;
}

int64_t LoadSave_fseek(LoadSaveFile* file, int64_t offset, int32_t origin) {
    if (!file) return 0;
    LoadSaveBuffer& b = file->buffer;
    // The buffer's own seek: from the start or the position with no upper bound (a write past the
    // end leaves a gap of zeros), and from the end counting back.
    switch (origin) {
        case 0:
            b.position = std::max<int64_t>(offset, 0);
            break;
        case 1:
            b.position = std::max<int64_t>(b.position + offset, 0);
            break;
        case 2:
            b.position = b.size - std::min(std::max<int64_t>(offset, 0), b.size);
            break;
        default:
            break;
    }
    return b.position;
}

int64_t LoadSave_ftell(LoadSaveFile* file) {
    return file ? file->buffer.position : 0;
}

bool LoadSave_feof(LoadSaveFile* file) {
    return !file || file->buffer.position >= file->buffer.size;
}

bool LoadSave_IsEndOfLine(LoadSaveFile* file) {
    if (LoadSave_feof(file)) return true;
    const uint8_t c = file->buffer.data[file->buffer.position];
    return c == '\r' || c == '\n';
}
