// The text element's shader uniforms in a running game: what each program holds after the element's
// setters ran (read from the programs' own copies of their uniform blocks), what is sent only while
// it can differ, and how the two text shaders draw each effect on llvmpipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/model/shaders.h"
#include "textlib/support/library_script.h"
#include "tools/zvpack/lib/tags.h"

namespace e2e_eluniform {

using namespace zv;
using namespace zv::textlib;
using textprobe::Console;
using textprobe::InLibraryGame;

namespace {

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

}  // namespace

// The standard text shader: every value of the uniform table, and the three groups that are sent
// only while they can differ from what the program holds.
TEST(TextElementUniforms, StandardUniformsAreSentOnlyWhileTheyCanDiffer) {
    E2EHarness h(TextFixture_Options());
    InLibraryGame(h, [&] {
        const int32_t S = kShaderStandard;
        Value state = Call(zvl_Script___vevizuri_get_state);
        Value plain = NewElement("plain", "plain");
        plain[v___animation_time] = 12.5;
        plain[v___animation_blink_state] = 0;
        plain[v___blend_colour] = 0xFF8000;
        plain[v___blend_alpha] = 1;
        ASSERT_TRUE(static_cast<bool>(state[v___standard_anim_desync]))
            << "start-up leaves an upload pending";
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
        EXPECT_TRUE(static_cast<bool>(state[v___msdf_anim_desync]))
            << "the MSDF program's upload still waits";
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
TEST(TextElementUniforms, MsdfUniformsKeepTheirOwnFlagsAndAddShadowBorderAndOutputSize) {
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
        EXPECT_EQ(TypistLog(), (std::vector<std::string>{"tick(element,scope)", "standard",
                                                         "tick(element,scope)", "msdf"}));
    });
}

// ---- the look on llvmpipe ----

namespace {

// A window region read back: its pixels (0xAABBGGRR) and the box of those that differ from the
// background.
struct Region {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<uint32_t> px;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // inclusive; right < 0: no ink
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y - y0) * w + (x - x0)]; }
    bool Inked() const { return right >= 0; }
};

constexpr int kReadW = 140, kReadH = 100;

