// The real game's manager played end to end on content/game built with zvpack: the start-of-game
// defaults, the translation table and Text, the piece descriptions, and the save files with their
// safeguard copies.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/support/script_toolkit.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "runner/shell/files/save_area.h"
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
    // Runs one of the manager's event handlers on it, as the runner does.
    void Event(void (*handler)(CInstance*, CInstance*, CCode*, RValue*)) {
        Value result;
        handler(manager, manager, nullptr, result.raw());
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

namespace {

// Every key at its default: numbers as reals ("60.0"), booleans as such.
const char kDefaultDevice[] =
    "{\"_ratio\":0.0,\"_statusfullscreen\":1.0,\"_savenumber\":0.0,\"_savecontroller\":1.0,"
    "\"_savefontsize\":1.0,\"_savevibrations\":true,\"_savecursorspeed\":1.0,\"_aa\":0.0,\"_vsync\":false,"
    "\"_fpsstatus\":false,\"_fpsnum\":60.0,\"_perf\":0.0,\"_phyperf\":180.0}";

TEST_F(ManagerGame, SaveFilesHoldTheJsonTextAndAZeroByte) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    Run(zvl_Script_SaveDeviceData);
    EXPECT_EQ(Saved("0devicedata.device"), std::string(kDefaultDevice) + '\0');
    {
        zv::Script scope("test", manager, manager);
        zv::Call(f_array_push, zv::global[g_VAR_UnlockListMedals], zv::Call(f_asset_get_index, "TutoMedal"));
        Value all = zv::global[g_VAR_DataAllTime];
        zv::Call(f_variable_struct_set, all, "path", "a/b");
        // 2^40 is a double exactly, 2^60 + 1 is not.
        zv::global[g_VAR_TotalObjectEaten] = int64_t{1} << 40;
        zv::global[g_VAR_TimeUltimateRecord] = (int64_t{1} << 60) + 1;
    }
    Run(zvl_Script_SavePlayerData);
    const std::string player =
        "{\"_ommetaphobia\":false,\"_unlocksItems\":[],\"_unlocksPassive\":[],\"_soundvol\":0.5,\"_"
        "musicvol\":0.5,"
        "\"_language\":0,\"_unlockmedals\":[\"@ref object(TutoMedal)\"],\"_datasrecord\":{\"NbDestroy\":0.0,"
        "\"NbMalus\":0.0,\"MedalsList\":[0.0],\"GoldSpent\":0.0,\"MaxScore\":0.0,\"MaxRound\":0.0,"
        "\"MaxNbObjects\":0.0,\"NbPlayed\":0.0,\"NbCreated\":0.0},\"_datasalltime\":{\"Reroll\":0.0,"
        "\"path\":\"a\\/"
        "b\"},\"_unlockdifficulty\":-1.0,\"_fullclear\":false,\"_totalobjecteaten\":1099511627776,"
        "\"_timerecord\":{\"arena0\":0.0,\"arena1\":0.0,\"arena2\":0.0,\"arena3\":0.0,\"arena4\":0.0,"
        "\"arena5\":0.0,\"arena6\":0.0,\"arena7\":0.0},\"_timeultimaterecord\":\"@i64@1000000000000001$i64$"
        "\"}";
    EXPECT_EQ(Saved("0playerdata.save"), player + '\0');
    EXPECT_TRUE(harness->ConsoleHas("Player Data saved: " + player));
    // Read back: the medal is an object again and the 64-bit integer whole.
    Event(zvl_Object_GlobalManager_Other_2);
    zv::Script scope("test", manager, manager);
    EXPECT_EQ(Value(zv::global[g_VAR_UnlockListMedals]).Text(),
              "[ ref object " + std::to_string(zv::Call(f_asset_get_index, "TutoMedal").Int()) + " ]");
    EXPECT_EQ(Value(zv::global[g_VAR_TimeUltimateRecord]).Int64(), (int64_t{1} << 60) + 1);
    // The tutorial medal unlocks the first difficulty.
    EXPECT_EQ(Value(zv::global[g_VAR_difficultyunlocked]), 0);
    EXPECT_EQ(Value(zv::global[g_VAR_difficulty]), 0);
}

// A file the loaders read: its name in the save area and its bytes (empty: the file is removed).
struct SavedFile {
    const char* name;
    std::string bytes;
};

struct LoadCase {
    const char* what;
    std::vector<SavedFile> files;
    const CompiledNameEntry* global;
    double want;
    const char* logged;  // a console line that must appear, or null
};

TEST_F(ManagerGame, LoadersReadWhatTheFilesHoldAndKeepTheRest) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const std::string nul(1, '\0');
    const LoadCase cases[] = {
        {"no file", {}, &g_VAR_fpsnum, 60, nullptr},
        {"a key and an unknown one",
         {{"0devicedata.device", "{\"_fpsnum\":120.0,\"_what\":1}" + nul}},
         &g_VAR_fpsnum,
         120,
         nullptr},
        {"without the final zero byte",
         {{"0devicedata.device", "{\"_fpsnum\":90.0}"}},
         &g_VAR_fpsnum,
         90,
         nullptr},
        {"fpsnum 0",
         {{"0devicedata.device", "{\"_fpsnum\":0.0}" + nul}},
         &g_VAR_fpsnum,
         60,
         "_fpsnum holds 0"},
        {"slot 5",
         {{"0devicedata.device", "{\"_savenumber\":5.0}" + nul}},
         &g_VAR_active_save,
         0,
         "_savenumber holds 5"},
        {"anti-aliasing 3", {{"0devicedata.device", "{\"_aa\":3.0}" + nul}}, &g_VAR_aa, 0, "_aa holds 3"},
        {"anti-aliasing 4", {{"0devicedata.device", "{\"_aa\":4.0}" + nul}}, &g_VAR_aa, 4, nullptr},
        {"a number for a boolean",
         {{"0devicedata.device", "{\"_vsync\":1.0}" + nul}},
         &g_VAR_vsync,
         0,
         "_vsync holds 1"},
        {"a text for a number",
         {{"0devicedata.device", "{\"_savecursorspeed\":\"fast\"}" + nul}},
         &g_VAR_cursorspeed,
         1,
         "_savecursorspeed holds fast"},
        {"an empty main with a copy",
         {{"0devicedata.device", ""}, {"0devicedata_safeguard.device", "{\"_fpsnum\":75.0}" + nul}},
         &g_VAR_fpsnum,
         75,
         "0devicedata.device is damaged (it is empty)"},
        {"a cut main with a copy",
         {{"0devicedata.device", "{\"_fpsnum\":1"},
          {"0devicedata_safeguard.device", "{\"_fpsnum\":76.0}" + nul}},
         &g_VAR_fpsnum,
         76,
         "0devicedata.device is damaged (it is not JSON"},
        {"a main of the wrong kind with a copy",
         {{"0devicedata.device", "[1,2]" + nul},
          {"0devicedata_safeguard.device", "{\"_fpsnum\":77.0}" + nul}},
         &g_VAR_fpsnum,
         77,
         "it holds no settings object"},
        {"a cut main without a copy",
         {{"0devicedata.device", "{\"_fpsnum\":1"}},
         &g_VAR_fpsnum,
         60,
         "0devicedata_safeguard.device does not exist"},
        {"both damaged",
         {{"0devicedata.device", "x"}, {"0devicedata_safeguard.device", "{"}},
         &g_VAR_fpsnum,
         60,
         "is damaged too"},
        {"a copy without a main is not read",
         {{"0devicedata_safeguard.device", "{\"_fpsnum\":78.0}" + nul}},
         &g_VAR_fpsnum,
         60,
         nullptr},
        {"progress without the prefix only",
         {{"playerdata.save", "{\"_soundvol\":0.25}" + nul}},
         &g_VAR_soundvol,
         0.25,
         nullptr},
        {"progress with and without the prefix",
         {{"playerdata.save", "{\"_soundvol\":0.1}" + nul},
          {"0playerdata.save", "{\"_soundvol\":0.3}" + nul}},
         &g_VAR_soundvol,
         0.3,
         nullptr},
        {"slot 2 named by the settings",
         {{"0devicedata.device", "{\"_savenumber\":2.0}" + nul},
          {"0playerdata.save", "{\"_musicvol\":0.1}" + nul},
          {"0playerdata_2.save", "{\"_musicvol\":0.75}" + nul}},
         &g_VAR_musicvol,
         0.75,
         nullptr},
        {"a language beyond the eight",
         {{"0playerdata.save", "{\"_language\":9.0}" + nul}},
         &g_VAR_locale,
         0,
         "_language holds 9"},
        {"objects that no longer exist",
         {{"0playerdata.save",
           "{\"_unlockmedals\":[\"@ref object(Gone)\",\"@ref object(TutoMedal)\"]}" + nul}},
         &g_VAR_difficultyunlocked,
         0,
         "1 entries of _unlockmedals name no object"},
    };
    const char* every[] = {"0devicedata.device", "0devicedata_safeguard.device", "playerdata.save",
                           "0playerdata.save", "0playerdata_2.save"};
    for (const LoadCase& c : cases) {
        for (const char* name : every) LoadSave_DeleteSaveFile(name);
        for (const SavedFile& f : c.files) ASSERT_TRUE(harness->WriteSavedFile(f.name, f.bytes)) << f.name;
        const size_t before = harness->ConsoleLines().size();
        Event(zvl_Object_GlobalManager_Other_2);
        EXPECT_EQ(Global(*c.global).Real(), c.want) << c.what << "\n" << Console();
        if (c.logged) {
            bool seen = false;
            for (size_t i = before; i < harness->ConsoleLines().size(); ++i)
                seen = seen || harness->ConsoleLines()[i].find(c.logged) != std::string::npos;
            EXPECT_TRUE(seen) << c.what << ": no line with " << c.logged << "\n" << Console();
        }
    }
    // The prefix move: the unprefixed file moves once read, unless the prefixed one is there.
    for (const char* name : every) LoadSave_DeleteSaveFile(name);
    ASSERT_TRUE(harness->WriteSavedFile("playerdata.save", "{}"));
    Event(zvl_Object_GlobalManager_Other_2);
    EXPECT_EQ(Saved("playerdata.save"), "<missing>");
    EXPECT_EQ(Saved("0playerdata.save"), "{}");
    ASSERT_TRUE(harness->WriteSavedFile("playerdata.save", "{\"_soundvol\":0.1}"));
    Event(zvl_Object_GlobalManager_Other_2);
    EXPECT_EQ(Saved("playerdata.save"), "{\"_soundvol\":0.1}");
    EXPECT_EQ(Saved("0playerdata.save"), "{}");
    EXPECT_TRUE(harness->Running());
}

