// The text element's shader uniforms in a running game: what each program holds after the element's
// setters ran (read from the programs' own copies of their uniform blocks), what is sent only while
// it can differ, and how the two text shaders draw each effect on llvmpipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/model/shaders.h"
#include "textlib/support/library_script.h"
#include "tools/zvpack/lib/tags.h"

using namespace zv;
using namespace zv::textlib;

namespace {

std::string Console(const E2EHarness& h) {
    std::string all;
    for (const std::string& line : h.ConsoleLines()) all += line + "\n";
    return all;
}

// ---- the programs' copies of their uniforms ----

const ShaderUniform* UniformOf(int32_t shader, const char* name, CompiledShader** compiled) {
    const ShaderRecord* record = Shader_Get(shader);
    if (record == nullptr) return nullptr;
    *compiled = CompiledShader_Get(record->compiled);
    const int32_t handle = Shader_GetUniform(record, name);
    if (*compiled == nullptr || handle < 0) return nullptr;
    return &(*compiled)->uniforms[handle];
}

// Where component i of a uniform lies in its program's block: arrays keep one element per register.
uint8_t* HeldAt(int32_t shader, const char* name, int i) {
    CompiledShader* compiled = nullptr;
    const ShaderUniform* u = UniformOf(shader, name, &compiled);
    if (u == nullptr) {
        ADD_FAILURE() << "no uniform " << name << " in shader " << shader;
        static uint8_t scratch[4];
        return scratch;
    }
    return compiled->buffers[u->buffer].cpu.data() + u->offset + (u->elements != 0 ? 16 * i : 4 * i);
}

std::vector<float> Held(int32_t shader, const char* name, int count = 1) {
    std::vector<float> out(count);
    for (int i = 0; i < count; ++i) std::memcpy(&out[i], HeldAt(shader, name, i), 4);
    return out;
}

int32_t HeldInt(int32_t shader, const char* name) {
    int32_t v;
    std::memcpy(&v, HeldAt(shader, name, 0), 4);
    return v;
}

// Fills a uniform's components with a marker, so that a later read tells whether anything was sent.
void Mark(int32_t shader, const char* name, int count, float marker = 7.0f) {
    for (int i = 0; i < count; ++i) std::memcpy(HeldAt(shader, name, i), &marker, 4);
}
void MarkInt(int32_t shader, const char* name, int32_t marker) {
    std::memcpy(HeldAt(shader, name, 0), &marker, 4);
}

struct Shaped {
    const char* name;
    int count;
};
constexpr Shaped kEffectUniforms[] = {
    {"u_vGradient", 4}, {"u_vSkew", 2}, {"u_vFlash", 4}, {"u_vRegionActive", 2}, {"u_vRegionColour", 4}};

void MarkEffects(int32_t shader) {
    for (const Shaped& u : kEffectUniforms) Mark(shader, u.name, u.count);
}
// Whether every effect uniform holds the marker (true) or zeros (false); a mix fails the test.
bool EffectsMarked(int32_t shader) {
    int marked = 0, zeros = 0, all = 0;
    for (const Shaped& u : kEffectUniforms)
        for (float v : Held(shader, u.name, u.count)) {
            ++all;
            marked += v == 7.0f;
            zeros += v == 0.0f;
        }
    EXPECT_TRUE(marked == all || zeros == all) << marked << " marked, " << zeros << " zeros of " << all;
    return marked == all;
}

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << what << "[" << i << "]";
}

// ---- elements ----

// A new element on the fixture font; the game's global keeps it alive.
Value NewElement(const char* text, const char* id) {
    Value e = Call(zvl_Script_vevizuri, text, id);
    e[v___starting_font] = textfixture::kFont;
    e[v___model_cache_name_dirty] = true;
    Call(f_variable_global_set, (std::string("eluniform_") + id).c_str(), e);
    return e;
}

Value SetStandard(const Value& e, const Value& typist = Value()) {
    return Invoke(e, v___set_standard_uniforms, typist, "scope");
}
Value SetMsdf(const Value& e, const Value& typist = Value()) {
    return Invoke(e, v___set_msdf_uniforms, typist, "scope");
}

