// ShowControllerInput: the image of a gamepad control (or its keyboard-and-mouse stand-in) for a
// prompt style, as the image or as a text-library tag that draws it in line.
#include <cstring>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/manager/platform_calls.h"
#include "game/support/controller_state.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "textlib/support/library_script.h"

using namespace zv;

namespace {

constexpr int32_t kStyles = 4;

struct Prompt {
    ConstantText input;
    int32_t image[kStyles];  // style 0 keyboard and mouse, 1 Xbox-style, 2 PlayStation-style, 3 handheld
};

// Style 0 borrows style 1's right trigger; style 3 shares style 1's face buttons; every gamepad
// style shows its own face2 for "lock".
constexpr Prompt kPrompts[] = {
    {"face1"_kt, {game::PromptKeysFace1, game::PromptXboxFace1, game::PromptPadFace1, game::PromptXboxFace1}},
    {"face2"_kt, {game::PromptKeysFace2, game::PromptXboxFace2, game::PromptPadFace2, game::PromptXboxFace2}},
    {"face3"_kt, {game::PromptKeysFace3, game::PromptXboxFace3, game::PromptPadFace3, game::PromptXboxFace3}},
    {"face4"_kt, {game::PromptKeysFace4, game::PromptXboxFace4, game::PromptPadFace4, game::PromptXboxFace4}},
    {"leftbump"_kt,
     {game::PromptKeysLeftBump, game::PromptXboxLeftBump, game::PromptPadLeftBump, game::PromptDeckLeftBump}},
    {"rightbump"_kt,
     {game::PromptKeysRightBump, game::PromptXboxRightBump, game::PromptPadRightBump,
      game::PromptDeckRightBump}},
    {"lefttrig"_kt,
     {game::PromptKeysLeftTrig, game::PromptXboxLeftTrig, game::PromptPadLeftTrig, game::PromptDeckLeftTrig}},
    {"righttrig"_kt,
     {game::PromptXboxRightTrig, game::PromptXboxRightTrig, game::PromptPadRightTrig,
      game::PromptDeckRightTrig}},
    {"lock"_kt, {game::PromptKeysLock, game::PromptXboxFace2, game::PromptPadFace2, game::PromptXboxFace2}},
};

}  // namespace

RValue* zvl_Script_ShowControllerInput(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                       RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 3);
    Value style = Value::Copy(arguments[0]);
    const Value input = Value::Copy(arguments[1]);
    const Value asMarkup = Value::Copy(arguments[2]);
    Line(1);  // if (global.controlleractive == false && !steam_utils_is_steam_running_on_steam_deck()) style
              // = 0;
    if (!Game_ControllerActive() &&
        !manager::PlatformCall("steam_utils_is_steam_running_on_steam_deck", false))
        style = 0;
    Line(2);  // the image of (style, input); none outside the table
    Value image = noone;
    bool found = false;
    for (int32_t s = 0; s < kStyles; ++s) {
        if (style != s) continue;
        for (const Prompt& prompt : kPrompts)
            if (input == prompt.input.value()) {
                image = AssetRef(REFTYPE_SPRITE, prompt.image[s]);
                found = true;
            }
    }
    Line(3);  // if (as_markup == false) return image;
    if (asMarkup == false) return Return(result, image);
    Line(4);  // return "[" + sprite_get_name(image) + "]";
    if (!found) return Return(result, ""_k);
    return Return(result, "["_k + Call(f_sprite_get_name, image) + "]"_k);
}

RValue* zvl_GlobalScript_ShowControllerInput(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                             RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    textlib::BindGlobals({{"ShowControllerInput", zvl_Script_ShowControllerInput}});
    return Return(result, Value());
}

// The neighbouring script file binds Survived, which only assets of the data file name.
RValue* zvl_Script_Survived(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    return Return(result, Value());
}

RValue* zvl_GlobalScript_Sequence3_Events121(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                             RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    textlib::BindGlobals({{"Survived", zvl_Script_Survived}});
    return Return(result, Value());
}
