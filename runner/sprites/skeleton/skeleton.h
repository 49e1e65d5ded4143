// Skeleton sprites: the skeleton data of a sprite (CSkeletonSprite), the playing state of one
// skeleton on an instance or a drawing call (CSkeletonInstance), their drawing and collision.
// The posing, animation and bounds are the kit's (platform/skeleton).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/skeleton/skeleton.h"
#include "runner/core/gc/object_base.h"

struct ImageLoadRequest;
struct TPageEntry;
class CInstance;
class CSprite;
class CSkeletonInstance;
class ByteView;

// The renderer object of one atlas page: a page on a texture page (entry), or a texture of its own.
struct SkeletonPageTexture {
    TPageEntry* entry = nullptr;
    int32_t texture = -1;
    bool borrowed = false;  // the texture belongs to a sprite frame
};

// One page record of a skeleton block: the page image's size.
struct SkeletonPageRecord {
    int32_t width = 0, height = 0;
};

// A skin made by a script (skeleton_skin_create): a collected object owning its kit skin, a
// collector root while at least one skeleton state shows it.
class CSkeletonSkin : public KKObjectBase {
  public:
    explicit CSkeletonSkin(std::unique_ptr<skl::Skin> s);
    ~CSkeletonSkin() override;
    void Attach();
    void Detach();
    std::unique_ptr<skl::Skin> skin;
    int32_t attachments = 0;
};

class CSkeletonSprite {
  public:
    CSkeletonSprite() : serial(++s_lastSerial) {}
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // The block's texts (JSON then atlas, scrambled) with the pages' records and the sprite's frame
    // entries (page i takes entry i; pages past the last record reuse the last one). Always answers
    // an object; an invalid one carries the reason in error.
    static CSkeletonSprite* LoadFromChunk(const uint8_t* text, size_t jsonLength, size_t atlasLength,
                                          const std::vector<SkeletonPageRecord>& pages,
                                          const std::vector<TPageEntry*>& entries);

    // The skeleton of name.json and name.atlas (and the atlas's page images) in the folder of the
    // path, save area first, then beside the game. A request id below 0 reads them at once; otherwise
    // the load runs through that image request and the object is filled when it is parsed.
    static CSkeletonSprite* LoadFromFile(const char* path, int32_t requestId);

    bool IsValid() const { return atlas && data; }
    void ListAnimations(int32_t list) const;
    void ListBones(int32_t list) const;
    void ListSkins(int32_t list) const;
    void ListSlots(int32_t list) const;
    // One new ds_map per slot: "name", "bone", "attachment" (setup attachment or "(none)").
    void ListSlotData(int32_t list) const;
    // Every attachment name of the slot in any skin, each once, sorted byte-wise.
    std::vector<std::string> ListSlotAttachmentNames(const std::string& slot) const;
    int32_t GetAtlasPageCount() const;
    int32_t GetAtlasPageTexture(int32_t page) const;
    bool IsPremultiplied() const { return premultiplied; }

    // ---- drawing (skeleton_draw.cpp) ----
    // Sprite drawing of a kind-2 sprite: the current draw instance's state when it shows this
    // sprite, else a temporary state.
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha, CSprite* sprite);
    void DrawAnimation(const char* animation, const char* skin, float frame, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha, CInstance* inst,
                       CSprite* sprite);
    void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                  float yscale, float angle, uint32_t colour, float alpha);
    void DrawInstance(CSkeletonInstance* source, const char* animation, const char* skin, float frame,
                      float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                      float alpha);
    void DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale,
                       float angle, CSprite* sprite);

    std::unique_ptr<skl::Atlas> atlas;
    std::unique_ptr<skl::SkeletonData> data;
    // Made when drawing first meets a clipping attachment.
    std::unique_ptr<skl::SkeletonClipping> clipper;
    bool clipCutsReported = false;  // the console heard once that a clip ran out of cuts
    std::string error;
    bool premultiplied = false;
    // Tells this skeleton data from any made before or after it, even at a reused address: states
    // made from data a sprite no longer holds are rebuilt.
    const uint64_t serial;

  private:
    static inline std::atomic<uint64_t> s_lastSerial{0};
};

class CSkeletonInstance {
  public:
    explicit CSkeletonInstance(CSkeletonSprite* sprite);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void Init(const skl::SkeletonData* skeletonData);
    void CopyFrom(const CSkeletonInstance& source);

