// Sprites: indexed image resources with frames on texture pages, an origin, a bounding box and
// optional one-bit collision masks. The table is filled from the SPRT chunk of the game data and
// grows with sprites made at run time; slots of deleted sprites stay empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runner/sequences/playback_speed.h"

struct RValue;
struct TPageEntry;
struct VectorData;
struct SpriteLoadFlags;
class CNineSliceData;
class CInstance;
class CSkeletonSprite;
class CSequence;
class ByteView;

// A frame image held in memory (sprites made or changed at run time): 32-bit pixels, the bytes red,
// green, blue, alpha, rows top to bottom.
struct CSpriteBitmap {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// A collision mask built at run time.
struct SpriteMask {
    int32_t size = 0;
    uint8_t* bits = nullptr;
};

// Nine-slice settings as the data file stores them (the script-visible struct wraps them).
struct SpriteNineSlice {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = false;
    int32_t tileModes[5] = {0, 0, 0, 0, 0};
};

// Bounding-box modes, collision kinds and sprite kinds.
constexpr int32_t kBBoxAutomatic = 0, kBBoxFullImage = 1, kBBoxManual = 2;
constexpr int32_t kCollisionRectangle = 0, kCollisionPrecise = 1, kCollisionRotatedRect = 2;
constexpr int32_t kSpriteBitmap = 0, kSpriteVector = 1, kSpriteSkeleton = 2;
// Mask shapes of mask generation.
constexpr int32_t kMaskPrecise = 0, kMaskRectangle = 1, kMaskEllipse = 2, kMaskDiamond = 3;

// An instance's room bounding box as the collision tests receive it.
struct SpriteBox {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class CSprite {
  public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    void Clear();
    // Fills the sprite from the record at a file offset; false (with the reason) when a field, count
    // or offset of the record does not fit the file.
    bool LoadFromChunk(const ByteView& file, uint32_t offset, std::string* error);
    // The record's frame sequence block at a file offset: a version word, then a sequence record.
    bool LoadSequence(const ByteView& file, uint32_t offset, std::string* error);

    // The frame's page entry (null without a frames array or frames) and its texture (-1 when none);
    // the frame wraps into 0..count-1.
    TPageEntry* GetTPE(int32_t frame) const;
    int32_t GetTexture(int32_t frame) const;
    int32_t WrapFrame(int32_t frame) const;

    // Textures and owned page entries from the bitmaps.
    void CreateTextures(bool raw);
    void CreateFrameEntries();
    void FreeTextures();

    // ---- run-time images ----
    // An image strip of `frames` frames of equal width; the sprite keeps its index and name.
    bool LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t frames,
                        const SpriteLoadFlags& flags);
    // A decoded image request's strip: one texture of the whole image, the request's trimmed entries
    // as the sprite's own, its bounds (left, right, top, bottom) as the box; opaque, no masks.
    void ApplyLoadedStrip(const uint32_t* pixels, int32_t width, int32_t height,
                          const std::vector<TPageEntry>& entries, const int32_t bounds[4], int32_t originX,
                          int32_t originY);
    // False when the file is missing or does not decode; the sprite is then unchanged.
    bool LoadFromFile(const char* fileName, int32_t frames, const SpriteLoadFlags& flags);
    // Starts an image request for this sprite: the file is read (from beside the game on a worker)
    // and decoded on a worker, a ".json" skeleton with its atlas and pages; the texture load manager
    // applies the result and posts the Image Loaded event.
    bool LoadFromFileAsync(const char* fileName, int32_t frames, int32_t originX, int32_t originY,
                           bool prefetch, bool fromBundle);
    // A vector file (".kks"): the whole file is the vector payload.
    bool LoadVectorFile(const char* fileName, int32_t originX, int32_t originY);

