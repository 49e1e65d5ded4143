// One writer per chunk of the game data file, each from a plain description.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/zvpack/lib/seqn.h"
#include "tools/zvpack/lib/writer.h"

struct CompiledFunctionTable;

// A place in a chunk's payload (reference chains of FUNC and VARI point into code).
struct ChunkPlace {
    std::string chunk;  // empty: no place (written as 0)
    size_t offset = 0;
};

// ---- GEN8 ----------------------------------------------------------------------------------------

struct GeneralInfo {
    uint8_t releaseFlag = 1;
    uint8_t version = 17;
    std::optional<std::string> configName;  // none: "Default" at run time
    uint32_t firstInstanceId = 100000;
    uint32_t secondIdCounter = 0;
    uint32_t gameId = 0;
    std::array<uint32_t, 4> keptWords{};
    std::string projectName = "zorvant";
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    uint32_t windowFlags = 0x20;
    std::array<uint8_t, 16> guid{};
    std::optional<std::string> displayName;
    uint64_t featureMask = ~uint64_t{0};
    std::vector<int32_t> roomOrder;
    float gameSpeed = 60.0f;
};
void Zvpack_WriteGEN8(DataFileWriter& writer, const GeneralInfo& info);

// ---- OPTN ----------------------------------------------------------------------------------------

struct OptionsInfo {
    // The flags layout (version 2) unless classic is set; classicWords then holds words 0 to 34.
    bool classic = false;
    int32_t layoutVersion = 2;
    uint32_t flags = 0x0001F610;  // cursor, Alt+Enter, flags 10 to 14 and 16
    int32_t numberA = 100;
    uint32_t windowColour = 0xFFFFFF;
    int32_t numberB = 0;
    int32_t numberC = 0;
    std::optional<std::string> text;
    uint32_t flag18 = 255;
    std::array<uint32_t, 35> classicWords{};
    std::vector<std::pair<std::string, std::string>> constants;
};
void Zvpack_WriteOPTN(DataFileWriter& writer, const OptionsInfo& info);

// ---- STRG ----------------------------------------------------------------------------------------

// The texts of the table in this order (more are added as other chunks name texts).
void Zvpack_WriteSTRG(DataFileWriter& writer, const std::vector<std::string>& texts);

// ---- FUNC and VARI -------------------------------------------------------------------------------

struct FunctionRefInfo {
    std::string name;
    uint32_t referenceCount = 0;
    ChunkPlace firstReference;
};
// newLayouts: format version 15 and later (a count first).
void Zvpack_WriteFUNC(DataFileWriter& writer, bool newLayouts, const std::vector<FunctionRefInfo>& refs);

struct VariableRefInfo {
    std::string name;
    int32_t instanceKind = -1;
    int32_t variableId = 0;
    uint32_t referenceCount = 0;
    ChunkPlace firstReference;  // the reference word lies 4 bytes after this place
};
struct VariableHead {
    uint32_t globalCount = 0;
    uint32_t instanceCount = 0;
    uint32_t flags = 0;
};
void Zvpack_WriteVARI(DataFileWriter& writer, bool newLayouts, const VariableHead& head,
                      const std::vector<VariableRefInfo>& refs);

// ---- CODE ----------------------------------------------------------------------------------------

struct CodeEntryInfo {
    std::string name;
    std::vector<uint8_t> bytecode;
    uint16_t localsCount = 0;
    uint16_t argumentWord = 0;  // bits 0-12 argument count, 13-15 code flags
    uint32_t start = 0;
    int32_t sharesEntry = -1;  // new layouts: use the bytecode of that earlier entry
};
// The payload offset of each entry's bytecode, so reference chains can point into it.
std::vector<size_t> Zvpack_WriteCODE(DataFileWriter& writer, bool newLayouts,
                                     const std::vector<CodeEntryInfo>& entries);
// One CODE entry, without bytecode, per compiled function of the list, in list order.
void Zvpack_WriteCompiledCODE(DataFileWriter& writer, const CompiledFunctionTable& table);

// ---- SCPT and GLOB -------------------------------------------------------------------------------

struct ScriptInfo {
    std::string name;
    int32_t codeIndex = -1;
    bool constructor = false;
};
// A missing entry leaves an empty slot (offset 0).
void Zvpack_WriteSCPT(DataFileWriter& writer, const std::vector<std::optional<ScriptInfo>>& scripts);
void Zvpack_WriteGLOB(DataFileWriter& writer, const std::vector<int32_t>& codeIndices);

// ---- OBJT ----------------------------------------------------------------------------------------

