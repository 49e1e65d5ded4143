// The real game's content (content/game) built once with zvpack for the whole suite: the numbers the
// code relies on stay where they are, every room starts and runs without a runtime error or an asset
// warning, each with its size, view, physics world, persistence and layers, and the translation
// table has the shape its readers expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "content_ids/game.h"
#include "game/game_table.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/graphics/device/startup.h"
#include "runner/graphics/effects/effects_manager.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/sprites/sprite.h"
#include "runner/sequences/sequence.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/shell/support/csv.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/job_wait.h"
#include "tools/zvpack/lib/font.h"

namespace e2e_game_content {

namespace {

class GameContent : public ::testing::Test {
  protected:
    // One content build for every case.
    static void SetUpTestSuite() { options_ = new E2EOptions(ContentGame_RealGame()); }
    static void TearDownTestSuite() {
        delete options_;
        options_ = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(options_->dataFile.empty() && options_->dataFileFrom.empty()) << "the game's content did not build";
    }
    static E2EOptions* options_;
};
E2EOptions* GameContent::options_ = nullptr;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Indices the game's code uses as numbers: rooms by place, and the sprites, sounds and particle
// system it names by index.
TEST_F(GameContent, TheManifestKeepsTheNumbersTheCodeUses) {
    const struct {
        const char* what;
        int32_t id, wanted;
    } cases[] = {
        {"room Loading", game::Loading, 0},
        {"room Home", game::Home, 1},
        {"room Recap", game::Recap, 2},
        {"room Arena", game::Arena, 3},
        {"room Inventory", game::Inventory, 4},
        {"room RoundEnd", game::RoundEnd, 5},
        {"room Shop", game::Shop, 6},
        {"room ArenaView", game::ArenaView, 7},
        {"room PassiveShop", game::PassiveShop, 8},
        {"room Pause", game::Pause, 9},
        {"room Settings", game::Settings, 10},
        {"room TitleCard", game::TitleCard, 11},
        {"room Empty", game::Empty, 12},
        {"room DeckEdit", game::DeckEdit, 13},
        {"room Credits", game::Credits, 14},
        {"room Unlocks", game::Unlocks, 15},
        {"room Unlocks_Child_0", game::Unlocks_Child_0, 16},
        {"room Unlocks_Child_5", game::Unlocks_Child_5, 21},
        {"left arrow", game::spr_arrow_left, 13},
        {"selected button", game::spr_button_selected, 27},
        {"pressed button", game::spr_button_pressed, 28},
        {"button", game::spr_button, 29},
        {"hovered button", game::spr_button_hover, 30},
        {"right arrow", game::spr_arrow_right, 51},
        {"refusal sound", game::snd_refuse, 1},
        {"confirm sound", game::snd_confirm, 2},
        {"life-lost sound", game::snd_life_lost, 8},
        {"life-lost burst", game::ps_life_lost, 0},
        {"sound effects group", game::audiogroup_sfx, 1},
        {"music group", game::audiogroup_music, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(c.id, c.wanted) << c.what;
}

// The object indices the game's code and its tables rely on, in the name order the data file
// numbers objects by; the indices between them that name nothing of the game are inert placeholders
// named after the object before their gap.
TEST_F(GameContent, TheObjectTreeKeepsItsAnchorsAndItsPlaceholdersInert) {
    E2EHarness h(*options_);
    ASSERT_TRUE(h.Start());
    const std::pair<const char*, int32_t> anchors[] = {{"Animals", 3},
                                                       {"ArenaParent", 39},
                                                       {"B_CancelDeleteData", 47},
                                                       {"B_ConfirmDeleteData", 59},
                                                       {"BowlingPin", 137},
                                                       {"Car", 144},
                                                       {"Celestials", 148},
                                                       {"CirclesBehavior", 151},
                                                       {"Cloud", 153},
                                                       {"Coins", 154},
                                                       {"CursorController", 159},
                                                       {"Discoballs", 165},
                                                       {"Fruits", 179},
                                                       {"GlobalManager", 182},
                                                       {"MoneyBill", 225},
                                                       {"OtherObjects", 232},
                                                       {"PassiveParent", 236},
                                                       {"SportBalls", 251},
                                                       {"Storage", 252},
                                                       {"StrangeLetters", 253},
                                                       {"Transportations", 263},
                                                       {"Triangle14", 269},
                                                       {"Triangle19", 274},
                                                       {"Triangle21", 277},
                                                       {"Triangle25", 281},
                                                       {"Triangle27", 283},
                                                       {"UI_GameOver", 328},
                                                       {"UI_Victory", 361},
                                                       {"Wheel", 373}};
    for (const auto& [name, wanted] : anchors) EXPECT_EQ(Object_FindByName(name), wanted) << name;
    int32_t count = 0;
    while (Object_Get(count)) ++count;
    EXPECT_GE(count, 377);
    // Every parent chain ends; a placeholder (<object>_<n>, its gap's first neighbour an object) has
    // no parent, sprite, body or handler, and no instance of it is placed.
    std::vector<std::string> handlers;
    const CompiledFunctionTable& table = Game_CompiledFunctions();
    for (size_t i = 0; i < table.count; ++i) handlers.emplace_back(table.entries[i].name);
    static const std::regex placeholder("(.+)_([0-9]+)");
    int placeholders = 0;
    for (int32_t i = 0; i < count; ++i) {
        const CObject* o = Object_Get(i);
        int depth = 0;
        for (const CObject* p = o->parent; p && depth < 64; p = p->parent) ++depth;
        EXPECT_LT(depth, 64) << o->name;
        std::cmatch m;
        if (!std::regex_match(o->name, m, placeholder) || Object_FindByName(m[1].str().c_str()) < 0) continue;
        ++placeholders;
        EXPECT_EQ(o->parent, nullptr) << o->name;
        EXPECT_EQ(o->spriteIndex, -1) << o->name;
        EXPECT_FALSE(o->usesPhysics) << o->name;
        const std::string prefix = std::string("zvl_Object_") + o->name + "_";
        for (const std::string& f : handlers) EXPECT_NE(f.rfind(prefix, 0), 0u) << f;
    }
    EXPECT_GE(placeholders, 377 - 347);
    const std::string rooms = ReadText(ContentGame_Folder("game") + "/rooms.json");
    EXPECT_EQ(rooms.find("\"Metro_1\""), std::string::npos);
}

// Console lines that tell of a fault: a runtime error or an asset that could not be used.
std::vector<std::string> FaultLines(const std::vector<std::string>& lines) {
    static const std::regex fault("error|warning|not found|missing|unable|invalid|failed|cannot",
                                  std::regex::icase);
    // Start-up lines of the test machine, not of the game: the runner's own report window being made,
    // a window icon (the data format carries none), no sound card.
    static const std::regex machine(
        "Create Error Form|Unable to load (small )?icon|Warning: Could not initialize audio output device.*");
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (std::regex_search(line, fault) && !std::regex_match(line, machine)) out.push_back(line);
    return out;
}

// The room's own layers, not those made at run time for an instance's depth.
std::vector<std::string> LayerNames(const CRoom* room) {
    std::vector<const CLayer*> layers;
    for (const CLayer* l = room->firstLayer; l; l = l->next)
        if (!l->dynamic) layers.push_back(l);
    // Back to front: the deepest first.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const CLayer* a, const CLayer* b) { return a->depth > b->depth; });
    std::vector<std::string> names;
    for (const CLayer* l : layers) names.emplace_back(l->name.text ? l->name.text : "");
    return names;
}

// A run set up as the menus start one, so that the play rooms find the run's state.
// The run's set-up ends in the arena, where the manager clears the pieces a step later; a room
// asked for before that would lose the pieces it shows to that clearing.
void StartARun(E2EHarness& h) {
    ASSERT_EQ(h.RunFrames(1), 1);
    CInstance* manager = h.FirstInstance("GlobalManager");
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {1}));
    ASSERT_TRUE(h.RunUntil([&] { return h.CurrentRoom() == game::Arena; }, 10));
    ASSERT_EQ(h.RunFrames(2), 2);
}

TEST_F(GameContent, EveryRoomStartsAndRunsWithoutFaults) {
    E2EHarness h(*options_);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.CurrentRoom(), game::Loading);
    EXPECT_TRUE(std::filesystem::exists(h.GameFolder() + "/locale.csv"))
        << "the translation table is read from beside the data file";
    // The sound groups load on their own thread while the loading room waits for them: the walk
    // starts once they are there, so that no room's music starts before its group however busy the
    // machine is.
    ASSERT_TRUE(e2e::RunUntilWithin(h, [] {
        return Audio_GroupIsLoaded(game::audiogroup_music) && Audio_GroupIsLoaded(game::audiogroup_sfx);
    })) << "the sound groups did not load";
    ASSERT_NO_FATAL_FAILURE(StartARun(h));
    const int32_t noPhysics[] = {game::TitleCard, game::Empty, game::Credits};
    for (int32_t room = game::Loading; room <= game::Unlocks_Child_5; ++room) {
        SCOPED_TRACE("room " + std::to_string(room));
        Room_RequestGoto(room);
        ASSERT_EQ(h.RunFrames(1), 1);
        ASSERT_EQ(h.CurrentRoom(), room);
        const CRoom* r = g_RunRoom;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->width, 1920);
        EXPECT_EQ(r->height, 1080);
        EXPECT_TRUE(r->enableViews);
        EXPECT_TRUE(r->views[0].visible);
        EXPECT_EQ(r->persistent, room == game::Arena);
        const bool physics =
            std::find(std::begin(noPhysics), std::end(noPhysics), room) == std::end(noPhysics);
        EXPECT_EQ(r->physicsWorld, physics);
        if (physics) {
            EXPECT_EQ(r->physicsGravityX, 0);
            EXPECT_EQ(r->physicsGravityY, 80);
            EXPECT_FLOAT_EQ(r->physicsPixToMeters, 1.0f / 32);
        }
        const std::vector<std::string> layers = LayerNames(r);
        EXPECT_EQ(std::vector<std::string>(layers.begin(), layers.begin() + 2),
                  (std::vector<std::string>{"Background", "Background_Pic"}));
        if (room == game::Arena) {
            EXPECT_EQ(layers,
                      (std::vector<std::string>{"Background", "Background_Pic", "Ripples", "NoiseEffect",
                                                "FractalNoise", "Posterize", "Wall0", "DeathLine", "Shadows",
                                                "Instances", "Assets", "WindEffect", "Buttons_1", "EndScreens",
                                                "ScreenShake", "UI_Managers", "Buttons"}));
        }
        if (room == game::Home) {
            for (const char* menu : {"BaseMenu", "LaunchMenu", "ChallengeMenu"})
                EXPECT_NE(std::find(layers.begin(), layers.end(), menu), layers.end()) << menu;
        }
        EXPECT_EQ(h.RunFrames(119), 119);
    }
    std::string faults;
    for (const std::string& line : FaultLines(h.ConsoleLines())) faults += line + "\n";
    EXPECT_EQ(faults, "");
}

