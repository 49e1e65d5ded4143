// The translation table: locale.csv read once into a grid, a map from key to row, and Text, which
// reads the column of the current language and fills the placeholders.
#include <algorithm>

#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "textlib/support/library_script.h"

using namespace zv;
using namespace std::string_literals;

namespace {

// The languages the settings offer, each a column of the table after the keys.
constexpr int32_t kLanguageCount = 8;
// The longest text a label, a description or a tooltip draws is some hundreds of bytes; a longer
// cell is no text of the game's, and drawing one takes the text library's grids past their bounds.
constexpr size_t kTextMaxBytes = 4096;
// The game has some hundreds of texts; a table of many thousands of rows is no table of its.
constexpr int32_t kRowsMax = 20000;

// One kind of damage the table's cells have: how many, and the first met.
struct Damage {
    int count = 0;
    std::string first;
    void Add(const std::string& where) {
        if (count++ == 0) first = where;
    }
};

// Every text of the table that cannot be shown as it stands takes what can: a language's text that is
// missing (a short row), empty or too long shows the first language's; a key without a first text
// (a row of only its key, an empty first text) or with one too long shows itself. A row whose texts
// are all empty is a label that shows nothing when its key is no text's ("?", the close button's); a
// text's key ("tr_...") with no text at all shows itself. Each kind is said in one line with its first
// place.
void RepairTexts(const Value& grid, int32_t height, int32_t width) {
    Damage missing, tooLong, keyOnly, blankRows;
    const int32_t last = std::min(width - 1, kLanguageCount);
    const auto language = [&](int32_t column) {
        const Value name = Call(f_ds_grid_get, grid, column, 0);
        return name.Kind() == VALUE_STRING ? name.Text() : std::to_string(column);
    };
    for (int32_t row = 1; row < height; ++row) {
        const Value key = Call(f_ds_grid_get, grid, 0, row);
        if (key.Kind() != VALUE_STRING) continue;
        bool blank = true;
        for (int32_t column = 1; column <= last && blank; ++column) {
            const Value cell = Call(f_ds_grid_get, grid, column, row);
            blank = cell.Kind() == VALUE_STRING && cell.Text().empty();
        }
        const std::string name = "\""s + key.Text() + "\""s;
        if (blank && key.Text().compare(0, 3, "tr_") != 0) continue;
        if (blank) blankRows.Add(name);
        Value first = Call(f_ds_grid_get, grid, 1, row);
        if (first.Kind() != VALUE_STRING || first.Text().size() > kTextMaxBytes || first.Text().empty()) {
            if (!blank)
                (first.Kind() == VALUE_STRING && !first.Text().empty() ? tooLong : keyOnly)
                    .Add(name + " in "s + language(1));
            first = key;
            Call(f_ds_grid_set, grid, 1, row, key);
        }
        for (int32_t column = 2; column <= last; ++column) {
            const Value cell = Call(f_ds_grid_get, grid, column, row);
            if (cell.Kind() == VALUE_STRING && !cell.Text().empty() && cell.Text().size() <= kTextMaxBytes)
                continue;
            if (!blank)
                (cell.Kind() == VALUE_STRING && cell.Text().size() > kTextMaxBytes ? tooLong : missing)
                    .Add(name + " in "s + language(column));
            Call(f_ds_grid_set, grid, column, row, first);
        }
    }
    const auto say = [](const Damage& d, const std::string& one, const std::string& many) {
        if (d.count == 0) return;
        Call(f_show_debug_message, Value("Translations: locale.csv: "s + std::to_string(d.count) +
                                         (d.count == 1 ? one : many) + " (the first: "s + d.first + ")"s));
    };
    const std::string bound = std::to_string(kTextMaxBytes);
    say(blankRows, " key has no text in any language and shows itself"s,
        " keys have no text in any language and show themselves"s);
    say(keyOnly, " key has no text of the first language and shows itself"s,
        " keys have no text of the first language and show themselves"s);
    say(missing, " text is missing or empty and shows the first language's"s,
        " texts are missing or empty and show the first language's"s);
    say(tooLong, " text is longer than "s + bound + " bytes and shows the first language's, or its key"s,
        " texts are longer than "s + bound + " bytes and show the first language's, or their keys"s);
}

}  // namespace

RValue* zvl_GlobalScript_Translation(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // global.locale = int64(0);
    global[g_VAR_locale] = int64_t{0};
    Line(2);  // InitTranslations();
    Call(zvl_Script_InitTranslations);
    Line(3);  // the file's functions, as globals
    textlib::BindGlobals({{"InitTranslations", zvl_Script_InitTranslations}, {"Text", zvl_Script_Text}});
    return Return(result, Value());
}

