// The item pieces on the game's data: the runner started in-process on a data file made by zvpack,
// the arena room entered, items made there and stepped through the real stages.
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_variables.h"
#include "game/pieces/items/letter_outlines.h"
#include "game/support/script_access.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/exception/exception.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/physics/physics_fixture.h"
#include "runner/world/physics/physics_object.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"

namespace e2e_game_pieces_items {

namespace {

class GamePiecesItems : public GameTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartNewRun(datas));
        GameSteps_SetGlobalValue("deck", zv::Value::Array({}));
    }
    template <typename... Objects>
    static zv::Value Deck(Objects... objects) {
        return zv::Value::Array({zv::Value::Handle(objects)...});
    }
    // The deck's text, and the text the given deck would have.
    static std::string DeckText() { return GameSteps_GlobalText("deck"); }
    template <typename... Objects>
    static std::string TextOf(Objects... objects) {
        GameSteps_SetGlobalValue("temp", Deck(objects...));
        return GameSteps_GlobalText("temp");
    }
    // An instance made in the current room; its Create runs at once.
    CInstance* Make(const char* object, double x = 960, double y = 500) {
        const int32_t index = Object_FindByName(object);
        EXPECT_GE(index, 0) << object;
        return Instance_CreateLayerByName(index, static_cast<float>(x), static_cast<float>(y), "Instances",
                                          nullptr, nullptr);
    }
    // Every piece the cases make, gone.
    void Clear() {
        for (const char* object :
             {"Coins", "Brick", "Bomb", "TNT", "Cherry", "Strawberry", "Donut", "Triangle15", "Triangle39"})
            for (CInstance* made : h->Instances(object)) Instance_Destroy(made);
    }
    int Count(const char* object) const { return h->InstanceCount(object); }
    double NbDestroy() const { return datas[g_VAR_NbDestroy].Real(); }
    void NoErrors() const { EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console(); }

    zv::Value datas;  // the run's statistics, shared with the global
};

// The TNT clears every ordinary piece of the room, wherever it lies, and spares the other blasters,
// passive items and (under Triangle39) bricks.
TEST_F(GamePiecesItems, TntClearsTheRoomButItsExceptions) {
    struct Case {
        const char* passive;
        int coins;
        bool bricksGuarded;
        double score;
    };
    for (const Case& c : {Case{nullptr, 12, false, 13}, Case{"Triangle15", 12, false, 65},
                          Case{"Triangle39", 12, true, 12}, Case{nullptr, 0, false, 1}}) {
        SCOPED_TRACE(std::string(c.passive ? c.passive : "no passive") + " " + std::to_string(c.coins));
        GameSteps_SetGlobalValue("Score", 0);
        datas[g_VAR_NbDestroy] = 0;
        if (c.passive) Make(c.passive, 100, 100);
        for (int n = 0; n < c.coins; ++n) Make("Coins", 400 + (n % 6) * 200, 200 + (n / 6) * 200);
        Make("Brick", 300, 700);
        Make("Bomb", 1500, 700);
        Make("Bomb", 1700, 700);
        CInstance* second = Make("TNT", 1300, 700);
        CInstance* tnt = Make("TNT", 1100, 700);
        EXPECT_EQ(GameSteps_InstanceReal(tnt, "alarm[0]"), 180);
        GameSteps_SetInstanceReal(tnt, "alarm[0]", 1);
        h->RunFrames(1);
        EXPECT_EQ(Count("TNT"), 1);
        EXPECT_EQ(Count("Coins"), 0);
        EXPECT_EQ(Count("Brick"), c.bricksGuarded ? 1 : 0);
        EXPECT_EQ(Count("Bomb"), 2);
        const double cleared = c.coins + (c.bricksGuarded ? 0 : 1);
        EXPECT_EQ(h->GlobalReal("Score"), c.score);
        EXPECT_EQ(NbDestroy(), cleared + 1);
        EXPECT_GT(GameSteps_InstanceReal(second, "alarm[0]"), 0);  // still on its own fuse
        Clear();
    }
    NoErrors();
}

