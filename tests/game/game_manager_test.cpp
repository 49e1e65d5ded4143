// The real game's manager played end to end on content/game built with zvpack: the start-of-game
// defaults, the translation table and Text, the piece descriptions, and the save files with their
// safeguard copies.
#include <gtest/gtest.h>

#include <SDL.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/manager/save_file.h"
#include "game/manager/menu_show.h"
#include "game/support/script_toolkit.h"
#include "platform/window/codes.h"
#include "platform/window/window.h"
#include "runner/audio/api/kkal.h"
#include "runner/audio/voice/voice.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/content_game.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "tests/game/game_steps.h"
#include "tests/game/replay_driver.h"
#include "tests/e2e/harness.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/objects/object/object.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/scoped_environment.h"
#include "tests/e2e/syscall_count.h"
#include "platform/steam/steam.h"
#include "runner/graphics/image/image.h"
#include "runner/core/memory/memory.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/job/job_manager.h"
#include "runner/core/compiled/string_constant.h"

namespace e2e_game_manager {

namespace {

using zv::Value;
using namespace std::literals;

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
    bool realGpu = false;
};

class ManagerGame : public GameTest {
  protected:
    void Begin(const ManagerGameOptions& how = {}) {
        // The game's data as the builder command makes it, once for every test; the test's own
        // table in place of the shipped one.
        E2EOptions options = ContentGame_RealGame(how.realGpu);
        if (how.locale)
            options.files["locale.csv"] = kLocaleCsv;
        else
            options.files.erase("locale.csv");
        for (const auto& [name, bytes] : how.files) options.files[name] = bytes;
        ASSERT_NO_FATAL_FAILURE(StartGame(std::move(options)));
        manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr) << Console();
    }
    // The loading screen makes the texture pages resident, then goes to the home menu.
    void RunToHome() {
        // Two steps a page (asked for, then confirmed); the game's content has a few hundred pages.
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 2000)) << Console();
    }
    // A new run as the home menu's play button starts it: the run's state set, the arena next.
    void StartRun() {
        zv::Script scope("test", manager, manager);
        zv::Call(zvl_Script_CreateGame, false);
    }
    // A started game's new run, its arena entered.
    void BeginInArena() {
        ASSERT_NO_FATAL_FAILURE(Begin());
        h->RunFrames(1);
        manager = h->FirstInstance("GlobalManager");
        StartRun();
        h->RunFrames(1);
        ASSERT_EQ(h->CurrentRoom(), game::Arena);
    }
    // Runs a compiled script as the manager would, between frames.
    template <class... A>
    Value Run(CompiledFunction script, const A&... args) {
        zv::Script scope("test", manager, manager);
        return zv::Call(script, args...);
    }
    template <class... A>
    Value Run(const ScriptBuiltin& builtin, const A&... args) {
        zv::Script scope("test", manager, manager);
        return zv::Call(builtin, args...);
    }
    // Saves a round as the game does at a round's end: the arena's pieces replaced by that many
    // cherries, the gold set to money.
    void SaveRound(int cherries, double money) {
        {
            zv::Script scope("test", manager, manager);
            zv::With(zv::AssetRef(REFTYPE_OBJECT, game::CirclesBehavior),
                     [&] { zv::Call(f_instance_destroy); });
        }
        h->RunFrames(1);
        zv::Script scope("test", manager, manager);
        for (int i = 0; i < cherries; ++i)
            zv::Call(f_instance_create_layer, 760 + 150 * i, 300, "Instances",
                     zv::AssetRef(REFTYPE_OBJECT, game::Cherry));
        zv::global[g_VAR_Money] = money;
        zv::Call(zvl_Script_SaveGameStatus);
    }
    // Plays on from the arena as a player would: a piece dropped, the round ended (the rest of the
    // pile set aside), the recap read, and on to a shop.
    void PlayToTheShop(const std::string& what) {
        ASSERT_EQ(h->CurrentRoom(), game::Arena) << what;
        ReplayDriver d(*h);
        d.Frames(3);
        d.Click(600, 300);
        d.Frames(30);
        ASSERT_TRUE(h->Running()) << what << "\n" << Console();
        SetGlobal(g_VAR_deckTemporary, Value::Array({}));
        d.Frames(3);
        ASSERT_TRUE(d.ClickOn("B_EndRound")) << what << "\n" << Console();
        ASSERT_TRUE(d.WaitForRoom(game::RoundEnd, 60)) << what << "\n" << Console();
        d.Frames(20);
        d.PressKey(VK_SPACE);
        d.Frames(65);
        d.PressKey(VK_SPACE);
        ASSERT_TRUE(d.RunUntil(
            [&] { return h->CurrentRoom() == game::Shop || h->CurrentRoom() == game::PassiveShop; }, 60))
            << what << "\n"
            << Console();
        d.Frames(30);
        ASSERT_TRUE(h->Running()) << what << "\n" << Console();
    }
    // Runs one of the manager's event handlers on it, as the runner does.
    void Event(void (*handler)(CInstance*, CInstance*, CCode*, RValue*)) {
        Value result;
        handler(manager, manager, nullptr, result.raw());
    }
    std::string Saved(const std::string& name) {
        std::string bytes;
        return h->ReadSavedFile(name, &bytes) ? bytes : "<missing>";
    }
};

TEST_F(ManagerGame, FirstStartWithoutFilesGivesEveryDefault) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // The manager's own variables.
    EXPECT_EQ(h->InstanceReal(manager, "mouse_joint"), -4);
    EXPECT_EQ(h->InstanceReal(manager, "fps_history_max"), 60);
    EXPECT_EQ(h->InstanceReal(manager, "fps_threshold"), 55);
    EXPECT_EQ(h->InstanceReal(manager, "avg_fps"), 60);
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
    for (const auto& [name, value] : numbers) EXPECT_EQ(h->GlobalReal(name), value) << name;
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
    // A short record's missing texts read as its first language's; the language switches on the next
    // call.
    SetGlobal(g_VAR_locale, 1);
    EXPECT_EQ(Run(zvl_Script_Text, "tr_short").Text(), "only english");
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
    for (const std::string& line : h->ConsoleLines())
        if (line.find("locale.csv is missing") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1) << Console();
    EXPECT_TRUE(h->Running());
}

// A table that is there but damaged says so, one line a damage, and leaves every label readable: its
// keys when it is no translation table, the first language's texts where a language has no column,
// no text, an empty one or one longer than any the game draws, the key where even that is missing.
TEST_F(ManagerGame, ADamagedTableIsNamedInOneLineAndLabelsStayReadable) {
    const std::string heading = "key,english,french,schinese,russian,brazilian,spanish,italian,japanese\n";
    const std::string plain = "tr_plain,Plain text,fr,zh,ru,br,es,it,jp\n";
    const std::string whole = heading + plain + "tr_next,Next,fr,zh,ru,br,es,it,jp\n";
    std::string big = heading + plain;
    big.resize((size_t{16} << 20) + 1, '#');
    const struct {
        const char* what;
        std::string table;
        std::vector<std::string> lines;
        const char* english;
        const char* russian;
        const char* nextRussian = "ru";
    } cases[] = {
        {"whole", whole, {}, "Plain text", "ru"},
        {"the test's own",
         kLocaleCsv,
         {"Translations: locale.csv: 82 texts are missing or empty and show the first language's (the "
          "first: \"tr_args\" in schinese)"},
         "Plain text",
         "ru",
         "tr_next"},
        {"binary",
         std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR,tr_plain", 25),
         {"load_csv: locale.csv: line 3 holds a zero byte; that row is left out",
          "Translations: locale.csv is not a translation table (a \"key\" heading and rows of texts); texts "
          "show their keys"},
         "tr_plain",
         "tr_plain",
         "tr_next"},
        {"heading only",
         heading,
         {"Translations: locale.csv is not a translation table"},
         "tr_plain",
         "tr_plain",
         "tr_next"},
        {"empty",
         "",
         {"Translations: locale.csv is not a translation table"},
         "tr_plain",
         "tr_plain",
         "tr_next"},
        {"two languages",
         "key,english,french\ntr_plain,Plain text,Texte simple\n",
         {"Translations: locale.csv has no column for some of the languages; they show the first language's "
          "texts"},
         "Plain text",
         "Plain text",
         "tr_next"},
        // A text's key with no text at all shows itself; the close button's "?" shows nothing.
        {"a row of empty texts",
         whole + "tr_blank,,,,,,,,\n?,,,,,,,,\n",
         {"Translations: locale.csv: 1 key has no text in any language and shows itself (the first: "
          "\"tr_blank\")"},
         "Plain text",
         "ru"},
        {"only the first language's text empty",
         heading + "tr_plain,,fr,zh,ru,br,es,it,jp\ntr_next,Next,fr,zh,ru,br,es,it,jp\n",
         {"Translations: locale.csv: 1 key has no text of the first language and shows itself (the first: "
          "\"tr_plain\" in english)"},
         "tr_plain",
         "ru"},
        {"an empty cell",
         heading + "tr_plain,Plain text,fr,zh,,br,es,it,jp\n",
         {"Translations: locale.csv: 1 text is missing or empty and shows the first language's (the first: "
          "\"tr_plain\" in russian)"},
         "Plain text",
         "Plain text",
         "tr_next"},
        {"a row of only its key",
         whole + "tr_alone\n",
         {"Translations: locale.csv: 1 key has no text of the first language and shows itself (the first: "
          "\"tr_alone\" in english)",
          "Translations: locale.csv: 7 texts are missing or empty and show the first language's (the first: "
          "\"tr_alone\" in french)"},
         "Plain text",
         "ru"},
        // A damaged row is left out alone, named at its own line; the rows after it are read.
        {"a quote never closed",
         heading + plain + "tr_open,\"never closed,fr\ntr_next,Next,fr,zh,ru\n",
         {"load_csv: locale.csv: line 3 opens a quote that is never closed; that row is left out",
          "Translations: locale.csv: 4 texts are missing or empty and show the first language's (the first: "
          "\"tr_next\" in brazilian)"},
         "Plain text",
         "ru",
         "ru"},
        {"a quote never closed before a quoted cell",
         heading + "tr_open,\"never closed,fr,zh,ru,br,es,it,jp\n" + plain +
             "tr_next,\"Next\",fr,zh,\"r\"\"u\",br,es,it,jp\n",
         {"load_csv: locale.csv: line 2 opens a quote that is never closed; that row is left out"},
         "Plain text",
         "ru",
         "r\"u"},
        {"a zero byte in a cell",
         heading + std::string("tr_bad,Ba\0d,fr,zh,ru,br,es,it,jp\n", 33) + plain +
             "tr_next,Next,fr,zh,ru,br,es,it,jp\n",
         {"load_csv: locale.csv: line 2 holds a zero byte; that row is left out"},
         "Plain text",
         "ru",
         "ru"},
        {"a cell of 2 MiB",
         heading + "tr_plain,Plain text,fr,zh," + std::string(size_t{2} << 20, 'x') + ",br,es,it,jp\n",
         {"Translations: locale.csv: 1 text is longer than 4096 bytes and shows the first language's, or its "
          "key "
          "(the first: \"tr_plain\" in russian)"},
         "Plain text",
         "Plain text",
         "tr_next"},
        {"a table larger than any",
         big,
         {"load_csv: locale.csv is not read: it holds 16777217 bytes, more than the 16777216 a file of its "
          "kind "
          "may hold",
          "Translations: locale.csv is missing or empty; texts show their keys"},
         "tr_plain",
         "tr_plain",
         "tr_next"},
    };
    // More rows than the game has texts by far: refused by name at once, every label its key.
    {
        std::string rows = heading;
        for (int i = 0; i <= 20000; ++i) rows += "tr_row" + std::to_string(i) + ",a,b,c,d,e,f,g,h\n";
        ManagerGameOptions how;
        how.files = {{"locale.csv", rows}};
        ASSERT_NO_FATAL_FAILURE(Begin(how));
        EXPECT_TRUE(h->ConsoleHas("Translations: locale.csv holds 20001 rows of texts, more than the 20000 a "
                                  "translation table may hold; texts show their keys"))
            << Console();
        EXPECT_EQ(Run(zvl_Script_Text, "tr_row5").Text(), "tr_row5");
        ASSERT_NO_FATAL_FAILURE(RunToHome());
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerGameOptions how;
        how.files = {{"locale.csv", c.table}};
        ASSERT_NO_FATAL_FAILURE(Begin(how));
        std::vector<std::string> said;
        for (const std::string& line : h->ConsoleLines())
            if (line.find("Translations:") != std::string::npos ||
                line.find("load_csv:") != std::string::npos)
                said.push_back(line);
        EXPECT_EQ(said.size(), c.lines.size()) << Console();
        for (const std::string& line : c.lines)
            EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                                    [&](const std::string& s) { return s.find(line) != std::string::npos; }))
                << line << "\n"
                << Console();
        EXPECT_EQ(Run(zvl_Script_Text, "tr_plain").Text(), c.english);
        SetGlobal(g_VAR_locale, 3);
        EXPECT_EQ(Run(zvl_Script_Text, "tr_plain").Text(), c.russian);
        EXPECT_EQ(Run(zvl_Script_Text, "tr_next").Text(), c.nextRussian);
        EXPECT_EQ(Run(zvl_Script_Text, "tr_alone").Text(), "tr_alone");
        EXPECT_EQ(Run(zvl_Script_Text, "tr_blank").Text(), "tr_blank");
        SetGlobal(g_VAR_locale, 0);
        EXPECT_EQ(Run(zvl_Script_Text, "?").Text(), c.table.find("?,,,,,,,,") != std::string::npos ? "" : "?");
        // The labels are drawn: the home menu and its buttons.
        ASSERT_NO_FATAL_FAILURE(RunToHome());
        h->RunFrames(5);
        EXPECT_TRUE(h->Running()) << Console();
    }
}

TEST_F(ManagerGame, PieceDescriptionsComeFromTheTable) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    zv::Script scope("test", manager, manager);
    auto object = [](const char* name) { return zv::Call(f_asset_get_index, name); };
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("Cherry")).Text(), "Cherry 2/3/0");
    EXPECT_EQ(h->InstanceString(manager, "_tex"), "tr_cherry");
    EXPECT_EQ(h->InstanceReal(manager, "_eat"), 3);
    zv::global[g_VAR_WhaleEffect] = 3;
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("Whale")).Text(), "Whale three");
    zv::global[g_VAR_bannedfamily] = 2;
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("Triangle38")).Text(), "Banned two");
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("Triangle5")).Text(), "tr_tri5");
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("LuckMedal")).Text(), "Luck");
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("Watermelon")).Text(), "tr_watermelon");
    EXPECT_EQ(h->InstanceReal(manager, "_eat"), 150);
    // Outside the table, and no argument at all.
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive, object("GlobalManager")).Text(), "Nothing");
    EXPECT_EQ(zv::Call(zvl_Script_TextDataGive).Text(), "Nothing");
    EXPECT_EQ(h->InstanceReal(manager, "_con"), 0);
}

}  // namespace

