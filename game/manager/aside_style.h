// The grey aside under a description (a card's records, the codex's counters).
#pragma once

#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"

namespace manager {

constexpr int32_t kLocaleChinese = 2;
constexpr int32_t kLocaleJapanese = 7;

// The aside's markup: grey, and oblique in the languages whose letters slant; kana and kanji are not
// set oblique, so Chinese and Japanese asides stand upright.
inline zv::Value AsideStyle() {
    const zv::Value locale = zv::global[g_VAR_locale];
    if (locale == kLocaleChinese || locale == kLocaleJapanese) return "[c_gray]"_k;
    return "[slant][c_gray]"_k;
}

}  // namespace manager
