#include "runner/app/texture_wiring.h"

#include <cstring>
#include <map>
#include <vector>

#include "runner/graphics/device/graphics.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/graphics/texgroup/texgroup_builtins.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/graphics/tileset/background.h"
#include "runner/graphics/tileset/tilemap_draw.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/maths/handle_builtins.h"
#include "runner/objects/instance/instance.h"
#include "runner/sprites/sprite.h"
#include "runner/world/layer_builtins.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "runner/world/tilemap/tileset.h"

namespace {

// The world reads tilesets through its own small record; each lookup refreshes the record of that
// index (the map keeps records in place, so a pointer handed out stays valid).
const TilesetInfo* WorldTileset(int32_t index) {
    static std::map<int32_t, TilesetInfo> records;
    const CBackground* b = Tileset_Data(index);
    if (!b) return nullptr;
    TilesetInfo& t = records[index];
    t.tileWidth = b->tileWidth;
    t.tileHeight = b->tileHeight;
    t.framesPerTile = b->frameCount > 0 ? b->frameCount : 1;
    t.frameTime = b->frameLength;
    t.tileCount = b->tileCount;
    t.frameTable = b->frames.empty() ? nullptr : b->frames.data();
    t.frameTableLength = static_cast<int32_t>(b->frames.size());
    t.spriteIndex = b->furtherValue;
    return &t;
}

// A sprite's frame mask as one byte per pixel over the whole sprite, cached until the sprite's
// packed mask changes (compared by content: a replaced sprite may reuse the same block).
bool SpriteTileMask(int32_t sprite, int32_t frame, TileMaskInfo* out) {
    struct Cached {
        std::vector<uint8_t> packed;
        int32_t width = 0, height = 0;
        std::vector<uint8_t> bytes;
    };
    static std::map<std::pair<int32_t, int32_t>, Cached> cache;
    const CSprite* s = Sprite_Data(sprite);
    if (!s || s->frameCount <= 0) return false;
    const int32_t f = ((frame % s->frameCount) + s->frameCount) % s->frameCount;
    const uint8_t* mask = s->GetCollisionMask(f);
    if (!mask || s->width <= 0 || s->height <= 0) return false;
    Cached& c = cache[{sprite, f}];
    const size_t packedSize = s->MaskBytes();
    const bool same = c.width == s->width && c.height == s->height && c.packed.size() == packedSize &&
                      std::memcmp(c.packed.data(), mask, packedSize) == 0;
    if (!same) {
        c.packed.assign(mask, mask + packedSize);
        c.width = s->width;
        c.height = s->height;
        c.bytes.assign(static_cast<size_t>(s->width) * static_cast<size_t>(s->height), 0);
        for (int32_t y = 0; y < s->height; ++y)
            for (int32_t x = 0; x < s->width; ++x)
                c.bytes[static_cast<size_t>(y) * static_cast<size_t>(s->width) + static_cast<size_t>(x)] =
                    s->TestMaskPoint(x, y, mask) ? 1 : 0;
    }
    out->precise = s->collisionKind == kCollisionPrecise;
    out->width = s->width;
    out->height = s->height;
    out->xorigin = s->originX;
    out->yorigin = s->originY;
    out->bits = c.bytes.data();
    return true;
}

// A shape against one tile through the tileset sprite's frame-0 mask.
template <bool (CSprite::*Test)(const uint8_t*, const float*, const float*, float, float, float, float) const>
bool TileTest(int32_t tilesetSprite, const float room[8], const float tex[8], float x1, float y1, float x2,
              float y2) {
    const CSprite* s = Sprite_Data(tilesetSprite);
    return s && (s->*Test)(s->GetCollisionMask(0), room, tex, x1, y1, x2, y2);
}

// An instance's mask, placed as it stands, against one tile.
bool InstanceTileTest(CInstance* inst, int32_t sprite, const float room[8], const float tex[8],
                      int32_t tilesetSprite) {
    const CSprite* own = Sprite_Data(sprite);
    const CSprite* tiles = Sprite_Data(tilesetSprite);
    if (!own || !tiles) return false;
    const SpriteBox box{inst->bboxLeft, inst->bboxTop, inst->bboxRight, inst->bboxBottom};
    return own->CollideTile(static_cast<int32_t>(inst->imageIndex), box, inst->x, inst->y, inst->imageXScale,
                            inst->imageYScale, inst->imageAngle, room, tex, tiles->GetCollisionMask(0),
                            tiles);
}

// The page of the placeholder sprite's first frame, -1 when there is none.
int32_t PlaceholderPage() {
    const TextureLoadManager* m = TextureLoadManager::Instance();
    const CSprite* s = m ? Sprite_Data(m->placeholderSprite) : nullptr;
    const TPageEntry* e = s ? s->GetTPE(0) : nullptr;
    return e ? e->page : -1;
}

void InstallTextureLoader() {
    TextureLoadManager::CreateInstance();
    TextureLoadManager* m = TextureLoadManager::Instance();
    m->Init();
    TexturePageLoaderHooks loader;
    loader.placeholderPage = PlaceholderPage;
    GR_Texture_SetLoaderHooks(loader);
    g_RunHooks.textureManagerFrame = [] { TextureLoadManager::Instance()->Update(); };
}

}  // namespace

void Texture_ForgetGameData() {
    if (TextureLoadManager* m = TextureLoadManager::Instance()) m->Clear();
    Background_FreeAll();
    TextureGroup_FreeAll();
}

void Texture_RegisterGroupBuiltins() {
    TextureGroup_RegisterBuiltins(Sprite_Exists);
}

void InstallTextureServices() {
    InstallTextureLoader();
    TilesetProviders providers;
    providers.tileset = WorldTileset;
    providers.spriteMask = SpriteTileMask;
    providers.tileRect = TileTest<&CSprite::TileCollideRectangle>;
    providers.tileEllipse = TileTest<&CSprite::TileCollideEllipse>;
    providers.tileLine = TileTest<&CSprite::TileCollideLine>;
    providers.tileInstance = InstanceTileTest;
    providers.ellipseHitsRect = Sprite_EllipseHitsRect;
    providers.lineHitsRect = Sprite_LineHitsRect;
    providers.listAdd = [](int32_t list, const RValue* value) {
        if (CDS_List* l = DsList_Find(list)) l->Add(value);
    };
    Tileset_SetProviders(providers);
    g_RoomWorldHooks.tilesetAnimation = [](int32_t tileset, int64_t* frameTime, int32_t* frames) {
        const CBackground* b = Tileset_Data(tileset);
        if (!b) return false;
        *frameTime = b->frameLength;
        *frames = b->frameCount;
        return true;
    };
    g_LayerDrawHooks.drawTile = [](int32_t tileset, uint32_t word, int32_t frame, float x, float y,
                                   float depth) { Tileset_DrawTile(tileset, word, frame, x, y, depth); };
    Handle_SetCheck(REFTYPE_TILESET, Tileset_Exists);
}
