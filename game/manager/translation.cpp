// The translation table: locale.csv read once into a grid, a map from key to row, and Text, which
// reads the column of the current language and fills the placeholders.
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
        } else if (Call(f_ds_grid_get, global[g_VAR_locData], kLanguageCount, 0).IsUndefined()) {
            // The grid is as wide as its widest row: the last language's heading missing, its column is.
            Call(f_show_debug_message,
                 "Translations: locale.csv has no column for some of the languages; they show the first "
                 "language's texts"_k);
        }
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
