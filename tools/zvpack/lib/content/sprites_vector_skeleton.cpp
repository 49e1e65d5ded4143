// Sprites that are no strip of pixels: vector sprites (shapes the runner fills with triangles, cut
// here) and skeleton sprites of our kit (a skeleton and its atlas, whose pages are PNG files).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "tools/zvpack/lib/content/content_internal.h"
#include "tools/zvpack/lib/images.h"

namespace zvpack_content {

namespace {

using Point = std::pair<float, float>;

double Cross(const Point& o, const Point& a, const Point& b) {
    return (double(a.first) - o.first) * (double(b.second) - o.second) -
           (double(a.second) - o.second) * (double(b.first) - o.first);
}

bool Inside(const Point& p, const Point& a, const Point& b, const Point& c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Ear clipping of a simple outline; false when no ear is left (it crosses itself) or it has no area.
bool Triangulate(const std::vector<Point>& points, std::vector<std::array<uint16_t, 3>>* out) {
    std::vector<uint16_t> left;
    for (size_t i = 0; i < points.size(); ++i) left.push_back(static_cast<uint16_t>(i));
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i)
        area += Cross({0, 0}, points[i], points[(i + 1) % points.size()]);
    if (area < 0) std::reverse(left.begin(), left.end());  // counter-clockwise in y-up terms
    while (left.size() > 3) {
        bool cut = false;
        for (size_t i = 0; i < left.size() && !cut; ++i) {
            const uint16_t a = left[(i + left.size() - 1) % left.size()], b = left[i],
                           c = left[(i + 1) % left.size()];
            if (Cross(points[a], points[b], points[c]) <= 0) continue;
            bool empty = true;
            for (uint16_t k : left)
                if (k != a && k != b && k != c && Inside(points[k], points[a], points[b], points[c]))
                    empty = false;
            if (!empty) continue;
            out->push_back({a, b, c});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
        }
        if (!cut) return false;
    }
    if (Cross(points[left[0]], points[left[1]], points[left[2]]) == 0) return false;  // no area left
    out->push_back({left[0], left[1], left[2]});
    return true;
}

// The outline of a closed shape: one quad of the line's width along each edge.
void Outline(const std::vector<Point>& points, float width, VectorSolidShape* s) {
    const float h = width / 2;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        const float dx = b.first - a.first, dy = b.second - a.second;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length <= 0) continue;
        // Each quad reaches half the width past its ends, so corners are covered.
        const float ux = dx / length * h, uy = dy / length * h, nx = -uy, ny = ux;
        const auto base = static_cast<uint16_t>(s->lineVertices.size());
        s->lineVertices.push_back({a.first - ux + nx, a.second - uy + ny});
        s->lineVertices.push_back({b.first + ux + nx, b.second + uy + ny});
        s->lineVertices.push_back({b.first + ux - nx, b.second + uy - ny});
        s->lineVertices.push_back({a.first - ux - nx, a.second - uy - ny});
        s->lineTriangles.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
        s->lineTriangles.push_back({static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), base});
    }
}

uint32_t WithAlpha(json_object* o, const char* key, uint32_t rgb, const std::string& where) {
    const double alpha = Number(o, key, 1, 0, 1, where);
    return static_cast<uint32_t>(std::lround(alpha * 255)) << 24 | (rgb & 0xFFFFFF);
}