// A typist that logs its calls: "tick(<is the element>,<scope>)" and the name of the setter.
std::vector<std::string>& TypistLog() {
    static std::vector<std::string> log;
    return log;
}
const Value* g_drawnElement = nullptr;
RValue* FakeTick(CInstance* s, CInstance* o, RValue* r, int argc, RValue** args) {
    Script script("fake typist __tick", s, o);
    const bool same = argc >= 1 && g_drawnElement != nullptr && Value::Copy(args[0]) == *g_drawnElement;
    TypistLog().push_back(std::string("tick(") + (same ? "element" : "other") + "," +
                          (argc >= 2 ? Value::Copy(args[1]).Text() : "") + ")");
    return Return(r, Value());
}
RValue* FakeSetStandard(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    Script script("fake typist __set_shader_uniforms", s, o);
    TypistLog().push_back("standard");
    return Return(r, Value());
}
RValue* FakeSetMsdf(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    Script script("fake typist __set_msdf_shader_uniforms", s, o);
    TypistLog().push_back("msdf");
    return Return(r, Value());
}
Value FakeTypist() {
    Value t = Value::Struct();
    SetMember(t, "__tick", MethodOf(FakeTick));
    SetMember(t, "__set_shader_uniforms", MethodOf(FakeSetStandard));
    SetMember(t, "__set_msdf_shader_uniforms", MethodOf(FakeSetMsdf));
    return t;
}

void InLibraryGame(E2EHarness& h, const std::function<void()>& body) {
    ASSERT_TRUE(h.Start()) << Console(h);
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        body();
    }));
}

}  // namespace

