// A small skeletal-animation kit: skeleton data read from a JSON text, images placed by an atlas
// text, bones posed into world transforms, slots showing attachments of skins (regions, meshes,
// bounding boxes, clipping polygons), animations played on the tracks of an animation state with
// mixing and keyed events, and the bounding polygons of a pose.
//
// Every text read here may come from a player's save area: each count, index and name is checked
// and a damaged text is refused with an error text, never trusted.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skl {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    void Clamp();
};

enum class BlendMode { Normal = 0, Additive = 1, Multiply = 2, Screen = 3 };

// The numbers are the kit's attachment kinds as its users see them.
enum class AttachmentType { Region = 0, BoundingBox = 1, Mesh = 2, Clipping = 6 };

// Bones are posed with y growing downwards (screen space) when set; the data is authored y-up.
void SetYDown(bool on);
bool YDown();

// The texts of a skeleton stored in a game data file are scrambled byte by byte with a running key
// (the data-file builder scrambles, the runner descrambles).
void Scramble(char* text, size_t length);
void Descramble(char* text, size_t length);

// ---- atlas ----

struct AtlasPage {
    std::string name;
    int32_t width = 0, height = 0;
    void* rendererObject = nullptr;
    class Atlas* atlas = nullptr;
};

struct AtlasRegion {
    std::string name;
    AtlasPage* page = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t originalWidth = 0, originalHeight = 0, offsetX = 0, offsetY = 0;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

// Called once per page in page order when an atlas is read (page and its path: directory + name),
// and once per page when the atlas is destroyed.
struct AtlasHooks {
    void (*createPage)(AtlasPage* page, const char* path) = nullptr;
    void (*disposePage)(AtlasPage* page) = nullptr;
};
void Atlas_SetHooks(const AtlasHooks& hooks);
const AtlasHooks& Atlas_Hooks();

class Atlas {
  public:
    Atlas() = default;
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // Null with the reason in error when the text is damaged.
    static std::unique_ptr<Atlas> Read(const char* text, size_t length, const std::string& directory,
                                       void* rendererObject, std::string* error);
    // Pages and regions made in code (one-page atlases of single images); the page hook is not called.
    AtlasPage* AddPage(const std::string& name, int32_t width, int32_t height, void* rendererObject);
    AtlasRegion* AddRegion(AtlasPage* page, const std::string& name, int32_t width, int32_t height, float u,
                           float v, float u2, float v2);

    const AtlasRegion* FindRegion(const std::string& name) const;
    const std::vector<std::unique_ptr<AtlasPage>>& Pages() const { return pages_; }
    const std::vector<std::unique_ptr<AtlasRegion>>& Regions() const { return regions_; }
    void* rendererObject = nullptr;