namespace {

// Compact JSON with every object's members in name order, the tokens' text kept as written: struct
// members come out in no fixed order, the bytes of each value are what counts.
std::string SortedJson(const std::string& text, size_t* at) {
    auto token = [&](size_t from) {
        size_t i = from;
        if (text[i] == '"') {
            for (++i; text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            return text.substr(from, i + 1 - from);
        }
        while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
        return text.substr(from, i - from);
    };
    if (text[*at] == '{') {
        std::map<std::string, std::string> members;
        ++*at;
        while (text[*at] != '}') {
            const std::string key = token(*at);
            *at += key.size() + 1;
            members[key] = SortedJson(text, at);
            if (text[*at] == ',') ++*at;
        }
        ++*at;
        std::string out = "{";
        for (const auto& [key, value] : members) out += (out.size() > 1 ? "," : "") + key + ":" + value;
        return out + "}";
    }
    if (text[*at] == '[') {
        std::string out = "[";
        ++*at;
        while (text[*at] != ']') {
            out += (out.size() > 1 ? "," : "") + SortedJson(text, at);
            if (text[*at] == ',') ++*at;
        }
        ++*at;
        return out + "]";
    }
    const std::string t = token(*at);
    *at += t.size();
    return t;
}

// A save file's bytes with its members sorted; the zero byte that ends it stays.
std::string SortedSave(const std::string& bytes) {
    size_t at = 0;
    const size_t end = bytes.find('\0');
    const std::string text = bytes.substr(0, end);
    return SortedJson(text, &at) + (end == std::string::npos ? "" : std::string(1, '\0'));
}

// Every key at its default: numbers as reals ("60.0"), booleans as such.
const char kDefaultDevice[] =
    "{\"_ratio\":0.0,\"_statusfullscreen\":1.0,\"_savenumber\":0.0,\"_savecontroller\":1.0,"
    "\"_savefontsize\":1.0,\"_savevibrations\":true,\"_savecursorspeed\":1.0,\"_aa\":0.0,\"_vsync\":false,"
    "\"_fpsstatus\":false,\"_fpsnum\":60.0,\"_perf\":0.0,\"_phyperf\":180.0}";

TEST_F(ManagerGame, SaveFilesHoldTheJsonTextAndAZeroByte) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    Run(zvl_Script_SaveDeviceData);
    EXPECT_EQ(SortedSave(Saved("0devicedata.device")), SortedSave(std::string(kDefaultDevice) + '\0'));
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
        "b\"},\"_unlockdifficulty\":-1.0,\"_fullclear\":false,\"_totalobjecteaten\":1099511627776.0,"
        "\"_timerecord\":{\"arena0\":0.0,\"arena1\":0.0,\"arena2\":0.0,\"arena3\":0.0,\"arena4\":0.0,"
        "\"arena5\":0.0,\"arena6\":0.0,\"arena7\":0.0},\"_timeultimaterecord\":\"@i64@1000000000000001$i64$"
        "\"}";
    const std::string saved = Saved("0playerdata.save");
    EXPECT_EQ(SortedSave(saved), SortedSave(player + '\0'));
    // The line quotes the start of the text and its size.
    EXPECT_TRUE(h->ConsoleHas("Player Data saved: " + saved.substr(0, 400) + "... (" +
                              std::to_string(saved.size() - 1) + " bytes)"));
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
         "0playerdata.save: _unlockmedals: 1 entries name no medal and were dropped"},
        // Game Start hands the physics speed to the world: past the runner's limit it is no setting.
        {"physics past the runner's limit",
         {{"0devicedata.device", "{\"_phyperf\":20000.0}" + nul}},
         &g_VAR_phy_perf,
         180,
         "_phyperf holds 20000, which is not a value it may hold; it keeps 180"},
        {"no frames a second",
         {{"0devicedata.device", "{\"_fpsnum\":0.001}" + nul}},
         &g_VAR_fpsnum,
         60,
         "_fpsnum holds 0"},
        // NaN and the infinities are no number of any save: such a file is damaged.
        {"physics NaN with a copy",
         {{"0devicedata.device", "{\"_fpsnum\":90.0,\"_phyperf\":\"@@nan$$\"}" + nul},
          {"0devicedata_safeguard.device", "{\"_phyperf\":120.0}" + nul}},
         &g_VAR_phy_perf,
         120,
         "0devicedata.device is damaged (it holds a number that is not finite: _phyperf is NaN); reading "
         "0devicedata_safeguard.device"},
        {"physics infinite without a copy",
         {{"0devicedata.device", "{\"_phyperf\":\"@@infinity$$\"}" + nul}},
         &g_VAR_phy_perf,
         180,
         "it holds a number that is not finite: _phyperf is inf"},
        {"an infinite counter deep in the progress",
         {{"0playerdata.save",
           "{\"_soundvol\":0.2,\"_datasrecord\":{\"MedalsList\":[0.0,\"@@-infinity$$\"]}}" + nul},
          {"0playerdata_safeguard.save", "{\"_soundvol\":0.3}" + nul}},
         &g_VAR_soundvol,
         0.3,
         "it holds a number that is not finite: _datasrecord.MedalsList[1] is -inf"},
        {"text after the value",
         {{"0devicedata.device", "{\"_fpsnum\":120.0}}}garbage" + nul},
          {"0devicedata_safeguard.device", "{\"_fpsnum\":79.0}" + nul}},
         &g_VAR_fpsnum,
         79,
         "0devicedata.device is damaged (text follows its value: 9 bytes)"},
        // The text ends at the first zero byte: what follows it is not read.
        {"bytes after the end mark",
         {{"0devicedata.device", "{\"_fpsnum\":120.0}" + nul + "{\"_fpsnum\":1}"}},
         &g_VAR_fpsnum,
         120,
         nullptr},
        {"a flag with bytes after the end mark",
         {{"0devicedata.device", "{\"_fpsstatus\":true}" + nul + "XYZ"}},
         &g_VAR_fpsshown,
         1,
         nullptr},
        {"spaces after the value",
         {{"0devicedata.device", "{\"_fpsnum\":120.0}\n" + nul}},
         &g_VAR_fpsnum,
         120,
         nullptr},
        // Of the right kind, out of shape: the default stays, with a line.
        {"one frame a second",
         {{"0devicedata.device", "{\"_fpsnum\":1.0}" + nul}},
         &g_VAR_fpsnum,
         60,
         "0devicedata.device: _fpsnum holds 1, which is not a value it may hold; it keeps 60"},
        {"half a level",
         {{"0playerdata.save", "{\"_unlockdifficulty\":2.5}" + nul}},
         &g_VAR_difficultyunlocked,
         -1,
         "0playerdata.save: _unlockdifficulty holds 2.50, which is not a value it may hold; it keeps -1"},
        {"a level past the last",
         {{"0playerdata.save", "{\"_unlockdifficulty\":99.0}" + nul}},
         &g_VAR_difficultyunlocked,
         -1,
         "_unlockdifficulty holds 99"},
        {"the sound seven times full",
         {{"0playerdata.save", "{\"_soundvol\":7.0}" + nul}},
         &g_VAR_soundvol,
         0.5,
         "_soundvol holds 7"},
        // Files past the bound are not read; long texts are quoted by their start and size.
        {"a file larger than any save",
         {{"0devicedata.device", "{\"_savecursorspeed\":\"" + std::string(2 << 20, 'a') + "\"}" + nul},
          {"0devicedata_safeguard.device", "{\"_fpsnum\":81.0}" + nul}},
         &g_VAR_fpsnum,
         81,
         "0devicedata.device is damaged (it holds 2097176 bytes, more than the 1048576 a file of its kind "
         "may hold)"},
        {"a long text where a number belongs",
         {{"0devicedata.device", "{\"_savecursorspeed\":\"" + std::string(900000, 'b') + "\"}" + nul}},
         &g_VAR_cursorspeed,
         1,
         "_savecursorspeed holds bbbbbbbbbb"},
    };
    const char* every[] = {
        "0devicedata.device",         "0devicedata_safeguard.device", "playerdata.save",
        "0playerdata.save",           "0playerdata_2.save",           "0playerdata_safeguard.save",
        "0devicedata_damaged.device", "0playerdata_damaged.save"};
    for (const LoadCase& c : cases) {
        for (const char* name : every) LoadSave_DeleteSaveFile(name);
        for (const SavedFile& f : c.files) ASSERT_TRUE(h->WriteSavedFile(f.name, f.bytes)) << f.name;
        const size_t before = h->ConsoleLines().size();
        Event(zvl_Object_GlobalManager_Other_2);
        EXPECT_EQ(Global(*c.global).Real(), c.want) << c.what << "\n" << Console();
        if (c.logged) {
            bool seen = false;
            for (size_t i = before; i < h->ConsoleLines().size(); ++i)
                seen = seen || h->ConsoleLines()[i].find(c.logged) != std::string::npos;
            EXPECT_TRUE(seen) << c.what << ": no line with " << c.logged << "\n" << Console();
        } else {
            for (size_t i = before; i < h->ConsoleLines().size(); ++i)
                EXPECT_EQ(h->ConsoleLines()[i].find("is damaged"), std::string::npos) << c.what;
        }
        // What was read is saved whole and reads back the same; a good copy is never replaced.
        Run(zvl_Script_SaveDeviceData);
        Run(zvl_Script_SavePlayerData);
        for (const SavedFile& f : c.files) {
            if (std::string(f.name).find("_safeguard") != std::string::npos) {
                EXPECT_EQ(Saved(f.name), f.bytes) << c.what;
            }
        }
        const size_t saved = h->ConsoleLines().size();
        Event(zvl_Object_GlobalManager_Other_2);
        EXPECT_EQ(Global(*c.global).Real(), c.want) << c.what << " saved and read again";
        for (size_t i = saved; i < h->ConsoleLines().size(); ++i)
            EXPECT_EQ(h->ConsoleLines()[i].find("Save error"), std::string::npos) << c.what;
    }
    // A line quotes a few hundred characters of what it reports, and its size.
    EXPECT_TRUE(h->ConsoleHas("_savecursorspeed holds " + std::string(400, 'b') + "... (900000 bytes)"));
    for (const std::string& line : h->ConsoleLines()) EXPECT_LT(line.size(), 2000u) << line.substr(0, 200);
    // The prefix move: the unprefixed file moves once read, unless the prefixed one is there.
    for (const char* name : every) LoadSave_DeleteSaveFile(name);
    ASSERT_TRUE(h->WriteSavedFile("playerdata.save", "{\"_musicvol\":0.2}"));
    Event(zvl_Object_GlobalManager_Other_2);
    EXPECT_EQ(Saved("playerdata.save"), "<missing>");
    EXPECT_EQ(Saved("0playerdata.save"), "{\"_musicvol\":0.2}");
    ASSERT_TRUE(h->WriteSavedFile("playerdata.save", "{\"_soundvol\":0.1}"));
    Event(zvl_Object_GlobalManager_Other_2);
    EXPECT_EQ(Saved("playerdata.save"), "{\"_soundvol\":0.1}");
    EXPECT_EQ(Saved("0playerdata.save"), "{\"_musicvol\":0.2}");
    EXPECT_TRUE(h->Running());
}

TEST_F(ManagerGame, TheSafeguardKeepsTheLastGoodVersionAndOtherSlotsStayAlone) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_TRUE(h->WriteSavedFile("0playerdata_1.save", "slot one"));
    Run(zvl_Script_SavePlayerData);
    const std::string first = Saved("0playerdata.save");
    EXPECT_EQ(Saved("0playerdata_safeguard.save"), "<missing>");
    SetGlobal(g_VAR_soundvol, 0.75);
    Run(zvl_Script_SavePlayerData);
    EXPECT_EQ(Saved("0playerdata_safeguard.save"), first);
    const std::string second = Saved("0playerdata.save");
    EXPECT_NE(second.find("\"_soundvol\":0.75"), std::string::npos);
    // A damaged main file never replaces the good copy.
    ASSERT_TRUE(h->WriteSavedFile("0playerdata.save", "{\"_soundvol\":0."));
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
    EXPECT_TRUE(h->ConsoleHas("Player Data not saved: 5 is no save slot"));
}

// A main file's value out of shape takes its safeguard's, and that main never becomes the safeguard:
// the level reached, kept only there, is not lost at the next save nor at the one after it.
TEST_F(ManagerGame, AValueOutOfShapeTakesTheSafeguardsAndItsMainNeverReplacesIt) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    h->RunFrames(1);
    manager = h->FirstInstance("GlobalManager");
    const std::string nul(1, '\0');
    const std::string guard = "{\"_unlockdifficulty\":3.0,\"_soundvol\":0.75,\"_fpsnum\":120.0}" + nul;
    ASSERT_TRUE(
        h->WriteSavedFile("0playerdata.save", "{\"_unlockdifficulty\":2.5,\"_soundvol\":0.25}" + nul));
    ASSERT_TRUE(h->WriteSavedFile("0playerdata_safeguard.save", guard));
    ASSERT_TRUE(h->WriteSavedFile("0devicedata.device", "{\"_fpsnum\":1.0}" + nul));
    ASSERT_TRUE(h->WriteSavedFile("0devicedata_safeguard.device", "{\"_fpsnum\":120.0}" + nul));
    Event(zvl_Object_GlobalManager_Other_2);
    EXPECT_TRUE(
        h->ConsoleHas("Save error: 0playerdata.save: _unlockdifficulty holds 2.50, which is not a value "
                      "it may hold; it takes 0playerdata_safeguard.save's 3"))
        << Console();
    EXPECT_TRUE(
        h->ConsoleHas("Save error: 0devicedata.device: _fpsnum holds 1, which is not a value it may "
                      "hold; it takes 0devicedata_safeguard.device's 120"))
        << Console();
    EXPECT_EQ(Global(g_VAR_difficultyunlocked).Real(), 3);
    EXPECT_EQ(Global(g_VAR_soundvol).Real(), 0.25);  // the main's own, in shape
    EXPECT_EQ(Global(g_VAR_fpsnum).Real(), 120);
    Run(zvl_Script_SavePlayerData);
    Run(zvl_Script_SaveDeviceData);
    EXPECT_EQ(Saved("0playerdata_safeguard.save"), guard);
    EXPECT_EQ(Saved("0devicedata_safeguard.device"), "{\"_fpsnum\":120.0}" + nul);
    const std::string first = Saved("0playerdata.save");
    EXPECT_NE(first.find("\"_unlockdifficulty\":3.0"), std::string::npos) << first;
    // The main written whole is a version like any other: the next save keeps it as the copy.
    Run(zvl_Script_SavePlayerData);
    EXPECT_EQ(Saved("0playerdata_safeguard.save"), first);
    // A new start reads the level back, and plays.
    Event(zvl_Object_GlobalManager_Other_2);
    EXPECT_EQ(Global(g_VAR_difficultyunlocked).Real(), 3);
    StartRun();
    h->RunFrames(3);
    ASSERT_NO_FATAL_FAILURE(PlayToTheShop("the safeguard's level"));
}

// The path of a save-area name, and its removal whatever it is.
std::string SavePath(const std::string& name) {
    char path[kResolvedPathSize];
    return LoadSave_ResolveSavePath(path, sizeof(path), name.c_str()) == 0 ? std::string(path)
                                                                           : std::string();
}

void RemoveSaved(const std::string& name) {
    std::error_code ec;
    std::filesystem::remove_all(SavePath(name), ec);
}

// A main file the game cannot read (a folder or a named pipe in its place, no permission, past the
// bound) is damaged: it is said, the safeguard is read, the file is kept aside, and the next save
// writes the progress read, never the defaults over the player's file, and keeps the good copy.
TEST_F(ManagerGame, AProgressFileTheGameCannotReadIsKeptAsideAndItsSafeguardRead) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const std::string nul(1, '\0');
    const std::string good = "{\"_soundvol\":0.25,\"_unlockmedals\":[\"@ref object(TutoMedal)\"]}" + nul;
    struct Unreadable {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* why;
    };
    std::vector<Unreadable> cases = {
        {"a folder", [](const std::string& path) { std::filesystem::create_directories(path + "/inside"); },
         "it is a folder, not a file"},
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
         "it is a named pipe, not a file"},
        {"past the bound",
         [](const std::string& path) {
             std::FILE* f = std::fopen(path.c_str(), "wb");
             ASSERT_NE(f, nullptr);
             const std::string text = "{\"_soundvol\":0.75,\"_x\":\"" + std::string(3 << 20, 'x') + "\"}";
             std::fwrite(text.data(), 1, text.size(), f);
             std::fclose(f);
         },
         "it holds 3145754 bytes, more than the 1048576 a file of its kind may hold"},
    };
    // Permissions hold only for a player who is not the superuser.
    if (geteuid() != 0)
        cases.push_back({"no permission",
                         [](const std::string& path) {
                             std::FILE* f = std::fopen(path.c_str(), "wb");
                             ASSERT_NE(f, nullptr);
                             std::fputs("{\"_soundvol\":0.75}", f);
                             std::fclose(f);
                             ASSERT_EQ(chmod(path.c_str(), 0), 0);
                         },
                         "it cannot be read (Permission denied)"});
    for (const Unreadable& c : cases) {
        for (const char* name :
             {"0playerdata.save", "0playerdata_safeguard.save", "0playerdata_damaged.save"})
            RemoveSaved(name);
        ASSERT_TRUE(h->WriteSavedFile("0playerdata_safeguard.save", good));
        ASSERT_NO_FATAL_FAILURE(c.make(SavePath("0playerdata.save")));
        const size_t before = h->ConsoleLines().size();
        Event(zvl_Object_GlobalManager_Other_2);
        EXPECT_EQ(Global(g_VAR_soundvol).Real(), 0.25) << c.what << "\n" << Console();
        EXPECT_EQ(Global(g_VAR_difficultyunlocked).Real(), 0) << c.what;
        bool said = false;
        for (size_t i = before; i < h->ConsoleLines().size(); ++i)
            said = said ||
                   h->ConsoleLines()[i].find("0playerdata.save is damaged ("s + c.why +
                                             "); reading 0playerdata_safeguard.save") != std::string::npos;
        EXPECT_TRUE(said) << c.what << "\n" << Console();
        EXPECT_TRUE(
            std::filesystem::exists(std::filesystem::symlink_status(SavePath("0playerdata_damaged.save"))))
            << c.what;
        // The copy read stands in the file's place at once: a game killed now starts with it again.
        EXPECT_EQ(Saved("0playerdata.save"), good) << c.what;
        Run(zvl_Script_SavePlayerData);
        EXPECT_EQ(Saved("0playerdata_safeguard.save"), good) << c.what;
        const std::string saved = Saved("0playerdata.save");
        EXPECT_NE(saved.find("\"_soundvol\":0.25"), std::string::npos) << c.what << saved;
        EXPECT_NE(saved.find("TutoMedal"), std::string::npos) << c.what << saved;
    }
}

