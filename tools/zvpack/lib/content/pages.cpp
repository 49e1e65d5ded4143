// Texture pages drawn here from a pattern, with their entries.
#include "tools/zvpack/lib/content/content_internal.h"

#include <array>

#include "tools/zvpack/lib/atlas.h"

namespace zvpack_content {

// ---- art ------------------------------------------------------------------------------------------

// A page drawn as a checkerboard of two colours with a one-pixel frame of the second colour.
std::vector<uint8_t> DrawPage(json_object* page, int32_t width, int32_t height, const std::string& where) {
    if (!Member(page, "pattern")) FailAt(At(where, "pattern"), "is missing");
    Choice(page, "pattern", {"checker"}, where);
    const int32_t cell = Int(page, "cell", 8, 1, 4096, where);
    json_object* colours = ArrayMember(page, "colours", where);
    if (!colours || json_object_array_length(colours) != 2)
        FailAt(At(where, "colours"), "must list two colours");
    std::array<uint32_t, 2> bgr{};
    for (size_t i = 0; i < 2; ++i) {
        json_object* c = json_object_array_get_idx(colours, i);
        if (!json_object_is_type(c, json_type_string)) FailAt(At(At(where, "colours"), i), "must be a text");
        bgr[i] = ParseColour(json_object_get_string(c), At(At(where, "colours"), i));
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

int16_t AddPage(Game* game, const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                const std::string& where) {
    if (game->blocks.size() >= 32767) FailAt(where, "the game has more images than entries can name");
    if (width < 1 || height < 1 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        FailAt(where, "the picture has no pixels");
    game->blocks.push_back({width, height, rgba});
    return static_cast<int16_t>(game->blocks.size() - 1);
}

size_t AddFrame(Game* game, const std::vector<uint8_t>& rgba, int32_t imageWidth, int32_t x, int32_t y,
                int32_t width, int32_t height, const std::string& where) {
    if (game->blocks.size() >= 32767) FailAt(where, "the game has more images than entries can name");
    TrimmedFrame kept = Zvpack_TrimFrame(rgba.data(), imageWidth, x, y, width, height);
    const auto s = [](int32_t v) { return static_cast<int16_t>(v); };
    game->entries.push_back({0, 0, s(kept.width), s(kept.height), s(kept.left), s(kept.top), s(kept.width),
                             s(kept.height), s(width), s(height),
                             s(static_cast<int32_t>(game->blocks.size()))});
    game->blocks.push_back({kept.width, kept.height, std::move(kept.rgba)});
    return game->entries.size() - 1;
}

// Pages are not assets: they carry no id, and their entries are addressed by position.
void ReadPages(Game* game) {
    for (const Source& source : game->sources)
        ForEach(ArrayMember(source.root, "texture_pages", source.file + ":"), [&](json_object* page,
                                                                                  size_t i) {
            const std::string where = At(At(source.file + ":", "texture_pages"), i);
            Keys(page, where, {"name", "width", "height", "pattern", "cell", "colours", "entries"});
            const int32_t width = RequiredInt(page, "width", 1, 4096, where);
            const int32_t height = RequiredInt(page, "height", 1, 4096, where);
            const int16_t pageIndex =
                AddPage(game, DrawPage(page, width, height, where), width, height, where);
            json_object* list = ArrayMember(page, "entries", where);
            if (!list) FailAt(At(where, "entries"), "is missing");
            ForEach(list, [&](json_object* e, size_t k) {
                const std::string at = At(At(where, "entries"), k);
                Keys(e, at, {"name", "x", "y", "width", "height"});
                const int32_t x = Int(e, "x", 0, 0, width - 1, at);
                const int32_t y = Int(e, "y", 0, 0, height - 1, at);
                const int32_t w = Int(e, "width", width - x, 1, width - x, at);
                const int32_t h = Int(e, "height", height - y, 1, height - y, at);
                const auto s = [](int32_t v) { return static_cast<int16_t>(v); };
                game->entries.push_back({s(x), s(y), s(w), s(h), 0, 0, s(w), s(h), s(w), s(h), pageIndex});
            });
        });
}

}  // namespace zvpack_content
