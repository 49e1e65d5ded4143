// The floating numbers of a gain or a loss, each with a popup sound chosen by the size of the number.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/base/base.h"
#include "game/support/script_toolkit.h"
#include "textlib/support/script_file.h"

using namespace zv;

namespace {
// No popup starts above this room height.
constexpr double kTopmostPopup = 90;

// The popup of value at the caller (none when skipZero and value is 0), then its sound.
RValue* ShowPopup(RValue* result, int argc, RValue** args, int32_t popup, bool skipZero) {
    ScriptArguments arguments(argc, args, 1);
    const Value value = Value::Copy(arguments[0]);
    Line(1);  // if (value != 0) {  (ScoreText only)
    if (!skipZero || value != 0) {
        Line(2);  // var py = max(y, 90);
        Value py = self.y() < kTopmostPopup ? Value(kTopmostPopup) : Value(self.y());
        Line(3);  // var made = instance_create_layer(x, py, "Instances", popup);
        Value made = Call(f_instance_create_layer, self.x(), py, "Instances"_k, popup);
        Line(4);  // made.scoreval = value;
        Of(made)[g_VAR_scoreval] = value;
    }
    Line(5);  // var sound = value < 10 ? snd_popup_low : (value < 50 ? snd_popup_mid : snd_popup_high);
    Value sound =
        value < 10 ? game::snd_popup_low : (value < 50 ? game::snd_popup_mid : game::snd_popup_high);
    Line(6);  // audio_play_sound(sound, 0, false, 1, undefined, random_range(0.9, 1.1));
    Value pitch = Call(f_random_range, 0.9, 1.1);
    Call(f_audio_play_sound, sound, 0, false, 1, Value(), pitch);
    return Return(result, Value());
}
}  // namespace

RValue* zvl_Script_ScoreText(CInstance* inSelf, CInstance* inOther, RValue* result, int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    return ShowPopup(result, argc, args, game::ScoreTextDraw, true);
}

RValue* zvl_Script_ScoreTextGold(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                 RValue** args) {
    Script script(__func__, inSelf, inOther);
    return ShowPopup(result, argc, args, game::GoldTextDraw, false);
}

RValue* zvl_Script_ScoreTextHeart(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                  RValue** args) {
    Script script(__func__, inSelf, inOther);
    return ShowPopup(result, argc, args, game::HeartTextDraw, false);
}

RValue* zvl_Script_ScoreTextDeleter(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                    RValue** args) {
    Script script(__func__, inSelf, inOther);
    return ShowPopup(result, argc, args, game::DeleterTextDraw, false);
}

ZV_TEXTLIB_FILE_INITIALISER(ScoreText, ZV_TEXTLIB_BINDING(ScoreText))
ZV_TEXTLIB_FILE_INITIALISER(ScoreTextGold, ZV_TEXTLIB_BINDING(ScoreTextGold))
ZV_TEXTLIB_FILE_INITIALISER(ScoreTextHeart, ZV_TEXTLIB_BINDING(ScoreTextHeart))
ZV_TEXTLIB_FILE_INITIALISER(ScoreTextDeleter, ZV_TEXTLIB_BINDING(ScoreTextDeleter))