// The standard text shader: every value of the uniform table, and the three groups that are sent
// only while they can differ from what the program holds.
TEST(EluniformE2E, StandardUniformsAreSentOnlyWhileTheyCanDiffer) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        const int32_t S = kShaderStandard;
        Value state = Call(zvl_Script___vevizuri_get_state);
        Value plain = NewElement("plain", "plain");
        plain[v___animation_time] = 12.5;
        plain[v___animation_blink_state] = 0;
        plain[v___blend_colour] = 0xFF8000;
        plain[v___blend_alpha] = 1;
        ASSERT_TRUE(static_cast<bool>(state[v___standard_anim_desync])) << "start-up leaves an upload pending";
        MarkEffects(S);
        Mark(S, "u_fTypewriterWindowArray", 6);
        EXPECT_TRUE(SetStandard(plain).IsUndefined());
        EXPECT_EQ(Call(f_shader_current).Real(), -1) << "no shader is left selected";
        ExpectNear(Held(S, "u_fTime"), {12.5f}, "time");
        ExpectNear(Held(S, "u_vColourBlend", 4), {0, 128.0f / 255, 1, 1}, "blend 0xFF8000");
        ExpectNear(Held(S, "u_fBlinkState"), {0}, "blink");
        EXPECT_FALSE(EffectsMarked(S)) << "the first plain draw clears the effect uniforms once";
        const std::vector<float> fields = Held(S, "u_aDataFields", 21);
        EXPECT_EQ(fields[0], 4.0f);
        EXPECT_EQ(fields[7], 40.0f);
        EXPECT_EQ(fields[20], 0.25f);
        EXPECT_FALSE(static_cast<bool>(state[v___standard_anim_desync]));
        EXPECT_TRUE(static_cast<bool>(state[v___standard_anim_default]));
        EXPECT_TRUE(static_cast<bool>(state[v___msdf_anim_desync])) << "the MSDF program's upload still waits";
        EXPECT_EQ(HeldInt(S, "u_iTypewriterMethod"), 0);
        EXPECT_EQ(Held(S, "u_fTypewriterWindowArray")[0], 7.0f) << "no reveal leaves the window alone";

        // Unchanged: nothing of the three groups goes out again.
        MarkEffects(S);
        Mark(S, "u_aDataFields", 21, 9.0f);
        SetStandard(plain);
        EXPECT_TRUE(EffectsMarked(S));
        EXPECT_EQ(Held(S, "u_aDataFields", 21)[5], 9.0f);

        // A skew of 0.000005 counts as none.
        Value tiny = NewElement("tiny", "tiny");
        tiny[v___skew_x] = 0.000005;
        SetStandard(tiny);
        EXPECT_TRUE(EffectsMarked(S));

        // One element with effects sends all five from its members; the next plain one clears them.
        Value fx = NewElement("fx", "fx");
        fx[v___flash_colour] = 0x0000FF;
        fx[v___flash_alpha] = 0.5;
        fx[v___gradient_colour] = 0x00FF00;
        fx[v___gradient_alpha] = 0.75;
        fx[v___skew_x] = 0.5;
        fx[v___skew_y] = -0.25;
        fx[v___region_glyph_start] = 2;
        fx[v___region_glyph_end] = 4;
        fx[v___region_colour] = 0xFF0000;
        fx[v___region_blend] = 0.3;
        SetStandard(fx);
        ExpectNear(Held(S, "u_vFlash", 4), {1, 0, 0, 0.5f}, "flash");
        ExpectNear(Held(S, "u_vGradient", 4), {0, 1, 0, 0.75f}, "gradient");
        ExpectNear(Held(S, "u_vSkew", 2), {0.5f, -0.25f}, "skew");
        ExpectNear(Held(S, "u_vRegionActive", 2), {2, 4}, "region glyphs");
        ExpectNear(Held(S, "u_vRegionColour", 4), {0, 0, 1, 0.3f}, "region colour");
        MarkEffects(S);
        SetStandard(plain);
        EXPECT_FALSE(EffectsMarked(S));
        // Any one of the five alone counts (the region's blend here).
        Value region = NewElement("region", "region");
        region[v___region_blend] = 0.5;
        MarkEffects(S);
        SetStandard(region);
        ExpectNear(Held(S, "u_vRegionColour", 4), {0, 0, 0, 0.5f}, "region alone");
        EXPECT_EQ(Held(S, "u_vFlash", 4)[3], 0.0f) << "its flash, from its own members";

        // A curve, then an element without one (six zeros), then another (nothing).
        Value curve = NewElement("curve", "curve");
        curve[v___bezier_using] = true;
        curve[v___bezier_array] = Value::Array({10, 20, 30, 40, 50, 60});
        SetStandard(curve);
        ExpectNear(Held(S, "u_aBezier", 6), {10, 20, 30, 40, 50, 60}, "curve");
        SetStandard(plain);
        ExpectNear(Held(S, "u_aBezier", 6), {0, 0, 0, 0, 0, 0}, "cleared curve");
        Mark(S, "u_aBezier", 6);
        SetStandard(plain);
        ExpectNear(Held(S, "u_aBezier", 6), {7, 7, 7, 7, 7, 7}, "nothing sent");

        // The element's own reveal: method 1, its window and the fixed values; then a plain element: 0.
        Value reveal = NewElement("reveal", "reveal");
        reveal[v___tw_reveal] = 5;
        Value window = reveal[v___tw_reveal_window_array];
        window[0] = 5;
        MarkInt(S, "u_iTypewriterUseLines", 3);
        MarkInt(S, "u_iTypewriterCharMax", 3);
        SetStandard(reveal);
        EXPECT_EQ(HeldInt(S, "u_iTypewriterMethod"), 1);
        EXPECT_EQ(HeldInt(S, "u_iTypewriterUseLines"), 0);
        EXPECT_EQ(HeldInt(S, "u_iTypewriterCharMax"), 0);
        ExpectNear(Held(S, "u_fTypewriterWindowArray", 6), {5, 0, 0, 0, 0, 0}, "window");
        ExpectNear(Held(S, "u_fTypewriterSmoothness"), {0}, "smoothness");
        ExpectNear(Held(S, "u_vTypewriterStartPos", 2), {0, 0}, "start position");
        ExpectNear(Held(S, "u_vTypewriterStartScale", 2), {1, 1}, "start scale");
        ExpectNear(Held(S, "u_fTypewriterStartRotation"), {0}, "start rotation");
        ExpectNear(Held(S, "u_fTypewriterAlphaDuration"), {1}, "alpha duration");
        SetStandard(plain);
        EXPECT_EQ(HeldInt(S, "u_iTypewriterMethod"), 0);
        EXPECT_EQ(Held(S, "u_fTypewriterWindowArray")[0], 5.0f);

        // With a typist the element's own reveal is ignored: the typist ticks, then sets its uniforms.
        TypistLog().clear();
        g_drawnElement = &reveal;
        MarkInt(S, "u_iTypewriterMethod", 42);
        SetStandard(reveal, FakeTypist());
        g_drawnElement = nullptr;
        EXPECT_EQ(TypistLog(), (std::vector<std::string>{"tick(element,scope)", "standard"}));
        EXPECT_EQ(HeldInt(S, "u_iTypewriterMethod"), 42);

        // A changed animation parameter is uploaded by the next draw, and only by it.
        Call(zvl_Script_vevizuri_anim_wave, 6, 50, 0.2);
        SetStandard(plain);
        EXPECT_EQ(Held(S, "u_aDataFields", 21)[0], 6.0f);
        EXPECT_FALSE(static_cast<bool>(state[v___standard_anim_default]));
        Mark(S, "u_aDataFields", 21, 9.0f);
        SetStandard(plain);
        EXPECT_EQ(Held(S, "u_aDataFields", 21)[0], 9.0f);
    });
}

