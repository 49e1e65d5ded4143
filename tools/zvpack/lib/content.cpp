#include "tools/zvpack/lib/content.h"

#include <json-c/json.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "runner/objects/event/handler_names.h"
#include "runner/objects/object/object.h"
#include "runner/shell/datafile/compiled_table.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/msdf.h"
#include "tools/zvpack/lib/path.h"
#include "tools/zvpack/lib/shdr.h"
#include "tools/zvpack/lib/sond.h"
#include "tools/zvpack/lib/tags.h"
#include "tools/zvpack/lib/textlib_shaders.h"

namespace {

struct ContentError {
    std::string message;
};

[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw ContentError{text};
}

// Owns the parsed document.
struct Document {
    json_object* root = nullptr;
    ~Document() {
        if (root) json_object_put(root);
    }
};

json_object* Member(json_object* o, const char* key) {
    json_object* v = nullptr;
    return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

json_object* ArrayMember(json_object* o, const char* key, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return nullptr;
    if (!json_object_is_type(v, json_type_array)) Fail("%s: \"%s\" must be a list", where.c_str(), key);
    return v;
}

int32_t Int(json_object* o, const char* key, int32_t fallback, int32_t low, int32_t high,
            const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_int)) Fail("%s: \"%s\" must be a whole number", where.c_str(), key);
    const int64_t n = json_object_get_int64(v);
    if (n < low || n > high)
        Fail("%s: \"%s\" is %lld, outside %d to %d", where.c_str(), key, static_cast<long long>(n), low,
             high);
    return static_cast<int32_t>(n);
}

bool Bool(json_object* o, const char* key, bool fallback, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_boolean))
        Fail("%s: \"%s\" must be true or false", where.c_str(), key);
    return json_object_get_boolean(v) != 0;
}

std::optional<std::string> OptionalText(json_object* o, const char* key, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return std::nullopt;
    if (!json_object_is_type(v, json_type_string)) Fail("%s: \"%s\" must be a text", where.c_str(), key);
    return std::string(json_object_get_string(v));
}

std::string Text(json_object* o, const char* key, const std::string& where) {
    std::optional<std::string> t = OptionalText(o, key, where);
    if (!t || t->empty()) Fail("%s: \"%s\" is missing", where.c_str(), key);
    return *t;
}

// "#RRGGBB" as a colour 0xBBGGRR.
uint32_t ParseColour(const std::string& text, const std::string& where) {
    if (text.size() != 7 || text[0] != '#')
        Fail("%s: colour \"%s\" is not #RRGGBB", where.c_str(), text.c_str());
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            Fail("%s: colour \"%s\" is not #RRGGBB", where.c_str(), text.c_str());
        rgb = rgb << 4 | d;
    }
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16);
}

uint32_t Colour(json_object* o, const char* key, uint32_t fallback, const std::string& where) {
    std::optional<std::string> t = OptionalText(o, key, where);
    return t ? ParseColour(*t, where) : fallback;
}

template <typename Visit>
void ForEach(json_object* list, Visit&& visit) {
    if (!list) return;
    const size_t n = json_object_array_length(list);
    for (size_t i = 0; i < n; ++i) visit(json_object_array_get_idx(list, i), i);
}

double Number(json_object* o, const char* key, double fallback, double low, double high,
              const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
        Fail("%s: \"%s\" must be a number", where.c_str(), key);
    const double d = json_object_get_double(v);
    if (!(d >= low && d <= high))
        Fail("%s: \"%s\" is %g, outside %g to %g", where.c_str(), key, d, low, high);
    return d;
}

std::string Where(const char* list, size_t i, json_object* entry) {
    json_object* name = Member(entry, "name");
    if (name && json_object_is_type(name, json_type_string))
        return std::string(list) + " \"" + json_object_get_string(name) + "\"";
    return std::string(list) + " " + std::to_string(i);
}

// ---- art ------------------------------------------------------------------------------------------

// A page drawn as a checkerboard of two colours with a one-pixel frame of the second colour.
std::vector<uint8_t> DrawPage(json_object* page, int32_t width, int32_t height, const std::string& where) {
    const std::string pattern = Text(page, "pattern", where);
    if (pattern != "checker")
        Fail("%s: unknown pattern \"%s\" (known: checker)", where.c_str(), pattern.c_str());
    const int32_t cell = Int(page, "cell", 8, 1, 4096, where);
    json_object* colours = ArrayMember(page, "colours", where);
    if (!colours || json_object_array_length(colours) != 2)
        Fail("%s: \"colours\" must list two colours", where.c_str());
    std::array<uint32_t, 2> bgr{};
    for (size_t i = 0; i < 2; ++i) {
        json_object* c = json_object_array_get_idx(colours, i);
        if (!json_object_is_type(c, json_type_string)) Fail("%s: colours must be texts", where.c_str());
        bgr[i] = ParseColour(json_object_get_string(c), where);
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const uint32_t c = bgr[frame ? 1 : ((x / cell + y / cell) & 1)];
            uint8_t* p =
                &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
            p[3] = 255;
        }
    }
    return pixels;
}

// A disc drawn here: {"shape": "disc", "size" (the square's side), "radius", "inner" (the colour at
// the centre), "outer" (the colour "fade" pixels from the centre)}, the colour blended linearly in
// between; transparent outside the radius.
std::vector<uint8_t> DrawDisc(json_object* d, int32_t* width, int32_t* height, const std::string& where) {
    const std::string shape = Text(d, "shape", where);
    if (shape != "disc") Fail("%s: unknown shape \"%s\" (known: disc)", where.c_str(), shape.c_str());
    const int32_t size = Int(d, "size", 0, 1, 4096, where);
    if (size == 0) Fail("%s: \"size\" is needed", where.c_str());
    const double radius = Number(d, "radius", size / 2.0, 0.0, 4096.0, where);
    const double fade = Number(d, "fade", radius, 0.001, 1e6, where);
    const uint32_t inner = Colour(d, "inner", 0xFFFFFF, where);
    const uint32_t outer = Colour(d, "outer", inner, where);
    const double centre = size / 2.0;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const double dist = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            if (dist > radius) continue;
            const double t = std::min(dist / fade, 1.0);
            uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
            for (int c = 0; c < 3; ++c) {
                const double a = (inner >> (8 * c)) & 0xFF, b = (outer >> (8 * c)) & 0xFF;
                p[c] = static_cast<uint8_t>(std::lround(a + (b - a) * t));
            }
            p[3] = 255;
        }
    }
    *width = *height = size;
    return pixels;
}