// Pieces are instances of CirclesBehavior's descendants.
bool IsPiece(const CInstance* inst) {
    return GameSteps_Descends(inst, game::CirclesBehavior);
}

std::vector<CInstance*> Pieces(const E2EHarness& h) {
    std::vector<CInstance*> out;
    for (CInstance* inst : h.Instances())
        if (IsPiece(inst)) out.push_back(inst);
    return out;
}

// The rooms that show pieces have a world with gravity: the offers rest on a shelf under their spots,
// and the decks and passives lie on shelves and a floor instead of falling out of the room.
TEST_F(GameContent, PiecesShownOutsideTheArenaStayOnTheirShelves) {
    E2EHarness h(*options_);
    ASSERT_TRUE(h.Start());
    ASSERT_NO_FATAL_FAILURE(StartARun(h));
    // The new run's set-up clears every piece a few frames after it starts.
    ASSERT_EQ(h.RunFrames(5), 5);
    const struct {
        int32_t room;
        const char* spot;  // the offers' spots, or none
    } rooms[] = {{game::Shop, "ItemSpot"},
                 {game::PassiveShop, "ObjectSpot"},
                 {game::Inventory, nullptr},
                 {game::DeckEdit, nullptr},
                 {game::ArenaView, nullptr}};
    for (const auto& r : rooms) {
        SCOPED_TRACE("room " + std::to_string(r.room));
        Room_RequestGoto(r.room);
        // The passive shop lays out its offer at its first step.
        ASSERT_EQ(h.RunFrames(2), 2);
        ASSERT_EQ(h.CurrentRoom(), r.room);
        const size_t shown = Pieces(h).size();
        if (r.room != game::ArenaView) {
            EXPECT_GT(shown, 0u);
        }
        ASSERT_EQ(h.RunFrames(120), 120);
        // Nothing fell out of the room.
        const std::vector<CInstance*> pieces = Pieces(h);
        ASSERT_EQ(pieces.size(), shown);
        for (CInstance* p : pieces) {
            EXPECT_TRUE(p->x > 0 && p->x < 1920 && p->y > 0 && p->y < 1080)
                << Object_GetName(p->objectIndex) << " at " << p->x << ", " << p->y;
        }
        if (!r.spot) continue;
        const std::vector<CInstance*> spots = h.Instances(r.spot);
        ASSERT_FALSE(spots.empty());
        for (CInstance* spot : spots) {
            // The shelf under the spot: the nearest top below it that spans its x.
            double shelfTop = 1e9;
            for (CInstance* shelf : h.Instances("ItemShelf")) {
                if (h.InstanceReal(shelf, "bbox_left") < spot->x &&
                    h.InstanceReal(shelf, "bbox_right") > spot->x &&
                    h.InstanceReal(shelf, "bbox_top") > spot->y)
                    shelfTop = std::min(shelfTop, h.InstanceReal(shelf, "bbox_top"));
            }
            ASSERT_LT(shelfTop, 500) << "the shelf lies within the offer row";
            // The offer made at the spot stands on that shelf, straight under the spot (offers of every
            // size rest on the one shelf: the largest just fills the gap).
            const CInstance* offer = nullptr;
            for (CInstance* p : pieces) {
                if (std::abs(p->x - spot->x) < 100 && p->y < 500) offer = p;
            }
            ASSERT_NE(offer, nullptr) << "no offer left at the spot at x " << spot->x;
            const std::string name = Object_GetName(offer->objectIndex);
            EXPECT_NEAR(offer->x, spot->x, 3) << name;
            EXPECT_GE(offer->y, spot->y - 3) << name;
            EXPECT_LT(offer->y, shelfTop) << name;
        }
    }
}