    // ---- copies and merges ----
    // One bitmap per frame read back from the textures; false for other kinds or a frame that fails.
    bool GenerateBitmaps();
    // Becomes a copy of a bitmap sprite (keeping its own index and name).
    void Assign(const CSprite* src);
    // Appends the frames of another sprite, scaled to this sprite's size.
    void AddFromSprite(const CSprite* src);
    // Becomes a one-frame sprite of the pixels (width x height), keeping its index and name.
    void LoadFromBitmap(const uint32_t* pixels, int32_t width, int32_t height, int32_t collisionKind,
                        bool transparent, bool smooth, bool preload, int32_t originX, int32_t originY,
                        bool copyUnchanged);
    // The frame's own pixels at the sprite's size; null for another kind, a frame out of range or a
    // frame the sprite holds no bitmap for (sprites of the game data hold none).
    const CSpriteBitmap* GetFrameBitmap(int32_t frame) const;
    // Appends a frame of pixels (width x height, rows top to bottom) scaled to the sprite's size; a
    // sprite without frames takes the pixels' size. The pixels are converted as loaded images are.
    void AddFromSurface(const uint32_t* pixels, int32_t width, int32_t height, bool removeBackground,
                        bool smooth);
    // Caps each pixel's alpha by the brightness of the source's pixel (the source's frames repeat).
    void SetAlphaFromSprite(const CSprite* src);

    // ---- bounding box and masks ----
    const uint8_t* GetCollisionMask(int32_t frame) const;
    bool TestMaskPoint(int32_t x, int32_t y, const uint8_t* mask) const;
    void ComputeBoundingBox();
    void ComputeMaxRadius();
    void GenerateCollisionMask(bool separate, int32_t bboxMode, const float rect[4], int32_t maskKind,
                               uint32_t tolerance);
    void BuildMasks();
    void FreeMasks();
    // left, top, right, bottom relative to the origin after scaling and mirroring.
    void GetTransformedBBox(float out[4], float xscale, float yscale) const;
    // Bytes of one mask: rows of the box times the row stride.
    uint32_t MaskStride() const;
    int32_t MaskRows() const;
    size_t MaskBytes() const;
    // Fills one frame's mask (see BuildMasks); answers the accumulator.
    uint8_t* BuildFrameMask(uint8_t* accumulator, uint8_t* target, const CSpriteBitmap* bitmap, int32_t kind,
                            uint32_t tolerance) const;
    void SetBBox(const float rect[4]);
    // left, top, right, bottom of a frame's content: the vector frame's bounds, the page entry's
    // offsets and size, or the opaque pixels of the frame's bitmap; zero outside the frames.
    void GetFrameBounds(int32_t frame, float out[4]) const;
    void SetBBoxMode(uint32_t mode);
    // Attaches (or, with null, removes) the nine-slice struct the sprite draws with; the sprite
    // keeps an attached struct alive.
    void SetNineSlice(CNineSliceData* data);
    // Holds (or, with null, lets go of) the frame sequence the sprite plays. Copies of a sprite share
    // its sequence, which nothing changes once read: it stays a collector root while any sprite
    // holds it and is released with the last.
    void SetSequence(CSequence* data);

    // ---- drawing ----
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha);
    void DrawForInstance(CInstance* inst);
    void DrawSimple(float frame, float x, float y);
    void DrawForInstanceSimple(CInstance* inst);
    void DrawStretched(float frame, float x, float y, float width, float height, uint32_t colour,
                       float alpha);
    void DrawPart(float frame, float left, float top, float width, float height, float x, float y,
                  float xscale, float yscale, uint32_t colour, float alpha);
    void DrawGeneral(float frame, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                     uint32_t c4, float alpha);
    void DrawPos(float frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    void DrawTiled(float frame, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                   float areaX, float areaY, float areaWidth, float areaHeight, uint32_t colour, float alpha);

    // ---- vector sprites ----
    // Reads the payload (kind 1); false, without vector data, when the payload is missing or a count,
    // index or length in it does not fit the bytes present.
    bool LoadVectorData(const uint8_t* payload, size_t length, int32_t originX, int32_t originY,
                        std::string* error);
    // Run-length masks: runs of (bit << 7) | (length - 1) over rows of the box's stride.
    void UnpackVectorMasks(const std::vector<std::pair<const uint8_t*, size_t>>& codes);
    // One frame with the origin in sprite pixels and the angle in degrees; tiled over an area.
    void DrawVectorFrame(int32_t frame, float originX, float originY, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha) const;
    void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                         float areaX, float areaY, float areaWidth, float areaHeight, uint32_t colour,
                         float alpha) const;