// ---- the game ---------------------------------------------------------------------------------------

struct Game {
    std::string folder;  // where files named by the description lie
    GeneralInfo general;
    std::vector<std::optional<SpriteInfo>> sprites;
    std::vector<std::vector<size_t>> spriteEntries;  // each sprite's frames as indices into entries
    std::vector<TexturePageInfo> pages;
    std::vector<std::array<int16_t, 11>> entries;
    std::vector<RasterisedFont> fonts;  // each on a page of its own after the pages above
    std::vector<std::optional<ObjectInfo>> objects;
    std::vector<std::optional<RoomInfo>> rooms;
    std::vector<std::optional<ScriptInfo>> scripts;
    std::vector<int32_t> globalScripts;
    std::vector<std::optional<SoundInfo>> sounds;
    std::vector<std::optional<std::vector<uint8_t>>> soundData;  // group 0's blobs, by slot
    std::vector<std::optional<PathInfo>> paths;
    std::vector<std::optional<BackgroundInfo>> tilesets;
    std::vector<size_t> tilesetEntries;  // each tileset's image as an index into entries
    std::map<std::string, int32_t> tilesetIndices;
    std::vector<AssetTagsInfo> tags;
    ContentSideFiles sideFiles;  // written beside the data file
};

std::map<std::string, int32_t>* g_objectIndices = nullptr;  // for the handler-name parser's lookup

int32_t LookupObject(const char* name) {
    if (!g_objectIndices || !name) return -1;
    auto it = g_objectIndices->find(name);
    return it == g_objectIndices->end() ? -1 : it->second;
}

void ReadGeneral(json_object* root, Game* game) {
    json_object* g = Member(root, "general");
    const std::string where = "general";
    GeneralInfo& info = game->general;
    if (std::optional<std::string> name = OptionalText(g, "name", where)) info.projectName = *name;
    info.displayName = OptionalText(g, "caption", where);
    if (!info.displayName) info.displayName = info.projectName;
    info.windowWidth = Int(g, "width", info.windowWidth, 1, 16384, where);
    info.windowHeight = Int(g, "height", info.windowHeight, 1, 16384, where);
    info.gameSpeed = static_cast<float>(Int(g, "speed", 60, 1, 1000, where));
}

// A page of the data file from RGBA pixels; answers its index.
int16_t AddPage(Game* game, const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                const std::string& where) {
    TexturePageInfo page;
    page.width = static_cast<int16_t>(width);
    page.height = static_cast<int16_t>(height);
    page.data = Zvpack_EncodeQoif(rgba.data(), width, height, false);
    if (page.data.empty()) Fail("%s: the picture could not be encoded", where.c_str());
    game->pages.push_back(std::move(page));
    return static_cast<int16_t>(game->pages.size() - 1);
}

void ReadPages(json_object* root, Game* game) {
    ForEach(ArrayMember(root, "texture_pages", "the game"), [&](json_object* page, size_t i) {
        const std::string where = Where("texture page", i, page);
        const int32_t width = Int(page, "width", 0, 1, 4096, where);
        const int32_t height = Int(page, "height", 0, 1, 4096, where);
        if (width == 0 || height == 0) Fail("%s: \"width\" and \"height\" are needed", where.c_str());
        const int16_t pageIndex = AddPage(game, DrawPage(page, width, height, where), width, height, where);
        json_object* list = ArrayMember(page, "entries", where);
        if (!list) Fail("%s: \"entries\" is missing", where.c_str());
        ForEach(list, [&](json_object* e, size_t k) {
            const std::string at = where + ", entry " + std::to_string(k);
            const int32_t x = Int(e, "x", 0, 0, width - 1, at);
            const int32_t y = Int(e, "y", 0, 0, height - 1, at);
            const int32_t w = Int(e, "width", width - x, 1, width - x, at);
            const int32_t h = Int(e, "height", height - y, 1, height - y, at);
            const auto s = [](int32_t v) { return static_cast<int16_t>(v); };
            game->entries.push_back({s(x), s(y), s(w), s(h), 0, 0, s(w), s(h), s(w), s(h), pageIndex});
        });
    });
}

// Sprites from PNG strips: each image becomes a page of its own with one entry per frame; the box
// covers the opaque pixels of every frame and precise sprites get a mask per frame.
void ReadSprites(json_object* root, Game* game, std::map<std::string, int32_t>* spriteIndices) {
    ForEach(ArrayMember(root, "sprites", "the game"), [&](json_object* o, size_t i) {
        const std::string where = Where("sprite", i, o);
        SpriteInfo info;
        info.name = Text(o, "name", where);
        if (!spriteIndices->emplace(info.name, static_cast<int32_t>(i)).second)
            Fail("sprite \"%s\" is described twice", info.name.c_str());
        const int32_t frames = Int(o, "frames", 1, 1, 1024, where);
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        std::string why;
        if (json_object* draw = Member(o, "draw")) {
            rgba = DrawDisc(draw, &width, &height, where);
        } else {
            const std::string file = Text(o, "file", where);
            if (!Zvpack_ReadPng(game->folder.empty() ? file : game->folder + "/" + file, &rgba, &width,
                                &height, &why))
                Fail("%s: %s", where.c_str(), why.c_str());
        }
        if (width > 4096 || height > 4096) Fail("%s: the image is larger than a page", where.c_str());
        const int32_t fw = width / frames;
        if (fw < 1) Fail("%s: %d frames do not fit %d pixels", where.c_str(), frames, width);
        info.width = fw;
        info.height = height;
        info.originX = Int(o, "xorigin", 0, -(1 << 20), 1 << 20, where);
        info.originY = Int(o, "yorigin", 0, -(1 << 20), 1 << 20, where);
        const bool precise = Bool(o, "precise", true, where);
        info.collisionKind = precise ? 1 : 0;
        const auto alpha = [&](int32_t x, int32_t y) {
            return rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 +
                        3];
        };
        int32_t l = fw, t = height, r = -1, b = -1;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < fw * frames; ++x)
                if (alpha(x, y)) {
                    l = std::min(l, x % fw);
                    r = std::max(r, x % fw);
                    t = std::min(t, y);
                    b = std::max(b, y);
                }
        if (r < 0) l = t = r = b = 0;
        info.bboxLeft = l;
        info.bboxTop = t;
        info.bboxRight = r;
        info.bboxBottom = b;
        const int16_t pageIndex = AddPage(game, rgba, width, height, where);
        std::vector<size_t> entries;
        const auto s16 = [](int32_t v) { return static_cast<int16_t>(v); };
        for (int32_t f = 0; f < frames; ++f) {
            entries.push_back(game->entries.size());
            game->entries.push_back({s16(f * fw), 0, s16(fw), s16(height), 0, 0, s16(fw), s16(height),
                                     s16(fw), s16(height), pageIndex});
            if (precise)
                info.masks.push_back(
                    Zvpack_PackSpriteMask(rgba.data(), width, height, f * fw + l, t, f * fw + r, b));
        }
        game->spriteEntries.push_back(std::move(entries));
        game->sprites.push_back(std::move(info));
    });
}

