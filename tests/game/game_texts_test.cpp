// What the player reads: the translation table held against the keys the game's code asks for, and
// the texts of the recaps, the help panels, the tooltips, the objective line and the credits, played
// on the real game data and written out here in English as a player reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/aside_style.h"
#include "game/settings/settings.h"
#include "game/support/script_toolkit.h"
#include "platform/window/codes.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/support/csv.h"
#include "tests/core/file_text.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "runner/library/string/utf8.h"
#include "textlib/pages/pages.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace e2e_game_texts {

namespace {

using zv::Value;

// ---- the table --------------------------------------------------------------------------------------

// The keys the code builds from a stem and a number, each with the numbers it can put there.
struct Built {
    const char* stem;
    int first, last;
};
const Built kBuiltKeys[] = {
    {"tr_whale", 0, 7},         {"tr_tri", 1, 37},         {"tr_tri", 39, 43},
    {"tr_tri38_", 1, 4},        {"tr_diff", -1, 6},        {"tr_diffdesc", 0, 6},
    {"tr_diffdesc", 10, 10},    {"tr_diffobjnb", 0, 2},    {"tr_hintdaily", 1, 20},
    {"tr_hint_dailymap", 1, 9}, {"tr_tutostep", 0, 13},    {"tr_ui_boss", -1, 6},
    {"tr_ui_bossdesc", -1, 6},  {"tr_ui_bossdaily", 1, 4}, {"tr_ui_bossdailydesc", 1, 4},
};

// The codex family cards: each card's heading is its key followed by "2".
const char* const kFamilyCards[] = {"tr_animals",    "tr_fruits",  "tr_sportballs",     "tr_discoballs",
                                    "tr_celestials", "tr_storage", "tr_strangeletters", "tr_transportation",
                                    "tr_malus",      "tr_other"};

// The description keys and the numbers they are given for {a} (merge), {b} (meal) and {c} (count):
// a number other than 0 must show in every language.
struct Described {
    const char* key;
    int a, b, c;
};
const Described kDescriptions[] = {
    {"tr_cherry", 2, 3, 0},       {"tr_strawberry", 5, 7, 0},     {"tr_raisin", 2, 0, 0},
    {"tr_apple", 20, 25, 0},      {"tr_pineapple", 40, 0, 0},     {"tr_melon", 100, 70, 0},
    {"tr_watermelon", 0, 150, 0}, {"tr_ladybugs", 1, 1, 0},       {"tr_mouse", 3, 3, 0},
    {"tr_cat", 7, 7, 0},          {"tr_dog", 15, 25, 0},          {"tr_bear", 35, 70, 0},
    {"tr_elephant", 70, 150, 0},  {"tr_floppydisk", 15, 0, 4},    {"tr_tape", 11, 0, 3},
    {"tr_vhs", 27, 0, 3},         {"tr_vinyl", 59, 0, 3},         {"tr_dvd", 111, 0, 3},
    {"tr_usb", 0, 0, 0},          {"tr_pluton", 3, 0, 0},         {"tr_moon", 7, 0, 0},
    {"tr_earth", 15, 0, 0},       {"tr_saturn", 30, 0, 0},        {"tr_jupiter", 70, 0, 0},
    {"tr_sun", 150, 0, 0},        {"tr_blackhole", 0, 0, 0},      {"tr_asteroids", 0, 0, 0},
    {"tr_golfball", 3, 0, 0},     {"tr_billardball", 7, 0, 0},    {"tr_tennisball", 15, 0, 0},
    {"tr_basketball", 30, 0, 0},  {"tr_rugbyball", 70, 0, 0},     {"tr_yogaball", 150, 0, 0},
    {"tr_bowlingball", 0, 0, 0},  {"tr_bus", 10, 0, 8},           {"tr_car", 5, 0, 4},
    {"tr_tram", 20, 0, 16},       {"tr_metro", 40, 0, 32},        {"tr_bike", 100, 0, 64},
    {"tr_train", 0, 0, 0},        {"tr_whitediscoball", 1, 0, 0}, {"tr_bluediscoball", 2, 0, 0},
    {"tr_pinkdisco", 3, 0, 0},    {"tr_golddisco", 5, 0, 0},      {"tr_rainbowdisco", 10, 0, 0},
    {"tr_letterJ", 2, 0, 0},      {"tr_letterZ", 5, 0, 0},        {"tr_letterS", 10, 0, 0},
    {"tr_letterL", 20, 0, 0},     {"tr_letterO", 40, 0, 0},       {"tr_letterT", 100, 0, 0},
    {"tr_letterI", 0, 0, 0},      {"tr_bomb", 0, 0, 0},           {"tr_bowlingpin", 0, 0, 0},
    {"tr_brick", 0, 0, 0},        {"tr_chrismasball", 0, 0, 0},   {"tr_coin", 0, 0, 0},
    {"tr_donut", 0, 0, 0},        {"tr_eyeball", 0, 0, 0},        {"tr_heart", 0, 0, 0},
    {"tr_bill", 0, 0, 0},         {"tr_redwheel", 0, 0, 0},       {"tr_tnt", 0, 0, 0},
    {"tr_xobject", 0, 0, 0},      {"tr_goldeneyeball", 0, 0, 0},  {"tr_nail", 0, 0, 0},
    {"tr_wheel", 0, 0, 0},        {"tr_babywheel", 0, 0, 0},      {"tr_bikewheel", 20, 0, 0},
    {"tr_dart", 0, 0, 0},
};

// The other keys whose callers fill placeholders, and the ones they fill.
const std::map<std::string, std::string> kFilled = {
    {"tr_hintmoney2", "{a}"},
    {"tr_hintmoney3", "{a}"},
    {"tr_recap_objectivefailed3", "{a}"},
    {"tr_nbobjcreated", "{a}"},
    {"tr_nbobjlava", "{a}"},
    {"tr_ui_cost", "{a}"},
    {"tr_hintdeleters", "{a}"},
    {"tr_hintchallengearena", "{a}"},
    {"tr_ui_objectivetitle", "{a}{b}"},
    {"tr_ui_objectivetitle_one", "{a}{b}"},
    {"tr_ui_objectivetitle_few", "{a}{b}"},
};

struct Table {
    std::vector<std::string> languages;
    std::map<std::string, std::vector<std::string>> rows;  // key -> the eight texts
};

Table ReadTable() {
    const std::string text = ReadFileText(ContentGame_Folder("game") + "/locale.csv");
    const CsvTable csv = Csv_Parse(text.data(), text.size());
    Table table;
    if (csv.rows.empty()) return table;
    table.languages.assign(csv.rows[0].begin() + 1, csv.rows[0].end());
    for (size_t r = 1; r < csv.rows.size(); ++r)
        table.rows[csv.rows[r][0]] = std::vector<std::string>(csv.rows[r].begin() + 1, csv.rows[r].end());
    return table;
}

// The "tr_" literals of the game's code and content: those used whole, and those the code completes
// (followed by + or #, or ending in "_"). Comments are left out.
void CollectKeys(std::set<std::string>* whole, std::set<std::string>* stems) {
    // A stem: the literal followed by + or # (alone, as "..."_k, or as Value("...")), or ending in "_".
    static const std::regex literal("(Value\\()?\"(tr_[A-Za-z0-9_-]*)\"(_k)?(\\))?\\s*(\\+|#)?");
    static const std::regex comment("//[^\n]*");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ContentGame_Folder("../game")))
        if (entry.is_regular_file() &&
            (entry.path().extension() == ".cpp" || entry.path().extension() == ".h"))
            files.push_back(entry.path());
    for (const auto& entry : std::filesystem::directory_iterator(ContentGame_Folder("game")))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    for (const auto& path : files) {
        std::string text = ReadFileText(path.string());
        if (path.extension() != ".json") text = std::regex_replace(text, comment, "");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator();
             ++it) {
            const std::string key = (*it)[2];
            const bool followed = (*it)[5].matched && (!(*it)[4].matched || (*it)[1].matched);
            if (followed || key.back() == '_')
                stems->insert(key);
            else
                whole->insert(key);
        }
    }
}

bool IsNumber(const std::string& s) {
    static const std::regex number("-?[0-9]+");
    return std::regex_match(s, number);
}

TEST(GameTextsTable, EveryKeyTheGameAsksForHasEightTextsAndEveryRowIsAskedFor) {
    const Table table = ReadTable();
    ASSERT_EQ(table.languages.size(), 8u);
    std::set<std::string> whole, stems;
    CollectKeys(&whole, &stems);
    ASSERT_FALSE(whole.empty());
    std::set<std::string> asked(whole);
    for (const Built& b : kBuiltKeys)
        for (int n = b.first; n <= b.last; ++n) {
            const std::string key = b.stem + std::to_string(n);
            EXPECT_TRUE(stems.count(b.stem)) << b.stem << " is no stem of the code";
            asked.insert(key);
        }
    for (const char* family : kFamilyCards) {
        asked.insert(family);
        asked.insert(std::string(family) + "2");
        // The heading is drawn above the text in the codex and before it in the help: the text does
        // not open with it again as a label ("Items: ...").
        const auto text = table.rows.find(family), heading = table.rows.find(std::string(family) + "2");
        if (text == table.rows.end() || heading == table.rows.end()) continue;
        for (size_t l = 0; l < text->second.size() && l < heading->second.size(); ++l) {
            const std::string& t = text->second[l];
            const std::string& h = heading->second[l];
            if (t.rfind(h, 0) != 0) continue;
            std::string rest = t.substr(h.size());
            for (const char* space : {" ", "\u00a0"})
                while (rest.rfind(space, 0) == 0) rest.erase(0, std::strlen(space));
            EXPECT_FALSE(rest.rfind(":", 0) == 0 || rest.rfind("\uff1a", 0) == 0)
                << family << " in " << table.languages[l] << " repeats its heading: " << t;
        }
    }
    for (const std::string& key : asked) EXPECT_TRUE(table.rows.count(key)) << key << " has no row";
    for (const auto& [key, texts] : table.rows) {
        if (key.rfind("tr_", 0) != 0) continue;  // the header, and "?" (the label that shows nothing)
        bool used = asked.count(key) > 0;
        for (const std::string& stem : stems)
            used |= key.size() > stem.size() && key.compare(0, stem.size(), stem) == 0 &&
                    IsNumber(key.substr(stem.size()));
        EXPECT_TRUE(used) << key << " is asked for by no one";
        for (size_t l = 0; l < texts.size(); ++l) {
            EXPECT_FALSE(texts[l].empty()) << key << " in " << table.languages[l];
            EXPECT_NE(texts[l], key) << key << " in " << table.languages[l];
        }
    }
}

TEST(GameTextsTable, EveryNumberACallerGivesShowsInEveryLanguageAndNoPlaceholderWaitsInVain) {
    const Table table = ReadTable();
    std::map<std::string, std::string> needs = kFilled;
    std::set<std::string> mayHold;
    for (const Described& d : kDescriptions) {
        mayHold.insert(d.key);
        needs[d.key] = std::string(d.a ? "{a}" : "") + (d.b ? "{b}" : "") + (d.c ? "{c}" : "");
    }
    // The whale and the passive items get three zeros from the same caller.
    for (const auto& [key, texts] : table.rows)
        if (key.rfind("tr_whale", 0) == 0 || key.rfind("tr_tri", 0) == 0) mayHold.insert(key);
    for (const auto& [key, placeholders] : needs) {
        ASSERT_TRUE(table.rows.count(key)) << key;
        const std::vector<std::string>& texts = table.rows.at(key);
        for (size_t p = 0; p < placeholders.size(); p += 3)
            for (size_t l = 0; l < texts.size(); ++l)
                EXPECT_NE(texts[l].find(placeholders.substr(p, 3)), std::string::npos)
                    << key << " in " << table.languages[l] << " lacks " << placeholders.substr(p, 3);
    }
    for (const auto& [key, texts] : table.rows) {
        if (needs.count(key) || mayHold.count(key)) continue;
        for (size_t l = 0; l < texts.size(); ++l)
            for (const char* p : {"{a}", "{b}", "{c}"})
                EXPECT_EQ(texts[l].find(p), std::string::npos)
                    << key << " in " << table.languages[l] << " holds " << p << " that no caller fills";
    }
}