// The bomb removes what its circle of 100 reaches (by the pieces' masks, not their origins) and
// pays 3 a piece only under Triangle15; the bomb counts itself too.
TEST_F(GamePiecesItems, BombClearsItsCircleAfterThreeSeconds) {
    for (const bool paid : {false, true}) {
        SCOPED_TRACE(paid ? "Triangle15" : "unpaid");
        GameSteps_SetGlobalValue("Score", 0);
        datas[g_VAR_NbDestroy] = 0;
        if (paid) Make("Triangle15", 100, 100);
        CInstance* bomb = Make("Bomb", 960, 600);
        EXPECT_EQ(GameSteps_InstanceReal(bomb, "alarm[0]"), 180);
        Make("Coins", 870, 600);   // origin inside
        Make("Coins", 1090, 600);  // origin outside, mask inside
        Make("Coins", 960, 300);   // beyond
        Make("TNT", 960, 690);
        Make("Bomb", 1050, 520);
        GameSteps_SetInstanceReal(bomb, "alarm[0]", 1);
        h->RunFrames(1);
        EXPECT_EQ(Count("Coins"), 1);
        EXPECT_EQ(Count("TNT"), 1);
        EXPECT_EQ(Count("Bomb"), 1);
        EXPECT_EQ(NbDestroy(), 3);
        EXPECT_EQ(h->GlobalReal("Score"), paid ? 6 : 0);
        Clear();
    }
    NoErrors();
}

// Outside the arena room the blasters never arm, and the items neither leave the deck, grant
// deleters, pay points nor add lives; the heart is priced 5 there while its passive says so.
TEST_F(GamePiecesItems, ItemsOutsideTheArenaDoNothing) {
    GoTo(game::Shop, 2);
    GameSteps_SetGlobalValue("deck", Deck(game::Bullet, game::ChristmasBall));
    GameSteps_SetGlobalValue("deleter", 0);
    GameSteps_SetGlobalValue("Lives", 3);
    GameSteps_SetGlobalValue("heartpassivecost", 1);
    EXPECT_EQ(GameSteps_InstanceReal(Make("TNT"), "alarm[0]"), -1);
    EXPECT_EQ(GameSteps_InstanceReal(Make("Bomb"), "alarm[0]"), -1);
    EXPECT_EQ(GameSteps_InstanceReal(Make("Eyeball"), "alarm[4]"), -1);
    Make("Bullet");
    Make("ChristmasBall");
    EXPECT_EQ(h->InstanceReal(Make("Heart", 960, 300), "objcost"), 5);  // its label drawn there
    EXPECT_EQ(DeckText(), TextOf(game::Bullet, game::ChristmasBall));
    EXPECT_EQ(h->GlobalReal("deleter"), 0);
    EXPECT_EQ(h->GlobalReal("Score"), 0);
    EXPECT_EQ(h->GlobalReal("Lives"), 3);
    h->RunFrames(200);
    EXPECT_EQ(Count("TNT"), 1);
    EXPECT_EQ(Count("Eyeball"), 1);
    NoErrors();
}

// A played item takes its first deck entry out; none when the deck holds none of it; about three
// in ten under Triangle42.
TEST_F(GamePiecesItems, PlayedItemsLeaveTheDeck) {
    GameSteps_SetGlobalValue("deleter", 0);
    GameSteps_SetGlobalValue("deck", Deck(game::Coins, game::Bullet, game::Cherry, game::Bullet));
    Instance_Destroy(Make("Bullet"));
    EXPECT_EQ(DeckText(), TextOf(game::Coins, game::Cherry, game::Bullet));
    EXPECT_EQ(h->GlobalReal("deleter"), 1);
    GameSteps_SetGlobalValue("deck", Deck(game::Coins, game::Cherry));
    Instance_Destroy(Make("Bullet"));
    EXPECT_EQ(DeckText(), TextOf(game::Coins, game::Cherry));

    Make("Triangle42", 100, 100);
    const std::string empty = TextOf();
    int removed = 0;
    for (int n = 0; n < 300; ++n) {
        GameSteps_SetGlobalValue("deck", Deck(game::Bullet));
        Instance_Destroy(Make("Bullet"));
        if (DeckText() == empty) ++removed;
    }
    EXPECT_GT(removed, 60);
    EXPECT_LT(removed, 120);
    NoErrors();
}

