// Triangle38 bans the run's pair of piece families: while it lies in the arena their pieces leave the
// shop's four pools and their passives the offer list. What the ban took out is kept in
// global.BanRemoved (saved with the run, as object references the save keeps) so that the lifting
// puts back exactly that.
#include <initializer_list>

#include "game/shop/passives/passives.h"

using namespace zv;
using passives::ObjectRef;

namespace {

struct BanRow {
    std::initializer_list<int32_t> common, rare, epic, legendary, passives;
};

// The pairs by bannedfamily 1 to 4: the pieces of each pool, then the passives.
const BanRow kRows[] = {
    {{game::Cherry, game::Ladybugs},
     {game::Strawberry, game::Mouse},
     {game::Raisin, game::Cat},
     {game::Apple, game::Dog},
     {game::Triangle4, game::Triangle5, game::Triangle6, game::Triangle7, game::Triangle8, game::Triangle18,
      game::Triangle40}},
    {{game::Pluton, game::FloppyDisk},
     {game::Moon},
     {game::Earth, game::Cassette},
     {game::Saturn, game::VHS},
     {game::Triangle1, game::Triangle2, game::Triangle3, game::Triangle9, game::Triangle10, game::Triangle11,
      game::Triangle16, game::Triangle24}},
    {{game::GolfBall, game::Bus},
     {game::Car, game::BillardBall},
     {game::TennisBall},
     {game::BasketBall},
     {game::Triangle23, game::Triangle27, game::Triangle28, game::Triangle29, game::Triangle37}},
    {{game::WhiteDiscoball, game::JLetter},
     {game::BlueDiscoball, game::ZLetter},
     {game::PinkDiscoball, game::SLetter},
     {game::GoldDiscoball, game::LLetter},
     {game::Triangle16, game::Triangle17, game::Triangle24, game::Triangle31, game::Triangle32,
      game::Triangle40}},
};

// The row of the run's pair; null for a value that names none.
const BanRow* RowOfRun() {
    const Value family = global[g_VAR_bannedfamily];
    for (int row = 1; row <= 4; ++row)
        if (Call(f_is_numeric, family) && family == row) return &kRows[row - 1];
    return nullptr;
}

// Each piece of the row with its pool, pool by pool, in the row's order.
template <typename F>
void ForEachPiece(const BanRow& row, F&& visit) {
    const std::pair<const CompiledNameEntry*, const std::initializer_list<int32_t>*> pools[] = {
        {&g_VAR_Circle_Common, &row.common},
        {&g_VAR_Circle_Rare, &row.rare},
        {&g_VAR_Circle_Epic, &row.epic},
        {&g_VAR_Circle_Legendary, &row.legendary}};
    for (const auto& [pool, pieces] : pools)
        for (int32_t piece : *pieces) visit(Value(global[*pool]), piece);
}

// Takes the first entry equal to item out of list; false when list holds none.
bool TakeOut(const Value& list, const Value& item) {
    const Value at = Call(f_array_get_index, list, item);
    if (at == -1) return false;
    Call(f_array_delete, list, at, 1);
    return true;
}

void Ban() {
    Line(1);  // global.BanRemoved = array_create(0);
    global[g_VAR_BanRemoved] = Call(f_array_create, 0);
    Line(2);  // the run's row; none, nothing is banned
    const BanRow* row = RowOfRun();
    if (!row) return;
    Line(3);  // each piece of the row out of its pool, once, recorded
    ForEachPiece(*row, [&](const Value& pool, int32_t piece) {
        if (TakeOut(pool, piece)) Call(f_array_push, global[g_VAR_BanRemoved], ObjectRef(piece));
    });
    Line(4);  // each passive of the row out of the offer list, once, recorded
    for (int32_t passive : row->passives)
        if (TakeOut(global[g_VAR_ObjectList], passive))
            Call(f_array_push, global[g_VAR_BanRemoved], ObjectRef(passive));
}

void Lift() {
    Line(1);  // what the ban took out; nothing recorded, nothing to put back
    const Value removed = global[g_VAR_BanRemoved];
    const BanRow* row = RowOfRun();
    if (row && Call(f_is_array, removed)) {
        Line(2);  // each recorded piece back at the end of its pool
        ForEachPiece(*row, [&](const Value& pool, int32_t piece) {
            if (TakeOut(removed, ObjectRef(piece))) Call(f_array_push, pool, ObjectRef(piece));
        });
        Line(3);  // each recorded passive back at the end of the offer list, unless one lies in the arena
        for (int32_t passive : row->passives)
            if (TakeOut(removed, ObjectRef(passive)) && !Call(f_instance_exists, passive))
                Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(passive));
    }
    Line(4);  // global.BanRemoved = array_create(0);
    global[g_VAR_BanRemoved] = Call(f_array_create, 0);
}

}  // namespace

void zvl_Object_Triangle38_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (array_contains(global.UnlockListItems, Triangle38) &&
              // variable_global_exists("bannedfamily"))
    if (Call(f_array_contains, global[g_VAR_UnlockListItems], game::Triangle38) &&
        Call(f_variable_global_exists, "bannedfamily"_k)) {
        Line(3);  // desc = "tr_tri38_" + string(global.bannedfamily);
        self[g_VAR_desc] = Value("tr_tri38_"_k) + Call(f_string, global[g_VAR_bannedfamily]);
    }
    Line(
        4);  // if ((room == PassiveShop || room == Shop || room == Inventory) && variable_global_exists(...))
    if ((Room() == game::PassiveShop || Room() == game::Shop || Room() == game::Inventory) &&
        Call(f_variable_global_exists, "bannedfamily"_k)) {
        Line(5);  // desc = "tr_tri38_" + string(global.bannedfamily);
        self[g_VAR_desc] = Value("tr_tri38_"_k) + Call(f_string, global[g_VAR_bannedfamily]);
    }
    Line(6);  // if (room == Arena && global.createstate) the ban;
    if (Room() == game::Arena && global[g_VAR_createstate]) Ban();
}

void zvl_Object_Triangle38_Destroy_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Arena && global.createstate) the lifting;
    if (Room() == game::Arena && global[g_VAR_createstate]) Lift();
    Line(2);  // event_inherited();
    Call(f_event_inherited);
}
