// Layer effects in a running game on the real device: the room's filters from the data file (the
// tint filter on one layer alone, the greyscale filter over everything below it), filters made,
// set, moved and switched from scripts, and a script effect receiving its hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/effects/effects_manager.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/room_pixels.h"
#include "tests/e2e/step_probe.h"
#include "tests/graphics/textured_glsl.h"
#include "tools/zvpack/lib/glsl.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/feds.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_effects {

namespace {

constexpr int32_t kRoomW = 64, kRoomH = 48;
constexpr int32_t kBoxesLayer = 2, kScriptLayer = 5;
// Pixels as the frame reads back: 0xAABBGGRR.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kWhite = 0xFFFFFFFFu,
                   kBlack = 0xFF000000u;

// What the script effect's hooks saw.
struct HookLog {
    std::map<std::string, int> calls;
    int normalBegins = 0, normalEnds = 0;  // in the Draw pass (event 8, 0)
    int lastLayer = -1;
};
HookLog g_log;

// obj_box's Draw: a white square from (x + 8, 8) to (x + 23, 23).
void BoxDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "draw_set_colour", {Val(0xFFFFFF)});
    const double x = self->x;
    Call(self, "draw_rectangle", {Val(x + 8), Val(8), Val(x + 23), Val(23), Val(0)});
}

template <const char* Name>
RValue* Hook(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    const std::string name = Name;
    ++g_log.calls[name];
    if (argc > 0) g_log.lastLayer = RValue_ToInt32(args[0]);
    if (event_type == 8 && event_number == 0) {
        if (name == "layer_begin") ++g_log.normalBegins;
        if (name == "layer_end") ++g_log.normalEnds;
    }
    return result;
}
constexpr char kStep[] = "step", kBegin[] = "layer_begin", kEnd[] = "layer_end", kRoomStart[] = "room_start",
               kRoomEnd[] = "room_end", kCleanup[] = "cleanup";

// The script effect's constructor: each hook a method over its own script.
RValue* EffectConstructor(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    for (const char* hook : {kStep, kBegin, kEnd, kRoomStart, kRoomEnd, kCleanup}) {
        int32_t script = -1;
        Function_FindIdByName((std::string("fx_hook_") + hook).c_str(), &script);
        Val method = Call(self, "method", {Val(), Val(script)});
        Self_AsObject(self)->AddValue(hook, &method.v, PROPERTY_ENUMERABLE | PROPERTY_WRITABLE);
    }
    return result;
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_box_Draw_0", AsCompiled(&BoxDraw)},
    {"zvl_Script__effect_probe", EffectConstructor},
    {"zvl_Script_fx_hook_step", Hook<kStep>},
    {"zvl_Script_fx_hook_layer_begin", Hook<kBegin>},
    {"zvl_Script_fx_hook_layer_end", Hook<kEnd>},
    {"zvl_Script_fx_hook_room_start", Hook<kRoomStart>},
    {"zvl_Script_fx_hook_room_end", Hook<kRoomEnd>},
    {"zvl_Script_fx_hook_cleanup", Hook<kCleanup>},
};
const CompiledFunctionTable kTable{kDefs, 8};

// A filter over a second texture: the layer's colours mixed toward the sampler's sprite, once the
// sprite's size has reached its uniform.
const char kOverlayPixel[] = R"(#version 450 core
layout(std140, binding = 16) uniform Overlay { vec2 g_OverlayDimensions; float g_Mix; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
layout(binding = 1) uniform sampler2D g_Overlay;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  vec4 base = texture(zv_BaseTexture, v_uv);
  vec4 over = texture(g_Overlay, v_uv);
  float sized = g_OverlayDimensions.x == 8.0 ? 1.0 : 0.0;
  o_colour = vec4(mix(base.rgb, over.rgb, g_Mix * sized), base.a);
}
)";

// A filter that paints the whole target blue, whatever its picture holds.
const char kFillPixel[] = R"(#version 450 core
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  o_colour = vec4(0.0, 0.0, 1.0, 1.0) + 0.0 * texture(zv_BaseTexture, v_uv);
}
)";