RValue* zvl_Script_InitTranslations(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // global.locData = load_csv("locale.csv");
    global[g_VAR_locData] = Call(f_load_csv, "locale.csv"_k);
    Line(2);  // var height = ds_grid_height(global.locData);
    // Without the file the table stays empty: every key is shown as it stands, and the game goes on.
    // So it does with a file that is no translation table (its first cell not "key", or no text
    // under its heading row): its cells would show as texts.
    Value height = 0;
    if (global[g_VAR_locData] < 0) {
        Call(f_show_debug_message, "Translations: locale.csv is missing or empty; texts show their keys"_k);
    } else {
        height = Call(f_ds_grid_height, global[g_VAR_locData]);
        const Value first = Call(f_ds_grid_get, global[g_VAR_locData], 0, 0);
        const bool heading = first.Kind() == VALUE_STRING &&
                             Call(f_string_replace_all, first, "\xEF\xBB\xBF"_k, ""_k).Text() == "key"s;
        if (!heading || height < 2) {
            Call(f_show_debug_message,
                 "Translations: locale.csv is not a translation table (a \"key\" heading and rows of texts); "
                 "texts show their keys"_k);
            height = 0;
        } else if (height - 1 > kRowsMax) {
            // Far more rows than the game has texts: no table of its, and looking each up would cost
            // the start in proportion.
            Call(f_show_debug_message, "Translations: locale.csv holds "_k + Call(f_string, height - 1) +
                                           " rows of texts, more than the "_k + std::to_string(kRowsMax) +
                                           " a translation table may hold; texts show their keys"_k);
            Call(f_ds_grid_destroy, global[g_VAR_locData]);
            global[g_VAR_locData] = -1;
            height = 0;
        } else if (Call(f_ds_grid_get, global[g_VAR_locData], kLanguageCount, 0).IsUndefined()) {
            // The grid is as wide as its widest row: the last language's heading missing, its column is.
            Call(f_show_debug_message,
                 "Translations: locale.csv has no column for some of the languages; they show the first "
                 "language's texts"_k);
        }
        if (height >= 2)
            RepairTexts(global[g_VAR_locData], height.Int(),
                        Call(f_ds_grid_width, global[g_VAR_locData]).Int());
    }
    Line(3);  // var map = ds_map_create();
    Value map = Call(f_ds_map_create);
    Line(4);  // for (var i = 0; i < height; i++) ds_map_add(map, ds_grid_get(global.locData, 0, i), i);
    for (Value i = 0; i < height; ++i)
        Call(f_ds_map_add, map, Call(f_ds_grid_get, global[g_VAR_locData], 0, i), i);
    Line(5);  // global.translations = map;
    global[g_VAR_translations] = map;
    return Return(result, Value());
}

RValue* zvl_Script_Text(CInstance* inSelf, CInstance* inOther, RValue* result, int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 4);
    const Value key = Value::Copy(arguments[0]);
    Line(1);  // var res = "";
    Value res = ""_k;
    Line(2);  // if (is_undefined(ds_map_find_value(global.translations, key))) return key;
    if (Call(f_ds_map_find_value, global[g_VAR_translations], key).IsUndefined()) return Return(result, key);
    Line(3);  // res = ds_grid_get(global.locData, 1 + global.locale, ds_map_find_value(global.translations,
              // key));
    res = Call(f_ds_grid_get, global[g_VAR_locData], 1 + global[g_VAR_locale],
               Call(f_ds_map_find_value, global[g_VAR_translations], key));
    // A language the table has no column for reads the first language's text.
    if (res.IsUndefined())
        res = Call(f_ds_grid_get, global[g_VAR_locData], 1,
                   Call(f_ds_map_find_value, global[g_VAR_translations], key));
    Line(4);  // res = string_replace_all(res, "{a}", argument_count > 1 ? a : "");
    res = Call(f_string_replace_all, res, "{a}"_k, argc > 1 ? Value::Copy(arguments[1]) : Value(""_k));
    Line(5);
    res = Call(f_string_replace_all, res, "{b}"_k, argc > 2 ? Value::Copy(arguments[2]) : Value(""_k));
    Line(6);
    res = Call(f_string_replace_all, res, "{c}"_k, argc > 3 ? Value::Copy(arguments[3]) : Value(""_k));
    Line(7);  // res = string_replace_all(res, "{n}", "\n");
    res = Call(f_string_replace_all, res, "{n}"_k, "\n"_k);
    Line(8);  // if (variable_global_exists("NbPassiveEaten")) res = string_replace_all(res, "{passiveeaten}",
              // global.NbPassiveEaten);
    if (Call(f_variable_global_exists, "NbPassiveEaten"_k))
        res = Call(f_string_replace_all, res, "{passiveeaten}"_k, global[g_VAR_NbPassiveEaten]);
    Line(9);
    return Return(result, res);
}