// Every room that shows pieces holds one shadow manager, drawn before its pieces and props so that
// each covers its own shadow; the props that can be picked up are of the family that casts shadows.
TEST_F(GameContent, EveryRoomShowingPiecesShadesThemFromBelow) {
    E2EHarness h(*options_);
    ASSERT_TRUE(h.Start());
    ASSERT_NO_FATAL_FAILURE(StartARun(h));
    const int32_t shaded[] = {game::Home,
                              game::Recap,
                              game::Arena,
                              game::Inventory,
                              game::Shop,
                              game::ArenaView,
                              game::PassiveShop,
                              game::DeckEdit,
                              game::Unlocks,
                              game::Unlocks_Child_0,
                              game::Unlocks_Child_1,
                              game::Unlocks_Child_2,
                              game::Unlocks_Child_3,
                              game::Unlocks_Child_4,
                              game::Unlocks_Child_5};
    for (int32_t room = game::Loading; room <= game::Unlocks_Child_5; ++room) {
        SCOPED_TRACE("room " + std::to_string(room));
        Room_RequestGoto(room);
        ASSERT_EQ(h.RunFrames(2), 2);
        ASSERT_EQ(h.CurrentRoom(), room);
        const bool wanted = std::find(std::begin(shaded), std::end(shaded), room) != std::end(shaded);
        const std::vector<CInstance*> managers = h.Instances("ShadowManager");
        ASSERT_EQ(managers.size(), wanted ? 1u : 0u);
        if (!wanted) continue;
        const double under = h.InstanceReal(managers[0], "depth");
        for (CInstance* inst : h.Instances()) {
            if (!GameSteps_Descends(inst, game::CirclesBehavior) &&
                !GameSteps_Descends(inst, game::PhysicsProps))
                continue;
            EXPECT_LT(h.InstanceReal(inst, "depth"), under) << Object_GetName(inst->objectIndex);
        }
    }
    Room_RequestGoto(game::Home);
    ASSERT_EQ(h.RunFrames(2), 2);
    std::vector<CInstance*> props;
    for (CInstance* inst : h.Instances())
        if (GameSteps_Descends(inst, game::GrabbableProp)) props.push_back(inst);
    ASSERT_FALSE(props.empty()) << "the home menu has a prop to pick up";
    for (CInstance* prop : props) {
        EXPECT_TRUE(GameSteps_Descends(prop, game::PhysicsProps)) << Object_GetName(prop->objectIndex);
        EXPECT_FALSE(GameSteps_Descends(prop, game::CirclesBehavior)) << "a piece would get two shadows";
    }
}

