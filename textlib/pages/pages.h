// What the page and the last layout stages share: the text shaders' asset indices, the grid
// columns they read and write, and grid cell access as the compiled accessor does it.
#pragma once

#include <cstdint>

#include "runner/core/compiled/script_value.h"
#include "textlib/model/shaders.h"

namespace zv::textlib {

// Glyph grid fields.
inline constexpr int32_t GLYPH_UNICODE = 0;
inline constexpr int32_t GLYPH_X = 2;
inline constexpr int32_t GLYPH_Y = 3;
inline constexpr int32_t GLYPH_WIDTH = 4;
inline constexpr int32_t GLYPH_HEIGHT = 5;
inline constexpr int32_t GLYPH_FONT_HEIGHT = 6;
inline constexpr int32_t GLYPH_SEPARATION = 7;
inline constexpr int32_t GLYPH_SCALE = 9;
inline constexpr int32_t GLYPH_TEXTURE = 10;
inline constexpr int32_t GLYPH_TEX_U0 = 11;
inline constexpr int32_t GLYPH_TEX_U1 = 12;
inline constexpr int32_t GLYPH_TEX_V0 = 13;
inline constexpr int32_t GLYPH_TEX_V1 = 14;
inline constexpr int32_t GLYPH_MSDF_RANGE = 15;
inline constexpr int32_t GLYPH_MSDF_THICKNESS_OFFSET = 16;
inline constexpr int32_t GLYPH_BILINEAR = 17;
inline constexpr int32_t GLYPH_CONTROL_COUNT = 18;
inline constexpr int32_t GLYPH_ANIMATION_INDEX = 19;
inline constexpr int32_t GLYPH_SPRITE_INDEX = 20;
inline constexpr int32_t GLYPH_IMAGE_INDEX = 21;
inline constexpr int32_t GLYPH_IMAGE_SPEED = 22;

// Word grid fields.
inline constexpr int32_t WORD_BIDI_RAW = 0;
inline constexpr int32_t WORD_BIDI = 1;
inline constexpr int32_t WORD_GLYPH_START = 2;
inline constexpr int32_t WORD_GLYPH_END = 3;
inline constexpr int32_t WORD_WIDTH = 4;

// Line grid fields.
inline constexpr int32_t LINE_X = 0;
inline constexpr int32_t LINE_Y = 1;
inline constexpr int32_t LINE_WORD_START = 2;
inline constexpr int32_t LINE_WORD_END = 3;
inline constexpr int32_t LINE_WIDTH = 4;
inline constexpr int32_t LINE_HEIGHT = 5;
inline constexpr int32_t LINE_HALIGN = 6;
inline constexpr int32_t LINE_STARTS_NEW_PAGE = 7;

// grid[# record, field], read and written as compiled code does.
Value Pages_Cell(const Value& grid, int32_t record, int32_t field);
Value Pages_Cell(const Value& grid, const Value& record, int32_t field);
void Pages_SetCell(const Value& grid, int32_t record, int32_t field, const Value& value);

// Grows a grid, doubling, until it holds at least `records` records; its fields stay as they are.
void Pages_GridReserve(const Value& grid, int32_t records);

}  // namespace zv::textlib