// The Christmas ball pays 2 to 10 on a live arrival, -25 to 50 under Triangle13, nothing when
// restored from a save.
TEST_F(GamePiecesItems, ChristmasBallArrivalPoints) {
    double least = 1000, most = -1000;
    for (int n = 0; n < 150; ++n) {
        const double before = h->GlobalReal("Score");
        Instance_Destroy(Make("ChristmasBall"));
        const double paid = h->GlobalReal("Score") - before;
        least = std::min(least, paid);
        most = std::max(most, paid);
    }
    EXPECT_EQ(least, 2);
    EXPECT_EQ(most, 10);
    Make("Triangle13", 100, 100);
    least = 1000;
    for (int n = 0; n < 300; ++n) {
        const double before = h->GlobalReal("Score");
        Instance_Destroy(Make("ChristmasBall"));
        least = std::min(least, h->GlobalReal("Score") - before);
    }
    EXPECT_LT(least, 0);
    EXPECT_GE(least, -25);
    GameSteps_SetGlobalValue("createstate", 0);
    const double before = h->GlobalReal("Score");
    Make("ChristmasBall");
    EXPECT_EQ(h->GlobalReal("Score"), before);
    NoErrors();
}

// A donut dropped on a piece with a next tier lifts it: both go, one piece of the next tier comes.
// On a piece without one it stays.
TEST_F(GamePiecesItems, DonutLiftsTheTouchedPiece) {
    Make("Cherry", 960, 600);
    Make("Donut", 960, 470);
    ASSERT_TRUE(h->RunUntil([&] { return Count("Strawberry") == 1; }, 120)) << Console();
    EXPECT_EQ(Count("Cherry"), 0);
    EXPECT_EQ(Count("Donut"), 0);
    Clear();
    Make("Coins", 960, 600);
    Make("Donut", 960, 515);
    h->RunFrames(60);
    EXPECT_EQ(Count("Donut"), 1);
    EXPECT_EQ(Count("Coins"), 1);
    NoErrors();
}

// A heart adds a life on every arrival in the arena room and merges only while Triangle35 is held.
TEST_F(GamePiecesItems, HeartAddsALifeAndMergesUnderTriangle35) {
    GameSteps_SetGlobalValue("Lives", 3);
    CInstance* heart = Make("Heart", 700, 500);
    EXPECT_EQ(h->GlobalReal("Lives"), 4);
    GameSteps_SetGlobalValue("createstate", 0);  // a restored heart counts as well
    Make("Heart", 1300, 500);
    EXPECT_EQ(h->GlobalReal("Lives"), 5);
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceString(heart, "futureobject"), "None");
    Make("Triangle35", 100, 100);
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceString(heart, "futureobject"), "Heart");
    NoErrors();
}

// The dart ignores passive items, sticks to the first ordinary piece it touches, and pays 1 to 20
// once that piece is gone.
TEST_F(GamePiecesItems, DartSticksAndPaysWhenItsPieceGoes) {
    CInstance* passive = Make("Triangle9", 960, 555);
    CInstance* dart = Make("Dart", 960, 500);
    h->RunFrames(5);
    EXPECT_FALSE(h->InstanceReal(dart, "hascollide"));
    Instance_Destroy(passive);
    CInstance* coin = Make("Coins", 960, 580);
    ASSERT_TRUE(h->RunUntil([&] { return h->InstanceReal(dart, "hascollide") != 0; }, 120));
    h->RunFrames(10);
    EXPECT_EQ(Count("Dart"), 1);
    EXPECT_EQ(h->GlobalReal("Score"), 0);
    Instance_Destroy(coin);
    h->RunFrames(1);
    EXPECT_EQ(Count("Dart"), 0);
    EXPECT_GE(h->GlobalReal("Score"), 1);
    EXPECT_LE(h->GlobalReal("Score"), 20);
    NoErrors();
}