// Tilesets from PNG images holding the tiles side by side without gaps, row after row: each tile
// goes on a page of the tileset's own with a border around it that repeats the tile's edge pixels,
// so that filtering at a tile's edge never reaches its neighbour.
void ReadTilesets(json_object* root, const std::map<std::string, int32_t>& spriteIndices, Game* game) {
    ForEach(ArrayMember(root, "tilesets", "the game"), [&](json_object* o, size_t i) {
        const std::string where = Where("tileset", i, o);
        BackgroundInfo info;
        info.name = Text(o, "name", where);
        if (!game->tilesetIndices.emplace(info.name, static_cast<int32_t>(i)).second)
            Fail("tileset \"%s\" is described twice", info.name.c_str());
        const std::string file = Text(o, "file", where);
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        std::string why;
        if (!Zvpack_ReadPng(game->folder.empty() ? file : game->folder + "/" + file, &rgba, &width, &height,
                            &why))
            Fail("%s: %s", where.c_str(), why.c_str());
        const int32_t tw = Int(o, "tile_width", 0, 1, 1024, where);
        const int32_t th = Int(o, "tile_height", 0, 1, 1024, where);
        if (tw == 0 || th == 0) Fail("%s: \"tile_width\" and \"tile_height\" are needed", where.c_str());
        const int32_t border = Int(o, "border", 2, 0, 64, where);
        const int32_t columns = width / tw, rows = height / th;
        if (columns < 1 || rows < 1) Fail("%s: the image holds no whole tile", where.c_str());
        const int32_t count = Int(o, "count", columns * rows, 1, columns * rows, where);
        const int32_t cw = tw + 2 * border, ch = th + 2 * border;
        const int32_t pageWidth = columns * cw, pageHeight = ((count + columns - 1) / columns) * ch;
        if (pageWidth > 4096 || pageHeight > 4096)
            Fail("%s: the tiles with their borders do not fit a page", where.c_str());
        std::vector<uint8_t> page(static_cast<size_t>(pageWidth) * static_cast<size_t>(pageHeight) * 4, 0);
        for (int32_t t = 0; t < count; ++t) {
            const int32_t sx = (t % columns) * tw, sy = (t / columns) * th;
            const int32_t dx = (t % columns) * cw, dy = (t / columns) * ch;
            for (int32_t y = 0; y < ch; ++y)
                for (int32_t x = 0; x < cw; ++x) {
                    const int32_t fx = sx + std::clamp(x - border, 0, tw - 1);
                    const int32_t fy = sy + std::clamp(y - border, 0, th - 1);
                    std::memcpy(&page[(static_cast<size_t>(dy + y) * static_cast<size_t>(pageWidth) +
                                       static_cast<size_t>(dx + x)) *
                                      4],
                                &rgba[(static_cast<size_t>(fy) * static_cast<size_t>(width) +
                                       static_cast<size_t>(fx)) *
                                      4],
                                4);
                }
        }
        TexturePageInfo pageInfo;
        pageInfo.width = static_cast<int16_t>(pageWidth);
        pageInfo.height = static_cast<int16_t>(pageHeight);
        pageInfo.data = Zvpack_EncodeQoif(page.data(), pageWidth, pageHeight, false);
        if (pageInfo.data.empty()) Fail("%s: the tiles could not be encoded", where.c_str());
        const auto pageIndex = static_cast<int16_t>(game->pages.size());
        game->pages.push_back(std::move(pageInfo));
        const auto s16 = [](int32_t v) { return static_cast<int16_t>(v); };
        game->tilesetEntries.push_back(game->entries.size());
        game->entries.push_back({0, 0, s16(pageWidth), s16(pageHeight), 0, 0, s16(pageWidth), s16(pageHeight),
                                 s16(pageWidth), s16(pageHeight), pageIndex});
        info.tileWidth = tw;
        info.tileHeight = th;
        info.tileHSeparator = info.tileVSeparator = border;
        info.tileColumns = columns;
        info.tileCount = count;
        if (std::optional<std::string> sprite = OptionalText(o, "sprite", where)) {
            auto found = spriteIndices.find(*sprite);
            if (found == spriteIndices.end())
                Fail("%s: \"%s\" is not a sprite", where.c_str(), sprite->c_str());
            info.collisionSprite = found->second;
        }
        game->tilesets.push_back(std::move(info));
    });
}

void ReadFunctions(const ContentNames& functions, Game* game, std::map<std::string, int32_t>* codeIndices) {
    static const char kScript[] = "zvl_Script_";
    static const char kGlobalScript[] = "zvl_GlobalScript_";
    for (size_t i = 0; i < functions.count; ++i) {
        const char* name = functions.names[i];
        if (!name || !*name) Fail("compiled function %zu has no name", i);
        if (!codeIndices->emplace(name, static_cast<int32_t>(i)).second)
            Fail("compiled function %s is listed twice", name);
        if (std::strncmp(name, kScript, sizeof kScript - 1) == 0) {
            bool constructor = false;
            for (size_t c = 0; c < functions.constructorCount; ++c)
                constructor = constructor || std::strcmp(functions.constructors[c], name) == 0;
            game->scripts.push_back(ScriptInfo{name + sizeof kScript - 1, static_cast<int32_t>(i), constructor});
        } else if (std::strncmp(name, kGlobalScript, sizeof kGlobalScript - 1) == 0) {
            game->globalScripts.push_back(static_cast<int32_t>(i));
        }
    }
}

