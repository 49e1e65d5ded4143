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

constexpr int32_t mb_left = 1;

constexpr int32_t gp_face1 = 32769;       // bottom face button
constexpr int32_t gp_face2 = 32770;       // right face button
constexpr int32_t gp_shoulderlb = 32775;  // the left trigger

constexpr int32_t ev_mouse = 6;
constexpr int32_t ev_draw = 8;
constexpr int32_t ev_draw_normal = 0;
constexpr int32_t ev_keypress = 9;

constexpr int32_t ef_spark = 7;

constexpr int32_t gamespeed_fps = 0;

}  // namespace zv