// A file that cannot be read and cannot be kept aside is never written over.
TEST_F(ManagerGame, AFileThatCannotBeReadNorKeptAsideIsNeverWrittenOver) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // A folder where the file should be, and another where it would be kept aside.
    ASSERT_TRUE(h->WriteSavedFile("0playerdata.save/inside", "x"));
    ASSERT_TRUE(h->WriteSavedFile("0playerdata_damaged.save/inside", "y"));
    const size_t before = h->ConsoleLines().size();
    Run(zvl_Script_SavePlayerData);
    EXPECT_TRUE(h->ConsoleHas("Save error: 0playerdata.save cannot be read (it is a folder, not a file)"))
        << Console();
    EXPECT_TRUE(
        h->ConsoleHas("Save error: 0playerdata.save is not written over, as it could not be kept aside"));
    for (size_t i = before; i < h->ConsoleLines().size(); ++i)
        EXPECT_EQ(h->ConsoleLines()[i].find("Player Data saved"), std::string::npos);
    EXPECT_EQ(Saved("0playerdata.save/inside"), "x");
    // A value no save holds leaves the file as it stands, and says so.
    RemoveSaved("0playerdata.save");
    Run(zvl_Script_SavePlayerData);
    const std::string whole = Saved("0playerdata.save");
    SetGlobal(g_VAR_TotalObjectEaten, std::nan(""));
    Run(zvl_Script_SavePlayerData);
    EXPECT_TRUE(h->ConsoleHas("Save error: 0playerdata.save is not written: _totalobjecteaten is NaN"))
        << Console();
    EXPECT_EQ(Saved("0playerdata.save"), whole);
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
            // The child has none of the job workers' threads: its saves sync at once, as a runner
            // without workers does, and it starts no thread of its own.
            g_JobManager = nullptr;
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
        // A child forked from a process with threads can stall on a lock another thread held at
        // the fork (seen under the address checker): it is killed as it stands after a minute
        // without a save, which is still a kill at an arbitrary point.
        for (int i = 0; i < saves; ++i) {
            pollfd wait{ready[0], POLLIN, 0};
            if (poll(&wait, 1, 60000) != 1) break;
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        Run(zvl_Script_LoadDeviceData);
        EXPECT_FALSE(h->ConsoleHas("is damaged")) << Console();
        const double fps = Global(g_VAR_fpsnum).Real();
        EXPECT_TRUE(fps >= 30 && fps < 230) << fps;
    }
}

// A run's first save killed before either file was whole leaves only temporary files: the home menu
// offers no run, and clears them away (nothing else would: no read of the run follows); another
// slot's are left alone.
TEST_F(ManagerGame, AKilledFirstSaveLeavesNoTemporaryFileWhileContinueIsHidden) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const char* const left[] = {"0savedgame.save.tmp-a1B2c3", "0saveddatagame.save.tmp-Zz9x8Y",
                                "0savedgame_safeguard.save.tmp-q1w2e3"};
    for (const char* name : left) ASSERT_TRUE(h->WriteSavedFile(name, "[{\"obj\":"));
    ASSERT_TRUE(h->WriteSavedFile("0savedgame_1.save.tmp-r4t5y6", "[{\"obj\":"));
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    h->RunFrames(2);
    EXPECT_EQ(h->InstanceCount("B_ContinueGame"), 0);
    for (const char* name : left) EXPECT_EQ(Saved(name), "<missing>") << name;
    EXPECT_NE(Saved("0savedgame_1.save.tmp-r4t5y6"), "<missing>");
}

// The calls that name a file or act on an open one.
struct FileCall {
    long nr;
    const char* name;
};
const FileCall kFileCalls[] = {
    {SYS_getcwd, "getcwd"},
    {SYS_readlinkat, "readlinkat"},
    {SYS_newfstatat, "newfstatat"},
    {SYS_statx, "statx"},
    {SYS_fstat, "fstat"},
    {SYS_openat, "openat"},
    {SYS_close, "close"},
    {SYS_read, "read"},
    {SYS_write, "write"},
    {SYS_lseek, "lseek"},
    {SYS_fsync, "fsync"},
    {SYS_fdatasync, "fdatasync"},
    {SYS_ftruncate, "ftruncate"},
    {SYS_fchmod, "fchmod"},
    {SYS_renameat, "renameat"},
    {SYS_renameat2, "renameat2"},
    {SYS_linkat, "linkat"},
    {SYS_unlinkat, "unlinkat"},
    {SYS_mkdirat, "mkdirat"},
    {SYS_getdents64, "getdents64"},
    {SYS_faccessat, "faccessat"},
#ifdef SYS_stat
    {SYS_stat, "stat"},
    {SYS_lstat, "lstat"},
    {SYS_open, "open"},
    {SYS_readlink, "readlink"},
    {SYS_rename, "rename"},
    {SYS_link, "link"},
    {SYS_unlink, "unlink"},
    {SYS_mkdir, "mkdir"},
    {SYS_access, "access"},
#endif
};

// A save of the device file over its earlier version (the safeguard copy kept first, the new file
// written beside and renamed into place) resolves each of its two names once: some 35 file calls on
// the main thread, where resolving the main file's name again at each step took over 50.
TEST_F(ManagerGame, ADeviceSaveTakesFewFileCallsOnTheMainThread) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    Run(zvl_Script_SaveDeviceData);  // the first save of the run also sweeps leftovers of earlier ones
    const std::string first = Saved("0devicedata.device");
    SetGlobal(g_VAR_fpsnum, 120);
    const SyscallCounts calls = SyscallCount_Self([&] { Run(zvl_Script_SaveDeviceData); }, true);
    if (!calls.ok) GTEST_SKIP() << calls.error;
    int64_t total = 0;
    std::string each;
    for (const FileCall& c : kFileCalls) {
        total += calls.Of(c.nr);
        if (calls.Of(c.nr) > 0) each += " "s + c.name + " "s + std::to_string(calls.Of(c.nr));
    }
    std::printf("one device save: %lld file calls on the main thread:%s\n", static_cast<long long>(total),
                each.c_str());
    // Each name's resolution walks the save area's path a folder at a time, twice (the area, then
    // the file): an area deeper than "/tmp/<run>/save/<game>/" makes four calls more a folder.
    const std::string area = SaveArea_GetPrefix();
    const int64_t deeper = std::max<int64_t>(0, std::count(area.begin(), area.end(), '/') - 5);
    EXPECT_LE(total, 40 + 4 * deeper) << area << ":" << each;
    EXPECT_EQ(Saved("0devicedata_safeguard.device"), first);
    EXPECT_NE(Saved("0devicedata.device").find("\"_fpsnum\":120.0"), std::string::npos);
}

// A file that parses but holds no key of its family (an empty object, the device settings copied
// over the progress file) is no version of the progress: the safeguard is read, the file is kept
// aside, and the next save leaves the good safeguard alone. Leftovers of interrupted saves go.
TEST_F(ManagerGame, AParsableFileOfTheWrongFamilyIsKeptAsideAndTheSafeguardRead) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const std::string nul(1, '\0');
    const std::string good = "{\"_soundvol\":0.25,\"_musicvol\":0.75}" + nul;
    const char* wrong[] = {"{}", "{\"_ratio\":0.0,\"_savenumber\":0.0,\"_fpsnum\":60.0,\"_vsync\":true}"};
    for (const char* text : wrong) {
        for (const char* name :
             {"0playerdata.save", "0playerdata_safeguard.save", "0playerdata_damaged.save"})
            LoadSave_DeleteSaveFile(name);
        ASSERT_TRUE(h->WriteSavedFile("0playerdata.save", std::string(text) + nul));
        ASSERT_TRUE(h->WriteSavedFile("0playerdata_safeguard.save", good));
        ASSERT_TRUE(h->WriteSavedFile("0playerdata.save.tmp-a1B2c3", "{\"_soundvol\":0.5"));
        SetGlobal(g_VAR_soundvol, 0.5);
        const size_t before = h->ConsoleLines().size();
        Event(zvl_Object_GlobalManager_Other_2);
        EXPECT_EQ(Global(g_VAR_soundvol).Real(), 0.25) << text;
        EXPECT_EQ(Global(g_VAR_musicvol).Real(), 0.75) << text;
        bool said = false;
        for (size_t i = before; i < h->ConsoleLines().size(); ++i)
            said = said || h->ConsoleLines()[i].find(
                               "0playerdata.save is damaged (it holds none of the "
                               "file's keys)") != std::string::npos;
        EXPECT_TRUE(said) << text << "\n" << Console();
        EXPECT_EQ(Saved("0playerdata_damaged.save"), std::string(text) + nul);
        EXPECT_EQ(Saved("0playerdata.save.tmp-a1B2c3"), "<missing>");
        Run(zvl_Script_SavePlayerData);
        EXPECT_EQ(Saved("0playerdata_safeguard.save"), good) << text;
        EXPECT_NE(Saved("0playerdata.save").find("\"_soundvol\":0.25"), std::string::npos);
    }
    // The device settings file is as strict: a progress file copied over it is no settings file.
    ASSERT_TRUE(h->WriteSavedFile("0devicedata.device", good));
    ASSERT_TRUE(h->WriteSavedFile("0devicedata_safeguard.device", "{\"_fpsnum\":90.0}" + nul));
    Event(zvl_Object_GlobalManager_Other_2);
    EXPECT_EQ(Global(g_VAR_fpsnum).Real(), 90);
    EXPECT_EQ(Saved("0devicedata_damaged.device"), good);
}

// Object lists are written as references by name, so that a data file numbering its objects
// differently reads them as the same objects; a list of numbers from an older file still loads.
TEST_F(ManagerGame, ObjectListsAreWrittenByNameAndOldNumbersStillLoad) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    {
        zv::Script scope("test", manager, manager);
        // An id as a dropped piece adds itself, a reference as a script looks one up.
        zv::global[g_VAR_UnlockListItems] =
            Value::Array({Value(game::Cherry), zv::AssetRef(REFTYPE_OBJECT, game::Whale)});
        zv::global[g_VAR_UnlockListPassive] = Value::Array({Value(game::Triangle33)});
    }
    Run(zvl_Script_SavePlayerData);
    const std::string saved = Saved("0playerdata.save");
    EXPECT_NE(saved.find("\"_unlocksItems\":[\"@ref object(Cherry)\",\"@ref object(Whale)\"]"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("\"_unlocksPassive\":[\"@ref object(Triangle33)\"]"), std::string::npos) << saved;
    // Both forms read back as the same objects.
    ASSERT_TRUE(h->WriteSavedFile(
        "0playerdata.save",
        "{\"_unlocksItems\":[" + std::to_string(game::Strawberry) + ".0,\"@ref object(Apple)\"]}"));
    Event(zvl_Object_GlobalManager_Other_2);
    {
        zv::Script scope("test", manager, manager);
        const Value items = zv::global[g_VAR_UnlockListItems];
        ASSERT_EQ(zv::Call(f_array_length, items).Int(), 2);
        // The game compares entries with references: an old number comes back as one.
        EXPECT_EQ(items[0].Kind(), VALUE_REF);
        EXPECT_TRUE(items[0] == zv::AssetRef(REFTYPE_OBJECT, game::Strawberry));
        EXPECT_EQ(items[1].Kind(), VALUE_REF);
        EXPECT_TRUE(items[1] == zv::AssetRef(REFTYPE_OBJECT, game::Apple));
    }
    // A run file of numbers: the recap shows what the medal earned in that run unlocked.
    h->RunFrames(1);
    manager = h->FirstInstance("GlobalManager");
    StartRun();
    h->RunFrames(1);
    ASSERT_EQ(h->CurrentRoom(), game::Arena);
    Run(zvl_Script_SaveGameStatus);
    std::string state = Saved("0saveddatagame.save");
    const std::string recap = "\"_unlockrecap\":[]";
    ASSERT_NE(state.find(recap), std::string::npos) << state;
    state.replace(state.find(recap), recap.size(),
                  "\"_unlockrecap\":[" + std::to_string(game::EmptyMedal) + ".0]");
    ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", state));
    SetGlobal(g_VAR_loadgame, true);
    StartRun();
    h->RunFrames(1);
    {
        zv::Script scope("test", manager, manager);
        const Value medal = Value(zv::global[g_VAR_UnlocksMedalsRecap])[0];
        EXPECT_EQ(medal.Kind(), VALUE_REF);
        zv::Call(f_room_goto, game::Recap);
    }
    h->RunFrames(2);
    ASSERT_EQ(h->CurrentRoom(), game::Recap) << Console();
    EXPECT_EQ(h->InstanceCount("EmptyMedal"), 1);
    EXPECT_EQ(h->InstanceCount("TNT"), 1) << Console();
    EXPECT_EQ(h->InstanceCount("Triangle15"), 1);
}

// The run's two files are one unit: a save cut between them (the pieces file of round 2 written,
// the run state still round 1's) continues round 1 whole, pieces and money together.
TEST_F(ManagerGame, ARunCutBetweenItsTwoFilesContinuesTheRoundBeforeWhole) {
    ASSERT_NO_FATAL_FAILURE(BeginInArena());
    SaveRound(1, 11);
    const std::string round1State = Saved("0saveddatagame.save");
    SaveRound(2, 22);
    ASSERT_EQ(Saved("0saveddatagame_safeguard.save"), round1State);
    // Killed after the pieces file replaced its predecessor, before the run state did.
    ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", round1State));
    const auto load = [&] {
        {
            zv::Script scope("test", manager, manager);
            zv::Call(zvl_Script_LoadGameStatus);
        }
        h->RunFrames(1);
    };
    load();
    EXPECT_EQ(h->InstanceCount("Cherry"), 1) << Console();
    EXPECT_EQ(Global(g_VAR_Money).Real(), 11);
    // The fall back to the safeguards is told in the log.
    EXPECT_TRUE(
        h->ConsoleHas("Save error: the run's pieces and state were saved at different "
                      "times; the pair is read from their safeguards"))
        << Console();
    // Whole files saved together read as they are.
    SaveRound(2, 22);
    load();
    EXPECT_EQ(h->InstanceCount("Cherry"), 2);
    EXPECT_EQ(Global(g_VAR_Money).Real(), 22);
    // A damaged run state: the pair of safeguards, again one round.
    SaveRound(3, 33);
    SaveRound(2, 22);
    ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", "{\"_money\":"));
    load();
    EXPECT_EQ(Global(g_VAR_Money).Real(), 33);
    EXPECT_EQ(h->InstanceCount("Cherry"), 3);
    EXPECT_EQ(Saved("0saveddatagame_damaged.save"), "{\"_money\":");
    // A named pipe in place of the pieces file is no file: never waited on, the pair of safeguards
    // again.
    SaveRound(4, 44);
    SaveRound(2, 22);
    RemoveSaved("0savedgame.save");
    ASSERT_EQ(mkfifo(SavePath("0savedgame.save").c_str(), 0644), 0);
    load();
    EXPECT_EQ(Global(g_VAR_Money).Real(), 44);
    EXPECT_EQ(h->InstanceCount("Cherry"), 4);
    EXPECT_TRUE(h->ConsoleHas("0savedgame.save is damaged (it is a named pipe, not a file)"));
}

// A new run's first save keeps no copy of an earlier run's files (a run abandoned for a new game): a
// damaged file of the new run then loses that file, never brings the abandoned run back.
TEST_F(ManagerGame, ANewRunsFirstSaveKeepsNoCopyOfAnEarlierRun) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const std::string nul(1, '\0');
    for (const char* name : {"0saveddatagame.save", "0saveddatagame_safeguard.save"})
        ASSERT_TRUE(h->WriteSavedFile(name, "{\"_money\":99.0,\"_lives\":1.0}" + nul));
    for (const char* name : {"0savedgame.save", "0savedgame_safeguard.save"})
        ASSERT_TRUE(h->WriteSavedFile(name, "[{\"obj\":\"Melon\",\"x\":900.0,\"y\":600.0}]" + nul));
    h->RunFrames(1);
    manager = h->FirstInstance("GlobalManager");
    StartRun();
    h->RunFrames(1);
    ASSERT_EQ(h->CurrentRoom(), game::Arena);
    SetGlobal(g_VAR_Money, 5);
    Run(zvl_Script_SaveGameStatus);
    EXPECT_EQ(Saved("0saveddatagame_safeguard.save"), "<missing>");
    EXPECT_EQ(Saved("0savedgame_safeguard.save"), "<missing>");
    ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", "{\"_money\":"));
    Run(zvl_Script_LoadGameStatus);
    h->RunFrames(1);
    EXPECT_EQ(Global(g_VAR_Money).Real(), 5);
    EXPECT_EQ(h->InstanceCount("Melon"), 0);
}

// A number as JSON text, whole numbers with ".0" as the game writes them.
std::string JsonNumber(double d) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.17g", d);
    std::string out = text;
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

// Values of the kind each key of a family holds whose content is out of the key's shape, made from
// the family table the loaders check against.
// The parents of the piece families: objects under the piece base that the game never makes.
const char* const kFamilyParents[] = {"OtherObjects",
                                      "PassiveParent",
                                      "Medals",
                                      "Malus",
                                      "Fruits",
                                      "Animals",
                                      "Celestials",
                                      "Storage",
                                      "SportBalls",
                                      "Transportations",
                                      "Discoballs",
                                      "StrangeLetters",
                                      "OtherObjectsNotDestroyOnPurchase"};

// A list of every family parent's reference and the given entries.
std::string FamilyParents(const std::string& more) {
    std::string list;
    for (const char* parent : kFamilyParents)
        list += (list.empty() ? "[" : ",") + "\"@ref object("s + parent + ")\"";
    return list + (more.empty() ? "" : ",") + more + "]";
}

