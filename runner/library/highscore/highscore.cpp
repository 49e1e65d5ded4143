#include "runner/library/highscore/highscore.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/shell/files/save_area.h"

HighScoreDrawHooks g_HighScoreDrawHooks;

namespace {

constexpr const char* kFileName = "hiscore.dat";
constexpr const char* kDefaultName = "<nobody>";
constexpr uint32_t kMagic = 0x43534948u;  // "HISC"
constexpr uint32_t kMaxNameLength = 256;

struct Entry {
    std::optional<std::string> name;
    int32_t value = 0;
};

struct Table {
    Entry entries[kHighScoreEntries];
    bool changed = false;
} g_table;

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads a little-endian word at *at; false (nothing moved) when fewer than four bytes are left.
bool Get32(const uint8_t* data, size_t length, size_t* at, uint32_t* v) {
    if (*at > length || length - *at < 4) return false;
    *v = static_cast<uint32_t>(data[*at]) | static_cast<uint32_t>(data[*at + 1]) << 8 |
         static_cast<uint32_t>(data[*at + 2]) << 16 | static_cast<uint32_t>(data[*at + 3]) << 24;
    *at += 4;
    return true;
}

}  // namespace

void HighScore_Init() {
    HighScore_Clear();
    g_table.changed = false;
}

void HighScore_Clear() {
    for (Entry& e : g_table.entries) e = Entry{std::string(kDefaultName), 0};
}

void HighScore_Add(const char* name, int32_t value) {
    int32_t at = 0;
    while (at < kHighScoreEntries && !(g_table.entries[at].value < value)) ++at;
    if (at == kHighScoreEntries) return;
    for (int32_t i = kHighScoreEntries - 1; i > at; --i) g_table.entries[i] = std::move(g_table.entries[i - 1]);
    g_table.entries[at] = Entry{std::string(name ? name : ""), value};
    g_table.changed = true;
}

const char* HighScore_GetName(int32_t position) {
    if (position < 1 || position > kHighScoreEntries) return "";
    const Entry& e = g_table.entries[position - 1];
    return e.name ? e.name->c_str() : "";
}

int32_t HighScore_GetValue(int32_t position) {
    if (position < 1 || position > kHighScoreEntries) return 0;
    return g_table.entries[position - 1].value;
}

bool HighScore_Changed() {
    return g_table.changed;
}

std::vector<uint8_t> HighScore_Encode() {
    std::vector<uint8_t> out;
    Put32(&out, kMagic);
    Put32(&out, 0);
    for (const Entry& e : g_table.entries) {
        const size_t n = e.name ? e.name->size() : 0;
        Put32(&out, static_cast<uint32_t>(n));
        if (n > 0) out.insert(out.end(), e.name->begin(), e.name->end());
        while (out.size() % 4 != 0) out.push_back(0xF0);
        // The value follows an empty or missing name too: a score added under an empty name (read
        // back as no name) keeps its points through every later save.
        Put32(&out, static_cast<uint32_t>(e.value));
    }
    const auto total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(total >> (8 * i));
    return out;
}

// A record that would run past the bytes present ends the load there: that position keeps no name
// and the later ones stay as they were, as for an over-long name.
void HighScore_Decode(const uint8_t* data, size_t length) {
    g_table.changed = false;
    size_t at = 0;
    uint32_t magic = 0, total = 0;
    if (!Get32(data, length, &at, &magic) || magic != kMagic) return;
    if (!Get32(data, length, &at, &total) || total > length) return;
    for (Entry& e : g_table.entries) {
        e.name.reset();
        uint32_t n = 0;
        if (!Get32(data, length, &at, &n) || n > kMaxNameLength) return;
        if (n > 0) {
            const size_t padded = (static_cast<size_t>(n) + 3) & ~size_t{3};
            if (length - at < padded) return;
            e.name = std::string(reinterpret_cast<const char*>(data + at), n);
            at += padded;
        }
        uint32_t value = 0;
        if (!Get32(data, length, &at, &value)) return;
        e.value = static_cast<int32_t>(value);
    }
}

void HighScore_Load() {
    int32_t length = 0;
    void* block = LoadSave_SaveFileExists(kFileName) ? LoadSave_ReadSaveFile(kFileName, &length) : nullptr;
    if (!block) {
        g_table.changed = false;
        return;
    }
    HighScore_Decode(static_cast<const uint8_t*>(block), static_cast<size_t>(length > 0 ? length : 0));
    MemoryManager_Free(block, false);
}

void HighScore_Save() {
    if (!g_table.changed) return;
    const std::vector<uint8_t> bytes = HighScore_Encode();
    LoadSave_WriteSaveFile(kFileName, bytes.data(), bytes.size());
    g_table.changed = false;
}

namespace {

void F_HighscoreAdd(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    HighScore_Add(Arg_GetString(args, 0), Arg_GetInt32(args, 1));
}

void F_HighscoreClear(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    HighScore_Clear();
}

void F_HighscoreName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* name = HighScore_GetName(Arg_GetInt32(args, 0));
    FreeValueIfCounted(&result);
    RValue_InitString(&result, name);
}

void F_HighscoreValue(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    Arg_ResultReal(result, HighScore_GetValue(Arg_GetInt32(args, 0)));
}

void F_DrawHighscore(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    const int32_t x1 = Arg_GetInt32(args, 0), y1 = Arg_GetInt32(args, 1);
    const int32_t x2 = Arg_GetInt32(args, 2), y2 = Arg_GetInt32(args, 3);
    if (!g_HighScoreDrawHooks.drawText || !g_HighScoreDrawHooks.textWidth) return;
    const int64_t h = (static_cast<int64_t>(y2) - y1) / kHighScoreEntries;
    for (int32_t r = 1; r <= kHighScoreEntries; ++r) {
        const auto y = static_cast<float>(y1 + (r - 1) * h);
        g_HighScoreDrawHooks.drawText(static_cast<float>(x1), y, HighScore_GetName(r));
        char value[16];
        std::snprintf(value, sizeof value, "%d", HighScore_GetValue(r));
        g_HighScoreDrawHooks.drawText(static_cast<float>(x2) - g_HighScoreDrawHooks.textWidth(value), y, value);
    }
}

}  // namespace

void HighScore_RegisterBuiltins() {
    Function_Register("highscore_add", F_HighscoreAdd, 2);
    Function_Register("highscore_clear", F_HighscoreClear, 0);
    Function_Register("highscore_name", F_HighscoreName, 1);
    Function_Register("highscore_value", F_HighscoreValue, 1);
    Function_Register("draw_highscore", F_DrawHighscore, 4);
}