bool Descends(const CInstance* inst, int32_t object) {
    return GameSteps_Descends(inst, object);
}

struct Box {
    double left, top, right, bottom;
    bool Meets(const Box& b) const {
        return left < b.right && b.left < right && top < b.bottom && b.top < bottom;
    }
};

// The home menu: each button of the first page says something of its own (but the title-card button,
// which reads as the credits button does), and the logo stands clear of the title (at most its wrap
// width across, two title lines high) and of every button.
TEST_F(GameContent, TheHomeMenuKeepsItsLogoClearAndItsLabelsApart) {
    E2EHarness h(*options_);
    ASSERT_TRUE(h.Start());
    Room_RequestGoto(game::Home);
    ASSERT_EQ(h.RunFrames(2), 2);
    ASSERT_EQ(h.CurrentRoom(), game::Home);
    const CLayer* menu = Layer_FindByName(g_RunRoom, "BaseMenu");
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> labels;
    std::vector<Box> taken;
    for (CInstance* inst : h.Instances()) {
        if (inst->layerId != menu->id) continue;
        if (inst->objectIndex == game::UI_Title)
            taken.push_back({inst->x - 288, inst->y - 110, inst->x + 288, inst->y + 110});
        if (!Descends(inst, game::ButtonTemplate)) continue;
        if (inst->objectIndex != game::B_TRAILER) labels.push_back(h.InstanceString(inst, "desc"));
        taken.push_back({inst->x - 180, inst->y - 48, inst->x + 180, inst->y + 48});
    }
    ASSERT_GE(labels.size(), 5u);
    std::vector<std::string> sorted = labels;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two buttons share a label";
    const CLayer* logoLayer = Layer_FindByName(g_RunRoom, "Logo");
    ASSERT_NE(logoLayer, nullptr);
    int logos = 0;
    for (const CLayerElementBase* e = logoLayer->first; e; e = e->next) {
        const auto* element = static_cast<const CLayerSpriteElement*>(e);
        const CSprite* sprite = Sprite_Data(element->sprite_index);
        ASSERT_NE(sprite, nullptr);
        const Box logo{element->x - sprite->originX, element->y - sprite->originY,
                       element->x - sprite->originX + sprite->width,
                       element->y - sprite->originY + sprite->height};
        for (const Box& b : taken) EXPECT_FALSE(logo.Meets(b)) << b.left << ", " << b.top;
        ++logos;
    }
    EXPECT_EQ(logos, 1);
}

