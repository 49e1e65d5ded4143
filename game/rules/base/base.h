// The merge rules' base: the handlers of CirclesBehavior (the parent of every piece, item and passive
// item), the shadow manager, and what the scripts of this folder share.
#pragma once

#include "content_ids/game.h"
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
#define ZV_RULES_BASE_HANDLERS(X)                           \
    X(zvl_Object_CirclesBehavior_PreCreate_0)               \
    X(zvl_Object_CirclesBehavior_Create_0)                  \
    X(zvl_Object_CirclesBehavior_Destroy_0)                 \
    X(zvl_Object_CirclesBehavior_Step_0)                    \
    X(zvl_Object_CirclesBehavior_Other_5)                   \
    X(zvl_Object_CirclesBehavior_Other_4)                   \
    X(zvl_Object_CirclesBehavior_Collision_CirclesBehavior) \
    X(zvl_Object_CirclesBehavior_Collision_Donut)           \
    X(zvl_Object_CirclesBehavior_Collision_DeathLine)       \
    X(zvl_Object_CirclesBehavior_Mouse_4)                   \
    X(zvl_Object_CirclesBehavior_Draw_0)                    \
    X(zvl_Object_CirclesBehavior_Draw_64)                   \
    X(zvl_Object_ShadowManager_Draw_0)
ZV_RULES_BASE_HANDLERS(ZV_RULES_BASE_HANDLER)
#undef ZV_RULES_BASE_HANDLER

RValue* zvl_GlobalScript_ScoreText(CInstance* self, CInstance* other, RValue* result, int argc,
                                   RValue** args);
RValue* zvl_GlobalScript_ScoreTextGold(CInstance* self, CInstance* other, RValue* result, int argc,
                                       RValue** args);
RValue* zvl_GlobalScript_ScoreTextHeart(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args);
RValue* zvl_GlobalScript_ScoreTextDeleter(CInstance* self, CInstance* other, RValue* result, int argc,
                                          RValue** args);
