// The sprite record, its textures and frame entries, the table with its name map, and the SPRT
// chunk reader.
#include "runner/sprites/sprite.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/sprites/sprite_nineslice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/sequences/sequence.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/datafile/texture_chunk.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite_sequence.h"
#include "runner/sprites/sprite_vector.h"

CInstance* g_CurrentDrawInstance = nullptr;

namespace {

std::vector<CSprite*> g_sprites;
std::vector<char*> g_names;
// Names are compared, not only hashed: two names that share a hash are two sprites.
std::unordered_map<std::string, int32_t> g_nameMap;
// How many sprites hold each frame sequence.
std::unordered_map<CSequence*, int32_t> g_sequenceHolders;

char* CopyName(const char* text) {
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

}  // namespace

// ---- the record --------------------------------------------------------------------------------

CSprite::CSprite() = default;

CSprite::~CSprite() {
    Clear();
}

void CSprite::ResetDefaults() {
    fileMasks = nullptr;
    name = nullptr;
    bboxMode = kBBoxAutomatic;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    frameCount = 0;
    width = height = 1;
    originX = originY = 0;
    maxRadius = 0;
    ownedEntryCount = 0;
    index = 0;
    fileMaskCount = 0;
    playbackSpeed = 30.0f;
    playbackSpeedType = kSpeedFramesPerSecond;
    kind = kSpriteBitmap;
    fromFile = false;
    collisionKind = kCollisionPrecise;
    masksOwned = false;
    transparent = true;
    smooth = false;
    preload = true;
    separateMasks = true;
    ownsEntries = false;
}

void CSprite::Clear() {
    if (frames && ownsEntries) {
        for (int32_t i = 0; i < ownedEntryCount; ++i) {
            GR_TPE_Unregister(frames[i]);
            delete frames[i];
        }
        delete[] frames;
    }
    frames = nullptr;
    fileFrames.clear();
    fileFrames.shrink_to_fit();
    for (CSpriteBitmap* b : bitmaps) delete b;
    bitmaps.clear();
    SetNineSlice(nullptr);
    delete vector;
    vector = nullptr;
    delete skeleton;
    skeleton = nullptr;
    SetSequence(nullptr);
    FreeTextures();
    textures.clear();
    FreeMasks();
    masks.clear();
    ResetDefaults();
}

int32_t CSprite::WrapFrame(int32_t frame) const {
    if (frameCount <= 0) return 0;
    int32_t f = frame % frameCount;
    return f < 0 ? f + frameCount : f;
}

TPageEntry* CSprite::GetTPE(int32_t frame) const {
    if (kind == kSpriteVector || frameCount <= 0 || !frames) return nullptr;
    return frames[WrapFrame(frame)];
}

int32_t CSprite::GetTexture(int32_t frame) const {
    if (kind == kSpriteVector || frameCount <= 0 || textures.empty()) return -1;
    int32_t f = WrapFrame(frame);
    return f < static_cast<int32_t>(textures.size()) ? textures[static_cast<size_t>(f)] : -1;
}

void CSprite::FreeTextures() {
    for (int32_t& t : textures) {
        if (t >= 0) GR_Texture_Free(t);
        t = -1;
    }
}

void CSprite::CreateTextures(bool raw) {
    FreeTextures();
    textures.clear();
    if (frames && !ownsEntries) return;
    for (CSpriteBitmap* b : bitmaps) {
        int32_t id = -1;
        if (b && b->width > 0 && b->height > 0) {
            if (raw) {
                id =
                    GR_Texture_AddFromPixels(b->width, b->height, b->pixels.data(), b->pixels.size() * 4u, 6);
            } else {
                TBitmapPixels px{b->width, b->height, b->pixels.data()};
                id = GR_Texture_AddFromBitmap32(&px);
            }
            if (id >= 0 && preload) GR_Texture_Preload(id);
        }
        textures.push_back(id);
    }
}

void CSprite::CreateFrameEntries() {
    if (frames && !ownsEntries) return;
    if (frames) {
        for (int32_t i = 0; i < ownedEntryCount; ++i) {
            GR_TPE_Unregister(frames[i]);
            delete frames[i];
        }
        delete[] frames;
        frames = nullptr;
    }
    const int32_t n = static_cast<int32_t>(bitmaps.size());
    ownedEntryCount = n;
    ownsEntries = true;
    if (n == 0) return;
    frames = new TPageEntry*[static_cast<size_t>(n)];
    for (int32_t i = 0; i < n; ++i) {
        const CSpriteBitmap* b = bitmaps[static_cast<size_t>(i)];
        auto w = static_cast<int16_t>(b ? b->width : 0), h = static_cast<int16_t>(b ? b->height : 0);
        int32_t tex = i < static_cast<int32_t>(textures.size()) ? textures[static_cast<size_t>(i)] : -1;
        frames[i] = new TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(tex)};
        GR_TPE_Register(frames[i]);
    }
}

