// The 43 passives' Pre-Create: the parent's, then the passive's text key ("tr_tri" and its number).
#include "game/shop/passives/passives.h"

using namespace zv;

#define ZV_PASSIVE_PRECREATE(n)                                                                         \
    void zvl_Object_Triangle##n##_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        passives::PassivePreCreate(__func__, inSelf, inOther, "tr_tri" #n);                             \
    }
ZV_PASSIVE_PRECREATE(1)
ZV_PASSIVE_PRECREATE(2)
ZV_PASSIVE_PRECREATE(3)
ZV_PASSIVE_PRECREATE(4)
ZV_PASSIVE_PRECREATE(5)
ZV_PASSIVE_PRECREATE(6)
ZV_PASSIVE_PRECREATE(7)
ZV_PASSIVE_PRECREATE(8)
ZV_PASSIVE_PRECREATE(9)
ZV_PASSIVE_PRECREATE(10)
ZV_PASSIVE_PRECREATE(11)
ZV_PASSIVE_PRECREATE(13)
ZV_PASSIVE_PRECREATE(14)
ZV_PASSIVE_PRECREATE(15)
ZV_PASSIVE_PRECREATE(16)
ZV_PASSIVE_PRECREATE(17)
ZV_PASSIVE_PRECREATE(18)
ZV_PASSIVE_PRECREATE(19)
ZV_PASSIVE_PRECREATE(20)
ZV_PASSIVE_PRECREATE(21)
ZV_PASSIVE_PRECREATE(22)
ZV_PASSIVE_PRECREATE(23)
ZV_PASSIVE_PRECREATE(24)
ZV_PASSIVE_PRECREATE(25)
ZV_PASSIVE_PRECREATE(26)
ZV_PASSIVE_PRECREATE(27)
ZV_PASSIVE_PRECREATE(28)
ZV_PASSIVE_PRECREATE(29)
ZV_PASSIVE_PRECREATE(30)
ZV_PASSIVE_PRECREATE(31)
ZV_PASSIVE_PRECREATE(32)
ZV_PASSIVE_PRECREATE(33)
ZV_PASSIVE_PRECREATE(34)
ZV_PASSIVE_PRECREATE(35)
ZV_PASSIVE_PRECREATE(37)
ZV_PASSIVE_PRECREATE(38)
ZV_PASSIVE_PRECREATE(39)
ZV_PASSIVE_PRECREATE(40)
ZV_PASSIVE_PRECREATE(41)
ZV_PASSIVE_PRECREATE(42)
ZV_PASSIVE_PRECREATE(43)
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
