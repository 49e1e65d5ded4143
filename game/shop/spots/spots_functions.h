// The compiled functions of the shop's spots, buttons and deck, in code-index order, and their declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_SHOP_SPOTS_SCRIPTS(X) \
    /* the scripts end here */

#define ZV_GAME_SHOP_SPOTS_HANDLERS(X)             \
    X(zvl_Object_B_Freeze_PreCreate_0)             \
    X(zvl_Object_B_Freeze_Step_0)                  \
    X(zvl_Object_B_Freeze_KeyPress_76)             \
    X(zvl_Object_B_Freeze_Other_10)                \
    X(zvl_Object_B_Freeze_Other_4)                 \
    X(zvl_Object_B_Freeze_Other_5)                 \
    X(zvl_Object_B_Freeze_Draw_64)                 \
    X(zvl_Object_InventorySpawner_Create_0)        \
    X(zvl_Object_InventorySpawner_Draw_64)         \
    X(zvl_Object_ObjectSpawner_Other_4)            \
    X(zvl_Object_ObjectSpawner_Other_5)            \
    X(zvl_Object_ItemSpot_PreCreate_0)             \
    X(zvl_Object_ItemSpot_Create_0)                \
    X(zvl_Object_ItemSpot_Other_10)                \
    X(zvl_Object_ObjectSpot_PreCreate_0)           \
    X(zvl_Object_UI_Buy_Draw_64)                   \
    X(zvl_Object_UI_Sell_Draw_64)                  \
    X(zvl_Object_UI_ShopPassive_Draw_64)           \
    X(zvl_Object_UI_Cost_Draw_64)                  \
    X(zvl_Object_UI_DeckCreationCommon_Draw_64)    \
    X(zvl_Object_UI_DeckCreationRare_Draw_64)      \
    X(zvl_Object_B_QuitShop_PreCreate_0)           \
    X(zvl_Object_B_QuitShop_Create_0)              \
    X(zvl_Object_B_QuitShop_Step_0)                \
    X(zvl_Object_B_QuitShop_KeyPress_32)           \
    X(zvl_Object_B_QuitShop_Other_10)              \
    X(zvl_Object_B_QuitShop_Draw_64)               \
    X(zvl_Object_B_ReadyLastFight_PreCreate_0)     \
    X(zvl_Object_B_ReadyLastFight_Other_10)        \
    X(zvl_Object_B_Inventory_PreCreate_0)          \
    X(zvl_Object_B_Inventory_Create_0)             \
    X(zvl_Object_B_Inventory_Other_10)             \
    X(zvl_Object_B_Inventory_Draw_0)               \
    X(zvl_Object_B_Inventory_Draw_64)              \
    X(zvl_Object_PersonalizedDeckSpawner_Create_0) \
    X(zvl_Object_B_Reroll_PreCreate_0)             \
    X(zvl_Object_B_Reroll_Step_0)                  \
    X(zvl_Object_B_Reroll_Other_10)                \
    X(zvl_Object_B_Reroll_KeyPress_82)             \
    X(zvl_Object_B_Reroll_Draw_64)                 \
    X(zvl_Object_B_RerollPassive_PreCreate_0)      \
    X(zvl_Object_B_RerollPassive_Create_0)         \
    X(zvl_Object_B_RerollPassive_Step_0)           \
    X(zvl_Object_B_RerollPassive_Other_10)         \
    X(zvl_Object_B_RerollPassive_KeyPress_82)      \
    X(zvl_Object_B_RerollPassive_Draw_64)          \
    /* the list ends here */

#define ZV_GAME_SHOP_SPOTS_FUNCTIONS(X) ZV_GAME_SHOP_SPOTS_SCRIPTS(X) ZV_GAME_SHOP_SPOTS_HANDLERS(X)

#define ZV_GAME_SHOP_SPOTS_SCRIPT_DECLARE(name) RValue* name(CInstance*, CInstance*, RValue*, int, RValue**);
ZV_GAME_SHOP_SPOTS_SCRIPTS(ZV_GAME_SHOP_SPOTS_SCRIPT_DECLARE)
#undef ZV_GAME_SHOP_SPOTS_SCRIPT_DECLARE
#define ZV_GAME_SHOP_SPOTS_HANDLER_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_SHOP_SPOTS_HANDLERS(ZV_GAME_SHOP_SPOTS_HANDLER_DECLARE)
#undef ZV_GAME_SHOP_SPOTS_HANDLER_DECLARE
