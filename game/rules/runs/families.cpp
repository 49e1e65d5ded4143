// The families' pieces and the medals' pieces, as the new game and the daily challenge push them into
// the shop's pools and the passive offer list.
#include "game/rules/runs/runs.h"

using namespace zv;

namespace runs {

bool Holds(int32_t medal) {
    return static_cast<bool>(Call(f_array_contains, global[g_VAR_UnlockListMedals], medal));
}

FamilyPieces Offering(FamilyPieces family, std::vector<int32_t> offers) {
    family.offers = std::move(offers);
    return family;
}

void PushFamily(const FamilyPieces& family, int32_t line) {
    const std::pair<const CompiledNameEntry*, int32_t> pools[] = {
        {&g_VAR_Circle_Common, family.common},
        {&g_VAR_Circle_Rare, family.rare},
        {&g_VAR_Circle_Epic, family.epic},
        {&g_VAR_Circle_Legendary, family.legendary},
    };
    for (const auto& [pool, piece] : pools) {
        if (piece < 0) continue;
        Line(line++);
        Call(f_array_push, global[*pool], ObjectRef(piece));
    }
    if (family.offers.empty()) return;
    Line(line);
    for (const int32_t offer : family.offers) Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(offer));
}

const FamilyPieces kStorageFamily{.common = game::FloppyDisk,
                                  .epic = game::Cassette,
                                  .legendary = game::VHS,
                                  .offers = {game::Triangle1, game::Triangle2, game::Triangle3}};
const FamilyPieces kDiscoFamily{.common = game::WhiteDiscoball,
                                .rare = game::BlueDiscoball,
                                .epic = game::PinkDiscoball,
                                .legendary = game::GoldDiscoball,
                                .offers = {game::Triangle17, game::Triangle24}};
const FamilyPieces kLetterFamily{.common = game::JLetter,
                                 .rare = game::ZLetter,
                                 .epic = game::SLetter,
                                 .legendary = game::LLetter,
                                 .offers = {game::Triangle31, game::Triangle32}};
const FamilyPieces kSportsFamily{.common = game::GolfBall,
                                 .rare = game::BillardBall,
                                 .epic = game::TennisBall,
                                 .legendary = game::BasketBall,
                                 .offers = {game::Triangle23, game::Triangle41}};
const FamilyPieces kTransportsFamily{
    .common = game::Bus, .rare = game::Car, .offers = {game::Triangle27, game::Triangle28}};

const FamilyPieces kCoinsPiece{.rare = game::Coins, .offers = {game::Triangle14}};
const FamilyPieces kBombPiece{.epic = game::Bomb};
const FamilyPieces kChristmasBallPiece{.common = game::ChristmasBall,
                                       .offers = {game::Triangle12, game::Triangle13}};
const FamilyPieces kDonutPiece{.legendary = game::Donut, .offers = {game::Triangle34, game::Triangle42}};
const FamilyPieces kTntPiece{.legendary = game::TNT, .offers = {game::Triangle15}};
const FamilyPieces kBulletPiece{.rare = game::Bullet, .offers = {game::Triangle43}};
const FamilyPieces kMoneyBillPiece{.legendary = game::MoneyBill};
const FamilyPieces kEyeballPiece{.common = game::Eyeball, .offers = {game::Triangle20, game::Triangle30}};

}  // namespace runs
