#include "runner/graphics/tileset/background.h"

#include <cmath>
#include <cstring>
#include <string>

#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/quad/quad.h"

namespace {

std::vector<CBackground*> g_backgrounds;
std::vector<std::string> g_names;
std::vector<bool> g_named;

constexpr uint32_t kRecordWords = 6;              // name .. tileset version
constexpr uint32_t kTilesetFieldsSize = 40;       // offsets 24 to 63: seven words, the further value, u64
constexpr int64_t kMaxFrameTableWords = 1 << 24;  // 64 MB of tile ids: more than any image can hold

}  // namespace

CBackground::~CBackground() {
    Reset();
}

void CBackground::Reset() {
    if (textureId >= 0) GR_Texture_Free(textureId);
    if (entry) GR_TPE_Unregister(entry);
    width = height = 0;
    transparent = smooth = preload = false;
    textureId = -1;
    entry = nullptr;
    tileWidth = tileHeight = tileHSeparator = tileVSeparator = tileColumns = frameCount = tileCount = 0;
    furtherValue = -1;
    frameLength = 0;
    frames.clear();
}

bool CBackground::LoadFromChunk(const ByteView& file, uint32_t offset, const char** why) {
    Reset();
    uint32_t w[kRecordWords];
    for (uint32_t k = 0; k < kRecordWords; ++k)
        if (!file.U32(size_t{offset} + 4 * k, &w[k])) return *why = "its record lies outside the file", false;
    transparent = w[1] != 0;
    smooth = w[2] != 0;
    preload = w[3] != 0;
    if (w[4] != 0) {
        if (!file.Has(w[4], sizeof(TPageEntry))) return *why = "its image entry lies outside the file", false;
        entry = reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(file.Image()) + w[4]);
        GR_TPE_Register(entry);
        width = entry->frameWidth;
        height = entry->frameHeight;
    }
    if (w[5] < 2) return true;
    const size_t at = size_t{offset} + 24;
    if (!file.Has(at, kTilesetFieldsSize)) return *why = "its tileset fields lie outside the file", false;
    int32_t t[8];
    for (int k = 0; k < 8; ++k) file.I32(at + 4 * static_cast<size_t>(k), &t[k]);
    uint64_t length = 0;
    file.U64(at + 32, &length);
    if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[3] < 0 || t[4] < 0 || t[5] < 0 || t[6] < 0)
        return *why = "a tile size or count is negative", false;
    const int64_t words = int64_t{t[6]} * int64_t{t[5]};
    if (words > kMaxFrameTableWords) return *why = "its frames table is too large", false;
    if (!file.Has(at + kTilesetFieldsSize, static_cast<size_t>(words) * 4))
        return *why = "its frames table lies outside the file", false;
    tileWidth = t[0];
    tileHeight = t[1];
    tileHSeparator = t[2];
    tileVSeparator = t[3];
    tileColumns = t[4];
    frameCount = t[5];
    tileCount = t[6];
    furtherValue = t[7];
    frameLength = static_cast<int64_t>(length);
    frames.resize(static_cast<size_t>(words));
    if (words > 0) std::memcpy(frames.data(), file.Image() + at + kTilesetFieldsSize, frames.size() * 4);
    return true;
}

int64_t CBackground::GetTexture() const {
    return entry ? static_cast<int64_t>(reinterpret_cast<intptr_t>(entry)) : textureId;
}

int32_t CBackground::GetPage() const {
    return entry ? entry->page : textureId;
}

bool CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale,
                              float yscale, float angleDegrees, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, float alpha) const {
    const float radians = angleDegrees * static_cast<float>(M_PI) / 180.0f;
    if (entry)
        return GR_TPE_DrawGeneral(entry, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4,
                                  alpha);
    return GR_Texture_DrawGeneral(textureId, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4,
                                  alpha);
}

// ---- the table ----

