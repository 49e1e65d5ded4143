// The one strict reader behind every JSON description zvpack packs: both ways of checking keys refuse
// with the place first, each in its own wording.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <functional>
#include <string>

#include "tools/zvpack/lib/json_fields.h"

namespace {

std::string Refusal(const char* text, const std::function<void(json_object*)>& read) {
    json_object* o = json_tokener_parse(text);
    std::string message = "(accepted)";
    try {
        read(o);
    } catch (const zvpack_json::FieldError& e) {
        message = e.message;
    }
    json_object_put(o);
    return message;
}

}  // namespace

TEST(JsonFields, PlacesJoinAtTheTopInAFileAndBelowAKey) {
    EXPECT_EQ(zvpack_json::At("", "radius"), "radius");
    EXPECT_EQ(zvpack_json::At("game.json:", "rooms"), "game.json: rooms");
    EXPECT_EQ(zvpack_json::At(zvpack_json::At("game.json: rooms", 3), "layers"),
              "game.json: rooms[3].layers");
}

TEST(JsonFields, BothReadersRefuseWithThePlaceInTheirOwnWording) {
    using zvpack_json::Fields;
    struct Case {
        const char* json;
        std::function<void(json_object*)> read;
        const char* refusal;
    };
    const Case cases[] = {
        // The content description's reader: keys listed up front, what was found named.
        {R"({"n": "3"})", [](json_object* o) { zvpack_json::Number(o, "n", 0, 0, 9, "a.json:"); },
         "a.json: n: must be a number, not a text"},
        {R"({"n": 3, "m": 1})",
         [](json_object* o) {
             zvpack_json::Keys(o, "a.json: x", {"n", "k"});
         },
         "a.json: x.m: unknown key (known here: n, k)"},
        {R"({"k": "c"})",
         [](json_object* o) {
             zvpack_json::Choice(o, "k", {"a", "b"}, "a.json:");
         },
         "a.json: k: \"c\" is not one of: a, b"},
        {"[1]", [](json_object* o) { zvpack_json::Keys(o, "a.json:", {}); },
         "a.json:: must be an object, not a list"},
        {R"({"v": [1, true]})", [](json_object* o) { zvpack_json::Numbers(o, "v", 0, "a.json:"); },
         "a.json: v[1]: must be a number, not true or false"},
        // The drawing and sound descriptions' reader: keys marked as read, what was wanted alone.
        {R"({"n": "3"})", [](json_object* o) { Fields(o, "").Number("n", 0, 0, 9); }, "n: must be a number"},
        {R"({"n": 12})", [](json_object* o) { Fields(o, "s[1]").Int("n", 0, 0, 9); },
         "s[1].n: is 12, outside 0 to 9"},
        {R"({"n": 3, "m": 1})",
         [](json_object* o) {
             Fields f(o, "");
             f.Number("n", 0, 0, 9);
             f.Allow({"k"});
             f.Finish();
         },
         "m: unknown key (known here: k, n)"},
        {R"({"k": "c"})",
         [](json_object* o) {
             Fields(o, "").Choice("k", nullptr, {"a", "b"});
         },
         "k: \"c\" is not one of a, b"},
        {R"({})", [](json_object* o) { Fields(o, "").Choice("k", nullptr, {"a"}); }, "k: is missing"},
        {"[1]", [](json_object* o) { Fields(o, ""); }, "must be an object"},
        {R"({"p": [1]})", [](json_object* o) { Fields(o, "").Numbers("p", 2, 0, 9); },
         "p: must be a list of 2 numbers"},
    };
    for (const Case& c : cases) EXPECT_EQ(Refusal(c.json, c.read), c.refusal) << c.json;
}
