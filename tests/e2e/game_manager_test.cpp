// The real game's manager played end to end on content/game built with zvpack: the start-of-game
// defaults, the translation table and Text, the piece descriptions, and the save files with their
// safeguard copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/support/script_toolkit.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "runner/core/compiled/string_constant.h"

namespace {

using zv::Value;

// Written by Python's csv module (CRLF line ends, quoted fields, doubled quotes), with a byte-order
// mark, an empty line, a duplicate key, a short record and a key with a trailing space.
const char kLocaleCsv[] =
    "\xef\xbb\xbfkey,english,french,schinese,russian,brazilian,spanish,italian,japanese\r\n"
    "tr_plain,Plain text,Texte simple,zh,ru,br,es,it,jp\r\n"
    "tr_args,A={a} B={b} C={c},FR {a},,,,,,\r\n"
    "\r\n"
    "tr_lines,one{n}two{n}three,,,,,,,\r\n"
    "tr_quoted,\"comma, \"\"quote\"\" and\nline\",fr,,,,,,\r\n"
    "tr_passive,eaten {passiveeaten},,,,,,,\r\n"
    "tr_plain,second copy,,,,,,,\r\n"
    "tr_short,only english\r\n"
    "tr_space ,spaced key,,,,,,,\r\n"
    "tr_cherry,Cherry {a}/{b}/{c},,,,,,,\r\n"
    "tr_whale3,Whale three,,,,,,,\r\n"
    "tr_tri38_2,Banned two,,,,,,,\r\n"
    "tr_medalluck,Luck,,,,,,,\r\n"
    "tr_none,Nothing,,,,,,,";

struct ManagerGameOptions {
    bool locale = true;
    std::vector<std::pair<std::string, std::string>> files;  // beside the data file
};

class ManagerGame : public ::testing::Test {
  protected:
    void Begin(const ManagerGameOptions& how = {}) {
        // One build of the content serves every test.
        static const E2EOptions built = ContentGame_Options(ContentGame_Folder("game"));
        E2EOptions options = built;
        if (how.locale) options.files["locale.csv"] = kLocaleCsv;
        for (const auto& [name, bytes] : how.files) options.files[name] = bytes;
        harness = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness->Start()) << Console();
        manager = harness->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr) << Console();
    }
    std::string Console() const {
        std::string all;
        if (harness)
            for (const std::string& line : harness->ConsoleLines()) all += line + "\n";
        return all;
    }
    // Runs a compiled script as the manager would, between frames.
    template <class... A>
    Value Run(CompiledFunction script, const A&... args) {
        zv::Script scope("test", manager, manager);
        return zv::Call(script, args...);
    }
    Value Global(const CompiledNameEntry& name) {
        zv::Script scope("test", manager, manager);
        return zv::global[name];
    }
    void SetGlobal(const CompiledNameEntry& name, const Value& v) {
        zv::Script scope("test", manager, manager);
        zv::global[name] = v;
    }
    std::string Saved(const std::string& name) {
        std::string bytes;
        return harness->ReadSavedFile(name, &bytes) ? bytes : "<missing>";
    }

    std::unique_ptr<E2EHarness> harness;
    CInstance* manager = nullptr;
};

TEST_F(ManagerGame, FirstStartWithoutFilesGivesEveryDefault) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // The manager's own variables.
    EXPECT_EQ(harness->InstanceReal(manager, "mouse_joint"), -4);
    EXPECT_EQ(harness->InstanceReal(manager, "fps_history_max"), 60);
    EXPECT_EQ(harness->InstanceReal(manager, "fps_threshold"), 55);
    EXPECT_EQ(harness->InstanceReal(manager, "avg_fps"), 60);
    const std::pair<const char*, double> numbers[] = {
        {"fpsnum", 60},
        {"perf", 0},
        {"phy_perf", 180},
        {"aa", 0},
        {"fullscreenstatus", 1},
        {"ratio", 0},
        {"res_width", 1920},
        {"res_height", 1080},
        {"correctheightUI", 0},
        {"controllertype", 1},
        {"cursorspeed", 1},
        {"fontsize", 1},
        {"locale", 0},
        {"active_save", 0},
        {"u_id", 0},
        {"difficultyunlocked", -1},
        {"difficulty", -1},
        {"diffobjective", 0},
        {"id_challenge", 0},
        {"dailychallengeid", 0},
        {"mapdaily", 0},
        {"bossdailyid", 0},
        {"pdeck_common", 0},
        {"pdeck_rare", 0},
        {"soundvol", 0.5},
        {"musicvol", 0.5},
        {"TotalObjectEaten", 0},
        {"TimeUltimateRecord", 0},
    };
    for (const auto& [name, value] : numbers) EXPECT_EQ(harness->GlobalReal(name), value) << name;
    const std::pair<const CompiledNameEntry*, bool> flags[] = {
        {&g_VAR_vsync, false},
        {&g_VAR_fpsshown, false},
        {&g_VAR_vibration, true},
        {&g_VAR_visibilily_ui, true},
        {&g_VAR_visibility_tips, true},
        {&g_VAR_ommetaphobia, false},
        {&g_VAR_is_game_restarting, false},
        {&g_VAR_loadgame, false},
        {&g_VAR_alllevelscleared, false},
    };
    for (const auto& [name, value] : flags) {
        const Value v = Global(*name);
        EXPECT_EQ(v.Kind(), static_cast<uint32_t>(VALUE_BOOL)) << name->name;
        EXPECT_EQ(static_cast<bool>(v), value) << name->name;
    }
    // The record structs as literals make them; MedalsList holds one 0, the medal list nothing.
    zv::Script scope("test", manager, manager);
    const Value record = zv::global[g_VAR_DatasRecord];
    EXPECT_EQ(Value(record[g_VAR_MedalsList]).Text(), "[ 0 ]");
    EXPECT_EQ(Value(record[g_VAR_NbPlayed]), 0);
    EXPECT_EQ(Value(zv::global[g_VAR_DataAllTime]).Text(), "{ Reroll : 0 }");
    EXPECT_EQ(Value(zv::Value(zv::global[g_VAR_TimerRecord])[g_VAR_arena7]), 0);
    EXPECT_EQ(zv::Call(f_array_length, zv::global[g_VAR_UnlockListMedals]), 0);
    EXPECT_EQ(Value(zv::global[g_VAR_lastimportantactiveroom]).Text(), "ref room 1");
    EXPECT_EQ(Value(zv::global[g_VAR_lastactiveroom]).Text(), "ref room 3");
}