// The nine texture groups the loading screen makes resident, each holding its kind of art: texts by
// script, the pieces, the controller prompts, the interface, the logo and the arena's parts; the rest
// (backgrounds, particles) stays with the default group. The arenas' outline pictures, large and one
// drawn at a time, have a group of their own that the loading screen leaves out: each is made when
// an arena first draws it.
TEST_F(GameContent, EachAssetIsInTheTextureGroupOfItsKind) {
    E2EHarness h(*options_);
    ASSERT_TRUE(h.Start());
    std::map<int32_t, std::string> spriteGroup, fontGroup;
    for (const char* name : {"Default", "TextGroup", "ChineseText", "JapaneseFont", "Objects", "Controller",
                             "UI", "logophy", "Arena", "tg_arena_shapes"}) {
        int32_t index = -1;
        const TextureGroup* group = TextureGroup_FindByName(name, &index);
        ASSERT_NE(group, nullptr) << name;
        EXPECT_FALSE(group->textures.empty()) << name;
        for (int32_t sprite : group->sprites) EXPECT_TRUE(spriteGroup.emplace(sprite, name).second);
        for (int32_t font : group->fonts) EXPECT_TRUE(fontGroup.emplace(font, name).second);
    }
    EXPECT_EQ(TextureGroup_Count(), 10);
    // Fonts by the script they are made for.
    ASSERT_GT(Font_Count(), 0);
    for (int32_t font = 0; font < Font_Count(); ++font) {
        const std::string name = Font_GetName(font);
        const char* wanted = name.find("_Chinese") != std::string::npos ? "ChineseText"
                             : name.find("_JP") != std::string::npos    ? "JapaneseFont"
                                                                        : "TextGroup";
        EXPECT_EQ(fontGroup[font], wanted) << name;
    }
    // Sprites by what uses them.
    const struct {
        int32_t ancestor;
        const char* group;
        const char* outlines;  // the group of the family's outline pictures
    } families[] = {{game::CirclesBehavior, "Objects", "Objects"},
                    {game::ArenaParent, "Arena", "tg_arena_shapes"},
                    {game::ButtonTemplate, "UI", "UI"}};
    for (const auto& f : families) {
        const CObject* ancestor = Object_Get(f.ancestor);
        int checked = 0;
        for (int32_t object = 0; Object_Get(object); ++object) {
            const CObject* o = Object_Get(object);
            if (o->spriteIndex < 0) continue;
            bool descends = false;
            for (const CObject* a = o; a && !descends; a = a->parent) descends = a == ancestor;
            if (!descends) continue;
            const bool outline = std::string(o->name).rfind("Arena_", 0) == 0;  // the arenas themselves
            EXPECT_EQ(spriteGroup[o->spriteIndex], outline ? f.outlines : f.group) << o->name;
            ++checked;
        }
        EXPECT_GT(checked, 0) << f.group;
    }
    const struct {
        int32_t sprite;
        const char* group;
    } sprites[] = {{game::spr_logo, "logophy"},
                   {game::spr_logo_piece, "logophy"},
                   {game::PromptKeysFace1, "Controller"},
                   {game::spr_prompt_pad2_righttrig, "Controller"},
                   {game::spr_button, "UI"},
                   {game::coinsprite, "UI"},
                   {game::spr_DeathLine, "Arena"},
                   {game::spr_background, "Default"},
                   {game::spr_leaf, "Default"}};
    for (const auto& s : sprites) EXPECT_EQ(spriteGroup[s.sprite], s.group) << Sprite_Data(s.sprite)->name;
}

// The cheat and achievement-reset buttons stand in the home menu and the settings only in data built
// for developers.
TEST_F(GameContent, DeveloperButtonsOnlyInADeveloperBuild) {
    E2EOptions developer;
    std::string error;
    ASSERT_TRUE(ContentCommand_Build(E2E_ZvpackCommand(), ContentGame_Folder("game"), &developer, &error,
                                     "-developer"))
        << error;
    for (const bool tools : {false, true}) {
        SCOPED_TRACE(tools ? "developer build" : "player build");
        E2EHarness h(tools ? developer : *options_);
        ASSERT_TRUE(h.Start());
        const struct {
            int32_t room;
            const char* button;
        } placed[] = {{game::Home, "B_CheatUnlockAll"},
                      {game::Settings, "B_CheatUnlockAll"},
                      {game::Settings, "B_TestResetAchievements"}};
        for (const auto& p : placed) {
            Room_RequestGoto(p.room);
            ASSERT_EQ(h.RunFrames(2), 2);
            ASSERT_EQ(h.CurrentRoom(), p.room);
            EXPECT_EQ(h.InstanceCount(p.button), tools ? 1 : 0) << p.button << " in room " << p.room;
        }
    }
}

