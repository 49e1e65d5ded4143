// The passives, medals, fruits and animals on the game's data built with zvpack: the runner started
// in-process, a run set up by CreateGame, and the handlers run by the runner in the rooms they act in.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_variables.h"
#include "game/shop/passives/passives_functions.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/objects/instance/iterator.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/run/run.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"

namespace e2e_game_shop_passives {

namespace {

std::vector<double> Objects(std::initializer_list<int32_t> objects) {
    return std::vector<double>(objects.begin(), objects.end());
}

class ShopPassives : public GameTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame()));
        ASSERT_EQ(h->RunFrames(1), 1);
        CInstance* manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
        GameSteps_SetGlobal("difficulty", 0);
        GameSteps_SetGlobal("fpsnum", 60);
        ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
        // A player who has the tutorial medal and earned a medal in this run: the medal manager
        // standing in the arena then earns nothing behind a test's back.
        GameSteps_SetGlobalObjects("UnlockListMedals", Objects({game::TutoMedal}));
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", Objects({game::TutoMedal}));
        GameSteps_SetGlobal("createstate", 1);
        GameSteps_SetGlobal("Score", 0);
        GameSteps_SetGlobal("Money", 0);
        datas = zv::Value::Struct();
        datas[g_VAR_NbDestroy] = 0;
        datas[g_VAR_NbCreated] = 0;
        GameSteps_SetGlobalValue("Datas", datas);
        GameSteps_SetGlobalStruct("DataAllTime", {{"Reroll", 0}});
        GameSteps_SetGlobal("loadgame", 0);
        GameSteps_SetGlobal("fruit1", 0);
        GameSteps_SetGlobal("tutorialstep", 0);
        Goto(game::Arena);
    }
    void Goto(int32_t room) {
        GameSteps_GotoRoom(room);
        h->RunFrames(2);
        ASSERT_EQ(h->CurrentRoom(), room) << Console();
    }
    CInstance* Make(int32_t object, double x = 960, double y = 500) {
        return Instance_CreateLayerByName(object, static_cast<float>(x), static_cast<float>(y), "Instances",
                                          nullptr, nullptr);
    }
    // A built-in or a script by name, on self (the global scope when null).
    zv::Value Run(const char* name, CInstance* self, std::vector<zv::Value> args = {}) {
        std::vector<RValue> raw;
        for (const zv::Value& a : args) raw.push_back(*a.raw());
        RValue out;
        EXPECT_TRUE(h->RunScript(name, self, raw, &out)) << name << "\n" << Console();
        return zv::Value::Adopt(out);
    }
    std::vector<double> Array(const char* global) const {
        return GameSteps_Numbers(GameSteps_GlobalText(global));
    }
    double Global(const char* name) const { return h->GlobalReal(name); }
    double Real(CInstance* instance, const char* variable) const {
        return GameSteps_InstanceReal(instance, variable);
    }
    std::string Text(CInstance* instance, const char* variable) const {
        return h->InstanceString(instance, variable);
    }
    // Instances of the object and of its descendants.
    std::vector<CInstance*> All(const char* object) const {
        const int32_t index = Object_FindByName(object);
        std::vector<CInstance*> out;
        for (CInstance* instance : h->Instances())
            if (index >= 0 && Instance_MatchesObject(instance, index)) out.push_back(instance);
        return out;
    }
    int Count(const char* object) const { return static_cast<int>(All(object).size()); }
    bool NoErrors() const { return !h->ConsoleHas("ERROR") && !h->ConsoleHas("error in"); }
    // Every passive and medal instance of the room gone, without their Destroy events.
    void ClearPassives() {
        for (CInstance* instance : All("PassiveParent")) Instance_DestroyWithoutEvent(instance);
    }

    zv::Value datas;
};

// ---- the passive shop -----------------------------------------------------------------------------

