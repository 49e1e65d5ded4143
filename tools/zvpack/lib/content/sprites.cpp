// Sprites: PNG strips of the content folder, or drawn here, and sprites made by other kinds (fonts).
#include "tools/zvpack/lib/content/content_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/zvpack/lib/cache/content_cache.h"
#include "tools/zvpack/lib/draw/draw.h"
#include "tools/zvpack/lib/images.h"

namespace zvpack_content {

// The one place where frames described by shapes are drawn, through the content cache: list is the
// sprite's "frames" as written, each drawn into width x height RGBA pixels. Faults are placed under
// where ("sprites[4].frames[1].shapes[2].radius: ...").
std::vector<std::vector<uint8_t>> DrawShapesFrames(json_object* list, int32_t width, int32_t height,
                                                   const std::string& where) {
    std::vector<std::vector<uint8_t>> frames;
    std::string why;
    if (!Zvpack_DrawFramesCached(Zvpack_GetContentCache(), list, width, height, &frames, &why)) {
        const size_t colon = why.find(": ");
        if (colon == std::string::npos) FailAt(where, "%s", why.c_str());
        FailAt(At(where, why.substr(0, colon).c_str()), "%s", why.substr(colon + 2).c_str());
    }
    return frames;
}

// A disc: {"shape": "disc", "size" (the square's side), "radius", "inner" (the colour at the centre),
// "outer" (the colour "fade" pixels from the centre)}, drawn by the drawing module as a circle filled
// with a radial gradient; transparent outside the radius.
std::vector<uint8_t> DrawDisc(json_object* d, int32_t* width, int32_t* height, const std::string& where) {
    Keys(d, where, {"shape", "size", "radius", "inner", "outer", "fade"});
    if (!Member(d, "shape")) FailAt(At(where, "shape"), "is missing");
    Choice(d, "shape", {"disc"}, where);
    const int32_t size = RequiredInt(d, "size", 1, 4096, where);
    const double radius = Number(d, "radius", size / 2.0, 0.0, 4096.0, where);
    const double fade = Number(d, "fade", radius, 0.001, 1e6, where);
    const uint32_t inner = Colour(d, "inner", 0xFFFFFF, where);
    const uint32_t outer = Colour(d, "outer", inner, where);
    // Colours are kept with red in the low byte.
    const auto hex = [](uint32_t c) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        return std::string(text);
    };
    const double centre = size / 2.0;
    char description[512];
    std::snprintf(description, sizeof description,
                  R"([{"shapes": [{"type": "circle", "centre": [%.17g, %.17g], "radius": %.17g, "fill": )"
                  R"({"gradient": "radial", "centre": [%.17g, %.17g], "radius": %.17g, )"
                  R"("stops": [[0, "%s"], [1, "%s"]]}}]}])",
                  centre, centre, radius, centre, centre, fade, hex(inner).c_str(), hex(outer).c_str());
    Document frames;
    frames.root = json_tokener_parse(description);
    std::vector<uint8_t> pixels = std::move(DrawShapesFrames(frames.root, size, size, where).at(0));
    *width = *height = size;
    return pixels;
}