std::vector<std::string> OutOfShape(const manager::SaveKey& k) {
    switch (k.check) {
        case manager::SaveCheck::Flag:
            return {"1.0"};
        case manager::SaveCheck::Whole:
            return {JsonNumber(k.high * 2 + 1), JsonNumber(k.low - 1), JsonNumber(k.low + 0.5), "1e308"};
        case manager::SaveCheck::Number:
            return {JsonNumber(k.high + 1 + std::abs(k.high)), "-1e308"};
        case manager::SaveCheck::Antialias:
            return {"3.0"};
        case manager::SaveCheck::ObjectList:
            return {"[\"x\",1e9,\"@ref object(CirclesBehavior)\",\"@ref object(GlobalManager)\"]",
                    FamilyParents("\"@ref object(TutoMedal)\"")};
        case manager::SaveCheck::MedalList:
            return {FamilyParents("\"@ref object(Cherry)\",\"@ref object(Triangle36)\"")};
        case manager::SaveCheck::ItemList:
            return {FamilyParents("\"@ref object(CirclesBehavior)\"")};
        case manager::SaveCheck::Numbers:
            return {"[\"x\",\"y\"]", "[1.0,2.0]"};
        case manager::SaveCheck::Counters:
            return {"{}", "{\"NbPlayed\":\"x\",\"Reroll\":[],\"arena0\":-5.0,\"other\":{}}", "{\"\":1.0}"};
    }
    return {};
}

std::string JsonOf(const Value& v) {
    return zv::Call(f_json_stringify, v).Text();
}

// Values of the right kind and the wrong content in the settings and the progress: each keeps its
// default with a line, and a new game then starts and plays; the cases the issue met are spelled out
// first.
TEST_F(ManagerGame, SettingsAndProgressOutOfShapeKeepTheirDefaultsAndEveryStartPlays) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    h->RunFrames(1);
    manager = h->FirstInstance("GlobalManager");
    const std::string nul(1, '\0');
    const auto newGame = [&](const std::string& what) {
        StartRun();
        h->RunFrames(3);
        ASSERT_TRUE(h->Running()) << what << "\n" << Console();
        ASSERT_EQ(h->CurrentRoom(), game::Arena) << what;
        zv::Script scope("test", manager, manager);
        EXPECT_TRUE(
            static_cast<bool>(zv::Call(f_instance_exists, zv::AssetRef(REFTYPE_OBJECT, game::ArenaParent))))
            << what << "\n"
            << Console();
    };
    const auto seen = [&](size_t from, const std::string& text) {
        for (size_t i = from; i < h->ConsoleLines().size(); ++i)
            if (h->ConsoleLines()[i].find(text) != std::string::npos) return true;
        return false;
    };
    // The record of all runs without its reroll count.
    ASSERT_TRUE(h->WriteSavedFile("0playerdata.save", "{\"_datasalltime\":{},\"_soundvol\":0.25}" + nul));
    size_t before = h->ConsoleLines().size();
    Event(zvl_Object_GlobalManager_Other_2);
    EXPECT_TRUE(seen(before,
                     "Save error: 0playerdata.save: _datasalltime: members lacking or out of shape keep "
                     "what they held: Reroll"))
        << Console();
    EXPECT_EQ(Global(g_VAR_soundvol).Real(), 0.25);
    ASSERT_NO_FATAL_FAILURE(newGame("no reroll count"));
    {
        zv::Script scope("test", manager, manager);
        EXPECT_EQ(JsonOf(zv::global[g_VAR_DataAllTime]), "{\"Reroll\":0.0}");
    }
    // Levels that are none, a frame a second, full volume seven times over.
    const std::pair<std::string, std::string> issue[] = {
        {"{\"_unlockdifficulty\":2.5}",
         "_unlockdifficulty holds 2.50, which is not a value it may hold; it keeps -1"},
        {"{\"_unlockdifficulty\":99.0}",
         "_unlockdifficulty holds 99, which is not a value it may hold; it keeps -1"},
        {"{\"_unlockdifficulty\":1e308}", "_unlockdifficulty holds 1"},
        {"{\"_soundvol\":7.0}", "_soundvol holds 7, which is not a value it may hold; it keeps 0.50"},
        // Members without a name, which no struct may hold.
        {"{\"_datasalltime\":{\"\":1.0,\"Reroll\":2.0}}",
         "_datasalltime: 1 member without a name was dropped"},
        {"{\"_datasrecord\":{\"\":1.0}}", "_datasrecord: 1 member without a name was dropped"},
        {"{\"_timerecord\":{\"\":1.0}}", "_timerecord: 1 member without a name was dropped"},
        // Every family's parent, and a cherry as a medal.
        {"{\"_unlocksItems\":" + FamilyParents("\"@ref object(Cherry)\"") + "}",
         "_unlocksItems: 13 entries name no piece and were dropped"},
        {"{\"_unlocksPassive\":" + FamilyParents("\"@ref object(Triangle4)\"") + "}",
         "_unlocksPassive: 13 entries name no piece and were dropped"},
        {"{\"_unlockmedals\":" + FamilyParents("\"@ref object(Cherry)\",\"@ref object(CapitalismMedal)\"") +
             "}",
         "_unlockmedals: 14 entries name no medal and were dropped"},
    };
    for (const auto& [text, line] : issue) {
        // Played rounds unlock the first level: each file is read over the defaults.
        for (const char* name : {"0playerdata.save", "0playerdata_safeguard.save"})
            LoadSave_DeleteSaveFile(name);
        SetGlobal(g_VAR_difficultyunlocked, -1);
        ASSERT_TRUE(h->WriteSavedFile("0playerdata.save", text + nul));
        before = h->ConsoleLines().size();
        Event(zvl_Object_GlobalManager_Other_2);
        EXPECT_TRUE(seen(before, "Save error: 0playerdata.save: " + line)) << text << "\n" << Console();
        EXPECT_EQ(Global(g_VAR_difficultyunlocked).Real(), -1) << text;
        EXPECT_EQ(Global(g_VAR_soundvol).Real(), 0.5) << text;
        ASSERT_NO_FATAL_FAILURE(newGame(text));
        if (text.find("_unlockmedals") != std::string::npos) {
            zv::Script scope("test", manager, manager);
            EXPECT_EQ(JsonOf(zv::global[g_VAR_UnlockListMedals]), "[\"@ref object(CapitalismMedal)\"]");
        }
        ASSERT_NO_FATAL_FAILURE(PlayToTheShop(text));
    }
    for (const char* name :
         {"0playerdata.save", "0playerdata_safeguard.save", "0devicedata_safeguard.device"})
        LoadSave_DeleteSaveFile(name);
    SetGlobal(g_VAR_difficultyunlocked, -1);
    LoadSave_DeleteSaveFile("0playerdata.save");
    ASSERT_TRUE(h->WriteSavedFile("0devicedata.device", "{\"_fpsnum\":1.0}" + nul));
    before = h->ConsoleLines().size();
    Event(zvl_Object_GlobalManager_Other_2);
    EXPECT_TRUE(seen(before, "_fpsnum holds 1, which is not a value it may hold; it keeps 60")) << Console();
    EXPECT_EQ(Global(g_VAR_fpsnum).Real(), 60);
    // Every key of both families, from the table: the defaults as a start without files gives them.
    LoadSave_DeleteSaveFile("0devicedata.device");
    Event(zvl_Object_GlobalManager_Other_2);
    std::map<const CompiledNameEntry*, std::string> defaults;
    {
        zv::Script scope("test", manager, manager);
        for (const auto& table : {manager::SaveFile_DeviceKeys(), manager::SaveFile_ProgressKeys()})
            for (const manager::SaveKey& k : table) defaults[k.global] = JsonOf(zv::global[*k.global]);
    }
    const std::pair<const char*, manager::SaveTable> families[] = {
        {"0devicedata.device", manager::SaveFile_DeviceKeys()},
        {"0playerdata.save", manager::SaveFile_ProgressKeys()}};
    int tried = 0;
    for (const auto& [file, table] : families) {
        for (const manager::SaveKey& k : table) {
            for (const std::string& value : OutOfShape(k)) {
                const std::string what = std::string(k.key.c_str()) + " " + value;
                for (const char* name : {"0devicedata.device", "0playerdata.save",
                                         "0devicedata_safeguard.device", "0playerdata_safeguard.save"})
                    LoadSave_DeleteSaveFile(name);
                ASSERT_TRUE(
                    h->WriteSavedFile(file, "{\"" + std::string(k.key.c_str()) + "\":" + value + "}" + nul));
                before = h->ConsoleLines().size();
                Event(zvl_Object_GlobalManager_Other_2);
                EXPECT_TRUE(seen(before, "Save error: "s + file + ": " + k.key.c_str())) << what << "\n"
                                                                                         << Console();
                {
                    zv::Script scope("test", manager, manager);
                    EXPECT_EQ(JsonOf(zv::global[*k.global]), defaults[k.global]) << what;
                }
                ASSERT_NO_FATAL_FAILURE(newGame(what));
                ++tried;
            }
        }
    }
    EXPECT_GT(tried, 60);
}