    // The frame-driven update; true when the animation was stepped and applied.
    bool Update(float frame, float x, float y, float xscale, float yscale, float angle, CInstance* inst,
                CSprite* sprite);
    bool UpdateForInstance(CInstance* inst);
    void UpdateWorldAndBounds();

    // ---- tracks ----
    bool SetAnimation(const char* name, bool loop, CInstance* inst);
    bool SetAnimationOnTrack(const char* name, int32_t track, bool loop, CInstance* inst);
    void SetMix(const char* from, const char* to, float seconds);
    void ClearTrack(int32_t track, bool reset, float seconds);
    std::string GetTrackAnimationName(int32_t track) const;
    bool IsTrackFinished(int32_t track) const;
    bool IsTrackLooping(int32_t track) const;
    float GetTrackFrameCount(const CSprite* sprite, int32_t track) const;
    float GetTrackFrame(int32_t track) const;
    void SetTrackFrame(int32_t track, float frame);
    double GetAnimationDuration(const char* name) const;
    int32_t GetAnimationFrames(const char* name) const;
    // False (with the console's warning) when the animation or event is missing.
    bool GetEventFrames(const char* animation, const char* event, std::vector<float>* frames) const;

    // ---- skins, attachments, slots, bones (skeleton_parts.cpp) ----
    void SetSkinByName(const char* name);
    // A new skin joining the named skins of the data (a name the data lacks is skipped, with a line).
    CSkeletonSkin* CreateSkin(const char* name, const std::vector<std::string>& skins) const;
    void SetSkinObject(CSkeletonSkin* skin);
    void DetachSkinObject();
    std::string GetSkinName() const;
    void CreateSpriteAttachment(const char* name, CSprite* sprite, int32_t frame, float x, float y,
                                float xscale, float yscale, float rotation, uint32_t colour, float alpha,
                                bool replace);
    bool DestroyAttachment(const char* name);
    // The attachment's name when the skins (unless custom only) or the custom attachments hold one of
    // that name for the slot; empty when none.
    bool FindAttachment(const char* slot, const char* name, bool customOnly) const;
    void SetAttachment(const char* slot, const char* name, bool customOnly);
    std::string GetSlotAttachmentName(const char* slot) const;
    void ReplaceAttachmentOnSlots(const skl::Attachment* old, skl::Attachment* replacement);
    int32_t GetSlotColour(const char* slot) const;
    float GetSlotAlpha(const char* slot) const;
    void SetSlotColour(const char* slot, uint32_t colour);
    void SetSlotAlpha(const char* slot, float alpha);
    void ListSlotData(int32_t list) const;
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(const char* bone, int32_t map, const CInstance* inst) const;
    bool SetBoneState(const char* bone, int32_t map, const CInstance* inst);

    // ---- bounds and collision (skeleton_draw.cpp) ----
    bool GetBoundingBox(float frame, float x, float y, float xscale, float yscale, float angle, float out[4]);
    bool CollidesWithPoint(float frame, float x, float y, float xscale, float yscale, float angle, float px,
                           float py);
    bool CollidesWithLine(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                          float y1, float x2, float y2);
    bool CollidesWithRectangle(float frame, float x, float y, float xscale, float yscale, float angle,
                               float x1, float y1, float x2, float y2);
    bool CollidesWithEllipse(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                             float y1, float x2, float y2);
    bool CollidesWithSkeleton(float frame, float x, float y, float xscale, float yscale, float angle,
                              CSkeletonInstance* other, float oframe, float ox, float oy, float oxscale,
                              float oyscale, float oangle);
    bool CollidesWithMask(float frame, float x, float y, float xscale, float yscale, float angle,
                          const CSprite* sprite, int32_t spriteFrame, const float otherBox[4], float ox,
                          float oy, float sx, float sy, float oangle);
    bool GetMinMax(float out[4]);
    int32_t GetNumBounds();
    bool GetBounds(int32_t index, std::string* name, std::vector<float>* points);

    struct CustomAttachment {
        std::unique_ptr<skl::RegionAttachment> attachment;
        std::unique_ptr<skl::Atlas> atlas;
        int32_t texture = -1;
    };

    float lastFrame = 0;
    int32_t direction = 0;
    bool drawCollision = false;
    bool dirty = false;
    float angle = 0;
    std::vector<CustomAttachment> custom;
    std::unique_ptr<skl::Skeleton> skeleton;
    std::unique_ptr<skl::SkeletonBounds> bounds;
    const skl::Animation* currentAnimation = nullptr;
    std::unique_ptr<skl::AnimationStateData> stateData;
    std::unique_ptr<skl::AnimationState> state;
    const skl::SkeletonData* data = nullptr;
    CSkeletonSkin* skinObject = nullptr;
    CSkeletonSprite* sprite = nullptr;
    uint64_t spriteSerial = 0;  // the serial of the skeleton data it was made from
    int32_t spriteIndex = -1;   // the sprite an instance's state was made for