namespace {

constexpr size_t kOutlinePointsMax = 4096;
constexpr uint64_t kOutlineFileMax = uint64_t{1} << 20;

// A sprite drawn from an outline table of the folder (the file an arena's physics outline is built
// from): {"file", "fill", "outline" (a shape's outline), "margin" (pixels, 4)}. Every polygon of the
// file's "polygons" is painted as a shape; the frame is centred on the table's origin, so that a
// sprite with its origin at its centre shows the body where it stands.
std::vector<uint8_t> DrawOutline(const Game& game, json_object* d, int32_t* width, int32_t* height,
                                 const std::string& where) {
    Keys(d, where, {"file", "fill", "outline", "margin"});
    const std::string file = Text(d, "file", where);
    const int32_t margin = Int(d, "margin", 4, 0, 1024, where);
    std::string text, why;
    if (!Zvpack_ReadContentFile(InFolder(game, file, At(where, "file")), &text, &why, kOutlineFileMax))
        FailAt(At(where, "file"), "%s", Zvpack_ReadFault("\"" + file + "\"", why).c_str());
    Document table;
    table.root = zvpack_json::ParseWhole(text, &why);
    if (!table.root) FailAt(At(where, "file"), "\"%s\" %s", file.c_str(), why.c_str());
    json_object* polygons = Member(table.root, "polygons");
    if (!polygons || !json_object_is_type(polygons, json_type_array) ||
        json_object_array_length(polygons) == 0)
        FailAt(At(where, "file"), "\"%s\" holds no list of \"polygons\"", file.c_str());
    double halfX = 0, halfY = 0;
    const size_t count = json_object_array_length(polygons);
    size_t points = 0;
    for (size_t k = 0; k < count; ++k) {
        json_object* polygon = json_object_array_get_idx(polygons, k);
        const size_t n =
            json_object_is_type(polygon, json_type_array) ? json_object_array_length(polygon) : 0;
        if (n < 3) FailAt(At(where, "file"), "\"%s\": polygon %zu has fewer than 3 points", file.c_str(), k);
        // An arena's outline has some dozens of points; far more is no outline of a body.
        points += n;
        if (points > kOutlinePointsMax)
            FailAt(At(where, "file"), "\"%s\" holds more than %zu points", file.c_str(), kOutlinePointsMax);
        for (size_t i = 0; i < n; ++i) {
            json_object* point = json_object_array_get_idx(polygon, i);
            if (!json_object_is_type(point, json_type_array) || json_object_array_length(point) != 2)
                FailAt(At(where, "file"), "\"%s\": polygon %zu, point %zu is not [x, y]", file.c_str(), k, i);
            // Each coordinate is a number: a text, null, a boolean or an object would read as 0.
            for (size_t c = 0; c < 2; ++c) {
                json_object* v = json_object_array_get_idx(point, c);
                if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
                    FailAt(At(where, "file"), "\"%s\": polygon %zu, point %zu: %s is %s, not a number",
                           file.c_str(), k, i, c == 0 ? "x" : "y", zvpack_json::TypeName(v));
            }
            const double x = json_object_get_double(json_object_array_get_idx(point, 0));
            const double y = json_object_get_double(json_object_array_get_idx(point, 1));
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 2048 || std::fabs(y) > 2048)
                FailAt(At(where, "file"), "\"%s\": polygon %zu, point %zu lies outside -2048 to 2048",
                       file.c_str(), k, i);
            halfX = std::max(halfX, std::fabs(x));
            halfY = std::max(halfY, std::fabs(y));
        }
    }
    *width = 2 * (static_cast<int32_t>(std::ceil(halfX)) + margin);
    *height = 2 * (static_cast<int32_t>(std::ceil(halfY)) + margin);
    // The table's polygons tile one body, so their shared edges must not show: every polygon is first
    // stroked with the outline at twice its width (plus the seam cover below), then filled, each fill
    // also stroked thinly in its own paint so that the antialiased edges of neighbours close up. What
    // is left of the first strokes is the outline of the whole body, outside it.
    constexpr double kSeamCover = 1.5;
    json_object* fill = Member(d, "fill");
    json_object* outline = Member(d, "outline");
    const auto plain = [](json_object* v) {
        return std::string(json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN));
    };
    if (!fill && !outline) FailAt(where, "has neither \"fill\" nor \"outline\"");
    std::string under, over;
    if (outline) {
        double lineWidth = 1.0;
        if (json_object* w = Member(outline, "width"); w && json_object_is_type(w, json_type_double))
            lineWidth = json_object_get_double(w);
        else if (w && json_object_is_type(w, json_type_int))
            lineWidth = static_cast<double>(json_object_get_int64(w));
        std::string stroke = plain(outline);
        if (fill && json_object_is_type(outline, json_type_object)) {
            // The widened copy; the drawing module still checks the keys as written.
            Document copy;
            copy.root = json_tokener_parse(stroke.c_str());
            if (copy.root) {
                json_object_object_add(copy.root, "width",
                                       json_object_new_double(2 * lineWidth + kSeamCover));
                stroke = plain(copy.root);
            }
        }
        under = ", \"outline\": " + stroke;
    }
    if (fill) {
        const std::string paint = plain(fill);
        over = ", \"fill\": " + paint + ", \"outline\": {\"width\": " + std::to_string(kSeamCover) +
               ", \"colour\": " + paint + "}";
    }
    std::string shapes;
    char number[64];
    for (const std::string* paint : {&under, &over}) {
        if (paint->empty()) continue;
        for (size_t k = 0; k < count; ++k) {
            json_object* polygon = json_object_array_get_idx(polygons, k);
            shapes += shapes.empty() ? "" : ", ";
            shapes += "{\"type\": \"polygon\", \"points\": [";
            for (size_t i = 0; i < json_object_array_length(polygon); ++i) {
                json_object* point = json_object_array_get_idx(polygon, i);
                std::snprintf(number, sizeof number, "%s[%.17g, %.17g]", i ? ", " : "",
                              json_object_get_double(json_object_array_get_idx(point, 0)) + *width / 2.0,
                              json_object_get_double(json_object_array_get_idx(point, 1)) + *height / 2.0);
                shapes += number;
            }
            shapes += "]" + *paint + "}";
        }
    }
    Document frames;
    frames.root = json_tokener_parse(("[{\"shapes\": [" + shapes + "]}]").c_str());
    if (!frames.root) FailAt(where, "the outline could not be described");
    return std::move(DrawShapesFrames(frames.root, *width, *height, where).at(0));
}