// The eyeball becomes a piece of the deck in place, copies an item as a fresh instance, and keeps
// trying every two frames while its draw is rejected; Triangle30 adds the draw to the deck.
TEST_F(GamePiecesItems, EyeballsCopyADrawnPiece) {
    GameSteps_SetGlobalValue("deck", Deck(game::Cherry));
    CInstance* eye = Make("Eyeball");
    EXPECT_EQ(GameSteps_InstanceReal(eye, "alarm[4]"), 30);
    h->RunFrames(31);
    EXPECT_EQ(Count("Eyeball"), 0);
    EXPECT_EQ(Count("Cherry"), 1);
    Clear();

    GameSteps_SetGlobalValue("deck", Deck(game::Eyeball, game::LuckMedal, game::Triangle9));
    CInstance* stuck = Make("Eyeball");
    h->RunFrames(60);
    EXPECT_EQ(Count("Eyeball"), 1);
    EXPECT_GT(GameSteps_InstanceReal(stuck, "alarm[4]"), 0);
    EXPECT_LE(GameSteps_InstanceReal(stuck, "alarm[4]"), 2);
    Instance_Destroy(stuck);

    Make("Triangle30", 100, 100);
    GameSteps_SetGlobalValue("deck", Deck(game::Coins));
    Make("Eyeball");
    h->RunFrames(31);
    EXPECT_EQ(Count("Eyeball"), 0);
    EXPECT_EQ(Count("Coins"), 1);
    EXPECT_EQ(DeckText(), TextOf(game::Coins, game::Coins));
    Clear();

    GameSteps_SetGlobalValue("UnlockListItems", Deck(game::GoldenEyeball, game::GoldenEyeball));
    CInstance* golden = Make("GoldenEyeball");
    EXPECT_EQ(GameSteps_InstanceReal(golden, "alarm[4]"), 60);
    h->RunFrames(70);
    EXPECT_EQ(Count("GoldenEyeball"), 1);
    GameSteps_SetGlobalValue("UnlockListItems", Deck(game::Cherry));
    h->RunFrames(3);
    EXPECT_EQ(Count("GoldenEyeball"), 0);
    EXPECT_EQ(Count("Cherry"), 1);
    NoErrors();
}

// J, L and S carry their outlines' bodies: they fall, touch and turn at their own rates in the
// arena room, 1.5 times as fast under Triangle31, and hold no error in the binding.
TEST_F(GamePiecesItems, LettersTurnAtTheirRates) {
    struct Case {
        const char* letter;
        double perSecond;
    };
    for (const bool fast : {false, true}) {
        CInstance* passive = fast ? Make("Triangle31", 100, 100) : nullptr;
        // Owned, and kept still beside the arena.
        if (passive) GameSteps_SetInstanceReal(passive, "phy_active", 0);
        for (const Case& c : {Case{"JLetter", 6}, Case{"LLetter", 150}, Case{"ILetter", 30}}) {
            SCOPED_TRACE(std::string(c.letter) + (fast ? " Triangle31" : ""));
            CInstance* letter = Make(c.letter, 960, 300);
            if (std::string(c.letter) == "ILetter") letter = h->FirstInstance("ILetter");
            ASSERT_NE(letter, nullptr);
            const double start = GameSteps_InstanceReal(letter, "phy_rotation");
            const double y = GameSteps_InstanceReal(letter, "y");
            h->RunFrames(20);
            const double turned = GameSteps_InstanceReal(letter, "phy_rotation") - start;
            EXPECT_NEAR(turned, c.perSecond * (fast ? 1.5 : 1) / 3, 0.01);
            if (std::string(c.letter) != "ILetter") {
                EXPECT_GT(GameSteps_InstanceReal(letter, "y"), y);
            }
            Instance_Destroy(letter);
        }
        if (passive) Instance_Destroy(passive);
    }
    CInstance* s = Make("SLetter", 960, 300);
    const double start = GameSteps_InstanceReal(s, "phy_rotation");
    h->RunFrames(10);
    EXPECT_LT(GameSteps_InstanceReal(s, "phy_rotation"), start - 0.9);  // at least 0.1 a step, backwards
    EXPECT_GT(GameSteps_InstanceReal(s, "y"), 300);
    NoErrors();
}