// A definition of every parameter type over the tint filter's shader, with the sprite its samplers
// name.
void WriteParameterAssets(DataFileWriter& w) {
    std::vector<EffectDefinitionInfo> defs = Zvpack_FilterDefinitions();
    defs.push_back({"_filter_params", R"({"name": "_filter_tint", "type": "filter", "parameters": [
        {"name": "g_TintCol", "type": "float", "elements": 4, "defaults": [1, 0.5, 0.25, 1]},
        {"name": "f_speed", "type": "float", "elements": 1, "default": 2.5, "convertValueToTimeModulated": 2},
        {"name": "i_grid", "type": "int", "elements": 2, "arraysize": 3, "defaults": [1, 2, 3, 4, 5, 6]},
        {"name": "b_on", "type": "bool", "elements": 1, "default": true},
        {"name": "s_tex", "type": "sampler", "elements": 1, "default": "spr_noise", "options": "repeat"},
        {"name": "s_many", "type": "sampler", "elements": 1, "arraysize": 2, "defaults": ["spr_none", "spr_noise"]}]})"});
    defs.push_back({"_filter_overlay", R"({"name": "_filter_overlay", "type": "filter", "parameters": [
        {"name": "g_Overlay", "type": "sampler", "elements": 1, "default": "spr_noise", "options": "filter"},
        {"name": "g_Mix", "type": "float", "elements": 1, "default": 1}]})"});
    // The tint filter again, saying that a clear picture stays clear under it.
    defs.push_back({"_filter_tint_clear", R"({"name": "_filter_tint", "type": "filter", "clear_stays_clear": true,
        "parameters": [{"name": "g_TintCol", "type": "float", "elements": 4, "defaults": [1, 1, 1, 1]}]})"});
    defs.push_back({"_filter_fill", R"({"name": "_filter_fill", "type": "filter", "parameters": []})"});
    Zvpack_WriteFEDS(w, defs);
    std::vector<ShaderInfo> shaders;
    std::string error;
    EXPECT_TRUE(Zvpack_FilterShaders(&shaders, &error)) << error;
    ShaderInfo overlay;
    EXPECT_TRUE(
        Zvpack_ShaderFromGlsl("_filter_overlay_shader", kTexturedVertexGlsl, kOverlayPixel, &overlay, &error))
        << error;
    shaders.push_back(overlay);
    ShaderInfo fill;
    EXPECT_TRUE(Zvpack_ShaderFromGlsl("_filter_fill_shader", kTexturedVertexGlsl, kFillPixel, &fill, &error))
        << error;
    shaders.push_back(fill);
    Zvpack_WriteSHDR(w, shaders);
    // spr_noise is magenta.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8 * 8; ++i) rgba.insert(rgba.end(), {0xFF, 0x00, 0xFF, 0xFF});
    TexturePageInfo page;
    page.width = page.height = 8;
    page.data = Zvpack_EncodeQoif(rgba.data(), 8, 8, false);
    Zvpack_WriteTXTR(w, {page});
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    SpriteInfo noise;
    noise.name = "spr_noise";
    noise.width = noise.height = 8;
    noise.bboxRight = noise.bboxBottom = 7;
    noise.collisionKind = 0;
    noise.frames = {{"TPAG", at[0]}};
    Zvpack_WriteSPRT(w, {noise});
}