// The words of a text that are written in Latin letters, lower-cased; markup and placeholders left
// out, a hyphen inside a word kept out of it ("Anti-aliasing" reads "antialiasing").
std::vector<std::string> LatinWords(const std::string& text) {
    static const std::regex markup("\\[[^\\]\\[]*\\]|\\{[a-z]+\\}");
    const std::string plain = std::regex_replace(text, markup, " ");
    const auto latin = [](uint32_t c) {
        return (c < 0x80 && std::isalpha(static_cast<int>(c))) ||
               (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
    };
    std::vector<std::string> words;
    std::string word;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(plain.c_str());
    while (*p) {
        const unsigned char* start = p;
        const uint32_t c = Input_DecodeUtf8(p);
        if (latin(c)) {
            for (const unsigned char* q = start; q < p; ++q)
                word += static_cast<char>(c < 0x80 ? std::tolower(*q) : *q);
            continue;
        }
        const unsigned char* next = p;
        if (c == '-' && !word.empty() && *next && latin(Input_DecodeUtf8(next))) continue;
        if (!word.empty()) words.push_back(word);
        word.clear();
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// A translation keeps an English word only where its language writes that word the same way: each
// language's list of such words, as they stand in its texts. The rows every language shares (names
// of languages, screen sizes, the title) and the credits' names of fonts and libraries are left out.
TEST(GameTextsTable, NoTranslationLeavesAnEnglishWordItsLanguageDoesNotUse) {
    const std::map<std::string, std::set<std::string>> shared = {
        {"french",
         {"boss",       "bowling",   "bus",      "cassette", "cassettes", "club",   "codex",    "compression",
          "copies",     "crescendo", "deck",     "disco",    "double",    "dvd",    "dynamite", "fruit",
          "fruits",     "golf",      "horizon",  "jupiter",  "logo",      "melon",  "melons",   "menu",
          "mode",       "page",      "place",    "plus",     "point",     "points", "rare",     "rugby",
          "score",      "sport",     "surprise", "tennis",   "total",     "train",  "trains",   "usb",
          "vibrations", "vision",    "yoga"}},
        {"schinese", {"dvd", "esc"}},
        {"russian", {"dvd", "esc"}},
        {"brazilian", {"arena", "arenas", "as",     "backup", "crescendo", "cursor",   "deck",
                       "disco", "do",     "dvd",    "esc",    "item",      "logo",     "menu",
                       "mouse", "no",     "remove", "total",  "tutorial",  "vertical", "visual"}},
        {"spanish",
         {"arena", "arenas", "club", "crescendo", "cursor", "disco",    "dvd", "esc",      "golf",   "logo",
          "metro", "no",     "red",  "rugby",     "total",  "tutorial", "usb", "vertical", "visual", "yoga"}},
        {"italian",
         {"arena", "backup", "boss",   "bowling", "club",   "codex", "crescendo", "disco",     "disk",  "dvd",
          "esc",   "finale", "floppy", "golf",    "in",     "logo",  "menu",      "meteorite", "mouse", "no",
          "antialiasing",
          "per",   "round",  "rugby",  "sport",   "tennis", "tram",  "tutorial",  "usb",       "yoga"}},
        {"japanese", {"dvd", "esc", "usb"}},
    };
    const Table table = ReadTable();
    ASSERT_EQ(table.languages.size(), 8u);
    for (const auto& [key, texts] : table.rows) {
        if (key == "tr_credits" ||
            std::all_of(texts.begin(), texts.end(), [&](const std::string& t) { return t == texts[0]; }))
            continue;
        const std::vector<std::string> englishWords = LatinWords(texts[0]);
        const std::set<std::string> english(englishWords.begin(), englishWords.end());
        for (size_t l = 1; l < texts.size(); ++l) {
            const std::set<std::string>& own = shared.at(table.languages[l]);
            for (const std::string& word : LatinWords(texts[l]))
                EXPECT_TRUE(word.size() < 2 || !english.count(word) || own.count(word))
                    << key << " in " << table.languages[l] << " keeps the English \"" << word
                    << "\": " << texts[l];
        }
    }
}

// In every language each piece, item and passive item has a name of its own (the whale's and the
// ban's texts for each run name one thing each), and no name is the language's word for a piece or
// the save slots' word.
TEST(GameTextsTable, EveryThingHasANameOfItsOwnInEveryLanguage) {
    const std::map<std::string, std::string> pieceWord = {
        {"english", "piece"},  {"french", "pièce"},  {"schinese", "物件"}, {"russian", "фигура"},
        {"brazilian", "peça"}, {"spanish", "pieza"}, {"italian", "pezzo"}, {"japanese", "ピース"}};
    static const std::regex named("^\\[B\\](.*?)\\[NB\\]");
    static const std::regex sameThing("^(tr_whale|tr_tri38)_?[0-9]*$");
    const Table table = ReadTable();
    ASSERT_EQ(table.languages.size(), 8u);
    for (size_t l = 0; l < table.languages.size(); ++l) {
        // The first save slot's label less its number.
        std::string slot = table.rows.at("tr_save_0")[l];
        while (!slot.empty() && (slot.back() == '1' || slot.back() == ' ')) slot.pop_back();
        for (char& c : slot) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::map<std::string, std::string> owner;  // lower-cased name -> the thing's key
        for (const auto& [key, texts] : table.rows) {
            std::smatch m;
            if (!std::regex_search(texts[l], m, named)) continue;
            std::string name = m[1];
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::smatch same;
            const std::string thing = std::regex_match(key, same, sameThing) ? same[1].str() : key;
            EXPECT_NE(name, pieceWord.at(table.languages[l]))
                << key << " in " << table.languages[l] << " is named like every piece";
            EXPECT_NE(name, slot) << key << " in " << table.languages[l] << " is named like the save slots";
            const auto [it, fresh] = owner.emplace(name, thing);
            EXPECT_TRUE(fresh || it->second == thing)
                << table.languages[l] << " names " << it->second << " and " << key << " alike: " << m[1];
        }
    }
}

// Texts as their readers write them, spelled out in their language: what a challenge puts in the
// arena, what a button opens, adjectives in the gender of the noun beside them, a pronoun with its
// noun, one word for one thing across the codex, counters that agree with every piece's gender, and
// each language's own idiom.
TEST(GameTextsTable, EachTextReadsAsItsLanguagesReadersWriteIt) {
    const struct {
        const char* key;
        const char* language;
        const char* text;
    } cases[] = {
        // The third challenge starts with a banknote in the arena beside the piggy bank and the coins.
        {"tr_hintchal3", "english",
         "Level 4. Start 10\u00A0gold in debt with a deck of one coin; a banknote, a piggy bank and coins "
         "wait "
         "in the arena."},
        {"tr_hintchal3", "french",
         "Niveau 4. Départ avec 10\u00A0or de dette et un deck d'une pièce d'or\u00A0; un billet, une "
         "tirelire et des pièces d'or attendent dans l'arène."},
        {"tr_hintchal3", "schinese",
         "难度 4。{n}开局负债{n}10 金币，{n}牌组只有{n}一枚硬币；{n}场上已有{n}一张钞票、{n}一个存钱罐"
         "{n}和几枚硬币。"},
        {"tr_hintchal3", "russian",
         "Уровень 4. Старт с\u00A0долгом 10\u00A0золота и\u00A0колодой из одной "
         "монеты; на арене ждут купюра, копилка и\u00A0монеты."},
        {"tr_hintchal3", "brazilian",
         "Nível 4. Comece devendo 10\u00A0de\u00A0ouro, com um deck de uma moeda; uma nota, um cofrinho e "
         "moedas "
         "esperam na arena."},
        {"tr_hintchal3", "spanish",
         "Nivel 4. Empiezas debiendo 10\u00A0de\u00A0oro, con un mazo de una moneda; un billete, una hucha y "
         "monedas "
         "esperan en la arena."},
        {"tr_hintchal3", "italian",
         "Livello 4. Si parte con 10\u00A0oro di debito e un mazzo di una moneta; una banconota, un "
         "salvadanaio "
         "e monete aspettano nell'arena."},
        {"tr_hintchal3", "japanese",
         "レベル4。{n}10ゴールドの{n}借金で始まる。{n}デッキは{n}コイン1枚。"
         "{n}アリーナには{n}お札・貯金箱・{n}コインがある。"},
        // The home menu's button opens the game's page in the store.
        {"tr_b_purchase", "english", "Store page"},
        {"tr_b_purchase", "french", "Page du magasin"},
        {"tr_b_purchase", "schinese", "商店页面"},
        {"tr_b_purchase", "russian", "Страница магазина"},
        {"tr_b_purchase", "brazilian", "Página da loja"},
        {"tr_b_purchase", "spanish", "Página de la tienda"},
        {"tr_b_purchase", "italian", "Pagina del negozio"},
        {"tr_b_purchase", "japanese", "ストアページ"},
        // The text sizes beside "Taille du texte" and "Dimensione del testo".
        {"tr_b_smallfont", "french", "Petite"},
        {"tr_b_mediumfont", "french", "Moyenne"},
        {"tr_b_bigfont", "french", "Grande"},
        {"tr_b_smallfont", "italian", "Piccola"},
        {"tr_b_mediumfont", "italian", "Media"},
        {"tr_b_bigfont", "italian", "Grande"},
        {"tr_b_resetdata", "french", "Effacer la sauvegarde"},
        {"tr_b_windowed", "spanish", "En ventana"},
        // The ban's text names the item it speaks of.
        {"tr_tri38_1", "french",
         "[B]Interdiction[NB]{n}Tant que cet objet est dans l'arène, la boutique ne propose plus les "
         "familles «\u00A0fruits et animaux\u00A0» ni leurs objets passifs."},
        {"tr_tri38_2", "french",
         "[B]Interdiction[NB]{n}Tant que cet objet est dans l'arène, la boutique ne propose plus les "
         "familles «\u00A0corps célestes et supports de stockage\u00A0» ni leurs objets passifs."},
        {"tr_tri38_3", "french",
         "[B]Interdiction[NB]{n}Tant que cet objet est dans l'arène, la boutique ne propose plus les "
         "familles «\u00A0balles de sport et véhicules\u00A0» ni leurs objets passifs."},
        {"tr_tri38_4", "french",
         "[B]Interdiction[NB]{n}Tant que cet objet est dans l'arène, la boutique ne propose plus les "
         "familles «\u00A0boules disco et lettres\u00A0» ni leurs objets passifs."},
        // The codex's counters under a piece, a passive item or a medal: nouns, so no participle takes
        // one piece's gender.
        {"tr_nbobjcreated", "french", "Apparitions\u00A0:\u00A0{a}"},
        {"tr_nbobjcreated", "brazilian", "Aparições:\u00A0{a}"},
        {"tr_nbobjcreated", "spanish", "Apariciones:\u00A0{a}"},
        {"tr_nbobjcreated", "italian", "Apparizioni:\u00A0{a}"},
        {"tr_nbobjlava", "french", "Pertes sur la ligne rouge\u00A0:\u00A0{a}"},
        {"tr_nbobjlava", "schinese", "因红线损失：{a}"},
        {"tr_nbobjlava", "brazilian", "Perdas na linha vermelha:\u00A0{a}"},
        {"tr_nbobjlava", "spanish", "Pérdidas en la línea roja:\u00A0{a}"},
        {"tr_nbobjlava", "italian", "Perdite sulla linea rossa:\u00A0{a}"},
        // The codex tab names the penalties and the items as their families' headings do.
        {"tr_codex_page7", "french", "Malus{n}et objets"},
        {"tr_malus2", "french", "Malus"},
        {"tr_codex_page7", "russian", "Штрафы{n}и\u00A0предметы"},
        {"tr_other2", "russian", "Предметы"},
        {"tr_codex_page7", "spanish", "Penalizaciones{n}y objetos"},
        {"tr_malus2", "spanish", "Penalizaciones"},
        {"tr_codex_page7", "italian", "Malus{n}e oggetti"},
        {"tr_malus2", "italian", "Malus"},
        {"tr_codex_page2", "italian", "Palle sportive{n}e disco"},
        // Each animal eats one kind of fruit, not one fruit.
        {"tr_animals", "french",
         "Deux animaux identiques en donnent un plus gros\u00A0; chacun mange une sorte de fruit."},
        // Two pieces that merge are the same piece: "identiques", not "égaux" (equal in value).
        {"tr_fruits", "french",
         "Deux fruits identiques fusionnent en un plus gros\u00A0; les animaux les mangent."},
        {"tr_tutostep1", "french", "Faites se toucher deux pièces identiques pour les fusionner."},
        // Beside "Скорость курсора" the speeds are adjectives in its gender; a medal (медаль) is
        // feminine.
        {"tr_b_cspeedfast", "russian", "Быстрая"},
        {"tr_b_cspeedmedium", "russian", "Средняя"},
        {"tr_b_cspeedslow", "russian", "Медленная"},
        {"tr_medallocked", "russian", "Закрыта"},
        {"tr_medalunlocked", "russian", "Открыта"},
        {"tr_hintchal2", "russian", "Уровень 0. С\u00A0самого начала на арене тридцать три пассивных предмета."},
        // Passive items change the arena's rules, not the arena; the codex tab names both families.
        {"tr_passive", "french", "Achetés en boutique de passifs, ils changent les règles."},
        {"tr_codex_page2", "french", "Balles de sport{n}et boules disco"},
        // A range is never cut in two; the wheel's objective is "not reached", as the other texts say.
        {"tr_chrismasball", "brazilian", "[B]Bola de Natal[NB]{n}Ao chegar: +2\u00A0a\u00A010\u00A0pontos"},
        {"tr_wheel", "brazilian",
         "[B]Roda[NB]{n}A penalidade por um objetivo não alcançado. Uma roda de bicicleta a absorve."},
        {"tr_whitediscoball", "italian",
         "[B]Palla da discoteca bianca[NB]{n}Si fonde con qualsiasi palla da discoteca nel colore più alto: "
         "+{a}\u00A0punto più i punti dell'altra"},
        {"tr_ui_aa", "italian", "Antialiasing"},
        // The fourth boss drops the pieces by itself, in a quick run of drops.
        {"tr_ui_boss4", "schinese", "连发"},
        {"tr_ui_bossdesc6", "schinese", "风、雨和连发。"},
        {"tr_hint_dailymap7", "schinese", "{n}本规则专用。"},
        // The arena's pieces are an item of the list, as the deck's are, not a sentence run into it;
        // を stays with the phrase it ends.
        {"tr_hintchal4", "japanese",
         "レベル6。{n}アリーナ：{n}3個の{n}ブラックホール{n}デッキ：{n}レンガ、{n}パッシブ2個、{n}ブラックホール"},
        {"tr_medalluck", "japanese", "幸運の{n}メダル（ときどき{n}ショップにある）を{n}アリーナに{n}落とす。"},
        {"tr_animals", "brazilian",
         "Dois animais iguais se fundem num maior; cada um come um tipo de fruta."},
        {"tr_tri3", "french",
         "[B]Copie de secours[NB]{n}Chaque avancée d'un support de stockage fait aussi tomber une "
         "disquette."},
        {"tr_medalreality", "schinese", "合成出U盘。"},
        {"tr_redwheel", "schinese", "[B]红轮子[NB]{n}惩罚：离开商店时若牌组为空，它会被放入牌组。"},
        {"tr_tutostep1", "russian", "Сведите две одинаковые фигуры, чтобы они слились."},
        {"tr_ui_editdeck_max4", "russian", "Всего до четырёх обычных фигур"},
        {"tr_ui_editdeck_max1", "russian", "Всего не больше одной редкой фигуры"},
        {"tr_ui_editdeck_max4", "spanish", "Hasta cuatro piezas comunes en total"},
        {"tr_ui_editdeck_max1", "spanish", "Hasta una pieza rara en total"},
        {"tr_ui_editdeck_max4", "brazilian", "Até quatro peças comuns no total"},
        {"tr_ui_editdeck_max1", "brazilian", "Até uma peça rara no total"},
        // Daily rule 16 deals the rare pool as the common one: the shop offers rare pieces.
        {"tr_hintdaily16", "russian", "вместо обычных фигур магазин предлагает редкие."},
        {"tr_hintdaily16", "english", "the shop offers rare pieces in place of common ones."},
        {"tr_hintdaily16", "french", "la boutique propose des pièces rares à la place des communes."},
        {"tr_hintdaily16", "schinese", "商店里{n}稀有物件取代{n}普通物件。"},
        {"tr_hintdaily16", "brazilian", "a loja oferece peças raras no lugar das comuns."},
        {"tr_hintdaily16", "spanish", "la tienda ofrece piezas raras en lugar de las comunes."},
        {"tr_hintdaily16", "italian", "il negozio offre pezzi rari al posto di quelli comuni."},
        {"tr_hintdaily16", "japanese", "ショップに{n}コモンの代わりに{n}レアが並ぶ。"},
        {"tr_tri39", "brazilian",
         "[B]Alvenaria[NB]{n}Nada destrói tijolos: nem bombas, nem dinamite, nem buracos negros, nem "
         "bolas de boliche, nem carros, nem pendrives, nem apagadores."},
        {"tr_asteroids", "brazilian",
         "[B]Meteorito[NB]{n}Cai com uma lua. Não se funde; uma Terra elimina todos."},
        {"tr_tri31", "italian",
         "[B]Trottola[NB]{n}Le lettere girano 1,5\u00A0volte più velocemente; le loro fusioni valgono il "
         "doppio."},
        {"tr_hintscore", "japanese", "ランのスコア。{n}デッキが尽きる前に{n}各ラウンドの目標へ。"},
    };
    const Table table = ReadTable();
    ASSERT_EQ(table.languages.size(), 8u);
    for (const auto& c : cases) {
        const size_t l =
            std::find(table.languages.begin(), table.languages.end(), c.language) - table.languages.begin();
        ASSERT_LT(l, table.languages.size()) << c.language;
        ASSERT_TRUE(table.rows.count(c.key)) << c.key;
        EXPECT_EQ(table.rows.at(c.key)[l], c.text) << c.key << " in " << c.language;
    }
    // The daily card's arena line ends its sentence in every language.
    for (int map = 1; map <= 9; ++map) {
        const std::vector<std::string>& texts = table.rows.at("tr_hint_dailymap" + std::to_string(map));
        for (size_t l = 0; l < texts.size(); ++l) {
            const std::string stop = table.languages[l] == "schinese" || table.languages[l] == "japanese" ? "。" : ".";
            EXPECT_TRUE(texts[l].size() >= stop.size() && texts[l].compare(texts[l].size() - stop.size(), stop.size(), stop) == 0)
                << "tr_hint_dailymap" << map << " in " << table.languages[l] << ": " << texts[l];
        }
    }
    // In every language the codex's last tab says the words of the two families' headings.
    const auto tail = [](const std::string& word) {  // the word past its first letter, so either case
        size_t first = 1;
        while (first < word.size() && (static_cast<unsigned char>(word[first]) & 0xC0) == 0x80) ++first;
        return word.substr(first);
    };
    for (size_t l = 0; l < table.languages.size(); ++l) {
        const std::string& tab = table.rows.at("tr_codex_page7")[l];
        for (const char* heading : {"tr_malus2", "tr_other2"})
            EXPECT_NE(tab.find(tail(table.rows.at(heading)[l])), std::string::npos)
                << "the codex tab " << tab << " in " << table.languages[l] << " does not say "
                << table.rows.at(heading)[l];
    }
}

// A settings value label that two buttons share must suit both settings' nouns: French, Russian,
// Portuguese, Spanish and Italian inflect "on", "off" or "low" after the noun beside it. Each button
// of the settings rooms is paired with the label object of its name (B_Perf with UI_Perf), and two
// buttons may share a value key only where their labels open with the same noun in every language.
TEST(GameTextsTable, AValueTwoSettingsShareSuitsBothOfTheirNouns) {
    static const std::regex function(
        "\\n[A-Za-z][^\\n]*\\b(zvl_Object_B_([A-Za-z0-9]+)_[A-Za-z0-9_]+|\\w+)\\(");
    static const std::regex descSet("g_VAR_desc\\][^;]*;");
    static const std::regex keyLiteral("\"(tr_[A-Za-z0-9_-]*)\"_k");
    static const std::regex labelMacro("ZV_SETTINGS_LABEL\\(UI_([A-Za-z0-9]+), \"(tr_[A-Za-z0-9_-]*)\"(?:_k)?\\)");
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::map<std::string, std::set<std::string>> buttonsOf;  // value key -> buttons that show it
    std::map<std::string, std::string> labelOf;              // lower-cased setting name -> label key
    for (const auto& entry :
         std::filesystem::directory_iterator(ContentGame_Folder("../game/settings"))) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string text = "\n" + ReadFileText(entry.path().string());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), labelMacro);
             it != std::sregex_iterator(); ++it)
            labelOf[lower((*it)[1])] = (*it)[2];
        // Each function's body runs to the next function: a button's own handlers name it.
        std::vector<std::pair<size_t, std::string>> owners;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), function); it != std::sregex_iterator();
             ++it)
            owners.emplace_back(it->position(), (*it)[2].matched ? (*it)[2].str() : "");
        for (size_t f = 0; f < owners.size(); ++f) {
            if (owners[f].second.empty()) continue;
            const size_t end = f + 1 < owners.size() ? owners[f + 1].first : text.size();
            const std::string body = text.substr(owners[f].first, end - owners[f].first);
            for (auto set = std::sregex_iterator(body.begin(), body.end(), descSet);
                 set != std::sregex_iterator(); ++set) {
                const std::string statement = set->str();
                for (auto key = std::sregex_iterator(statement.begin(), statement.end(), keyLiteral);
                     key != std::sregex_iterator(); ++key)
                    buttonsOf[(*key)[1]].insert(owners[f].second);
            }
        }
    }
    ASSERT_TRUE(buttonsOf.count("tr_vsynctrue")) << "the vertical sync button's labels were not found";
    const Table table = ReadTable();
    const auto firstWord = [](const std::string& text) { return text.substr(0, text.find(' ')); };
    for (const auto& [key, buttons] : buttonsOf) {
        if (buttons.size() < 2) continue;
        std::vector<std::string> labels;
        for (const std::string& button : buttons) {
            const auto label = labelOf.find(lower(button));
            ASSERT_NE(label, labelOf.end()) << "B_" << button << " shows " << key << " beside no label";
            ASSERT_TRUE(table.rows.count(label->second)) << label->second;
            labels.push_back(label->second);
        }
        for (const char* language : {"french", "russian", "brazilian", "spanish", "italian"}) {
            const size_t l =
                std::find(table.languages.begin(), table.languages.end(), language) - table.languages.begin();
            ASSERT_LT(l, table.languages.size()) << language;
            for (const std::string& label : labels)
                EXPECT_EQ(firstWord(table.rows.at(label)[l]), firstWord(table.rows.at(labels[0])[l]))
                    << key << " stands beside " << labels[0] << " and " << label << " in " << language;
        }
    }
}