// A run's files holding values of the right kind and the wrong content: each is refused with a line
// and the run continues with the rest; the cases the issue met spelled out, then every key of the
// run state from the table.
TEST_F(ManagerGame, ARunFileOutOfShapeContinuesWithTheRest) {
    ASSERT_NO_FATAL_FAILURE(BeginInArena());
    const std::string nul(1, '\0');
    {
        zv::Script scope("test", manager, manager);
        zv::With(zv::AssetRef(REFTYPE_OBJECT, game::CirclesBehavior), [&] { zv::Call(f_instance_destroy); });
    }
    h->RunFrames(1);
    {
        zv::Script scope("test", manager, manager);
        zv::global[g_VAR_Money] = 17;
        zv::Call(zvl_Script_SaveGameStatus);
    }
    const std::string state = Saved("0saveddatagame.save");
    // A line holding every part of text ('|' parts it: a record's members come in any order).
    const auto seen = [&](size_t from, const std::string& text) {
        for (size_t i = from; i < h->ConsoleLines().size(); ++i) {
            bool all = true;
            for (size_t at = 0, bar; all && at <= text.size(); at = bar + 1) {
                bar = std::min(text.find('|', at), text.size());
                all = h->ConsoleLines()[i].find(text.substr(at, bar - at)) != std::string::npos;
            }
            if (all) return true;
        }
        return false;
    };
    const auto continueRun = [&](const std::string& what) {
        SetGlobal(g_VAR_loadgame, true);
        StartRun();
        h->RunFrames(3);
        ASSERT_TRUE(h->Running()) << what << "\n" << Console();
        ASSERT_EQ(h->CurrentRoom(), game::Arena) << what;
    };
    // The pieces: a rotation and speeds of other kinds, a generation count as text, the piece base
    // itself. The state has no stamp, as older saves, so that it goes with these pieces.
    std::string unstamped = state;
    const size_t stamp = unstamped.find(",\"_piecesstamp\"");
    ASSERT_NE(stamp, std::string::npos) << state;
    unstamped.erase(stamp, unstamped.find('"', unstamped.find(':', stamp) + 2) + 1 - stamp);
    ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", unstamped));
    ASSERT_TRUE(h->WriteSavedFile(
        "0savedgame.save",
        "[{\"obj\":\"Cherry\",\"x\":900.0,\"y\":500.0,\"rot\":\"x\",\"_speedx\":[],\"_speedy\":true},"
        "{\"obj\":\"Triangle36\",\"x\":1000.0,\"y\":500.0,\"rot\":0.0,\"genreq\":\"many\"},"
        "{\"obj\":\"Triangle36\",\"x\":800.0,\"y\":500.0,\"rot\":0.0,\"genreq\":12.0},"
        "{\"obj\":\"CirclesBehavior\",\"x\":900.0,\"y\":300.0}]" +
            nul));
    size_t before = h->ConsoleLines().size();
    ASSERT_NO_FATAL_FAILURE(continueRun("pieces"));
    EXPECT_EQ(Global(g_VAR_Money).Real(), 17);
    EXPECT_EQ(h->InstanceCount("Cherry"), 1) << Console();
    EXPECT_EQ(h->InstanceCount("Triangle36"), 2);
    EXPECT_EQ(h->InstanceCount("CirclesBehavior"), 0);
    for (const char* line :
         {"0savedgame.save: a Cherry's rot holds x, which is not a value it may hold; it keeps 0",
          "0savedgame.save: a Cherry's _speedx holds ", "0savedgame.save: a Cherry's _speedy holds ",
          "0savedgame.save: a Triangle36's genreq holds many, which is not a value it may hold; it keeps 999",
          "0savedgame.save: a record that is no piece at a place was skipped: {|\"obj\":\"CirclesBehavior\""})
        EXPECT_TRUE(seen(before, line)) << line << "\n" << Console();
    std::vector<double> generations;
    for (CInstance* piece : h->Instances("Triangle36"))
        generations.push_back(h->InstanceReal(piece, "generaterequirement"));
    std::sort(generations.begin(), generations.end());
    EXPECT_EQ(generations, (std::vector<double>{12, 999}));
    // The state, as the issue met it: a seed of text, objectives of text, a run record without its
    // members, lives no HUD can draw.
    {
        zv::Script scope("test", manager, manager);
        zv::Call(zvl_Script_SaveGameStatus);
    }
    const std::string saved = Saved("0saveddatagame.save");
    // Written back with each state below: the pair that was saved together, whatever the rounds played
    // on since saved.
    const std::string savedPieces = Saved("0savedgame.save");
    // The saved state with one member's value replaced (the text after its name, to the comma or
    // brace that ends it).
    const auto withMember = [&](const std::string& key, const std::string& value,
                                const std::string& from = std::string()) {
        std::string text = (from.empty() ? saved : from);
        text = text.substr(0, text.find('\0'));
        const size_t at = text.find("\"" + key + "\":");
        EXPECT_NE(at, std::string::npos) << key;
        if (at == std::string::npos) return text + nul;
        const size_t start = at + key.size() + 3;
        size_t end = start;
        int depth = 0;
        bool quoted = false;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (quoted) {
                quoted = c != '"';
            } else if (c == '"') {
                quoted = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        return text.substr(0, start) + value + text.substr(end) + nul;
    };
    const std::pair<std::pair<const char*, const char*>, const char*> issue[] = {
        {{"_seed", "\"x\""}, "_seed holds x, which is not a value it may hold; the seed stays as it is"},
        {{"_objectivelist", "[\"x\",\"y\"]"}, "_objectivelist holds "},
        {{"_datas", "{}"}, "_datas: members lacking or out of shape keep what they held: "},
        {{"_lives", "1e308"}, "_lives holds 1"},
        {{"_whalestatus", "9.0"}, "_whalestatus holds 9, which is not a value it may hold"},
    };
    for (const auto& [member, line] : issue) {
        ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", withMember(member.first, member.second)));
        ASSERT_TRUE(h->WriteSavedFile("0savedgame.save", savedPieces));
        before = h->ConsoleLines().size();
        ASSERT_NO_FATAL_FAILURE(continueRun(member.first));
        EXPECT_TRUE(seen(before, "Save error: 0saveddatagame.save: "s + line)) << member.first << "\n"
                                                                               << Console();
        EXPECT_EQ(Global(g_VAR_Money).Real(), 17) << member.first;
        EXPECT_LE(Global(g_VAR_Lives).Real(), 999) << member.first;
        h->RunFrames(30);
        ASSERT_TRUE(h->Running()) << member.first << "\n" << Console();
    }
    // Values of the right shape that no run makes, and those at the bounds a run reaches, each played
    // on to the shop: a member without a name, the families' parents in the lists, a round past its
    // objectives and one at their end, more missed endless rounds than a run can miss, and as many.
    const auto objectives = [](int n) {
        std::string list = "[";
        for (int i = 0; i < n; ++i) list += std::string(i ? "," : "") + std::to_string(100 * (i + 1)) + ".0";
        return list + "]";
    };
    struct Beyond {
        std::vector<std::pair<std::string, std::string>> members;
        std::string line;  // empty: taken as it is
    };
    const Beyond beyond[] = {
        {{{"_datas", "{\"\":1.0}"}}, "_datas: 1 member without a name was dropped"},
        {{{"_tempdeck", FamilyParents("\"@ref object(Cherry)\"")}},
         "_tempdeck: 13 entries name no piece and were dropped"},
        {{{"_deck", FamilyParents("\"@ref object(Cherry)\",\"@ref object(TutoMedal)\"")}},
         "_deck: 14 entries name no piece and were dropped"},
        {{{"_passivelist", FamilyParents("")}}, "_passivelist: 13 entries name no piece and were dropped"},
        {{{"_commonobj", FamilyParents("")}}, "_commonobj holds "},
        {{{"_unlockrecap", FamilyParents("\"@ref object(Cherry)\"")}},
         "_unlockrecap: 14 entries name no medal and were dropped"},
        {{{"_objectivelist", objectives(15)}, {"_objectiveid", "14.0"}},
         "_objectiveid holds 14, a round past what the 15 objectives of _objectivelist reach; it keeps 0"},
        {{{"_objectivelist", objectives(18)}, {"_objectiveid", "14.0"}},
         "_objectiveid holds 14, a round past what the 18 objectives of _objectivelist reach; it keeps 0"},
        {{{"_objectivelist", objectives(13)}, {"_objectiveid", "12.0"}}, ""},
        {{{"_objectivelist", objectives(19)}, {"_objectiveid", "14.0"}, {"_score", "1e9"}}, ""},
        {{{"_nailamount", "1e7"}}, "_nailamount holds 1"},
        {{{"_objectivelist", objectives(19)}, {"_objectiveid", "14.0"}, {"_nailamount", "100.0"}}, ""},
    };
    for (const Beyond& b : beyond) {
        std::string text = saved, what;
        for (const auto& [key, value] : b.members) {
            text = withMember(key, value, text);
            what += key + " " + value.substr(0, 40) + " ";
        }
        ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", text));
        ASSERT_TRUE(h->WriteSavedFile("0savedgame.save", savedPieces));
        before = h->ConsoleLines().size();
        ASSERT_NO_FATAL_FAILURE(continueRun(what));
        if (b.line.empty()) {
            EXPECT_FALSE(seen(before, "Save error: 0saveddatagame.save")) << what << "\n" << Console();
        } else {
            EXPECT_TRUE(seen(before, "Save error: 0saveddatagame.save: " + b.line)) << what << "\n"
                                                                                    << Console();
        }
        EXPECT_EQ(Global(g_VAR_Money).Real(), 17) << what;
        const auto objectiveCount = [&] {
            zv::Script scope("test", manager, manager);
            return zv::Call(f_array_length, zv::global[g_VAR_ScoreObjective]).Real();
        };
        const double objectivesBefore = objectiveCount();
        ASSERT_NO_FATAL_FAILURE(PlayToTheShop(what));
        if (b.members.size() == 3 && b.members[2].first == "_score") {
            // The endless round met: its objective five rounds on is added.
            EXPECT_EQ(objectiveCount(), objectivesBefore + 1) << what;
        }
    }
    // Every key of the run state, from the table.
    int tried = 0;
    for (const manager::SaveKey& k : manager::SaveFile_RunKeys()) {
        for (const std::string& value : OutOfShape(k)) {
            const std::string what = std::string(k.key.c_str()) + " " + value;
            ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", withMember(k.key.c_str(), value)));
            ASSERT_TRUE(h->WriteSavedFile("0savedgame.save", savedPieces));
            before = h->ConsoleLines().size();
            ASSERT_NO_FATAL_FAILURE(continueRun(what));
            EXPECT_TRUE(seen(before, "Save error: 0saveddatagame.save: "s + k.key.c_str())) << what << "\n"
                                                                                            << Console();
            EXPECT_EQ(Global(g_VAR_Money).Real(), k.global == &g_VAR_Money ? Global(g_VAR_Money).Real() : 17)
                << what;
            h->RunFrames(10);
            ASSERT_TRUE(h->Running()) << what << "\n" << Console();
            ++tried;
        }
    }
    EXPECT_GT(tried, 100);
    // Records naming each family's parent are no pieces; Triangle36, which makes pieces while it
    // lives, as many as a run holds and one more. Each run is played on to the shop.
    {
        std::string parents = "[{\"obj\":\"Cherry\",\"x\":900.0,\"y\":500.0}";
        for (const char* parent : kFamilyParents)
            parents += ",{\"obj\":\""s + parent + "\",\"x\":700.0,\"y\":500.0}";
        // A medal is no piece of the arena either.
        parents += ",{\"obj\":\"TutoMedal\",\"x\":800.0,\"y\":500.0}";
        ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", unstamped));
        ASSERT_TRUE(h->WriteSavedFile("0savedgame.save", parents + "]" + nul));
        before = h->ConsoleLines().size();
        ASSERT_NO_FATAL_FAILURE(continueRun("family parents"));
        EXPECT_EQ(h->InstanceCount("Cherry"), 1) << Console();
        EXPECT_EQ(h->InstanceCount("TutoMedal"), 0) << Console();
        EXPECT_TRUE(seen(before, "a record that is no piece at a place was skipped: {|\"obj\":\"TutoMedal\""))
            << Console();
        for (const char* parent : kFamilyParents)
            EXPECT_TRUE(seen(
                before, "a record that is no piece at a place was skipped: {|\"obj\":\""s + parent + "\""))
                << parent << "\n"
                << Console();
        ASSERT_NO_FATAL_FAILURE(PlayToTheShop("family parents"));
    }
    for (const int generators : {8, 9}) {
        std::string records = "[";
        for (int i = 0; i < generators; ++i)
            records += std::string(i ? "," : "") +
                       "{\"obj\":\"Triangle36\",\"x\":" + std::to_string(500 + 100 * i) +
                       ".0,\"y\":500.0,\"genreq\":999.0}";
        ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", unstamped));
        ASSERT_TRUE(h->WriteSavedFile("0savedgame.save", records + "]" + nul));
        before = h->ConsoleLines().size();
        ASSERT_NO_FATAL_FAILURE(continueRun("generators"));
        EXPECT_EQ(h->InstanceCount("Triangle36"), 8) << generators;
        EXPECT_EQ(seen(before, "0savedgame.save: a Triangle36 beyond the 8 a run can hold was left out"),
                  generators > 8)
            << Console();
        ASSERT_NO_FATAL_FAILURE(PlayToTheShop("generators " + std::to_string(generators)));
    }
    // A daily run (challenge 10) plays the numbers a run draws, 1 to 20 and the map 1 to 6, which
    // its walls are made for: at each end they are taken as they are; 0 and past the ends, today's
    // stand in with a line. Each run is played on past the load to the shop.
    const struct {
        const char* daily;
        const char* map;
        bool dailyDrawn, mapDrawn;
    } dailies[] = {
        {"1.0", "1.0", true, true},   {"20.0", "6.0", true, true}, {"0.0", "3.0", false, true},
        {"21.0", "3.0", false, true}, {"5.0", "0.0", true, false}, {"5.0", "7.0", true, false},
        {"2.0", "99.0", true, false},
    };
    for (const auto& d : dailies) {
        const std::string what = "daily "s + d.daily + ", map " + d.map;
        std::string text = withMember("_chalid", "10.0");
        text = withMember("_daily", d.daily, text);
        text = withMember("_mapdaily", d.map, text);
        ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", text));
        ASSERT_TRUE(h->WriteSavedFile("0savedgame.save", savedPieces));
        before = h->ConsoleLines().size();
        ASSERT_NO_FATAL_FAILURE(continueRun(what));
        EXPECT_EQ(Global(g_VAR_id_challenge).Real(), 10) << what;
        const double daily = Global(g_VAR_dailychallengeid).Real(), map = Global(g_VAR_mapdaily).Real();
        EXPECT_TRUE(daily >= 1 && daily <= 20 && daily == std::floor(daily)) << what << ": " << daily;
        EXPECT_TRUE(map >= 1 && map <= 6 && map == std::floor(map)) << what << ": " << map;
        if (d.dailyDrawn) {
            EXPECT_EQ(daily, std::stod(d.daily)) << what;
        }
        if (d.mapDrawn) {
            EXPECT_EQ(map, std::stod(d.map)) << what;
        }
        // Past the table's bounds the value keeps the one it had when that one is drawn; else, as at
        // 0, today's stands in.
        const std::string held[] = {std::to_string(std::stoi(d.daily)), std::to_string(std::stoi(d.map))};
        EXPECT_EQ(seen(before, "Save error: 0saveddatagame.save: _daily holds " + held[0] + ", which "),
                  !d.dailyDrawn)
            << what << "\n" << Console();
        EXPECT_EQ(seen(before, "Save error: 0saveddatagame.save: _mapdaily holds " + held[1] + ", which "),
                  !d.mapDrawn)
            << what << "\n" << Console();
        if (std::string(d.daily) == "0.0") {
            EXPECT_TRUE(seen(before, "Save error: 0saveddatagame.save: _daily holds 0, which no daily run draws "
                                     "(1 to 20); it takes today's " + std::to_string(static_cast<int>(daily))))
                << Console();
        }
        if (std::string(d.map) == "0.0") {
            EXPECT_TRUE(seen(before, "Save error: 0saveddatagame.save: _mapdaily holds 0, which no daily run draws "
                                     "(1 to 6); it takes today's " + std::to_string(static_cast<int>(map))))
                << Console();
        }
        ASSERT_NO_FATAL_FAILURE(PlayToTheShop(what));
    }
}

// A pieces file holds at most what a run can hold: one of more records is damaged, its safeguard
// read; one of as many as a run holds comes back whole and soon.
TEST_F(ManagerGame, APiecesFileHoldsNoMorePiecesThanARunCan) {
    ASSERT_NO_FATAL_FAILURE(BeginInArena());
    const std::string nul(1, '\0');
    // Apart on a grid over the room, so that none touches another when made.
    const auto records = [](int n) {
        std::string text = "[";
        for (int i = 0; i < n; ++i)
            text += std::string(i ? "," : "") +
                    "{\"obj\":\"Cherry\",\"x\":" + std::to_string(30 + (i % 27) * 70) +
                    ".0,\"y\":" + std::to_string(1050 - (i / 27) * 70) + ".0,\"rot\":0.0}";
        return text + "]";
    };
    const auto load = [&] {
        zv::Script scope("test", manager, manager);
        zv::Call(zvl_Script_LoadGameStatus);
    };
    ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", "{\"_money\":12.0}" + nul));
    ASSERT_TRUE(h->WriteSavedFile("0savedgame.save", records(3000) + nul));
    ASSERT_TRUE(h->WriteSavedFile("0savedgame_safeguard.save", records(2) + nul));
    load();
    EXPECT_TRUE(
        h->ConsoleHas("0savedgame.save is damaged (it holds 3000 records, more than the 400 a run can hold)"))
        << Console();
    EXPECT_EQ(h->InstanceCount("Cherry"), 2);
    EXPECT_EQ(Global(g_VAR_Money).Real(), 12);
    // As many as a run holds, all on one spot (the worst a file can ask: every piece touches every
    // other): they come back, and the game goes on.
    std::string stacked = "[";
    for (int i = 0; i < 400; ++i)
        stacked += std::string(i ? "," : "") + "{\"obj\":\"Brick\",\"x\":900.0,\"y\":500.0}";
    ASSERT_TRUE(h->WriteSavedFile("0savedgame.save", stacked + "]" + nul));
    load();
    EXPECT_EQ(h->InstanceCount("Brick"), 400) << Console();
    EXPECT_EQ(h->RunFrames(5), 5);
    EXPECT_TRUE(h->Running());
}

// The whale's prey comes back with the run that was saved with it, for each prey, whatever prey the
// new run that the continue starts from drew.
TEST_F(ManagerGame, AContinuedRunKeepsTheWhalesPrey) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    h->RunFrames(1);
    manager = h->FirstInstance("GlobalManager");
    for (int prey = 1; prey <= 7; ++prey) {
        StartRun();
        h->RunFrames(1);
        ASSERT_EQ(h->CurrentRoom(), game::Arena);
        {
            zv::Script scope("test", manager, manager);
            zv::With(zv::AssetRef(REFTYPE_OBJECT, game::CirclesBehavior),
                     [&] { zv::Call(f_instance_destroy); });
            zv::global[g_VAR_UnlockListItems] = Value::Array({zv::AssetRef(REFTYPE_OBJECT, game::Whale)});
            zv::global[g_VAR_WhaleEffect] = prey;
            zv::Call(f_instance_create_layer, 900, 500, "Instances",
                     zv::AssetRef(REFTYPE_OBJECT, game::Whale));
            zv::Call(zvl_Script_SaveGameStatus);
        }
        EXPECT_NE(Saved("0saveddatagame.save").find("\"_whalestatus\":" + std::to_string(prey) + ".0"),
                  std::string::npos);
        // The continue makes a new run first, with a prey of its own, then loads the saved one.
        for (int drawn = 1; drawn <= 7; drawn += 6) {
            SetGlobal(g_VAR_loadgame, true);
            StartRun();
            SetGlobal(g_VAR_WhaleEffect, drawn);
            h->RunFrames(1);
            EXPECT_EQ(Global(g_VAR_WhaleEffect).Real(), prey) << prey;
            CInstance* whale = h->FirstInstance("Whale");
            ASSERT_NE(whale, nullptr) << Console();
            EXPECT_EQ(h->InstanceString(whale, "desc"), "tr_whale" + std::to_string(prey))
                << prey << " " << drawn;
            EXPECT_EQ(whale->spriteIndex, prey == 7 ? game::spr_WhalePassive : game::spr_Whale) << prey;
        }
    }
}

// The run's two files are read as one: one that is there but has no whole version (damaged, with
// no safeguard) leaves the other unread, with a line, and the run starts afresh: never the pieces
// under a fresh state (objective 0, 3 gold) nor a state over an empty arena.
TEST_F(ManagerGame, ARunFileDamagedWithoutASafeguardLeavesThePairUnread) {
    for (const auto& [damaged, other] : {std::pair{"0saveddatagame.save"s, "0savedgame.save"s},
                                         std::pair{"0savedgame.save"s, "0saveddatagame.save"s}}) {
        SCOPED_TRACE(damaged);
        ASSERT_NO_FATAL_FAILURE(BeginInArena());
        SaveRound(3, 33);
        for (const std::string& name : {damaged, other})
            ASSERT_EQ(Saved(manager::SaveFile_Sibling(name, "safeguard")), "<missing>") << name;
        const std::string otherBytes = Saved(other);
        ASSERT_TRUE(h->WriteSavedFile(damaged, "{\"_money\":"));
        {
            zv::Script scope("test", manager, manager);
            zv::With(zv::AssetRef(REFTYPE_OBJECT, game::CirclesBehavior), [&] { zv::Call(f_instance_destroy); });
            zv::global[g_VAR_Money] = 0;
        }
        const size_t before = h->ConsoleLines().size();
        SetGlobal(g_VAR_loadgame, true);
        StartRun();
        h->RunFrames(3);
        ASSERT_EQ(h->CurrentRoom(), game::Arena) << Console();
        bool said = false;
        for (size_t i = before; i < h->ConsoleLines().size(); ++i)
            said = said || h->ConsoleLines()[i].find("Save error: " + damaged + " has no whole version; " + other +
                                                     " is not read without it, and the run starts afresh") !=
                               std::string::npos;
        EXPECT_TRUE(said) << Console();
        EXPECT_EQ(h->InstanceCount("Cherry"), 0) << Console();
        EXPECT_NE(Global(g_VAR_Money).Real(), 33);
        // The other file is left as it was, the damaged one kept aside.
        EXPECT_EQ(Saved(other), otherBytes);
        EXPECT_EQ(Saved(manager::SaveFile_Sibling(damaged, "damaged")), "{\"_money\":");
        ASSERT_NO_FATAL_FAILURE(PlayToTheShop("a fresh run"));
        h.reset();
    }
}

// A damaged run file's safeguard takes its place at once, as the other families' do: a game that
// ends before its next run save still offers the run, whole, at the next start. A state file that
// is a folder or a pipe still offers the run its safeguard keeps.
TEST_F(ManagerGame, ADamagedRunFileLeavesItsSafeguardForTheNextStart) {
    std::map<std::string, std::string> rounds;  // the files of the round saved first
    const std::string nul(1, '\0');
    struct Damage {
        const char* what;
        const char* file;
        std::function<void(const std::string& path)> make;
    };
    const Damage damages[] = {
        {"a cut state", "0saveddatagame.save",
         [](const std::string& path) {
             std::FILE* f = std::fopen(path.c_str(), "wb");
             std::fputs("{\"_money\":", f);
             std::fclose(f);
         }},
        {"cut pieces", "0savedgame.save",
         [](const std::string& path) {
             std::FILE* f = std::fopen(path.c_str(), "wb");
             std::fputs("[{\"obj\":\"Cherry\"", f);
             std::fclose(f);
         }},
        {"a state that is a folder", "0saveddatagame.save",
         [](const std::string& path) { std::filesystem::create_directories(path + "/inside"); }},
        {"a state that is a pipe", "0saveddatagame.save",
         [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
    };
    for (const Damage& d : damages) {
        std::map<std::string, std::string> files;
        {
            ASSERT_NO_FATAL_FAILURE(BeginInArena());
            // Two rounds saved: three cherries and 33 gold, then two and 22.
            for (const auto& [cherries, money] : {std::pair{3, 33.0}, std::pair{2, 22.0}})
                SaveRound(cherries, money);
            RemoveSaved(d.file);
            ASSERT_NO_FATAL_FAILURE(d.make(SavePath(d.file)));
            // The next start: the home menu offers the run; continued, it is the round before.
            for (int start = 0; start < 2; ++start) {
                if (start == 1) {
                    // Ended before any save: the files as this start left them.
                    for (const char* name : {"0savedgame.save", "0saveddatagame.save",
                                             "0savedgame_safeguard.save", "0saveddatagame_safeguard.save"})
                        files[name] = Saved(name);
                    h.reset();
                    ASSERT_NO_FATAL_FAILURE(Begin());
                    for (const auto& [name, bytes] : files) {
                        if (bytes != "<missing>") {
                            ASSERT_TRUE(h->WriteSavedFile(name, bytes));
                        }
                    }
                    h->RunFrames(1);
                    manager = h->FirstInstance("GlobalManager");
                } else {
                    zv::Script scope("test", manager, manager);
                    zv::Call(f_room_goto, game::Home);
                }
                ASSERT_NO_FATAL_FAILURE(RunToHome());
                h->RunFrames(2);
                ASSERT_EQ(h->InstanceCount("B_ContinueGame"), 1) << d.what << " start " << start << "\n"
                                                                 << Console();
                SetGlobal(g_VAR_loadgame, true);
                StartRun();
                h->RunFrames(1);
                ASSERT_EQ(h->CurrentRoom(), game::Arena);
                EXPECT_EQ(Global(g_VAR_Money).Real(), 33) << d.what << " start " << start << "\n"
                                                          << Console();
                EXPECT_EQ(h->InstanceCount("Cherry"), 3) << d.what << " start " << start;
                // The damaged file is kept aside, never lost.
                if (start == 0) {
                    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(
                        SavePath(manager::SaveFile_Sibling(d.file, "damaged")))))
                        << d.what;
                }
            }
            h.reset();
        }
    }
}

}  // namespace