// The final countdown lasts three seconds and names Survived at its end; the bomb's fuse sequence is
// in the data though nothing places or creates it.
TEST_F(GameContent, TheCountdownNamesSurvivedAndTheBombSequenceWaitsUnused) {
    E2EHarness h(*options_);
    ASSERT_TRUE(h.Start());
    CSequence* countdown = Sequence_Get(game::Sequence3);
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->length, 180);
    EXPECT_EQ(Sequence_CrossedMoments(countdown, 0, 180, true, false),
              (std::vector<int32_t>{game::Survived}));
    EXPECT_TRUE(Sequence_CrossedMoments(countdown, 0, 170, true, false).empty());
    CSequence* bomb = Sequence_Get(game::seq_bomb_fuse);
    ASSERT_NE(bomb, nullptr);
    EXPECT_FALSE(bomb->Tracks().empty());
    const std::string rooms = ReadText(ContentGame_Folder("game") + "/rooms.json");
    EXPECT_EQ(rooms.find("seq_bomb_fuse"), std::string::npos);
}

// The effects are in audio group 1, the three music loops in group 2, each about 40 s (the round's
// loop one 2.4 s bar of intro longer), kept in the data's group files rather than streamed.
TEST_F(GameContent, SoundsAreInTheirGroupsAndTheLoopsLastAboutFortySeconds) {
    E2EHarness h(*options_);
    ASSERT_TRUE(h.Start());
    for (int32_t sound :
         {game::snd_drop, game::snd_refuse, game::snd_confirm, game::snd_popup_low, game::snd_popup_mid,
          game::snd_popup_high, game::snd_merge, game::snd_explosion, game::snd_life_lost}) {
        EXPECT_EQ(Audio_SoundGetGroup(sound), game::audiogroup_sfx) << Audio_SoundGetName(sound);
        EXPECT_LT(Audio_SoundGetLength(sound), 1.0f) << Audio_SoundGetName(sound);
    }
    const struct {
        int32_t sound;
        float seconds;
    } loops[] = {{game::mus_menu, 40.0f}, {game::mus_round, 40.8f}, {game::mus_final, 40.0f}};
    for (const auto& loop : loops) {
        EXPECT_EQ(Audio_SoundGetGroup(loop.sound), game::audiogroup_music) << Audio_SoundGetName(loop.sound);
        EXPECT_NEAR(Audio_SoundGetLength(loop.sound), loop.seconds, 0.05f) << Audio_SoundGetName(loop.sound);
    }
    for (const auto& [name, bytes] : options_->files) EXPECT_EQ(name.find(".ogg"), std::string::npos) << name;
}

// The screen shake the pieces create by name and the quality layers' filters are defined, each with
// its shader, and the arena's quality layers carry them.
TEST_F(GameContent, OurFiltersAreDefinedWithTheirShaders) {
    E2EHarness h(*options_);
    ASSERT_TRUE(h.Start());
    for (const char* filter : {"_filter_screenshake", "_filter_ripples", "_filter_noise",
                               "_filter_fractal_noise", "_filter_posterize", "_filter_glow"}) {
        const EffectDefinition* definition = g_EffectsManager.FindDefinition(filter);
        ASSERT_NE(definition, nullptr) << filter;
        EXPECT_GE(Shader_FindByName(definition->targetName.c_str()), 6)
            << filter << ": after the text library's six";
    }
    ASSERT_NO_FATAL_FAILURE(StartARun(h));
    Room_RequestGoto(game::Arena);
    ASSERT_EQ(h.RunFrames(2), 2);
    for (const char* layer : {"Ripples", "NoiseEffect", "FractalNoise", "Posterize", "Wall0", "DeathLine"}) {
        const CLayer* l = Layer_FindByName(g_RunRoom, layer);
        ASSERT_NE(l, nullptr) << layer;
        EXPECT_NE(l->effectInfo, nullptr) << layer;
    }
}