void ReadObjects(json_object* root, const std::map<std::string, int32_t>& codeIndices,
                 const std::map<std::string, int32_t>& spriteIndices, Game* game,
                 std::map<std::string, int32_t>* objectIndices) {
    json_object* list = ArrayMember(root, "objects", "the game");
    ForEach(list, [&](json_object* o, size_t i) {
        const std::string name = Text(o, "name", Where("object", i, o));
        if (!objectIndices->emplace(name, static_cast<int32_t>(i)).second)
            Fail("object \"%s\" is described twice", name.c_str());
    });
    std::map<std::string, int32_t>* saved = g_objectIndices;
    g_objectIndices = objectIndices;
    struct Restore {
        std::map<std::string, int32_t>* saved;
        ~Restore() { g_objectIndices = saved; }
    } restore{saved};
    ForEach(list, [&](json_object* o, size_t i) {
        const std::string where = Where("object", i, o);
        ObjectInfo info;
        info.name = Text(o, "name", where);
        info.visible = Bool(o, "visible", true, where);
        info.solid = Bool(o, "solid", false, where);
        info.persistent = Bool(o, "persistent", false, where);
        info.depth = Int(o, "depth", 0, INT32_MIN, INT32_MAX, where);
        if (std::optional<std::string> sprite = OptionalText(o, "sprite", where)) {
            auto found = spriteIndices.find(*sprite);
            if (found == spriteIndices.end())
                Fail("%s: \"%s\" is not a sprite", where.c_str(), sprite->c_str());
            info.sprite = found->second;
        }
        if (std::optional<std::string> parent = OptionalText(o, "parent", where)) {
            info.parent = LookupObject(parent->c_str());
            if (info.parent < 0) Fail("%s: parent \"%s\" is not an object", where.c_str(), parent->c_str());
        }
        info.events.resize(EVENT_PRECREATE + 1);
        ForEach(ArrayMember(o, "events", where), [&](json_object* e, size_t) {
            if (!json_object_is_type(e, json_type_string))
                Fail("%s: events are handler names", where.c_str());
            const char* handler = json_object_get_string(e);
            auto code = codeIndices.find(handler);
            if (code == codeIndices.end())
                Fail("%s: handler %s is not a compiled function of the game", where.c_str(), handler);
            HandlerName parsed;
            if (!Event_ParseHandlerName(handler, &parsed, LookupObject) || parsed.object != info.name ||
                parsed.type < 0 || parsed.type > EVENT_PRECREATE)
                Fail("%s: %s is not a handler name of this object", where.c_str(), handler);
            for (const ObjectEventInfo& known : info.events[static_cast<size_t>(parsed.type)])
                if (known.subtype == parsed.subtype) Fail("%s: %s is given twice", where.c_str(), handler);
            info.events[static_cast<size_t>(parsed.type)].push_back({parsed.subtype, code->second});
        });
        game->objects.push_back(std::move(info));
    });
    // A parent chain that comes back to itself would never end at run time.
    for (size_t i = 0; i < game->objects.size(); ++i) {
        int32_t at = static_cast<int32_t>(i);
        for (size_t steps = 0; at >= 0; ++steps) {
            if (steps > game->objects.size())
                Fail("object \"%s\": its parents form a loop", game->objects[i]->name.c_str());
            at = game->objects[static_cast<size_t>(at)]->parent;
        }
    }
}