  private:
    std::vector<std::unique_ptr<AtlasPage>> pages_;
    std::vector<std::unique_ptr<AtlasRegion>> regions_;
};

// ---- attachments ----

class Bone;
class Slot;
class Skeleton;

struct Attachment {
    explicit Attachment(AttachmentType t) : type(t) {}
    virtual ~Attachment() = default;
    std::string name;
    AttachmentType type;
};

struct RegionAttachment : Attachment {
    RegionAttachment() : Attachment(AttachmentType::Region) {}
    std::string path;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float regionWidth = 0, regionHeight = 0;
    Color color;
    const AtlasRegion* region = nullptr;
    float offset[8] = {};
    float uvs[8] = {};
    // Recomputes the four local corners (bottom-left, top-left, top-right, bottom-right of the image).
    void UpdateOffset();
    void SetUVs(float u, float v, float u2, float v2);
    // Four corners in world space, two floats each at out[offset + i * stride].
    void ComputeWorldVertices(const Bone& bone, float* out, int32_t offset, int32_t stride) const;
};

struct VertexAttachment : Attachment {
    using Attachment::Attachment;
    // Unweighted: x, y per vertex. Weighted: the bone list holds, per vertex, the count then the
    // bone indices; vertices hold x, y, weight per influence.
    std::vector<int32_t> bones;
    std::vector<float> vertices;
    int32_t worldVerticesLength = 0;
    // Vertices start .. start + count (floats) placed in world space by the slot's bone (or bones).
    void ComputeWorldVertices(const Skeleton& skeleton, const Slot& slot, int32_t start, int32_t count,
                              float* out, int32_t offset, int32_t stride) const;
};

struct MeshAttachment : VertexAttachment {
    MeshAttachment() : VertexAttachment(AttachmentType::Mesh) {}
    std::string path;
    Color color;
    const AtlasRegion* region = nullptr;
    std::vector<float> regionUVs, uvs;
    std::vector<uint16_t> triangles;
    int32_t hullLength = 0;
    void UpdateUVs();
};

struct BoundingBoxAttachment : VertexAttachment {
    BoundingBoxAttachment() : VertexAttachment(AttachmentType::BoundingBox) {}
};

struct ClippingAttachment : VertexAttachment {
    ClippingAttachment() : VertexAttachment(AttachmentType::Clipping) {}
    int32_t endSlot = -1;  // the last slot clipped; -1 to the end of the draw order
    // The polygon cut into triangles (corner indices, three a triangle), made at its first use.
    mutable std::vector<uint32_t> triangles;
    mutable bool triangulated = false;
};

// ---- setup data ----

struct BoneData {
    int32_t index = 0;
    std::string name;
    BoneData* parent = nullptr;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    int32_t index = 0;
    std::string name;
    BoneData* bone = nullptr;
    Color color;
    bool hasDark = false;
    Color dark{0, 0, 0, 1};
    std::string attachmentName;  // empty: none
    BlendMode blend = BlendMode::Normal;
};

struct EventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasString = false;
};

// Attachments by (slot index, name). A skin shares its attachments: they belong to the skeleton
// data (or to whoever made them).
class Skin {
  public:
    explicit Skin(std::string n) : name(std::move(n)) {}
    struct Entry {
        int32_t slotIndex;
        std::string name;
        Attachment* attachment;
    };
    void SetAttachment(int32_t slotIndex, const std::string& attName, Attachment* attachment);
    Attachment* GetAttachment(int32_t slotIndex, const std::string& attName) const;
    // Every entry of the other skin, replacing entries of the same key.
    void AddSkin(const Skin& other);
    const std::vector<Entry>& Entries() const { return entries_; }
    std::string name;

  private:
    std::vector<Entry> entries_;
    std::map<std::pair<int32_t, std::string>, size_t> index_;
};

// ---- animations ----

class Timeline {
  public:
    virtual ~Timeline() = default;
    // Poses the skeleton at time; alpha 1 replaces the current value, below 1 moves it that far
    // towards the keyed value. Events keyed in (lastTime, time] are appended to events.
    virtual void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
                       float alpha) const = 0;
    // Bone property touched (kind 0 rotate, 1 translate, 2 scale) as kind * 65536 + bone, or -1.
    virtual int32_t BoneKey() const { return -1; }
};

class EventTimeline : public Timeline {
  public:
    void Apply(Skeleton&, float lastTime, float time, std::vector<const Event*>* events,
               float) const override;
    std::vector<Event> events;  // by time
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<std::unique_ptr<Timeline>> timelines;
    std::vector<int32_t> boneKeys;  // sorted BoneKey values of the timelines
    const EventTimeline* FirstEventTimeline() const;
    // Applies every timeline; events only when wanted. lastTime < 0 means the animation just started.
    void Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events,
               float alpha) const;
};

class SkeletonData {
  public:
    std::vector<std::unique_ptr<BoneData>> bones;
    std::vector<std::unique_ptr<SlotData>> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;
    std::vector<std::unique_ptr<Attachment>> attachments;  // owned by the data, shared by skins