    // ---- precise collision ----
    bool CollideSpriteSnapped(int32_t frame, const SpriteBox& box, float x, float y, float xscale,
                              float yscale, float angle, const CSprite* other, int32_t otherFrame,
                              const SpriteBox& otherBox, float ox, float oy, float oxscale, float oyscale,
                              float oangle) const;
    bool CollideSprite(int32_t frame, const SpriteBox& box, float x, float y, float xscale, float yscale,
                       float angle, const CSprite* other, int32_t otherFrame, const SpriteBox& otherBox,
                       float ox, float oy, float oxscale, float oyscale, float oangle) const;
    bool CollidePointSnapped(int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle,
                             int32_t px, int32_t py) const;
    bool CollidePoint(int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle, float px,
                      float py) const;
    bool CollideRectangleSnapped(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale,
                                 float yscale, float angle, const SpriteBox& rect) const;
    bool CollideRectangle(int32_t frame, const SpriteBox& box, float x, float y, float xscale, float yscale,
                          float angle, const SpriteBox& rect) const;
    bool CollideLineSnapped(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale,
                            float yscale, float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    bool CollideLine(int32_t frame, const SpriteBox& box, float x, float y, float xscale, float yscale,
                     float angle, float x1, float y1, float x2, float y2) const;
    bool CollideEllipse(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                        float angle, const SpriteBox& rect) const;
    // One tile of a tilemap: room is the cell's corners in the room, tex the same corners on the
    // tileset image (top-left, top-right, bottom-right, bottom-left, after the tile's mirror, flip and
    // rotation). CollideTile places this sprite's mask as an instance shows it against the tileset
    // sprite's frame-0 mask; the Tile* forms run on the tileset sprite with that mask (null: none).
    bool CollideTile(int32_t frame, const SpriteBox& box, float x, float y, float xscale, float yscale,
                     float angle, const float room[8], const float tex[8], const uint8_t* tileMask,
                     const CSprite* tileset) const;
    bool TileCollideRectangle(const uint8_t* mask, const float room[8], const float tex[8], float x1,
                              float y1, float x2, float y2) const;
    // The ellipse inscribed in (x1, y1)-(x2, y2).
    bool TileCollideEllipse(const uint8_t* mask, const float room[8], const float tex[8], float x1, float y1,
                            float x2, float y2) const;
    // The segment, x1 <= x2, already clipped to the cell.
    bool TileCollideLine(const uint8_t* mask, const float room[8], const float tex[8], float x1, float y1,
                         float x2, float y2) const;

    // ---- members ----
    std::vector<SpriteMask> masks;        // run-time masks
    std::vector<CSpriteBitmap*> bitmaps;  // frame pixels of sprites made or changed at run time
    std::vector<int32_t> textures;        // one per bitmap frame, -1 when freed
    TPageEntry** frames = nullptr;        // page entry per frame; shared unless ownsEntries
    std::vector<TPageEntry*> fileFrames;  // the frames array of a record read from the game data
    const uint8_t* fileMasks = nullptr;   // masks inside the game data
    const char* name = nullptr;
    SpriteNineSlice* nineSlice = nullptr;  // the settings inside nineSliceObject
    CNineSliceData* nineSliceObject = nullptr;
    VectorData* vector = nullptr;         // shapes and timeline of a vector sprite
    CSkeletonSprite* skeleton = nullptr;  // bones, skins, animations and atlas of a skeleton sprite
    // The sprite's own frame sequence (its frames track names the frame each stretch of time shows),
    // or none; a collector root while a sprite holds it (SetSequence).
    CSequence* sequence = nullptr;
    int32_t bboxMode = kBBoxAutomatic;
    float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;
    int32_t width = 1, height = 1;
    int32_t originX = 0, originY = 0;
    int32_t maxRadius = 0;
    int32_t ownedEntryCount = 0;
    int32_t index = 0;
    int32_t fileMaskCount = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = kSpeedFramesPerSecond;
    int32_t kind = kSpriteBitmap;
    bool fromFile = false;
    int32_t collisionKind = kCollisionPrecise;
    bool masksOwned = false;
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    bool separateMasks = true;
    bool ownsEntries = false;

  private:
    void ResetDefaults();
    // The frame at its own size with the origin at (x, y), culled by the bounding radius; the two
    // numbers name the failure of the entry and of the texture path.
    // The unscaled, unrotated, white draw of the simple forms; the nine-slice draw takes its own frame.
    void DrawUnscaled(int32_t frame, int32_t nineSliceFrame, float x, float y, int32_t entryFailure,
                      int32_t textureFailure);
    // Whether the culling test drops an unscaled draw at (x, y) (never a skeleton sprite).
    bool CulledUnscaled(float x, float y) const;
    // The skeleton draw for an instance: its image index plus its wrapped frames, with the instance as
    // the drawing instance.
    void DrawSkeletonForInstance(CInstance* inst, float xscale, float yscale, float angle, uint32_t colour,
                                 float alpha);
    bool NineSliceEnabled() const { return nineSlice && nineSlice->enabled; }
    // The early exit of every draw given a frame: no frames, or a negative frame of a sprite whose
    // frames follow its sequence (a head outside every key).
    bool DrawsNoFrame(float frame) const { return frameCount < 1 || (sequence && frame < 0); }
    // Temporary bitmaps of every frame read back from the textures (empty where a frame cannot be
    // read); answers whether the sprite's own bitmaps were used instead.
    bool SourceBitmaps(std::vector<CSpriteBitmap*>* out, bool* temporary) const;
};

// Reads a frame back from its texture page; null when it cannot.
CSpriteBitmap* Sprite_ReadFrameBitmap(const CSprite* sprite, int32_t frame);

// ---- the table ----
CSprite* Sprite_Data(int32_t index);
bool Sprite_Exists(int32_t index);
// A built-in's sprite argument i: an index outside the table or an empty slot raises the reference
// error naming the table's length.
CSprite* Sprite_StrictArg(RValue* args, int32_t i);
int32_t Sprite_Find(const char* name);
const char* Sprite_GetName(int32_t index);
int32_t Sprite_CreateNew();
// Gives the last slot up again (a run-time load that failed): the next sprite takes its index and name.
void Sprite_RemoveLast();
// The sprite of a slot in range, made empty when the slot was empty; null outside the table.
CSprite* Sprite_EnsureSlot(int32_t index);
bool Sprite_Delete(int32_t index);
// The copy's index, or -1 for an empty slot.
int32_t Sprite_Duplicate(int32_t index);
// False when either index is outside the table or the source slot is empty.
bool Sprite_Assign(int32_t destination, int32_t source);
int32_t Sprite_CountUsed();
int32_t Sprite_Count();
void Sprite_CollectIndices(std::vector<int32_t>* out);
void Sprite_InitTable();
// Reads the SPRT chunk (payload at chunkOffset, chunkLength bytes) of a game data image. False, the
// table left empty, when a record does not fit; the reason goes to error.
bool Sprite_LoadChunk(const ByteView& file, size_t chunkOffset, size_t chunkLength, std::string* error);
void Sprite_InitTextures();
void Sprite_FreeAll();

// Culling: the centre through the current world matrix against the view frustum.
bool Sprite_IsInViewFrustum(float x, float y, float z, float radius);

// Tilemap helpers.
bool Sprite_EllipseHitsRect(float x1, float y1, float x2, float y2, const float quad[8]);
bool Sprite_LineHitsRect(float x1, float y1, float x2, float y2, const float quad[8]);

// What sprites need of the higher layers; installed at start-up.
// Marks every instance showing the sprite for a bounding-box update.
void Sprite_DirtyInstanceBBoxes(int32_t index);
// Gives fonts made from sprites what they need of the sprites.
void Sprite_InstallFontHooks();

// The instance currently drawn by a sprite (skeleton events go to it); null otherwise.
extern CInstance* g_CurrentDrawInstance;