// Two J letters that touch become one Z letter, their points doubled per letter passive; a J
// touching an L merges with nothing.
TEST_F(GamePiecesItems, SameLettersMergeWithDoubledPoints) {
    struct Case {
        std::vector<const char*> passives;
        double score;
    };
    for (const Case& c : {Case{{}, 2}, Case{{"Triangle31"}, 4}, Case{{"Triangle31", "Triangle32"}, 8}}) {
        SCOPED_TRACE(c.passives.size());
        GameSteps_SetGlobalValue("Score", 0);
        std::vector<CInstance*> owned;
        for (const char* passive : c.passives) owned.push_back(Make(passive, 100, 100 + 40 * owned.size()));
        Make("JLetter", 960, 400);
        Make("JLetter", 960, 480);
        ASSERT_TRUE(h->RunUntil([&] { return Count("ZLetter") == 1; }, 120)) << Console();
        EXPECT_EQ(Count("JLetter"), 0);
        EXPECT_EQ(h->GlobalReal("Score"), c.score);
        for (CInstance* made : h->Instances("ZLetter")) Instance_Destroy(made);
        for (CInstance* passive : owned) Instance_Destroy(passive);
    }
    Make("JLetter", 960, 400);
    Make("LLetter", 960, 540);
    h->RunFrames(60);
    EXPECT_EQ(Count("JLetter"), 1);
    EXPECT_EQ(Count("LLetter"), 1);
    NoErrors();
}

// Each I letter takes a marker's place; with the markers gone the next one vanishes. A contact
// scores 10 at most once every half second.
TEST_F(GamePiecesItems, ILettersTakeTheMarkersAndScoreTheirContacts) {
    const int spots = Count("ILetterSpot");
    ASSERT_EQ(spots, 4);
    for (int n = 0; n < spots; ++n) Make("ILetter", 960, 200);
    EXPECT_EQ(Count("ILetterSpot"), 0);
    EXPECT_EQ(Count("ILetter"), spots);
    Make("ILetter", 960, 200);
    EXPECT_EQ(Count("ILetter"), spots);
    for (CInstance* letter : h->Instances("ILetter")) Instance_Destroy(letter);

    GameSteps_SetGlobalValue("Score", 0);
    CInstance* spot = Make("ILetterSpot", 960, 600);
    ASSERT_NE(spot, nullptr);
    CInstance* bar = Make("ILetter");
    EXPECT_EQ(GameSteps_InstanceReal(bar, "phy_position_y"), 600);
    Make("Coins", 960, 540);
    ASSERT_TRUE(h->RunUntil([&] { return h->GlobalReal("Score") > 0; }, 60));
    EXPECT_EQ(h->GlobalReal("Score"), 10);
    EXPECT_TRUE(h->InstanceReal(bar, "bounce"));
    h->RunFrames(20);
    EXPECT_EQ(h->GlobalReal("Score"), 10);  // cooling down
    NoErrors();
}