// The strip of a sprite's frames side by side: from a PNG file, a drawn disc, or frames of shapes.
void StripOf(const Game& game, json_object* o, const std::string& where, std::vector<uint8_t>* rgba,
             int32_t* width, int32_t* height, int32_t* frames) {
    const bool file = Member(o, "file") != nullptr, disc = Member(o, "draw") != nullptr;
    const bool outline = Member(o, "outline") != nullptr;
    json_object* list = Member(o, "frames");
    const bool shapes = list && json_object_is_type(list, json_type_array);
    if (int(file) + int(disc) + int(shapes) + int(outline) != 1)
        FailAt(where,
               "a sprite is one of a \"file\", a \"draw\", an \"outline\", a list of \"frames\" of shapes, a "
               "\"vector\" or a \"skeleton\"");
    if (outline) {
        for (const char* key : {"frames", "width", "height"})
            if (Member(o, key))
                FailAt(At(where, key), "a sprite drawn from an outline has one frame of its size");
        *rgba = DrawOutline(game, ObjectMember(o, "outline", where), width, height, At(where, "outline"));
        *frames = 1;
        return;
    }
    if (!shapes)
        for (const char* key : {"width", "height"})
            if (Member(o, key)) FailAt(At(where, key), "only a sprite drawn from shapes gives its size");
    if (shapes) {
        const int32_t w = RequiredInt(o, "width", 1, 4096, where),
                      h = RequiredInt(o, "height", 1, 4096, where);
        const auto n = static_cast<int32_t>(json_object_array_length(list));
        if (n < 1 || n > 1024) FailAt(At(where, "frames"), "must list 1 to 1024 frames");
        if (static_cast<int64_t>(w) * n > 4096)
            FailAt(At(where, "frames"), "%d frames of %d pixels do not fit a page", n, w);
        rgba->assign(static_cast<size_t>(w) * static_cast<size_t>(n) * static_cast<size_t>(h) * 4, 0);
        const std::vector<std::vector<uint8_t>> drawn = DrawShapesFrames(list, w, h, where);
        for (size_t k = 0; k < drawn.size(); ++k) {
            const std::vector<uint8_t>& pixels = drawn[k];
            for (int32_t y = 0; y < h; ++y)
                std::copy_n(
                    &pixels[static_cast<size_t>(y) * static_cast<size_t>(w) * 4], static_cast<size_t>(w) * 4,
                    &(*rgba)[(static_cast<size_t>(y) * static_cast<size_t>(w) * static_cast<size_t>(n) +
                              k * static_cast<size_t>(w)) *
                             4]);
        }
        *width = w * n;
        *height = h;
        *frames = n;
        return;
    }
    *frames = Int(o, "frames", 1, 1, 1024, where);
    if (disc) {
        *rgba = DrawDisc(ObjectMember(o, "draw", where), width, height, At(where, "draw"));
    } else {
        std::string why;
        if (!Zvpack_ReadPng(InFolder(game, Text(o, "file", where), At(where, "file")), rgba, width, height,
                            &why))
            FailAt(At(where, "file"), "%s", why.c_str());
    }
}