// ---- the screens -------------------------------------------------------------------------------------

// A text as the player reads it: the markup tags taken out.
std::string Plain(const std::string& text) {
    static const std::regex tag("\\[[^\\]\\[]*\\]");
    return std::regex_replace(text, tag, "");
}

class GameTexts : public GameTest {
  protected:
    void TearDown() override {
        h.reset();
        clock.reset();
    }
    // The game started, the language English, the mouse the pointer.
    void Begin() {
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame()));
        h->RunFrames(1);
        manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
        Global("locale", 0);
        Global("controlleractive", false);
        Global("visibilily_ui", true);
        Global("visibility_tips", true);
        GameSteps_SetGlobalStruct("DataAllTime", {{"Reroll", 0}});
        GameSteps_SetGlobal("fpsnum", 60);
    }
    // A new run at level 0 in the arena, the tutorial medal held and one medal won in it, so that no
    // medal falls into the tests' arena.
    void BeginRun() {
        ASSERT_NO_FATAL_FAILURE(Begin());
        GameSteps_SetGlobal("difficulty", 0);
        GameSteps_SetGlobalObjects("UnlockListMedals", {game::TutoMedal});
        ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {1})) << Console();
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {game::TutoMedal});
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 10)) << Console();
        Global("controlleractive", false);
        GameSteps_SetGlobal("Lives", 3);
        h->RunFrames(1);
    }
    void Goto(int32_t room) {
        GameSteps_GotoRoom(room);
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == room; }, 10)) << room << Console();
        Global("controlleractive", false);
        h->RunFrames(1);
    }
    void Global(const char* name, const Value& value) { ASSERT_TRUE(h->SetGlobal(name, *value.raw())); }
    Value Run(const char* name, std::vector<Value> args = {}) {
        std::vector<RValue> raw;
        for (const Value& a : args) raw.push_back(*a.raw());
        RValue out;
        EXPECT_TRUE(h->RunScript(name, nullptr, raw, &out)) << name << "\n" << Console();
        return Value::Adopt(out);
    }
    // The texts of the elements the text library drew in the last frame.
    std::vector<std::string> Drawn() {
        Value state, frames;
        {
            zv::Script scope("test", manager, manager);
            state = zv::Call(zvl_Script___vevizuri_get_cache_state);
            frames = zv::Call(zvl_Script___vevizuri_get_state);
        }
        const double last = Run("variable_struct_get", {frames, "__frames"}).Real();
        const Value dict = Run("variable_struct_get", {state, "__ecache_dict"});
        const Value names = Run("variable_struct_get_names", {dict});
        const int n = static_cast<int>(Run("array_length", {names}).Real());
        std::vector<std::string> drawn;
        for (int i = 0; i < n; ++i) {
            const Value weak = Run("variable_struct_get", {dict, names[i]});
            if (!static_cast<bool>(Run("weak_ref_alive", {weak}))) continue;
            const Value element = Run("variable_struct_get", {weak, "ref"});
            if (Run("variable_struct_get", {element, "__last_drawn"}).Real() != last) continue;
            drawn.push_back(Run("variable_struct_get", {element, "__text"}).Text());
        }
        return drawn;
    }
    // Whether the last frame drew a text that reads exactly so; the texts drawn, for the message.
    bool Reads(const std::string& expected, std::string* shown) {
        shown->clear();
        bool found = false;
        for (const std::string& text : Drawn()) {
            found |= Plain(text) == expected;
            *shown += "\n  <<" + Plain(text) + ">>";
        }
        return found;
    }
    std::pair<int, int> Where(CInstance* instance) {
        return {static_cast<int>(h->InstanceReal(instance, "x")),
                static_cast<int>(h->InstanceReal(instance, "y"))};
    }
    // The mouse onto the first instance of the object, coming from beside it (which takes the pointer
    // from a menu room's gamepad cursor); where the instance stands.
    std::pair<int, int> PointAt(const char* object) {
        CInstance* instance = h->FirstInstance(object);
        EXPECT_NE(instance, nullptr) << object;
        if (!instance) return {0, 0};
        const auto [x, y] = Where(instance);
        h->MouseMove(x - 40, y);
        h->RunFrames(1);
        h->MouseMove(x, y);
        h->RunFrames(1);
        return {x, y};
    }

    // In the settings room: the setting's button clicked, as a player does, until the setting reads
    // the value (at most once a choice it offers).
    void ChooseSetting(const char* button, const char* setting, int value, int choices) {
        ASSERT_NO_FATAL_FAILURE(Goto(game::Settings));
        for (int i = 0; i < choices && h->GlobalReal(setting) != value; ++i) {
            const auto [x, y] = PointAt(button);
            h->Click(x, y);
            h->RunFrames(2);
        }
        ASSERT_EQ(h->GlobalReal(setting), value);
    }

    std::unique_ptr<GameSteps_FixedClock> clock;
};