void ReadRooms(json_object* root, const std::map<std::string, int32_t>& objectIndices, Game* game) {
    json_object* list = ArrayMember(root, "rooms", "the game");
    if (!list || json_object_array_length(list) == 0) Fail("the game has no rooms");
    std::map<std::string, int32_t> names;
    int32_t nextInstanceId = static_cast<int32_t>(game->general.firstInstanceId);
    int32_t nextLayerId = 1;
    ForEach(list, [&](json_object* r, size_t i) {
        const std::string where = Where("room", i, r);
        RoomInfo room;
        room.name = Text(r, "name", where);
        if (!names.emplace(room.name, static_cast<int32_t>(i)).second)
            Fail("room \"%s\" is described twice", room.name.c_str());
        room.caption = OptionalText(r, "caption", where);
        room.width = Int(r, "width", game->general.windowWidth, 1, 1 << 20, where);
        room.height = Int(r, "height", game->general.windowHeight, 1, 1 << 20, where);
        room.speed = Int(r, "speed", static_cast<int32_t>(game->general.gameSpeed), 1, 1000, where);
        room.persistent = Bool(r, "persistent", false, where);
        room.colour = Colour(r, "colour", 0, where);
        // "physics": {"gravity": [x, y] in metres per second squared, "pixels_per_metre"}.
        if (json_object* physics = Member(r, "physics")) {
            const std::string at = where + ", physics";
            room.physicsWorld = true;
            room.pixelsToMetres = static_cast<float>(1.0 / Number(physics, "pixels_per_metre", 10, 0.001, 1e6, at));
            json_object* gravity = ArrayMember(physics, "gravity", at);
            if (gravity) {
                if (json_object_array_length(gravity) != 2) Fail("%s: \"gravity\" must be [x, y]", at.c_str());
                const auto axis = [&](size_t k) {
                    json_object* v = json_object_array_get_idx(gravity, k);
                    if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
                        Fail("%s: \"gravity\" must hold numbers", at.c_str());
                    return static_cast<float>(json_object_get_double(v));
                };
                room.gravityX = axis(0);
                room.gravityY = axis(1);
            }
        }
        json_object* layers = ArrayMember(r, "layers", where);
        if (!layers || json_object_array_length(layers) == 0)
            Fail("%s: \"layers\" is missing", where.c_str());
        ForEach(layers, [&](json_object* l, size_t k) {
            const std::string at = where + ", " + Where("layer", k, l);
            LayerInfo layer;
            layer.name = Text(l, "name", at);
            layer.id = nextLayerId++;
            layer.depth = Int(l, "depth", 0, INT32_MIN, INT32_MAX, at);
            layer.visible = Bool(l, "visible", true, at);
            const std::string type = Text(l, "type", at);
            if (type == "background") {
                layer.type = 1;
                layer.bgColour = 0xFF000000u | Colour(l, "colour", room.colour, at);
            } else if (type == "instances") {
                layer.type = 2;
                ForEach(ArrayMember(l, "instances", at), [&](json_object* inst, size_t n) {
                    const std::string here = at + ", instance " + std::to_string(n);
                    const std::string object = Text(inst, "object", here);
                    auto found = objectIndices.find(object);
                    if (found == objectIndices.end())
                        Fail("%s: \"%s\" is not an object", here.c_str(), object.c_str());
                    RoomInstanceInfo record;
                    record.x = Int(inst, "x", 0, -(1 << 20), 1 << 20, here);
                    record.y = Int(inst, "y", 0, -(1 << 20), 1 << 20, here);
                    record.object = found->second;
                    record.id = nextInstanceId++;
                    room.instances.push_back(record);
                    layer.instanceIds.push_back(record.id);
                });
            } else if (type == "tilemap") {
                layer.type = 4;
                const std::string tileset = Text(l, "tileset", at);
                auto found = game->tilesetIndices.find(tileset);
                if (found == game->tilesetIndices.end())
                    Fail("%s: \"%s\" is not a tileset", at.c_str(), tileset.c_str());
                layer.tileset = found->second;
                layer.tilemapWidth = Int(l, "width", 0, 1, 4096, at);
                layer.tilemapHeight = Int(l, "height", 0, 1, 4096, at);
                if (layer.tilemapWidth == 0 || layer.tilemapHeight == 0)
                    Fail("%s: \"width\" and \"height\" are needed", at.c_str());
                layer.cells.assign(
                    static_cast<size_t>(layer.tilemapWidth) * static_cast<size_t>(layer.tilemapHeight), 0);
                ForEach(ArrayMember(l, "cells", at), [&](json_object* cell, size_t n) {
                    if (n >= layer.cells.size()) Fail("%s: more cells than width x height", at.c_str());
                    if (!json_object_is_type(cell, json_type_int))
                        Fail("%s: cell %zu is not a whole number", at.c_str(), n);
                    layer.cells[n] = static_cast<uint32_t>(json_object_get_int64(cell));
                });
            } else {
                Fail("%s: unknown layer type \"%s\" (known: background, instances, tilemap)", at.c_str(),
                     type.c_str());
            }
            room.layers.push_back(std::move(layer));
        });
        game->general.roomOrder.push_back(static_cast<int32_t>(i));
        game->rooms.push_back(std::move(room));
    });
}

// ---- sounds ---------------------------------------------------------------------------------------

SynthWave WaveOf(const std::string& name, const std::string& where) {
    if (name == "sine") return SynthWave::Sine;
    if (name == "square") return SynthWave::Square;
    if (name == "saw") return SynthWave::Saw;
    if (name == "noise") return SynthWave::Noise;
    Fail("%s: wave \"%s\" is not sine, square, saw or noise", where.c_str(), name.c_str());
}

// Sounds are synthesised here and stored in the data file (group 0), as WAV or Ogg Vorbis.
void ReadSounds(json_object* root, Game* game) {
    ForEach(ArrayMember(root, "sounds", "sounds"), [&](json_object* s, size_t i) {
        const std::string where = Where("sound", i, s);
        SynthRecipe recipe;
        recipe.wave = WaveOf(OptionalText(s, "wave", where).value_or("sine"), where);
        recipe.frequency = Number(s, "frequency", 440.0, 1.0, 20000.0, where);
        recipe.seconds = Number(s, "seconds", 0.5, 0.001, 60.0, where);
        recipe.amplitude = Number(s, "amplitude", 0.5, 0.0, 1.0, where);
        recipe.rate = Int(s, "rate", 44100, 8000, 48000, where);
        recipe.channels = Int(s, "channels", 1, 1, 2, where);
        recipe.attack = Number(s, "attack", 0.0, 0.0, 60.0, where);
        recipe.decay = Number(s, "decay", 0.0, 0.0, 60.0, where);
        recipe.sustain = Number(s, "sustain", 1.0, 0.0, 1.0, where);
        recipe.release = Number(s, "release", 0.0, 0.0, 60.0, where);
        recipe.seed = static_cast<uint32_t>(Int(s, "seed", 1, 1, 0x7FFFFFFF, where));
        const std::string format = OptionalText(s, "format", where).value_or("wav");
        const std::vector<int16_t> pcm = Zvpack_SynthesisePcm(recipe);
        SoundInfo info;
        info.name = Text(s, "name", where);
        info.gain = static_cast<float>(Number(s, "gain", 1.0, 0.0, 1.0, where));
        info.duration = static_cast<float>(recipe.seconds);
        info.groupSlot = static_cast<int32_t>(game->soundData.size());
        std::vector<uint8_t> blob;
        if (format == "wav") {
            info.kind = kSoundUncompressed;
            blob = Zvpack_EncodeWav(pcm, recipe.rate, recipe.channels);
        } else if (format == "ogg") {
            // Decoded once when its group is prepared, or while it plays (sync groups need that).
            const std::string decode = OptionalText(s, "decode", where).value_or("load");
            if (decode != "load" && decode != "play")
                Fail("%s: decode \"%s\" is not load or play", where.c_str(), decode.c_str());
            info.kind = decode == "load" ? kSoundDecodedOnLoad : kSoundCompressed;
            const OggEncoder encode = Zvpack_GetOggEncoder();
            if (!encode) Fail("%s: this build cannot encode Ogg Vorbis", where.c_str());
            if (!encode(pcm, recipe.rate, recipe.channels, &blob))
                Fail("%s: the Ogg Vorbis encoder failed", where.c_str());
        } else {
            Fail("%s: format \"%s\" is not wav or ogg", where.c_str(), format.c_str());
        }
        game->sounds.push_back(info);
        game->soundData.push_back(std::move(blob));
    });
}

