// The 43 passives' Pre-Create: the parent's, then the passive's text key ("tr_tri" and its number).
#include "game/shop/passives/passives.h"

using namespace zv;

#define ZV_PASSIVE_PRECREATE(n, key)                                                                    \
    void zvl_Object_Triangle##n##_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        passives::PassivePreCreate(__func__, inSelf, inOther, key);                                     \
    }
ZV_PASSIVE_PRECREATE(1, "tr_tri1"_k)
ZV_PASSIVE_PRECREATE(2, "tr_tri2"_k)
ZV_PASSIVE_PRECREATE(3, "tr_tri3"_k)
ZV_PASSIVE_PRECREATE(4, "tr_tri4"_k)
ZV_PASSIVE_PRECREATE(5, "tr_tri5"_k)
ZV_PASSIVE_PRECREATE(6, "tr_tri6"_k)
ZV_PASSIVE_PRECREATE(7, "tr_tri7"_k)
ZV_PASSIVE_PRECREATE(8, "tr_tri8"_k)
ZV_PASSIVE_PRECREATE(9, "tr_tri9"_k)
ZV_PASSIVE_PRECREATE(10, "tr_tri10"_k)
ZV_PASSIVE_PRECREATE(11, "tr_tri11"_k)
ZV_PASSIVE_PRECREATE(13, "tr_tri13"_k)
ZV_PASSIVE_PRECREATE(14, "tr_tri14"_k)
ZV_PASSIVE_PRECREATE(15, "tr_tri15"_k)
ZV_PASSIVE_PRECREATE(16, "tr_tri16"_k)
ZV_PASSIVE_PRECREATE(17, "tr_tri17"_k)
ZV_PASSIVE_PRECREATE(18, "tr_tri18"_k)
ZV_PASSIVE_PRECREATE(19, "tr_tri19"_k)
ZV_PASSIVE_PRECREATE(20, "tr_tri20"_k)
ZV_PASSIVE_PRECREATE(21, "tr_tri21"_k)
ZV_PASSIVE_PRECREATE(22, "tr_tri22"_k)
ZV_PASSIVE_PRECREATE(23, "tr_tri23"_k)
ZV_PASSIVE_PRECREATE(24, "tr_tri24"_k)
ZV_PASSIVE_PRECREATE(25, "tr_tri25"_k)
ZV_PASSIVE_PRECREATE(26, "tr_tri26"_k)
ZV_PASSIVE_PRECREATE(27, "tr_tri27"_k)
ZV_PASSIVE_PRECREATE(28, "tr_tri28"_k)
ZV_PASSIVE_PRECREATE(29, "tr_tri29"_k)
ZV_PASSIVE_PRECREATE(30, "tr_tri30"_k)
ZV_PASSIVE_PRECREATE(31, "tr_tri31"_k)
ZV_PASSIVE_PRECREATE(32, "tr_tri32"_k)
ZV_PASSIVE_PRECREATE(33, "tr_tri33"_k)
ZV_PASSIVE_PRECREATE(34, "tr_tri34"_k)
ZV_PASSIVE_PRECREATE(35, "tr_tri35"_k)
ZV_PASSIVE_PRECREATE(37, "tr_tri37"_k)
ZV_PASSIVE_PRECREATE(38, "tr_tri38"_k)
ZV_PASSIVE_PRECREATE(39, "tr_tri39"_k)
ZV_PASSIVE_PRECREATE(40, "tr_tri40"_k)
ZV_PASSIVE_PRECREATE(41, "tr_tri41"_k)
ZV_PASSIVE_PRECREATE(42, "tr_tri42"_k)
ZV_PASSIVE_PRECREATE(43, "tr_tri43"_k)
#undef ZV_PASSIVE_PRECREATE

void zvl_Object_Triangle12_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // _alarmtime = 7;
    self[g_VAR__alarmtime] = 7;
    Line(3);  // desc = "tr_tri12";
    self[g_VAR_desc] = "tr_tri12"_k;
}

void zvl_Object_Triangle36_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_tri36";
    self[g_VAR_desc] = "tr_tri36"_k;
    Line(3);  // generaterequirement = 999;
    self[g_VAR_generaterequirement] = 999;
}