TEST_F(GameTexts, TheRecapNamesEachNumberItShowsAndSetsTheRecordApart) {
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    Global("victory", false);
    GameSteps_SetGlobal("scoreobjectiveid", 5);
    GameSteps_SetGlobal("Score", 1234);
    GameSteps_SetGlobal("DataGoldSpentGame", 7);
    GameSteps_SetGlobalStruct(
        "Datas",
        {{"MaxNbObjects", 29}, {"NbPlayed", 11}, {"NbCreated", 13}, {"NbDestroy", 17}, {"NbMalus", 2}});
    GameSteps_SetGlobalStruct("DatasRecord", {{"MaxRound", 8},
                                              {"MaxScore", 1000},
                                              {"GoldSpent", 40},
                                              {"MaxNbObjects", 30},
                                              {"NbPlayed", 20},
                                              {"NbCreated", 20},
                                              {"NbDestroy", 20},
                                              {"NbMalus", 5}});
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    std::string shown;
    EXPECT_TRUE(
        Reads("Game over\n"
              "Round reached: 5\n"
              "Score: 1234 ★\n"
              "Gold spent: 7\n"
              "Peak pieces: 29\n"
              "\n"
              "Pieces dropped: 11\n"
              "Pieces created: 13\n"
              "Pieces destroyed: 17\n"
              "Penalty pieces: 2",
              &shown))
        << shown;
    // The boss round (a record here) by the boss round's own name after "round reached".
    GameSteps_SetGlobal("scoreobjectiveid", 13);
    const struct {
        int locale;
        const char* line;
    } bossLines[] = {
        {0, "Round reached: Boss round \xE2\x98\x85"},
        {1, "Manche atteinte\xC2\xA0: Manche de boss \xE2\x98\x85"},
        {3, "Достигнут раунд: Раунд с\u00A0боссом \xE2\x98\x85"},
        {5, "Ronda alcanzada: Ronda del jefe \xE2\x98\x85"},
    };
    for (const auto& boss : bossLines) {
        GameSteps_SetGlobal("locale", boss.locale);
        h->RunFrames(1);
        bool found = false;
        shown.clear();
        for (const std::string& text : Drawn()) {
            found |= Plain(text).find(boss.line) != std::string::npos;
            shown += "\n  <<" + Plain(text) + ">>";
        }
        EXPECT_TRUE(found) << boss.locale << shown;
    }
    GameSteps_SetGlobal("locale", 0);
}

// The lines of a text element as the text library breaks them, each as its glyphs: the model,
// found in the cache or built, is built again, so that the layout's grids hold this element's lines.
std::vector<std::string> LaidOutLines(const Value& element) {
    using namespace zv::textlib;
    Invoke(element, v_get_line_count);
    Invoke(element, v_refresh);
    const Value state = zv::Call(zvl_Script___vevizuri_get_generator_state);
    const Value lines = state[v___line_grid], words = state[v___word_grid], glyphs = state[v___glyph_grid];
    std::vector<std::string> out;
    for (int32_t l = 0; l < state[v___line_count].Int(); ++l) {
        std::string line;
        const int32_t firstWord = Pages_Cell(lines, l, LINE_WORD_START).Int();
        const int32_t lastWord = Pages_Cell(lines, l, LINE_WORD_END).Int();
        if (lastWord >= firstWord) {
            const int32_t first = Pages_Cell(words, firstWord, WORD_GLYPH_START).Int();
            const int32_t last = Pages_Cell(words, lastWord, WORD_GLYPH_END).Int();
            for (int32_t g = first; g <= last; ++g) {
                // The line break and the text's end are glyphs of their own, with no ink.
                const int32_t code = Pages_Cell(glyphs, g, GLYPH_UNICODE).Int();
                // An image drawn in the line (a key's picture) as the object replacement mark.
                if (code == -1) line += "\uFFFC";
                // A line break placed in the text ends its line as "\n".
                if (code == '\n') line += '\n';
                if (code < 32) continue;
                char utf8[8] = {}, *end = utf8;
                UTF8_PutChar(&end, static_cast<uint32_t>(code));
                line.append(utf8, end);
            }
        }
        out.push_back(line);
    }
    return out;
}

// A line's code points.
std::vector<uint32_t> CodesOf(const std::string& line) {
    std::vector<uint32_t> codes;
    for (const char* p = line.c_str(); *p;) codes.push_back(UTF8_GetChar(&p));
    return codes;
}

// The lines that hold a single glyph and nothing after it but closing marks ("る。", "标。"), or a
// Chinese or Japanese glyph alone ("具"): the line breaker keeps such a glyph with the one before it.
// A name of one glyph heading a text on a line of its own ("猫", then its description) is a word.
std::vector<std::string> LonelyGlyphLines(const std::vector<std::string>& lines) {
    static const std::set<uint32_t> kClosing = {0x3002, 0xFF0C, 0x3001, 0xFF1A, 0xFF1B, 0xFF01,
                                                0xFF1F, 0x201D, 0x300D, 0xFF09};  // 。，、：；！？”」）
    std::vector<std::string> lonely;
    for (const std::string& line : lines) {
        if (&line == &lines.front() && lines.size() > 1 && !line.empty() && line.back() == '\n' &&
            CodesOf(line).size() == 2)
            continue;
        std::vector<uint32_t> seen;
        for (const char* p = line.c_str(); *p;) {
            const uint32_t c = UTF8_GetChar(&p);
            if (!UTF8_IsWhitespaceCode(c) && c != 0x3000) seen.push_back(c);
        }
        const bool cjk = !seen.empty() && ((seen[0] >= 0x3041 && seen[0] <= 0x30FF) ||
                                           (seen[0] >= 0x4E00 && seen[0] <= 0x9FFF));
        if ((seen.size() >= 2 || cjk) && !kClosing.count(seen[0]) &&
            std::all_of(seen.begin() + 1, seen.end(), [](uint32_t c) { return kClosing.count(c) > 0; }))
            lonely.push_back(line);
    }
    return lonely;
}

// The check itself: the lines of one glyph and its mark, or of one glyph alone, are found, whether a
// line break or the wrap puts them there, and a last line of two glyphs and a mark passes.
TEST_F(GameTexts, ALineOfOneGlyphAndItsMarkIsFoundAndOneOfTwoIsNot) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    zv::Script scope("test", manager, manager);
    settings::BindDefaultFont(Value(7));
    const auto lines = [&](const char* text, double wrap) {
        const Value element = zv::Call(zvl_Script_vevizuri, Value(text), Value());
        if (wrap > 0) zv::textlib::Invoke(element, zv::textlib::v_wrap, wrap);
        return LaidOutLines(element);
    };
    // これから / る。
    const char* kParagraphs = "\xE3\x81\x93\xE3\x82\x8C\xE3\x81\x8B\xE3\x82\x89\n\xE3\x82\x8B\xE3\x80\x82";
    EXPECT_EQ(LonelyGlyphLines(lines(kParagraphs, 0)), std::vector<std::string>{"\xE3\x82\x8B\xE3\x80\x82"});
    // これから / る / これ
    EXPECT_EQ(LonelyGlyphLines(lines("\xE3\x81\x93\xE3\x82\x8C\xE3\x81\x8B\xE3\x82\x89\n\xE3\x82\x8B\n"
                                     "\xE3\x81\x93\xE3\x82\x8C",
                                     0)),
              std::vector<std::string>{"\xE3\x82\x8B\n"});
    // これから / れる。
    EXPECT_EQ(LonelyGlyphLines(lines("\xE3\x81\x93\xE3\x82\x8C\xE3\x81\x8B\xE3\x82\x89\n\xE3\x82\x8C"
                                     "\xE3\x82\x8B\xE3\x80\x82",
                                     0)),
              std::vector<std::string>{});
    // A word of its own after a space, wrapped under the first: これから る」。
    const std::vector<std::string> wrapped =
        lines("\xE3\x81\x93\xE3\x82\x8C\xE3\x81\x8B\xE3\x82\x89 \xE3\x82\x8B\xE3\x80\x8D\xE3\x80\x82", 130);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(LonelyGlyphLines(wrapped), std::vector<std::string>{wrapped[1]});
    settings::BindDefaultFont(Value(0));
}

// The medal explanation under the recap's medals, fitted to its 450-pixel box, ends no paragraph on
// a line of one glyph and its closing mark (the Chinese "具。" once). In Chinese and Japanese, each in
// the face the game draws it in.
TEST_F(GameTexts, TheMedalExplanationLeavesNoGlyphAloneWithItsMarkOnALine) {
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    const auto lines = [&](const std::string& text) {
        zv::Script scope("test", manager, manager);
        const Value element = zv::Call(zvl_Script_vevizuri, Value(text), Value());
        zv::textlib::Invoke(element, zv::textlib::v_fit_to_box, 450, 400);
        return LaidOutLines(element);
    };
    const struct {
        int locale;
        const char* secondParagraph;                               // how the text's second paragraph begins
    } languages[] = {{2, "\xE4\xBB\x8E\xE7\x8E\xB0\xE5\x9C\xA8"},  // 从现在
                     {7, "\xE3\x81\x93\xE3\x82\x8C\xE3\x81\x8B\xE3\x82\x89"}};  // これから
    for (const auto& language : languages) {
        GameSteps_SetGlobal("locale", language.locale);
        {
            zv::Script scope("test", manager, manager);
            settings::BindDefaultFont(Value(language.locale));
        }
        h->RunFrames(1);
        std::string text, shown;
        for (const std::string& drawn : Drawn()) {
            if (drawn.find(language.secondParagraph) != std::string::npos) text = drawn;
            shown += "\n  <<" + drawn + ">>";
        }
        ASSERT_FALSE(text.empty()) << language.locale << shown;
        const std::vector<std::string> laidOut = lines(text);
        EXPECT_GE(laidOut.size(), 3u) << text;
        EXPECT_EQ(LonelyGlyphLines(laidOut), std::vector<std::string>{}) << text;
    }
    zv::Script scope("test", manager, manager);
    settings::BindDefaultFont(Value(0));
    GameSteps_SetGlobal("locale", 0);
}