constexpr int32_t kAssetSprite = 1, kAssetFont = 6;

std::string InFolder(const Game& game, const std::string& file) {
    return file.empty() || file[0] == '/' || game.folder.empty() ? file : game.folder + "/" + file;
}

std::vector<std::string> Texts(json_object* o, const char* key, const std::string& where) {
    std::vector<std::string> out;
    ForEach(ArrayMember(o, key, where), [&](json_object* t, size_t) {
        if (!json_object_is_type(t, json_type_string)) Fail("%s: \"%s\" must list texts", where.c_str(), key);
        out.emplace_back(json_object_get_string(t));
    });
    return out;
}

void AddTags(Game* game, int32_t type, size_t index, std::vector<std::string> tags) {
    if (!tags.empty()) game->tags.push_back({type, static_cast<int32_t>(index), std::move(tags)});
}

// The code points of UTF-8 text; false at the first malformed sequence.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* out) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || text.size() - i <= static_cast<size_t>(extra)) return false;
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<uint8_t>(text[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            c = c << 6 | (n & 0x3F);
        }
        out->push_back(c);
        i += extra + 1;
    }
    return true;
}

// The face an entry names: "family" and "style", found with fontconfig.
FontFaceRef FaceOf(json_object* o, const std::string& where) {
    FontFaceRef face;
    std::string why;
    if (!Zvpack_FindFontFace(Text(o, "family", where), OptionalText(o, "style", where).value_or(""), &face,
                             &why))
        Fail("%s: %s", where.c_str(), why.c_str());
    return face;
}

// The characters an entry asks for: printable ASCII, "ranges" ([[first, last], ...]) and every
// character of the "text_files" (UTF-8 files of the content folder, such as the translation table).
std::vector<uint32_t> CharactersOf(json_object* o, const Game& game, const std::string& where) {
    std::vector<uint32_t> chars;
    for (uint32_t c = 32; c < 127; ++c) chars.push_back(c);
    ForEach(ArrayMember(o, "ranges", where), [&](json_object* r, size_t k) {
        json_object* a = json_object_is_type(r, json_type_array) && json_object_array_length(r) == 2
                             ? json_object_array_get_idx(r, 0)
                             : nullptr;
        json_object* b = a ? json_object_array_get_idx(r, 1) : nullptr;
        if (!a || !json_object_is_type(a, json_type_int) || !json_object_is_type(b, json_type_int))
            Fail("%s: range %zu must be [first, last]", where.c_str(), k);
        const int64_t first = json_object_get_int64(a), last = json_object_get_int64(b);
        if (first < 32 || last > 0xFFFF || first > last)
            Fail("%s: range %zu must lie within 32 to 65535, first before last", where.c_str(), k);
        for (int64_t c = first; c <= last; ++c) chars.push_back(static_cast<uint32_t>(c));
    });
    for (const std::string& file : Texts(o, "text_files", where)) {
        std::ifstream in(InFolder(game, file), std::ios::binary);
        if (!in) Fail("%s: cannot read the text file \"%s\"", where.c_str(), file.c_str());
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<uint32_t> found;
        if (!DecodeUtf8(text.str(), &found))
            Fail("%s: \"%s\" is not UTF-8 text", where.c_str(), file.c_str());
        for (uint32_t c : found)
            if (c >= 32) chars.push_back(c);
    }
    return chars;
}

// One font of a list: {"name", "file", "size" (12), "first" (32), "last" (127), "sdf" (0: plain; above
// 0 the distance-field spread), "tags"}, or in place of the file an installed face by "family" and
// "style" with "ranges" and "text_files" (CharactersOf), rasterised as whole-line cells.
void ReadFont(json_object* f, const std::string& where, Game* game) {
    const std::string name = Text(f, "name", where);
    const double size = Number(f, "size", 12.0, 1.0, 256.0, where);
    RasterisedFont font;
    std::string why;
    if (Member(f, "family")) {
        if (!Zvpack_RasteriseFontCells(FaceOf(f, where), static_cast<float>(size),
                                       CharactersOf(f, *game, where), &font, &why))
            Fail("%s: %s", where.c_str(), why.c_str());
    } else {
        const std::string file = InFolder(*game, Text(f, "file", where));
        const int32_t first = Int(f, "first", 32, 0, 0xFFFF, where);
        const int32_t last = Int(f, "last", 127, first, 0xFFFF, where);
        const int32_t spread = Int(f, "sdf", 0, 0, 64, where);
        if (!Zvpack_RasteriseFont(file, static_cast<float>(size), static_cast<uint32_t>(first),
                                  static_cast<uint32_t>(last), spread, &font, &why))
            Fail("%s: %s", where.c_str(), why.c_str());
    }
    font.info.name = name;
    AddTags(game, kAssetFont, game->fonts.size(), Texts(f, "tags", where));
    game->fonts.push_back(std::move(font));
}

// A sprite of one page made here; frames are (x, y, w, h, xoffset, yoffset) on the page, of a
// width x height sprite.
void AddGeneratedSprite(Game* game, const std::string& name, int32_t width, int32_t height,
                        const std::vector<uint8_t>& rgba, int32_t pageWidth, int32_t pageHeight,
                        const std::vector<std::array<int32_t, 6>>& frames, std::vector<std::string> tags,
                        std::map<std::string, int32_t>* spriteIndices) {
    const auto index = static_cast<int32_t>(game->sprites.size());
    if (!spriteIndices->emplace(name, index).second) Fail("sprite \"%s\" is described twice", name.c_str());
    const int16_t pageIndex = AddPage(game, rgba, pageWidth, pageHeight, "sprite \"" + name + "\"");
    SpriteInfo info;
    info.name = name;
    info.width = width;
    info.height = height;
    info.collisionKind = 0;
    int32_t l = width, t = height, r = -1, b = -1;
    std::vector<size_t> entries;
    const auto s16 = [](int32_t v) { return static_cast<int16_t>(v); };
    for (const auto& [x, y, w, h, xo, yo] : frames) {
        entries.push_back(game->entries.size());
        game->entries.push_back({s16(x), s16(y), s16(w), s16(h), s16(xo), s16(yo), s16(w), s16(h), s16(width),
                                 s16(height), pageIndex});
        l = std::min(l, xo);
        t = std::min(t, yo);
        r = std::max(r, xo + w - 1);
        b = std::max(b, yo + h - 1);
    }
    info.bboxLeft = l;
    info.bboxTop = t;
    info.bboxRight = r;
    info.bboxBottom = b;
    game->spriteEntries.push_back(std::move(entries));
    game->sprites.push_back(std::move(info));
    AddTags(game, kAssetSprite, static_cast<size_t>(index), std::move(tags));
}