struct ObjectEventInfo {
    int32_t subtype = 0;
    int32_t codeIndex = -1;
};
struct ObjectPhysicsInfo {
    bool usesPhysics = false;
    bool sensor = false;
    uint32_t shape = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<std::pair<float, float>> points;
};
struct ObjectInfo {
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    ObjectPhysicsInfo physics;
    // Handlers by event type: events[t] lists the handlers of type t.
    std::vector<std::vector<ObjectEventInfo>> events;
};
// version: the data file's format version (the physics block from 6, its last fields from 9).
void Zvpack_WriteOBJT(DataFileWriter& writer, uint8_t version,
                      const std::vector<std::optional<ObjectInfo>>& objects);

// ---- ROOM ----------------------------------------------------------------------------------------

struct RoomViewRecord {
    std::array<int32_t, 14>
        fields{};  // visible, x, y, w, h, port x, y, w, h, hborder, vborder, hspeed, vspeed, object
};
struct RoomInstanceInfo {
    int32_t x = 0, y = 0;
    int32_t object = 0;
    int32_t id = 0;
    int32_t creationCode = -1;
    float xscale = 1.0f, yscale = 1.0f;
    float imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0.0f;
    int32_t preCreationCode = -1;
};
struct LayerEffectParam {
    int32_t type = 0;  // 0 float, 1 colour, 2 texture
    std::string name;
    std::string value;
};
// A particle-system element of an asset layer: the PSYS asset it makes, placed and tinted.
struct LayerParticleInfo {
    std::string name;
    int32_t asset = 0;
    int32_t x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float rotation = 0.0f;
};

struct LayerSpriteInfo {
    std::string name;
    int32_t sprite = 0;
    int32_t x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float animationSpeed = 1.0f;
    int32_t speedType = 0;
    float frame = 0.0f;
    float rotation = 0.0f;
};
// A sequence element of an asset layer: the sequence it plays, placed and tinted, with the speed
// scale and start frame of its instance.
struct LayerSequenceInfo {
    std::string name;
    int32_t sequence = 0;
    int32_t x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float animationSpeed = 1.0f;
    int32_t speedType = 0;
    float headPosition = 0.0f;
    float rotation = 0.0f;
};
struct LayerTextInfo {
    std::string name;
    int32_t x = 0, y = 0;
    int32_t font = 0;
    float xscale = 1.0f, yscale = 1.0f, angle = 0.0f;
    uint32_t colour = 0xFFFFFFFF;
    float xorigin = 0.0f, yorigin = 0.0f;
    std::string text;
    int32_t alignment = 0;
    float characterSpacing = 0.0f, lineSpacing = 0.0f, frameWidth = 0.0f, frameHeight = 0.0f;
    bool wrap = false;
};
struct LayerInfo {
    std::string name;
    int32_t id = 0;
    int32_t type = 2;  // 1 background, 2 instances, 3 assets, 4 tilemap, 6 effect
    int32_t depth = 0;
    float xoffset = 0, yoffset = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    bool effectEnabled = false;
    std::optional<std::string> effectType;
    std::vector<LayerEffectParam> effectParams;
    // background
    bool bgVisible = true, bgForeground = false;
    int32_t bgSprite = -1;
    bool bgHTiled = false, bgVTiled = false, bgStretch = false;
    uint32_t bgColour = 0xFFFFFFFF;
    float bgFirstFrame = 0, bgAnimationSpeed = 1;
    int32_t bgSpeedType = 0;
    // instances
    std::vector<int32_t> instanceIds;
    // assets
    std::vector<LayerSpriteInfo> sprites;
    std::vector<LayerSequenceInfo> sequences;
    std::vector<LayerParticleInfo> particleSystems;
    std::vector<LayerTextInfo> texts;
    // tilemap: cells in row order, packed on writing
    int32_t tileset = -1;
    int32_t tilemapWidth = 0, tilemapHeight = 0;
    std::vector<uint32_t> cells;
};
struct RoomInfo {
    std::string name;
    std::optional<std::string> caption;
    int32_t width = 640, height = 480;
    int32_t speed = 60;
    bool persistent = false;
    uint32_t colour = 0;
    bool showColour = true;
    int32_t creationCode = -1;
    uint16_t flags = 0;
    int16_t roomVersion = 3;
    std::vector<RoomViewRecord> views;
    std::vector<RoomInstanceInfo> instances;
    bool physicsWorld = false;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    std::vector<LayerInfo> layers;
};
void Zvpack_WriteROOM(DataFileWriter& writer, const std::vector<std::optional<RoomInfo>>& rooms);
// Packed tilemap cells: runs of one word as repeat packets, the rest as literal packets.
std::vector<uint8_t> Zvpack_PackTilemapCells(const std::vector<uint32_t>& cells);

// ---- TXTR and TPAG -------------------------------------------------------------------------------