// The tutorial's box in the arena holds its instruction once it has typed in; a run at another
// difficulty shows no box there.
TEST_F(GameContent, TheTutorialBoxShowsItsInstructionOnlyInTheTutorial) {
    E2EOptions options = *options_;
    options.realGpu = true;
    E2EHarness h(options);
    ASSERT_TRUE(h.Start());
    ASSERT_NO_FATAL_FAILURE(StartARun(h));
    ASSERT_EQ(h.RunFrames(5), 5);
    // White text pixels where the box stands (UI_Tuto at 1340, 360; the box reaches about 440 by 140).
    const auto whitePixels = [&] {
        int white = 0;
        for (int y = 360; y < 510; y += 2)
            for (int x = 1340; x < 1800; x += 2) {
                uint32_t rgba = 0;
                EXPECT_TRUE(h.Pixel(x, y, &rgba));
                if ((rgba & 0xFF) > 220 && ((rgba >> 8) & 0xFF) > 220 && ((rgba >> 16) & 0xFF) > 220) ++white;
            }
        return white;
    };
    for (const double difficulty : {-1.0, 0.0}) {
        SCOPED_TRACE("difficulty " + std::to_string(difficulty));
        ASSERT_TRUE(h.SetGlobal("difficulty", difficulty));
        Room_RequestGoto(game::Arena);
        // One character a frame: the first step's instruction is whole after about half a second.
        ASSERT_EQ(h.RunFrames(45), 45);
        ASSERT_EQ(h.GlobalReal("tutorialstep"), 0);
        if (difficulty == -1) {
            EXPECT_GT(whitePixels(), 100) << "the instruction of the first step";
        } else {
            EXPECT_EQ(whitePixels(), 0);
        }
        Room_RequestGoto(game::Home);
        ASSERT_EQ(h.RunFrames(2), 2);
    }
}

// With ZV_SCREENSHOTS=<folder>, each room drawn on the real device is saved there as room_<n>.png
// to be looked at; otherwise skipped (drawing 22 rooms at 1920 x 1080 in software takes a while).
// Each is taken after two seconds, once the pieces have settled and the texts have typed in.
// ZV_SCREENSHOT_ROOMS=1,10 takes only those rooms. The game's language follows the user's locale
// (LC_ALL=fr_FR.UTF-8 and so on); in a language other than English the files are named
// room_<n>_<language>.png.
TEST_F(GameContent, RoomScreenshotsOnRequest) {
    const char* folder = std::getenv("ZV_SCREENSHOTS");
    if (!folder) GTEST_SKIP() << "set ZV_SCREENSHOTS to a folder to save the rooms' pictures";
    std::vector<int32_t> rooms;
    if (const char* only = std::getenv("ZV_SCREENSHOT_ROOMS")) {
        std::stringstream list(only);
        for (std::string room; std::getline(list, room, ',');) rooms.push_back(std::atoi(room.c_str()));
    } else {
        for (int32_t room = game::Loading; room <= game::Unlocks_Child_5; ++room) rooms.push_back(room);
    }
    E2EOptions options = *options_;
    options.realGpu = true;
    E2EHarness h(options);
    ASSERT_TRUE(h.Start());
    ASSERT_NO_FATAL_FAILURE(StartARun(h));
    const std::string language = h.GlobalString("language");
    const std::string suffix = language.empty() || language == "english" ? "" : "_" + language;
    for (const int32_t room : rooms) {
        Room_RequestGoto(room);
        h.RunFrames(120);
        const std::string file = std::string(folder) + "/room_" + std::to_string(room) + suffix + ".png";
        EXPECT_TRUE(GR_SaveScreenshot(file.c_str())) << file;
    }
}

// ---- the translation table ----

std::string LocalePath() {
    return ContentGame_Folder("game") + "/locale.csv";
}

// Placeholders ({a}) and markup ([B], [c_gold]) of a text, sorted. A line break ({n}) is the
// language's own: Chinese and Japanese place theirs where a line may end.
std::vector<std::string> Tokens(const std::string& text) {
    static const std::regex token(R"(\{[A-Za-z]+\}|\[[^\]\[]*\])");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it)
        if (it->str() != "{n}") out.push_back(it->str());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GameLocale, NineFieldsARowAndTheSamePlaceholdersInEveryLanguage) {
    const std::string text = ReadText(LocalePath());
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark: it would join the first key";
    const CsvTable table = Csv_Parse(text.data(), text.size());
    ASSERT_EQ(table.columns, 9);
    ASSERT_FALSE(table.rows.empty());
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"key", "english", "french", "schinese", "russian",
                                                       "brazilian", "spanish", "italian", "japanese"}));
    std::vector<std::string> keys;
    for (const std::vector<std::string>& row : table.rows) {
        ASSERT_EQ(row.size(), 9u) << row[0];
        keys.push_back(row[0]);
        const std::vector<std::string> english = Tokens(row[1]);
        for (size_t language = 2; language < 9; ++language)
            EXPECT_EQ(Tokens(row[language]), english) << row[0] << ", column " << language;
    }
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a key listed twice";
    for (const char* key : {"tr_b_newgame", "tr_cherry", "tr_ui_gameover", "tr_tri38", "tr_tri38_4", "tr_Low",
                            "tr_tutostep13", "tr_whale7", "tr_b_challenge9", "tr_hintchal8", "?"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
}

// Every "tr_" literal of the game's code has its row; a literal that only starts keys (a stem the
// code completes with a number, "tr_tutostep") needs a row that starts with it.
TEST(GameLocale, EveryKeyTheGamesCodeNamesHasARow) {
    const std::string text = ReadText(LocalePath());
    const CsvTable table = Csv_Parse(text.data(), text.size());
    std::vector<std::string> keys;
    for (const std::vector<std::string>& row : table.rows) keys.push_back(row[0]);
    std::sort(keys.begin(), keys.end());
    static const std::regex literal("\"(tr_[A-Za-z0-9_]*)\"");
    int files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(ContentGame_Folder("../game"))) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        ++files;
        const std::string code = ReadText(entry.path().string());
        for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator();
             ++it) {
            const std::string key = (*it)[1];
            const auto at = std::lower_bound(keys.begin(), keys.end(), key);
            EXPECT_TRUE(at != keys.end() && at->compare(0, key.size(), key) == 0)
                << key << " (" << entry.path().filename().string() << ") has no row";
        }
    }
    EXPECT_GT(files, 0);
}

