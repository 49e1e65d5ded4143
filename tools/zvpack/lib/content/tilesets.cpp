// Tilesets from PNG images of tiles.
#include "tools/zvpack/lib/content/content_internal.h"

#include <algorithm>
#include <cstring>

#include "tools/zvpack/lib/images.h"

namespace zvpack_content {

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

}  // namespace zvpack_content