bool Background_LoadChunk(const GameDataChunk& chunk) {
    Background_FreeAll();
    ByteView payload(chunk.file.Image(), chunk.payloadOffset + chunk.length);
    uint32_t count = 0;
    if (!payload.List(chunk.payloadOffset, &count))
        return GameData_Fail("Damaged BGND chunk: its background list does not fit");
    g_backgrounds.assign(count, nullptr);
    g_names.assign(count, std::string());
    g_named.assign(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        payload.U32(chunk.payloadOffset + 4 + size_t{i} * 4, &at);
        if (at == 0) continue;
        uint32_t nameAt = 0;
        const char* name = chunk.file.U32(at, &nameAt) ? chunk.file.Text(nameAt) : nullptr;
        auto* b = new CBackground();
        const char* why = "its name is missing";
        if (!name || !b->LoadFromChunk(chunk.file, at, &why)) {
            delete b;
            Background_FreeAll();
            return GameData_Fail("Damaged BGND chunk: background %u: %s", i, why);
        }
        g_backgrounds[i] = b;
        g_names[i] = name;
        g_named[i] = true;
    }
    return true;
}

void Background_FreeAll() {
    for (CBackground* b : g_backgrounds) delete b;
    g_backgrounds.clear();
    g_names.clear();
    g_named.clear();
}

void Background_Shutdown() {
    Background_FreeAll();
}

int32_t Background_Count() {
    return static_cast<int32_t>(g_backgrounds.size());
}

CBackground* Tileset_Data(int32_t index) {
    if (index < 0 || index >= Background_Count()) return nullptr;
    return g_backgrounds[static_cast<size_t>(index)];
}

bool Tileset_Exists(int32_t index) {
    return Tileset_Data(index) != nullptr;
}

int32_t Background_FindByName(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_names.size(); ++i)
        if (g_named[i] && g_names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

const char* Background_GetName(int32_t index) {
    if (index < 0 || index >= Background_Count() || !g_named[static_cast<size_t>(index)])
        return "<undefined>";
    return g_names[static_cast<size_t>(index)].c_str();
}

void Background_ListIds(std::vector<int32_t>* list) {
    if (!list) return;
    for (int32_t i = 0; i < Background_Count(); ++i)
        if (g_backgrounds[static_cast<size_t>(i)]) list->push_back(i);
}

void Tileset_InitTextures() {
    // Backgrounds of the data file hold only their page entry; a run-time texture id would be
    // remade here from a bitmap, and none of them has one.
    for (CBackground* b : g_backgrounds) {
        if (!b || b->textureId < 0) continue;
        GR_Texture_Free(b->textureId);
        b->textureId = -1;
    }
}

// ---- tiles ----

int32_t Tileset_TileAt(const CBackground* b, int32_t tile, int32_t frame) {
    if (!b || tile <= 0 || tile >= b->tileCount) return 0;
    if (b->frames.empty() || b->frameCount <= 0) return tile;
    const int32_t f = ((frame % b->frameCount) + b->frameCount) % b->frameCount;
    return b->frames[static_cast<size_t>(tile) * static_cast<size_t>(b->frameCount) + static_cast<size_t>(f)];
}

int32_t Tileset_FrameAt(const CBackground* b, int64_t microseconds) {
    if (!b || b->frameCount <= 1 || b->frameLength <= 0 || microseconds < 0) return 0;
    return static_cast<int32_t>((microseconds / b->frameLength) % b->frameCount);
}

void Tileset_TileRect(const CBackground* b, int32_t tile, float* left, float* top) {
    const int32_t columns = b->tileColumns > 0 ? b->tileColumns : 1;
    const int32_t column = tile % columns, row = tile / columns;
    *left = static_cast<float>(column * (2 * b->tileHSeparator + b->tileWidth) + b->tileHSeparator);
    *top = static_cast<float>(row * (2 * b->tileVSeparator + b->tileHeight) + b->tileVSeparator);
}