// The challenge cards' descriptions, wrapped at 350 pixels in the body font as the hovered card shows
// them, end on more than one glyph and its marks (the Chinese "影”。" once). The language chosen in
// the settings.
TEST_F(GameTexts, TheChallengeHintsLeaveNoGlyphAloneWithItsMarksOnALine) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    GameSteps_SetGlobalObjects("UnlockListMedals", {game::TutoMedal, game::CompletionMedal});
    GameSteps_SetGlobal("difficultyunlocked", 6);
    const auto lines = [&](const std::string& text) {
        zv::Script scope("test", manager, manager);
        const Value element = zv::Call(zvl_Script_vevizuri, Value(text), Value());
        zv::textlib::Invoke(element, zv::textlib::v_padding, 10, 5, 5, 5);
        zv::textlib::Invoke(element, zv::textlib::v_wrap, 350);
        return LaidOutLines(element);
    };
    for (int locale : {2, 7}) {
        ASSERT_NO_FATAL_FAILURE(ChooseSetting("B_Language", "locale", locale, 8));
        ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
        const auto [cx, cy] = PointAt("B_Challenges");
        h->Click(cx, cy);
        h->RunFrames(2);
        for (int card = 1; card <= 9; ++card) {
            PointAt(("B_Challenge_" + std::to_string(card)).c_str());
            std::string hint, shown;
            for (const std::string& drawn : Drawn()) {
                // The description, closed by the grey aside of its records.
                if (drawn.rfind("[NB]", 0) == 0 && drawn.find("[c_gray]") != std::string::npos) hint = drawn;
                shown += "\n  <<" + drawn + ">>";
            }
            ASSERT_FALSE(hint.empty()) << "card " << card << shown;
            EXPECT_EQ(LonelyGlyphLines(lines(hint)), std::vector<std::string>{})
                << "language " << locale << ", card " << card << ": " << hint;
        }
    }
}

// A line's code points with the spaces at its ends left out.
std::vector<uint32_t> Trimmed(const std::string& line) {
    std::vector<uint32_t> codes = CodesOf(line);
    const auto blank = [](uint32_t c) { return UTF8_IsWhitespaceCode(c) || c == 0x3000; };
    while (!codes.empty() && blank(codes.back())) codes.pop_back();
    codes.erase(codes.begin(), std::find_if_not(codes.begin(), codes.end(), blank));
    return codes;
}

// Each pair of a line and the next that the test finds wrong, as "end of the line|start of the next";
// the test is told whether a line break placed in the text parts them.
template <class Parted>
std::vector<std::string> PartedPairs(const std::vector<std::string>& lines, Parted parted) {
    std::vector<std::string> found;
    for (size_t l = 0; l + 1 < lines.size(); ++l) {
        const std::vector<uint32_t> end = Trimmed(lines[l]), start = Trimmed(lines[l + 1]);
        const bool placed = !lines[l].empty() && lines[l].back() == '\n';
        if (!end.empty() && !start.empty() && parted(end, start, placed))
            found.push_back(lines[l] + "|" + lines[l + 1]);
    }
    return found;
}

// Where a Japanese line break parts a word: a katakana word cut in two by the wrap, a kanji word the
// game's texts use cut in two (終了, 目標, 目玉, 貯金箱), or a line the wrap opens on a kana ending or
// particle left behind by the word before it (落と / した, ピース / が). A line break placed in the
// text opens an item of its own, which may begin with a kana word (ねずみ).
std::vector<std::string> JapaneseWordSplits(const std::vector<std::string>& lines) {
    const auto katakana = [](uint32_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC; };
    const auto hiragana = [](uint32_t c) { return c >= 0x3041 && c <= 0x309F; };
    const auto letter = [&](uint32_t c) {
        return katakana(c) || hiragana(c) || (c >= 0x4E00 && c <= 0x9FFF);
    };
    static const std::set<std::pair<uint32_t, uint32_t>> kWords = {
        {0x7D42, 0x4E86}, {0x76EE, 0x6A19}, {0x76EE, 0x7389}, {0x8CAF, 0x91D1}, {0x91D1, 0x7BB1}};
    // A particle that ends a phrase (は, を, に, で, と, へ) may end a line before any word.
    static const std::set<uint32_t> kParticles = {0x306F, 0x3092, 0x306B, 0x3067, 0x3068, 0x3078};
    return PartedPairs(
        lines, [&](const std::vector<uint32_t>& end, const std::vector<uint32_t>& start, bool placed) {
            const uint32_t a = end.back(), b = start.front();
            return (katakana(a) && katakana(b) && !placed) || kWords.count({a, b}) ||
                   (letter(a) && !kParticles.count(a) && hiragana(b) && !placed);
        });
}

// Where any break, placed or not, parts one of the compound katakana words of the game's texts
// (ブラック / ホール, パッシブ / アイテム), or opens a line on を, which only ends a phrase.
std::vector<std::string> JapaneseCompoundsParted(const std::vector<std::string>& lines) {
    // The compound katakana words of the game's texts, which no break parts, placed or not.
    static const std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> kCompounds = [] {
        std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> words;
        for (const auto& [first, second] : std::vector<std::pair<const char*, const char*>>{
                 {"ブラック", "ホール"}, {"バスケット", "ボール"}, {"ビリヤード", "ボール"},
                 {"クリスマス", "ボール"}, {"スポーツ", "ボール"}, {"パッシブ", "アイテム"},
                 {"セーフティ", "ネット"}, {"ディスコ", "フィーバー"}, {"ボウリング", "ナイト"}})
            words.emplace_back(CodesOf(first), CodesOf(second));
        return words;
    }();
    constexpr uint32_t kWo = 0x3092;  // を, which only ends a phrase and never opens a line
    return PartedPairs(lines, [&](const std::vector<uint32_t>& end, const std::vector<uint32_t>& start, bool) {
        for (const auto& [first, second] : kCompounds)
            if (end.size() >= first.size() && start.size() >= second.size() &&
                std::equal(first.begin(), first.end(), end.end() - first.size()) &&
                std::equal(second.begin(), second.end(), start.begin()))
                return true;
        return start.front() == kWo;
    });
}

// Where the wrap parts one of the words the game's Chinese texts use often (物 / 件, 金 / 币, 竞 / 技场).
// A line break placed in the text is the text's own choice and is not checked.
std::vector<std::string> ChineseWordSplits(const std::vector<std::string>& lines) {
    static const std::vector<std::vector<uint32_t>> kWords = [] {
        std::vector<std::vector<uint32_t>> words;
        for (const char* word :
             {"物件", "金币", "硬币", "回合", "奖牌", "商店", "竞技场", "被动", "道具", "分数",
              "得分", "目标", "生命", "挑战", "难度", "教程", "图鉴", "按钮", "合成", "删除器",
              "水果", "动物", "鲸鱼", "牌组", "字母", "首领", "惩罚", "黑洞", "出现", "迪斯科球",
              "只有", "场上", "眼球", "不是", "移动", "三十三"})
            words.push_back(CodesOf(word));
        return words;
    }();
    return PartedPairs(
        lines, [](const std::vector<uint32_t>& end, const std::vector<uint32_t>& start, bool placed) {
            if (placed) return false;
            for (const std::vector<uint32_t>& word : kWords)
                for (size_t cut = 1; cut < word.size(); ++cut)
                    if (end.size() >= cut && start.size() >= word.size() - cut &&
                        std::equal(word.begin(), word.begin() + cut, end.end() - cut) &&
                        std::equal(word.begin() + cut, word.end(), start.begin()))
                        return true;
            return false;
        });
}

// Where a Chinese or Japanese mark stands apart from the glyph it belongs to: a line opening on a
// closing mark, a small kana or the long-vowel mark (」。ょー), a line of marks alone, or a line
// ending on an opening mark (（「“).
std::vector<std::string> MarksPartedFromTheirGlyphs(const std::vector<std::string>& lines) {
    static const std::set<uint32_t> kOpening = {0xFF08, 0x300C, 0x300E, 0x201C, 0x3010};  // （「『“【
    static const std::set<uint32_t> kClosing = {
        0x3002, 0xFF0C, 0x3001, 0xFF1A, 0xFF1B, 0xFF01, 0xFF1F, 0x201D, 0x300D, 0x300F, 0xFF09, 0x3011,
        0x30FB, 0x30FC, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E,
        0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE};
    const auto mark = [](uint32_t c) {
        return kOpening.count(c) > 0 || (c >= 0x3000 && c <= 0x3011) ||
               (c >= 0xFF01 && c <= 0xFF1F && !(c >= 0xFF10 && c <= 0xFF19));
    };
    std::vector<std::string> found =
        PartedPairs(lines, [&](const std::vector<uint32_t>& end, const std::vector<uint32_t>& start, bool) {
            return kOpening.count(end.back()) > 0 || kClosing.count(start.front()) > 0;
        });
    for (const std::string& line : lines) {
        const std::vector<uint32_t> codes = Trimmed(line);
        if (!codes.empty() && std::all_of(codes.begin(), codes.end(), mark)) found.push_back(line);
    }
    return found;
}

// Where a line break parts a key or a letter from its word: a key (a capital letter alone, Esc,
// Échap, or a key's picture) that the wrap puts at the opening of a line ("touche / D", "Lettre / S"),
// or a key's own word (key, 键, キー) opening the line after its key. A line break placed in the text
// opens an item of its own, and a sentence ended on the line before opens another: either may begin
// with a one-letter word ("A mouse eats it").
std::vector<std::string> KeysPartedFromTheirWords(const std::vector<std::string>& lines) {
    // A capital letter alone has no Latin letter after it (a to z, or an accented one: its first byte
    // is \xC3 or \xC5), nor a Chinese glyph of its word (U盘); a key's picture stands as the object
    // replacement mark.
    static const std::regex opensOnKey("^(\uFFFC|[A-Z](?![A-Za-z]|\xC3|\xC5|\u76D8)|Esc\\b|Échap\\b)");
    static const std::regex endsOnKey("(^|[^A-Za-z])(\uFFFC|[A-Z]|Esc|Échap)\\s*$");
    static const std::regex endsASentence("[.!?]\\s*$");
    static const std::regex opensOnItsWord("^(key\\b|键|キー)");
    std::vector<std::string> found;
    for (size_t l = 0; l + 1 < lines.size(); ++l) {
        std::string next = lines[l + 1];
        next.erase(0, next.find_first_not_of(' '));
        const bool placed = !lines[l].empty() && lines[l].back() == '\n';
        if ((!placed && !std::regex_search(lines[l], endsASentence) && std::regex_search(next, opensOnKey)) ||
            (std::regex_search(lines[l], endsOnKey) && std::regex_search(next, opensOnItsWord)))
            found.push_back(lines[l] + "|" + lines[l + 1]);
    }
    return found;
}

// Where the wrap leaves a number alone on its line, parted from the label before it ("最高点： /
// 1508"). A line break placed in the text may put a number on a line of its own.
std::vector<std::string> NumbersPartedFromTheirLabels(const std::vector<std::string>& lines) {
    static const std::regex number("^[0-9][0-9 \u00A0.,]*$");
    std::vector<std::string> found;
    for (size_t l = 0; l + 1 < lines.size(); ++l) {
        const bool placed = !lines[l].empty() && lines[l].back() == '\n';
        std::string next = lines[l + 1];
        while (!next.empty() && (next.back() == ' ' || next.back() == '\n')) next.pop_back();
        next.erase(0, next.find_first_not_of(' '));
        if (!placed && std::regex_match(next, number)) found.push_back(lines[l] + "|" + lines[l + 1]);
    }
    return found;
}

// Where the wrap ends a Russian line on a one-letter preposition or conjunction ("В / колоде"), which
// stays with the word after it.
std::vector<std::string> RussianShortWordsEndingLines(const std::vector<std::string>& lines) {
    static const std::regex endsOnOne("(^|[\\s(«])(в|к|с|о|у|и|а|В|К|С|О|У|И|А)\\s*$");
    std::vector<std::string> found;
    for (size_t l = 0; l + 1 < lines.size(); ++l) {
        const bool placed = !lines[l].empty() && lines[l].back() == '\n';
        if (!placed && std::regex_search(lines[l], endsOnOne)) found.push_back(lines[l] + "|" + lines[l + 1]);
    }
    return found;
}