SpriteNineSliceInfo NineSliceOf(json_object* n, int32_t width, int32_t height, const std::string& where) {
    Keys(n, where, {"left", "top", "right", "bottom", "enabled", "tile_modes"});
    SpriteNineSliceInfo info;
    info.left = Int(n, "left", 0, 0, width, where);
    info.top = Int(n, "top", 0, 0, height, where);
    info.right = Int(n, "right", 0, 0, width, where);
    info.bottom = Int(n, "bottom", 0, 0, height, where);
    if (info.left + info.right > width)
        FailAt(At(where, "right"), "left and right overlap (%d pixels wide)", width);
    if (info.top + info.bottom > height)
        FailAt(At(where, "bottom"), "top and bottom overlap (%d pixels high)", height);
    info.enabled = Bool(n, "enabled", true, where);
    // left, top, right, bottom, centre
    json_object* modes = ObjectMember(n, "tile_modes", where);
    if (modes) Keys(modes, At(where, "tile_modes"), {"left", "top", "right", "bottom", "centre"});
    const char* const parts[] = {"left", "top", "right", "bottom", "centre"};
    for (size_t k = 0; k < 5; ++k) {
        const std::string mode = Choice(modes, parts[k], {"stretch", "repeat", "mirror", "blank", "hide"},
                                        At(where, "tile_modes"));
        info.tileModes[k] = mode == "stretch"  ? 0
                            : mode == "repeat" ? 1
                            : mode == "mirror" ? 2
                            : mode == "blank"  ? 3
                                               : 4;
    }
    return info;
}

}  // namespace

