// AudioManager: the background music follows the rooms and the final round, with 2-second fades,
// and every track whose gain has reached 0 is stopped.
#include "game/hud/screens/screens.h"

using namespace zv;
using namespace screens;

namespace {

constexpr int32_t kPriority = 1000;
constexpr int32_t kFade = 2000;
constexpr double kRoundLoopStart = 2.4;

bool Playing(int32_t track) {
    return static_cast<bool>(Call(f_audio_is_playing, track));
}

void Start(int32_t track) {
    Call(f_audio_play_sound, track, kPriority, true);
}

void FadeOut(int32_t track) {
    Call(f_audio_sound_gain, track, 0, kFade);
}

// From a whisper up to full gain over the fade's time.
void FadeIn(int32_t track) {
    Call(f_audio_sound_gain, track, 0.01, 0);
    Call(f_audio_sound_gain, track, 1, kFade);
}

void StartRoundMusic() {
    Start(game::mus_round);
    Call(f_audio_sound_gain, game::mus_round, 1, 0);
    Call(f_audio_sound_loop_start, game::mus_round, kRoundLoopStart);
}

}  // namespace

void zvl_Object_AudioManager_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Home)
    if (RoomIs({game::Home})) {
        Line(2);  // if (!audio_is_playing(mus_menu)) audio_play_sound(mus_menu, 1000, true);
        if (!Playing(game::mus_menu)) Start(game::mus_menu);
        // A fade-out left from the arena would stop the menu music on the next step.
        Line(3);  // audio_sound_gain(mus_menu, 1, 0);
        Call(f_audio_sound_gain, game::mus_menu, 1, 0);
    }
    Line(4);  // if (room == Arena) alarm[0] = 1;
    if (RoomIs({game::Arena})) self.alarm[0] = 1;
    Line(5);  // if (room == Recap)
    if (RoomIs({game::Recap})) {
        // A second instance would double the music.
        Line(6);  // if (!audio_is_playing(mus_menu)) audio_play_sound(mus_menu, 1000, true);
        if (!Playing(game::mus_menu)) Start(game::mus_menu);
        Line(7);  // audio_sound_gain(mus_menu, 0.01, 0); audio_sound_gain(mus_menu, 1, 2000);
        FadeIn(game::mus_menu);
        Line(8);  // if (audio_is_playing(mus_final)) audio_sound_gain(mus_final, 0, 2000);
        if (Playing(game::mus_final)) FadeOut(game::mus_final);
        Line(9);  // if (audio_is_playing(mus_round)) audio_sound_gain(mus_round, 0, 2000);
        if (Playing(game::mus_round)) FadeOut(game::mus_round);
    }
}

void zvl_Object_AudioManager_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // audio_sound_gain(mus_menu, 0, 2000);
    FadeOut(game::mus_menu);
    Line(2);  // if (global.scoreobjectiveid != 13 && !audio_is_playing(mus_round))
    if (global[g_VAR_scoreobjectiveid] != kFinalRound && !Playing(game::mus_round)) {
        Line(3);
        StartRoundMusic();
        Line(4);  // if (audio_is_playing(mus_final)) audio_sound_gain(mus_final, 0, 2000);
        if (Playing(game::mus_final)) FadeOut(game::mus_final);
    }
    Line(5);  // if (global.scoreobjectiveid == 13 && !audio_is_playing(mus_final))
    if (global[g_VAR_scoreobjectiveid] == kFinalRound && !Playing(game::mus_final)) {
        Line(6);  // audio_play_sound(mus_final, 1000, true);
        Start(game::mus_final);
        Line(7);
        FadeIn(game::mus_final);
        Line(8);  // audio_sound_gain(mus_round, 0, 2000);
        FadeOut(game::mus_round);
    }
}

void zvl_Object_AudioManager_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // silent tracks stop: round, menu, final
    for (int32_t track : {game::mus_round, game::mus_menu, game::mus_final})
        if (Call(f_audio_sound_get_gain, track) <= 0) Call(f_audio_stop_sound, track);
    Line(2);  // if (room == Arena && audio_sound_get_gain(mus_round) <= 0 && !audio_is_playing(mus_final))
    if (RoomIs({game::Arena}) && Call(f_audio_sound_get_gain, game::mus_round) <= 0 &&
        !Playing(game::mus_final)) {
        Line(3);
        StartRoundMusic();
    }
}