VectorSolidShape VectorShape(json_object* s, const std::string& where) {
    Keys(s, where, {"type", "points", "centre", "radius", "rect", "fill", "alpha", "outline"});
    if (!Member(s, "type")) FailAt(At(where, "type"), "is missing");
    const std::string type = Choice(s, "type", {"polygon", "circle", "rectangle"}, where);
    std::vector<Point> points;
    if (type == "polygon") {
        json_object* list = ArrayMember(s, "points", where);
        if (!list) FailAt(At(where, "points"), "is missing");
        const size_t n = json_object_array_length(list);
        if (n < 3 || n > 1000) FailAt(At(where, "points"), "a polygon has 3 to 1000 points, not %zu", n);
        for (size_t k = 0; k < n; ++k) {
            json_object* p = json_object_array_get_idx(list, k);
            if (!json_object_is_type(p, json_type_array) || json_object_array_length(p) != 2)
                FailAt(At(At(where, "points"), k), "must be [x, y]");
            double xy[2];
            for (size_t c = 0; c < 2; ++c) {
                json_object* v = json_object_array_get_idx(p, c);
                if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
                    FailAt(At(At(where, "points"), k), "must be [x, y]");
                xy[c] = json_object_get_double(v);
                if (!std::isfinite(xy[c]) || std::fabs(xy[c]) > 100000)
                    FailAt(At(At(where, "points"), k), "lies outside -100000 to 100000");
            }
            points.emplace_back(static_cast<float>(xy[0]), static_cast<float>(xy[1]));
        }
    } else if (type == "circle") {
        const std::vector<double> centre = Numbers(s, "centre", 2, where);
        const double cx = centre.empty() ? 0 : centre[0], cy = centre.empty() ? 0 : centre[1];
        if (!Member(s, "radius")) FailAt(At(where, "radius"), "is missing");
        const double r = Number(s, "radius", 0, 0.001, 100000, where);
        // Enough sides that the edge strays from the circle by under a tenth of a pixel.
        const int sides =
            std::clamp(static_cast<int>(std::ceil(M_PI / std::acos(1 - 0.1 / std::max(r, 0.2)))), 8, 256);
        for (int k = 0; k < sides; ++k) {
            const double a = 2 * M_PI * k / sides;
            points.emplace_back(static_cast<float>(cx + r * std::cos(a)),
                                static_cast<float>(cy + r * std::sin(a)));
        }
    } else {
        const std::vector<double> rect = Numbers(s, "rect", 4, where);
        if (rect.empty()) FailAt(At(where, "rect"), "is missing");
        if (rect[2] <= 0 || rect[3] <= 0) FailAt(At(where, "rect"), "the width and height must be above 0");
        const auto x = static_cast<float>(rect[0]), y = static_cast<float>(rect[1]),
                   w = static_cast<float>(rect[2]), h = static_cast<float>(rect[3]);
        points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    }
    VectorSolidShape shape;
    shape.colour = WithAlpha(s, "alpha", Colour(s, "fill", 0xFFFFFF, where), where);
    shape.vertices = points;
    if (!Triangulate(points, &shape.triangles))
        FailAt(At(where, "points"), "the outline crosses itself or has no area");
    if (json_object* line = ObjectMember(s, "outline", where)) {
        const std::string at = At(where, "outline");
        Keys(line, at, {"width", "colour", "alpha"});
        const auto width = static_cast<float>(Number(line, "width", 1, 0.01, 1000, at));
        shape.lineColour = WithAlpha(line, "alpha", Colour(line, "colour", 0, at), at);
        Outline(points, width, &shape);
    }
    return shape;
}