// Code points of a UTF-8 text (the table is written by us: well formed).
std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Every character of a language's texts is in the faces its fonts are made from (content/game/fonts.json:
// DejaVu Sans for the Latin and Cyrillic columns, WenQuanYi Micro Hei and Noto Sans CJK SC for Chinese,
// Noto Sans CJK JP for Japanese) or in the text library's fallback font (WenQuanYi Micro Hei, which
// covers every language: the language buttons name each language in its own script), so no text shows
// a missing-glyph box.
TEST(GameLocale, EveryCharacterIsInItsLanguagesFontsOrTheFallback) {
    const std::string text = ReadText(LocalePath());
    const CsvTable table = Csv_Parse(text.data(), text.size());
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const auto open = [&](const char* family, const char* style) {
        FontFaceRef ref;
        std::string error;
        FT_Face face = nullptr;
        EXPECT_TRUE(Zvpack_FindFontFace(family, style, &ref, &error)) << error;
        EXPECT_EQ(FT_New_Face(library, ref.file.c_str(), ref.index, &face), 0) << ref.file;
        return face;
    };
    FT_Face fallback = open("WenQuanYi Micro Hei", "");
    const struct {
        const char* family;
        const char* style;
        std::vector<size_t> columns;
    } faces[] = {
        {"DejaVu Sans", "Book", {1, 2, 4, 5, 6, 7}},
        {"DejaVu Sans", "Bold", {1, 2, 4, 5, 6, 7}},
        {"WenQuanYi Micro Hei", "", {3}},
        {"Noto Sans CJK SC", "Bold", {3}},
        {"Noto Sans CJK JP", "Regular", {8}},
        {"Noto Sans CJK JP", "Bold", {8}},
    };
    for (const auto& f : faces) {
        FT_Face face = open(f.family, f.style);
        ASSERT_TRUE(face && fallback);
        for (size_t r = 1; r < table.rows.size(); ++r)
            for (size_t column : f.columns)
                for (uint32_t cp : CodePoints(table.rows[r][column]))
                    EXPECT_TRUE(FT_Get_Char_Index(face, cp) != 0 || FT_Get_Char_Index(fallback, cp) != 0)
                        << f.family << " " << f.style << " and the fallback lack U+" << std::hex << cp
                        << " of " << table.rows[r][0] << ", column " << std::dec << column;
        FT_Done_Face(face);
    }
    FT_Done_Face(fallback);
    FT_Done_FreeType(library);
}

// The runner's reader and Python's csv module see the same fields.
TEST(GameLocale, TheRunnersReaderAndPythonsCsvAgree) {
    // The system's interpreter when there is one (a version manager's shim takes seconds to start).
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (std::system((python + " -c 'import csv' >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "no python3";
    const std::string text = ReadText(LocalePath());
    const CsvTable table = Csv_Parse(text.data(), text.size());
    // Fields joined by 0x1F and rows by 0x1E, the same on both sides.
    std::string ours;
    for (const std::vector<std::string>& row : table.rows) {
        for (size_t i = 0; i < row.size(); ++i) ours += (i ? "\x1F" : "") + row[i];
        ours += "\x1E";
    }
    const std::string command = python +
                                " -c \"import csv,sys\n"
                                "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                "    rows = [r for r in csv.reader(f) if r]\n"
                                "sys.stdout.buffer.write(''.join(chr(31).join(r) + chr(30) for r in "
                                "rows).encode('utf-8'))\" '" +
                                LocalePath() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string theirs;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) theirs.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(ours, theirs);
}

}  // namespace

}  // namespace e2e_game_content