TEST_F(ShopPassives, OfferPlacementFillsEachSpotWithADifferentPassiveUntilTheListRunsOut) {
    ASSERT_NO_FATAL_FAILURE(Goto(game::PassiveShop));
    // The test's own spots and manager in place of the room's.
    for (const char* placed : {"ObjectSpot", "PassiveManager"})
        for (CInstance* instance : All(placed)) Instance_DestroyWithoutEvent(instance);
    for (double x : {500, 960, 1420}) Make(game::ObjectSpot, x, 300);
    struct Case {
        std::vector<double> list;
        int offered;
    };
    for (const Case& c :
         {Case{Objects({game::Triangle4, game::Triangle5, game::Triangle6, game::Triangle7}), 3},
          Case{Objects({game::Triangle8, game::Triangle9}), 2}, Case{{}, 0}}) {
        ClearPassives();
        GameSteps_SetGlobalArray("ObjectList", c.list);
        Make(game::PassiveManager, 0, 0);
        h->RunFrames(2);
        std::set<std::string> kinds;
        for (CInstance* offer : All("PassiveParent")) {
            kinds.insert(GameSteps_InstanceText(offer, "object_index"));
            EXPECT_NEAR(Real(offer, "y"), 300, 10);
        }
        EXPECT_EQ(Count("PassiveParent"), c.offered);
        EXPECT_EQ(static_cast<int>(kinds.size()), c.offered);
        // The list is kept, shuffled; each spot read its length.
        std::vector<double> after = Array("ObjectList");
        std::vector<double> before = c.list;
        std::sort(after.begin(), after.end());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(after, before);
        for (CInstance* spot : h->Instances("ObjectSpot")) EXPECT_EQ(Real(spot, "variable"), c.list.size());
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(ShopPassives, BuyingCostsFourThenSevenAndARefusalChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Goto(game::PassiveShop));
    ClearPassives();
    GameSteps_SetGlobalArray("ObjectList", Objects({game::Triangle4, game::Triangle5, game::Triangle6}));
    GameSteps_SetGlobalArray("ObjectBought", {});
    GameSteps_SetGlobalArray("deck", Objects({game::Cherry}));
    GameSteps_SetGlobal("costpassive", 4);
    GameSteps_SetGlobal("Money", 11);
    GameSteps_SetGlobal("DataGoldSpentGame", 0);
    CInstance* first = Make(game::Triangle5);
    zvl_Object_PassiveParent_Mouse_4(first, first, nullptr, nullptr);
    EXPECT_EQ(Global("Money"), 7);
    EXPECT_EQ(Global("costpassive"), 7);
    EXPECT_EQ(Global("DataGoldSpentGame"), 4);
    EXPECT_EQ(Array("ObjectList"), Objects({game::Triangle4, game::Triangle6}));
    EXPECT_EQ(Array("ObjectBought"), Objects({game::Triangle5}));
    EXPECT_EQ(Array("deck"), Objects({game::Cherry, game::Triangle5}));
    EXPECT_EQ(Count("Triangle5"), 0);
    CInstance* second = Make(game::Triangle6);
    zvl_Object_PassiveParent_Mouse_4(second, second, nullptr, nullptr);
    EXPECT_EQ(Global("Money"), 0);
    EXPECT_EQ(Global("costpassive"), 10);
    EXPECT_EQ(Global("DataGoldSpentGame"), 11);
    EXPECT_EQ(Array("deck"), Objects({game::Cherry, game::Triangle5, game::Triangle6}));
    // 6 of 7: refused, nothing moves.
    GameSteps_SetGlobal("Money", 6);
    GameSteps_SetGlobal("costpassive", 7);
    CInstance* third = Make(game::Triangle4);
    zvl_Object_PassiveParent_Mouse_4(third, third, nullptr, nullptr);
    EXPECT_EQ(Global("Money"), 6);
    EXPECT_EQ(Global("costpassive"), 7);
    EXPECT_EQ(Array("ObjectList"), Objects({game::Triangle4}));
    EXPECT_EQ(Count("Triangle4"), 1);
    // An offer destroyed in the shop (a reroll, the room left) changes no list.
    Instance_Destroy(third);
    EXPECT_EQ(Array("ObjectList"), Objects({game::Triangle4}));
    EXPECT_EQ(Array("ObjectBought"), Objects({game::Triangle5, game::Triangle6}));
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- a passive in the arena -------------------------------------------------------------------------

TEST_F(ShopPassives, ADroppedPassiveIsUnlockedOnceLeavesTheDeckAndReturnsToTheOffersWhenDestroyed) {
    GameSteps_SetGlobalArray("UnlockListPassive", {});
    GameSteps_SetGlobalArray("ObjectList", Objects({game::Triangle4}));
    GameSteps_SetGlobalArray("ObjectBought", Objects({game::Triangle8}));
    GameSteps_SetGlobalArray("deck", Objects({game::Triangle8, game::Cherry}));
    CInstance* passive = Make(game::Triangle8);
    EXPECT_EQ(Array("UnlockListPassive"), Objects({game::Triangle8}));
    EXPECT_EQ(Array("deck"), Objects({game::Cherry}));
    Instance_Destroy(passive);
    EXPECT_EQ(Array("ObjectList"), Objects({game::Triangle4, game::Triangle8}));
    EXPECT_TRUE(Array("ObjectBought").empty());
    // Bought and dropped again: still one entry in the unlocked list.
    GameSteps_SetGlobalArray("deck", Objects({game::Triangle8}));
    Make(game::Triangle8);
    EXPECT_EQ(Array("UnlockListPassive"), Objects({game::Triangle8}));
    EXPECT_TRUE(Array("deck").empty());
    // Made by the game (invoked): neither unlocked nor taken from the deck.
    GameSteps_SetGlobalArray("deck", Objects({game::Triangle9}));
    ASSERT_TRUE(
        GameSteps_RunScript("Generate", h->FirstInstance("GlobalManager"), {double(game::Triangle9)}));
    EXPECT_EQ(Array("deck"), Objects({game::Triangle9}));
    EXPECT_EQ(GameSteps_CountOf(Array("UnlockListPassive"), game::Triangle9), 0);
    // The whale's passive never goes to the offer list.
    CInstance* whale = Make(game::Triangle36);
    const std::vector<double> offers = Array("ObjectList");
    Instance_Destroy(whale);
    EXPECT_EQ(Array("ObjectList"), offers);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(ShopPassives, PassivesWithEventsOfTheirOwnKeepTheirItemsInPlay) {
    // A dart and a bike wheel at once, never a second while one exists.
    Make(game::Triangle26, 200, 300);
    Make(game::Triangle33, 300, 300);
    h->RunFrames(1);
    EXPECT_EQ(Count("Dart"), 1);
    EXPECT_EQ(Count("BikeWheel"), 1);
    h->RunFrames(3);
    EXPECT_EQ(Count("Dart"), 1);
    EXPECT_EQ(Count("BikeWheel"), 1);
    // Wheels become baby wheels on the next step, later ones too.
    for (double x : {700, 900, 1100}) Make(game::Wheel, x, 300);
    Make(game::Triangle22, 400, 300);
    h->RunFrames(1);
    EXPECT_EQ(Count("Wheel"), 0);
    EXPECT_EQ(Count("BabyWheel"), 3);
    Make(game::Wheel, 800, 200);
    h->RunFrames(1);
    EXPECT_EQ(Count("BabyWheel"), 4);
    // The reroll price and the heart's price.
    GameSteps_SetGlobal("costreroll", 5);
    CInstance* reroll = Make(game::Triangle17);
    EXPECT_EQ(Global("costreroll"), 1);
    Instance_Destroy(reroll);
    EXPECT_EQ(Global("costreroll"), 2);
    // The cheap heart until the passive falls on the death line.
    Make(game::DeathLine, 960, 700);
    Make(game::Triangle35, 960, 600);
    EXPECT_EQ(Global("heartpassivecost"), 1);
    ASSERT_TRUE(h->RunUntil([&] { return Count("Triangle35") == 0; }, 60)) << Console();
    EXPECT_EQ(Global("heartpassivecost"), 0);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(ShopPassives, ANewRunOffersTheAlwaysPassivesAndThoseItsMedalsAndDifficultyOpen) {
    CInstance* manager = h->FirstInstance("GlobalManager");
    const std::vector<double> always =
        Objects({game::Triangle4, game::Triangle5, game::Triangle6, game::Triangle7, game::Triangle8,
                 game::Triangle9, game::Triangle10, game::Triangle11, game::Triangle18, game::Triangle19,
                 game::Triangle21, game::Triangle22, game::Triangle26, game::Triangle33, game::Triangle35});
    struct Case {
        std::vector<double> medals;
        double difficulty;
        std::vector<double> more;
    };
    for (const Case& c :
         {Case{{}, 0, {}}, Case{{}, 6, Objects({game::Triangle39})},
          Case{Objects({game::ClaustrophobiaMedal}), 1, Objects({game::Triangle27, game::Triangle28})},
          Case{Objects({game::ClaustrophobiaMedal, game::RealityMedal}), 1,
               Objects({game::Triangle27, game::Triangle28, game::Triangle23, game::Triangle41,
                        game::Triangle29, game::Triangle37})}}) {
        GameSteps_SetGlobalObjects("UnlockListMedals", c.medals);
        GameSteps_SetGlobal("difficulty", c.difficulty);
        ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
        std::vector<double> offers = Array("ObjectList"), expected = always;
        expected.insert(expected.end(), c.more.begin(), c.more.end());
        std::sort(offers.begin(), offers.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(offers, expected) << c.difficulty;
    }
}

TEST_F(ShopPassives, StorageAndTransportPassivesActOnThePiecesAlreadyInTheArena) {
    CInstance* floppy = Make(game::FloppyDisk, 300, 300);
    Make(game::Triangle1, 100, 100);
    EXPECT_EQ(Real(floppy, "alarm[1]"), 90);
    // A car counts the sport balls towards its evolution once Triangle29 arrives.
    CInstance* car = Make(game::Car, 500, 300);
    const int need = static_cast<int>(Real(car, "generaterequirement"));
    for (int i = 0; i < need - 1; ++i) Make(game::GolfBall, 600 + 60 * i, 200);
    EXPECT_EQ(Real(car, "alarm[5]"), -1);
    Make(game::Triangle29, 150, 100);
    EXPECT_EQ(Real(car, "alarm[5]"), 30);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(ShopPassives, TheChristmasBallPassiveGeneratesABallEverySevenSecondsAtAnySpeed) {
    for (double fps : {60, 120}) {
        Run("game_set_speed", nullptr, {fps, 0});
        CInstance* passive = Make(game::Triangle12);
        EXPECT_EQ(Real(passive, "_alarmtime"), 7);
        EXPECT_EQ(Text(passive, "desc"), "tr_tri12");
        EXPECT_EQ(Real(passive, "alarm[0]"), 7 * fps);
        const int before = Count("ChristmasBall");
        Run("event_perform", passive, {2, 0});
        EXPECT_EQ(Count("ChristmasBall"), before + 1);
        EXPECT_EQ(Real(passive, "alarm[0]"), 7 * fps);
        Instance_DestroyWithoutEvent(passive);
    }
}

TEST_F(ShopPassives, TheWhalesPassiveGeneratesItsBatchesUntilItsCountRunsOut) {
    CInstance* passive = Make(game::Triangle36);
    EXPECT_EQ(Real(passive, "generaterequirement"), 999);
    EXPECT_EQ(Real(passive, "alarm[0]"), 9);  // 0.15 s at 60 steps a second
    std::map<int, int> bombs, hearts, balls;
    for (int pass = 0; pass < 300; ++pass) {
        GameSteps_SetInstanceReal(passive, "generaterequirement", 999);
        const int b = Count("Bomb"), he = Count("Heart"), c = Count("ChristmasBall");
        zvl_Object_Triangle36_Alarm_0(passive, passive, nullptr, nullptr);
        ++bombs[Count("Bomb") - b];
        ++hearts[Count("Heart") - he];
        ++balls[Count("ChristmasBall") - c];
        for (const char* made : {"Bomb", "Heart", "ChristmasBall"})
            for (CInstance* item : h->Instances(made)) Instance_DestroyWithoutEvent(item);
    }
    EXPECT_EQ(bombs.size(), 2u);
    EXPECT_GT(bombs[1], 0);
    EXPECT_GT(bombs[2], 0);
    EXPECT_EQ(hearts.size(), 2u);
    EXPECT_GT(hearts[2], 0);
    EXPECT_GT(hearts[3], 0);
    // Two, three or four balls, about 1/3, 4/9 and 2/9 of the time.
    EXPECT_EQ(balls.size(), 3u);
    EXPECT_NEAR(balls[2] / 300.0, 1.0 / 3, 0.1);
    EXPECT_NEAR(balls[3] / 300.0, 4.0 / 9, 0.1);
    EXPECT_NEAR(balls[4] / 300.0, 2.0 / 9, 0.1);
    // One item left: one full pass, the count stops at 0, the alarm is set once more, then nothing.
    GameSteps_SetInstanceReal(passive, "generaterequirement", 1);
    const int before = Count("CirclesBehavior");
    zvl_Object_Triangle36_Alarm_0(passive, passive, nullptr, nullptr);
    EXPECT_GE(Count("CirclesBehavior") - before, 5);
    EXPECT_EQ(Real(passive, "generaterequirement"), 0);
    EXPECT_EQ(Real(passive, "alarm[0]"), 30);
    GameSteps_SetInstanceReal(passive, "alarm[0]", -1);
    const int after = Count("CirclesBehavior");
    zvl_Object_Triangle36_Alarm_0(passive, passive, nullptr, nullptr);
    EXPECT_EQ(Count("CirclesBehavior"), after);
    EXPECT_EQ(Real(passive, "alarm[0]"), -1);
}

TEST_F(ShopPassives, PassivesOnOfferHaveNoEffect) {
    ASSERT_NO_FATAL_FAILURE(Goto(game::PassiveShop));
    GameSteps_SetGlobal("costreroll", 2);
    GameSteps_SetGlobal("heartpassivecost", 0);
    CInstance* reroll = Make(game::Triangle17);
    Make(game::Triangle35);
    CInstance* whale = Make(game::Triangle36);
    Make(game::Triangle26);
    h->RunFrames(2);
    EXPECT_EQ(Global("costreroll"), 2);
    EXPECT_EQ(Global("heartpassivecost"), 0);
    EXPECT_EQ(Real(whale, "alarm[0]"), -1);
    EXPECT_EQ(Count("Dart"), 0);
    Instance_Destroy(reroll);
    EXPECT_EQ(Global("costreroll"), 2);
}

// ---- the family ban ---------------------------------------------------------------------------------

TEST_F(ShopPassives, TheFamilyBanTakesItsPairOutAndItsLiftingPutsBackExactlyThat) {
    struct Case {
        int family;
        std::vector<double> common, rare, epic, legendary, offers;
        std::vector<double> commonBanned, rareBanned, epicBanned, legendaryBanned, offersBanned;
    };
    const Case cases[] = {
        // Cherry twice: one goes, one comes back.
        {1,
         Objects({game::Cherry, game::GolfBall, game::Cherry}),
         Objects({game::Mouse}),
         Objects({game::Cat}),
         Objects({game::Dog, game::LuckMedal}),
         Objects({game::Triangle4, game::Triangle9}),
         Objects({game::GolfBall, game::Cherry}),
         {},
         {},
         Objects({game::LuckMedal}),
         Objects({game::Triangle9})},
        // Epic loses only the tennis ball, legendary only the basket ball.
        {3, Objects({game::Bus, game::Cherry}), Objects({game::Car, game::BillardBall, game::Mouse}),
         Objects({game::TennisBall, game::Cat}), Objects({game::BasketBall, game::Dog}),
         Objects({game::Triangle27, game::Triangle4}), Objects({game::Cherry}), Objects({game::Mouse}),
         Objects({game::Cat}), Objects({game::Dog}), Objects({game::Triangle4})},
        // No disco ball or letter in the pools: nothing out, nothing in.
        {4, Objects({game::Cherry}), Objects({game::Mouse}), Objects({game::Cat}), Objects({game::Dog}),
         Objects({game::Triangle17, game::Triangle4}), Objects({game::Cherry}), Objects({game::Mouse}),
         Objects({game::Cat}), Objects({game::Dog}), Objects({game::Triangle4})},
        // A value that names no pair bans nothing.
        {7,
         Objects({game::Cherry}),
         {},
         {},
         {},
         Objects({game::Triangle4}),
         Objects({game::Cherry}),
         {},
         {},
         {},
         Objects({game::Triangle4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        GameSteps_SetGlobal("bannedfamily", c.family);
        GameSteps_SetGlobalArray("Circle_Common", c.common);
        GameSteps_SetGlobalArray("Circle_Rare", c.rare);
        GameSteps_SetGlobalArray("Circle_Epic", c.epic);
        GameSteps_SetGlobalArray("Circle_Legendary", c.legendary);
        GameSteps_SetGlobalArray("ObjectList", c.offers);
        GameSteps_SetGlobalArray("deck", {});
        CInstance* ban = Make(game::Triangle38);
        EXPECT_EQ(Array("Circle_Common"), c.commonBanned);
        EXPECT_EQ(Array("Circle_Rare"), c.rareBanned);
        EXPECT_EQ(Array("Circle_Epic"), c.epicBanned);
        EXPECT_EQ(Array("Circle_Legendary"), c.legendaryBanned);
        EXPECT_EQ(Array("ObjectList"), c.offersBanned);
        Instance_Destroy(ban);
        // The same pieces as before, the lifted ones last; the ban passive itself offered again.
        for (auto [global, before] :
             {std::pair{"Circle_Common", &c.common}, std::pair{"Circle_Rare", &c.rare},
              std::pair{"Circle_Epic", &c.epic}, std::pair{"Circle_Legendary", &c.legendary}}) {
            std::vector<double> now = Array(global), then = *before;
            std::sort(now.begin(), now.end());
            std::sort(then.begin(), then.end());
            EXPECT_EQ(now, then) << global;
        }
        std::vector<double> offers = Array("ObjectList"), expected = c.offers;
        expected.push_back(game::Triangle38);
        std::sort(offers.begin(), offers.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(offers, expected);
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(ShopPassives, TheBanLiftingSkipsAPassiveInTheArenaAndARestoredRunIsNotBannedAgain) {
    GameSteps_SetGlobal("bannedfamily", 2);
    GameSteps_SetGlobalArray("Circle_Common", Objects({game::Pluton}));
    GameSteps_SetGlobalArray("ObjectList", Objects({game::Triangle9, game::Triangle10}));
    CInstance* ban = Make(game::Triangle38);
    EXPECT_EQ(Text(ban, "desc"), "tr_tri38_2");
    EXPECT_TRUE(Array("ObjectList").empty());
    // Triangle9 comes into the arena (made by the game) before the ban is lifted.
    ASSERT_TRUE(
        GameSteps_RunScript("Generate", h->FirstInstance("GlobalManager"), {double(game::Triangle9)}));
    Instance_Destroy(ban);
    EXPECT_EQ(Array("ObjectList"), Objects({game::Triangle10, game::Triangle38}));
    EXPECT_EQ(Array("Circle_Common"), Objects({game::Pluton}));
    // A saved run rebuilt: neither the ban nor its lifting runs again.
    GameSteps_SetGlobal("createstate", 0);
    CInstance* restored = Make(game::Triangle38);
    EXPECT_EQ(Array("Circle_Common"), Objects({game::Pluton}));
    Instance_Destroy(restored);
    EXPECT_EQ(Array("Circle_Common"), Objects({game::Pluton}));
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(ShopPassives, TheBanRecordIsSavedWithTheRunAndLiftedAfterARestore) {
    GameSteps_SetGlobal("bannedfamily", 1);
    GameSteps_SetGlobal("active_save", 0);
    GameSteps_SetGlobalArray("Circle_Common", Objects({game::Cherry, game::GolfBall}));
    for (const char* pool : {"Circle_Rare", "Circle_Epic", "Circle_Legendary"})
        GameSteps_SetGlobalArray(pool, {});
    GameSteps_SetGlobalArray("ObjectList", Objects({game::Triangle4}));
    Make(game::Triangle38);
    CInstance* caller = h->FirstInstance("GlobalManager");
    ASSERT_TRUE(GameSteps_RunScript("SaveGameStatus", caller));
    GameSteps_SetGlobalArray("BanRemoved", {});
    ASSERT_TRUE(GameSteps_RunScript("LoadGameStatus", caller));
    EXPECT_EQ(Array("BanRemoved"), Objects({game::Cherry, game::Triangle4}));
    ASSERT_EQ(Count("Triangle38"), 1);
    GameSteps_SetGlobalArray("Circle_Common", Objects({game::GolfBall}));
    GameSteps_SetGlobalArray("ObjectList", {});
    Instance_Destroy(h->FirstInstance("Triangle38"));
    EXPECT_EQ(Array("Circle_Common"), Objects({game::GolfBall, game::Cherry}));
    EXPECT_EQ(Array("ObjectList"), Objects({game::Triangle4, game::Triangle38}));
    EXPECT_TRUE(Array("BanRemoved").empty());
}

TEST_F(ShopPassives, TheBanPassiveNamesItsPairInTheShops) {
    GameSteps_SetGlobal("bannedfamily", 2);
    GameSteps_SetGlobalArray("UnlockListItems", {});
    ASSERT_NO_FATAL_FAILURE(Goto(game::PassiveShop));
    const std::vector<double> pools = Array("Circle_Common");
    CInstance* offer = Make(game::Triangle38);
    EXPECT_EQ(Text(offer, "desc"), "tr_tri38_2");
    EXPECT_EQ(Array("Circle_Common"), pools);
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    EXPECT_EQ(Text(Make(game::Triangle38), "desc"), "tr_tri38");
}

// ---- medals -----------------------------------------------------------------------------------------

TEST_F(ShopPassives, ALockedMedalShowsDarkOutsideTheArenaOnly) {
    GameSteps_SetGlobalObjects("UnlockListMedals", Objects({game::TutoMedal}));
    CInstance* inArena = Make(game::StrikeMedal);
    EXPECT_EQ(Text(inArena, "desc"), "tr_medallocked");
    EXPECT_EQ(Text(inArena, "descLocked"), "tr_medalstrike");
    EXPECT_EQ(Real(inArena, "image_alpha"), 1);
    Instance_DestroyWithoutEvent(inArena);
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    CInstance* locked = Make(game::StrikeMedal);
    EXPECT_EQ(Text(locked, "desc"), "tr_medallocked");
    EXPECT_NEAR(Real(locked, "image_alpha"), 0.8, 1e-6);
    EXPECT_EQ(Real(locked, "image_blend"), 0);
    CInstance* held = Make(game::TutoMedal);
    EXPECT_EQ(Text(held, "desc"), "tr_medalunlocked");
    EXPECT_EQ(Real(held, "image_alpha"), 1);
}

TEST_F(ShopPassives, LuckMedalLeavesTheDeckOnceWhenDroppedAndThePoolWhenPressed) {
    GameSteps_SetGlobalArray("deck", Objects({game::LuckMedal, game::Cherry, game::LuckMedal}));
    CInstance* dropped = Make(game::LuckMedal);
    EXPECT_EQ(Array("deck"), Objects({game::Cherry, game::LuckMedal}));
    Instance_DestroyWithoutEvent(dropped);
    ASSERT_NO_FATAL_FAILURE(Goto(game::Shop));
    CInstance* spawner = h->FirstInstance("InventorySpawner");
    if (!spawner) spawner = Make(game::InventorySpawner, 960, 800);
    GameSteps_SetInstanceReal(spawner, "_arraylength", 0);
    GameSteps_SetInstanceReal(spawner, "_itemthreshold", 50);
    CInstance* offer = Make(game::LuckMedal, 500, 300);
    EXPECT_EQ(Array("deck"), Objects({game::Cherry, game::LuckMedal}));
    GameSteps_SetGlobalArray("Circle_Legendary", Objects({game::Dog, game::LuckMedal}));
    GameSteps_SetGlobal("Money", 0);
    Run("event_perform", offer, {6, 4});
    EXPECT_EQ(Array("Circle_Legendary"), Objects({game::Dog}));
    Run("event_perform", offer, {6, 4});
    EXPECT_EQ(Array("Circle_Legendary"), Objects({game::Dog}));
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(ShopPassives, TheMedalManagerEarnsTheTutorialMedalThenOneFeatMedalARun) {
    for (CInstance* piece : All("CirclesBehavior")) Instance_DestroyWithoutEvent(piece);
    // A first run at difficulty 0: the tutorial medal, difficulty 0 opened, no feat that run.
    GameSteps_SetGlobalObjects("UnlockListMedals", {});
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
    GameSteps_SetGlobal("difficultyunlocked", -1);
    GameSteps_SetGlobal("Money", 60);
    h->RunFrames(1);
    EXPECT_EQ(Array("UnlockListMedals"), Objects({game::TutoMedal}));
    EXPECT_EQ(Array("UnlocksMedalsRecap"), Objects({game::TutoMedal}));
    EXPECT_EQ(Global("difficultyunlocked"), 0);
    EXPECT_EQ(Count("TutoMedal"), 1);
    h->RunFrames(2);
    EXPECT_EQ(Count("InflationMedal"), 0);
    // The next run, two feats in one frame: the first in the order wins.
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
    for (int i = 0; i < 66; ++i) Make(game::Cherry, 100 + (i % 20) * 80, 100 + (i / 20) * 80);
    h->RunFrames(1);
    EXPECT_EQ(Array("UnlocksMedalsRecap"), Objects({game::ClaustrophobiaMedal}));
    EXPECT_EQ(Count("ClaustrophobiaMedal"), 1);
    h->RunFrames(2);
    EXPECT_EQ(Count("InflationMedal"), 0);
    EXPECT_EQ(Array("UnlockListMedals"), Objects({game::TutoMedal, game::ClaustrophobiaMedal}));
    // LuckMedal lying in the arena is recorded without a second one, even after a feat.
    Make(game::LuckMedal);
    h->RunFrames(1);
    EXPECT_EQ(Array("UnlocksMedalsRecap"), Objects({game::ClaustrophobiaMedal, game::LuckMedal}));
    EXPECT_EQ(Count("LuckMedal"), 1);
    // The unlocked list is kept without repeats.
    GameSteps_SetGlobalArray("UnlockListItems", Objects({game::Cherry, game::Cherry, game::Dog}));
    h->RunFrames(1);
    EXPECT_EQ(GameSteps_CountOf(Array("UnlockListItems"), game::Cherry), 1);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(ShopPassives, TheTutorialMedalComesThreeWaysAndTheSevenFamiliesEarnTheGamingMedal) {
    for (CInstance* piece : All("CirclesBehavior")) Instance_DestroyWithoutEvent(piece);
    struct Case {
        double difficulty, tutorialstep, lives, unlocked;
        bool earned;
        double unlockedAfter;
    };
    for (const Case& c : {Case{-1, 13, 3, -1, true, -1}, Case{-1, 12, 3, -1, false, -1},
                          Case{-1, 5, 0, -1, true, 0}, Case{0, 0, 3, 2, true, 2}}) {
        for (CInstance* medal : All("Medals")) Instance_DestroyWithoutEvent(medal);
        GameSteps_SetGlobalObjects("UnlockListMedals", {});
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
        GameSteps_SetGlobal("difficulty", c.difficulty);
        GameSteps_SetGlobal("tutorialstep", c.tutorialstep);
        GameSteps_SetGlobal("Lives", c.lives);
        GameSteps_SetGlobal("difficultyunlocked", c.unlocked);
        h->RunFrames(1);
        EXPECT_EQ(Array("UnlockListMedals"), c.earned ? Objects({game::TutoMedal}) : std::vector<double>{});
        EXPECT_EQ(Global("difficultyunlocked"), c.unlockedAfter);
    }
    // Held, no medal yet this run: six families are not enough, the seventh earns it.
    GameSteps_SetGlobal("difficulty", 0);
    GameSteps_SetGlobal("Lives", 3);
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
    for (CInstance* medal : All("Medals")) Instance_DestroyWithoutEvent(medal);
    double x = 200;
    for (int32_t piece :
         {game::Cherry, game::GolfBall, game::Ladybugs, game::Pluton, game::FloppyDisk, game::Bus})
        Make(piece, x += 150, 300);
    h->RunFrames(1);
    EXPECT_TRUE(Array("UnlocksMedalsRecap").empty());
    Make(game::WhiteDiscoball, x + 150, 300);
    h->RunFrames(1);
    EXPECT_EQ(Array("UnlocksMedalsRecap"), Objects({game::GamingMedal}));
}

TEST_F(ShopPassives, AMalusAnnouncesItselfInTheArenaOnly) {
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    Make(game::Malus, 500, 300);
    EXPECT_FALSE(static_cast<bool>(Run("audio_is_playing", nullptr, {game::snd_malus})));
    ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
    CInstance* malus = Make(game::Malus, 500, 300);
    EXPECT_EQ(Text(malus, "desc"), "tr_medalunlocked");
    EXPECT_TRUE(static_cast<bool>(Run("audio_is_playing", nullptr, {game::snd_malus})));
    // A second malus while the first one's sound plays starts no second copy.
    Make(game::Malus, 700, 300);
    EXPECT_EQ(GameSteps_SoundsPlaying(game::snd_malus), 1);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(ShopPassives, AnEmptyArenaEarnsItsMedalFromTheSecondRoundOnAndNothingOutsideTheArena) {
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
    for (CInstance* piece : All("CirclesBehavior")) Instance_DestroyWithoutEvent(piece);
    GameSteps_SetGlobal("scoreobjectiveid", 0);
    h->RunFrames(1);
    EXPECT_TRUE(Array("UnlocksMedalsRecap").empty());
    GameSteps_SetGlobal("scoreobjectiveid", 1);
    h->RunFrames(1);
    EXPECT_EQ(Array("UnlocksMedalsRecap"), Objects({game::EmptyMedal}));
    EXPECT_EQ(Count("EmptyMedal"), 1);
    // Outside the arena the manager does nothing.
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
    GameSteps_SetGlobal("Money", 80);
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    Make(game::MedalManager, 0, 0);
    h->RunFrames(2);
    EXPECT_TRUE(Array("UnlocksMedalsRecap").empty());
}

// ---- the end-of-run unlocks -------------------------------------------------------------------------

TEST_F(ShopPassives, TheRecapShowsEachMedalOfTheRunAndWhatItUnlocks) {
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    struct Case {
        std::vector<double> recap, held;
        int made;
    };
    for (const Case& c : {Case{{}, {}, 0}, Case{Objects({game::TutoMedal, game::LuckMedal}), {}, 8},
                          Case{Objects({game::RealityMedal}), Objects({game::ClaustrophobiaMedal}), 9},
                          Case{Objects({game::RealityMedal}), {}, 7}}) {
        for (CInstance* piece : All("CirclesBehavior")) Instance_DestroyWithoutEvent(piece);
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", c.recap);
        std::vector<double> held = c.held;
        held.insert(held.end(), c.recap.begin(), c.recap.end());
        GameSteps_SetGlobalObjects("UnlockListMedals", held);
        CInstance* manager = Make(game::EndGameUnlocksManager, 1500, 260);
        EXPECT_EQ(Real(manager, "_len"), c.recap.size());
        EXPECT_EQ(Count("CirclesBehavior"), c.made);
        EXPECT_TRUE(Array("UnlocksMedalsRecap").empty());
        EXPECT_EQ(Array("UnlockListMedals"), held);
        for (CInstance* made : All("CirclesBehavior")) {
            const double x = Real(made, "x"), y = Real(made, "y");
            if (y > 0) {
                EXPECT_NEAR(x, 1500, 20);
                EXPECT_NEAR(y, 260, 20);
                EXPECT_EQ(Text(made, "desc"), "tr_medalunlocked");
            } else {
                EXPECT_TRUE(y == -100 || y == -400) << y;
                EXPECT_GE(x, 1350);
                EXPECT_LE(x, 1650);
            }
        }
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- fruits and animals -----------------------------------------------------------------------------

TEST_F(ShopPassives, ADogEatsAnAppleByThePassivesItsOwnerHolds) {
    struct Case {
        std::vector<int32_t> passives;
        double points;
        bool eaten;
    };
    const Case cases[] = {{{}, 25, true},
                          {{game::Triangle6}, 50, true},
                          {{game::Triangle5}, 0, false},
                          {{game::Triangle18}, 25, true},
                          {{game::Triangle4}, 25, true},
                          {{game::Triangle18, game::Triangle4}, 25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passives.size() ? c.passives[0] : 0);
        for (CInstance* piece : All("CirclesBehavior")) Instance_DestroyWithoutEvent(piece);
        for (int32_t passive : c.passives) Make(passive, 100, 100);
        GameSteps_SetGlobal("Score", 0);
        GameSteps_SetGlobal("animalseaten", 0);
        GameSteps_SetGlobal("TotalObjectEaten", 5);
        CInstance* dog = Make(game::Dog, 900, 600);
        CInstance* apple = Make(game::Apple, 1000, 600);
        zvl_Object_Apple_Collision_Dog(apple, dog, nullptr, nullptr);
        EXPECT_EQ(Global("Score"), c.points);
        EXPECT_EQ(Count("Apple") + Count("Strawberry") + Count("Raisin") + Count("Cherry"),
                  c.eaten ? (std::count(c.passives.begin(), c.passives.end(), game::Triangle18) ? 1 : 0) : 1);
        EXPECT_EQ(Global("animalseaten"), c.eaten ? 1 : 0);
        EXPECT_EQ(Global("TotalObjectEaten"), c.eaten ? 6 : 5);
        const int ladybugs = Count("Ladybugs");
        if (std::count(c.passives.begin(), c.passives.end(), game::Triangle4)) {
            EXPECT_GE(ladybugs, 2);
            EXPECT_LE(ladybugs, 10);
        } else {
            EXPECT_EQ(ladybugs, 0);
        }
        EXPECT_EQ(Count("Dog"), 1);
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(ShopPassives, FruitsBringDeletersAndTwoDogsMergeForDoubleUnderTriangle5) {
    GameSteps_SetGlobal("deleter", 0);
    CInstance* ananas = Make(game::Ananas, 500, 300);
    EXPECT_EQ(Global("deleter"), 1);
    EXPECT_EQ(Text(ananas, "futureobject"), "Melon");
    Make(game::Apple, 800, 300);
    EXPECT_EQ(Global("deleter"), 1);
    Make(game::Triangle7, 100, 100);
    Make(game::Apple, 1100, 300);
    EXPECT_EQ(Global("deleter"), 2);
    GameSteps_SetGlobal("createstate", 0);
    Make(game::Ananas, 1400, 300);
    EXPECT_EQ(Global("deleter"), 2);
    GameSteps_SetGlobal("createstate", 1);
    // Two dogs touching under Triangle5: twice their points for the merge.
    Make(game::Triangle5, 150, 100);
    GameSteps_SetGlobal("Score", 0);
    CInstance* a = Make(game::Dog, 600, 700);
    const double points = Real(a, "combinepoints");
    Make(game::Dog, 755, 700);
    h->RunFrames(1);
    EXPECT_EQ(Count("Dog"), 0);
    EXPECT_EQ(Global("Score"), points * 2);
    EXPECT_TRUE(NoErrors()) << Console();
}

}  // namespace

}  // namespace e2e_game_shop_passives