TEST_F(ManagerGame, TextLooksKeysUpAndFillsThePlaceholders) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    struct Case {
        std::vector<Value> args;
        std::string want;
    };
    const Case cases[] = {
        {{"tr_plain"}, "Plain text"},      // the first of two records with one key
        {{"\xef\xbb\xbfkey"}, "english"},  // the first record is an entry, its mark part of the key
        {{"tr_args"}, "A= B= C="},
        {{"tr_args", 5}, "A=5 B= C="},
        {{"tr_args", 2.5, "x", "y"}, "A=2.50 B=x C=y"},
        {{"tr_args", "<{b}>", "b"}, "A=<b> B=b C="},  // an argument's placeholder is filled too
        {{"tr_lines"}, "one\ntwo\nthree"},
        {{"tr_quoted"}, "comma, \"quote\" and\nline"},
        {{"tr_missing {a}", 1}, "tr_missing {a}"},  // a missing key comes back as passed
        {{"tr_space"}, "tr_space"},
        {{"tr_space "}, "spaced key"},
        {{"tr_short"}, "only english"},
        {{"tr_passive"}, "eaten {passiveeaten}"},  // no run yet
    };
    for (const Case& c : cases) {
        zv::Script scope("test", manager, manager);
        Value got;
        switch (c.args.size()) {
            case 1:
                got = zv::Call(zvl_Script_Text, c.args[0]);
                break;
            case 2:
                got = zv::Call(zvl_Script_Text, c.args[0], c.args[1]);
                break;
            case 3:
                got = zv::Call(zvl_Script_Text, c.args[0], c.args[1], c.args[2]);
                break;
            default:
                got = zv::Call(zvl_Script_Text, c.args[0], c.args[1], c.args[2], c.args[3]);
                break;
        }
        EXPECT_EQ(got.Text(), c.want) << c.args[0].Text();
    }
    // A short record's missing texts read as 0; the language switches on the next call.
    SetGlobal(g_VAR_locale, 1);
    EXPECT_EQ(Run(zvl_Script_Text, "tr_short").Text(), "0");
    EXPECT_EQ(Run(zvl_Script_Text, "tr_plain").Text(), "Texte simple");
    EXPECT_EQ(Run(zvl_Script_Text, "tr_args", 7).Text(), "FR 7");
    SetGlobal(g_VAR_locale, 0);
    SetGlobal(g_VAR_NbPassiveEaten, 4);
    EXPECT_EQ(Run(zvl_Script_Text, "tr_passive").Text(), "eaten 4");
    // Through the global function Text, as the other areas' code calls it.
    zv::Script scope("test", manager, manager);
    EXPECT_EQ(zv::Call(zv::Value(zv::Call(f_variable_global_get, "Text")), "tr_plain").Text(), "Plain text");
}

TEST_F(ManagerGame, WithoutTheTableKeysShowAndOneErrorLineIsPrinted) {
    ManagerGameOptions how;
    how.locale = false;
    ASSERT_NO_FATAL_FAILURE(Begin(how));
    EXPECT_EQ(Run(zvl_Script_Text, "tr_plain").Text(), "tr_plain");
    int lines = 0;
    for (const std::string& line : harness->ConsoleLines())
        if (line.find("locale.csv is missing") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1) << Console();
    EXPECT_TRUE(harness->Running());
}

TEST_F(ManagerGame, PieceDescriptionsComeFromTheTable) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    zv::Script scope("test", manager, manager);
    auto object = [](const char* name) { return zv::Call(f_asset_get_index, name); };
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("Cherry")).Text(), "Cherry 2/3/0");
    EXPECT_EQ(harness->InstanceString(manager, "_tex"), "tr_cherry");
    EXPECT_EQ(harness->InstanceReal(manager, "_eat"), 3);
    zv::global[g_VAR_WhaleEffect] = 3;
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("Whale")).Text(), "Whale three");
    zv::global[g_VAR_bannedfamily] = 2;
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("Triangle38")).Text(), "Banned two");
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("Triangle5")).Text(), "tr_tri5");
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("LuckMedal")).Text(), "Luck");
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("Watermelon")).Text(), "tr_watermelon");
    EXPECT_EQ(harness->InstanceReal(manager, "_eat"), 150);
    // Outside the table, and no argument at all.
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("GlobalManager")).Text(), "Nothing");
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive).Text(), "Nothing");
    EXPECT_EQ(harness->InstanceReal(manager, "_con"), 0);
}

}  // namespace
