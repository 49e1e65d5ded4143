// The game's compiled scripts as every area calls them: one declaration a line. Each script is
// defined once, in the area that owns it, and listed in that area's function list.
#pragma once

#include "runner/core/code/code.h"

#define ZV_DECLARE_SCRIPT(name) \
    RValue* name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// One line a script, in any order.
/* the list starts here */
ZV_DECLARE_SCRIPT(zvl_Script_ObjectCombine)
ZV_DECLARE_SCRIPT(zvl_Script_BurstLooseLife)
ZV_DECLARE_SCRIPT(zvl_Script_CirclePurchase)
ZV_DECLARE_SCRIPT(zvl_Script_Generate)
ZV_DECLARE_SCRIPT(zvl_Script_GenerateMiddle)
ZV_DECLARE_SCRIPT(zvl_Script_Approach)
ZV_DECLARE_SCRIPT(zvl_Script_ScoreText)
ZV_DECLARE_SCRIPT(zvl_Script_ScoreTextGold)
ZV_DECLARE_SCRIPT(zvl_Script_ScoreTextHeart)
ZV_DECLARE_SCRIPT(zvl_Script_ScoreTextDeleter)
ZV_DECLARE_SCRIPT(zvl_Script_Wave)
ZV_DECLARE_SCRIPT(zvl_Script_CreateGame)
ZV_DECLARE_SCRIPT(zvl_Script_StartChallenge)
ZV_DECLARE_SCRIPT(zvl_Script_StorageGenerate)
ZV_DECLARE_SCRIPT(zvl_Script_WallManagement)
ZV_DECLARE_SCRIPT(zvl_Script_SaveGameStatus)
ZV_DECLARE_SCRIPT(zvl_Script_SavePlayerData)
ZV_DECLARE_SCRIPT(zvl_Script_LoadGameStatus)
ZV_DECLARE_SCRIPT(zvl_Script_Text)
ZV_DECLARE_SCRIPT(zvl_Script_TextDataGive)
ZV_DECLARE_SCRIPT(zvl_GlobalScript__effect_blend_script)
ZV_DECLARE_SCRIPT(zvl_Script__effect_blend)
ZV_DECLARE_SCRIPT(zvl_GlobalScript__effect_windblown_particles_script)
ZV_DECLARE_SCRIPT(zvl_Script__effect_windblown_particles)
ZV_DECLARE_SCRIPT(zvl_Script_SaveDeviceData)
ZV_DECLARE_SCRIPT(zvl_Script_LoadDeviceData)
ZV_DECLARE_SCRIPT(zvl_Script_LoadPlayerData)
ZV_DECLARE_SCRIPT(zvl_Script_ShowControllerInput)
ZV_DECLARE_SCRIPT(zvl_Script_PlacePassiveOffer)