struct TexturePageInfo {
    uint32_t flags = 0;
    uint32_t scale = 0;
    int16_t width = 0;
    int16_t height = 0;
    uint32_t group = 0;
    std::vector<uint8_t> data;  // empty: the page lives in an external file
};
void Zvpack_WriteTXTR(DataFileWriter& writer, const std::vector<TexturePageInfo>& pages);

// A frame's rectangle on a texture page, written to TPAG as these eleven 16-bit values in this order.
struct TexturePageEntry {
    int16_t x, y;  // the rectangle on the page
    int16_t width, height;
    int16_t xOffset, yOffset;  // where the rectangle sits in the frame
    int16_t cropWidth, cropHeight;
    int16_t frameWidth, frameHeight;  // the whole frame, trimmed edges included
    int16_t page;                     // the page (or, before packing, the atlas block)
    bool operator==(const TexturePageEntry&) const = default;
};
// Answers each entry's payload offset, so sprites and fonts can point at them.
std::vector<size_t> Zvpack_WriteTPAG(DataFileWriter& writer, const std::vector<TexturePageEntry>& entries);

// ---- BGND ----------------------------------------------------------------------------------------

struct BackgroundInfo {
    std::string name;
    bool transparent = false, smooth = false, preload = true;
    ChunkPlace entry;  // the image's texture-page entry; empty: none
    // 2 or more writes the tileset fields below; 1 is a plain background.
    uint32_t tilesetVersion = 2;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t tileHSeparator = 0, tileVSeparator = 0;  // border pixels on each side of a tile
    int32_t tileColumns = 0;
    int32_t framesPerTile = 1;
    int32_t tileCount = 0;
    int32_t collisionSprite = -1;  // the sprite whose frame-0 mask holds the tiles side by side
    uint64_t frameLengthMicroseconds = 0;
    // Tile by tile, each tile's frames; empty: every tile shows itself in every frame.
    std::vector<uint32_t> frames;
};
// A missing entry leaves an empty slot.
void Zvpack_WriteBGND(DataFileWriter& writer, const std::vector<std::optional<BackgroundInfo>>& backgrounds);

// ---- TGIN ----------------------------------------------------------------------------------------

struct TextureGroupInfo {
    std::string name;
    std::string directory;  // folder of the page files (dynamic groups); may be empty
    std::string extension = ".png";
    uint32_t loadType = 0;          // 0 pages in the data file, 1 page files beside it
    std::vector<int32_t> textures;  // positions in the TXTR list
    std::vector<int32_t> sprites, fonts, tilesets;
};
// version above 1 is written as given, with no groups (for tests of the reader).
void Zvpack_WriteTGIN(DataFileWriter& writer, const std::vector<TextureGroupInfo>& groups,
                      uint32_t version = 1);

// ---- EMBI ----------------------------------------------------------------------------------------

struct EmbeddedImageInfo {
    std::string name;
    ChunkPlace entry;  // a texture-page entry, usually one Zvpack_WriteTPAG placed
};
// The table of named images (particle shapes, the fallback texture). The runner reads version 1
// only; another version is written as given (for tests of the reader).
void Zvpack_WriteEMBI(DataFileWriter& writer, const std::vector<EmbeddedImageInfo>& images,
                      uint32_t version = 1);

// ---- SPRT ----------------------------------------------------------------------------------------

struct SpriteNineSliceInfo {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    std::array<int32_t, 5> tileModes{};
};
struct SpriteInfo {
    std::string name;
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    int32_t collisionKind = 1;
    int32_t originX = 0, originY = 0;
    // The old record layout (no version, speed or kind); its frame count is written in the V word
    // unless oldCountFollows.
    bool oldLayout = false;
    bool oldCountFollows = false;
    int32_t recordVersion = 3;
    int32_t kind = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    // Texture-page entries of the frames (places Zvpack_WriteTPAG answered).
    std::vector<ChunkPlace> frames;
    // Masks over the bounding box, each already packed (Zvpack_PackSpriteMask).
    std::vector<std::vector<uint8_t>> masks;
    std::optional<SpriteNineSliceInfo> nineSlice;
    // The sprite's own frame sequence (record version 2 and later): its frames track (type 13) names
    // the frame each stretch of time shows; the runner takes the sprite's origin from it.
    std::optional<SequenceInfo> sequence;
    // Vector sprites: the data version word and the payload that follows the frame list.
    int32_t vectorVersion = 8;
    std::vector<uint8_t> vectorPayload;
    // Skeleton sprites (kind 2): the block after the frame list (Zvpack_SkeletonBlock); the frames
    // are the atlas pages.
    std::vector<uint8_t> skeletonBlock;
};
// The skeleton block of a kind-2 sprite: the header, the scrambled JSON and atlas texts, and one
// record (width, height) per atlas page in the atlas's page order.
struct SkeletonPageSize {
    int32_t width = 0, height = 0;
};
std::vector<uint8_t> Zvpack_SkeletonBlock(const std::string& json, const std::string& atlas,
                                          const std::vector<SkeletonPageSize>& pages);