// {"name", "family", "style", "em" (pixels per em, 32), "range" (pixels, 4), "ranges", "text_files",
// "tags"}: a sprite whose frame 0 is the atlas, tagged for the text library, and <name>.json beside
// the data file.
void ReadMsdfFont(json_object* f, const std::string& where, Game* game,
                  std::map<std::string, int32_t>* spriteIndices) {
    const std::string name = Text(f, "name", where);
    MsdfAtlas atlas;
    std::string why;
    if (!Zvpack_MakeMsdfAtlas(FaceOf(f, where), CharactersOf(f, *game, where),
                              Number(f, "em", 32, 4, 256, where), Number(f, "range", 4, 1, 32, where), &atlas,
                              &why))
        Fail("%s: %s", where.c_str(), why.c_str());
    std::vector<std::string> tags = Texts(f, "tags", where);
    static const char* const kMsdfTags[] = {"Vevizuri MSDF", "vevizuri MSDF", "Vevizuri msdf",
                                            "vevizuri msdf", "vevizurimsdf"};
    if (std::none_of(tags.begin(), tags.end(), [](const std::string& t) {
            return std::find(std::begin(kMsdfTags), std::end(kMsdfTags), t) != std::end(kMsdfTags);
        }))
        tags.emplace_back("vevizuri msdf");
    AddGeneratedSprite(game, name, atlas.width, atlas.height, atlas.rgba, atlas.width, atlas.height,
                       {{0, 0, atlas.width, atlas.height, 0, 0}}, std::move(tags), spriteIndices);
    game->sideFiles[name + ".json"] = Zvpack_MsdfDescription(atlas);
}

// {"name", "family", "style", "size" (12), "characters" (UTF-8 text: frame k draws character k),
// "tags"}: the glyph-strip sprite a sprite font is made from at run time.
void ReadSpriteFont(json_object* f, const std::string& where, Game* game,
                    std::map<std::string, int32_t>* spriteIndices) {
    const std::string name = Text(f, "name", where);
    std::vector<uint32_t> chars;
    if (!DecodeUtf8(Text(f, "characters", where), &chars))
        Fail("%s: \"characters\" is not UTF-8", where.c_str());
    GlyphStrip strip;
    std::string why;
    if (!Zvpack_RasteriseGlyphStrip(
            FaceOf(f, where), static_cast<float>(Number(f, "size", 12, 1, 256, where)), chars, &strip, &why))
        Fail("%s: %s", where.c_str(), why.c_str());
    std::vector<std::array<int32_t, 6>> frames;
    for (const GlyphStripFrame& g : strip.frames)
        frames.push_back({g.x, g.y, g.w, g.h, g.xoffset, g.yoffset});
    AddGeneratedSprite(game, name, strip.width, strip.height, strip.rgba, strip.pageWidth, strip.pageHeight,
                       frames, Texts(f, "tags", where), spriteIndices);
}

// "fonts" of the description, then those of each of its "font_files" (files of the content folder
// holding "fonts", "msdf_fonts" and "sprite_fonts" lists); the last two become sprites after the
// described ones.
void ReadFonts(json_object* root, Game* game, std::map<std::string, int32_t>* spriteIndices) {
    std::map<std::string, size_t> names;
    const auto readList = [&](json_object* list, const std::string& listWhere) {
        ForEach(ArrayMember(list, "fonts", listWhere), [&](json_object* f, size_t i) {
            const std::string where = Where("font", i, f);
            if (!names.emplace(Text(f, "name", where), i).second)
                Fail("font \"%s\" is described twice", Text(f, "name", where).c_str());
            ReadFont(f, where, game);
        });
        ForEach(ArrayMember(list, "msdf_fonts", listWhere), [&](json_object* f, size_t i) {
            ReadMsdfFont(f, Where("MSDF font", i, f), game, spriteIndices);
        });
        ForEach(ArrayMember(list, "sprite_fonts", listWhere), [&](json_object* f, size_t i) {
            ReadSpriteFont(f, Where("sprite font", i, f), game, spriteIndices);
        });
    };
    readList(root, "the game");
    for (const std::string& file : Texts(root, "font_files", "the game")) {
        std::ifstream in(InFolder(*game, file), std::ios::binary);
        if (!in) Fail("cannot read the font list \"%s\"", file.c_str());
        std::ostringstream text;
        text << in.rdbuf();
        Document doc;
        doc.root = json_tokener_parse(text.str().c_str());
        if (!doc.root || !json_object_is_type(doc.root, json_type_object))
            Fail("the font list \"%s\" is not one JSON object", file.c_str());
        readList(doc.root, file);
    }
}

// "paths": [{"name", "smooth" (false), "closed" (false), "precision" (4), "points": [[x, y, speed?]]}].
void ReadPaths(json_object* root, Game* game) {
    std::map<std::string, size_t> names;
    ForEach(ArrayMember(root, "paths", "the game"), [&](json_object* p, size_t i) {
        const std::string where = Where("path", i, p);
        PathInfo path;
        path.name = Text(p, "name", where);
        if (!names.emplace(path.name, i).second) Fail("path \"%s\" is described twice", path.name.c_str());
        path.kind = Bool(p, "smooth", false, where) ? 1 : 0;
        path.closed = Bool(p, "closed", false, where);
        path.precision = static_cast<uint32_t>(Int(p, "precision", 4, 0, 8, where));
        ForEach(ArrayMember(p, "points", where), [&](json_object* point, size_t k) {
            const size_t n =
                json_object_is_type(point, json_type_array) ? json_object_array_length(point) : 0;
            if (n < 2 || n > 3) Fail("%s: point %zu must be [x, y] or [x, y, speed]", where.c_str(), k);
            auto number = [&](size_t at) {
                json_object* v = json_object_array_get_idx(point, at);
                if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
                    Fail("%s: point %zu must hold numbers", where.c_str(), k);
                return static_cast<float>(json_object_get_double(v));
            };
            path.points.push_back({number(0), number(1), n == 3 ? number(2) : 100.0f});
        });
        game->paths.push_back(std::move(path));
    });
}