// The checks on lines given by hand (a line ending in "\n" ends where the text places a break): a wrap
// inside a word or between a letter and its word is found, a break placed between two items of a
// description or a sentence ended before a one-letter word is not.
TEST(GameTextsLines, AWrapInsideAWordIsFoundAndABreakBetweenItemsIsNot) {
    using Finder = std::vector<std::string> (*)(const std::vector<std::string>&);
    const struct {
        Finder found;
        std::vector<std::string> lines;
        size_t faults;
    } cases[] = {
        {JapaneseWordSplits, {"ポイント\n", "ねずみが食べる"}, 0},
        {JapaneseWordSplits, {"ピース", "が落ちる"}, 1},
        {JapaneseWordSplits, {"ブラック\n", "ホールが"}, 0},
        {JapaneseCompoundsParted, {"ブラック\n", "ホールが"}, 1},
        {JapaneseCompoundsParted, {"ポイント\n", "メロンを食べる"}, 0},
        {JapaneseCompoundsParted, {"メダル（ショップにある）\n", "をアリーナに"}, 1},
        {NumbersPartedFromTheirLabels, {"最高点：", "1508"}, 1},
        {NumbersPartedFromTheirLabels, {"目玉\n", "15"}, 0},
        {RussianShortWordsEndingLines, {"Уровень 6. В", "колоде кирпич"}, 1},
        {RussianShortWordsEndingLines, {"Уровень 6. В\u00A0колоде", "кирпич"}, 0},
        {JapaneseWordSplits, {"ブラック", "ホールが"}, 1},
        {JapaneseWordSplits, {"ラウンド終\n", "了ごとに"}, 1},
        {ChineseWordSplits, {"放下一个物", "件。"}, 1},
        {ChineseWordSplits, {"通往竞", "技场"}, 1},
        {ChineseWordSplits, {"获得金币\n", "合成物件"}, 0},
        {ChineseWordSplits, {"通往竞技场", "的难度"}, 0},
        {KeysPartedFromTheirWords, {"Fusion → Lettre", "S : +5 points"}, 1},
        {KeysPartedFromTheirWords, {"Merge → Strawberry: +2 points\n", "A mouse eats it"}, 0},
        {KeysPartedFromTheirWords, {"The penalty for a missed objective.", "A bicycle wheel absorbs it."}, 0},
        {KeysPartedFromTheirWords, {"炸弹、", "U盘和删除器"}, 0},
        {KeysPartedFromTheirWords, {"appuyez sur la touche", "D)."}, 1},
        {LonelyGlyphLines, {"猫\n", "合成 → 狗："}, 0},
        {LonelyGlyphLines, {"合成\n", "猫\n", "吃草莓"}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found(c.lines).size(), c.faults) << c.lines[0] << "|" << c.lines[1];
}

// A text as the game lays it out, named by what shows it.
struct LaidOut {
    std::string name;
    std::vector<std::string> lines;
};

const int kShapeHeights[] = {1080, 1200, 1440};

class GameTextsAtEverySize : public GameTexts {
  protected:
    // Each language of the list at each text size and screen shape, chosen as a player chooses them
    // (the language and the size by their buttons in the settings; the shape takes hold as the next
    // room starts, the rooms taken in turn), then the check, given where it is.
    void ForEachLanguageSizeAndShape(const std::vector<int>& languages,
                                     const std::function<void(const std::string&)>& check) {
        ASSERT_NO_FATAL_FAILURE(Begin());
        for (int language : languages) {
            for (int size = 0; size < 3; ++size) {
                // The settings' buttons are clicked where the first shape shows them.
                GameSteps_SetGlobal("ratio", 0);
                ASSERT_NO_FATAL_FAILURE(ChooseSetting("B_Language", "locale", language, 8));
                ASSERT_NO_FATAL_FAILURE(ChooseSetting("B_FontSize", "fontsize", size, 3));
                for (int shape = 0; shape < 3; ++shape) {
                    GameSteps_SetGlobal("ratio", shape);
                    ASSERT_NO_FATAL_FAILURE(Goto(shape % 2 ? game::Home : game::Settings));
                    ASSERT_EQ(h->GlobalReal("correctheightUI"), (1080 - kShapeHeights[shape]) / 3.0);
                    check("language " + std::to_string(language) + ", text size " + std::to_string(size) +
                          ", shape " + std::to_string(shape));
                }
            }
        }
    }

    // Every text the game wraps or fits to a box: the tutorial's steps in their box, the HUD's help
    // panels, the challenges' hints, the pieces' tooltips, the passive shop's offers, the codex's
    // cards, the recap's medal word and the deck room's limits, each composed and laid out as the
    // game draws it.
    std::vector<LaidOut> WrappedTexts() {
        GameSteps_SetGlobal("NbPassiveEaten", 6);  // the whale's count, as a run has it
        zv::Script scope("test", manager, manager);
        const auto text = [](const std::string& key, const std::string& a = "") {
            return a.empty() ? zv::Call(zvl_Script_Text, Value(key)).Text()
                             : zv::Call(zvl_Script_Text, Value(key), Value(a)).Text();
        };
        const auto prompt = [&](const char* input) {
            return zv::Call(zvl_Script_ShowControllerInput, Value(h->GlobalReal("controllertype")),
                            Value(input), Value(true))
                .Text();
        };
        std::vector<LaidOut> out;
        // Wrapped at the width, or fitted to the width and the height of a box where one is given.
        const auto lay = [&](const std::string& name, const std::string& shown, double left, double pad,
                             double wrap, double boxHeight = 0) {
            const Value element = zv::Call(zvl_Script_vevizuri, Value(shown), Value());
            zv::textlib::Invoke(element, zv::textlib::v_padding, left, pad, pad, pad);
            if (boxHeight > 0)
                zv::textlib::Invoke(element, zv::textlib::v_fit_to_box, wrap, boxHeight);
            else if (wrap > 0)
                zv::textlib::Invoke(element, zv::textlib::v_wrap, wrap);
            out.push_back({name, LaidOutLines(element)});
        };
        for (int step = 0; step <= 13; ++step) {
            const std::string key = "tr_tutostep" + std::to_string(step);
            lay(key, (step == 0 ? prompt("face1") : "") + "[MidFont]" + text(key), 20, 20, 500);
        }
        lay("tr_hintcursor", text("tr_hintcursor") + prompt("righttrig"), 10, 5, 350);
        lay("tr_hintdeleters", text("tr_hintdeleters", prompt("face2")), 10, 5, 350);
        lay("tr_hinthealth", text("tr_hinthealth"), 10, 5, 350);
        lay("tr_hintscore", text("tr_hintscore"), 10, 5, 350);
        lay("tr_hintmoney",
            text("tr_hintmoney1") + "\n[c_gold]" + text("tr_hintmoney2", "3") + "\n[c_gold]" +
                text("tr_hintmoney3", "5") + " \n" + text("tr_hintmoney4") + " \n" + text("tr_hintmoney5"),
            10, 5, 0);
        // A card's records under its description, in the aside's style, as a player who has played
        // it reads them.
        const std::string aside = manager::AsideStyle().Text();
        const std::string records =
            "\n" + text("tr_highscorelvl") + "1508" + "\n" + text("tr_beatenlvl") + "3";
        for (int card = 1; card <= 9; ++card) {
            const std::string key = "tr_hintchal" + std::to_string(card);
            lay(key, "[NB]" + text(key) + "[NB]" + aside + records, 10, 5, 350);
        }
        for (int level = -1; level <= 6; ++level)
            lay("tr_hintchallengearena " + std::to_string(level),
                text("tr_hintchallengearena", std::to_string(level)), 10, 5, 350);
        lay("tr_hintchallengemedal", text("tr_hintchallengemedal"), 10, 5, 350);
        // The daily challenge: days 1 to 3 have maps 7 to 9 of their own, the others one of maps 1 to 6.
        for (int daily = 1; daily <= 20; ++daily)
            for (int map = daily <= 3 ? daily + 6 : 1; map <= (daily <= 3 ? daily + 6 : 6); ++map)
                lay("tr_hintdaily" + std::to_string(daily) + " tr_hint_dailymap" + std::to_string(map),
                    "[NB]" + text("tr_hintchaldaily") + text("tr_hintdaily" + std::to_string(daily)) +
                        text("tr_hintchaldaily2") + text("tr_hint_dailymap" + std::to_string(map)) +
                        "[NB]" + aside + records,
                    10, 5, 400);

        // The tooltips of the pieces (shop, inventory, codex, beside the dropper), 400 wide: each
        // piece's description with its numbers, the whale's by its effect, the passive items', the
        // medals' state over their condition, the codex's counters under them and the family line.
        const auto numbered = [](const std::string& key, int a, int b, int c) {
            return zv::Call(zvl_Script_Text, Value(key), Value(a), Value(b), Value(c)).Text();
        };
        for (const Described& d : kDescriptions) lay(d.key, numbered(d.key, d.a, d.b, d.c), 10, 5, 400);
        for (int effect = 0; effect <= 7; ++effect) {
            const std::string key = "tr_whale" + std::to_string(effect);
            lay(key, numbered(key, 0, 0, 0), 10, 5, 400);
        }
        // The passive items in the tooltips, and below each offer of the passive shop, 350 wide.
        std::vector<std::string> passives = {"tr_medalluck"};
        for (int n = 1; n <= 43; ++n) passives.push_back("tr_tri" + std::to_string(n));
        for (int family = 1; family <= 4; ++family) passives.push_back("tr_tri38_" + std::to_string(family));
        for (const std::string& key : passives) {
            lay(key, numbered(key, 0, 0, 0), 10, 5, 400);
            lay(key + " in the passive shop", text(key), 10, 5, 350);
        }
        for (const char* medal :
             {"tr_medaltuto", "tr_medalcapitalism", "tr_medalempty", "tr_medalcelebration", "tr_medalgift",
              "tr_medaldeath", "tr_medalclaustrophobia", "tr_medalinflation", "tr_medalstrike",
              "tr_medalreality", "tr_medalhealthy", "tr_medalcompletion", "tr_medalgaming",
              "tr_medalelephant"})
            for (const char* state : {"tr_medallocked", "tr_medalunlocked"})
                lay(std::string(medal) + " " + state, "[B]" + text(state) + "[NB]\n" + text(medal), 10, 5,
                    400);
        lay("the codex's counters",
            "\n" + aside + text("tr_nbobjcreated", "1234") + "\n" + text("tr_nbobjlava", "1234"), 10, 5, 400);
        std::vector<std::string> families(std::begin(kFamilyCards), std::end(kFamilyCards));
        families.push_back("tr_medalsfamily");
        for (const std::string& family : families)
            lay(family + " family line",
                "[B]" + text(family + "2") + text("tr_doubledot") + "[NB]" + text(family), 10, 5, 400);

        // The codex's header cards, fitted to their boxes, and the recap's word on its medals.
        const auto card = [](const std::string& key, bool oneLine) {
            return settings::CardText(Value(key + "2"), Value(key), oneLine).Text();
        };
        for (const char* family : kFamilyCards)
            lay(std::string(family) + " codex card",
                settings::CardLayoutText(Value(std::string(family) + "2"), Value(family), 20, 608, 250).Text(),
                20, 10, 608, 250);
        lay("tr_medalsfamily codex card", card("tr_medalsfamily", true), 30, 10, 1280, 200);
        lay("tr_passive codex card", card("tr_passive", true), 30, 10, 1280, 125);
        lay("tr_ui_recapobjects",
            "[fa_center]" + text("tr_ui_recapobjects1") + "\n" + text("tr_ui_recapobjects2"), 0, 0, 450, 400);
        // The deck room's limits above their shelf and the title.
        for (const char* limit : {"tr_ui_editdeck_max4", "tr_ui_editdeck_max1"})
            lay(limit, text(limit), 0, 0, 600);
        lay("tr_ui_titlegame", text("tr_ui_titlegame"), 0, 0, 575);
        return out;
    }

    // The check of one rule: the texts it finds wrong, none expected, in each language of the list at
    // each size and shape.
    void ExpectNone(const std::vector<int>& languages,
                    std::vector<std::string> (*found)(const std::vector<std::string>&)) {
        ForEachLanguageSizeAndShape(languages, [&](const std::string& where) {
            for (const LaidOut& text : WrappedTexts())
                EXPECT_EQ(found(text.lines), std::vector<std::string>{}) << where << ": " << text.name;
        });
    }
};

// The Japanese texts part no word across their lines.
TEST_F(GameTextsAtEverySize, TheJapaneseTextsPartNoWord) {
    ExpectNone({7}, JapaneseWordSplits);
}

// The Japanese texts part none of their compound katakana words, placed breaks included, and open no
// line on を.
TEST_F(GameTextsAtEverySize, TheJapaneseTextsPartNoCompoundWord) {
    ExpectNone({7}, JapaneseCompoundsParted);
}

// No number stands alone on the line after its label or the word before it (the Japanese best score's
// "1508" under its label once, "7 fois sur / 10.").
TEST_F(GameTextsAtEverySize, ANumberStaysOnTheLineOfItsLabel) {
    ExpectNone({0, 1, 2, 3, 4, 5, 6, 7}, NumbersPartedFromTheirLabels);
}

// The Chinese texts part none of their common words across their lines.
TEST_F(GameTextsAtEverySize, TheChineseTextsPartNoCommonWord) {
    ExpectNone({2}, ChineseWordSplits);
}

// No Chinese or Japanese line opens on a closing mark, holds marks alone or ends on an opening mark.
TEST_F(GameTextsAtEverySize, NoChineseOrJapaneseMarkStandsApartFromItsGlyph) {
    ExpectNone({2, 7}, MarksPartedFromTheirGlyphs);
}

// No Chinese or Japanese line holds one glyph alone or with its closing marks (the Chinese "键）。" once).
TEST_F(GameTextsAtEverySize, NoChineseOrJapaneseLineHoldsOneGlyphAndItsMarks) {
    ExpectNone({2, 7}, LonelyGlyphLines);
}

// No Russian line ends on a one-letter preposition or conjunction ("В / колоде" once): each is bound to
// the word after it.
TEST_F(GameTextsAtEverySize, NoRussianLineEndsOnAOneLetterWord) {
    ExpectNone({3}, RussianShortWordsEndingLines);
}

// A key (a letter, Esc, a key's picture) never opens a line apart from its word ("touche / D)." once).
TEST_F(GameTextsAtEverySize, AKeyStaysOnTheLineOfItsWord) {
    ExpectNone({0, 1, 2, 3, 4, 5, 6, 7}, KeysPartedFromTheirWords);
}

// A hovered challenge card and the daily card show their records right under their description, with
// no empty line before them, in grey: oblique in English, upright in Chinese and Japanese, whose kana
// and kanji are not set oblique.
TEST_F(GameTexts, TheCardsRecordsFollowTheirDescriptionUprightInChineseAndJapanese) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    GameSteps_SetGlobalObjects("UnlockListMedals", {double(game::CompletionMedal)});
    GameSteps_SetGlobal("difficultyunlocked", 6);
    {
        zv::Script scope("test", manager, manager);
        for (auto [member, value] : {std::pair{"highscore_chal1", 1508}, std::pair{"victory_chal1", 3},
                                     std::pair{"highscore_chal10", 1508}, std::pair{"victory_chal10", 3}})
            zv::Call(f_variable_struct_set, zv::global[g_VAR_DatasRecord], member, value);
    }
    ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
    {
        zv::Value zero(0.0);
        ASSERT_TRUE(h->RunScript("event_user", h->FirstInstance("B_Challenges"), {*zero.raw()}));
    }
    h->RunFrames(1);
    const struct {
        int locale;
        const char* best;  // the best score's line as it reads
        bool slanted;
    } languages[] = {{0, "Best score:\u00A01508", true},
                     {2, "\u6700\u9AD8\u5206\uFF1A1508", false},
                     {7, "\u6700\u9AD8\u70B9\uFF1A1508", false}};
    for (const auto& language : languages) {
        Global("locale", language.locale);
        for (const char* card : {"B_Challenge_1", "B_DailyChallenge"}) {
            SCOPED_TRACE(std::string(card) + ", language " + std::to_string(language.locale));
            PointAt(card);
            h->RunFrames(1);
            std::string hint;
            for (const std::string& text : Drawn())
                if (text.find("1508") != std::string::npos) hint = text;
            ASSERT_NE(hint, "") << "no records drawn";
            const std::string plain = Plain(hint);
            EXPECT_NE(plain.find(language.best), std::string::npos) << plain;
            EXPECT_EQ(plain.find("\n\n"), std::string::npos) << "an empty line: " << plain;
            EXPECT_EQ(hint.find("[slant]") != std::string::npos, language.slanted) << hint;
        }
    }
    Global("locale", 0);
}

