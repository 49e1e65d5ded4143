// The runs code's script-file initialisers and BossManager's event handlers, for the function table.
#pragma once

#include "game/game_scripts.h"

ZV_DECLARE_SCRIPT(zvl_GlobalScript_Wave)
ZV_DECLARE_SCRIPT(zvl_GlobalScript_CreateGame)
ZV_DECLARE_SCRIPT(zvl_GlobalScript_StartChallenge)
ZV_DECLARE_SCRIPT(zvl_GlobalScript_StorageGenerate)
ZV_DECLARE_SCRIPT(zvl_GlobalScript_WallManagement)

void zvl_Object_BossManager_Create_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_BossManager_Other_4(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_BossManager_Step_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_BossManager_Alarm_1(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_BossManager_Alarm_2(CInstance* self, CInstance* other, CCode* code, RValue* result);
