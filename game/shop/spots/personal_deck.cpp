// PersonalizedDeckSpawner: the deck room's pool, two of each common kind and one of each rare kind,
// the kinds growing with the medals earned; the counters of the deck area start at zero.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/shop/spots/spots_functions.h"
#include "game/support/asset_refs.h"
#include "game/support/script_toolkit.h"

using namespace zv;

namespace {
constexpr int32_t kNone = -1;
constexpr int32_t kPoolX = 400;
constexpr int32_t kCommonY = 400;
constexpr int32_t kRareY = 850;

struct MedalRow {
    int32_t medal, common, rare;
};

// Appended in this order when the medal is earned.
const MedalRow kMedalRows[] = {
    {game::CapitalismMedal, kNone, game::Coins},
    {game::TutoMedal, game::FloppyDisk, kNone},
    {game::ComputerMedal, game::ChristmasBall, kNone},
    {game::CelebrationMedal, game::WhiteDiscoball, game::BlueDiscoball},
    {game::GamingMedal, game::JLetter, game::ZLetter},
    {game::ElephantMedal, game::Eyeball, kNone},
    {game::RealityMedal, game::GolfBall, game::BillardBall},
    {game::ClaustrophobiaMedal, game::Bus, game::Car},
    {game::StrikeMedal, kNone, game::Bullet},
};

void MakeInPool(const Value& object, int32_t y) {
    const Value px = kPoolX + Call(f_random_range, -100, 100);
    const Value py = y + Call(f_random_range, -50, 50);
    Call(f_instance_create_layer, px, py, "Instances"_k, object);
}
}  // namespace

void zvl_Object_PersonalizedDeckSpawner_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // global.pdeck_common = 0; global.pdeck_rare = 0;
    global[g_VAR_pdeck_common] = 0;
    global[g_VAR_pdeck_rare] = 0;
    Line(2);  // var common = [Pluton, Cherry, Ladybugs]; var rare = [Strawberry, Moon, Mouse];
    Value common =
        Value::Array({ObjectRef(game::Pluton), ObjectRef(game::Cherry), ObjectRef(game::Ladybugs)});
    Value rare = Value::Array({ObjectRef(game::Strawberry), ObjectRef(game::Moon), ObjectRef(game::Mouse)});
    Line(3);  // for each medal row: if (array_contains(global.UnlockListMedals, medal)) append its pieces
    for (const MedalRow& row : kMedalRows) {
        if (!Call(f_array_contains, global[g_VAR_UnlockListMedals], row.medal)) continue;
        if (row.common != kNone) Call(f_array_push, common, ObjectRef(row.common));
        if (row.rare != kNone) Call(f_array_push, rare, ObjectRef(row.rare));
    }
    Line(4);  // for each common kind: two instances around (400, 400)
    for (Value k = 0; k < Call(f_array_length, common); k += 1) {
        MakeInPool(common[k.Int()], kCommonY);
        MakeInPool(common[k.Int()], kCommonY);
    }
    Line(5);  // for each rare kind: one instance around (400, 850)
    for (Value k = 0; k < Call(f_array_length, rare); k += 1) MakeInPool(rare[k.Int()], kRareY);
}
