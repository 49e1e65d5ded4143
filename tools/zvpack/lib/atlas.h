// Texture atlases: the images of a game (sprite frames, glyph pages, tile sheets) packed onto shared
// texture pages, a texture group's images on pages of the group's own. Each image is a block copied
// whole onto a page with a border of its repeated edge pixels, so that filtering at an image's edge
// never reaches a neighbour; entries on a block move with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zvpack/lib/chunks.h"

// An image to place: width x height RGBA pixels (rows top to bottom), owned by the caller.
struct AtlasBlock {
    int32_t width = 0, height = 0;
    const uint8_t* rgba = nullptr;
    uint32_t group = 0;  // the texture group whose pages take it
    // Pixels of repeated edge around it on the page; 0 for an image whose own clear margin keeps
    // filtering inside it (a glyph sheet).
    int32_t border = 2;
};

// The pixels of a frame inside a larger image with its transparent margins cut away, keeping one clear
// pixel on each side that had one (so that a filtered edge fades as it did in the whole frame). An
// empty frame keeps one clear pixel. left and top are the kept part's place in the frame.
struct TrimmedFrame {
    int32_t left = 0, top = 0, width = 1, height = 1;
    std::vector<uint8_t> rgba;
};
TrimmedFrame Zvpack_TrimFrame(const uint8_t* rgba, int32_t imageWidth, int32_t x, int32_t y, int32_t width,
                              int32_t height);

// Packs the blocks onto pages of at most pageSize x pageSize (a block too large for that gets a page
// of its own size), group by group in group order, and rewrites every entry (x, y, w, h, ..., page):
// on input its page field is a block index and x, y are in the block; on output they are a page and
// its place on it. Identical blocks of one group share one place. The same blocks always give the
// same pages. pages receives the QOIF-encoded pages with their groups. False with a message on a
// block or entry that cannot be placed. groupPageSizes, by group, replaces pageSize for a group where
// it is above 0.
bool Zvpack_PackAtlases(const std::vector<AtlasBlock>& blocks, int32_t pageSize,
                        std::vector<TexturePageEntry>* entries, std::vector<TexturePageInfo>* pages,
                        std::string* error, const std::vector<int32_t>& groupPageSizes = {});
