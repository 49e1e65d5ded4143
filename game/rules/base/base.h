// The merge rules' base: the handlers of CirclesBehavior (the parent of every piece, item and passive
// item), the shadow manager, and what the scripts of this folder share.
#pragma once

#include "content_ids/game.h"
#include "game/rules/base/base_functions.h"
#include "game/support/script_toolkit.h"

class CCode;
class CInstance;
struct RValue;

namespace rules {
// The seven codex pages.
bool IsCodexPage(const zv::Value& room);
// Raises the all-time statistic key by 1 (1 when new).
void CountAllTime(const zv::Value& key);
// The move effect of a deck edit or a purchase, at self.
void MoveEffect();
// The price, gold when affordable, light red otherwise, centred on (lx, ly).
void DrawPriceLabel(const zv::Value& price, const zv::Value& lx, const zv::Value& ly);
}  // namespace rules

#define ZV_RULES_BASE_HANDLER(name) void name(CInstance* self, CInstance* other, CCode* code, RValue* result);
ZV_GAME_RULES_BASE_HANDLERS(ZV_RULES_BASE_HANDLER)
#undef ZV_RULES_BASE_HANDLER

RValue* zvl_GlobalScript_ScoreText(CInstance* self, CInstance* other, RValue* result, int argc,
                                   RValue** args);
RValue* zvl_GlobalScript_ScoreTextGold(CInstance* self, CInstance* other, RValue* result, int argc,
                                       RValue** args);
RValue* zvl_GlobalScript_ScoreTextHeart(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args);
RValue* zvl_GlobalScript_ScoreTextDeleter(CInstance* self, CInstance* other, RValue* result, int argc,
                                          RValue** args);
