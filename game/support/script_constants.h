// The script constants the game's handlers name, declared once for every handler file.
#pragma once

#include <cstdint>

namespace zv {

constexpr int32_t noone = -4;

constexpr int32_t c_black = 0x000000;
constexpr int32_t c_white = 0xFFFFFF;

constexpr int32_t fa_left = 0;
constexpr int32_t fa_center = 1;
constexpr int32_t fa_top = 0;
constexpr int32_t fa_middle = 1;
constexpr int32_t fa_bottom = 2;

}  // namespace zv