// The codex's family cards, each fitted to its 608 x 250 box, come out at about one size: none shrinks
// to fit a text longer than its neighbours' (the Russian vehicles' card once at seven tenths of their
// size; the Japanese one at half, its lines placed for a tooltip of 400 pixels). At each text size.
TEST_F(GameTexts, TheCodexFamilyCardsLayTheirTextOutForTheirOwnWidth) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    for (int language : {3, 2, 7}) {
        for (int size = 0; size < 3; ++size) {
            ASSERT_NO_FATAL_FAILURE(ChooseSetting("B_Language", "locale", language, 8));
            ASSERT_NO_FATAL_FAILURE(ChooseSetting("B_FontSize", "fontsize", size, 3));
            zv::Script scope("test", manager, manager);
            double smallest = 1e9, largest = 0;
            std::string smallestCard;
            for (const char* family : kFamilyCards) {
                const Value element = settings::CardElement(
                    settings::CardLayoutText(Value(std::string(family) + "2"), Value(family), 20, 608, 250), 20,
                    608, 250);
                Value model = zv::textlib::Invoke(element, zv::textlib::v___get_model, true);
                const double scale = model[zv::textlib::v___fit_scale].Real();
                if (scale < smallest) smallestCard = family;
                smallest = std::min(smallest, scale);
                largest = std::max(largest, scale);
            }
            EXPECT_GE(smallest, 0.75 * largest) << "language " << language << ", text size " << size << ": "
                                                << smallestCard << " at " << smallest << ", the largest at " << largest;
        }
    }
}

TEST_F(GameTexts, TheGoldRecapShowsEachAmountAfterItsLabelAndThePenaltyPieces) {
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    GameSteps_SetGlobalArray("ScoreObjective", {0,    5,    15,   30,   50,   90,   150,  250,  400,  600,
                                                1000, 1600, 2500, 4000, 5000, 6000, 7000, 8000, 9000, 10000});
    struct Case {
        GameSteps_RoundTally tally;
        const char* reads;
    } const cases[] = {
        {4, 60, 5, 7, 3, 0, 1,
         "Objective reached: 4\n\nNo duplicate pieces: 2\nFamilies in the deck: 3\nCoins and banknotes: "
         "7\n\nTotal: 16"},
        {12, 10, 6, 0, 2, 11, 1,
         "Objective missed: 6\nPenalty: 1\u00A0wheel in the arena\n\nFamilies in the deck: 2\n\nTotal: 8"},
        {15, 10, 7, 13, 0, 4, 3,
         "Objective missed: 7\nPenalty: 3\u00A0spiked wheels in the arena\n\nCoins and banknotes: "
         "13\n\nTotal: "
         "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reads);
        GameSteps_SetRoundTally(c.tally);
        ASSERT_NO_FATAL_FAILURE(Goto(game::RoundEnd));
        h->PressKey(VK_SPACE);  // the whole text at once
        h->RunFrames(2);
        std::string shown;
        EXPECT_TRUE(Reads(c.reads, &shown)) << shown;
    }
}

TEST_F(GameTexts, TheMoneyHelpShowsTheGoldOfAReachedAndOfAMissedObjective) {
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    GameSteps_SetGlobal("nbfamilyunlocked", 5);
    CInstance* help = h->FirstInstance("UI_MoneyQuestion");
    ASSERT_NE(help, nullptr);
    const int left = static_cast<int>(h->InstanceReal(help, "bbox_left"));
    const int right = static_cast<int>(h->InstanceReal(help, "bbox_right"));
    const int top = static_cast<int>(h->InstanceReal(help, "bbox_top"));
    const int bottom = static_cast<int>(h->InstanceReal(help, "bbox_bottom"));
    h->MouseMove((left + right) / 2, (top + bottom) / 2);
    h->RunFrames(2);
    std::string shown;
    EXPECT_TRUE(
        Reads("Gold, spent in the shop. Each round pays:\n"
              "Objective reached: +4\n"
              "Objective missed: +6 \n"
              "+1 per family in the deck and per coin in the arena, +10 per banknote \n"
              "No two equal pieces in the arena: +2",
              &shown))
        << shown;
}

TEST_F(GameTexts, APiecesTooltipSaysWhatItMergesIntoAndWhatEatsItWithItsFamily) {
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    GameSteps_SetGlobalArray("UnlockListItems", {game::Cherry});
    GameSteps_SetGlobalArray("deckTemporary", {game::Cherry, game::Cherry});
    // Dropped where the dropper stands, at the mouse's x.
    h->MouseMove(960, 400);
    h->RunFrames(30);
    h->Click(960, 400);
    CInstance* cherry = nullptr;
    ASSERT_TRUE(h->RunUntil([&] { return (cherry = h->FirstInstance("Cherry")) != nullptr; }, 30))
        << Console();
    h->RunFrames(240);  // it falls and settles
    const auto [x, y] = Where(cherry);
    h->MouseMove(x, y);
    h->RunFrames(16);
    std::string shown;
    EXPECT_TRUE(Reads("Cherry\nMerge → Strawberry: +2\u00A0points\nA mouse eats it: +3\u00A0points", &shown))
        << shown;
    EXPECT_TRUE(Reads("Fruits: Two equal fruits merge into a bigger one; animals eat them.", &shown))
        << shown;
}

TEST_F(GameTexts, TheNextPassiveItemOrWhaleIsNamedAndSaysWhatItDoes) {
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    GameSteps_SetGlobalArray("deckTemporary", {game::Triangle14});
    // The pointer on the next piece, which the dropper holds under itself.
    h->MouseMove(960, 400);
    h->RunFrames(60);
    CInstance* dropper = h->FirstInstance("Cloud");
    ASSERT_NE(dropper, nullptr);
    const auto [x, y] = Where(dropper);
    h->MouseMove(x, y + static_cast<int>(h->InstanceReal(dropper, "_variation_ui_object_secoupe")) + 30);
    h->RunFrames(2);
    std::string shown;
    EXPECT_TRUE(Reads("Piggy bank\nAt the end of each round, a coin joins your deck.", &shown)) << shown;
    // The whale next: its prey in this run, and the passive items it still has to eat for its gift.
    GameSteps_SetGlobalArray("deckTemporary", {game::Whale});
    GameSteps_SetGlobal("NbPassiveEaten", 6);
    const struct {
        double effect;
        const char* reads;
    } whales[] = {
        {3, "Whale\nEats coins: +20\u00A0gold each."},
        {5, "Whale\nEats a bomb, then blows up the arena: +25\u00A0points per piece."},
        {7, "Whale\nEats passive items: 6 more and it gives a gift."},
    };
    for (const auto& w : whales) {
        GameSteps_SetGlobal("WhaleEffect", w.effect);
        h->RunFrames(2);
        EXPECT_TRUE(Reads(w.reads, &shown)) << shown;
    }
    // The banned pair, named, in the passive shop.
    GameSteps_SetGlobal("bannedfamily", 3);
    GameSteps_SetGlobalArray("ObjectList", {game::Triangle38});
    ASSERT_NO_FATAL_FAILURE(Goto(game::PassiveShop));
    h->RunFrames(2);
    EXPECT_TRUE(
        Reads("Ban\nWhile it lies in the arena, the shop offers no sport balls and vehicles, nor their "
              "passive items.",
              &shown))
        << shown;
}

TEST_F(GameTexts, ACodexFamilyCardExplainsItsFamilyUnderItsName) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(Goto(game::Unlocks));
    h->RunFrames(1);
    std::string shown;
    EXPECT_TRUE(
        Reads("Animals\nTwo equal animals merge into a bigger one; each eats one kind of fruit.", &shown))
        << shown;
    EXPECT_TRUE(Reads("Fruits\nTwo equal fruits merge into a bigger one; animals eat them.", &shown))
        << shown;
}

// The daily rule whose first rounds ask for nothing: the objective line names the round played and
// its 0, as the round's recap will ("Objective reached"), not a later round's score.
TEST_F(GameTexts, TheDailyChallengesObjectiveLineNamesTheRoundPlayed) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    GameSteps_SetGlobalObjects("UnlockListMedals", {game::TutoMedal, game::CompletionMedal});
    // A day whose rule is 18 (twelve free rounds, then 3000 points), found from the card itself; the
    // days' seeds are their sums, so January and December give every seed once.
    CInstance* card = nullptr;
    std::set<int> sums;
    for (int month : {1, 12})
        for (int day = 1; day <= 31 && !card; ++day) {
            if (!sums.insert(month + day).second) continue;
            clock = std::make_unique<GameSteps_FixedClock>(7u, 2031, month, day);
            ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
            CInstance* challenges = h->FirstInstance("B_Challenges");
            ASSERT_NE(challenges, nullptr);
            const auto [cx, cy] = Where(challenges);
            // The room's gamepad cursor has the pointer at its start: the mouse moves to take it.
            h->MouseMove(cx - 40, cy);
            h->RunFrames(1);
            h->Click(cx, cy);
            h->RunFrames(2);
            CInstance* c = h->FirstInstance("B_DailyChallenge");
            ASSERT_NE(c, nullptr);
            if (h->InstanceReal(c, "_daily") == 18) card = c;
        }
    ASSERT_NE(card, nullptr) << "no day of the rule 18 found";
    const auto [x, y] = Where(card);
    h->Click(x, y);
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 20)) << Console();
    h->RunFrames(5);
    ASSERT_EQ(h->GlobalReal("dailychallengeid"), 18);
    std::string shown;
    EXPECT_TRUE(Reads("Objective 0: reach 0\u00A0points", &shown)) << shown;
    EXPECT_FALSE(Reads("Objective 12: reach 3000\u00A0points", &shown)) << shown;
}