  private:
    bool SetTrack(const char* name, int32_t track, bool loop, CInstance* inst);
};

// The skeleton block of a SPRT record at a file offset, with the record's frame entries (the atlas
// pages). Null, with the reason, when a length or count does not fit the file; an object that is not
// valid when the kit refuses the texts (its reason in error).
CSkeletonSprite* Sprite_LoadSkeletonBlock(const ByteView& file, size_t at,
                                          const std::vector<TPageEntry*>& entries, std::string* error);
// ---- files (skeleton_load.cpp) ----
bool SkeletonSprite_ReadFiles(CSkeletonSprite* sprite, const std::string& base, const std::string& dir);
bool SkeletonSprite_StartAsyncLoad(const std::string& base, const std::string& dir, int32_t requestId);
void SkeletonLoad_OnAtlasRead(void* data, int32_t size, void* user);
void SkeletonLoad_OnJsonRead(void* data, int32_t size, void* user);
void SkeletonLoad_ParseJob(void* user);
// States 2 (read the page files) and 4 (decode them) of a skeleton's image request.
void SkeletonLoad_StepRequest(ImageLoadRequest* request);
// Main thread: the page textures of a finished asynchronous load; false without its skeleton.
bool SkeletonLoad_CreatePageTextures(ImageLoadRequest* request);
// The atlas page hook's file modes: noting a page of an asynchronous load, or reading its image.
void SkeletonAtlas_RecordPage(skl::AtlasPage* page, const char* path);
void SkeletonAtlas_LoadPageFile(skl::AtlasPage* page, const char* path);
// The size of the setup pose's images (at least 1 x 1).
// The bounds (min x, min y, max x, max y) of the attachments of the setup pose, trying each skin in
// turn when the skeleton's own shows none; false when no skin shows any.
bool Skeleton_SetupBox(const CSkeletonSprite* sprite, float box[4]);
// The setup pose's size, each side rounded to the nearest pixel; false (unchanged) without a box.
bool Skeleton_SetupSize(const CSkeletonSprite* sprite, int32_t* width, int32_t* height);
// The sprite (keeping its index and name) becomes a skeleton sprite showing s, which it owns.
void Sprite_BecomeSkeleton(CSprite* sprite, CSkeletonSprite* s, int32_t originX, int32_t originY);

// The console's report of a skeleton sprite that is not valid. Each report is counted: start-up
// ends the game with the count and the last report once the data is loaded.
void Sprite_ReportInvalidSkeleton(CSprite* sprite);
extern int32_t Skeleton_ErrorCount;
extern std::string Skeleton_LastErrorText;

// Poses and draws: every slot in draw order, rotated by angle about (cx, cy).
void Skeleton_DrawSkeleton(CSkeletonSprite* sprite, const skl::Skeleton& skeleton, uint32_t colour,
                           float alpha, float angle, float cx, float cy);
// One line of a collision outline in the draw colour at the current depth.
void Skeleton_DrawLine(float x1, float y1, float x2, float y2);
void Skeleton_DrawBounds(const skl::SkeletonBounds& bounds);
// The names of the slots under the point, topmost first, into the list.
void Skeleton_FindSlotsAtPoint(CSkeletonSprite* sprite, CInstance* inst, const char* animation,
                               const char* skin, float frame, float x, float y, float xscale, float yscale,
                               float angle, float px, float py, int32_t list);

// The skeleton state an instance shows (made on first use); null when its sprite is no skeleton.
CSkeletonInstance* Skeleton_OfInstance(CInstance* inst);
// The frame rate skeleton frames are counted in: the sprite's own when it counts frames per second,
// else the game speed.
double Skeleton_FrameRate(const CSprite* sprite);

// Start-up: the kit's page hooks, the instances' skeleton hooks, bounding boxes and collision.
void Skeleton_Install();
// The frame count layers wrap a sprite's image index by: for a skeleton sprite the whole frames of its
// default animation (1 without skeleton data), else the sprite's own frame count (0: no sprite).
int32_t Skeleton_SpriteFrameCount(int32_t sprite);
void Skeleton_RegisterBuiltins();