// A missing entry leaves an empty slot.
void Zvpack_WriteSPRT(DataFileWriter& writer, const std::vector<std::optional<SpriteInfo>>& sprites);
// A mask of RGBA pixels (width x height, rows top to bottom) over the inclusive box: rows of
// (right - left + 8) / 8 bytes, the leftmost pixel in the top bit, set where alpha > tolerance.
std::vector<uint8_t> Zvpack_PackSpriteMask(const uint8_t* rgba, int32_t width, int32_t height, int32_t left,
                                           int32_t top, int32_t right, int32_t bottom, uint8_t tolerance = 0);

// ---- vector sprite payloads ------------------------------------------------------------------------

// A shape already cut into triangles, vertices in pixels: filled with one colour (0xAABBGGRR) unless a
// gradient or bitmap fill is given, and optionally outlined.
struct VectorSolidShape {
    uint32_t colour = 0xFFFFFFFF;
    std::vector<std::pair<float, float>> vertices;
    std::vector<std::array<uint16_t, 3>> triangles;
    // The anti-aliasing fringe (version 5 on): border edges as vertex pairs, and one outward
    // normal per vertex; empty for none.
    std::vector<std::array<uint16_t, 2>> fringeEdges = {};
    std::vector<std::pair<float, float>> fringeNormals = {};
    // The fill: 1 solid, 2 gradient (fillKind 0 linear, 1 radial), 3 bitmap (fillKind 0 and 2
    // repeat, others clamp). fillMatrix maps the shape's twips into the gradient square
    // (-16384..16384) or the bitmap's pixels: x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5.
    int32_t fillType = 1;
    int32_t fillKind = 0;
    std::array<float, 6> fillMatrix = {1, 0, 0, 0, 1, 0};
    // Gradients: stops (ratio 0..255, colour), and from version 8 the sprite frame holding a
    // ready-made texture (-1: the runner makes one from the stops).
    std::vector<std::pair<int32_t, uint32_t>> stops = {};
    int32_t gradientFrame = -1;
    // Bitmap fills: the position of the bitmap in VectorPayloadInfo::bitmaps (-1: an id no item has).
    int32_t bitmap = -1;
    // An outline of one colour (version 6 on for its fringe, not written here); no triangles: none.
    uint32_t lineColour = 0xFFFFFFFF;
    std::vector<std::pair<float, float>> lineVertices = {};
    std::vector<std::array<uint16_t, 3>> lineTriangles = {};
};
// One display object of a frame: a shape moved by (dx, dy) pixels; a clip depth above 0 makes it a
// clipping shape over the objects after it up to that depth.
struct VectorPlacement {
    int32_t shape = 0;
    int32_t depth = 1;
    int32_t clipDepth = 0;
    float dx = 0, dy = 0;
};
// A bitmap item. Below version 8 the image travels inside the payload: kind 0 JPEG after the shared
// tables, 1 JPEG, 2 JPEG with a deflated alpha plane, 3 PNG, 4 GIF, 5/8 palette indices, 6/7/9 raw
// pixels. From version 8 on it is the sprite's texture-page frame `frame`, width x height being the
// image's own size before it was placed on the page.
struct VectorInlineBitmap {
    int32_t kind = 1;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> image, alpha, palette;
    int32_t frame = 0;
};
struct VectorPayloadInfo {
    int32_t version = 8;
    std::vector<VectorSolidShape> shapes;
    // Items before the shapes (bitmap fills find only earlier items; frames name shapes by their
    // position among the shapes), and the JPEG tables kind 0 decodes with.
    std::vector<VectorInlineBitmap> bitmaps;
    std::vector<uint8_t> jpegTables;
    // Frame k shows shape k modulo the shape count, or, when given, frameObjects[k].
    int32_t frameCount = 1;
    std::vector<std::vector<VectorPlacement>> frameObjects;
    float left = 0, top = 0, right = 0, bottom = 0;  // pixels
    // Run-length mask codes, one per frame, over a maskWidth x maskHeight sprite.
    std::vector<std::vector<uint8_t>> maskCodes;
    int32_t maskWidth = 0, maskHeight = 0;
};
// The payload that follows a vector sprite's record (SpriteInfo::vectorPayload).
std::vector<uint8_t> Zvpack_VectorPayload(const VectorPayloadInfo& info);