// The objective line names its points in the number's plural form: French says "point" for 0 and 1,
// English, Spanish and the others for 1 only, Russian has its three forms. The tutorial's first
// objective of 0 as it stands, the others set.
TEST_F(GameTexts, TheObjectiveLineNamesItsPointsInTheNumbersPluralForm) {
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    const struct {
        int locale;
        double points;  // -1: the run's own first objective (0)
        const char* line;
    } cases[] = {
        {1, -1, "Objectif 0\xC2\xA0: atteindre 0\u00A0point"},
        {0, -1, "Objective 0: reach 0\u00A0points"},
        {1, 1, "Objectif 0\xC2\xA0: atteindre 1\u00A0point"},
        {1, 2, "Objectif 0\xC2\xA0: atteindre 2\u00A0points"},
        {0, 1, "Objective 0: reach 1\u00A0point"},
        {5, 1, "Objetivo 0: alcanza 1\u00A0punto"},
        {5, 0, "Objetivo 0: alcanza 0\u00A0puntos"},
        {3, 1,
         "\xD0\xA6\xD0\xB5\xD0\xBB\xD1\x8C 0: \xD0\xBD\xD0\xB0\xD0\xB1\xD1\x80\xD0\xB0\xD1\x82\xD1\x8C "
         "1\xC2\xA0"
         "\xD0\xBE\xD1\x87\xD0\xBA\xD0\xBE"},  // Цель 0: набрать 1 очко
        {3, 22,
         "\xD0\xA6\xD0\xB5\xD0\xBB\xD1\x8C 0: \xD0\xBD\xD0\xB0\xD0\xB1\xD1\x80\xD0\xB0\xD1\x82\xD1\x8C "
         "22\xC2\xA0"
         "\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB0"},  // 22 очка
        {3, 12,
         "\xD0\xA6\xD0\xB5\xD0\xBB\xD1\x8C 0: \xD0\xBD\xD0\xB0\xD0\xB1\xD1\x80\xD0\xB0\xD1\x82\xD1\x8C "
         "12\xC2\xA0"
         "\xD0\xBE\xD1\x87\xD0\xBA\xD0\xBE\xD0\xB2"},  // 12 очков
        {3, 121,
         "\xD0\xA6\xD0\xB5\xD0\xBB\xD1\x8C 0: \xD0\xBD\xD0\xB0\xD0\xB1\xD1\x80\xD0\xB0\xD1\x82\xD1\x8C "
         "121\xC2\xA0"
         "\xD0\xBE\xD1\x87\xD0\xBA\xD0\xBE"},  // 121 очко
    };
    for (const auto& c : cases) {
        if (c.points >= 0) GameSteps_SetGlobalArray("ScoreObjective", {c.points, 100, 200});
        GameSteps_SetGlobal("locale", c.locale);
        h->RunFrames(1);
        std::string shown;
        EXPECT_TRUE(Reads(c.line, &shown)) << c.line << shown;
    }
    GameSteps_SetGlobal("locale", 0);
}

// The shop's row of deck pieces is a removal for gold: its label says so, and a click on a piece
// takes it out of the deck for the price the cost label shows.
TEST_F(GameTexts, TheShopsDeckRowSaysRemoveAndAClickTakesAPieceOutForOneGold) {
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    GameSteps_SetGlobalArray("deck", {game::Cherry});
    GameSteps_SetGlobal("Money", 5);
    ASSERT_NO_FATAL_FAILURE(Goto(game::Shop));
    h->AdvanceClock(1'100'000);  // past the pointer tool's first second
    h->RunFrames(60);
    std::string shown;
    EXPECT_TRUE(Reads("Remove", &shown)) << shown;
    EXPECT_TRUE(Reads("Cost: 1", &shown)) << shown;
    // The deck's pieces lie below y 500; the shelf above may offer cherries too.
    const auto deckRow = [&] {
        std::vector<CInstance*> row;
        for (CInstance* piece : h->Instances("Cherry"))
            if (h->InstanceReal(piece, "y") > 500) row.push_back(piece);
        return row;
    };
    ASSERT_EQ(deckRow().size(), 1u) << "the deck's cherry is not in the shop's bottom row";
    const auto [x, y] = Where(deckRow()[0]);
    h->MouseMove(x, y);
    h->RunFrames(1);
    h->Click(x, y);
    h->RunFrames(2);
    EXPECT_EQ(h->GlobalReal("Money"), 4);
    EXPECT_TRUE(deckRow().empty());
    EXPECT_EQ(Run("array_length", {Run("variable_global_get", {"deck"})}).Real(), 0);
}

// The locked challenge entry names the medal that opens it, and the difficulty selector says which
// level each one leads on to, true whether the player already holds that level or not.
TEST_F(GameTexts, TheLockedChallengesAndTheLevelsSayHowTheyOpen) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    GameSteps_SetGlobalArray("UnlockListMedals", {game::TutoMedal});
    GameSteps_SetGlobalStruct("DatasRecord", {{"MaxRound", 0}});
    Global("difficultyunlocked", -1);
    Global("difficulty", -1);
    ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
    PointAt("B_Challenges");
    h->RunFrames(1);
    std::string shown;
    EXPECT_TRUE(Reads("Make a letter I to win the medal that unlocks the challenges.", &shown)) << shown;

    const auto [sx, sy] = PointAt("B_NewGame");
    h->Click(sx, sy);
    h->RunFrames(2);
    EXPECT_TRUE(Reads("Learn to play.\nLeads on to level 0.\n", &shown)) << shown;
    // The tutorial done, level 0 opens: its arrow takes the selector there.
    Global("difficultyunlocked", 0);
    h->RunFrames(2);
    const auto [ux, uy] = PointAt("B_IncreaseDifficulty");
    h->Click(ux, uy);
    h->RunFrames(2);
    EXPECT_EQ(h->GlobalReal("difficulty"), 0);
    EXPECT_TRUE(Reads("Leads on to level 1.\nBoss: a steady crosswind.\n", &shown)) << shown;
    // A player who holds every level reads no promise of one at level 5.
    Global("difficultyunlocked", 6);
    for (int click = 0; click < 5; ++click) {
        h->Click(ux, uy);
        h->RunFrames(2);
    }
    EXPECT_EQ(h->GlobalReal("difficulty"), 5);
    EXPECT_TRUE(Reads("Leads on to level 6.\nBoss: a shifting crosswind.\n", &shown)) << shown;
}

// The boss banner stands 540 pixels from the right edge, unwrapped; a level's description is centred
// between the recap's left column and its medals: each stays inside its room, in the Latin and
// Cyrillic columns; so do the recap's counters beside that description.
TEST_F(GameTexts, TheBossBannersAndLevelDescriptionsFitBesideTheirNeighbours) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const auto width = [&](const std::string& text) {
        zv::Script scope("test", manager, manager);
        const Value element = zv::Call(zvl_Script_vevizuri, Value(text), Value());
        return zv::textlib::Invoke(element, zv::textlib::v_get_width).Real();
    };
    const auto text = [&](const std::string& key) {
        zv::Script scope("test", manager, manager);
        return zv::Call(zvl_Script_Text, Value(key)).Text();
    };
    for (int language : {0, 1, 3, 4, 5, 6}) {
        Global("locale", language);
        for (int boss = -1; boss <= 6; ++boss) {
            const std::string n = std::to_string(boss);
            const std::string banner =
                "[MidFont][#8B0000]" + text("tr_ui_boss" + n) + "\n[B][c_white]" + text("tr_ui_bossdesc" + n);
            EXPECT_LT(width(banner), 520) << "boss " << n << ", language " << language;
        }
        for (int boss = 1; boss <= 4; ++boss) {
            const std::string n = std::to_string(boss);
            const std::string banner = "[MidFont][#8B0000]" + text("tr_ui_bossdaily" + n) + "\n[B][c_white]" +
                                       text("tr_ui_bossdailydesc" + n);
            EXPECT_LT(width(banner), 520) << "daily boss " << n << ", language " << language;
        }
        // The recap's counters, drawn from x 160 with a three-digit value and the record mark: "Most
        // pieces" shares its row with the level description (from x 760), the last four with the
        // objective setting (from x 830).
        for (const auto& [counter, room] :
             {std::pair{"4", 600}, {"5", 670}, {"6", 670}, {"7", 670}, {"8", 670}})
            EXPECT_LT(width("[MidFont][c_white]" + text(std::string("tr_endrecap_") + counter) +
                            "[rainbow]999" + text("tr_endrecap_newrecord")),
                      room)
                << "recap line " << counter << ", language " << language;
        for (const char* level : {"0", "1", "2", "3", "4", "5", "6", "10"})
            EXPECT_LT(width(text(std::string("tr_diffdesc") + level) + "\n[NB][slant][c_gray]"), 480)
                << "level " << level << ", language " << language;
    }
}

// The deck room's two limits are fitted to the 600 pixels of the shelf below them: each reads at its
// font's full size in every language, in the face the language draws it in.
TEST_F(GameTexts, TheDeckRoomsLimitsReadAtFullSizeAboveTheirShelf) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    for (int language = 0; language < 8; ++language) {
        Global("locale", language);
        zv::Script scope("test", manager, manager);
        settings::BindDefaultFont(Value(language));
        for (const char* key : {"tr_ui_editdeck_max4", "tr_ui_editdeck_max1"}) {
            const Value text = zv::Call(zvl_Script_Text, Value(key));
            const Value element = zv::Call(zvl_Script_vevizuri, text, Value());
            EXPECT_LE(zv::textlib::Invoke(element, zv::textlib::v_get_width).Real(), 600)
                << text.Text() << ", language " << language;
        }
    }
    zv::Script scope("test", manager, manager);
    settings::BindDefaultFont(Value(0));
    Global("locale", 0);
}

TEST_F(GameTexts, TheCreditsNameTheirPartsOneGroupALineAndFitTheScreen) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(Goto(game::Credits));
    h->RunFrames(1);
    std::string shown;
    EXPECT_TRUE(
        Reads("Credits\n\n"
              "Design, code, art, sound and music: the team\n\n"
              "Fonts:\n"
              "DejaVu (free licence)\n"
              "WenQuanYi Micro Hei (GPL with font exception)\n"
              "Noto Sans CJK SC and JP (SIL Open Font License)\n\n"
              "Libraries:\n"
              "SDL2 (zlib), Box2D (MIT), FreeType (FTL)\n"
              "cairo (LGPL/MPL), json-c (MIT)\n"
              "libvorbis and libogg (BSD)",
              &shown))
        << shown;
    // Every language names the three faces the game ships, the two CJK ones by their language.
    const char* const faces[][3] = {
        {"DejaVu (free licence)", "WenQuanYi Micro Hei (GPL with font exception)",
         "Noto Sans CJK SC and JP (SIL Open Font License)"},
        {"DejaVu (licence libre)", "WenQuanYi Micro Hei (GPL avec exception pour les polices)",
         "Noto Sans CJK SC et JP (SIL Open Font License)"},
        {"DejaVu\xEF\xBC\x88", "\xE6\x96\x87\xE6\xB3\x89\xE9\xA9\xBF", "Noto Sans CJK SC\xE3\x80\x81JP"},  // （ 文泉驿 、
        {"DejaVu (", "WenQuanYi Micro Hei (", "Noto Sans CJK SC \xD0\xB8 JP (SIL Open Font License)"},  // и
        {"DejaVu (", "WenQuanYi Micro Hei (", "Noto Sans CJK SC e JP (SIL Open Font License)"},
        {"DejaVu (", "WenQuanYi Micro Hei (", "Noto Sans CJK SC y JP (SIL Open Font License)"},
        {"DejaVu (", "WenQuanYi Micro Hei (", "Noto Sans CJK SC e JP (SIL Open Font License)"},
        {"DejaVu\xEF\xBC\x88", "\xE6\x96\x87\xE6\xB3\x89\xE9\xA9\x9B",  // 文泉驛
         "Noto Sans CJK SC\xE3\x83\xBBJP\xEF\xBC\x88SIL Open Font License\xEF\xBC\x89"},  // ・ （ ）
    };
    for (int language = 0; language < 8; ++language) {
        Global("locale", language);
        h->RunFrames(1);
        zv::Script scope("test", manager, manager);
        const std::string credits = zv::Call(zvl_Script_Text, Value("tr_credits")).Text();
        for (const char* face : faces[language])
            EXPECT_NE(credits.find(face), std::string::npos) << face << ", language " << language;
    }
    // In every language the widest line stays inside the 1920 pixels of the screen, with a margin.
    // (The Latin and Cyrillic columns: the Chinese and Japanese faces come with their language's setting.)
    for (int language : {0, 1, 3, 4, 5, 6}) {
        Global("locale", language);
        h->RunFrames(1);
        zv::Script scope("test", manager, manager);
        const Value text = zv::Call(zvl_Script_Text, "tr_credits");
        const Value element = zv::Call(zvl_Script_vevizuri, text, Value());
        EXPECT_LT(zv::textlib::Invoke(element, zv::textlib::v_get_width).Real(), 1800)
            << "language " << language;
    }
}

}  // namespace

}  // namespace e2e_game_texts
