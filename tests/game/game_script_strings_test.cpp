// The names the game's code hands to the runner as script strings (menu layer names, the globals the
// recap asks after, the passive items' description keys) are the constant strings made before the
// first script runs, never a new string at each call: seen on the real game, through the built-ins
// that receive them and the instances that keep them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "content_ids/game.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tests/game/game_steps.h"

namespace e2e_game_script_strings {

namespace {

// Each text a watched built-in received first, with whether every one of its calls got a constant.
std::map<std::string, bool> g_seen;
const char* const kWatched[] = {"variable_global_exists", "instance_activate_layer",
                                "instance_deactivate_layer", "layer_set_visible"};
BuiltinFunction g_original[std::size(kWatched)] = {};

bool IsConstant(const RValue& v) {
    return RValue_Kind(&v) == VALUE_STRING && v.str &&
           (static_cast<uint32_t>(v.str->length) & COUNTED_STRING_CONSTANT) != 0;
}

template <int N>
void Watch(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (argc > 0 && RValue_Kind(&args[0]) == VALUE_STRING && args[0].str) {
        const std::string text(args[0].str->text, CountedString_Length(args[0].str));
        auto [at, fresh] = g_seen.emplace(text, true);
        at->second = at->second && IsConstant(args[0]);
        (void)fresh;
    }
    g_original[N](result, self, other, argc, args);
}

template <int... N>
void WatchAll(std::integer_sequence<int, N...>) {
    (([] {
         const char* name = nullptr;
         BuiltinFunction f = nullptr;
         int32_t id = -1, argc = 0;
         ASSERT_TRUE(Function_FindIdByName(kWatched[N], &id)) << kWatched[N];
         Function_GetByIndex(id, &name, &f, &argc);
         if (f != &Watch<N>) g_original[N] = f;
         Function_ReplaceByName(kWatched[N], &Watch<N>);
     }()),
     ...);
}

class ScriptStrings : public GameTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame()));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 2000)) << Console();
        manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
        WatchAll(std::make_integer_sequence<int, static_cast<int>(std::size(kWatched))>{});
        g_seen.clear();
    }
    // Whether the text was seen, and only ever as a constant.
    std::string Seen(const std::string& text) const {
        const auto at = g_seen.find(text);
        return at == g_seen.end() ? "not seen" : at->second ? "constant" : "made at the call";
    }
};

// "New game" on the home menu hides the base menu and shows the launch menu by their layer names.
TEST_F(ScriptStrings, MenuLayerNamesAreConstants) {
    h->Click(400, 345);  // the drawn "New game" (the view is the room at 16:9)
    h->RunFrames(2);
    EXPECT_EQ(Seen("BaseMenu"), "constant");
    EXPECT_EQ(Seen("LaunchMenu"), "constant");
}

// The round's recap asks after the run's globals every frame it draws.
TEST_F(ScriptStrings, TheRecapAsksAfterGlobalsByConstantNames) {
    GameSteps_SetGlobalArray("ScoreObjective",
                             {0, 5, 15, 30, 50, 90, 150, 250, 400, 600, 1000, 1600, 2500, 4000});
    GameSteps_SetRoundTally({4, 60, 3, 0, 2, 1, 0});
    ASSERT_NO_FATAL_FAILURE(GoTo(game::RoundEnd, 3));
    for (const char* name : {"ScoreObjective", "scoreobjectiveid", "Score", "nbfamilyunlocked", "NbCoins",
                             "nbfamily", "CountObject"})
        EXPECT_EQ(Seen(name), "constant") << name;
    for (const auto& [text, constant] : g_seen) EXPECT_TRUE(constant) << text;
}

// Every passive item of the codex, all of them discovered, keeps its description key as a constant.
TEST_F(ScriptStrings, PassiveDescriptionKeysAreConstants) {
    std::vector<double> passives;
    for (int n = 1; n <= 43; ++n)
        passives.push_back(Object_FindByName(("Triangle" + std::to_string(n)).c_str()));
    GameSteps_SetGlobalObjects("UnlockListItems", passives);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Unlocks_Child_3));
    int checked = 0;
    for (int n = 1; n <= 43; ++n) {
        const std::string object = "Triangle" + std::to_string(n);
        CInstance* passive = h->FirstInstance(object.c_str());
        ASSERT_NE(passive, nullptr) << object;
        zv::Script scope("test", passive, passive);
        const zv::Value desc = zv::self[g_VAR_desc];
        EXPECT_EQ(desc.Text(), "tr_tri" + std::to_string(n));
        EXPECT_TRUE(IsConstant(*desc.raw())) << object;
        ++checked;
    }
    EXPECT_EQ(checked, 43);
}

}  // namespace

}  // namespace e2e_game_script_strings