// The MSDF text shader: the same rules with flags of its own, and its five further uniforms.
TEST(EluniformE2E, MsdfUniformsKeepTheirOwnFlagsAndAddShadowBorderAndOutputSize) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        const int32_t M = kShaderMsdf;
        Value state = Call(zvl_Script___vevizuri_get_state);
        // A standard draw with a gradient leaves the standard program's flag raised; the MSDF
        // program still clears its own effect uniforms on its first plain draw, and only then.
        Value fx = NewElement("fx", "fx");
        fx[v___gradient_alpha] = 1;
        SetStandard(fx);
        Value plain = NewElement("plain", "plain");
        MarkEffects(M);
        SetMsdf(plain);
        EXPECT_EQ(Call(f_shader_current).Real(), -1);
        EXPECT_FALSE(EffectsMarked(M));
        EXPECT_EQ(Held(M, "u_aDataFields", 21)[0], 4.0f);
        EXPECT_FALSE(static_cast<bool>(state[v___msdf_anim_desync]));
        EXPECT_TRUE(static_cast<bool>(state[v___msdf_anim_default]));
        MarkEffects(M);
        SetMsdf(plain);
        EXPECT_TRUE(EffectsMarked(M));
        EXPECT_EQ(Held(kShaderStandard, "u_vGradient", 4)[3], 1.0f) << "the standard program keeps its own";

        // Shadow, border and output size are sent on every call.
        Value styled = NewElement("styled", "styled");
        styled[v___msdf_shadow_colour] = 0x0000FF;
        styled[v___msdf_shadow_alpha] = 0.5;
        styled[v___msdf_shadow_xoffset] = 2;
        styled[v___msdf_shadow_yoffset] = -3;
        styled[v___msdf_shadow_softness] = 1.5;
        styled[v___msdf_border_colour] = 0x00FF00;
        styled[v___msdf_border_thickness] = 2.5;
        SetMsdf(styled);
        ExpectNear(Held(M, "u_vShadowOffsetAndSoftness", 3), {2, -3, 1.5f}, "shadow offset");
        ExpectNear(Held(M, "u_vShadowColour", 4), {1, 0, 0, 0.5f}, "shadow colour 0x0000FF");
        ExpectNear(Held(M, "u_vBorderColour", 4), {0, 1, 0, 2.5f}, "three channels, then the thickness");
        ExpectNear(Held(M, "u_fBorderThickness"), {2.5f}, "border thickness");
        const float windowW = static_cast<float>(Call(f_window_get_width).Real());
        const float windowH = static_cast<float>(Call(f_window_get_height).Real());
        ExpectNear(Held(M, "u_vOutputSize", 2), {windowW, windowH}, "no surface: the window");
        Mark(M, "u_vShadowColour", 4);
        SetMsdf(styled);
        ExpectNear(Held(M, "u_vShadowColour", 4), {1, 0, 0, 0.5f}, "sent again");

        const Value surface = Call(f_surface_create, 512, 256);
        Call(f_surface_set_target, surface);
        SetMsdf(styled);
        Call(f_surface_reset_target);
        Call(f_surface_free, surface);
        ExpectNear(Held(M, "u_vOutputSize", 2), {512, 256}, "drawn into a surface");

        // The typist ticks for each program and feeds the MSDF one through its own setter.
        TypistLog().clear();
        g_drawnElement = &plain;
        const Value typist = FakeTypist();
        SetStandard(plain, typist);
        SetMsdf(plain, typist);
        g_drawnElement = nullptr;
        EXPECT_EQ(TypistLog(), (std::vector<std::string>{"tick(element,scope)", "standard", "tick(element,scope)",
                                                          "msdf"}));
    });
}