    BoneData* FindBone(const std::string& name) const;
    int32_t FindBoneIndex(const std::string& name) const;
    SlotData* FindSlot(const std::string& name) const;
    int32_t FindSlotIndex(const std::string& name) const;
    Skin* FindSkin(const std::string& name) const;
    EventData* FindEvent(const std::string& name) const;
    Animation* FindAnimation(const std::string& name) const;
};

// Reads the JSON text of a skeleton whose images are in the atlas; null with the reason in error.
std::unique_ptr<SkeletonData> ReadSkeletonJson(const char* text, size_t length, const Atlas& atlas,
                                               std::string* error);

// Makes a region attachment of an atlas region (custom attachments built at run time).
std::unique_ptr<RegionAttachment> NewRegionAttachment(const std::string& name, const AtlasRegion* region);

// ---- posed skeleton ----

class Bone {
  public:
    Bone(const BoneData& d, Bone* p) : data(d), parent(p) { SetToSetupPose(); }
    void SetToSetupPose();
    void UpdateWorldTransform(const Skeleton& skeleton);
    // World point into this bone's local space.
    void WorldToLocal(float wx, float wy, float* lx, float* ly) const;
    void LocalToWorld(float lx, float ly, float* wx, float* wy) const;
    // Counter-clockwise on screen, in degrees.
    float WorldRotationX() const;
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;

    const BoneData& data;
    Bone* parent;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

class Slot {
  public:
    Slot(const SlotData& d, Bone& b) : data(d), bone(b) {}
    void SetToSetupPose(const Skeleton& skeleton);
    const SlotData& data;
    Bone& bone;
    Color color;
    Color dark{0, 0, 0, 1};
    Attachment* attachment = nullptr;
};

class Skeleton {
  public:
    explicit Skeleton(const SkeletonData& data);
    void UpdateWorldTransform();
    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    Bone* FindBone(const std::string& name);
    Slot* FindSlot(const std::string& name);
    int32_t FindSlotIndex(const std::string& name) const { return data.FindSlotIndex(name); }
    // The skin (null: none); slots showing an attachment of the old skin take the new skin's
    // attachment of that name, as do empty slots whose setup names one.
    void SetSkin(Skin* skin);
    // False when the data has no skin of that name.
    bool SetSkinByName(const std::string& name);
    // From the current skin, then the data's default skin.
    Attachment* GetAttachment(int32_t slotIndex, const std::string& name) const;

    const SkeletonData& data;
    std::vector<std::unique_ptr<Bone>> bones;
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> drawOrder;
    Skin* skin = nullptr;
    Color color;
    float x = 0, y = 0, scaleX = 1, scaleY = 1;
};

// ---- animation state ----

struct TrackEntry {
    const Animation* animation = nullptr;
    bool loop = false;
    float trackTime = 0, timeScale = 1, mixTime = 0, mixDuration = 0;
    float trackLast = -1;  // track time last applied; below 0 before the first apply
    std::unique_ptr<TrackEntry> mixingFrom;
    // Bone properties only a finished mix's older animations keyed: back to setup at the next apply.
    std::vector<int32_t> setupKeys;
    int32_t trackIndex = 0;
    // The animation's time for the track time (wrapped when looping, held at the end otherwise).
    float AnimationTime() const;
};

class AnimationStateData {
  public:
    explicit AnimationStateData(const SkeletonData& d) : data(d) {}
    // False when either animation is missing.
    bool SetMix(const std::string& from, const std::string& to, float duration);
    void SetMix(const Animation* from, const Animation* to, float duration);
    float GetMix(const Animation* from, const Animation* to) const;
    const std::map<std::pair<const Animation*, const Animation*>, float>& Mixes() const { return mixes_; }
    const SkeletonData& data;
    float defaultMix = 0;

