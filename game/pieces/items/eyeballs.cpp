// The eyeballs: shortly after arriving in the arena room they become a random piece, the eyeball
// one of the deck's, the golden one any unlocked piece; a rejected draw is tried again two frames on.
#include "game/pieces/items/items.h"

using namespace families;
using namespace zv;

namespace {
constexpr double kRetryFrames = 2;
constexpr double kDropSpread = 200;

// A struct marking a copy as made by the game, not dropped from the deck.
Value Invoked() {
    Value made = Value::Struct();
    made[g_VAR_invoked] = true;
    return made;
}

// Where Triangle20's extra copy starts: above the room, over the arena.
Value DropX() {
    const Value arena = Of(Call(f_instance_find, game::ArenaParent, 0)).x();
    return Call(f_random_range, arena - kDropSpread, arena + kDropSpread);
}

// Steps 8 and 9 of an attempt whose draw passed its tests: the copy made, the eyeball gone.
void BecomeTheDraw(int32_t first) {
    Line(first);  // if (instance_exists(Triangle30)) array_push(global.deck, _objrandom);
    if (Owned(game::Triangle30)) Call(f_array_push, global[g_VAR_deck], self[g_VAR__objrandom]);
    Line(first + 1);  // if (object_is_ancestor(_objrandom, OtherObjects)) {
    if (static_cast<bool>(Call(f_object_is_ancestor, self[g_VAR__objrandom], game::OtherObjects))) {
        Line(first + 2);  // instance_create_layer(x, y, "Instances", _objrandom, {invoked: true});
        Call(f_instance_create_layer, self.x(), self.y(), "Instances"_k, self[g_VAR__objrandom], Invoked());
        Line(first + 3);  // if (instance_exists(Triangle20)) instance_create_layer(drop x, random_range(-400,
                          // -200), "Instances", _objrandom, {invoked: true});
        if (Owned(game::Triangle20))
            Call(f_instance_create_layer, DropX(), Call(f_random_range, -400, -200), "Instances"_k,
                 self[g_VAR__objrandom], Invoked());
        Line(first + 4);  // instance_destroy(self);
        Call(f_instance_destroy, self.id());
    } else {
        Line(first + 5);  // if (instance_exists(Triangle20)) instance_create_layer(drop x, random_range(-400,
                          // -200), "Instances", _objrandom);
        if (Owned(game::Triangle20))
            Call(f_instance_create_layer, DropX(), Call(f_random_range, -400, -200), "Instances"_k,
                 self[g_VAR__objrandom]);
        Line(first + 6);  // instance_change(_objrandom, true);
        Call(f_instance_change, self[g_VAR__objrandom], true);
    }
}

// The length of a source, 0 when it holds no array.
Value LengthOf(const Value& source) {
    return static_cast<bool>(Call(f_is_array, source)) ? Call(f_array_length, source) : Value(0);
}
}  // namespace

void zvl_Object_Eyeball_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.ommetaphobia) sprite_index = spr_EyeballClosed;
    if (static_cast<bool>(global[g_VAR_ommetaphobia])) self.sprite_index() = game::spr_EyeballClosed;
    Line(2);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(3);  // if (room == Arena) alarm_set(4, game_get_speed(0) * 0.5);
    if (Room() == game::Arena) Call(f_alarm_set, 4, Call(f_game_get_speed, 0) * 0.5);
}

void zvl_Object_Eyeball_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (global.ommetaphobia) sprite_index = spr_EyeballClosed;
    if (static_cast<bool>(global[g_VAR_ommetaphobia])) self.sprite_index() = game::spr_EyeballClosed;
}

void zvl_Object_Eyeball_Alarm_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Arena) {
    if (Room() == game::Arena) {
        Line(2);  // _length = is_array(global.deck) ? array_length(global.deck) : 0;
        self[g_VAR__length] = LengthOf(global[g_VAR_deck]);
        Line(3);  // if (_length > 0) {
        if (self[g_VAR__length] > 0) {
            Line(4);  // _objrandom = global.deck[irandom_range(0, _length - 1)];
            self[g_VAR__objrandom] =
                Value(global[g_VAR_deck])[Call(f_irandom_range, 0, self[g_VAR__length] - 1).Int()];
            Line(5);  // if (!object_is_ancestor(_objrandom, PassiveParent) && _objrandom != Eyeball &&
                      // _objrandom != LuckMedal)
            if (!static_cast<bool>(Call(f_object_is_ancestor, self[g_VAR__objrandom], game::PassiveParent)) &&
                self[g_VAR__objrandom] != ObjectRef(game::Eyeball) &&
                self[g_VAR__objrandom] != ObjectRef(game::LuckMedal))
                BecomeTheDraw(6);
        }
    }
    Line(13);  // alarm_set(4, 2);
    Call(f_alarm_set, 4, kRetryFrames);
}

void zvl_Object_GoldenEyeball_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena) alarm_set(4, game_get_speed(0) * 1);
    if (Room() == game::Arena) Call(f_alarm_set, 4, Call(f_game_get_speed, 0) * 1);
}

void zvl_Object_GoldenEyeball_Alarm_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Arena) {
    if (Room() == game::Arena) {
        Line(2);  // _allobjects = array_unique(global.UnlockListItems);
        self[g_VAR__allobjects] = Call(f_array_unique, global[g_VAR_UnlockListItems]);
        Line(3);  // _length = is_array(_allobjects) ? array_length(_allobjects) : 0;
        self[g_VAR__length] = LengthOf(self[g_VAR__allobjects]);
        Line(4);  // if (_length > 0) {
        if (self[g_VAR__length] > 0) {
            Line(5);  // _objrandom = _allobjects[irandom_range(0, _length - 1)];
            self[g_VAR__objrandom] =
                Value(self[g_VAR__allobjects])[Call(f_irandom_range, 0, self[g_VAR__length] - 1).Int()];
            Line(6);  // if (!is_undefined(_objrandom) && object_get_parent(_objrandom) != PassiveParent
                      //     && _objrandom != GoldenEyeball && object_get_parent(_objrandom) != Medals)
            if (!static_cast<bool>(Call(f_is_undefined, self[g_VAR__objrandom])) &&
                Call(f_object_get_parent, self[g_VAR__objrandom]) != ObjectRef(game::PassiveParent) &&
                self[g_VAR__objrandom] != ObjectRef(game::GoldenEyeball) &&
                Call(f_object_get_parent, self[g_VAR__objrandom]) != ObjectRef(game::Medals))
                BecomeTheDraw(7);
        }
    }
    Line(14);  // alarm_set(4, 2);
    Call(f_alarm_set, 4, kRetryFrames);
}