// The room, deepest first: a red background; the white square of obj_box under the tint filter
// (green, that layer alone); the probe; an effect layer named for the greyscale filter (off); a
// layer named for the script effect.
// The room shows at the window's top-left corner, or with withView through a view just to the right
// of that; withView also puts a second box on the probe's layer, above the tint, at x 32. With
// twoViews the room shows twice, through a view at the window's left and one just to its right.
E2EOptions EffectsRoom(bool realGpu = true, bool withView = false, bool twoViews = false) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e layer effects";
    g.roomOrder = {0};
    // The window shows the application surface pixel for pixel: the room, or the room and the view
    // beside it.
    g.windowWidth = withView ? 2 * kRoomW : kRoomW;
    g.windowHeight = kRoomH;
    g.firstInstanceId = 100003;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo box;
    box.name = "obj_box";
    box.events.resize(9);
    box.events[8] = {{0, 0}};
    ObjectInfo probe;
    probe.name = "obj_probe";
    Zvpack_WriteOBJT(w, 17, {box, probe});
    std::vector<std::optional<ScriptInfo>> scripts = {ScriptInfo{"_effect_probe", 1, true}};
    int32_t code = 2;
    for (const char* hook : {kStep, kBegin, kEnd, kRoomStart, kRoomEnd, kCleanup})
        scripts.push_back(ScriptInfo{std::string("fx_hook_") + hook, code++, false});
    Zvpack_WriteSCPT(w, scripts);

    RoomInfo room;
    room.name = "rm_effects";
    room.width = kRoomW;
    room.height = kRoomH;
    room.colour = 0;
    room.instances = {{0, 0, 0, 100001}, {0, 0, 1, 100002}};
    if (withView) {
        RoomViewRecord view;
        view.fields = {1, 0, 0, kRoomW, kRoomH, kRoomW, 0, kRoomW, kRoomH, 0, 0, -1, -1, -1};
        room.views = {view};
        if (twoViews) {
            room.views.insert(room.views.begin(), view);
            room.views[0].fields[5] = 0;
        }
        room.flags |= 1;
        room.instances.push_back({32, 0, 0, 100003});
    }
    LayerInfo back = RoomLayer("Back", 1, 1, 300);
    back.bgColour = kRed;
    LayerInfo boxes = RoomLayer("Boxes", kBoxesLayer, 2, 200);
    boxes.instanceIds = {100001};
    boxes.effectEnabled = true;
    boxes.effectType = std::string("_filter_tint");
    boxes.effectParams = {{1, "g_TintCol", "#FF00FF00"}};
    LayerInfo instances = RoomLayer("Instances", 3, 2, 150);
    instances.instanceIds = {100002};
    if (withView) instances.instanceIds.push_back(100003);
    LayerInfo grey = RoomLayer("filter_greyscale", 4, 6, 100);
    LayerInfo script = RoomLayer("effect_probe", kScriptLayer, 2, 50);
    script.effectEnabled = true;
    // The room file's values of each kind: floats (two under one name make an array), a colour as
    // four floats, a texture by its sprite's name.
    LayerInfo params = RoomLayer("Params", 6, 2, 40);
    params.effectType = std::string("_filter_params");
    params.effectParams = {{0, "f_speed", "0.75"},
                           {1, "g_TintCol", "#80402010"},
                           {0, "i_grid", "3"},
                           {0, "i_grid", "4"},
                           {2, "s_tex", "spr_noise"}};
    room.layers = {back, boxes, instances, grey, script, params};
    Zvpack_WriteROOM(w, {room});
    WriteParameterAssets(w);
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &kTable;
    o.realGpu = realGpu;
    return o;
}

// The square's pixel and the background's, after two frames.
void ExpectFrame(E2EHarness& h, uint32_t square, uint32_t background, const char* when) {
    ASSERT_EQ(h.RunFrames(2), 2);
    uint32_t s = 0, b = 0;
    ASSERT_TRUE(h.Pixel(15, 15, &s));
    ASSERT_TRUE(h.Pixel(40, 30, &b));
    EXPECT_TRUE(NearRgba(s, square)) << when << ": square " << std::hex << s;
    EXPECT_TRUE(NearRgba(b, background)) << when << ": background " << std::hex << b;
}

std::vector<double> Numbers(const Val& array) {
    std::vector<double> out;
    if (array.Kind() != VALUE_ARRAY || !array.v.arr) return out;
    for (int32_t i = 0; i < array.v.arr->length; ++i) out.push_back(RValue_ToReal(&array.v.arr->items[i]));
    return out;
}