std::vector<uint8_t> Write(const Game& game, const ContentNames& functions) {
    std::vector<CompiledFunctionDef> defs;
    for (size_t i = 0; i < functions.count; ++i) defs.push_back({functions.names[i], nullptr});
    const CompiledFunctionTable table{defs.data(), defs.size()};

    DataFileWriter writer;
    Zvpack_WriteGEN8(writer, game.general);
    Zvpack_WriteOPTN(writer, OptionsInfo{});
    Zvpack_WriteCompiledCODE(writer, table);
    Zvpack_WriteSCPT(writer, game.scripts);
    Zvpack_WriteGLOB(writer, game.globalScripts);
    Zvpack_WriteOBJT(writer, game.general.version, game.objects);
    Zvpack_WriteROOM(writer, game.rooms);
    if (!game.paths.empty()) Zvpack_WritePATH(writer, game.paths);
    // The text library's shaders lead the shader table: its scripts address them by index.
    std::vector<ShaderInfo> shaders;
    std::string why;
    if (!Zvpack_TextlibShaders(&shaders, &why)) Fail("the text library's shaders: %s", why.c_str());
    // Fonts follow the art: a page and an entry each, after the described ones.
    std::vector<TexturePageInfo> pages = game.pages;
    std::vector<std::array<int16_t, 11>> entries = game.entries;
    for (const RasterisedFont& font : game.fonts) {
        entries.push_back(Zvpack_FontPageEntry(font, static_cast<int16_t>(pages.size())));
        pages.push_back(Zvpack_FontPage(font));
    }
    if (!pages.empty()) {
        Zvpack_WriteTXTR(writer, pages);
        const std::vector<size_t> at = Zvpack_WriteTPAG(writer, entries);
        std::vector<std::optional<SpriteInfo>> sprites = game.sprites;
        for (size_t i = 0; i < sprites.size(); ++i)
            for (size_t entry : game.spriteEntries[i]) sprites[i]->frames.push_back({"TPAG", at[entry]});
        if (!sprites.empty()) Zvpack_WriteSPRT(writer, sprites);
        std::vector<std::optional<BackgroundInfo>> tilesets = game.tilesets;
        for (size_t i = 0; i < tilesets.size(); ++i)
            tilesets[i]->entry = {"TPAG", at[game.tilesetEntries[i]]};
        if (!tilesets.empty()) Zvpack_WriteBGND(writer, tilesets);
        std::vector<std::optional<FontInfo>> fonts;
        bool distanceFields = false;
        for (size_t i = 0; i < game.fonts.size(); ++i) {
            FontInfo info = game.fonts[i].info;
            info.entry = {"TPAG", at[game.entries.size() + i]};
            distanceFields = distanceFields || info.sdfSpread > 0;
            fonts.push_back(std::move(info));
        }
        if (!fonts.empty()) Zvpack_WriteFONT(writer, game.general.version, fonts);
        if (distanceFields && !Zvpack_SdfShaders(&shaders, &why))
            Fail("the distance-field text shaders: %s", why.c_str());
    }
    Zvpack_WriteSHDR(writer, shaders);
    if (!game.tags.empty()) Zvpack_WriteTAGS(writer, game.tags);
    if (!game.sounds.empty()) {
        Zvpack_WriteSOND(writer, game.sounds);
        Zvpack_WriteAUDO(writer, game.soundData);
        Zvpack_WriteAGRP(writer, {std::string("audiogroup_default")});
    }
    Zvpack_WriteEmptyChunks(writer);
    return writer.Build();
}

}  // namespace

bool Zvpack_BuildContentText(const std::string& json, const ContentNames& functions,
                             std::vector<uint8_t>* out, std::string* error, const std::string& folder,
                             ContentSideFiles* sideFiles) {
    try {
        Document doc;
        json_tokener* tokener = json_tokener_new();
        if (!tokener) Fail("out of memory");
        doc.root = json_tokener_parse_ex(tokener, json.c_str(), static_cast<int>(json.size() + 1));
        const json_tokener_error parseError = json_tokener_get_error(tokener);
        const size_t at = json_tokener_get_parse_end(tokener);
        json_tokener_free(tokener);
        if (parseError != json_tokener_success || !doc.root)
            Fail("the game description is not JSON: %s (near byte %zu)", json_tokener_error_desc(parseError),
                 at);
        if (!json_object_is_type(doc.root, json_type_object))
            Fail("the game description must be one JSON object");
        Game game;
        game.folder = folder;
        std::map<std::string, int32_t> codeIndices, objectIndices, spriteIndices;
        ReadGeneral(doc.root, &game);
        ReadFunctions(functions, &game, &codeIndices);
        ReadPages(doc.root, &game);
        ReadSprites(doc.root, &game, &spriteIndices);
        ReadTilesets(doc.root, spriteIndices, &game);
        ReadObjects(doc.root, codeIndices, spriteIndices, &game, &objectIndices);
        ReadRooms(doc.root, objectIndices, &game);
        ReadSounds(doc.root, &game);
        ReadPaths(doc.root, &game);
        ReadFonts(doc.root, &game, &spriteIndices);
        *out = Write(game, functions);
        if (sideFiles) *sideFiles = std::move(game.sideFiles);
        return true;
    } catch (const ContentError& e) {
        if (error) *error = e.message;
        return false;
    }
}

bool Zvpack_BuildContentFolder(const std::string& folder, const ContentNames& functions,
                               std::vector<uint8_t>* out, std::string* error, ContentSideFiles* sideFiles) {
    const std::string path = folder + "/game.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!Zvpack_BuildContentText(text.str(), functions, out, error, folder, sideFiles)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}
