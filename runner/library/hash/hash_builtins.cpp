#include "runner/library/hash/hash_builtins.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/library/hash/digest.h"
#include "runner/library/string/utf8.h"
#include "runner/shell/files/save_area.h"

namespace {

// One digest kind behind the built-ins' common shape.
struct MD5Digest {
    MD5Context c;
    MD5Digest() { MD5_Init(&c); }
    void Add(const void* p, size_t n) { MD5_Update(&c, p, n); }
    void Text(char* out) {
        MD5_Final(&c);
        MD5_DigestText(&c, out);
    }
};
struct SHA1Digest {
    SHA1Context c;
    SHA1Digest() { SHA1_Reset(&c); }
    void Add(const void* p, size_t n) { SHA1_Input(&c, p, n); }
    void Text(char* out) {
        SHA1_Result(&c);
        SHA1_DigestText(&c, out);
    }
};

template <typename D>
void ResultDigest(RValue& result, D& digest) {
    char text[41] = {};
    digest.Text(text);
    RValue_AssignString(&result, text);
}

template <typename D>
void StringUtf8(RValue& result, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    D digest;
    digest.Add(text, std::strlen(text));
    ResultDigest(result, digest);
}

// Each code point as a 16-bit little-endian unit; one past 0xFFFF as its low 16 bits, then the rest.
template <typename D>
void StringUnicode(RValue& result, RValue* args) {
    const char* cursor = Arg_GetString(args, 0);
    std::vector<uint8_t> units;
    for (uint32_t cp; (cp = UTF8_GetChar(&cursor)) != 0;) {
        units.push_back(static_cast<uint8_t>(cp));
        units.push_back(static_cast<uint8_t>(cp >> 8));
        if (cp >= 0x10000) {
            units.push_back(static_cast<uint8_t>(cp >> 16));
            units.push_back(static_cast<uint8_t>(cp >> 24));
        }
    }
    D digest;
    digest.Add(units.data(), units.size());
    ResultDigest(result, digest);
}

// Save-area files are hashed in small pieces; bundle files are read whole. A file that cannot be read
// gives a string with no text.
template <typename D>
void File(RValue& result, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    D digest;
    if (LoadSave_SaveFileExists(name)) {
        char path[kResolvedPathSize];
        FILE* f =
            LoadSave_ResolveSavePath(path, sizeof path, name) == 0 ? File_FOpenUtf8(path, "rb") : nullptr;
        if (f == nullptr) {
            RValue_AssignString(&result, nullptr);
            return;
        }
        uint8_t piece[2048];
        for (size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;) digest.Add(piece, n);
        std::fclose(f);
    } else if (LoadSave_BundleFileExists(name)) {
        int32_t length = 0;
        void* block = LoadSave_ReadBundleFile(name, &length);
        if (block == nullptr) {
            RValue_AssignString(&result, nullptr);
            return;
        }
        digest.Add(block, static_cast<size_t>(length));
        MemoryManager_Free(block, false);
    } else {
        RValue_AssignString(&result, nullptr);
        return;
    }
    ResultDigest(result, digest);
}

void F_MD5StringUtf8(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
    StringUtf8<MD5Digest>(r, a);
}
void F_MD5StringUnicode(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
    StringUnicode<MD5Digest>(r, a);
}
void F_MD5File(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
    File<MD5Digest>(r, a);
}
void F_SHA1StringUtf8(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
    StringUtf8<SHA1Digest>(r, a);
}
void F_SHA1StringUnicode(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
    StringUnicode<SHA1Digest>(r, a);
}
void F_SHA1File(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
    File<SHA1Digest>(r, a);
}

}  // namespace

void Hash_RegisterBuiltins() {
    Function_Register("md5_string_unicode", F_MD5StringUnicode, 1);
    Function_Register("md5_string_utf8", F_MD5StringUtf8, 1);
    Function_Register("md5_file", F_MD5File, 1);
    Function_Register("sha1_string_unicode", F_SHA1StringUnicode, 1);
    Function_Register("sha1_string_utf8", F_SHA1StringUtf8, 1);
    Function_Register("sha1_file", F_SHA1File, 1);
}