// Sprites: each frame of a strip becomes an image of its own, its clear margins cut away; the box covers the
// opaque pixels of every frame and precise and ellipse masks are packed per frame.
void ReadSprites(Game* game) {
    // A texture group's label is the name the data file gives it, for a group whose name the code
    // looks up but which another asset already bears.
    for (const Listed* listed : game->catalogue.Entries(kKindTextureGroup)) {
        if (!listed->entry) continue;
        Keys(listed->entry, listed->where, {"name", "index", "label", "page_size"});
        if (const std::optional<std::string> label = OptionalText(listed->entry, "label", listed->where))
            if (label->empty() || label->size() >= 200)
                FailAt(At(listed->where, "label"), "must hold 1 to 199 characters");
        Int(listed->entry, "page_size", 0, 256, 4096, listed->where);
    }
    game->sprites.resize(game->catalogue.Count(kKindSprite));
    game->spriteEntries.resize(game->sprites.size());
    for (const Listed* listed : game->catalogue.Entries(kKindSprite, "sprites")) {
        json_object* o = listed->entry;
        const std::string& where = listed->where;
        Keys(o, where, {"name",   "index",   "file",          "draw",   "outline",    "frames",  "width",
                        "height", "xorigin", "yorigin",       "mask",   "nine_slice", "speed",   "speed_type",
                        "smooth", "tags",    "texture_group", "vector", "skeleton",   "sequence"});
        if (Member(o, "texture_group"))
            game->spriteGroups[listed->index] = Ref(*game, kKindTextureGroup, o, "texture_group", where);
        SpriteInfo info;
        info.name = listed->name;
        json_object* vector = ObjectMember(o, "vector", where);
        json_object* skeleton = ObjectMember(o, "skeleton", where);
        if (vector || skeleton) {
            const char* kind = vector ? "vector" : "skeleton";
            for (const char* key : {"file", "draw", "frames", "width", "height", "mask", "nine_slice",
                                    "sequence", vector ? "skeleton" : "vector"})
                if (Member(o, key)) FailAt(At(where, key), "a %s sprite takes no \"%s\"", kind, key);
            if (vector)
                ReadVectorSprite(vector, &info, At(where, "vector"));
            else
                ReadSkeletonSprite(game, skeleton, &info,
                                   &game->spriteEntries[static_cast<size_t>(listed->index)],
                                   At(where, "skeleton"));
            info.originX = Int(o, "xorigin", 0, -(1 << 20), 1 << 20, where);
            info.originY = Int(o, "yorigin", 0, -(1 << 20), 1 << 20, where);
            info.playbackSpeed = static_cast<float>(Number(o, "speed", 30, 0, 1e6, where));
            info.playbackSpeedType =
                Choice(o, "speed_type", {"frames_per_second", "frames_per_step"}, where) == "frames_per_step";
            info.smooth = Bool(o, "smooth", false, where);
            AddTags(game, kAssetSprite, static_cast<size_t>(listed->index), Texts(o, "tags", where));
            game->sprites[static_cast<size_t>(listed->index)] = std::move(info);
            continue;
        }
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0, frames = 1;
        StripOf(*game, o, where, &rgba, &width, &height, &frames);
        if (width > 4096 || height > 4096) FailAt(where, "the image is larger than a page");
        const int32_t fw = width / frames;
        if (fw < 1) FailAt(At(where, "frames"), "%d frames do not fit %d pixels", frames, width);
        info.width = fw;
        info.height = height;
        // An outline's sprite has its origin at its centre unless told otherwise.
        const bool centred = Member(o, "outline") != nullptr;
        info.originX = Int(o, "xorigin", centred ? width / 2 : 0, -(1 << 20), 1 << 20, where);
        info.originY = Int(o, "yorigin", centred ? height / 2 : 0, -(1 << 20), 1 << 20, where);
        const std::string mask = Choice(o, "mask", {"precise", "box", "ellipse", "rotated_box"}, where);
        info.collisionKind = mask == "box" ? 0 : mask == "rotated_box" ? 2 : 1;
        info.playbackSpeed = static_cast<float>(Number(o, "speed", 30, 0, 1e6, where));
        info.playbackSpeedType =
            Choice(o, "speed_type", {"frames_per_second", "frames_per_step"}, where) == "frames_per_step";
        info.smooth = Bool(o, "smooth", false, where);
        if (json_object* nine = ObjectMember(o, "nine_slice", where))
            info.nineSlice = NineSliceOf(nine, fw, height, At(where, "nine_slice"));
        if (json_object* sequence = ObjectMember(o, "sequence", where)) {
            // The runner takes the sprite's origin from its sequence.
            info.sequence = ReadSequence(*game, sequence, At(where, "sequence"), {}, frames);
            info.sequence->name = info.name;
            info.sequence->xorigin = static_cast<float>(info.originX);
            info.sequence->yorigin = static_cast<float>(info.originY);
            // One speed: what the sprite reports is its sequence's.
            for (const char* key : {"speed", "speed_type"})
                if (Member(o, key))
                    FailAt(At(where, key), "a sprite with its own sequence plays at the sequence's speed");
            info.playbackSpeed = info.sequence->playbackSpeed;
            info.playbackSpeedType = info.sequence->playbackSpeedType;
        }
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
        std::vector<size_t>& entries = game->spriteEntries[static_cast<size_t>(listed->index)];
        // An ellipse mask: the ellipse inscribed in the box, the same in every frame.
        std::vector<uint8_t> ellipse;
        if (mask == "ellipse") {
            ellipse.assign(static_cast<size_t>(fw) * static_cast<size_t>(height) * 4, 0);
            const double cx = (l + r + 1) / 2.0, cy = (t + b + 1) / 2.0, rx = (r - l + 1) / 2.0,
                         ry = (b - t + 1) / 2.0;
            for (int32_t y = t; y <= b; ++y)
                for (int32_t x = l; x <= r; ++x) {
                    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                    if (dx * dx + dy * dy <= 1.0)
                        ellipse[(static_cast<size_t>(y) * static_cast<size_t>(fw) + static_cast<size_t>(x)) *
                                    4 +
                                3] = 255;
                }
        }
        for (int32_t f = 0; f < frames; ++f) {
            entries.push_back(AddFrame(game, rgba, width, f * fw, 0, fw, height, where));
            if (mask == "precise")
                info.masks.push_back(
                    Zvpack_PackSpriteMask(rgba.data(), width, height, f * fw + l, t, f * fw + r, b));
            else if (mask == "ellipse")
                info.masks.push_back(Zvpack_PackSpriteMask(ellipse.data(), fw, height, l, t, r, b));
        }
        AddTags(game, kAssetSprite, static_cast<size_t>(listed->index), Texts(o, "tags", where));
        game->sprites[static_cast<size_t>(listed->index)] = std::move(info);
    }
}

// A sprite of one page made here; frames are (x, y, w, h, xoffset, yoffset) on the page, of a
// width x height sprite.
void AddGeneratedSprite(Game* game, const Listed& listed, int32_t width, int32_t height,
                        const std::vector<uint8_t>& rgba, int32_t pageWidth, int32_t pageHeight,
                        const std::vector<std::array<int32_t, 6>>& frames, std::vector<std::string> tags) {
    const auto index = static_cast<size_t>(listed.index);
    const int16_t pageIndex = AddPage(game, rgba, pageWidth, pageHeight, listed.where);
    SpriteInfo info;
    info.name = listed.name;
    info.width = width;
    info.height = height;
    info.collisionKind = 0;
    int32_t l = width, t = height, r = -1, b = -1;
    std::vector<size_t>& entries = game->spriteEntries[index];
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
    game->sprites[index] = std::move(info);
    AddTags(game, kAssetSprite, index, std::move(tags));
}

}  // namespace zvpack_content
