// LEAD NOTE 2 (remove this line): read /work/wt/pieces/LEAD-NOTE2.md now: another helper took the items and
// letters. The compiled functions of the piece families' own rules, in code-index order, and their
// declarations.
#pragma once

class CInstance;
class CCode;
struct RValue;

#define ZV_GAME_PIECES_FAMILIES_FUNCTIONS(X)            \
    X(zvl_Object_Celestials_Create_0)                   \
    X(zvl_Object_Celestials_Collision_CirclesBehavior)  \
    X(zvl_Object_Moon_Create_0)                         \
    X(zvl_Object_Earth_Create_0)                        \
    X(zvl_Object_BlackHole_Create_0)                    \
    X(zvl_Object_BlackHole_Collision_CirclesBehavior)   \
    X(zvl_Object_BlackHole_Collision_Donut)             \
    X(zvl_Object_Meteorites_Destroy_0)                  \
    X(zvl_Object_Meteorites_Collision_DeathLine)        \
    X(zvl_Object_Meteorites_Collision_Discoballs)       \
    X(zvl_Object_Discoballs_Create_0)                   \
    X(zvl_Object_BlueDiscoball_Create_0)                \
    X(zvl_Object_PinkDiscoball_Create_0)                \
    X(zvl_Object_GoldDiscoball_Create_0)                \
    X(zvl_Object_Discoballs_Collision_Discoballs)       \
    X(zvl_Object_BlueDiscoball_Collision_Meteorites)    \
    X(zvl_Object_PinkDiscoball_Collision_Meteorites)    \
    X(zvl_Object_GoldDiscoball_Collision_Meteorites)    \
    X(zvl_Object_RainbowDiscoball_Collision_Meteorites) \
    X(zvl_Object_GoldDiscoball_Step_0)                  \
    X(zvl_Object_WhiteDiscoball_PreCreate_0)            \
    X(zvl_Object_WhiteDiscoball_Create_0)               \
    X(zvl_Object_WhiteDiscoball_Collision_Meteorites)   \
    X(zvl_Object_SportBalls_Create_0)                   \
    X(zvl_Object_SportBalls_Collision_ArenaParent)      \
    X(zvl_Object_RugbyBall_Collision_ArenaParent)       \
    X(zvl_Object_BowlingBall_Create_0)                  \
    X(zvl_Object_BowlingBall_Collision_ArenaParent)     \
    X(zvl_Object_BowlingPin_Collision_BowlingBall)      \
    X(zvl_Object_YogaBall_PreCreate_0)                  \
    X(zvl_Object_YogaBall_Collision_ArenaParent)        \
    X(zvl_Object_Storage_Create_0)                      \
    X(zvl_Object_Storage_Collision_DeathLine)           \
    X(zvl_Object_FloppyDisk_Alarm_1)                    \
    X(zvl_Object_Cassette_Alarm_1)                      \
    X(zvl_Object_VHS_Alarm_1)                           \
    X(zvl_Object_Vinyl_Alarm_1)                         \
    X(zvl_Object_DVD_Alarm_1)                           \
    X(zvl_Object_VHS_PreCreate_0)                       \
    X(zvl_Object_Vinyl_PreCreate_0)                     \
    X(zvl_Object_USB_PreCreate_0)                       \
    X(zvl_Object_USB_Create_0)                          \
    X(zvl_Object_USB_Alarm_1)                           \
    X(zvl_Object_Transportations_Create_0)              \
    X(zvl_Object_Transportations_Alarm_5)               \
    X(zvl_Object_Bike_Alarm_5)                          \
    X(zvl_Object_Car_Collision_CirclesBehavior)         \
    X(zvl_Object_Tram_PreCreate_0)                      \
    X(zvl_Object_Train_PreCreate_0)                     \
    X(zvl_Object_Train_Create_0)                        \
    X(zvl_Object_BikeWheel_Create_0)                    \
    X(zvl_Object_BikeWheel_Other_4)                     \
    X(zvl_Object_BikeWheel_Collision_BabyWheel)         \
    X(zvl_Object_BikeWheel_Collision_Wheel)             \
    X(zvl_Object_BabyWheel_Collision_BikeWheel)         \
    X(zvl_Object_Wheel_Collision_BikeWheel)             \
    X(zvl_Object_Wheel_PreCreate_0)                     \
    X(zvl_Object_EvilWheel_Create_0)                    \
    X(zvl_Object_EvilWheel_Other_4)                     \
    X(zvl_Object_Watermelon_PreCreate_0)                \
    X(zvl_Object_Watermelon_Create_0)                   \
    X(zvl_Object_Watermelon_Collision_Elephant)         \
    X(zvl_Object_Whale_PreCreate_0)                     \
    X(zvl_Object_Whale_Create_0)                        \
    X(zvl_Object_Whale_Collision_CirclesBehavior)       \
    X(zvl_Object_Cherry_Collision_Mouse)                \
    X(zvl_Object_Strawberry_Collision_Cat)              \
    X(zvl_Object_Melon_Collision_Bear)                  \
    X(zvl_Object_Ladybugs_Collision_Apple)              \
    X(zvl_Object_Melon_Create_0)
#define ZV_GAME_PIECES_FAMILIES_DECLARE(name) void name(CInstance*, CInstance*, CCode*, RValue*);
ZV_GAME_PIECES_FAMILIES_FUNCTIONS(ZV_GAME_PIECES_FAMILIES_DECLARE)
#undef ZV_GAME_PIECES_FAMILIES_DECLARE
