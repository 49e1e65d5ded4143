// The four volume buttons: held over, each moves its volume a small step every frame and applies it
// to its audio group at once. They replace the template's hover and click (so no click sound) and
// vanish while their volume stands at the end they move towards.
#include "game/settings/settings.h"

using namespace zv;

namespace {

constexpr int32_t kPad = 0;
// No sprite: the runner takes -1 for none.
constexpr int32_t kNoSprite = -1;
constexpr int32_t kSoundGroup = 1;
constexpr int32_t kMusicGroup = 2;
constexpr double kStep = 0.002;

struct Volume {
    const CompiledNameEntry* global;
    int32_t group;
    bool increase;
};
constexpr Volume kDecreaseMusic{&g_VAR_musicvol, kMusicGroup, false};
constexpr Volume kIncreaseMusic{&g_VAR_musicvol, kMusicGroup, true};
constexpr Volume kDecreaseSound{&g_VAR_soundvol, kSoundGroup, false};
constexpr Volume kIncreaseSound{&g_VAR_soundvol, kSoundGroup, true};

// There is room to move: above 0 for a decrease, below 1 for an increase.
bool CanMove(const Volume& v) {
    return v.increase ? global[*v.global] < 1 : global[*v.global] > 0;
}

void PreCreate() {
    Line(1);
    Call(f_event_inherited);
    Line(2);  // an empty key: no label
    self[g_VAR_desc] = ""_k;
}

void HoverAndHold() {
    Line(1);  // the gamepad cursor while the gamepad is in use, else the mouse
    const Value active = global[g_VAR_controlleractive];
    const bool pad = !active.IsUndefined() && active == true;
    const Value cursor = AssetRef(REFTYPE_OBJECT, game::CursorController);
    Line(2);
    const bool hovered =
        pad ? static_cast<bool>(
                  Call(f_position_meeting, Of(cursor)[g_VAR__x], Of(cursor)[g_VAR__y], self.id()))
            : static_cast<bool>(Call(f_position_meeting, builtin.mouse_x(), builtin.mouse_y(), self.id()));
    if (!hovered) {
        Line(3);
        self.image_alpha() = 0.7;
        self.image_xscale() = 1.0;
        self.image_yscale() = 1.0;
        return;
    }
    Line(4);
    self.image_alpha() = 1.0;
    self.image_xscale() = 1.1;
    self.image_yscale() = 1.1;
    Line(5);  // held, not pressed: one step every frame
    if (pad) {
        if (Call(f_gamepad_button_check, kPad, gp_face1)) Call(f_event_user, 0);
    } else if (Call(f_mouse_check_button, mb_left)) {
        Call(f_event_user, 0);
    }
}

void MoveVolume(const Volume& v) {
    Line(1);  // a held button is drawn larger than a hovered one
    self.image_xscale() = 1.2;
    self.image_yscale() = 1.2;
    self.image_alpha() = 1;
    Line(2);  // no clamping: the step is added as it is
    if (!CanMove(v)) return;
    if (v.increase)
        global[*v.global] += kStep;
    else
        global[*v.global] -= kStep;
    Line(3);
    Call(f_audio_group_set_gain, v.group, global[*v.global], 0);
}

void ShowOrHide(const Volume& v, int32_t sprite) {
    Line(1);
    if (CanMove(v)) {
        Call(f_event_inherited);
        self.sprite_index() = AssetRef(REFTYPE_SPRITE, sprite);
    } else {
        self.sprite_index() = kNoSprite;
    }
    Line(2);
    self.image_index() = 0;
}

}  // namespace

#define ZV_SETTINGS_VOLUME_BUTTON(object, volume, sprite)                                            \
    void zvl_Object_##object##_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                    \
        PreCreate();                                                                                 \
    }                                                                                                \
    void zvl_Object_##object##_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {      \
        Script script(__func__, inSelf, inOther);                                                    \
        HoverAndHold();                                                                              \
    }                                                                                                \
    void zvl_Object_##object##_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {    \
        Script script(__func__, inSelf, inOther);                                                    \
        MoveVolume(volume);                                                                          \
    }                                                                                                \
    void zvl_Object_##object##_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {     \
        Script script(__func__, inSelf, inOther);                                                    \
        ShowOrHide(volume, sprite);                                                                  \
    }

ZV_SETTINGS_VOLUME_BUTTON(B_DecreaseMusic, kDecreaseMusic, game::spr_arrow_left)
ZV_SETTINGS_VOLUME_BUTTON(B_IncreaseMusic, kIncreaseMusic, game::spr_arrow_right)
ZV_SETTINGS_VOLUME_BUTTON(B_DecreaseSound, kDecreaseSound, game::spr_arrow_left)
ZV_SETTINGS_VOLUME_BUTTON(B_IncreaseSound, kIncreaseSound, game::spr_arrow_right)
