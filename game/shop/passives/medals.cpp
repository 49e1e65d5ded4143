// Medals are pieces under Medals: locked ones show dark outside the arena, LuckMedal leaves the deck
// when dropped and the legendary pool when pressed in the shop. Malus pieces share their set-up and
// announce their arrival in the arena with one sound at a time.
#include "game/shop/passives/passives.h"

using namespace zv;

namespace {
// The family set-up Medals and Malus share, after the parent's.
void FamilyPreCreate() {
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // firstwallhit = false; firstwallitem = ""; descLocked = ""; desc = "tr_medalunlocked";
    self[g_VAR_firstwallhit] = false;
    self[g_VAR_firstwallitem] = ""_k;
    self[g_VAR_descLocked] = ""_k;
    self[g_VAR_desc] = "tr_medalunlocked"_k;
}

void MedalPreCreate(const char* handler, CInstance* inSelf, CInstance* inOther, const Value& key) {
    Script script(handler, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // descLocked = key;
    self[g_VAR_descLocked] = key;
}

}  // namespace

void zvl_Object_Medals_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    FamilyPreCreate();
}

void zvl_Object_Medals_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (!array_contains(global.UnlockListMedals, object_index))
    if (!Call(f_array_contains, global[g_VAR_UnlockListMedals], Index(self.object_index()))) {
        Line(2);  // desc = "tr_medallocked";
        self[g_VAR_desc] = "tr_medallocked"_k;
        Line(3);  // if (room != Arena) { image_blend = c_black; image_alpha = 0.8; }
        if (Room() != game::Arena) {
            self.image_blend() = c_black;
            self.image_alpha() = 0.8;
        }
    }
    Line(4);  // if (array_contains(global.UnlockListMedals, object_index)) desc = "tr_medalunlocked";
    if (Call(f_array_contains, global[g_VAR_UnlockListMedals], Index(self.object_index())))
        self[g_VAR_desc] = "tr_medalunlocked"_k;
}

#define ZV_MEDAL_PRECREATE(medal, key)                                                              \
    void zvl_Object_##medal##_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        MedalPreCreate(__func__, inSelf, inOther, key);                                             \
    }
ZV_MEDAL_PRECREATE(TutoMedal, "tr_medaltuto"_k)
ZV_MEDAL_PRECREATE(CapitalismMedal, "tr_medalcapitalism"_k)
ZV_MEDAL_PRECREATE(EmptyMedal, "tr_medalempty"_k)
ZV_MEDAL_PRECREATE(CelebrationMedal, "tr_medalcelebration"_k)
ZV_MEDAL_PRECREATE(ComputerMedal, "tr_medalgift"_k)
ZV_MEDAL_PRECREATE(WhaleMedal, "tr_medaldeath"_k)
ZV_MEDAL_PRECREATE(ClaustrophobiaMedal, "tr_medalclaustrophobia"_k)
ZV_MEDAL_PRECREATE(InflationMedal, "tr_medalinflation"_k)
ZV_MEDAL_PRECREATE(StrikeMedal, "tr_medalstrike"_k)
ZV_MEDAL_PRECREATE(RealityMedal, "tr_medalreality"_k)
ZV_MEDAL_PRECREATE(HealthyMedal, "tr_medalhealthy"_k)
ZV_MEDAL_PRECREATE(CompletionMedal, "tr_medalcompletion"_k)
ZV_MEDAL_PRECREATE(GamingMedal, "tr_medalgaming"_k)
ZV_MEDAL_PRECREATE(ElephantMedal, "tr_medalelephant"_k)
#undef ZV_MEDAL_PRECREATE

void zvl_Object_LuckMedal_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // invoked = false;
    self[g_VAR_invoked] = false;
    Line(3);  // descLocked = "tr_medalluck";
    self[g_VAR_descLocked] = "tr_medalluck"_k;
}

void zvl_Object_LuckMedal_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena && !invoked)
    if (Room() == game::Arena && !self[g_VAR_invoked]) {
        Line(3);  // _index = array_get_index(global.deck, LuckMedal);
        self[g_VAR__index] = Call(f_array_get_index, global[g_VAR_deck], game::LuckMedal);
        Line(4);  // if (_index != -1) array_delete(global.deck, _index, 1);
        if (self[g_VAR__index] != -1) Call(f_array_delete, global[g_VAR_deck], self[g_VAR__index], 1);
    }
}

void zvl_Object_LuckMedal_Mouse_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Shop)
    if (Room() == game::Shop) {
        Line(2);  // _index = array_get_index(global.Circle_Legendary, LuckMedal);
        self[g_VAR__index] = Call(f_array_get_index, global[g_VAR_Circle_Legendary], game::LuckMedal);
        Line(3);  // if (_index != -1) array_delete(global.Circle_Legendary, _index, 1);
        if (self[g_VAR__index] != -1)
            Call(f_array_delete, global[g_VAR_Circle_Legendary], self[g_VAR__index], 1);
    }
    Line(4);  // event_inherited();
    Call(f_event_inherited);
}

void zvl_Object_Malus_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    FamilyPreCreate();
}

void zvl_Object_Malus_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Arena && !audio_is_playing(snd_malus))
    if (Room() == game::Arena && !Call(f_audio_is_playing, game::snd_malus)) {
        Line(3);  // audio_play_sound(snd_malus, 0, false, 1, undefined, 1);
        Call(f_audio_play_sound, game::snd_malus, 0, false, 1, Value(), 1);
    }
}
