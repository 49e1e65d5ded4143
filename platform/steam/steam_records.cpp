// The statistics file: {"achievements": {name: true, ...}, "stats": {name: integer, ...}}.
#include <json-c/json.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/steam/steam.h"

namespace {

using JsonPtr = std::unique_ptr<json_object, decltype(&json_object_put)>;

}  // namespace

std::string Steam_RecordsToJson(const SteamRecords& records) {
    JsonPtr root(json_object_new_object(), json_object_put);
    json_object* achievements = json_object_new_object();
    for (const auto& [name, unlocked] : records.achievements)
        json_object_object_add(achievements, name.c_str(), json_object_new_boolean(unlocked));
    json_object* stats = json_object_new_object();
    for (const auto& [name, value] : records.stats)
        json_object_object_add(stats, name.c_str(), json_object_new_int64(value));
    json_object_object_add(root.get(), "achievements", achievements);
    json_object_object_add(root.get(), "stats", stats);
    std::string text =
        json_object_to_json_string_ext(root.get(), JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_NOSLASHESCAPE);
    text += '\n';
    return text;
}

bool Steam_RecordsFromJson(const std::string& text, SteamRecords* records, std::string* why) {
    records->achievements.clear();
    records->stats.clear();
    why->clear();
    JsonPtr root(nullptr, json_object_put);
    json_tokener* tokener = json_tokener_new();
    if (!tokener) {
        *why = "out of memory";
        return false;
    }
    json_tokener_set_flags(tokener, JSON_TOKENER_STRICT);
    json_object* parsed = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size()));
    const json_tokener_error error = json_tokener_get_error(tokener);
    // Only white space may follow the object.
    size_t rest = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    root.reset(parsed);
    if (!parsed || error != json_tokener_success) {
        *why = std::string("not JSON (") + json_tokener_error_desc(error) + ")";
        return false;
    }
    for (; rest < text.size(); ++rest)
        if (text[rest] != ' ' && text[rest] != '\n' && text[rest] != '\r' && text[rest] != '\t') {
            *why = "text after the JSON object";
            return false;
        }
    if (!json_object_is_type(parsed, json_type_object)) {
        *why = "not a JSON object";
        return false;
    }
    auto note = [&](const std::string& line) {
        if (!why->empty()) *why += "; ";
        *why += line;
    };
    json_object* achievements = nullptr;
    if (json_object_object_get_ex(parsed, "achievements", &achievements)) {
        if (!json_object_is_type(achievements, json_type_object)) {
            note("\"achievements\" is not an object");
        } else {
            json_object_object_foreach(achievements, name, value) {
                if (json_object_is_type(value, json_type_boolean))
                    records->achievements[name] = json_object_get_boolean(value);
                else
                    note(std::string("achievement \"") + name + "\" is not true or false");
            }
        }
    }
    json_object* stats = nullptr;
    if (json_object_object_get_ex(parsed, "stats", &stats)) {
        if (!json_object_is_type(stats, json_type_object)) {
            note("\"stats\" is not an object");
        } else {
            json_object_object_foreach(stats, name, value) {
                const int64_t number = json_object_get_int64(value);
                if (json_object_is_type(value, json_type_int) && number >= INT32_MIN && number <= INT32_MAX)
                    records->stats[name] = static_cast<int32_t>(number);
                else
                    note(std::string("statistic \"") + name + "\" is not a 32-bit integer");
            }
        }
    }
    return true;
}