// ---- the SPRT record ---------------------------------------------------------------------------

namespace {

// Reads words of one record, each checked against the file; a refusal says why.
struct RecordReader {
    ByteCursor cursor;
    std::string* error;
    bool I32(size_t at, int32_t* out) {
        return cursor.ReadAt(at, out) || Fail("a field lies outside the file");
    }
    bool Fail(const char* why) {
        cursor.Fail(why);
        if (error) *error = cursor.failure;
        return false;
    }
};

}  // namespace

void CSprite::SetSequence(CSequence* data) {
    if (data == sequence) return;
    if (data && g_sequenceHolders[data]++ == 0) GC_AddRoot(data);
    if (sequence) {
        auto held = g_sequenceHolders.find(sequence);
        if (held == g_sequenceHolders.end() || --held->second <= 0) {
            if (held != g_sequenceHolders.end()) g_sequenceHolders.erase(held);
            Sequence_Release(sequence);
        }
    }
    sequence = data;
}

bool CSprite::LoadSequence(const ByteView& file, uint32_t offset, std::string* error) {
    // A version word, then the sequence record.
    std::string why;
    if (!file.Has(offset, 8)) {
        why = "it lies outside the file";
    } else if (CSequence* loaded =
                   Sequence_LoadRecord(ByteView{file.Image(), file.Size()}, size_t{offset} + 4, &why)) {
        // Its origin is the sprite's, truncated toward zero.
        constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
        if (std::fabs(loaded->xorigin) <= kLimit && std::fabs(loaded->yorigin) <= kLimit) {
            originX = static_cast<int32_t>(loaded->xorigin);
            originY = static_cast<int32_t>(loaded->yorigin);
            SetSequence(loaded);
            return true;
        }
        Sequence_Release(loaded);
        why = "its origin lies outside the whole numbers";
    }
    if (error) *error = "a damaged frame sequence: " + why;
    return false;
}