bool EffectLayerListed(int32_t id) {
    for (int32_t listed : g_RunRoom->effectLayers)
        if (listed == id) return true;
    return false;
}

TEST(EffectsE2E, RoomFiltersAndScriptsChangeWhatIsDrawn) {
    E2EHarness h(EffectsRoom());
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);

    // The room file's tint, on its layer alone: the square turns green over the untouched red.
    ExpectFrame(h, kGreen, kRed, "room tint");
    Val roomFx = Call(probe, "layer_get_fx", {Val("Boxes")});
    ASSERT_EQ(roomFx.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Call(probe, "fx_get_name", {roomFx}).Text(), "_filter_tint");
    EXPECT_EQ(Call(probe, "fx_get_single_layer", {roomFx}).Real(), 1);
    EXPECT_EQ(Numbers(Call(probe, "fx_get_parameter", {roomFx, Val("g_TintCol")})),
              (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(Call(probe, "fx_get_parameter", {roomFx, Val("g_tintcol")}).Real(), -1);  // names are exact
    {
        // Let go before the frames below: the collector does not see values the test holds.
        Val names = Call(probe, "fx_get_parameter_names", {roomFx});
        ASSERT_EQ(names.Kind(), VALUE_ARRAY);
        ASSERT_EQ(names.v.arr->length, 1);
        EXPECT_STREQ(RValue_StringText(&names.v.arr->items[0]), "g_TintCol");
    }
    EXPECT_EQ(Call(probe, "fx_create", {Val("no_such_effect")}).Real(), -1);
    // The layer named for the greyscale filter holds it, switched off by the room file.
    EXPECT_EQ(Call(probe, "layer_get_fx", {Val("filter_greyscale")}).Kind(), VALUE_OBJECT);
    EXPECT_EQ(Call(probe, "layer_fx_is_enabled", {Val("filter_greyscale")}).Real(), 0);

    // The script's effect is let go while its layer still holds it (the collector does not see
    // values the test holds).
    {
        // A new tint from a script, blue, over everything drawn so far.
        Val fx = Call(probe, "fx_create", {Val("_filter_tint")});
        ASSERT_EQ(fx.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Call(probe, "fx_get_single_layer", {fx}).Real(), 0);
        Call(probe, "fx_set_parameter", {fx, Val("g_TintCol"), Val(0), Val(0), Val(1), Val(1)});
        EXPECT_EQ(Numbers(Call(probe, "fx_get_parameter", {fx, Val("g_TintCol")})),
                  (std::vector<double>{0, 0, 1, 1}));
        Call(probe, "layer_set_fx", {Val("Boxes"), fx});
        Call(probe, "layer_set_fx", {Val("Boxes"), fx});
        EXPECT_EQ(std::count(g_RunRoom->effectLayers.begin(), g_RunRoom->effectLayers.end(), kBoxesLayer), 1);
        ExpectFrame(h, kBlue, kBlack, "script tint");

        // Off: drawn as without an effect; on again for the layer alone.
        Call(probe, "layer_enable_fx", {Val("Boxes"), Val(0)});
        EXPECT_EQ(Call(probe, "layer_fx_is_enabled", {Val("Boxes")}).Real(), 0);
        ExpectFrame(h, kWhite, kRed, "tint off");
        Call(probe, "layer_enable_fx", {Val("Boxes"), Val(1)});
        Call(probe, "fx_set_single_layer", {fx, Val(1)});
        EXPECT_EQ(Call(probe, "fx_get_single_layer", {fx}).Real(), 1);
        ExpectFrame(h, kBlue, kRed, "tint on the layer alone");
    }

    // The greyscale filter over everything below it: blue and red by their luminance.
    Call(probe, "layer_enable_fx", {Val("filter_greyscale"), Val(1)});
    ExpectFrame(h, 0xFF1D1D1Du, 0xFF4C4C4Cu, "greyscale");
    // The tint's capture and the greyscale's copy, one after the other: one surface serves both.
    EXPECT_EQ(g_EffectsManager.pool.size(), 1u);
    Call(probe, "fx_set_parameter",
         {Call(probe, "layer_get_fx", {Val("filter_greyscale")}), Val("g_Intensity"), Val(0)});
    ExpectFrame(h, kBlue, kRed, "greyscale at intensity 0");

    // Cleared: the layer no longer holds an effect, nor the room's list the layer.
    Call(probe, "layer_clear_fx", {Val("Boxes")});
    EXPECT_EQ(Call(probe, "layer_get_fx", {Val("Boxes")}).Real(), -1);
    EXPECT_FALSE(EffectLayerListed(kBoxesLayer));
    EXPECT_EQ(Call(probe, "layer_fx_is_enabled", {Val("no_such_layer")}).Real(), 1);
    ExpectFrame(h, kWhite, kRed, "cleared");
    EXPECT_EQ(ErrorOf([&] {
                  Call(probe, "layer_set_fx", {Val("Boxes"), Val(3)});
              }),
              "layer_set_fx() - second parameter should be an FX object");
    EXPECT_EQ(ErrorOf([&] { Call(probe, "fx_get_name", {Val(3)}); }),
              "fx_get_name() - parameter should be an FX object");
}

bool Hide(E2EHarness& h, CInstance* instance) {
    RValue hidden{};
    hidden.kind = VALUE_REAL;
    hidden.real = 0;
    return h.SetInstanceVar(instance, "visible", hidden);
}

// The Boxes layer alone under a filter made from the definition, tinted green where it has the
// parameter.
Val FilterBoxesAlone(CInstance* probe, const char* definition) {
    Val fx = Call(probe, "fx_create", {Val(definition)});
    Call(probe, "fx_set_single_layer", {fx, Val(1)});
    Call(probe, "fx_set_parameter", {fx, Val("g_TintCol"), Val(0), Val(1), Val(0), Val(1)});
    Call(probe, "layer_set_fx", {Val("Boxes"), fx});
    return fx;
}

// The game started with the Boxes layer alone under the definition's filter; its box, or none.
CInstance* StartFiltered(E2EHarness& h, const char* definition) {
    CInstance* probe = h.Start() ? h.FirstInstance("obj_probe") : nullptr;
    CInstance* box = probe ? h.FirstInstance("obj_box") : nullptr;
    if (box) FilterBoxesAlone(probe, definition);
    return box;
}

// A filter that keeps clear clear, on one layer whose layer draws nothing this frame, adds no pass
// over the target: the frame writes what it writes with the filter off (the capture stays
// transparent, so it is not cleared again), and looks the same.
TEST(EffectsE2E, AFilteredLayerThatDrawsNothingAddsNoPass) {
    E2EHarness h(EffectsRoom());
    CInstance* box = StartFiltered(h, "_filter_tint_clear");
    ASSERT_NE(box, nullptr);
    CInstance* probe = h.FirstInstance("obj_probe");
    ExpectFrame(h, kGreen, kRed, "clear-keeping tint");
    ASSERT_TRUE(Hide(h, box));
    const auto writesOfAFrame = [&] {
        const uint64_t before = GR_D3D_TextureWriteCount();
        h.RunFrames(1);
        return GR_D3D_TextureWriteCount() - before;
    };
    writesOfAFrame();
    const uint64_t filtered = writesOfAFrame();
    uint32_t withFilter = 0, without = 0;
    ASSERT_TRUE(h.Pixel(15, 15, &withFilter));
    Call(probe, "layer_enable_fx", {Val("Boxes"), Val(0)});
    writesOfAFrame();
    const uint64_t plain = writesOfAFrame();
    ASSERT_TRUE(h.Pixel(15, 15, &without));
    EXPECT_EQ(filtered, plain) << "the capture, left transparent, is not cleared again";
    EXPECT_EQ(withFilter, without);
    EXPECT_TRUE(NearRgba(without, kRed)) << std::hex << without;
}

// Any other filter on one layer runs its pass though the layer drew nothing: what it paints over a
// clear picture shows.
TEST(EffectsE2E, AFilterThatPaintsOverAClearPictureRunsOnALayerThatDrewNothing) {
    E2EHarness h(EffectsRoom());
    CInstance* box = StartFiltered(h, "_filter_fill");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(Hide(h, box));
    ExpectFrame(h, kBlue, kBlue, "fill over an empty layer");
}

TEST(EffectsE2E, AScriptEffectReceivesItsHooks) {
    g_log = HookLog{};
    {
        E2EHarness h(EffectsRoom());
        ASSERT_TRUE(h.Start());
        CInstance* probe = h.FirstInstance("obj_probe");
        ASSERT_NE(probe, nullptr);
        Val fx = Call(probe, "layer_get_fx", {Val("effect_probe")});
        ASSERT_EQ(fx.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Call(probe, "fx_get_single_layer", {fx}).Real(), 0);
        EXPECT_EQ(g_log.calls["room_start"], 1);
        HookLog before = g_log;
        ASSERT_EQ(h.RunFrames(3), 3);
        // One step a frame, and the Draw pass's hooks once a frame around the layer.
        EXPECT_EQ(g_log.calls["step"] - before.calls["step"], 3);
        EXPECT_EQ(g_log.normalBegins - before.normalBegins, 3);
        EXPECT_EQ(g_log.normalEnds - before.normalEnds, 3);
        EXPECT_EQ(g_log.lastLayer, kScriptLayer);
        // Switched off, neither its layer hooks nor its step run.
        Call(probe, "layer_enable_fx", {Val("effect_probe"), Val(0)});
        HookLog off = g_log;
        ASSERT_EQ(h.RunFrames(2), 2);
        EXPECT_EQ(g_log.normalBegins, off.normalBegins);
        EXPECT_EQ(g_log.calls["step"], off.calls["step"]);
        EXPECT_EQ(g_log.calls["room_end"], 0);
        // One made by a script and let go: the collector's dispose runs its cleanup method. (The
        // constructor keeps the struct it made last: a second one takes its place there.)
        for (int i = 0; i < 2; ++i) {
            Val made = Call(probe, "fx_create", {Val("_effect_probe")});
            ASSERT_EQ(made.Kind(), VALUE_OBJECT);
        }
        EXPECT_EQ(g_log.calls["cleanup"], 0);
        h.RunUntil(
            [&] {
                Call(probe, "gc_collect");
                return g_log.calls["cleanup"] > 0;
            },
            10);
        EXPECT_EQ(g_log.calls["cleanup"], 1);
    }
    EXPECT_EQ(g_log.calls["room_end"], 1);
}

TEST(EffectsE2E, ASamplerParameterHandsItsSpriteToTheShader) {
    E2EHarness h(EffectsRoom());
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    Val fx = Call(probe, "fx_create", {Val("_filter_overlay")});
    ASSERT_EQ(fx.Kind(), VALUE_OBJECT);
    Call(probe, "layer_set_fx", {Val("Boxes"), fx});
    constexpr uint32_t kMagenta = 0xFFFF00FFu;
    ExpectFrame(h, kMagenta, kMagenta, "overlay");
    Call(probe, "fx_set_parameter", {fx, Val("g_Mix"), Val(0)});
    ExpectFrame(h, kWhite, kRed, "overlay mixed out");
}

// The Boxes layer under a new tint filter (over everything drawn so far) of that colour.
void TintBoxes(E2EHarness& h, double r, double g, double b) {
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    Val fx = Call(probe, "fx_create", {Val("_filter_tint")});
    Call(probe, "fx_set_parameter", {fx, Val("g_TintCol"), Val(r), Val(g), Val(b), Val(1)});
    Call(probe, "layer_set_fx", {Val("Boxes"), fx});
}

// The layers after a filter draw in the view's port again: the filter's passes over the whole
// target leave the viewport as they found it.
TEST(EffectsE2E, LayersAfterAFilterKeepTheirViewPort) {
    E2EHarness h(EffectsRoom(true, true));
    ASSERT_TRUE(h.Start());
    TintBoxes(h, 0, 0, 1);
    ASSERT_EQ(h.RunFrames(2), 2);
    uint32_t p = 0;
    // The tinted square (room x 8 to 23) and the second box (room x 40 to 55), both in the port.
    ASSERT_TRUE(h.Pixel(kRoomW + 15, 15, &p));
    EXPECT_TRUE(NearRgba(p, kBlue)) << std::hex << p;
    ASSERT_TRUE(h.Pixel(kRoomW + 54, 15, &p));
    EXPECT_TRUE(NearRgba(p, kWhite)) << std::hex << p;
    ASSERT_TRUE(h.Pixel(kRoomW + 30, 15, &p));
    EXPECT_TRUE(NearRgba(p, kBlack)) << std::hex << p;
}

// A filter over everything drawn so far keeps to the port of the view being drawn: the view drawn
// before it is not filtered a second time.
TEST(EffectsE2E, AFilterPassesOverItsOwnViewOnly) {
    E2EHarness h(EffectsRoom(true, true, true));
    ASSERT_TRUE(h.Start());
    TintBoxes(h, 0.5, 0.5, 0.5);
    ASSERT_EQ(h.RunFrames(2), 2);
    // The white square at room x 8 to 23, halved once in each view.
    for (int32_t port : {0, kRoomW}) {
        uint32_t p = 0;
        ASSERT_TRUE(h.Pixel(port + 15, 15, &p));
        EXPECT_TRUE(NearRgba(p, 0xFF808080u)) << "view at " << port << ": " << std::hex << p;
    }
}

// A restarted game starts its rooms with their effects again: the game end took them off the room
// definitions, and the next game start makes them anew.
TEST(EffectsE2E, ARestartedGameKeepsTheRoomsEffects) {
    E2EHarness h(EffectsRoom(false));
    ASSERT_TRUE(h.Start());
    Call(h.FirstInstance("obj_probe"), "game_restart");
    ASSERT_EQ(h.RunFrames(2), 2);
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    Val fx = Call(probe, "layer_get_fx", {Val("Boxes")});
    ASSERT_EQ(fx.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Numbers(Call(probe, "fx_get_parameter", {fx, Val("g_TintCol")})),
              (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(Call(probe, "layer_get_fx", {Val("effect_probe")}).Kind(), VALUE_OBJECT);
}

// A definition from an "_info" global: its text names the filter, its shader and its parameters.
TEST(EffectsE2E, AnInfoGlobalDefinesAnEffect) {
    E2EHarness h(EffectsRoom(false));
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    Call(probe, "variable_global_set",
         {Val("_filter_warm_info"), Val(R"({"name": "_filter_tint", "type": "filter", "parameters": [
             {"name": "g_TintCol", "type": "float", "elements": 4, "defaults": [1, 0.75, 0.5, 1]}]})")});
    Val fx = Call(probe, "fx_create", {Val("_filter_warm")});
    ASSERT_EQ(fx.Kind(), VALUE_OBJECT);
    EXPECT_TRUE(h.ConsoleHas("Info string found for filter/effect \"_filter_warm\""));
    EXPECT_EQ(Call(probe, "fx_get_name", {fx}).Text(), "_filter_tint");
    EXPECT_EQ(Numbers(Call(probe, "fx_get_parameter", {fx, Val("g_TintCol")})),
              (std::vector<double>{1, 0.75, 0.5, 1}));
    // A text that does not parse leaves a definition of which nothing can be made.
    Call(probe, "variable_global_set", {Val("_filter_broken_info"), Val("{\"name\": ")});
    EXPECT_EQ(Call(probe, "fx_create", {Val("_filter_broken")}).Real(), -1);
    EXPECT_TRUE(h.ConsoleHas("Effect definition \"_filter_broken\": JSON parse error"));
}

// Values of one parameter as a script reads them back.
std::vector<double> Param(CInstance* probe, const Val& fx, const char* name) {
    Val v = Call(probe, "fx_get_parameter", {fx, Val(name)});
    return v.Kind() == VALUE_ARRAY ? Numbers(v) : std::vector<double>{v.Real()};
}

TEST(EffectsE2E, ParametersTakeTheirDefaultsAndRoomValuesByType) {
    E2EHarness h(EffectsRoom(false));
    ASSERT_TRUE(h.Start());
    CInstance* probe = h.FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    const double noise = Call(probe, "asset_get_index", {Val("spr_noise")}).Real();
    ASSERT_GE(noise, 0);

    // Defaults: a colour of four floats, one float, six ints, a bool as an int, sprites by name.
    Val fx = Call(probe, "fx_create", {Val("_filter_params")});
    ASSERT_EQ(fx.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Param(probe, fx, "g_TintCol"), (std::vector<double>{1, 0.5, 0.25, 1}));
    EXPECT_EQ(Param(probe, fx, "f_speed"), std::vector<double>{2.5});
    EXPECT_EQ(Param(probe, fx, "i_grid"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Call(probe, "fx_get_parameter", {fx, Val("i_grid")}).v.arr->items[0].kind, VALUE_INT32);
    EXPECT_EQ(Param(probe, fx, "b_on"), std::vector<double>{1});
    EXPECT_EQ(Call(probe, "fx_get_parameter", {fx, Val("b_on")}).Kind(), VALUE_INT32);
    EXPECT_EQ(Param(probe, fx, "s_tex"), std::vector<double>{noise});
    EXPECT_EQ(Param(probe, fx, "s_many"), (std::vector<double>{-1, noise}));
    EXPECT_EQ(Param(probe, fx, "no_such"), std::vector<double>{-1});

    // The room file's values on the layer's own instance.
    Val layerFx = Call(probe, "layer_get_fx", {Val("Params")});
    ASSERT_EQ(layerFx.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Param(probe, layerFx, "f_speed"), std::vector<double>{0.75f});
    const std::vector<double> colour = Param(probe, layerFx, "g_TintCol");
    ASSERT_EQ(colour.size(), 4u);
    EXPECT_NEAR(colour[0], 0x10 / 255.0, 1e-6);
    EXPECT_NEAR(colour[1], 0x20 / 255.0, 1e-6);
    EXPECT_NEAR(colour[2], 0x40 / 255.0, 1e-6);
    EXPECT_NEAR(colour[3], 0x80 / 255.0, 1e-6);
    EXPECT_EQ(Param(probe, layerFx, "i_grid"), (std::vector<double>{3, 4}));
    EXPECT_EQ(Param(probe, layerFx, "s_tex"), std::vector<double>{noise});
    EXPECT_EQ(Param(probe, layerFx, "b_on"), std::vector<double>{1});  // not in the room file: the default

    // The parameter struct, and setting from one: only the definition's names are taken.
    Val values = Call(probe, "fx_get_parameters", {fx});
    ASSERT_EQ(values.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(values.v.obj->className, "EffectParameterObject");
    RValue* speed = values.v.obj->FindMember("f_speed");
    ASSERT_NE(speed, nullptr);
    AssignReal(speed, 9);
    Val extra(7);
    values.v.obj->AddValue("not_a_parameter", &extra.v, PROPERTY_ENUMERABLE | PROPERTY_WRITABLE);
    Call(probe, "fx_set_parameters", {layerFx, values});
    EXPECT_EQ(Param(probe, layerFx, "f_speed"), std::vector<double>{9});
    EXPECT_EQ(Param(probe, layerFx, "i_grid"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Call(probe, "fx_get_parameter", {layerFx, Val("not_a_parameter")}).Real(), -1);
    EXPECT_EQ(ErrorOf([&] {
                  Call(probe, "fx_set_parameters", {layerFx, Val(2)});
              }),
              "fx_set_parameters() - second parameter should be a parameter struct");
    EXPECT_EQ(ErrorOf([&] {
                  Call(probe, "fx_set_parameter", {layerFx, Val("f_speed")});
              }),
              "fx_set_parameter() - wrong number of arguments");
}

}  // namespace

}  // namespace e2e_effects