namespace {

class ButtonGame : public ManagerGame {
  protected:
    void SetUp() override { KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice); }
    void TearDown() override {
        h.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    // The loading screen hands over to the home menu, where the buttons are made.
    void BeginAtHome() {
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_NO_FATAL_FAILURE(RunToHome());
        h->RunFrames(1);
        ClearTheHomePage();
    }
    // The home page's own buttons stand where the tests put theirs: hidden and inactive.
    void ClearTheHomePage() {
        zv::Script scope("test", manager, manager);
        zv::Call(f_instance_deactivate_layer, "BaseMenu");
        zv::Call(f_layer_set_visible, "BaseMenu", false);
    }
    CInstance* MakeButton(double x, double y) {
        zv::Script scope("test", manager, manager);
        const std::vector<CInstance*> before = h->Instances("ButtonTemplate");
        zv::Call(f_instance_create_depth, x, y, 0, zv::AssetRef(REFTYPE_OBJECT, game::ButtonTemplate));
        for (CInstance* b : h->Instances("ButtonTemplate"))
            if (std::find(before.begin(), before.end(), b) == before.end()) return b;
        return nullptr;
    }
    double Sprite(CInstance* button) {
        zv::Script scope("test", button, button);
        return Value(zv::self.sprite_index()).Int();
    }
};

TEST_F(ButtonGame, TheMouseClicksOnReleaseOverTheButton) {
    ASSERT_NO_FATAL_FAILURE(BeginAtHome());
    CInstance* button = MakeButton(400, 300);
    ASSERT_NE(button, nullptr);
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceString(button, "desc"), "tr_default");
    EXPECT_EQ(Sprite(button), game::ButtonIdle);
    struct Case {
        const char* what;
        int pressX, releaseX;
        int clicks;
        double spriteWhileHeld;
    };
    const Case cases[] = {
        {"pressed outside, released over", 1000, 400, 1, game::ButtonIdle},
        {"pressed over, released outside", 400, 1000, 0, game::ButtonPressed},
        {"pressed and released over", 400, 400, 1, game::ButtonPressed},
    };
    for (const Case& c : cases) {
        h->RunFrames(10);
        const int before = GameSteps_ClicksPlaying();
        // Input reaches the step a frame after it is delivered.
        h->MouseMove(c.pressX, 300);
        h->MouseButton(1, true);
        h->RunFrames(2);
        EXPECT_EQ(Sprite(button), c.spriteWhileHeld) << c.what;
        h->MouseMove(c.releaseX, 300);
        h->RunFrames(2);
        h->MouseButton(1, false);
        h->RunFrames(2);
        EXPECT_EQ(GameSteps_ClicksPlaying() - before, c.clicks) << c.what;
        EXPECT_EQ(Sprite(button), c.releaseX == 400 ? game::ButtonHovered : game::ButtonIdle) << c.what;
        h->MouseMove(1000, 300);
    }
    // Two buttons under the pointer both click on one release.
    MakeButton(420, 310);
    h->RunFrames(10);
    const int before = GameSteps_ClicksPlaying();
    h->Click(410, 305);
    h->RunFrames(2);
    EXPECT_EQ(GameSteps_ClicksPlaying() - before, 2);
    // The click is a sound of the effects' group (group 1): the Sound volume scales it.
    auto clickGain = [&](double volume) {
        Run(f_audio_group_set_gain, 1, volume, 0);
        h->RunFrames(30);
        h->Click(410, 305);
        h->RunFrames(1);
        float gain = -1;
        for (const AudioNoise* noise : g_Voices.noises)
            if (noise && noise->active && noise->asset == game::snd_confirm) gain = noise->GetGain();
        return gain;
    };
    const float full = clickGain(1);
    ASSERT_GT(full, 0);
    EXPECT_NEAR(clickGain(0.25), full * 0.25, 1e-4);
}

TEST_F(ButtonGame, WithTheGamepadFace1ClicksOnceWhereTheCursorIs) {
    GameSteps_Pad pad;
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    {
        ASSERT_NO_FATAL_FAILURE(BeginAtHome());
        GameSteps_Pad::FocusWindow();
        CInstance* button = MakeButton(400, 300);
        ASSERT_NE(button, nullptr);
        // The mouse rests away from the button: in gamepad mode its place is ignored. (Moving it
        // would hand the game back to the mouse.) The home menu's own cursor goes to the button.
        h->MouseMove(1000, 300);
        h->RunFrames(2);
        ASSERT_TRUE(pad.SteerCursor(*h, 400, 300));
        h->RunFrames(2);
        EXPECT_TRUE(Global(g_VAR_controlleractive));
        EXPECT_EQ(Sprite(button), game::ButtonHovered);
        int before = GameSteps_ClicksPlaying();
        pad.Set(SDL_CONTROLLER_BUTTON_A, true);
        h->RunFrames(1);
        EXPECT_EQ(GameSteps_ClicksPlaying() - before, 1);
        EXPECT_EQ(Sprite(button), game::ButtonPressed);
        h->RunFrames(5);
        EXPECT_EQ(GameSteps_ClicksPlaying() - before, 1);  // held: no second click
        pad.Set(SDL_CONTROLLER_BUTTON_A, false);
        h->RunFrames(1);
        // Mouse mode again: the press that finds the game in mouse mode clicks nothing, though the
        // cursor hands the game back to the pad on it; the mouse works once it moves.
        SetGlobal(g_VAR_controlleractive, false);
        h->RunFrames(10);
        EXPECT_EQ(Sprite(button), game::ButtonIdle);
        before = GameSteps_ClicksPlaying();
        pad.Set(SDL_CONTROLLER_BUTTON_A, true);
        h->RunFrames(2);
        pad.Set(SDL_CONTROLLER_BUTTON_A, false);
        EXPECT_EQ(GameSteps_ClicksPlaying() - before, 0);
        EXPECT_TRUE(Global(g_VAR_controlleractive));
        h->Click(400, 300);
        h->RunFrames(2);
        EXPECT_EQ(GameSteps_ClicksPlaying() - before, 1);
        h.reset();
    }
}

TEST_F(ButtonGame, TheLabelIsFittedToTheButton) {
    ASSERT_NO_FATAL_FAILURE(BeginAtHome());
    CInstance* button = MakeButton(400, 300);
    ASSERT_NE(button, nullptr);
    h->RunFrames(2);
    zv::Script scope("test", button, button);
    Value label = zv::self[g_VAR__text];
    const double shortWidth = zv::textlib::Invoke(label, zv::textlib::v_get_width).Real();
    EXPECT_GT(shortWidth, 0);
    EXPECT_LE(shortWidth, 300);
    zv::self[g_VAR_desc] = std::string(200, 'W');
    h->RunFrames(2);
    label = zv::self[g_VAR__text];
    // Scaled down to the box 20 pixels narrower than the button.
    const double fit = Value(label[zv::textlib::v___scale_to_box_scale]).Real();
    EXPECT_LT(fit, 1);
    EXPECT_NEAR(zv::textlib::Invoke(label, zv::textlib::v_get_width).Real() * fit, 300, 1);
    EXPECT_LE(zv::textlib::Invoke(label, zv::textlib::v_get_height).Real() * fit, 96.5);
}

struct PromptCase {
    int style;
    const char* input;
    bool active;
    bool markup;
    int want;  // a sprite, or -1 for the empty tag
};

TEST_F(ManagerGame, ControllerPromptsFollowStyleInputAndTheActiveDevice) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const PromptCase cases[] = {
        {2, "face3", false, true, game::PromptKeysFace3},  // not active: the keyboard's image
        {2, "face3", true, true, game::PromptPadFace3},
        {1, "lock", true, true, game::PromptXboxFace2},
        {1, "face2", true, true, game::PromptXboxFace2},
        {0, "lock", true, true, game::PromptKeysLock},
        {0, "face2", true, true, game::PromptKeysFace2},
        {0, "righttrig", false, true, game::PromptXboxRightTrig},
        {3, "face1", true, true, game::PromptXboxFace1},
        {3, "leftbump", true, false, game::PromptDeckLeftBump},
        {1, "lefttrig", true, false, game::PromptXboxLeftTrig},
        {5, "face1", true, true, -1},
        {1, "jump", true, true, -1},
    };
    for (const PromptCase& c : cases) {
        SetGlobal(g_VAR_controlleractive, c.active);
        const Value got = Run(zvl_Script_ShowControllerInput, c.style, c.input, c.markup);
        zv::Script scope("test", manager, manager);
        const std::string want =
            c.want < 0 ? ""
                       : "[" + zv::Call(f_sprite_get_name, zv::AssetRef(REFTYPE_SPRITE, c.want)).Text() + "]";
        if (c.markup)
            EXPECT_EQ(got.Text(), want) << c.style << " " << c.input;
        else
            EXPECT_EQ(got.Int(), c.want) << c.style << " " << c.input;
    }
}

}  // namespace

namespace {

// The loading screen: its first pass asks for each page in a step of its own with the bar empty, its
// second confirms at most one page a step, so the home menu comes no sooner than twice as many steps
// as there are pages. The bar: a silver frame of 210 x 30 under the room's middle, its filling from
// aqua (top left) through purple (top right) and teal (bottom right) to fuchsia (bottom left).
TEST_F(ManagerGame, TheLoadingScreenTakesTwoStepsAPageAndFillsItsBarInFourColours) {
    ManagerGameOptions how;
    how.realGpu = true;
    ASSERT_NO_FATAL_FAILURE(Begin(how));
    ASSERT_EQ(h->CurrentRoom(), game::Loading);
    CInstance* loading = h->FirstInstance("LoadingGame");
    ASSERT_NE(loading, nullptr);
    const double pages = h->InstanceReal(loading, "_length_array");
    ASSERT_GT(pages, 10);
    // Step 1 drawn with the bar full.
    GameSteps_SetInstanceReal(loading, "a", pages);
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceReal(loading, "i"), 1);
    double w = 0, hh = 0;
    {
        zv::Script scope("test", manager, manager);
        w = zv::builtin.room_width().Real() / 2;
        hh = zv::builtin.room_height().Real() / 2;
    }
    const auto rgb = [&](double x, double y) {
        uint32_t p = 0;
        EXPECT_TRUE(h->Pixel(static_cast<int>(x), static_cast<int>(y), &p));
        return std::vector<int>{static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                static_cast<int>((p >> 16) & 0xFF)};
    };
    const auto near = [](const std::vector<int>& got, const std::vector<int>& want) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(got[c] - want[c]) > 24) return false;
        return true;
    };
    struct Probe {
        double dx, dy;
        std::vector<int> want;
        const char* what;
    } const probes[] = {
        {-103, 22, {192, 192, 192}, "the silver frame"},
        {103, 48, {192, 192, 192}, "the silver frame"},
        {-99, 26, {0, 255, 255}, "aqua at the top left"},
        {99, 26, {128, 0, 128}, "purple at the top right"},
        {99, 44, {0, 128, 128}, "teal at the bottom right"},
        {-99, 44, {255, 0, 255}, "fuchsia at the bottom left"},
    };
    for (const Probe& p : probes) {
        const std::vector<int> got = rgb(w + p.dx, hh + p.dy);
        EXPECT_TRUE(near(got, p.want)) << p.what << ": " << got[0] << " " << got[1] << " " << got[2];
    }
    // The first pass: one page a step, nothing confirmed.
    GameSteps_SetInstanceReal(loading, "a", 0);
    for (int step = 2; step <= pages; ++step) {
        h->RunFrames(1);
        ASSERT_EQ(h->InstanceReal(loading, "i"), step);
        ASSERT_EQ(h->InstanceReal(loading, "a"), 0);
    }
    EXPECT_TRUE(near(rgb(w - 99, hh + 35), {192, 192, 192})) << "the bar is empty";
    // The second: a page at most each step, in order, the count following.
    int steps = static_cast<int>(pages);
    double confirmed = 0;
    while (h->CurrentRoom() == game::Loading && steps < 20 * pages) {
        h->RunFrames(1);
        ++steps;
        if (h->CurrentRoom() != game::Loading) break;
        const double a = h->InstanceReal(loading, "a");
        ASSERT_LE(a, confirmed + 1);
        ASSERT_EQ(h->InstanceReal(loading, "loadnb"), a);
        confirmed = a;
    }
    EXPECT_EQ(h->CurrentRoom(), game::Home) << Console();
    EXPECT_GE(steps, 2 * pages);
}

TEST_F(ManagerGame, TheLoadingScreenHandsOverAndTheRoomsLeftAreRemembered) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    EXPECT_EQ(h->CurrentRoom(), game::Loading);
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    manager = h->FirstInstance("GlobalManager");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(h->InstanceCount("LoadingGame"), 0);
    // The watchdog starts sampling 180 steps after the home menu is entered.
    auto sampling = [&] {
        zv::Script scope("test", manager, manager);
        return static_cast<bool>(Value(zv::self[g_VAR_start_fps]));
    };
    h->RunFrames(178);
    EXPECT_FALSE(sampling());
    h->RunFrames(3);
    EXPECT_TRUE(sampling());
    auto go = [&](int32_t room) {
        if (room == game::Arena) {
            StartRun();
        } else {
            zv::Script scope("test", manager, manager);
            zv::Call(f_room_goto, zv::AssetRef(REFTYPE_ROOM, room));
        }
        h->RunFrames(1);
        ASSERT_EQ(h->CurrentRoom(), room) << Console();
    };
    struct Step {
        int32_t room;
        std::string important, active;  // after entering room
    };
    const Step walk[] = {
        {game::Arena, "ref room 1", "ref room 3"},       {game::Settings, "ref room 3", "ref room 3"},
        {game::Shop, "ref room 3", "ref room 3"},        {game::Pause, "ref room 6", "ref room 6"},
        {game::Credits, "ref room 9", "ref room 6"},     {game::RoundEnd, "ref room 9", "ref room 6"},
        {game::PassiveShop, "ref room 5", "ref room 5"}, {game::Home, "ref room 8", "ref room 8"},
    };
    for (const Step& s : walk) {
        ASSERT_NO_FATAL_FAILURE(go(s.room));
        EXPECT_EQ(Global(g_VAR_lastimportantactiveroom).Text(), s.important) << s.room;
        EXPECT_EQ(Global(g_VAR_lastactiveroom).Text(), s.active) << s.room;
    }
    // A shop kept for a visit to the pause room is not kept again.
    ASSERT_NO_FATAL_FAILURE(go(game::Shop));
    {
        zv::Script scope("test", manager, manager);
        zv::builtin.room_persistent() = true;
    }
    ASSERT_NO_FATAL_FAILURE(go(game::Pause));
    ASSERT_NO_FATAL_FAILURE(go(game::Shop));
    zv::Script scope("test", manager, manager);
    EXPECT_FALSE(static_cast<bool>(Value(zv::builtin.room_persistent())));
}

}  // namespace

namespace {

// The loading screen hands over once the nine groups' pages are made; the arenas' outline pictures,
// a group of their own, wait for an arena to draw one: the home menu holds none of them, and the
// first arena makes the page of its picture alone.
TEST_F(ManagerGame, TheArenaPicturesAreMadeWhenAnArenaFirstDrawsThem) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    const auto madePages = [](const char* group) {
        const TextureGroup* g = TextureGroup_FindByName(group, nullptr);
        int made = 0;
        for (int32_t t : g ? g->textures : std::vector<int32_t>{})
            if (const TexturePage* p = GR_Texture_Find(t);
                p && p->texture && (p->texture->flags & kTexResident))
                ++made;
        return made;
    };
    const TextureGroup* shapes = TextureGroup_FindByName("tg_arena_shapes", nullptr);
    ASSERT_NE(shapes, nullptr);
    ASSERT_GT(shapes->textures.size(), 1u);
    for (const char* group : {"Default", "TextGroup", "ChineseText", "JapaneseFont", "Objects", "Controller",
                              "UI", "logophy", "Arena"})
        EXPECT_EQ(static_cast<size_t>(madePages(group)),
                  TextureGroup_FindByName(group, nullptr)->textures.size())
            << group;
    h->RunFrames(120);
    EXPECT_EQ(madePages("tg_arena_shapes"), 0);
    StartRun();
    h->RunFrames(3);
    ASSERT_EQ(h->CurrentRoom(), game::Arena) << Console();
    EXPECT_EQ(madePages("tg_arena_shapes"), 1);
}