TEST_F(ManagerGame, TheSafeguardKeepsTheLastGoodVersionAndOtherSlotsStayAlone) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_TRUE(harness->WriteSavedFile("0playerdata_1.save", "slot one"));
    Run(zvl_Script_SavePlayerData);
    const std::string first = Saved("0playerdata.save");
    EXPECT_EQ(Saved("0playerdata_safeguard.save"), "<missing>");
    SetGlobal(g_VAR_soundvol, 0.75);
    Run(zvl_Script_SavePlayerData);
    EXPECT_EQ(Saved("0playerdata_safeguard.save"), first);
    const std::string second = Saved("0playerdata.save");
    EXPECT_NE(second.find("\"_soundvol\":0.75"), std::string::npos);
    // A damaged main file never replaces the good copy.
    ASSERT_TRUE(harness->WriteSavedFile("0playerdata.save", "{\"_soundvol\":0."));
    Run(zvl_Script_SavePlayerData);
    EXPECT_EQ(Saved("0playerdata_safeguard.save"), first);
    // Slot 2: its own file and copy; slot 0's and slot 1's files are untouched.
    SetGlobal(g_VAR_active_save, 2);
    Run(zvl_Script_SavePlayerData);
    Run(zvl_Script_SavePlayerData);
    EXPECT_NE(Saved("0playerdata_2.save"), "<missing>");
    EXPECT_EQ(Saved("0playerdata_2_safeguard.save"), Saved("0playerdata_2.save"));
    EXPECT_EQ(Saved("0playerdata_1.save"), "slot one");
    EXPECT_EQ(Saved("0playerdata_safeguard.save"), first);
    // No slot: nothing written, and no "saved".
    SetGlobal(g_VAR_active_save, 5);
    Run(zvl_Script_SavePlayerData);
    EXPECT_TRUE(harness->ConsoleHas("Player Data not saved: 5 is no save slot"));
}