  private:
    std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
};

// The listener's notification kinds; only Event carries an event.
enum class EventKind { Start = 0, Interrupt = 1, End = 2, Complete = 3, Dispose = 4, Event = 5 };

class AnimationState {
  public:
    using Listener = void (*)(AnimationState* state, EventKind kind, TrackEntry* entry, const Event* event);
    explicit AnimationState(const AnimationStateData& d) : data(d) {}

    TrackEntry* GetCurrent(int32_t track) const;
    // The new entry mixes from the old one for the data's mix duration.
    TrackEntry* SetAnimation(int32_t track, const Animation* animation, bool loop);
    TrackEntry* SetEmptyAnimation(int32_t track, float mixDuration);
    void ClearTrack(int32_t track);
    void ClearTracks();
    void Update(float delta);
    // Poses the skeleton; keyed events are sent to the listener.
    void Apply(Skeleton& skeleton);
    int32_t TrackCount() const { return static_cast<int32_t>(tracks_.size()); }
    static const Animation* EmptyAnimation();

    const AnimationStateData& data;
    Listener listener = nullptr;
    void* rendererObject = nullptr;

  private:
    std::vector<std::unique_ptr<TrackEntry>> tracks_;
};

// Highest track index a script may name.
constexpr int32_t kMaxTracks = 1024;

// ---- bounds ----

class SkeletonBounds {
  public:
    // Collects the bounding-box attachments shown by the skeleton's slots, in world space.
    void Update(const Skeleton& skeleton, bool updateAabb);
    void UpdateAabb();
    bool AabbContainsPoint(float x, float y) const;
    // The first polygon that holds the point (even-odd rule), or null.
    const BoundingBoxAttachment* ContainsPoint(float x, float y) const;
    const BoundingBoxAttachment* IntersectsSegment(float x1, float y1, float x2, float y2) const;
    static bool PolygonContainsPoint(const std::vector<float>& polygon, float x, float y);
    static bool PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2,
                                         float y2);

    std::vector<std::vector<float>> polygons;  // x, y pairs
    std::vector<const BoundingBoxAttachment*> boundingBoxes;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// ---- clipping ----

// The corners a clipping polygon may have: the loader refuses more. Cutting a polygon into triangles
// takes up to the cube of its corners.
constexpr int32_t kMaxClipCorners = 256;
// Triangle-against-piece cuts one clip may make from its start to its end; what lies past them is
// left out of the draw. A triangle whose box misses a piece's box costs no cut.
constexpr int64_t kMaxClipCuts = 1 << 17;

// Clips the triangles of the slots that follow a clipping attachment to its polygon, up to and
// including its end slot. The polygon may be concave: it is cut into triangles once per clip and
// every drawn triangle is clipped against each of them.
class SkeletonClipping {
  public:
    // Starts clipping to the attachment's polygon as the slot's bone places it; nothing while a
    // clip is already running. Answers the number of convex pieces.
    int32_t ClipStart(const Skeleton& skeleton, const Slot& slot, const ClippingAttachment* clip);
    // Ends the running clip when the slot is its end slot.
    void ClipEnd(const Slot& slot);
    void ClipEnd();
    bool IsClipping() const { return clip_ != nullptr; }
    // vertices and uvs: x, y pairs (stride 2) indexed by triangles; the pieces inside the polygon
    // go to the clipped lists, their texture coordinates interpolated.
    void ClipTriangles(const float* vertices, int32_t verticesLength, const uint16_t* triangles,
                       int32_t trianglesLength, const float* uvs, int32_t stride);

    std::vector<float> clippedVertices, clippedUVs;
    std::vector<uint16_t> clippedTriangles;
    // Set once a clip ran out of its kMaxClipCuts, and left so for the draw's owner to report.
    bool cutsSpent = false;

  private:
    struct Piece {
        float corners[6];  // convex, counter-clockwise (x right, y up)
        float minX, minY, maxX, maxY;
    };
    const ClippingAttachment* clip_ = nullptr;
    std::vector<Piece> pieces_;
    int64_t cutsLeft_ = 0;
};

}  // namespace skl