std::string ReadFile(const Game& game, json_object* o, const char* key, const std::string& where) {
    if (!Member(o, key)) FailAt(At(where, key), "is missing");
    const std::string name = Text(o, key, where);
    std::string text, why;
    if (!Zvpack_ReadContentFile(InFolder(game, name, At(where, key)), &text, &why))
        FailAt(At(where, key), "%s", Zvpack_ReadFault("\"" + name + "\"", why).c_str());
    return text;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

// {"width", "height", "frames": [{"shapes": [...]}]}: each frame shows its shapes, the first at the
// back; coordinates are pixels of the sprite's box.
void ReadVectorSprite(json_object* v, SpriteInfo* info, const std::string& where) {
    Keys(v, where, {"width", "height", "frames"});
    const int32_t width = RequiredInt(v, "width", 1, 16384, where),
                  height = RequiredInt(v, "height", 1, 16384, where);
    json_object* frames = ArrayMember(v, "frames", where);
    const size_t n = frames ? json_object_array_length(frames) : 0;
    if (n < 1 || n > 1024) FailAt(At(where, "frames"), "must list 1 to 1024 frames");
    VectorPayloadInfo payload;
    payload.right = static_cast<float>(width);
    payload.bottom = static_cast<float>(height);
    payload.frameCount = static_cast<int32_t>(n);
    ForEach(frames, [&](json_object* f, size_t k) {
        const std::string at = At(At(where, "frames"), k);
        Keys(f, at, {"shapes"});
        std::vector<VectorPlacement> placed;
        ForEach(ArrayMember(f, "shapes", at), [&](json_object* s, size_t i) {
            payload.shapes.push_back(VectorShape(s, At(At(at, "shapes"), i)));
            VectorPlacement p;
            p.shape = static_cast<int32_t>(payload.shapes.size() - 1);
            p.depth = static_cast<int32_t>(i + 1);
            placed.push_back(p);
        });
        payload.frameObjects.push_back(std::move(placed));
    });
    info->kind = 1;
    info->width = width;
    info->height = height;
    info->bboxRight = width - 1;
    info->bboxBottom = height - 1;
    info->collisionKind = 0;
    info->vectorPayload = Zvpack_VectorPayload(payload);
}

// {"json", "atlas"}: files of the folder; the atlas's pages are PNG files beside it, each becoming a
// texture page whose entry is one of the sprite's frames. The sprite's size is the first page's.
void ReadSkeletonSprite(Game* game, json_object* k, SpriteInfo* info, std::vector<size_t>* entries,
                        const std::string& where) {
    Keys(k, where, {"json", "atlas"});
    const std::string json = ReadFile(*game, k, "json", where);
    const std::string atlas = ReadFile(*game, k, "atlas", where);
    Document parsed;
    parsed.root = json_tokener_parse(json.c_str());
    if (!parsed.root || !json_object_is_type(parsed.root, json_type_object))
        FailAt(At(where, "json"), "is no JSON object");
    const std::string atlasName = Text(k, "atlas", where);
    const size_t slash = atlasName.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : atlasName.substr(0, slash + 1);
    // Pages: a name line at the start or after a blank line, then its own "key: value" lines.
    std::vector<SkeletonPageSize> sizes;
    std::istringstream lines(atlas);
    std::string raw;
    bool betweenPages = true;
    while (std::getline(lines, raw)) {
        const std::string line = Trim(raw);
        if (line.empty()) {
            betweenPages = true;
            continue;
        }
        if (!betweenPages) continue;
        betweenPages = false;
        if (line.find(':') != std::string::npos) FailAt(At(where, "atlas"), "a page has no name line");
        std::vector<uint8_t> rgba;
        int32_t w = 0, h = 0;
        std::string why;
        if (!Zvpack_ReadPng(InFolder(*game, directory + line, At(where, "atlas")), &rgba, &w, &h, &why))
            FailAt(At(where, "atlas"), "page \"%s\": %s", line.c_str(), why.c_str());
        if (w > 4096 || h > 4096)
            FailAt(At(where, "atlas"), "page \"%s\" is larger than a page", line.c_str());
        const int16_t page = AddPage(game, rgba, w, h, where);
        const auto s16 = [](int32_t v) { return static_cast<int16_t>(v); };
        entries->push_back(game->entries.size());
        game->entries.push_back({0, 0, s16(w), s16(h), 0, 0, s16(w), s16(h), s16(w), s16(h), page});
        sizes.push_back({w, h});
    }
    if (sizes.empty()) FailAt(At(where, "atlas"), "names no page");
    info->kind = 2;
    info->width = sizes[0].width;
    info->height = sizes[0].height;
    info->bboxRight = info->width - 1;
    info->bboxBottom = info->height - 1;
    info->collisionKind = 0;
    info->skeletonBlock = Zvpack_SkeletonBlock(json, atlas, sizes);
}

}  // namespace zvpack_content