// Every letter outline is a set of polygons the physics library takes as they stand: 3 to 8 points,
// each turn a strict left turn in the world's frame (y downwards, so clockwise on the screen) and an
// area far above the library's least; the runner takes each point as it is added (each prefix is
// convex too), and the library's own hull keeps every point. Bound to a letter in the arena, each
// polygon keeps its points and its area.
TEST_F(GamePiecesItems, LetterOutlinesAreValidPhysicsPolygons) {
    ASSERT_TRUE(g_RunRoom && g_RunRoom->physics);
    const float scale = g_RunRoom->physics->scale;
    const std::vector<items::LetterOutline>& outlines = items::Letters_Outlines();
    std::vector<std::string> letters;
    for (const items::LetterOutline& outline : outlines) letters.emplace_back(outline.object);
    EXPECT_EQ(letters, (std::vector<std::string>{"JLetter", "LLetter", "SLetter", "TLetter", "ZLetter"}));
    const auto turn = [](const items::LetterPoint& a, const items::LetterPoint& b,
                         const items::LetterPoint& c) {
        return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    };
    for (const items::LetterOutline& outline : outlines) {
        SCOPED_TRACE(outline.object);
        std::vector<double> areas;  // square metres
        for (size_t p = 0; p < outline.polygons.size(); ++p) {
            SCOPED_TRACE("polygon " + std::to_string(p + 1));
            const items::LetterPolygon& polygon = outline.polygons[p];
            const size_t n = polygon.size();
            EXPECT_GE(n, 3u);
            EXPECT_LE(n, static_cast<size_t>(b2_maxPolygonVertices));
            for (size_t prefix = 3; prefix <= n; ++prefix)
                for (size_t i = 0; i < prefix; ++i)
                    EXPECT_GT(turn(polygon[i], polygon[(i + 1) % prefix], polygon[(i + 2) % prefix]), 0)
                        << "at point " << i + 1 << " of the first " << prefix;

            CPhysicsFixture* fixture = PhysicsFixture_Create();
            fixture->SetPolygonShape();
            std::vector<b2Vec2> points;
            for (const items::LetterPoint& point : polygon) {
                points.emplace_back(static_cast<float>(point.x) * scale, static_cast<float>(point.y) * scale);
                try {
                    EXPECT_TRUE(fixture->AddPoint(points.back().x, points.back().y));
                } catch (const KKZVLException&) {
                    ADD_FAILURE() << "point " << points.size() << " refused";
                }
            }
            PhysicsFixture_Delete(fixture->id);

            b2PolygonShape shape;
            shape.Set(points.data(), static_cast<int32_t>(n));
            EXPECT_EQ(shape.m_count, static_cast<int32_t>(n));
            EXPECT_TRUE(shape.Validate());
            b2MassData mass;
            shape.ComputeMass(&mass, 1);
            EXPECT_GT(mass.mass, 1000 * b2_epsilon);
            areas.push_back(mass.mass);
        }

        CInstance* letter = Make(std::string(outline.object).c_str(), 960, 300);
        ASSERT_TRUE(letter && letter->physicsObject);
        ASSERT_EQ(letter->physicsObject->fixtures.size(), outline.polygons.size());
        size_t k = 0;
        for (const auto& [id, bound] : letter->physicsObject->fixtures) {
            ASSERT_EQ(bound->GetType(), b2Shape::e_polygon);
            const auto* shape = static_cast<const b2PolygonShape*>(bound->GetShape());
            EXPECT_EQ(shape->m_count, static_cast<int32_t>(outline.polygons[k].size())) << "bound " << k + 1;
            b2MassData mass;
            shape->ComputeMass(&mass, 1);
            EXPECT_NEAR(mass.mass, areas[k], areas[k] * 1e-4) << "bound " << k + 1;
            EXPECT_FLOAT_EQ(bound->GetDensity(), static_cast<float>(outline.density));
            ++k;
        }
        Instance_Destroy(letter);
    }
    NoErrors();
}

// A piece whose body is built in code carries it once: after a trip to the shop and back, and when a
// saved run brings it back, it has exactly its own polygons (for the bike wheel, its object's circle
// and its own), however many Room Starts it has seen.
TEST_F(GamePiecesItems, CodeBuiltBodiesAreBoundOnceAfterRoomChangesAndLoads) {
    struct Case {
        const char* piece;
        size_t fixtures;
    };
    const Case cases[] = {{"JLetter", 2}, {"LLetter", 2}, {"SLetter", 5},
                          {"TLetter", 2}, {"ZLetter", 2}, {"BikeWheel", 2}};
    const auto bound = [&](const char* piece) -> size_t {
        CInstance* made = h->FirstInstance(piece);
        return made && made->physicsObject ? made->physicsObject->fixtures.size() : 0;
    };
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Case& c : cases) EXPECT_EQ(bound(c.piece), c.fixtures) << c.piece;
    };
    double x = 420;
    for (const Case& c : cases) {
        Make(c.piece, x, 300);
        x += 230;
    }
    h->RunFrames(1);
    check("made");
    GoTo(game::Shop, 2);
    GoTo(game::Arena, 2);
    check("back from the shop");
    CInstance* manager = h->FirstInstance("GlobalManager");
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(h->RunScript("SaveGameStatus", manager)) << Console();
    GoTo(game::Shop, 2);
    GameSteps_SetGlobalValue("loadgame", 1);
    GoTo(game::Arena, 2);
    ASSERT_EQ(h->GlobalReal("loadgame"), 0);
    check("restored by a load");
    NoErrors();
}