TEST_F(ManagerGame, TheWatchdogMeasuresSixtyFramesOnceAndPicksThePreset) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    manager = h->FirstInstance("GlobalManager");
    auto samples = [&] {
        zv::Script scope("test", manager, manager);
        return zv::Call(f_array_length, zv::self[g_VAR_fps_history]).Int();
    };
    h->RunFrames(180);
    EXPECT_EQ(Global(g_VAR_perf).Real(), 0);
    EXPECT_GT(samples(), 0);
    h->RunFrames(70);
    EXPECT_EQ(samples(), 60);
    EXPECT_NE(Global(g_VAR_perf).Real(), 0);
    h->RunFrames(10);
    EXPECT_EQ(samples(), 60);  // decided: no more samples
    // The decision by the average.
    const std::pair<double, double> table[] = {{55, 3}, {54.9, 2}, {40, 2}, {39.9, 1}, {120, 3}};
    for (const auto& [average, preset] : table) {
        SetGlobal(g_VAR_phy_perf, 60);
        {
            zv::Script scope("test", manager, manager);
            zv::self[g_VAR_avg_fps] = average;
        }
        Event(zvl_Object_GlobalManager_Alarm_5);
        EXPECT_EQ(Global(g_VAR_perf).Real(), preset) << average;
        EXPECT_EQ(Global(g_VAR_phy_perf).Real(), preset < 3 ? 180 : 60) << average;
    }
}

TEST_F(ManagerGame, TheArenaKeepsTheBestScoreOfTheDifficultyOrChallenge) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    h->RunFrames(1);
    manager = h->FirstInstance("GlobalManager");
    StartRun();
    SetGlobal(g_VAR_Score, 120);
    h->RunFrames(2);
    ASSERT_EQ(h->CurrentRoom(), game::Arena);
    auto record = [&](const char* key) {
        zv::Script scope("test", manager, manager);
        return zv::Call(f_variable_struct_get, zv::global[g_VAR_DatasRecord], key).Real();
    };
    EXPECT_EQ(record("highscore-1"), 120);
    SetGlobal(g_VAR_Score, 130);
    h->RunFrames(1);
    EXPECT_EQ(record("highscore-1"), 130);
    SetGlobal(g_VAR_Score, 100);
    h->RunFrames(1);
    EXPECT_EQ(record("highscore-1"), 130);
    SetGlobal(g_VAR_id_challenge, 4);
    {
        zv::Script scope("test", manager, manager);
        zv::Call(f_variable_struct_set, zv::global[g_VAR_DatasRecord], "highscore_chal4", 5000);
    }
    for (const auto& [score, best] : {std::pair{3000, 5000}, {5000, 5000}, {5001, 5001}}) {
        SetGlobal(g_VAR_Score, score);
        h->RunFrames(1);
        EXPECT_EQ(record("highscore_chal4"), best) << score;
    }
}

}  // namespace

namespace {

TEST_F(ManagerGame, HotkeysWalkTheRooms) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    h->RunFrames(1);
    manager = h->FirstInstance("GlobalManager");
    // The walk plays inside a run.
    StartRun();
    h->RunFrames(1);
    auto go = [&](int32_t room) {
        {
            zv::Script scope("test", manager, manager);
            zv::Call(f_room_goto, zv::AssetRef(REFTYPE_ROOM, room));
        }
        h->RunFrames(1);
    };
    struct Case {
        int32_t from;
        int key;
        int32_t to;
    };
    // Each row starts where the one before ended.
    const Case walk[] = {
        {game::Arena, 'A', game::ArenaView},  {game::ArenaView, 'A', game::Arena},
        {game::Arena, 'D', game::Inventory},  {game::Inventory, 27, game::Arena},
        {game::Arena, 'W', game::Unlocks},    {game::Unlocks, 'W', game::Arena},
        {game::Arena, 27, game::Pause},       {game::Pause, 27, game::Pause},
        {game::RoundEnd, 'W', game::Unlocks}, {game::Unlocks, 27, game::RoundEnd},
        {game::Settings, 27, game::Pause},    {game::Home, 27, game::Home},
        {game::Home, 'A', game::Home},
    };
    for (const Case& c : walk) {
        if (h->CurrentRoom() != c.from) go(c.from);
        ASSERT_EQ(h->CurrentRoom(), c.from);
        h->PressKey(c.key);
        h->RunFrames(2);
        EXPECT_EQ(h->CurrentRoom(), c.to) << c.from << " key " << c.key;
    }
    // Escape in the shop keeps it for the way back.
    go(game::Shop);
    h->PressKey(VK_ESCAPE);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Pause);
    // The tutorial: D opens the inventory at step 9 (10), D closes it (11).
    go(game::Arena);
    SetGlobal(g_VAR_difficulty, -1);
    SetGlobal(g_VAR_tutorialstep, 9);
    h->PressKey('D');
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Inventory);
    h->PressKey('D');
    h->RunFrames(2);
    EXPECT_EQ(Global(g_VAR_tutorialstep).Real(), 11);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    // F3 twice gives the interface back; F4 makes a 0 true.
    h->PressKey(VK_F1 + 2);
    h->RunFrames(1);
    EXPECT_FALSE(Global(g_VAR_visibilily_ui));
    h->PressKey(VK_F1 + 2);
    h->RunFrames(1);
    EXPECT_TRUE(Global(g_VAR_visibilily_ui));
    SetGlobal(g_VAR_visibility_tips, 0);
    h->PressKey(VK_F4);
    h->RunFrames(1);
    EXPECT_TRUE(Global(g_VAR_visibility_tips));
    // F5 in challenge 3 in the shop: a new run in the same challenge, played in the arena. (The
    // new run itself puts the arena back at the centre wherever it starts.)
    go(game::Shop);
    SetGlobal(g_VAR_id_challenge, 3);
    SetGlobal(g_VAR_Score, 50);
    h->PressKey(VK_F1 + 4);
    h->RunFrames(2);
    EXPECT_EQ(Global(g_VAR_id_challenge).Real(), 3);
    EXPECT_EQ(Global(g_VAR_Score).Real(), 0);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    // In the arena: the arena at the centre again.
    go(game::Arena);
    SetGlobal(g_VAR_arenax, 17);
    h->PressKey(VK_F1 + 4);
    h->RunFrames(1);
    EXPECT_EQ(Global(g_VAR_arenax).Real(), 960);
}

}  // namespace

namespace {

// The frame-rate text when the settings show it, drawn black at (32, 32) on the GUI layer.
// The platform package and the home menu, a suite of their own so that ctest runs them beside the rest.
class ManagerPlatform : public ManagerGame {};

// The platform as the environment configures it: account, handheld and the user's language. Game
// Start copies the working fonts from the language's sources and B and NB from the size's.
TEST_F(ManagerPlatform, TheWorkingFontsFollowThePlatformsLanguageAndTheHandheld) {
    struct Case {
        const char* account;
        const char* handheld;
        const char* userLocale;
        const char* suffix;  // of the seven working fonts' sources
        const char* b;       // the source of "B" ("N" + it: of "NB")
        double locale, fontsize, ratio, controllertype;
    };
    const Case cases[] = {
        {nullptr, nullptr, "C.UTF-8", "_ref", "B_Medium", 0, 1, 0, 1},
        {nullptr, nullptr, "ru_RU.UTF-8", "_Russian", "B_Russian_Medium", 3, 1, 0, 1},
        // Unconfigured, the handheld answer is false whatever the variable says.
        {nullptr, "1", "es_ES.UTF-8", "_ref", "B_Medium", 5, 1, 0, 1},
        {"1234", "1", "ja_JP.UTF-8", "_JP", "B_JP_Big", 7, 2, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userLocale);
        ScopedEnvironment env(
            {{kSteamAccountVariable, c.account ? std::optional<std::string>(c.account) : std::nullopt},
             {kSteamHandheldVariable, c.handheld ? std::optional<std::string>(c.handheld) : std::nullopt},
             {"LC_ALL", c.userLocale}});
        ASSERT_NO_FATAL_FAILURE(Begin());
        EXPECT_EQ(h->GlobalReal("locale"), c.locale);
        EXPECT_EQ(h->GlobalReal("fontsize"), c.fontsize);
        EXPECT_EQ(h->GlobalReal("ratio"), c.ratio);
        EXPECT_EQ(h->GlobalReal("controllertype"), c.controllertype);
        // A font is told from another by its glyph count and line height.
        auto signature = [&](const std::string& name) {
            zv::Script scope("test", manager, manager);
            const Value font = zv::Call(zvl_Script___vevizuri_get_font_data, name);
            return std::make_pair(
                zv::Call(zv::textlib::f_ds_map_size, font[zv::textlib::v___glyphs_map]).Real(),
                Value(font[zv::textlib::v___height]).Real());
        };
        for (const std::string name :
             {"BigFont", "Font1", "Font2", "FontMax", "MidFont", "MidFontLight", "TitleFont"})
            EXPECT_EQ(signature(name), signature(name + c.suffix)) << name;
        EXPECT_EQ(signature("B"), signature(c.b));
        EXPECT_EQ(signature("NB"), signature(std::string("N") + c.b));
        if (std::string(c.suffix) != "_ref") {
            EXPECT_NE(signature(std::string("BigFont") + c.suffix), signature("BigFont_ref"));
        }
        if (std::string(c.b) != "B_Medium") {
            EXPECT_NE(signature(c.b), signature("B_Medium"));
        }
        h.reset();
    }
}

// A screenshot the platform asks for: the finished frame saved as a PNG in the save area under a
// fresh name, then handed over with the window's size.
TEST_F(ManagerPlatform, AScreenshotRequestWritesOnePngAndHandsItOver) {
    ScopedEnvironment env({{kSteamAccountVariable, "77"}, {kSteamScreenshotVariable, "3"}});
    E2EOptions options = ContentGame_RealGame(true);
    ASSERT_NO_FATAL_FAILURE(StartGame(std::move(options)));
    h->RunFrames(6);
    std::vector<std::string> handed;
    for (const std::string& line : h->ConsoleLines())
        if (line.rfind("Platform: screenshot ", 0) == 0) handed.push_back(line);
    ASSERT_EQ(handed.size(), 1u) << Console();
    const std::string& line = handed[0];
    const size_t nameEnd = line.find(" handed over");
    const std::string name = line.substr(21, nameEnd - 21);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Brannic_memory\d{1,3}(\.\d+)?\.png)"))) << name;
    manager = h->FirstInstance("GlobalManager");
    ASSERT_NE(manager, nullptr);
    const std::string size =
        "(" + Run(f_window_get_width).Text() + "x" + Run(f_window_get_height).Text() + ")";
    EXPECT_NE(line.find(size), std::string::npos) << line;
    std::string png;
    ASSERT_TRUE(h->ReadSavedFile(name, &png));
    int32_t w = 0, h = 0;
    void* pixels = Image_DecodePNG(png.data(), png.size(), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    // Every pixel opaque.
    const auto* rgba = static_cast<const uint8_t*>(pixels);
    bool opaque = true;
    for (int32_t i = 0; i < w * h; ++i) opaque = opaque && rgba[i * 4 + 3] == 255;
    EXPECT_TRUE(opaque);
    MemoryManager_FreeDefault(pixels);
}

// The home menu's loose logo piece lands within five pixels of its place; its invisible floor is
// missing on about one visit in twenty.
TEST_F(ManagerPlatform, TheLogoPieceJittersAndTheMenuFloorIsSometimesMissing) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    CInstance* piece = h->FirstInstance("Logo_Storvik_SecondE");
    ASSERT_NE(piece, nullptr) << Console();
    {
        zv::Script scope("test", piece, piece);
        EXPECT_LE(std::abs((zv::self.x() - zv::self.xstart()).Real()), 5.0);
        EXPECT_GT(std::abs((zv::self.x() - zv::self.xstart()).Real()) +
                      std::abs((zv::self.y() - zv::self.ystart()).Real()),
                  0.0);
    }
    zv::Script scope("test", manager, manager);
    const Value before = zv::Call(f_instance_number, zv::AssetRef(REFTYPE_OBJECT, game::WallInvisibleMenu));
    EXPECT_LE(before.Real(), 3);  // the floor and its two posts
    for (int i = 0; i < 1000; ++i)
        zv::Call(f_instance_create_depth, 0, -2000 - 50 * i, 0,
                 zv::AssetRef(REFTYPE_OBJECT, game::WallInvisibleMenu));
    const double made =
        (zv::Call(f_instance_number, zv::AssetRef(REFTYPE_OBJECT, game::WallInvisibleMenu)) - before).Real();
    EXPECT_GE(made, 930);
    EXPECT_LE(made, 975);
}

// With the gamepad, face 1 picks up what lies under the gamepad cursor in a menu and lets it go on
// release.
TEST_F(ManagerPlatform, TheGamepadPicksUpUnderItsCursorInAMenu) {
    GameSteps_Pad pad;
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    {
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_NO_FATAL_FAILURE(RunToHome());
        GameSteps_Pad::FocusWindow();
        auto joint = [&] { return h->InstanceReal(manager, "mouse_joint"); };
        // The home menu's own cursor goes there by the stick; a piece is put under it.
        auto pressAt = [&](double x, double y) {
            ASSERT_TRUE(pad.SteerCursor(*h, x, y));
            {
                zv::Script scope("test", manager, manager);
                zv::Call(f_instance_create_depth, x, y, 0, zv::AssetRef(REFTYPE_OBJECT, game::Cherry));
            }
            pad.Set(SDL_CONTROLLER_BUTTON_A, true);
            h->RunFrames(1);
        };
        pressAt(1200, 400);
        EXPECT_NE(joint(), -4) << Console();
        pad.Set(SDL_CONTROLLER_BUTTON_A, false);
        h->RunFrames(1);
        EXPECT_EQ(joint(), -4);
        h.reset();
    }
}

TEST_F(ManagerGame, TheFrameRateIsDrawnWhenShown) {
    E2EOptions options = ContentGame_RealGame(true);
    options.files["locale.csv"] = kLocaleCsv;
    ASSERT_NO_FATAL_FAILURE(StartGame(std::move(options)));
    h->RunFrames(2);
    manager = h->FirstInstance("GlobalManager");
    ASSERT_NE(manager, nullptr);
    // Light pixels where the text goes, the top-left corner: the room there is dark, the text white.
    auto lightPixels = [&] {
        int n = 0;
        for (int y = 32; y < 64; ++y)
            for (int x = 32; x < 200; ++x) {
                uint32_t rgba = 0;
                if (h->Pixel(x, y, &rgba) && (rgba & 0xFF) > 200 && ((rgba >> 8) & 0xFF) > 200 &&
                    ((rgba >> 16) & 0xFF) > 200)
                    ++n;
            }
        return n;
    };
    EXPECT_EQ(lightPixels(), 0);
    SetGlobal(g_VAR_fpsshown, true);
    h->RunFrames(2);
    EXPECT_GT(lightPixels(), 20) << Console();
}

}  // namespace

