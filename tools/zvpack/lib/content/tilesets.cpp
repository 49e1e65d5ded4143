// Tilesets from PNG images of tiles.
#include "tools/zvpack/lib/content/content_internal.h"

#include <algorithm>
#include <cstring>

#include "tools/zvpack/lib/images.h"

namespace zvpack_content {

// Tilesets from PNG images holding the tiles side by side without gaps, row after row: each tile
// goes on an image of the tileset's own with a border around it that repeats the tile's edge pixels,
// so that filtering at a tile's edge never reaches its neighbour.
void ReadTilesets(Game* game) {
    game->tilesets.resize(game->catalogue.Count(kKindTileset));
    game->tilesetEntries.resize(game->tilesets.size());
    for (const Listed* listed : game->catalogue.Entries(kKindTileset)) {
        json_object* o = listed->entry;
        const std::string& where = listed->where;
        Keys(o, where,
             {"name", "index", "file", "tile_width", "tile_height", "border", "count", "sprite",
              "texture_group"});
        if (Member(o, "texture_group"))
            game->tilesetGroups[listed->index] = Ref(*game, kKindTextureGroup, o, "texture_group", where);
        BackgroundInfo info;
        info.name = listed->name;
        const std::string file = Text(o, "file", where);
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        std::string why;
        if (!Zvpack_ReadPng(InFolder(*game, file, At(where, "file")), &rgba, &width, &height, &why))
            FailAt(At(where, "file"), "%s", why.c_str());
        const int32_t tw = RequiredInt(o, "tile_width", 1, 1024, where);
        const int32_t th = RequiredInt(o, "tile_height", 1, 1024, where);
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
        const int16_t pageIndex = AddPage(game, page, pageWidth, pageHeight, where);
        const auto s16 = [](int32_t v) { return static_cast<int16_t>(v); };
        game->tilesetEntries[static_cast<size_t>(listed->index)] = game->entries.size();
        game->entries.push_back({0, 0, s16(pageWidth), s16(pageHeight), 0, 0, s16(pageWidth), s16(pageHeight),
                                 s16(pageWidth), s16(pageHeight), pageIndex});
        info.tileWidth = tw;
        info.tileHeight = th;
        info.tileHSeparator = info.tileVSeparator = border;
        info.tileColumns = columns;
        info.tileCount = count;
        info.collisionSprite = Ref(*game, kKindSprite, o, "sprite", where);
        game->tilesets[static_cast<size_t>(listed->index)] = std::move(info);
    }
}

}  // namespace zvpack_content
