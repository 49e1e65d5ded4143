#include "runner/core/extension/extension_chunk.h"

#include <cstdio>
#include <cstring>

#include "runner/core/containers/byte_view.h"
#include "runner/core/extension/extension_class.h"
#include "runner/core/memory/memory.h"

namespace {

// Checked reads of the chunk's records (inside the body) and texts (anywhere in the file); the
// first refusal names what failed and where.
class ChunkReader {
  public:
    ChunkReader(const uint8_t* file, size_t fileSize, size_t begin, size_t length)
        : body_(ByteView(file, fileSize), begin, begin, begin + length) {}

    bool Fail(const char* what, size_t at) { return body_.Fail(what, at); }
    std::string Error() const {
        if (!body_.failure) return std::string();
        char text[160];
        std::snprintf(text, sizeof text, "EXTN chunk damaged: %s at file offset %zu", body_.failure,
                      body_.failedAt);
        return text;
    }

    // A word of a record: the record must lie inside the chunk body.
    bool Word(size_t at, uint32_t* out) {
        return body_.ReadAt(at, out) || Fail("record outside the chunk", at);
    }
    bool Int(size_t at, int32_t* out) {
        uint32_t w = 0;
        if (!Word(at, &w)) return false;
        *out = static_cast<int32_t>(w);
        return true;
    }
    // A count followed by that many words, all inside the body; a negative count reads as 0.
    bool List(size_t at, int32_t* count) {
        if (!Int(at, count)) return false;
        if (*count < 0) *count = 0;
        if (!body_.Within(at + 4, size_t{4} * static_cast<size_t>(*count)))
            return Fail("count beyond the chunk", at);
        return true;
    }
    // A text reference stored at `at`: 0 gives null; else a NUL-terminated text inside the file.
    bool Text(size_t at, const char** out) {
        uint32_t ref = 0;
        if (!Word(at, &ref)) return false;
        *out = nullptr;
        if (ref == 0) return true;
        if (ref >= body_.view.Size()) return Fail("text outside the file", at);
        *out = body_.view.Text(ref);
        return *out || Fail("text runs off the file", at);
    }

  private:
    ByteCursor body_;
};

bool ReadFunction(ChunkReader& r, size_t at, CExtensionFunction* function) {
    const char* name = nullptr;
    const char* external = nullptr;
    int32_t id = 0, kind = 0, returnType = 0, argc = 0;
    if (!r.Text(at, &name) || !r.Int(at + 4, &id) || !r.Int(at + 8, &kind) || !r.Int(at + 12, &returnType) ||
        !r.Text(at + 16, &external) || !r.Int(at + 20, &argc))
        return false;
    if (id >= kExtensionMaxFunctionId) return r.Fail("function id out of range", at + 4);
    int32_t listed = argc;
    if (!r.List(at + 20, &listed)) return false;
    function->SetName(name);
    function->SetId(id);
    function->SetKind(kind);
    function->SetReturnType(returnType);
    function->SetExternalName(external);
    function->SetArgCount(argc);
    for (int32_t i = 0; i < listed && i < kExtensionMaxArgTypes; ++i) {
        int32_t type = 0;
        if (!r.Int(at + 24 + 4 * static_cast<size_t>(i), &type)) return false;
        function->SetArgType(i, type);
    }
    return true;
}

bool ReadFile(ChunkReader& r, size_t at, CExtensionFile* file) {
    const char* name = nullptr;
    const char* final = nullptr;
    const char* init = nullptr;
    int32_t kind = 0, count = 0;
    if (!r.Text(at, &name) || !r.Text(at + 4, &final) || !r.Text(at + 8, &init) || !r.Int(at + 12, &kind) ||
        !r.List(at + 16, &count))
        return false;
    file->SetFileName(name);
    file->SetFinalName(final);
    file->SetInitName(init);
    file->SetKind(kind);
    file->SetFunctionCount(count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        if (!r.Word(at + 20 + 4 * static_cast<size_t>(i), &offset)) return false;
        if (!ReadFunction(r, offset, file->GetFunction(i))) return false;
    }
    return true;
}

bool ReadOption(ChunkReader& r, size_t at, CExtensionOption* option) {
    const char* name = nullptr;
    const char* value = nullptr;
    int32_t kind = 0;
    if (!r.Text(at, &name) || !r.Text(at + 4, &value) || !r.Int(at + 8, &kind)) return false;
    option->SetName(name);
    option->SetValue(value);
    option->SetKind(kind);
    return true;
}

bool ReadPackage(ChunkReader& r, size_t at, CExtensionPackage* package) {
    const char* folder = nullptr;
    const char* name = nullptr;
    const char* version = nullptr;
    const char* fourth = nullptr;
    uint32_t fileList = 0, optionList = 0;
    if (!r.Text(at, &folder) || !r.Text(at + 4, &name) || !r.Text(at + 8, &version) ||
        !r.Text(at + 12, &fourth) || !r.Word(at + 16, &fileList) || !r.Word(at + 20, &optionList))
        return false;
    package->SetFolderName(folder);
    package->SetName(name);
    package->SetVersion(version);
    package->SetFourthText(fourth);

    int32_t files = 0;
    if (!r.List(fileList, &files)) return false;
    package->SetFileCount(files);
    for (int32_t i = 0; i < files; ++i) {
        uint32_t offset = 0;
        if (!r.Word(fileList + 4 + 4 * static_cast<size_t>(i), &offset)) return false;
        if (offset != 0 && !ReadFile(r, offset, package->GetFile(i))) return false;
    }

    int32_t options = 0;
    if (!r.List(optionList, &options)) return false;
    package->SetOptionCount(options);
    for (int32_t i = 0; i < options; ++i) {
        uint32_t offset = 0;
        if (!r.Word(optionList + 4 + 4 * static_cast<size_t>(i), &offset)) return false;
        if (offset != 0 && !ReadOption(r, offset, package->GetOption(i))) return false;
    }
    return true;
}

}  // namespace

bool Extension_LoadChunk(const uint8_t* file, size_t fileSize, size_t bodyOffset, size_t bodyLength,
                         std::string* error) {
    Extension_FreePackages();
    if (bodyOffset > fileSize || fileSize - bodyOffset < bodyLength) {
        if (error) *error = "EXTN chunk damaged: body outside the file";
        return false;
    }
    ChunkReader r(file, fileSize, bodyOffset, bodyLength);
    int32_t count = 0;
    bool ok = r.List(bodyOffset, &count);
    if (ok && count > 0) {
        ExtensionPackageTable.count = count;
        MemoryManager_SetLength(reinterpret_cast<void**>(&ExtensionPackageTable.packages),
                                sizeof(CExtensionPackage*) * static_cast<uint64_t>(count), "Extension_Main",
                                798);
        std::memset(ExtensionPackageTable.packages, 0,
                    sizeof(CExtensionPackage*) * static_cast<size_t>(count));
    }
    for (int32_t i = 0; ok && i < count; ++i) {
        uint32_t offset = 0;
        ok = r.Word(bodyOffset + 4 + 4 * static_cast<size_t>(i), &offset);
        if (!ok || offset == 0) continue;
        ExtensionPackageTable.packages[i] = new CExtensionPackage();
        ok = ReadPackage(r, offset, ExtensionPackageTable.packages[i]);
    }
    if (ok) return true;
    Extension_FreePackages();
    if (error) *error = r.Error();
    return false;
}
