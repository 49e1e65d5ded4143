// StartChallenge: turns the fresh run CreateGame made into the challenge id_challenge names.
#include "game/rules/runs/runs.h"

using namespace zv;
using namespace runs;

namespace {

// Takes a passive item out of the shop's offer when it is there.
void TakeOutOfOffer(const Value& item) {
    if (Call(f_array_contains, global[g_VAR_ObjectList], item))
        Call(f_array_delete, global[g_VAR_ObjectList],
             Call(f_array_get_index, global[g_VAR_ObjectList], item), 1);
}

// The deck and the draw pile become one piece.
void DeckOfOne(int32_t piece) {
    global[g_VAR_deck] = Call(f_array_create, 0);
    global[g_VAR_deckTemporary] = Call(f_array_create, 0);
    Call(f_array_push, global[g_VAR_deck], ObjectRef(piece));
    Call(f_array_copy, global[g_VAR_deckTemporary], 0, global[g_VAR_deck], 0,
         Call(f_array_length, global[g_VAR_deck]));
}

}  // namespace

RValue* zvl_Script_StartChallenge(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.id_challenge == 1)
    if (global[g_VAR_id_challenge] == 1) {
        Line(2);  // global.deck = []; global.deckTemporary = []; array_push(global.deck, Eyeball);
                  // array_copy(...);
        Line(3);
        DeckOfOne(game::Eyeball);
        Line(4);  // repeat (15) GenerateMiddle(Eyeball);
        for (int32_t n = 0; n < 15; ++n) Call(zvl_Script_GenerateMiddle, game::Eyeball);
        Line(5);  // take Triangle20 out of global.ObjectList; GenerateMiddle(Triangle20);
        TakeOutOfOffer(game::Triangle20);
        Line(6);
        Call(zvl_Script_GenerateMiddle, game::Triangle20);
    } else if (global[g_VAR_id_challenge] == 2) {
        Line(7);  // GenerateMiddle(Triangle35); GenerateMiddle(Triangle37); ...
        for (const int32_t item : {game::Triangle35, game::Triangle37, game::Triangle40, game::Triangle42})
            Call(zvl_Script_GenerateMiddle, item);
        Line(8);  // take Triangle35, Triangle37, Triangle40, Triangle42 out of global.ObjectList
        for (const int32_t item : {game::Triangle35, game::Triangle37, game::Triangle40, game::Triangle42})
            TakeOutOfOffer(item);
        Line(9);  // for (var n = 1; n <= 31; n++) if (n != 5 && n != 25)
        for (Value n = 1; n <= 31; ++n) {
            Line(10);
            if (n == 5 || n == 25) continue;
            Line(11);  // var _item = asset_get_index("Triangle" + string(n));
            const Value item = Call(f_asset_get_index, "Triangle"_k + Call(f_string, n));
            Line(12);  // take _item out of global.ObjectList; GenerateMiddle(_item);
            TakeOutOfOffer(item);
            Line(13);
            Call(zvl_Script_GenerateMiddle, item);
        }
    } else if (global[g_VAR_id_challenge] == 3) {
        Line(14);  // global.Money = -10;
        global[g_VAR_Money] = -10;
        Line(15);
        DeckOfOne(game::Coins);
        Line(16);  // GenerateMiddle(MoneyBill);
        Call(zvl_Script_GenerateMiddle, game::MoneyBill);
        Line(17);  // take Triangle14 out of global.ObjectList; GenerateMiddle(Triangle14);
        TakeOutOfOffer(game::Triangle14);
        Line(18);
        Call(zvl_Script_GenerateMiddle, game::Triangle14);
        Line(19);  // repeat (4) GenerateMiddle(Coins);
        for (int32_t n = 0; n < 4; ++n) Call(zvl_Script_GenerateMiddle, game::Coins);
    } else if (global[g_VAR_id_challenge] == 4) {
        Line(20);  // global.deck = [Triangle39, Triangle11, Brick, BlackHole];
        global[g_VAR_deck] = Value::Array({ObjectRef(game::Triangle39), ObjectRef(game::Triangle11),
                                           ObjectRef(game::Brick), ObjectRef(game::BlackHole)});
        Line(21);  // global.deckTemporary = [Triangle39, Triangle11, Brick, BlackHole];
        global[g_VAR_deckTemporary] = Value::Array({ObjectRef(game::Triangle39), ObjectRef(game::Triangle11),
                                                    ObjectRef(game::Brick), ObjectRef(game::BlackHole)});
        Line(22);  // repeat (3) GenerateMiddle(BlackHole);
        for (int32_t n = 0; n < 3; ++n) Call(zvl_Script_GenerateMiddle, game::BlackHole);
        Line(23);  // take Triangle39, then Triangle11, out of global.ObjectList
        TakeOutOfOffer(game::Triangle39);
        Line(24);
        TakeOutOfOffer(game::Triangle11);
    } else if (global[g_VAR_id_challenge] == 5) {
        Line(25);  // global.verticalship = true;
        global[g_VAR_verticalship] = true;
    } else if (global[g_VAR_id_challenge] == 8) {
        Line(26);  // global.deck = [Brick, Brick, Brick, Brick]; global.deckTemporary = [Brick, Brick, Brick,
                   // Brick];
        Line(27);
        global[g_VAR_deck] = Value::Array(
            {ObjectRef(game::Brick), ObjectRef(game::Brick), ObjectRef(game::Brick), ObjectRef(game::Brick)});
        Line(28);
        global[g_VAR_deckTemporary] = Value::Array(
            {ObjectRef(game::Brick), ObjectRef(game::Brick), ObjectRef(game::Brick), ObjectRef(game::Brick)});
        Line(29);  // array_push(global.Circle_Common, Brick);
        Call(f_array_push, global[g_VAR_Circle_Common], ObjectRef(game::Brick));
    } else if (global[g_VAR_id_challenge] == 10) {
        Line(30);  // the daily challenge
        Runs_DailySetUp();
    }
    return Return(result, Value());
}

RValue* zvl_GlobalScript_StartChallenge(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                        RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    BindGlobals({{"StartChallenge", zvl_Script_StartChallenge}});
    return Return(result, Value());
}
