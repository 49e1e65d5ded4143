// EndGameUnlocksManager shows, once at its room's start, what the run's medals unlocked: each medal
// beside the manager, and its pieces and passives falling from above in one column.
#include <initializer_list>

#include "game/shop/passives/passives.h"

using namespace zv;
using passives::ObjectRef;

namespace {

struct Unlocks {
    int32_t medal;
    std::initializer_list<int32_t> pieces, passives;
};

const Unlocks kUnlocks[] = {
    {game::CapitalismMedal, {game::Coins}, {game::Triangle14}},
    {game::TutoMedal,
     {game::FloppyDisk, game::Cassette, game::VHS},
     {game::Triangle1, game::Triangle2, game::Triangle3}},
    {game::WhaleMedal, {game::Bomb}, {}},
    {game::ComputerMedal, {game::ChristmasBall}, {game::Triangle12, game::Triangle13}},
    {game::CelebrationMedal,
     {game::WhiteDiscoball, game::BlueDiscoball, game::PinkDiscoball, game::GoldDiscoball},
     {game::Triangle16, game::Triangle17, game::Triangle24}},
    {game::HealthyMedal, {game::Donut}, {game::Triangle34, game::Triangle42}},
    {game::GamingMedal,
     {game::JLetter, game::ZLetter, game::SLetter, game::LLetter},
     {game::Triangle31, game::Triangle32, game::Triangle38, game::Triangle40}},
    {game::EmptyMedal, {game::TNT}, {game::Triangle15}},
    {game::StrikeMedal, {game::Bullet}, {game::Triangle43}},
    {game::InflationMedal, {game::MoneyBill}, {}},
    {game::ElephantMedal, {game::Eyeball}, {game::Triangle20, game::Triangle30}},
    {game::RealityMedal,
     {game::GolfBall, game::BillardBall, game::TennisBall, game::BasketBall},
     {game::Triangle23, game::Triangle41}},
    {game::ClaustrophobiaMedal, {game::Bus, game::Car}, {game::Triangle27, game::Triangle28}},
};

// The pair's reward, shown with whichever of the two medals comes second. Medals are object
// references, as the scripts' object constants are, whether pushed when earned or read from a file.
int32_t PairPartner(const Value& medal) {
    if (medal == ObjectRef(game::RealityMedal)) return game::ClaustrophobiaMedal;
    if (medal == ObjectRef(game::ClaustrophobiaMedal)) return game::RealityMedal;
    return -1;
}

}  // namespace

void zvl_Object_EndGameUnlocksManager_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _len = array_length(global.UnlocksMedalsRecap);
    self[g_VAR__len] = Call(f_is_array, global[g_VAR_UnlocksMedalsRecap])
                           ? Call(f_array_length, global[g_VAR_UnlocksMedalsRecap])
                           : Value(0);
    Line(2);  // for (var i = 0; i < _len; i++)
    for (Value i = 0; i < self[g_VAR__len]; i += 1) {
        Line(3);  // var medal = array_pop(global.UnlocksMedalsRecap);
        const Value medal = Call(f_array_pop, global[g_VAR_UnlocksMedalsRecap]);
        Line(4);  // var mx = x + random_range(-20, 20);
        const Value mx = self.x() + Call(f_random_range, -20, 20);
        Line(5);  // var my = y + random_range(-20, 20);
        const Value my = self.y() + Call(f_random_range, -20, 20);
        Line(6);  // instance_create_layer(mx, my, "Instances", medal);
        Call(f_instance_create_layer, mx, my, "Instances"_k, medal);
        Line(7);  // var c = random_range(1350, 1650);
        const Value c = Call(f_random_range, 1350, 1650);
        Line(8);  // the medal's pieces at (c, -100), then its passives at (c, -400)
        for (const Unlocks& row : kUnlocks) {
            if (medal != ObjectRef(row.medal)) continue;
            for (int32_t piece : row.pieces) Call(f_instance_create_layer, c, -100, "Instances"_k, piece);
            for (int32_t passive : row.passives)
                Call(f_instance_create_layer, c, -400, "Instances"_k, passive);
        }
        Line(9);  // both of the pair held: Triangle29 and Triangle37 too
        const int32_t partner = PairPartner(medal);
        if (partner >= 0 && Call(f_array_contains, global[g_VAR_UnlockListMedals], ObjectRef(partner))) {
            Call(f_instance_create_layer, c, -400, "Instances"_k, game::Triangle29);
            Call(f_instance_create_layer, c, -400, "Instances"_k, game::Triangle37);
        }
    }
}
