// Effect definitions: the FEDS chunk written by zvpack read back whole, definition texts parsed by
// parameter type, and damaged chunks refused without leaving half of themselves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "runner/graphics/effects/effect_definition.h"
#include "runner/graphics/effects/effects_manager.h"
#include "tests/core/console_lines.h"
#include "tests/graphics/renderer_fixture.h"
#include "tools/zvpack/lib/feds.h"

namespace test_graphics_feds {

namespace {

struct BuiltFile {
    std::vector<uint8_t> bytes;
    size_t payload = 0, length = 0;
};

// A data file holding the chunk, and where its payload lies.
BuiltFile Build(const std::vector<EffectDefinitionInfo>& effects) {
    DataFileWriter w;
    Zvpack_WriteFEDS(w, effects);
    BuiltFile f;
    f.bytes = w.Build();
    for (size_t at = 8; at + 8 <= f.bytes.size();) {
        uint32_t length = 0;
        std::memcpy(&length, &f.bytes[at + 4], 4);
        if (std::memcmp(&f.bytes[at], "FEDS", 4) == 0) {
            f.payload = at + 8;
            f.length = length;
            break;
        }
        at += 8 + length;
    }
    return f;
}

bool Load(const BuiltFile& f, std::string* error) {
    return FilterEffect_LoadChunkData(f.bytes.data(), f.bytes.size(), f.payload, f.length, error);
}

class Feds : public ::testing::Test {
  protected:
    void SetUp() override { g_EffectsManager.definitions.clear(); }
    void TearDown() override { g_EffectsManager.definitions.clear(); }
    const EffectDefinition* Def(const char* name) {
        auto it = g_EffectsManager.definitions.find(name);
        return it == g_EffectsManager.definitions.end() ? nullptr : it->second.get();
    }
    ConsoleCapture console_;
};

TEST_F(Feds, TheProjectFiltersRoundTrip) {
    const BuiltFile f = Build(Zvpack_FilterDefinitions());
    ASSERT_NE(f.payload, 0u);
    std::string error;
    ASSERT_TRUE(Load(f, &error)) << error;
    const EffectDefinition* tint = Def("_filter_tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->type, kEffectTypeFilter);
    EXPECT_EQ(tint->displayName, "Tint");
    EXPECT_EQ(tint->targetName, "_filter_tint_shader");
    ASSERT_EQ(tint->parameters.size(), 1u);
    const EffectParameterDef& colour = tint->parameters[0];
    EXPECT_EQ(colour.name, "g_TintCol");
    EXPECT_EQ(colour.type, kEffectParamFloat);
    EXPECT_EQ(colour.ValueCount(), 4);
    EXPECT_EQ(colour.defaults.floats, (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(colour.max.floats, (std::vector<float>{1, 1, 1, 1}));
    const EffectDefinition* grey = Def("_filter_greyscale");
    ASSERT_NE(grey, nullptr);
    ASSERT_EQ(grey->parameters.size(), 1u);
    // A scalar default stands for the one value of a one-element parameter.
    EXPECT_EQ(grey->parameters[0].defaults.floats, std::vector<float>{1.0f});
    EXPECT_TRUE(grey->parameters[0].defaults.present);
}

TEST_F(Feds, ParametersAreReadByType) {
    EffectDefinition def;
    std::string error;
    ASSERT_TRUE(EffectDefinition_Parse(&def, R"({"name": "effect_ripple", "type": "effect", "parameters": [
        {"name": "f", "type": "float", "elements": 1, "convertValueToTimeModulated": 2, "defaults": [0.5]},
        {"name": "grid", "type": "int", "elements": 2, "arraysize": 3, "defaults": [1, 2, 3, 4]},
        {"name": "on", "type": "bool", "elements": 1, "default": true},
        {"name": "tex", "type": "sampler", "elements": 1, "default": "spr_noise", "options": "repeat|filter"},
        {"name": "odd", "type": "matrix", "elements": 1, "default": 3},
        7,
        {"name": "none", "type": "float", "elements": 1}]})",
                                       &error))
        << error;
    EXPECT_EQ(def.type, kEffectTypeEffect);
    EXPECT_EQ(def.targetName, "effect_ripple");  // a script effect's constructor is its own name
    ASSERT_EQ(def.parameters.size(), 6u);        // the entry that is no object is left out
    EXPECT_TRUE(console_.Has("Malformed parameter in filter/effect effect_ripple"));
    EXPECT_EQ(def.parameters[0].period, 2.0f);
    EXPECT_EQ(def.parameters[0].defaults.floats, std::vector<float>{0.5f});
    // Six values, the four given first and zeros after them.
    EXPECT_EQ(def.parameters[1].ValueCount(), 6);
    EXPECT_EQ(def.parameters[1].defaults.ints, (std::vector<int32_t>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(def.parameters[2].defaults.bools, std::vector<uint8_t>{1});
    EXPECT_EQ(def.parameters[3].defaults.strings, std::vector<std::string>{"spr_noise"});
    EXPECT_TRUE(def.parameters[3].repeat);
    EXPECT_TRUE(def.parameters[3].filter);
    EXPECT_EQ(def.parameters[4].type, kEffectParamNone);
    EXPECT_FALSE(def.parameters[5].defaults.present);

    EffectDefinition other;
    ASSERT_TRUE(EffectDefinition_Parse(&other, R"({"name": "blur", "type": "glow"})", &error));
    EXPECT_EQ(other.type, kEffectTypeNone);
    EXPECT_EQ(other.targetName, "blur_shader");
    EXPECT_FALSE(other.clearStaysClear);
    EXPECT_LT(other.reach, 0);
    EXPECT_TRUE(other.reachParameter.empty());
}

// What a filter says of its output on a layer that drew little: clear stays clear, and how far its
// output reaches, a number (never below 0) or a parameter's name; other kinds of value say nothing.
TEST_F(Feds, AFilterSaysHowFarItsOutputReaches) {
    const struct {
        const char* text;
        bool clear;
        float reach;
        const char* parameter;
    } cases[] = {
        {R"({"type": "filter", "clear_stays_clear": true, "reach": "g_Radius"})", true, -1, "g_Radius"},
        {R"({"type": "filter", "clear_stays_clear": true, "reach": 4.5})", true, 4.5f, ""},
        {R"({"type": "filter", "clear_stays_clear": true, "reach": -3})", true, 0, ""},
        {R"({"type": "filter", "clear_stays_clear": 1, "reach": [2]})", false, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EffectDefinition def;
        std::string error;
        ASSERT_TRUE(EffectDefinition_Parse(&def, c.text, &error)) << error;
        EXPECT_EQ(def.clearStaysClear, c.clear);
        EXPECT_EQ(def.reach, c.reach);
        EXPECT_EQ(def.reachParameter, c.parameter);
    }
}

TEST_F(Feds, ADefinitionThatDoesNotParseStaysEmptyAndLoadingGoesOn) {
    const BuiltFile f =
        Build({{"_filter_bad", R"({"name": "_filter_bad", "type": )"}, Zvpack_FilterDefinitions()[1]});
    std::string error;
    ASSERT_TRUE(Load(f, &error)) << error;
    // Kept empty, so the name is no filter: a lookup does not fall back to a default "_shader" filter.
    ASSERT_NE(Def("_filter_bad"), nullptr);
    EXPECT_EQ(g_EffectsManager.FindDefinition("_filter_bad")->type, kEffectTypeNone);
    EXPECT_TRUE(g_EffectsManager.FindDefinition("_filter_bad")->parameters.empty());
    EXPECT_EQ(g_EffectsManager.CreateInstance("_filter_bad"), nullptr);
    EXPECT_NE(Def("_filter_greyscale"), nullptr);
    EXPECT_TRUE(console_.Has("Effect definition \"_filter_bad\": JSON parse error"));
}

TEST_F(Feds, DamagedChunksAreRefusedWhole) {
    const BuiltFile good = Build(Zvpack_FilterDefinitions());
    auto u32At = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        std::memcpy(&bytes[at], &value, 4);
    };
    const struct {
        const char* what;
        std::function<void(BuiltFile&)> damage;
    } cases[] = {
        {"a count past the chunk", [&](BuiltFile& f) { u32At(f.bytes, f.payload + 4, 1000); }},
        {"an entry offset of 0", [&](BuiltFile& f) { u32At(f.bytes, f.payload + 12, 0); }},
        {"an entry past the file",
         [&](BuiltFile& f) { u32At(f.bytes, f.payload + 12, static_cast<uint32_t>(f.bytes.size() - 2)); }},
        {"a name past the file",
         [&](BuiltFile& f) {
             uint32_t entry = 0;
             std::memcpy(&entry, &f.bytes[f.payload + 12], 4);
             u32At(f.bytes, entry, static_cast<uint32_t>(f.bytes.size() + 100));
         }},
        {"a chunk shorter than its head", [&](BuiltFile& f) { f.length = 6; }},
    };
    for (const auto& c : cases) {
        g_EffectsManager.definitions.clear();
        BuiltFile f = good;
        c.damage(f);
        std::string error;
        EXPECT_FALSE(Load(f, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(g_EffectsManager.definitions.empty()) << c.what;
    }
    BuiltFile none = good;
    u32At(none.bytes, none.payload + 4, static_cast<uint32_t>(-3));  // no entries at all
    std::string error;
    EXPECT_TRUE(Load(none, &error));
    EXPECT_TRUE(g_EffectsManager.definitions.empty());
}

}  // namespace

}  // namespace test_graphics_feds