TEST_F(ManagerGame, AFailedWriteNamesTheFileAndNeverSaysSaved) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // A folder where the file should be: the write cannot replace it.
    ASSERT_TRUE(harness->WriteSavedFile("0playerdata.save/inside", "x"));
    const size_t before = harness->ConsoleLines().size();
    Run(zvl_Script_SavePlayerData);
    EXPECT_TRUE(harness->ConsoleHas("Save error: could not write 0playerdata.save"));
    for (size_t i = before; i < harness->ConsoleLines().size(); ++i)
        EXPECT_EQ(harness->ConsoleLines()[i].find("Player Data saved"), std::string::npos);
}

// A process killed at any point of a save leaves the old file or the new one, never a part.
TEST_F(ManagerGame, AKilledSaverNeverLeavesAnUnreadableFile) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    Run(zvl_Script_SaveDeviceData);
    std::mt19937 random(43);
    for (int round = 0; round < 8; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            for (int n = 0;; ++n) {
                SetGlobal(g_VAR_fpsnum, 30 + n % 200);
                Run(zvl_Script_SaveDeviceData);
                const char byte = 1;
                if (write(ready[1], &byte, 1) != 1) _exit(1);
            }
        }
        close(ready[1]);
        // Kill it after a random number of whole saves, usually in the middle of the next one.
        const int saves = 1 + static_cast<int>(random() % 20);
        char byte = 0;
        for (int i = 0; i < saves; ++i) ASSERT_EQ(read(ready[0], &byte, 1), 1);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        Run(zvl_Script_LoadDeviceData);
        EXPECT_FALSE(harness->ConsoleHas("is damaged")) << Console();
        const double fps = Global(g_VAR_fpsnum).Real();
        EXPECT_TRUE(fps >= 30 && fps < 230) << fps;
    }
}

}  // namespace