Region ReadRegion(uint32_t background) {
    Region r;
    int32_t w = kReadW, h = kReadH;
    uint32_t kind = 0;
    uint8_t* bytes = GR_D3D_ReadScreenPixels(0, 0, &w, &h, &kind);
    if (bytes == nullptr) {
        ADD_FAILURE() << "no pixels";
        return r;
    }
    r.w = w;
    r.h = h;
    r.px.resize(static_cast<size_t>(w) * h);
    std::memcpy(r.px.data(), bytes, r.px.size() * 4);
    MemoryManager_Free(bytes, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((r.At(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x);
                r.top = std::min(r.top, y);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

int Channel(uint32_t rgba, int shift) {
    return static_cast<int>((rgba >> shift) & 0xFF);
}

// Whether two colours agree within an anti-aliased edge's rounding in each channel.
bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
    return true;
}

// The game draws the global element "eluniform_look" every frame as draw will: the uniforms of the
// shader its model needs, then page 0 of its model, at the layout's origin.
struct LookFrame {
    double time = 0;
    double blink = 1;
};
LookFrame& Look() {
    static LookFrame frame;
    return frame;
}

void DrawLookElement(CInstance* self) {
    Script script("probe draw", self, self);
    Value e = Call(f_variable_global_get, "eluniform_look");
    if (e.IsUndefined()) return;
    e[v___animation_time] = Look().time;
    e[v___animation_blink_state] = Look().blink;
    Value model = Invoke(e, v___get_model, true);
    if (model.IsUndefined()) return;
    if (model[v___uses_standard_font]) Invoke(e, v___set_standard_uniforms, Value(), "scope");
    if (model[v___uses_msdf_font]) Invoke(e, v___set_msdf_uniforms, Value(), "scope");
    Invoke(model, v___submit, 0, e[v___msdf_feather_thickness], false);
}

class EluniformLookE2E : public ::testing::Test {
  protected:
    void Begin(E2EOptions o) {
        o.realGpu = true;
        harness_ = std::make_unique<E2EHarness>(o);
        ASSERT_TRUE(harness_->Start()) << Console(*harness_);
        harness_->RunFrames(1);
        ASSERT_TRUE(harness_->Pixel(150, 110, &background_));
        DrawProbe_Closure() = DrawLookElement;
    }
    void TearDown() override {
        DrawProbe_Closure() = nullptr;
        harness_.reset();
    }
    // Makes the drawn element; setup changes its members before its model is built.
    void Show(const char* text, const std::function<void(Value&)>& setup = nullptr,
              const char* font = nullptr) {
        ASSERT_TRUE(StepProbe_Run(*harness_, [&](CInstance* self) {
            Script script("probe", self, self);
            // A new id each time: the element cache would otherwise hand back the last one.
            Value e = Call(zvl_Script_vevizuri, text, ++shown_);
            e[v___starting_font] = font ? font : textfixture::kFont;
            e[v___model_cache_name_dirty] = true;
            if (setup) setup(e);
            Call(f_variable_global_set, "eluniform_look", e);
        }));
    }
    Region Frame(double time, double blink = 1) {
        Look().time = time;
        Look().blink = blink;
        harness_->RunFrames(1);
        return ReadRegion(background_);
    }
    std::unique_ptr<E2EHarness> harness_;
    uint32_t background_ = 0;
    int shown_ = 0;
};

}  // namespace

// Every animated effect on "HHHH" (four solid 10 x 20 glyphs): at two animation times the glyphs
// stay within the effect's reach of where plain text lies, and the picture changes between them.
TEST_F(EluniformLookE2E, EachEffectMovesWithinItsAmplitudeAndChangesWithTime) {
    Begin(TextFixture_Options());
    Show("\n   HHHH");
    const Region plain = Frame(0);
    ASSERT_TRUE(plain.Inked()) << Console(*harness_);
    EXPECT_EQ(plain.left, 15);
    EXPECT_EQ(plain.right, 54);
    EXPECT_EQ(plain.top, 20);
    EXPECT_EQ(plain.bottom, 39);
    EXPECT_EQ(plain.At(20, 30) & 0xFFFFFF, 0xFFFFFFu);

    const struct {
        const char* tag;
        int dx, dy;      // how far beyond plain text the effect may reach
        bool moves;      // the ink's place changes between the two times
        bool recolours;  // the colour changes between the two times
    } effects[] = {
        {"wave", 0, 5, true, false},   {"shake", 3, 3, true, false},   {"wobble", 7, 2, true, false},
        {"pulse", 3, 5, true, false},  {"wheel", 2, 2, true, false},   {"jitter", 2, 3, true, false},
        {"slant", 4, 0, false, false}, {"rainbow", 0, 0, false, true}, {"cycle", 0, 0, false, true},
    };
    for (const auto& fx : effects) {
        SCOPED_TRACE(fx.tag);
        Show(("\n   [" + std::string(fx.tag) + "]HHHH").c_str());
        const Region a = Frame(0), b = Frame(15.7);
        for (const Region* r : {&a, &b}) {
            ASSERT_TRUE(r->Inked());
            EXPECT_GE(r->left, plain.left - fx.dx);
            EXPECT_LE(r->right, plain.right + fx.dx);
            EXPECT_GE(r->top, plain.top - fx.dy);
            EXPECT_LE(r->bottom, plain.bottom + fx.dy);
        }
        if (fx.moves) {
            EXPECT_NE(a.px, b.px) << "the glyphs move with time";
        } else if (!fx.recolours) {
            EXPECT_EQ(a.px, b.px);
        }
        if (fx.recolours) {
            EXPECT_EQ(a.left, plain.left);
            EXPECT_EQ(a.bottom, plain.bottom);
            EXPECT_NE(a.At(20, 30), b.At(20, 30)) << "the colour moves on with time";
            EXPECT_NE(a.At(20, 30) & 0xFFFFFF, 0xFFFFFFu);
        }
    }
    // Slant leans the tops right: the top row starts further right than the bottom row.
    Show("\n   [slant]HHHH");
    const Region slanted = Frame(0);
    auto firstInk = [&](const Region& r, int y) {
        for (int x = 0; x < r.w; ++x)
            if ((r.At(x, y) & 0xFFFFFF) != (background_ & 0xFFFFFF)) return x;
        return -1;
    };
    EXPECT_GT(firstInk(slanted, 20), firstInk(slanted, 39));

    // Blink follows the element's blink state: hidden while off, as plain text while on.
    Show("\n   [blink]HHHH");
    EXPECT_FALSE(Frame(3, 0).Inked());
    EXPECT_EQ(Frame(3, 1).px, plain.px);
}

// The colour settings and the element's fixed reveal, each against plain "HHHH".
TEST_F(EluniformLookE2E, BlendGradientFlashRegionAndRevealColourTheGlyphs) {
    Begin(TextFixture_Options());
    const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    Show("\n   HHHH", [&](Value& e) {
        e[v___blend_colour] = red;
        e[v___blend_alpha] = 1;
    });
    EXPECT_EQ(Frame(0).At(20, 30) & 0xFFFFFF, red);
    Show("\n   HHHH", [&](Value& e) {
        e[v___flash_colour] = green;
        e[v___flash_alpha] = 1;
    });
    EXPECT_EQ(Frame(0).At(20, 30) & 0xFFFFFF, green);
    // The gradient reaches full strength at the glyph's foot and none at its head.
    Show("\n   HHHH", [&](Value& e) {
        e[v___gradient_colour] = blue;
        e[v___gradient_alpha] = 1;
    });
    const Region gradient = Frame(0);
    EXPECT_GT(Channel(gradient.At(20, 20), 0), 240) << std::hex << gradient.At(20, 20);
    EXPECT_LT(Channel(gradient.At(20, 39), 0), 20) << std::hex << gradient.At(20, 39);
    EXPECT_GT(Channel(gradient.At(20, 39), 16), 240);
    // The region's glyphs take its colour, the others keep theirs. Glyph indices count the line
    // break and the spaces: the second and third "H" are glyphs 5 and 6.
    Show("\n   HHHH", [&](Value& e) {
        e[v___region_glyph_start] = 5;
        e[v___region_glyph_end] = 6;
        e[v___region_colour] = red;
        e[v___region_blend] = 1;
    });
    const Region region = Frame(0);
    EXPECT_EQ(region.At(20, 30) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(region.At(30, 30) & 0xFFFFFF, red);
    EXPECT_EQ(region.At(40, 30) & 0xFFFFFF, red);
    EXPECT_EQ(region.At(50, 30) & 0xFFFFFF, 0xFFFFFFu);
    // reveal(6): the first six characters, the line break, three spaces and two "H".
    Show("\n   HHHH", [&](Value& e) {
        e[v___tw_reveal] = 6;
        Value window = e[v___tw_reveal_window_array];
        window[0] = 6;
    });
    const Region revealed = Frame(0);
    EXPECT_EQ(revealed.left, 15);
    EXPECT_EQ(revealed.right, 34);
}

// Text on a curve: the glyphs follow it down and to the right, turned with it.
TEST_F(EluniformLookE2E, BezierTextFollowsTheCurve) {
    Begin(TextFixture_Options());
    Show("HHHHHHHH", [&](Value& e) {
        e[v___bezier_using] = true;
        e[v___bezier_array] = Value::Array({40, 0, 80, 40, 100, 100});
    });
    const Region curve = Frame(0);
    ASSERT_TRUE(curve.Inked()) << Console(*harness_);
    EXPECT_GT(curve.bottom - curve.top, 40) << "a straight line would be 20 high";
    // The first glyph lies at the start, level; the last far down the curve.
    EXPECT_NE(curve.At(5, 10) & 0xFFFFFF, background_ & 0xFFFFFF);
    EXPECT_LT(curve.left, 5);
}

namespace {

// A game with an animated two-frame sprite and an MSDF font whose "A" is a 20 x 30 quad holding the field of
// an 8 x 18 box, 6 pixels in from each side, with a distance range of 8 pixels; the atlas is drawn 1:1. All
// three channels carry the same distance, so the median is that distance.
E2EOptions MsdfAndSpriteGame() {
    constexpr int kSide = 64;
    std::vector<uint8_t> field(kSide * kSide * 4, 0);
    // The glyph's cell covers rows 2..32 or 32..62 depending on the atlas's y origin: the box sits
    // in both.
    auto boxDistance = [](double x, double y, double cellTop) {
        const double dx = std::max(6.0 - x, x - 14.0), dy = std::max(cellTop + 6 - y, y - (cellTop + 24));
        const double outside = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
        return outside > 0 ? -outside : std::max(dx, dy) * -1.0;
    };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const double d = std::max(boxDistance(cx, cy, 2), boxDistance(cx, cy, 32));
            const uint8_t v = static_cast<uint8_t>(std::lround(std::clamp(0.5 + d / 8.0, 0.0, 1.0) * 255));
            uint8_t* p = &field[(static_cast<size_t>(y) * kSide + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    TexturePageInfo atlas;
    atlas.width = atlas.height = kSide;
    atlas.data = Zvpack_EncodeQoif(field.data(), kSide, kSide, false);
    // A sprite of two 16 x 16 frames, red then blue, on a page of its own.
    std::vector<uint8_t> frames(32 * 16 * 4, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &frames[(static_cast<size_t>(y) * 32 + x) * 4];
            p[0] = x < 16 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 16 ? 0 : 255;
        }
    TexturePageInfo sheet;
    sheet.width = 32;
    sheet.height = 16;
    sheet.data = Zvpack_EncodeQoif(frames.data(), 32, 16, false);
    E2EOptions o = TextlibProbe_Options(
        [](DataFileWriter& w) {
            const std::vector<size_t> at =
                Zvpack_WriteTPAG(w, {{0, 0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, 0},
                                     {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 1},
                                     {16, 0, 16, 16, 0, 0, 16, 16, 16, 16, 1}});
            SpriteInfo sprite;
            sprite.name = "spr_msdf";
            sprite.width = sprite.height = kSide;
            sprite.bboxRight = sprite.bboxBottom = kSide - 1;
            sprite.collisionKind = 0;
            sprite.frames = {{"TPAG", at[0]}};
            SpriteInfo animated;
            animated.name = "spr_frames";
            animated.width = animated.height = 16;
            animated.bboxRight = animated.bboxBottom = 15;
            animated.collisionKind = 0;
            animated.playbackSpeed = 1.0f;
            animated.playbackSpeedType = 1;
            animated.frames = {{"TPAG", at[1]}, {"TPAG", at[2]}};
            Zvpack_WriteSPRT(w, {sprite, animated});
            Zvpack_WriteTAGS(w, {{1, 0, {"vevizuri msdf"}}});
        },
        {atlas, sheet});
    o.files["spr_msdf.json"] = R"({"atlas": {"size": 32, "distanceRange": 8, "width": 64, "height": 64},
        "metrics": {"lineHeight": 1.0},
        "glyphs": [{"unicode": 65, "advance": 0.7,
                    "planeBounds": {"left": 0, "top": 0.9375, "right": 0.625, "bottom": 0},
                    "atlasBounds": {"left": 0, "top": 32, "right": 20, "bottom": 2}}], "kerning": []})";
    return o;
}

}  // namespace

// The MSDF text shader: the fill from the field's median, a border around it, and a shadow behind
// both, offset to the lower right.
TEST_F(EluniformLookE2E, MsdfTextDrawsItsFillBorderAndShadow) {
    Begin(MsdfAndSpriteGame());
    const uint32_t red = 0x0000FF, blue = 0xFF0000;
    Show("A", nullptr, "spr_msdf");
    const Region plain = Frame(0);
    ASSERT_TRUE(plain.Inked()) << Console(*harness_);
    const int cx = (plain.left + plain.right) / 2, cy = (plain.top + plain.bottom) / 2;
    EXPECT_EQ(plain.At(cx, cy) & 0xFFFFFF, 0xFFFFFFu);
    // The box inside the quad, not the quad; its edges may each take one anti-aliased pixel.
    EXPECT_NEAR(plain.right - plain.left + 1, 8, 2) << "the box inside the quad, not the quad";
    EXPECT_NEAR(plain.bottom - plain.top + 1, 18, 2);

    Show(
        "A",
        [&](Value& e) {
            e[v___msdf_border_colour] = red;
            e[v___msdf_border_thickness] = 2;
        },
        "spr_msdf");
    const Region bordered = Frame(0);
    EXPECT_EQ(bordered.At(cx, cy) & 0xFFFFFF, 0xFFFFFFu) << "the fill stays in front";
    EXPECT_EQ(bordered.At(plain.left - 1, cy) & 0xFFFFFF, red) << std::hex << bordered.At(plain.left - 1, cy);
    EXPECT_EQ(bordered.At(plain.right + 1, cy) & 0xFFFFFF, red);
    EXPECT_EQ(bordered.At(cx, plain.top - 1) & 0xFFFFFF, red);
    EXPECT_NEAR(bordered.left, plain.left - 2, 1);
    EXPECT_NEAR(bordered.bottom, plain.bottom + 2, 1);

    Show(
        "A",
        [&](Value& e) {
            e[v___msdf_shadow_colour] = blue;
            e[v___msdf_shadow_alpha] = 1;
            e[v___msdf_shadow_xoffset] = 2;
            e[v___msdf_shadow_yoffset] = 2;
        },
        "spr_msdf");
    const Region shadowed = Frame(0);
    EXPECT_EQ(shadowed.At(cx, cy) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(Near(shadowed.At(plain.right + 1, plain.bottom + 1), blue))
        << "below and right: " << std::hex << shadowed.At(plain.right + 1, plain.bottom + 1);
    EXPECT_EQ(shadowed.At(plain.left - 1, plain.top - 1), background_) << "not above nor left";
    EXPECT_EQ(shadowed.left, plain.left);
    EXPECT_EQ(shadowed.top, plain.top);
    EXPECT_GT(shadowed.right, plain.right);
    EXPECT_GT(shadowed.bottom, plain.bottom);

    // The feather scales the field's range that the page hands over: below 1 the edge's ramp spreads
    // over more pixels, so more of the centre row is neither background nor full white.
    auto ramp = [&](const Region& r) {
        int n = 0;
        for (int x = 0; x < r.w; ++x) {
            const uint32_t c = r.At(x, cy) & 0xFFFFFF;
            n += c != (background_ & 0xFFFFFF) && c != 0xFFFFFFu;
        }
        return n;
    };
    Show(
        "A", [&](Value& e) { e[v___msdf_feather_thickness] = 0.25; }, "spr_msdf");
    const Region feathered = Frame(0);
    EXPECT_GT(ramp(feathered), ramp(plain) + 2);
    EXPECT_EQ(feathered.At(cx, cy) & 0xFFFFFF, 0xFFFFFFu);
}

// An animated sprite in the text shows one frame at a time, chosen by the animation time and its
// speed (0.5 frames per unit here): red, then blue, then red again.
TEST_F(EluniformLookE2E, AnInlineSpriteShowsOneFrameAtATime) {
    Begin(MsdfAndSpriteGame());
    Show("[spr_frames,0,0.5]", nullptr, "spr_msdf");
    const uint32_t red = 0x0000FF, blue = 0xFF0000;
    const Region first = Frame(0), second = Frame(2.5), third = Frame(4.5);
    ASSERT_TRUE(first.Inked()) << Console(*harness_);
    const int x = (first.left + first.right) / 2, y = (first.top + first.bottom) / 2;
    EXPECT_EQ(first.right - first.left + 1, 16);
    EXPECT_EQ(first.At(x, y) & 0xFFFFFF, red) << std::hex << first.At(x, y);
    EXPECT_EQ(second.At(x, y) & 0xFFFFFF, blue) << std::hex << second.At(x, y);
    EXPECT_EQ(third.At(x, y) & 0xFFFFFF, red);
    // Without a speed: one quad, the frame asked for, at every time.
    Show("[spr_frames,1]", nullptr, "spr_msdf");
    EXPECT_EQ(Frame(0).At(x, y) & 0xFFFFFF, blue);
    EXPECT_EQ(Frame(2.5).At(x, y) & 0xFFFFFF, blue);
}

namespace {

// A typist that reveals as the test says: its setter writes the typewriter uniforms of the standard
// shader, which the element has selected for it.
struct Reveal {
    int method = 1;
    float head = 0, tail = 0, smoothness = 0;
    float startY = 0, startScale = 1, alphaDuration = 1;
};
Reveal& TypistReveal() {
    static Reveal r;
    return r;
}
RValue* RevealingTypistSet(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    Script script("revealing typist __set_shader_uniforms", s, o);
    const Reveal& v = TypistReveal();
    auto handle = [](const char* name) { return Call(f_shader_get_uniform, kShaderStandard, name); };
    Call(f_shader_set_uniform_i, handle("u_iTypewriterUseLines"), 0);
    Call(f_shader_set_uniform_i, handle("u_iTypewriterMethod"), v.method);
    Call(f_shader_set_uniform_i, handle("u_iTypewriterCharMax"), 0);
    Call(f_shader_set_uniform_f, handle("u_fTypewriterSmoothness"), v.smoothness);
    Call(f_shader_set_uniform_f, handle("u_vTypewriterStartPos"), 0, v.startY);
    Call(f_shader_set_uniform_f, handle("u_vTypewriterStartScale"), v.startScale, v.startScale);
    Call(f_shader_set_uniform_f, handle("u_fTypewriterStartRotation"), 0);
    Call(f_shader_set_uniform_f, handle("u_fTypewriterAlphaDuration"), v.alphaDuration);
    Call(f_shader_set_uniform_f_array, handle("u_fTypewriterWindowArray"),
         Value::Array({v.head, v.tail, 0, 0, 0, 0}));
    return Return(r, Value());
}
RValue* RevealingTypistTick(CInstance*, CInstance*, RValue* r, int, RValue**) {
    return Return(r, Value());
}

void DrawWithRevealingTypist(CInstance* self) {
    Script script("probe draw", self, self);
    Value e = Call(f_variable_global_get, "eluniform_look");
    Value typist = Value::Struct();
    SetMember(typist, "__tick", MethodOf(RevealingTypistTick));
    SetMember(typist, "__set_shader_uniforms", MethodOf(RevealingTypistSet));
    Invoke(e, v___set_standard_uniforms, typist, "scope");
    Invoke(Invoke(e, v___get_model, true), v___submit, 0, 1, false);
}

}  // namespace

// The reveal windows: characters behind the head show, the one under it is part-way, those ahead
// are hidden; hiding (the ease code plus 15) turns that round; the ease moves a glyph in from its
// start offset and scale. "\n   HHHH": the four "H" are characters 4 to 7.
TEST_F(EluniformLookE2E, TypewriterWindowsRevealHideAndEaseTheGlyphs) {
    Begin(TextFixture_Options());
    Show("\n   HHHH");
    DrawProbe_Closure() = DrawWithRevealingTypist;
    auto grey = [](uint32_t c) { return Channel(c, 0); };
    const int h0 = 20, h1 = 30, h2 = 40, h3 = 50, y = 30;  // the centres of the four "H"

    TypistReveal() = Reveal{1, 5.5f, 5.5f};
    const Region typing = Frame(0);
    EXPECT_EQ(typing.At(h0, y) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NEAR(grey(typing.At(h1, y)), 128, 8) << "half-way: half its alpha";
    EXPECT_EQ(typing.At(h2, y), background_);
    EXPECT_EQ(typing.At(h3, y), background_);

    TypistReveal() = Reveal{16, 5.5f, 5.5f};
    const Region hiding = Frame(0);
    EXPECT_EQ(hiding.At(h0, y), background_);
    EXPECT_NEAR(grey(hiding.At(h1, y)), 128, 8);
    EXPECT_EQ(hiding.At(h3, y) & 0xFFFFFF, 0xFFFFFFu);

    // A smoothness of 2 spreads the fade over two characters behind the head.
    TypistReveal() = Reveal{1, 7.0f, 5.0f, 2.0f};
    const Region smooth = Frame(0);
    EXPECT_EQ(smooth.At(h0, y) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NEAR(grey(smooth.At(h1, y)), 255, 8);
    EXPECT_NEAR(grey(smooth.At(h2, y)), 128, 8);
    EXPECT_EQ(smooth.At(h3, y), background_);

    // Start 10 higher at half size with a linear ease: the half-shown glyph sits 5 higher, at three
    // quarters of its size (15 high), fully opaque once the alpha duration is a quarter.
    TypistReveal() = Reveal{1, 5.5f, 5.5f, 0, -10, 0.5f, 0.25f};
    const Region eased = Frame(0);
    int top = -1, bottom = -1;
    for (int row = 0; row < eased.h; ++row)
        if ((eased.At(h1, row) & 0xFFFFFF) != (background_ & 0xFFFFFF)) {
            if (top < 0) top = row;
            bottom = row;
        }
    EXPECT_NEAR(top, 20 + 2.5 - 5, 1);
    EXPECT_NEAR(bottom + 1, 40 - 2.5 - 5, 1);
    EXPECT_EQ(eased.At(h1, 25) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(eased.At(h0, 20) & 0xFFFFFF, 0xFFFFFFu) << "a shown glyph stays in place";
    DrawProbe_Closure() = DrawLookElement;
}

}  // namespace e2e_eluniform