// A letter drawn at another scale (the shop's deck shelf shrinks its pieces) binds its outline scaled
// about its origin, which is its sprite's centre: the body stays under the picture.
TEST_F(GamePiecesItems, ALetterAtAnotherScaleBindsItsOutlineUnderItsPicture) {
    ASSERT_TRUE(g_RunRoom && g_RunRoom->physics);
    const float metres = g_RunRoom->physics->scale;
    constexpr float kScale = 0.5f;
    std::vector<CInstance*> letters;
    const std::vector<items::LetterOutline>& outlines = items::Letters_Outlines();
    double x = 300;
    for (const items::LetterOutline& outline : outlines) {
        CInstance* made = Make(std::string(outline.object).c_str(), x, 300);
        ASSERT_NE(made, nullptr) << outline.object;
        made->SetImageXScale(kScale);
        made->SetImageYScale(kScale);
        letters.push_back(made);
        x += 300;
    }
    // The room start binds the bodies again at the scale they now have.
    GoTo(game::Shop, 2);
    GoTo(game::Arena, 2);
    for (size_t l = 0; l < letters.size(); ++l) {
        const items::LetterOutline& outline = outlines[l];
        SCOPED_TRACE(outline.object);
        ASSERT_TRUE(letters[l]->physicsObject);
        ASSERT_EQ(letters[l]->physicsObject->fixtures.size(), outline.polygons.size());
        size_t k = 0;
        for (const auto& [id, bound] : letters[l]->physicsObject->fixtures) {
            const auto* shape = static_cast<const b2PolygonShape*>(bound->GetShape());
            for (const items::LetterPoint& point : outline.polygons[k]) {
                const b2Vec2 want(static_cast<float>(point.x) * kScale * metres,
                                  static_cast<float>(point.y) * kScale * metres);
                float nearest = 1e9f;
                for (int32_t v = 0; v < shape->m_count; ++v)
                    nearest = std::min(nearest, (shape->m_vertices[v] - want).Length());
                EXPECT_LT(nearest / metres, 0.01f)
                    << "polygon " << k + 1 << " point (" << point.x << ", " << point.y << ")";
            }
            ++k;
        }
    }
    NoErrors();
}

// The T letter stands at 15 degrees a drop of the run, the Z letter at three times the direction
// to the dropper (both 1.5 times under Triangle31); two T letters make an I letter.
TEST_F(GamePiecesItems, TAndZLettersFollowTheRunAndTheDropper) {
    datas[g_VAR_NbPlayed] = 7;
    CInstance* t = Make("TLetter", 960, 500);
    h->RunFrames(1);
    EXPECT_DOUBLE_EQ(GameSteps_InstanceReal(t, "phy_rotation"), 105);
    CInstance* fast = Make("Triangle31", 100, 100);
    h->RunFrames(1);
    EXPECT_DOUBLE_EQ(GameSteps_InstanceReal(t, "phy_rotation"), 157.5);
    Instance_Destroy(fast);
    Instance_Destroy(t);

    CInstance* cloud = h->FirstInstance("Cloud");
    ASSERT_NE(cloud, nullptr);
    CInstance* z = Make("ZLetter", h->InstanceReal(cloud, "x"), 600);
    h->RunFrames(1);
    const double dx = h->InstanceReal(cloud, "x") - GameSteps_InstanceReal(z, "phy_position_x");
    const double dy = h->InstanceReal(cloud, "y") - GameSteps_InstanceReal(z, "phy_position_y");
    double direction = std::atan2(-dy, dx) * 180 / M_PI;
    if (direction < 0) direction += 360;
    EXPECT_NEAR(direction, 90, 1);
    EXPECT_NEAR(GameSteps_InstanceReal(z, "phy_rotation"), direction * 3, 0.01);
    Instance_Destroy(z);

    Make("Triangle31", 100, 100);
    Make("Triangle32", 100, 140);
    Make("TLetter", 960, 400);
    Make("TLetter", 960, 600);
    ASSERT_TRUE(h->RunUntil([&] { return Count("TLetter") == 0; }, 120)) << Console();
    EXPECT_EQ(h->GlobalReal("Score"), 400);
    EXPECT_EQ(Count("ILetter"), 1);
    NoErrors();
}

}  // namespace

}  // namespace e2e_game_pieces_items
