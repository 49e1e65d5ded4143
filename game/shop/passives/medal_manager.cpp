// MedalManager watches the arena every frame: platform achievements and statistics from the run
// state, the tutorial medal, then at most one feat medal a run (LuckMedal aside).
#include "game/manager/platform_calls.h"
#include "game/shop/passives/passives.h"

using namespace zv;
using passives::ObjectRef;

namespace passives {

void EarnMedal(int32_t medal) {
    Line(1);  // Generate(medal);
    Call(zvl_Script_Generate, medal);
    Line(2);  // array_push(global.UnlockListMedals, medal);
    Call(f_array_push, global[g_VAR_UnlockListMedals], ObjectRef(medal));
    Line(3);  // array_push(global.UnlocksMedalsRecap, medal);
    Call(f_array_push, global[g_VAR_UnlocksMedalsRecap], ObjectRef(medal));
}

}  // namespace passives

namespace {

using passives::EarnMedal;
using passives::GrantAchievement;

bool Held(int32_t medal) {
    return static_cast<bool>(Call(f_array_contains, global[g_VAR_UnlockListMedals], medal));
}

// Not held yet, and no medal earned yet in this run.
bool Fresh(int32_t medal) {
    return !Held(medal) && Call(f_array_length, global[g_VAR_UnlocksMedalsRecap]) == 0;
}

bool Exists(int32_t object) {
    return static_cast<bool>(Call(f_instance_exists, object));
}

// A statistic of the platform; undefined when it gives no number.
Value Stat(const Value& name) {
    const Value value = manager::PlatformCall("steam_get_stat_int", Value(), name);
    return Call(f_is_numeric, value) ? value : Value();
}

// The feat medals in the order they are tested; the first one earned closes the run's guard.
void FeatMedals() {
    Line(20);  // if (global.DataGoldSpentGame > 100 && !instance_exists(CapitalismMedal) && fresh)
    if (global[g_VAR_DataGoldSpentGame] > 100 && !Exists(game::CapitalismMedal) &&
        Fresh(game::CapitalismMedal))
        EarnMedal(game::CapitalismMedal);
    Line(21);  // LuckMedal already lies in the arena: recorded only, no guard
    if (Exists(game::LuckMedal) && !Held(game::LuckMedal)) {
        Call(f_array_push, global[g_VAR_UnlockListMedals], ObjectRef(game::LuckMedal));
        Call(f_array_push, global[g_VAR_UnlocksMedalsRecap], ObjectRef(game::LuckMedal));
    }
    Line(22);  // if (instance_number(CirclesBehavior) < 1 && global.scoreobjectiveid > 0 && fresh)
    if (Call(f_instance_number, game::CirclesBehavior) < 1 && global[g_VAR_scoreobjectiveid] > 0 &&
        Fresh(game::EmptyMedal))
        EarnMedal(game::EmptyMedal);
    Line(23);
    if (global[g_VAR_scoreobjectiveid] > 12 && !Exists(game::CelebrationMedal) &&
        Fresh(game::CelebrationMedal))
        EarnMedal(game::CelebrationMedal);
    Line(24);
    if (Exists(game::Train) && !Exists(game::ComputerMedal) && Fresh(game::ComputerMedal))
        EarnMedal(game::ComputerMedal);
    Line(25);
    if (Exists(game::BlackHole) && !Exists(game::WhaleMedal) && Fresh(game::WhaleMedal))
        EarnMedal(game::WhaleMedal);
    Line(26);
    if (Call(f_instance_number, game::CirclesBehavior) > 65 && !Exists(game::ClaustrophobiaMedal) &&
        Fresh(game::ClaustrophobiaMedal))
        EarnMedal(game::ClaustrophobiaMedal);
    Line(27);
    if (global[g_VAR_Money] >= 50 && !Exists(game::InflationMedal) && Fresh(game::InflationMedal))
        EarnMedal(game::InflationMedal);
    Line(28);
    if (Exists(game::BowlingBall) && !Exists(game::StrikeMedal) && Fresh(game::StrikeMedal))
        EarnMedal(game::StrikeMedal);
    Line(29);
    if (Exists(game::USB) && !Exists(game::RealityMedal) && Fresh(game::RealityMedal))
        EarnMedal(game::RealityMedal);
    Line(30);
    if (global[g_VAR_animalseaten] >= 30 && !Exists(game::HealthyMedal) && Fresh(game::HealthyMedal))
        EarnMedal(game::HealthyMedal);
    Line(31);
    if (!Exists(game::CompletionMedal) && Exists(game::ILetter) && Fresh(game::CompletionMedal))
        EarnMedal(game::CompletionMedal);
    Line(32);  // the seven regular families present at once
    int families = 0;
    for (int32_t family : {game::Fruits, game::SportBalls, game::Animals, game::Celestials, game::Storage,
                           game::Transportations, game::Discoballs})
        families += Exists(family) ? 1 : 0;
    Line(33);
    if (families > 6 && !Exists(game::GamingMedal) && Fresh(game::GamingMedal)) EarnMedal(game::GamingMedal);
}

// A first run at difficulty 0 or a lost tutorial opens difficulty 0.
void OpenFirstDifficulty() {
    if (Held(game::TutoMedal) && global[g_VAR_difficultyunlocked] < 1) global[g_VAR_difficultyunlocked] = 0;
}

}  // namespace

