// The test game: two rooms. In the first, a counter (a child of obj_base) counts its steps, makes a
// short-lived spark every few steps (each counted back when it is destroyed), and after a number of
// steps saves a progress file in the save area and goes to the next room; the N key goes there at
// once. Space presses click and are counted, held steps too; the first gamepad's left stick moves
// the counter. In the second, a goal object finds the progress file, counts its own steps and sets
// off fireworks. Counter and goal draw filled rectangles, sparks and the goal draw the texture page's
// picture, the goal the gem sprite too. The first room also draws lines of library text, one of them
// revealed by a typist with a click per character (Enter skips it, L switches the language's fonts).
// The code run at game start sets global.title and the language and text size.
#pragma once

#include <cstdint>

#include "content_ids/testgame.h"
#include "runner/core/compiled/string_constant.h"
#include "runner/core/value/value.h"

class CCode;
class CInstance;

// Asset ids (fnt_label and fnt_title, snd_click and snd_chime for a Space press, obj_spark, ...)
// come from the header zvpack makes from content/.
namespace testgame {
// Steps of the counter before it goes to the next room.
constexpr int32_t kStepsInFirstRoom = 90;
// Every this many steps the counter makes a spark; a spark lives this many steps.
constexpr int32_t kSparkEvery = 10;
constexpr int32_t kSparkLife = 5;
constexpr zv::ConstantText kTitle = "Zorvant test game"_kt;
// The file the counter writes in the save area, and the size of the counter's and goal's rectangles.
constexpr zv::ConstantText kProgressFile = "progress.txt"_kt;
constexpr float kBoxWidth = 64.0f;
constexpr float kBoxHeight = 48.0f;
// The goal's room: the gem sprite under the goal's box, and a yellow firework every so many steps at
// a spot of its own, clear of the box and the picture.
constexpr float kGemBelow = 16.0f;
constexpr int32_t kFireworkEvery = 20;
constexpr float kFireworkX = 250.0f;
constexpr float kFireworkY = 190.0f;
constexpr int32_t kFireworkEffect = 3;          // ef_firework
constexpr int32_t kFireworkSize = 1;            // medium
constexpr uint32_t kFireworkColour = 0x00FFFF;  // c_yellow
// The first pad's left stick moves the counter this many pixels a step at full tilt, once it leans
// past the dead zone (the stick's axis codes).
constexpr double kPadSpeed = 4.0;
constexpr double kPadDeadZone = 0.2;
constexpr int32_t kGpAxisLh = 32785;
constexpr int32_t kGpAxisLv = 32786;
// Colours, 0xBBGGRR.
constexpr uint32_t kCounterColour = 0x2060E0;
constexpr uint32_t kGoalColour = 0x30C040;
// The library's text in the first room: named and hexadecimal colours, font tags, a paragraph
// wrapped to a width, its last line centred, and animated effects.
constexpr zv::ConstantText kLibraryColours =
    "[Font1_ref]Library text in [c_gold]gold[/c] and [#f9b4f6]pink[/c]"_kt;
constexpr zv::ConstantText kLibraryFonts = "[B_Medium]Bold[/] and [NB_Medium]book[/] faces"_kt;
constexpr zv::ConstantText kLibraryParagraph =
    "[Font2_ref]A wrapped paragraph keeps its words within its width.\n[pin_center]A centred line"_kt;
constexpr int32_t kLibraryWrapWidth = 200;
// A line along the top of the room with the animated effects the game's words use.
constexpr int32_t kLibraryEffectsY = 8;
constexpr zv::ConstantText kLibraryEffects =
    "[Font1_ref][rainbow]rainbow[/rainbow] [wobble]wobble[/wobble] [wave]wave[/wave] [shake]shake[/shake] "
    "[slant]slant[/slant]"_kt;
// The typist's line: revealed half a character per frame with a click (snd_click) per character, it waits at
// the pause until Enter unpauses and skips the rest; the game event before the pause counts itself
// in the instance's heard. L switches the language between English and Chinese: the working fonts
// (B among them) are copied again from that language's sources and every cached text is laid out
// again.
constexpr zv::ConstantText kTypistText = "[B]Hello[typist_hello][pause] [wave]world[/wave]"_kt;
constexpr zv::ConstantText kTypistEvent = "typist_hello"_kt;
constexpr double kTypistSpeed = 0.5;
constexpr int32_t kSkipKey = 0x0D;  // Enter
constexpr int32_t kLanguageKey = 'L';
// Languages by the translation table's column less one.
constexpr int32_t kEnglish = 0;
constexpr int32_t kChinese = 2;
// Along the room's right edge: a line in the MSDF font with a border and a drop shadow (colours
// 0xBBGGRR, offsets in pixels), and under it a line with the content's gem sprite in it.
constexpr int32_t kLibraryRightX = 236;
constexpr int32_t kLibraryMsdfY = 40;
constexpr int32_t kLibrarySpriteY = 90;
constexpr zv::ConstantText kLibrarySprite = "[Font1_ref]a [spr_gem] gem"_kt;
constexpr zv::ConstantText kLibraryMsdf = "[spr_msdf_sans]MSDF"_kt;
constexpr uint32_t kMsdfBorderColour = 0xFF8000;
constexpr int32_t kMsdfBorderThickness = 2;
constexpr uint32_t kMsdfShadowColour = 0x000000;
constexpr double kMsdfShadowAlpha = 0.8;
constexpr int32_t kMsdfShadowOffset = 2;
}  // namespace testgame

// Scripts.
RValue* zvl_GlobalScript_init_counters(CInstance* self, CInstance* other, RValue* result, int argc,
                                       RValue** args);
RValue* zvl_Script_save_progress(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* zvl_Script_language_fonts(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* zvl_Script_typist_heard(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// Event handlers.
void zvl_Object_obj_base_Create_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_counter_Create_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_counter_Step_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_counter_KeyPress_32(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_counter_KeyPress_78(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_counter_Draw_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_spark_Create_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_spark_Step_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_spark_Destroy_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_spark_Draw_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_goal_Create_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_goal_Step_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_goal_Draw_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_library_text_Draw_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_library_typist_Create_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_library_typist_Step_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
void zvl_Object_obj_library_typist_Draw_0(CInstance* self, CInstance* other, CCode* code, RValue* result);