bool CSprite::LoadFromChunk(const ByteView& file, uint32_t offset, std::string* error) {
    Clear();
    fromFile = true;
    RecordReader r{ByteCursor(file, offset), error};
    int32_t w[15];
    for (int i = 0; i < 15; ++i)
        if (!r.I32(size_t{offset} + 4u * static_cast<size_t>(i), &w[i])) return false;
    width = w[1];
    height = w[2];
    bboxLeft = static_cast<float>(w[3]);
    bboxRight = static_cast<float>(w[4]);
    bboxBottom = static_cast<float>(w[5]);
    bboxTop = static_cast<float>(w[6]);
    transparent = w[7] != 0;
    smooth = w[8] != 0;
    preload = w[9] != 0;
    bboxMode = w[10];
    collisionKind = w[11];
    originX = w[12];
    originY = w[13];
    size_t at = size_t{offset} + 56;
    int32_t v = 0;
    if (!r.I32(at, &v)) return false;
    at += 4;
    int32_t nineOffset = 0, sequence = 0;
    if (v != -1) {
        kind = kSpriteBitmap;
        if (v == 0) {
            if (!r.I32(at, &frameCount)) return false;
            at += 4;
        } else {
            frameCount = v;
        }
    } else {
        int32_t version = 0, speedType = 0;
        float speed = 0;
        if (!r.I32(at, &version) || !r.I32(at + 4, &kind) || !file.F32(at + 8, &speed) ||
            !r.I32(at + 12, &speedType))
            return r.Fail("a field lies outside the file");
        playbackSpeed = speed;
        playbackSpeedType = speedType;
        at += 16;
        if (version >= 2) {
            if (!r.I32(at, &sequence)) return false;
            at += 4;
        }
        if (version >= 3) {
            if (!r.I32(at, &nineOffset)) return false;
            at += 4;
        }
        if (kind == kSpriteVector) {
            int32_t vectorVersion = 0;
            if (!r.I32(at, &vectorVersion)) return false;
            at += 4;
            if (vectorVersion < 8) {
                frameCount = 0;
            } else if (!r.I32(at, &frameCount)) {
                return false;
            } else {
                at += 4;
            }
        } else if (!r.I32(at, &frameCount)) {
            return false;
        } else {
            at += 4;
        }
    }
    if (kind != kSpriteBitmap && kind != kSpriteVector && kind != kSpriteSkeleton)
        return r.Fail("unknown sprite kind");
    if (frameCount < 0) return r.Fail("negative frame count");
    if (!file.Has(at, size_t(frameCount) * 4)) return r.Fail("the frame list lies outside the file");
    if (frameCount > 0) {
        fileFrames.assign(static_cast<size_t>(frameCount), nullptr);
        uint8_t* image = const_cast<uint8_t*>(file.Image());
        for (int32_t i = 0; i < frameCount; ++i) {
            uint32_t entry = 0;
            file.U32(at + 4u * static_cast<size_t>(i), &entry);
            if (entry != 0 && !file.Has(entry, sizeof(TPageEntry))) {
                fileFrames.clear();
                frameCount = 0;
                return r.Fail("a frame entry lies outside the file");
            }
            // Inside the file is not enough: bytes that are no texture entry would be drawn as one.
            if (entry != 0 && !Texture_IsPageEntry(entry)) {
                fileFrames.clear();
                frameCount = 0;
                return r.Fail("a frame entry is no texture entry");
            }
            fileFrames[static_cast<size_t>(i)] =
                entry ? reinterpret_cast<TPageEntry*>(image + entry) : nullptr;
        }
        frames = fileFrames.data();
    }
    at += size_t(frameCount) * 4;
    if (kind == kSpriteBitmap) {
        int32_t maskCount = 0;
        if (!r.I32(at, &maskCount)) return false;
        at += 4;
        if (maskCount < 0) return r.Fail("negative mask count");
        if (maskCount >= 1) {
            if (bboxRight < bboxLeft || bboxBottom < bboxTop)
                return r.Fail("masks over an empty bounding box");
            const size_t bytes = MaskBytes();
            if (bytes == 0 || size_t(maskCount) > (file.Size() / bytes) + 1 ||
                !file.Has(at, bytes * size_t(maskCount)))
                return r.Fail("the masks lie outside the file");
            fileMasks = file.Image() + at;
            fileMaskCount = maskCount;
            separateMasks = maskCount == frameCount;
        }
    } else if (kind == kSpriteVector) {
        // The payload runs to the end of the file at most; its own counts say where it ends.
        std::string why;
        const size_t start = std::min(at, file.Size());
        if (!LoadVectorData(file.Image() + start, file.Size() - start, originX, originY, &why)) {
            if (error) *error = "a damaged vector payload: " + why;
            return false;
        }
    } else if (kind == kSpriteSkeleton) {
        // The frame entries are the atlas pages; the sprite itself has no frames to wrap into.
        std::vector<TPageEntry*> pages = std::move(fileFrames);
        fileFrames.clear();
        frames = nullptr;
        frameCount = 0x7FFFFFFF;
        skeleton = Sprite_LoadSkeletonBlock(file, at, pages, error);
        if (!skeleton) return false;
    }
    if (sequence != 0 && !LoadSequence(file, static_cast<uint32_t>(sequence), error)) return false;
    if (nineOffset != 0) {
        int32_t n[10];
        for (int i = 0; i < 10; ++i)
            if (!r.I32(static_cast<uint32_t>(nineOffset) + 4u * static_cast<size_t>(i), &n[i])) return false;
        SetNineSlice(NineSlice_New());
        nineSlice->left = n[0];
        nineSlice->top = n[1];
        nineSlice->right = n[2];
        nineSlice->bottom = n[3];
        nineSlice->enabled = n[4] != 0;
        for (int i = 0; i < 5; ++i) nineSlice->tileModes[i] = n[5 + i];
    }
    ComputeMaxRadius();
    return true;
}

// ---- the table ---------------------------------------------------------------------------------

CSprite* Sprite_Data(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_sprites.size())) return nullptr;
    return g_sprites[static_cast<size_t>(index)];
}

bool Sprite_Exists(int32_t index) {
    return Sprite_Data(index) != nullptr;
}

int32_t Sprite_Find(const char* name) {
    if (!name) return -1;
    auto it = g_nameMap.find(name);
    return it == g_nameMap.end() ? -1 : it->second;
}

const char* Sprite_GetName(int32_t index) {
    if (!Sprite_Exists(index)) return "<undefined>";
    return g_names[static_cast<size_t>(index)];
}

int32_t Sprite_Count() {
    return static_cast<int32_t>(g_sprites.size());
}