void zvl_Object_MedalManager_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena) exit;
    if (Room() != game::Arena) return;
    // Before the run's arena stands (its first frames) a medal would have nowhere to drop.
    if (!Exists(game::ArenaParent)) return;
    Line(2);  // if (instance_number(USB) > 4) grant "ACHIEVEMENT_02";
    if (Call(f_instance_number, game::USB) > 4) GrantAchievement("ACHIEVEMENT_02"_k);
    Line(3);  // if (global.Score >= 666 && global.scoreobjectiveid < 6) grant "ACHIEVEMENT_03";
    if (global[g_VAR_Score] >= 666 && global[g_VAR_scoreobjectiveid] < 6)
        GrantAchievement("ACHIEVEMENT_03"_k);
    Line(4);  // if (global.BowlingBallDestroy >= 10) grant "ACHIEVEMENT_04";
    if (global[g_VAR_BowlingBallDestroy] >= 10) GrantAchievement("ACHIEVEMENT_04"_k);
    Line(5);  // if (instance_number(Train) > 2) grant "ACHIEVEMENT_05";
    if (Call(f_instance_number, game::Train) > 2) GrantAchievement("ACHIEVEMENT_05"_k);
    Line(6);  // if (steam_get_stat_int("nbfruiteaten") >= 742) grant "ACHIEVEMENT_06";
    const Value fruits = Stat("nbfruiteaten"_k);
    if (!fruits.IsUndefined() && fruits >= 742) GrantAchievement("ACHIEVEMENT_06"_k);
    Line(7);  // global.UnlockListItems = array_unique(global.UnlockListItems);
    global[g_VAR_UnlockListItems] = Call(f_array_unique, global[g_VAR_UnlockListItems]);
    Line(8);  // var n = array_length(global.UnlockListItems) + array_length(global.UnlockListMedals);
    const Value n = Call(f_array_length, global[g_VAR_UnlockListItems]) +
                    Call(f_array_length, global[g_VAR_UnlockListMedals]);
    Line(9);  // if (steam_get_stat_int("nbitemstorvik") < n) steam_set_stat_int("nbitemstorvik", n);
    const Value stored = Stat("nbitemstorvik"_k);
    if (!stored.IsUndefined() && stored < n)
        manager::PlatformCall("steam_set_stat_int", false, "nbitemstorvik", n);
    Line(10);  // if (steam_get_stat_int("nbitemstorvik") >= 129) grant "ACHIEVEMENT_11";
    const Value items = Stat("nbitemstorvik"_k);
    if (!items.IsUndefined() && items >= 129) GrantAchievement("ACHIEVEMENT_11"_k);
    Line(11);  // the tutorial finished
    if (global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] > 12 && !Held(game::TutoMedal))
        EarnMedal(game::TutoMedal);
    Line(12);  // if (!array_contains(global.UnlockListMedals, TutoMedal))
    if (!Held(game::TutoMedal)) {
        Line(13);  // any run at difficulty 0 or more
        if (global[g_VAR_difficulty] >= 0) {
            EarnMedal(game::TutoMedal);
            OpenFirstDifficulty();
        }
        Line(14);  // the tutorial run lost
        if (global[g_VAR_difficulty] == -1 && global[g_VAR_Lives] <= 0) {
            EarnMedal(game::TutoMedal);
            OpenFirstDifficulty();
        }
    }
    Line(15);  // if (array_contains(global.UnlockListMedals, TutoMedal)) the feat medals;
    if (Held(game::TutoMedal)) FeatMedals();
}
