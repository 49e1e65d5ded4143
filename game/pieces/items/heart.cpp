// The heart: a life on every arrival in the arena room, merging with another heart only while
// Triangle35 is held, and its own price label in the shop.
#include "game/pieces/items/items.h"
#include "game/rules/base/base.h"

using namespace families;
using namespace zv;

namespace {
constexpr double kShopShelfBottom = 450;
constexpr double kLabelRise = 50;
constexpr double kPassivePrice = 5;
}  // namespace

void zvl_Object_Heart_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena) {
    if (Room() == game::Arena) {
        Line(3);  // script_execute(ScoreTextHeart, 1);
        Call(zvl_Script_ScoreTextHeart, 1);
        Line(4);  // global.Lives += 1;
        global[g_VAR_Lives] += 1;
    }
    Line(5);  // if (room == Shop && global.heartpassivecost) objcost = 5;
    if (Room() == game::Shop && static_cast<bool>(global[g_VAR_heartpassivecost]))
        self[g_VAR_objcost] = kPassivePrice;
}

void zvl_Object_Heart_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena) futureobject = instance_exists(Triangle35) ? "Heart" : "None";
    if (Room() == game::Arena) self[g_VAR_futureobject] = Owned(game::Triangle35) ? "Heart"_k : "None"_k;
}

void zvl_Object_Heart_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Shop && y < 450) draw_price_label(objcost, x, y - 50 - global.correctheightUI);
    if (Room() == game::Shop && self.y() < kShopShelfBottom)
        rules::DrawPriceLabel(self[g_VAR_objcost], self.x(),
                              self.y() - kLabelRise - global[g_VAR_correctheightUI]);
}