int32_t Sprite_CreateNew() {
    const auto index = static_cast<int32_t>(g_sprites.size());
    char text[32];
    std::snprintf(text, sizeof text, "__newsprite%d", index);
    char* name = CopyName(text);
    g_names.push_back(name);
    g_nameMap[name] = index;
    auto* sprite = new CSprite;
    sprite->index = index;
    sprite->name = name;
    g_sprites.push_back(sprite);
    return index;
}

void Sprite_RemoveLast() {
    if (g_sprites.empty()) return;
    const size_t last = g_sprites.size() - 1;
    delete g_sprites[last];
    if (char* name = g_names[last]) {
        auto it = g_nameMap.find(name);
        if (it != g_nameMap.end() && it->second == static_cast<int32_t>(last)) g_nameMap.erase(it);
        delete[] name;
    }
    g_sprites.pop_back();
    g_names.pop_back();
}

CSprite* Sprite_EnsureSlot(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_sprites.size())) return nullptr;
    CSprite*& slot = g_sprites[static_cast<size_t>(index)];
    if (!slot) {
        char text[32];
        std::snprintf(text, sizeof text, "__newsprite%d", index);
        char* name = CopyName(text);
        g_names[static_cast<size_t>(index)] = name;
        g_nameMap[name] = index;
        slot = new CSprite;
        slot->index = index;
        slot->name = name;
    }
    return slot;
}

bool Sprite_Delete(int32_t index) {
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return false;
    // A load still under way for the slot ends with its "sprite deleted" report, never filling it.
    if (TextureLoadManager* m = TextureLoadManager::Instance()) m->CancelSpriteRequests(index);
    delete sprite;
    char*& name = g_names[static_cast<size_t>(index)];
    auto it = g_nameMap.find(name);
    if (it != g_nameMap.end() && it->second == index) g_nameMap.erase(it);
    delete[] name;
    name = nullptr;
    g_sprites[static_cast<size_t>(index)] = nullptr;
    return true;
}

int32_t Sprite_CountUsed() {
    int32_t n = 0;
    for (CSprite* s : g_sprites) n += s ? 1 : 0;
    return n;
}

void Sprite_CollectIndices(std::vector<int32_t>* out) {
    for (size_t i = 0; i < g_sprites.size(); ++i)
        if (g_sprites[i]) out->push_back(static_cast<int32_t>(i));
}

void Sprite_FreeAll() {
    for (CSprite* s : g_sprites) delete s;
    for (char* n : g_names) delete[] n;
    g_sprites.clear();
    g_names.clear();
    g_nameMap.clear();
}

void Sprite_InitTable() {
    Sprite_FreeAll();
    // Entries of the last game's sprites name its elements and instances.
    SpriteBroadcasts_Clear();
}

bool Sprite_LoadChunk(const ByteView& file, size_t chunkOffset, size_t chunkLength, std::string* error) {
    Sprite_InitTable();
    ByteView payload(file.Image(), std::min(file.Size(), chunkOffset + chunkLength));
    uint32_t count = 0;
    if (!payload.List(chunkOffset, &count)) {
        if (error) *error = "Damaged SPRT chunk: its sprite list does not fit";
        return false;
    }
    g_sprites.assign(count, nullptr);
    g_names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        payload.U32(chunkOffset + 4 + size_t{i} * 4, &at);
        if (at == 0) continue;
        auto* sprite = new CSprite;
        std::string why;
        uint32_t nameOffset = 0;
        const char* name = file.U32(at, &nameOffset) ? file.Text(nameOffset) : nullptr;
        if (!sprite->LoadFromChunk(file, at, &why) || !name) {
            delete sprite;
            if (!name && why.empty()) why = "its name lies outside the file";
            if (error) *error = "Damaged SPRT chunk: sprite " + std::to_string(i) + ": " + why;
            Sprite_InitTable();
            return false;
        }
        char* copy = CopyName(name);
        g_names[i] = copy;
        g_nameMap.emplace(copy, static_cast<int32_t>(i));
        sprite->index = static_cast<int32_t>(i);
        sprite->name = copy;
        g_sprites[i] = sprite;
        if (sprite->kind == kSpriteSkeleton && (!sprite->skeleton || !sprite->skeleton->IsValid()))
            Sprite_ReportInvalidSkeleton(sprite);
    }
    return true;
}

void Sprite_InitTextures() {
    if (MainConsole) MainConsole->Output("Sprite_InitTextures()\n");
    for (CSprite* s : g_sprites) {
        if (!s || s->bitmaps.empty()) continue;
        s->CreateTextures(false);
        s->CreateFrameEntries();
    }
}