namespace {

TEST_F(ManagerGame, ARunSavedInOneRunnerContinuesInTheNext) {
    std::map<std::string, std::string> files;
    {
        ASSERT_NO_FATAL_FAILURE(BeginInArena());
        zv::Script scope("test", manager, manager);
        const std::pair<const char*, double> pieces[] = {{"Cherry", 100}, {"GolfBall", 200}, {"USB", 300}};
        for (const auto& [name, x] : pieces) {
            const Value made =
                zv::Call(f_instance_create_layer, x, 50, "Instances", zv::Call(f_asset_get_index, name));
            zv::Of(made)[g_VAR_speedx] = x / 100;
            zv::Of(made)[g_VAR_speedy] = 0;
            zv::Of(made)[g_VAR_firstwallhit] = true;
            zv::Of(made)[g_VAR_usbtrigger] = 1;
        }
        zv::Call(f_random_set_seed, 12345);
        zv::global[g_VAR_Lives] = 3;
        zv::global[g_VAR_Score] = 4500;
        // References as scripts make them, and an id as the run's set-up pushes it.
        zv::global[g_VAR_deck] = Value::Array({zv::Call(f_asset_get_index, "Cherry"),
                                               zv::Call(f_asset_get_index, "Whale"), Value(game::Brick)});
        zv::global[g_VAR_WhaleEffect] = 3;
        zv::Call(zvl_Script_SaveGameStatus);
        const std::string pieceFile = Saved("0savedgame.save");
        EXPECT_NE(pieceFile.find("\"obj\":\"GolfBall\""), std::string::npos) << pieceFile;
        EXPECT_NE(pieceFile.find("\"firstwall\":true"), std::string::npos);
        EXPECT_NE(pieceFile.find("\"usbtrig\":1"), std::string::npos);
        // The pieces have bodies now: each record holds its body's rotation.
        EXPECT_NE(pieceFile.find("\"rot\":"), std::string::npos);
        EXPECT_EQ(pieceFile.find("\"rot\":null"), std::string::npos) << pieceFile;
        EXPECT_NE(Saved("0saveddatagame.save").find("\"_seed\":12345.0"), std::string::npos);
        EXPECT_NE(
            Saved("0saveddatagame.save")
                .find("\"_deck\":[\"@ref object(Cherry)\",\"@ref object(Whale)\",\"@ref object(Brick)\"]"),
            std::string::npos)
            << Saved("0saveddatagame.save");
        // A record of something that is no piece is skipped when the run comes back.
        // Nor is a piece that had fallen out of the arena, under the death line, as older saves hold.
        // Records that are no struct at all are skipped the same way.
        files["0savedgame.save"] = pieceFile.substr(0, pieceFile.size() - 2) +
                                   ",{\"obj\":\"GlobalManager\",\"x\":1,\"y\":2},[[]],\"text\",null" +
                                   ",{\"obj\":\"Brick\",\"x\":900.0,\"y\":178496.0}" +
                                   // A piece saved while it had no body: its rotation is null.
                                   ",{\"obj\":\"Cherry\",\"x\":400.0,\"y\":60.0,\"rot\":null}]";
        files["0saveddatagame.save"] = Saved("0saveddatagame.save");
        h.reset();
    }
    ASSERT_NO_FATAL_FAILURE(Begin());
    for (const auto& [name, bytes] : files) ASSERT_TRUE(h->WriteSavedFile(name, bytes));
    h->RunFrames(1);
    manager = h->FirstInstance("GlobalManager");
    // A run continued: a new run whose arena, on entering, loads the saved one.
    SetGlobal(g_VAR_loadgame, true);
    StartRun();
    h->RunFrames(1);
    ASSERT_EQ(h->CurrentRoom(), game::Arena) << Console();
    zv::Script scope("test", manager, manager);
    EXPECT_EQ(h->InstanceCount("Cherry"), 2);
    EXPECT_EQ(h->InstanceCount("GolfBall"), 1);
    EXPECT_EQ(h->InstanceCount("USB"), 1);
    EXPECT_EQ(h->InstanceCount("GlobalManager"), 1);
    EXPECT_FALSE(h->ConsoleHas("'s rot holds")) << Console();
    int skipped = 0;
    for (const std::string& line : h->ConsoleLines())
        skipped += line.find("0savedgame.save: a record that is no piece at a place was skipped: ") !=
                   std::string::npos;
    EXPECT_EQ(skipped, 4) << Console();
    for (const char* record : {"[[]]", "\"text\"", "null"})
        EXPECT_TRUE(h->ConsoleHas("a record that is no piece at a place was skipped: "s + record)) << record;
    EXPECT_TRUE(h->ConsoleHas("a piece that had fallen out of the arena was left out"));
    EXPECT_EQ(h->InstanceCount("Brick"), 0);
    CInstance* ball = h->FirstInstance("GolfBall");
    EXPECT_EQ(h->InstanceReal(ball, "x"), 200);
    EXPECT_EQ(h->InstanceReal(ball, "speedx"), 2);
    EXPECT_EQ(h->InstanceReal(h->FirstInstance("USB"), "usbtrigger"), 1);
    EXPECT_EQ(zv::Call(f_random_get_seed).Real(), 12345);
    EXPECT_EQ(Value(zv::global[g_VAR_Score]).Real(), 4500);
    EXPECT_EQ(Value(zv::global[g_VAR_deck]).Text().find("ref object"), 2u);
    EXPECT_EQ(zv::Call(f_array_length, zv::global[g_VAR_deck]).Int(), 3);
    // The id comes back as a reference to the same object.
    const Value brick = Value(zv::global[g_VAR_deck])[2];
    EXPECT_EQ(brick.Kind(), VALUE_REF);
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(brick.raw()->bits)), game::Brick);
    EXPECT_FALSE(static_cast<bool>(Value(zv::global[g_VAR_loadgame])));
    EXPECT_TRUE(static_cast<bool>(Value(zv::global[g_VAR_createstate])));
}

// Continued at each screen shape, a saved piece above the death line (1100 less the shape's height
// correction: 1100, 1140, 1220) comes back, falls onto the line and costs a life; one under the line
// had left the arena and is left out.
TEST_F(ManagerGame, AContinuedPieceAboveTheDeathLineFallsOntoItAtEveryShape) {
    struct Shape {
        int ratio;
        double deathLine;
    } const shapes[] = {{0, 1100}, {1, 1140}, {2, 1220}};
    const std::string nul(1, '\0');
    for (const Shape& shape : shapes) {
        SCOPED_TRACE("ratio " + std::to_string(shape.ratio));
        ASSERT_NO_FATAL_FAILURE(Begin());
        // The shape chosen on an earlier visit to the settings, and a run saved then: a melon between
        // y 1100 and the line (just above it at 16:9), a cherry 40 pixels under it.
        SetGlobal(g_VAR_ratio, shape.ratio);
        const double above = shape.deathLine - (shape.ratio == 0 ? 30 : 50);
        ASSERT_TRUE(h->WriteSavedFile("0savedgame.save",
                                      "[{\"obj\":\"Melon\",\"x\":1500.0,\"y\":" + std::to_string(above) +
                                          "},{\"obj\":\"Cherry\",\"x\":1400.0,\"y\":" +
                                          std::to_string(shape.deathLine + 40) + "}]" + nul));
        ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", "{\"_lives\":3.0,\"_objectiveid\":2.0}" + nul));
        ASSERT_NO_FATAL_FAILURE(RunToHome());
        ASSERT_EQ(Global(g_VAR_correctheightUI).Real(), 1100 - shape.deathLine);
        ReplayDriver d(*h);
        d.Frames(5);
        // "Continue" clicked where it is drawn: the picture of 1920 x (1080 + 3 x the line's drop)
        // scaled into the window and centred, its top a third of the extra rows above the room.
        CInstance* resume = h->FirstInstance("B_ContinueGame");
        ASSERT_NE(resume, nullptr) << Console();
        int w = 0, hgt = 0;
        OsWindow_GetClientSize(OsWindow_Main(), &w, &hgt);
        const double rows = 1080 + 3 * (shape.deathLine - 1100);
        const double scale = std::min(w / 1920.0, hgt / rows);
        const double bx = (h->InstanceReal(resume, "bbox_left") + h->InstanceReal(resume, "bbox_right")) / 2;
        const double by = (h->InstanceReal(resume, "bbox_top") + h->InstanceReal(resume, "bbox_bottom")) / 2;
        d.Click(static_cast<int>(std::lround((w - 1920 * scale) / 2 + bx * scale)),
                static_cast<int>(
                    std::lround((hgt - rows * scale) / 2 + (by + (shape.deathLine - 1100)) * scale)));
        ASSERT_TRUE(d.WaitForRoom(game::Arena, 60)) << Console();
        d.Frames(1);
        EXPECT_EQ(h->InstanceReal(h->FirstInstance("DeathLine"), "y"), shape.deathLine);
        // The melon came back and fell onto the line: one life, the piece gone, its touch counted.
        ASSERT_TRUE(h->RunUntil([&] { return Global(g_VAR_Lives).Real() < 3; }, 300)) << Console();
        h->RunFrames(2);
        EXPECT_EQ(Global(g_VAR_Lives).Real(), 2);
        EXPECT_EQ(h->InstanceCount("Melon"), 0);
        EXPECT_EQ(h->InstanceCount("Cherry"), 0);
        {
            zv::Script scope("test", manager, manager);
            EXPECT_EQ(zv::Call(f_variable_struct_get, zv::global[g_VAR_DataAllTime], "Melonlava").Real(), 1);
        }
        EXPECT_TRUE(
            h->ConsoleHas("a piece that had fallen out of the arena was left out: "
                          "{\"x\":1400.0,\"y\":" +
                          std::to_string(static_cast<int>(shape.deathLine + 40)) + ".0,\"obj\":\"Cherry\"}"))
            << Console();
        int leftOut = 0;
        for (const std::string& line : h->ConsoleLines())
            leftOut += line.find("fallen out of the arena") != std::string::npos;
        EXPECT_EQ(leftOut, 1);
        h.reset();
    }
}

}  // namespace

namespace {

TEST_F(ManagerGame, ThePointerPicksUpPiecesInTheMenusOnly) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    manager = h->FirstInstance("GlobalManager");
    auto make = [&](const char* name, double x, double y) {
        zv::Script scope("test", manager, manager);
        zv::Call(f_instance_create_depth, x, y, 0, zv::Call(f_asset_get_index, name));
    };
    auto joint = [&] { return h->InstanceReal(manager, "mouse_joint"); };
    // The pointer's body follows the mouse, as the arena's cursor sets it up (no gamepad).
    SetGlobal(g_VAR_controlleractive, false);
    make("MousePhysicsTest", 960, 100);
    // Each thing is made just before it is tried: the room's gravity soon takes it from under the
    // pointer.
    struct Case {
        const char* thing;  // null: nothing there
        int x;
        bool grabs;
    };
    const Case cases[] = {{"Cherry", 400, true},
                          {"Brick", 800, false},
                          {"Logo_Storvik_SecondE", 1200, true},
                          {nullptr, 1600, false}};
    for (const Case& c : cases) {
        if (c.thing) make(c.thing, c.x, 500);
        h->MouseMove(c.x, 500);
        h->MouseButton(1, true);
        h->RunFrames(2);
        EXPECT_EQ(joint() != -4, c.grabs) << c.x;
        h->MouseButton(1, false);
        h->RunFrames(2);
        EXPECT_EQ(joint(), -4) << c.x;
    }
    // A second grab lets the first go; leaving the room forgets the rope.
    make("Cherry", 600, 500);
    h->MouseMove(600, 500);
    h->MouseButton(1, true);
    h->RunFrames(2);
    const double first = joint();
    {
        // The shop is entered within a run.
        zv::Script scope("test", manager, manager);
        zv::Call(zvl_Script_CreateGame, 0);
        zv::Call(f_room_goto, zv::AssetRef(REFTYPE_ROOM, game::Shop));
    }
    h->RunFrames(1);
    EXPECT_EQ(joint(), -4);
    EXPECT_NE(first, -4);
    h->MouseButton(1, false);
    h->RunFrames(2);
    // The shop never allows it, and a release there deletes nothing.
    make("Cherry", 400, 500);
    h->MouseButton(1, true);
    h->RunFrames(2);
    EXPECT_EQ(joint(), -4);
    h->MouseButton(1, false);
    h->RunFrames(2);
    EXPECT_FALSE(h->ConsoleHas("physics world representation")) << Console();
}

TEST_F(ManagerGame, TheMenuShowBurstFollowsTheRoll) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    manager = h->FirstInstance("GlobalManager");
    // Objects not in the data file yet are reported and skipped: made + skipped is the burst.
    auto burst = [&](int roll) {
        const int before = h->InstanceCount();
        int skipped = 0;
        const size_t lines = h->ConsoleLines().size();
        {
            zv::Script scope("test", manager, manager);
            Manager_MenuShowBurst(roll);
        }
        for (size_t i = lines; i < h->ConsoleLines().size(); ++i)
            if (h->ConsoleLines()[i].find("Menu show: no object") != std::string::npos) ++skipped;
        return h->InstanceCount() - before + skipped;
    };
    const std::pair<int, int> sizes[] = {{74, 50}, {75, 100}, {84, 100}, {89, 100},
                                         {94, 4},  {95, 70},  {100, 70}};
    for (const auto& [roll, size] : sizes) EXPECT_EQ(burst(roll), size) << roll;
    // The fixed quartet: one whale and one watermelon among them.
    const int whales = h->InstanceCount("Whale");
    burst(90);
    EXPECT_EQ(h->InstanceCount("Whale"), whales + 1);
    for (CInstance* made : h->Instances("Cherry")) {
        const double x = h->InstanceReal(made, "x"), y = h->InstanceReal(made, "y");
        EXPECT_TRUE(x >= 800 && x <= 1700 && y >= -5000 && y <= -100) << x << ", " << y;
    }
    // An instance placed in the menu makes its burst half a second later.
    {
        zv::Script scope("test", manager, manager);
        zv::Call(f_instance_create_depth, 0, 0, 0, zv::Call(f_asset_get_index, "MenuFunThingy"));
    }
    const int before = h->InstanceCount();
    h->RunFrames(29);
    EXPECT_EQ(h->InstanceCount(), before);
    h->RunFrames(2);
    EXPECT_TRUE(h->InstanceCount() > before || h->ConsoleHas("Menu show: no object"));
}

// The burst falls onto the menu's invisible floor, between its two invisible posts, and comes to
// rest there, right of the buttons, instead of falling out of the room.
TEST_F(ManagerGame, TheMenuShowBurstComesToRestOnTheMenuFloor) {
    // The burst's pieces and places, and the walls' parts, are drawn at random: a fixed seed makes
    // the pile the same on every run (an unpinned one now and then drew a pile that spills more).
    GameSteps_FixedClock clock(5u);
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    // Each part of the wall is missing on one visit in twenty: come back until all three are there.
    auto walls = [&] { return h->InstanceCount("WallInvisibleMenu"); };
    for (int visit = 0; visit < 10 && walls() < 3; ++visit) {
        GameSteps_GotoRoom(game::Credits);
        h->RunFrames(2);
        GameSteps_GotoRoom(game::Home);
        h->RunFrames(2);
    }
    ASSERT_EQ(walls(), 3);
    // The pile's box: between the posts, above the floor (the widest part).
    double left = 1e9, right = -1e9, top = 0, widest = 0;
    for (CInstance* wall : h->Instances("WallInvisibleMenu")) {
        const double l = h->InstanceReal(wall, "bbox_left"), r = h->InstanceReal(wall, "bbox_right");
        left = std::min(left, l);
        right = std::max(right, r);
        if (r - l > widest) {
            widest = r - l;
            top = h->InstanceReal(wall, "bbox_top");
        }
    }
    // The room's own burst, half a second in, of a size of its own roll, makes way for a mixed one
    // of fifty pieces.
    h->RunFrames(40);
    {
        zv::Script scope("test", manager, manager);
        zv::Call(f_instance_destroy, zv::AssetRef(REFTYPE_OBJECT, game::CirclesBehavior), false);
    }
    h->RunFrames(1);
    {
        zv::Script scope("test", manager, manager);
        Manager_MenuShowBurst(74);
    }
    auto pieces = [&] {
        std::vector<CInstance*> out;
        for (CInstance* inst : h->Instances())
            if (GameSteps_Descends(inst, game::CirclesBehavior)) out.push_back(inst);
        return out;
    };
    const size_t made = pieces().size();
    ASSERT_EQ(made, 50u);
    h->RunFrames(480);
    // A piece or two may spill over a post; the pile stays, at rest, right of the buttons.
    // A pile of circles keeps settling a little for a long time: most pieces are still, none falls.
    size_t resting = 0, still = 0;
    for (CInstance* p : pieces()) {
        const double x = h->InstanceReal(p, "x"), y = h->InstanceReal(p, "y");
        if (!(x > left && x < right && y > 0 && y < top)) continue;
        ++resting;
        const double fall = std::abs(h->InstanceReal(p, "phy_speed_y"));
        if (fall < 1.0) ++still;
        EXPECT_LT(fall, 5.0) << x << ", " << y;
    }
    // How many spill varies with the build's floating-point code (the checked builds differ).
    EXPECT_GE(resting * 5, made * 4) << resting << " of " << made;
    EXPECT_GE(still * 4, resting * 3) << still << " of " << resting;
    EXPECT_GE(left, 700);
    // The home menu's buttons stand left of the pile.
    for (CInstance* inst : h->Instances())
        if (GameSteps_Descends(inst, game::ButtonTemplate)) {
            EXPECT_LT(h->InstanceReal(inst, "bbox_right"), left) << inst->object->name;
        }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

}  // namespace

namespace {

// The label sits on the GUI layer at the button's y less correctheightUI: -40 draws it 40 pixels lower.
TEST_F(ButtonGame, TheLabelFollowsTheHeightCorrection) {
    E2EOptions options = ContentGame_RealGame(true);
    options.files["locale.csv"] = kLocaleCsv;
    ASSERT_NO_FATAL_FAILURE(StartGame(std::move(options)));
    manager = h->FirstInstance("GlobalManager");
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    h->RunFrames(1);
    manager = h->FirstInstance("GlobalManager");
    ClearTheHomePage();
    CInstance* button = MakeButton(400, 300);
    ASSERT_NE(button, nullptr);
    {
        zv::Script scope("test", button, button);
        zv::self[g_VAR_desc] = "tr_plain";
    }
    // White label pixels in a band of rows around y.
    auto whiteAround = [&](int y) {
        int n = 0;
        for (int row = y - 8; row <= y + 8; ++row)
            for (int x = 300; x < 500; ++x) {
                uint32_t rgba = 0;
                if (h->Pixel(x, row, &rgba) && (rgba & 0xFF) > 200 && ((rgba >> 8) & 0xFF) > 200 &&
                    ((rgba >> 16) & 0xFF) > 200)
                    ++n;
            }
        return n;
    };
    h->RunFrames(2);
    EXPECT_GT(whiteAround(300), 10);
    EXPECT_EQ(whiteAround(340), 0);
    SetGlobal(g_VAR_correctheightUI, -40);
    h->RunFrames(2);
    EXPECT_EQ(whiteAround(300), 0);
    EXPECT_GT(whiteAround(340), 10);
}

}  // namespace

}  // namespace e2e_game_manager
