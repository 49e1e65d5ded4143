// The game's layer effects in the running game, on the data file zvpack builds from content/game:
// the windblown particles of a boss round with wind in the arena room (set up as the boss manager
// does), and the blend effect on a fixture room's layer composited onto what lies below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "content_ids/game.h"
#include "runner/core/call/call.h"
#include "runner/graphics/effects/effects_manager.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/ds_probe.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/room_pixels.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_game_effects {

namespace fs = std::filesystem;

namespace {

// The process's copy of the content folder, made once and taken away as the process ends.
struct FixtureCopy {
    const fs::path folder = fs::temp_directory_path() / ("zv_game_effects_" + std::to_string(::getpid()));
    ~FixtureCopy() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// The game's content and, beside it, a fixture room: a red background and a green background layer
// above it carrying the blend effect, in its default (additive) mode or in normal blending.
std::string FixtureFolder() {
    static FixtureCopy copy;
    const fs::path& folder = copy.folder;
    static bool made = false;
    if (made) return folder.string();
    made = true;
    fs::remove_all(folder);
    fs::copy(ContentGame_Folder("game"), folder, fs::copy_options::recursive);
    std::ifstream in(folder / "game.json");
    std::string game((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    game.replace(game.find("\"effects.json\""), 14, "\"effects.json\", \"fixture_effects.json\"");
    std::ofstream(folder / "game.json") << game;
    auto room = [](const char* name, const char* parameters) {
        return std::string(R"({"name": ")") + name + R"(", "width": 64, "height": 48, "layers": [
            {"name": "Glow", "type": "background", "depth": 10, "colour": "#00FF00",
             "effect": {"type": "_effect_blend", "parameters": {)" +
               parameters + R"(}}},
            {"name": "Below", "type": "background", "depth": 20, "colour": "#FF0000"}]})";
    };
    std::ofstream(folder / "fixture_effects.json")
        << R"({"rooms": [)" << room("BlendAdd", "") << ", " << room("BlendNormal", R"("g_Blend": 0)") << "]}";
    return folder.string();
}

// The fixture rooms follow the game's rooms.
constexpr int32_t kBlendAddRoom = 22, kBlendNormalRoom = 23;
// The window keeps the fixture room's 4:3 shape between bars: its middle is the room's.
constexpr int kMiddleX = 960, kMiddleY = 540;

double Member(KKObjectBase* host, const char* name) {
    const RValue* v = host ? host->FindMember(name) : nullptr;
    return v ? RValue_ToReal(v) : NAN;
}
Val MemberValue(KKObjectBase* host, const char* name) {
    Val out;
    if (const RValue* v = host ? host->FindMember(name) : nullptr) ConstructValueCopy(&out.v, v);
    return out;
}
double Element(const Val& array, int32_t i) {
    return array.Kind() == VALUE_ARRAY && i < array.v.arr->length ? RValue_ToReal(&array.v.arr->items[i])
                                                                  : NAN;
}
KKObjectBase* Field(const Val& array, int32_t i) {
    return array.Kind() == VALUE_ARRAY && i < array.v.arr->length ? ValueAsObject(&array.v.arr->items[i])
                                                                  : nullptr;
}

// struct.method(args...): the member called with the struct as self.
Val Invoke(KKObjectBase* host, const char* method, std::vector<Val> args = {}) {
    Val result;
    RValue* callee = host ? host->FindMember(method) : nullptr;
    EXPECT_NE(callee, nullptr) << method;
    if (!callee) return result;
    std::vector<RValue*> pointers;
    for (Val& a : args) pointers.push_back(&a.v);
    Method_Call(Object_AsSelf(host), nullptr, &result.v, static_cast<int32_t>(pointers.size()), callee,
                pointers.data());
    return result;
}
void SetMember(KKObjectBase* host, const char* name, const Val& value) {
    host->AddValue(name, &value.v, PROPERTY_ENUMERABLE | PROPERTY_WRITABLE);
}
Val Array(std::initializer_list<double> items) {
    Val out = Call(nullptr, "array_create", {Val(static_cast<int>(items.size()))});
    int32_t i = 0;
    for (double d : items) ConstructValueReal(&out.v.arr->items[i++], d);
    return out;
}
std::vector<double> Numbers(const Val& array) {
    std::vector<double> out;
    for (int32_t i = 0; array.Kind() == VALUE_ARRAY && i < array.v.arr->length; ++i)
        out.push_back(RValue_ToReal(&array.v.arr->items[i]));
    return out;
}

// Inside a run, as the play rooms are entered: the new run sets the globals their objects read at
// room start.
void StartARun(E2EHarness& h) {
    ASSERT_EQ(h.RunFrames(1), 1);
    CInstance* manager = h.FirstInstance("GlobalManager");
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {1}));
}

class GameEffects : public GameTest {
  public:
    // The helpers below drive the fixture from outside.
    using GameTest::GoTo;
    using GameTest::h;
    using GameTest::StartGame;
    void Begin(bool realGpu) {
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_BuiltByCommand(FixtureFolder(), realGpu)));
        StartARun(*h);
    }
    // The boss manager's wind set-up (the difficulty-0 boss: with the crosswind row), with the
    // generator pinned first.
    Val WindSetUp(int32_t seed) {
        Call(nullptr, "random_set_seed", {Val(seed)});
        Val fx = Call(nullptr, "fx_create", {Val("_effect_windblown_particles")});
        EXPECT_EQ(fx.Kind(), VALUE_OBJECT);
        const std::vector<std::pair<const char*, double>> rows = {
            {"param_num_particles", 150},       {"param_trails_only", 1},
            {"param_num_blowers", 0},           {"param_wind_vector_y", 8},
            {"param_trail_chance", 100},        {"param_trail_lifetime_min", 0.2},
            {"param_trail_lifetime_max", 0.8},  {"param_trail_thickness_min", 0.02},
            {"param_trail_thickness_max", 0.1}, {"param_wind_vector_x", 10}};
        for (const auto& [name, value] : rows) Call(nullptr, "fx_set_parameter", {fx, Val(name), Val(value)});
        Call(nullptr, "layer_set_fx", {Val("WindEffect"), fx});
        return fx;
    }
    // Saves the frame as a PNG under /tmp for a look by eye (the name says which).
    void Screenshot(const char* name) {
        Call(nullptr, "screen_save", {Val(name)});
        std::string png;
        if (h->ReadSavedFile(name, &png)) std::ofstream(std::string("/tmp/") + name) << png;
    }

    // The frame as straight RGBA bytes, also kept under /tmp for a look by eye.
    bool Frame(const char* name, std::vector<uint8_t>* rgba) {
        Screenshot(name);
        std::string png;
        if (!h->ReadSavedFile(name, &png)) return false;
        const fs::path path = fs::temp_directory_path() / ("zv_wind_" + std::to_string(::getpid()) + ".png");
        std::ofstream(path, std::ios::binary) << png;
        int32_t w = 0, h = 0;
        std::string why;
        const bool read = Zvpack_ReadPng(path.string(), rgba, &w, &h, &why) && w > 0 && h > 0;
        fs::remove(path);
        return read;
    }
};

TEST_F(GameEffects, TheBossManagersWindBlowsThroughTheArena) {
    Begin(false);
    GoTo(game::Arena);
    Val fx = WindSetUp(7);
    KKObjectBase* wind = Effect_GetHost(&fx.v);
    ASSERT_NE(wind, nullptr);
    // The constructor's members and the manager's, and the set-up's values over the definition's.
    EXPECT_EQ(Member(wind, "param_num_particles"), 150);
    EXPECT_EQ(Member(wind, "param_trails_only"), 1);
    EXPECT_EQ(Member(wind, "param_num_blowers"), 0);
    EXPECT_NEAR(Member(wind, "param_trail_lifetime_max"), 0.8, 1e-6);
    EXPECT_EQ(Member(wind, "param_force_grid_sizex"), 8);  // a definition default
    EXPECT_EQ(Member(wind, "param_sprite"), game::spr_windblown_particle);
    EXPECT_EQ(Member(wind, "zvAffectsSingleLayerOnly"), 0);
    EXPECT_NE(wind->FindMember("@@Dispose@@"), nullptr);
    EXPECT_EQ(Member(wind, "frame"), 0);
    EXPECT_EQ(Member(wind, "force_grid_sizex"), -1);
    EXPECT_EQ(Member(wind, "trail_min_segment_length_sq"), 400);
    EXPECT_EQ(Member(wind, "sprwidth"), 256);

    // Frame by frame: one particle pass a frame, a particle every 100 ms, each with its trail.
    for (int frame = 1; frame <= 60; ++frame) {
        ASSERT_EQ(h->RunFrames(1), 1);
        ASSERT_EQ(Member(wind, "frame"), frame) << Console();
        // The 100 ms between births add up in sixtieths of a second, which may fall just short.
        const double due = std::floor(frame / 6.0 + 1e-9);
        EXPECT_GE(Member(wind, "num_particles"), due - 1) << "frame " << frame;
        EXPECT_LE(Member(wind, "num_particles"), due) << "frame " << frame;
    }
    // Every particle has its trail; the trails of particles that left the views fade out after them.
    EXPECT_GE(Member(wind, "num_trails"), Member(wind, "num_particles"));
    Val particles = MemberValue(wind, "particles");
    for (int32_t i = 0; i < Member(wind, "num_particles"); ++i)
        EXPECT_NE(MemberValue(Field(particles, i), "trail").Kind(), VALUE_UNDEFINED) << i;
    EXPECT_EQ(Member(wind, "force_grid_sizex"), 8);
    EXPECT_EQ(Member(wind, "views_maxx"), 1920);
    EXPECT_EQ(Member(wind, "views_maxy"), 1080);
    // No blowers: every grid node holds the wind itself.
    Val grid = MemberValue(wind, "force_grid");
    ASSERT_EQ(grid.Kind(), VALUE_ARRAY);
    EXPECT_EQ(grid.v.arr->length, 128);
    EXPECT_EQ(Element(grid, 0), 10);
    EXPECT_EQ(Element(grid, 127), 8);

    // A new crosswind shows in the next step.
    Call(nullptr, "fx_set_parameter", {fx, Val("param_wind_vector_x"), Val(-6.5)});
    ASSERT_EQ(h->RunFrames(1), 1);
    grid = MemberValue(wind, "force_grid");
    EXPECT_EQ(Element(grid, 0), -6.5);
    EXPECT_EQ(Element(grid, 126), -6.5);

    // Room end starts the simulation afresh; the parameters keep their values.
    GoTo(game::Home);
    EXPECT_EQ(Member(wind, "frame"), 0);
    EXPECT_EQ(Member(wind, "num_particles"), 0);
    EXPECT_EQ(Member(wind, "num_trails"), 0);
    EXPECT_EQ(Member(wind, "force_grid_sizex"), -1);
    EXPECT_EQ(Member(wind, "param_wind_vector_x"), -6.5);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Counts and positions of the wind after 120 frames with the generator pinned.
std::vector<double> WindAfter(GameEffects& test, int32_t seed) {
    std::vector<double> seen;
    test.StartGame(ContentGame_RealGame());
    StartARun(*test.h);
    Call(nullptr, "room_goto", {Val(static_cast<int32_t>(game::Arena))});
    test.h->RunFrames(1);
    Call(nullptr, "random_set_seed", {Val(seed)});
    Val fx = Call(nullptr, "fx_create", {Val("_effect_windblown_particles")});
    Call(nullptr, "fx_set_parameter", {fx, Val("param_particle_spawn_time"), Val(0)});
    Call(nullptr, "layer_set_fx", {Val("WindEffect"), fx});
    test.h->RunFrames(120);
    KKObjectBase* wind = Effect_GetHost(&fx.v);
    seen.push_back(Member(wind, "num_particles"));
    seen.push_back(Member(wind, "num_trails"));
    seen.push_back(Member(wind, "num_blowers"));
    Val particles = MemberValue(wind, "particles");
    for (int32_t i = 0; i < 100; i += 9) {
        KKObjectBase* p = Field(particles, i);
        seen.push_back(Member(p, "posx"));
        seen.push_back(Member(p, "posy"));
    }
    Val blowers = MemberValue(wind, "blowers");
    seen.push_back(Member(Field(blowers, 0), "posx"));
    return seen;
}

TEST_F(GameEffects, APinnedSeedGivesTheSameWindTwice) {
    const std::vector<double> first = WindAfter(*this, 11), second = WindAfter(*this, 11);
    ASSERT_EQ(first.size(), 3u + 2u * 12u + 1u);
    EXPECT_EQ(first[0], 100);  // all at once with no spawn time
    EXPECT_EQ(first[2], 3);
    for (double v : first) EXPECT_FALSE(std::isnan(v));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, WindAfter(*this, 12));
}

// The boss round's own wind, as the player sees it: its ribbons visibly brighten the arena. Only the
// warm-up is added, so that the picture is taken once the ribbons have grown.
TEST_F(GameEffects, TheWindIsDrawnAfterItsWarmUp) {
    Begin(true);
    GoTo(game::Arena);
    ASSERT_EQ(h->RunFrames(2), 2);
    std::vector<uint8_t> before, after;
    ASSERT_TRUE(Frame("wind_before.png", &before));
    Val fx = WindSetUp(3);
    Call(nullptr, "fx_set_parameter", {fx, Val("param_warmup_frames"), Val(900)});
    ASSERT_EQ(h->RunFrames(2), 2);
    KKObjectBase* wind = Effect_GetHost(&fx.v);
    EXPECT_EQ(Member(wind, "num_particles"), 150);
    ASSERT_TRUE(Frame("wind_after_warmup.png", &after));
    ASSERT_EQ(before.size(), after.size());
    // White ribbons lighten every channel; pixels lit by at least a tenth of the way to white.
    size_t lit = 0;
    for (size_t i = 0; i + 3 < after.size(); i += 4) {
        bool brighter = true;
        for (size_t c = 0; c < 3; ++c)
            brighter = brighter && after[i + c] >= before[i + c] + std::max(8, (255 - before[i + c]) / 10);
        lit += brighter;
    }
    // 150 ribbons some hundred pixels long and a few wide.
    EXPECT_GT(lit, 20000u) << "pixels lit by the wind";
    // The debug view adds the grid's arrows and, above 1, the blowers.
    Call(nullptr, "fx_set_parameter", {fx, Val("param_num_blowers"), Val(3)});
    Call(nullptr, "fx_set_parameter", {fx, Val("param_debug_grid"), Val(2)});
    ASSERT_EQ(h->RunFrames(2), 2);
    Screenshot("wind_debug_grid.png");
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

TEST_F(GameEffects, TheBlendLayerIsCompositedOntoWhatLiesBelow) {
    Begin(true);
    // Additive: the green layer's light on the red below it gives yellow.
    GoTo(kBlendAddRoom);
    ASSERT_EQ(h->RunFrames(2), 2);
    uint32_t pixel = 0;
    ASSERT_TRUE(h->Pixel(kMiddleX, kMiddleY, &pixel));
    EXPECT_TRUE(NearRgba(pixel, 0xFF00FFFFu)) << std::hex << pixel << "\n" << Console();
    Val fx = Call(nullptr, "layer_get_fx", {Val("Glow")});
    KKObjectBase* blend = Effect_GetHost(&fx.v);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(Member(blend, "zvAffectsSingleLayerOnly"), 1);
    EXPECT_EQ(Member(blend, "g_Blend"), 1);
    EXPECT_GT(Member(blend, "surf_width"), 1);
    EXPECT_NE(Member(blend, "tempcam"), -1);
    EXPECT_NE(Member(blend, "clonedcam"), -1);
    // Not marked as affecting itself only, the layer is drawn straight like any other, through no
    // surface; cleaning up twice is harmless.
    Invoke(blend, "cleanup");
    Invoke(blend, "cleanup");
    EXPECT_EQ(Member(blend, "surf_blend"), -1);
    EXPECT_EQ(Member(blend, "clonedcam"), -1);
    Call(nullptr, "fx_set_single_layer", {fx, Val(0)});
    ASSERT_EQ(h->RunFrames(2), 2);
    ASSERT_TRUE(h->Pixel(kMiddleX, kMiddleY, &pixel));
    EXPECT_TRUE(NearRgba(pixel, 0xFF00FF00u)) << std::hex << pixel;
    EXPECT_EQ(Member(blend, "surf_blend"), -1);
    Call(nullptr, "fx_set_single_layer", {fx, Val(1)});
    ASSERT_EQ(h->RunFrames(2), 2);
    ASSERT_TRUE(h->Pixel(kMiddleX, kMiddleY, &pixel));
    EXPECT_TRUE(NearRgba(pixel, 0xFF00FFFFu)) << std::hex << pixel;
    EXPECT_NE(Member(blend, "surf_blend"), -1);
    // Normal blending: the opaque green covers the red.
    GoTo(kBlendNormalRoom);
    // The room end gave back the other room's surface and cameras.
    EXPECT_EQ(Member(blend, "surf_blend"), -1);
    EXPECT_EQ(Member(blend, "tempcam"), -1);
    ASSERT_EQ(h->RunFrames(2), 2);
    ASSERT_TRUE(h->Pixel(kMiddleX, kMiddleY, &pixel));
    EXPECT_TRUE(NearRgba(pixel, 0xFF00FF00u)) << std::hex << pixel;
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// A windblown effect of the running game, made by the effects manager and never put on a layer, so
// that its methods run only when a test calls them.
KKObjectBase* LooseWind(GameEffects& test, Val* holder) {
    test.Begin(false);
    test.GoTo(game::Arena);
    *holder = Call(nullptr, "fx_create", {Val("_effect_windblown_particles")});
    return Effect_GetHost(&holder->v);
}

TEST_F(GameEffects, ColourRampsFollowTheirSettings) {
    Val fx;
    KKObjectBase* wind = LooseWind(*this, &fx);
    ASSERT_NE(wind, nullptr);
    // The definition's defaults: particles white and opaque with stops 2 and 3 off; trails fading.
    EXPECT_EQ(Numbers(MemberValue(wind, "particle_col")),
              (std::vector<double>{16777215, 16777215, 16777215, 16777215}));
    EXPECT_EQ(Numbers(MemberValue(wind, "particle_col_pos")), (std::vector<double>{0, 1, 1, 1}));
    EXPECT_EQ(Numbers(MemberValue(wind, "particle_col_dist")), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(Numbers(MemberValue(wind, "trail_col_pos")), (std::vector<double>{0, 0.5, 1, 1}));
    EXPECT_EQ(Numbers(MemberValue(wind, "trail_col_dist")), (std::vector<double>{0.5, 0.5, 0}));
    const std::vector<double> alphas = Numbers(MemberValue(wind, "trail_alpha"));
    ASSERT_EQ(alphas.size(), 4u);
    EXPECT_NEAR(alphas[0], 0.1, 1e-6);
    EXPECT_NEAR(alphas[1], 0.1, 1e-6);
    EXPECT_EQ(alphas[2], 0);
    EXPECT_EQ(alphas[3], 0);

    struct Case {
        double on2, on3;
        std::vector<double> pos, dist;
    };
    const Case cases[] = {{1, 1, {0, 0.8, 0.4, 1}, {0.8, 0.4 - 0.8, 1 - 0.4}},
                          {1, 0, {0, 0.8, 1, 1}, {0.8, 1 - 0.8, 0}},
                          {0, 1, {0, 0.4, 0.4, 1}, {0.4, 0, 1 - 0.4}},
                          {0, 0, {0, 1, 1, 1}, {1, 0, 0}}};
    SetMember(wind, "param_particle_col_2_pos", Val(0.8));
    SetMember(wind, "param_particle_col_3_pos", Val(0.4));
    SetMember(wind, "param_particle_col_2", Array({0.5, 1, 0, 0.75}));
    SetMember(wind, "param_particle_col_3", Array({0, 0, 1, 0.5}));
    for (const Case& c : cases) {
        SetMember(wind, "param_particle_col_enabled_2", Val(c.on2));
        SetMember(wind, "param_particle_col_enabled_3", Val(c.on3));
        Invoke(wind, "update_colours");
        EXPECT_EQ(Numbers(MemberValue(wind, "particle_col_pos")), c.pos) << c.on2 << c.on3;
        EXPECT_EQ(Numbers(MemberValue(wind, "particle_col_dist")), c.dist) << c.on2 << c.on3;
    }
    // Both on: stop 2 is its own, 0.5 truncated to 127; off, it takes stop 3's colour and alpha.
    SetMember(wind, "param_particle_col_enabled_2", Val());  // undefined counts as on
    SetMember(wind, "param_particle_col_enabled_3", Val(1));
    Invoke(wind, "update_colours");
    EXPECT_EQ(Element(MemberValue(wind, "particle_col"), 1), 127 + 255 * 256);
    EXPECT_EQ(Element(MemberValue(wind, "particle_alpha"), 1), 0.75);
    SetMember(wind, "param_particle_col_enabled_2", Val(0));
    Invoke(wind, "update_colours");
    EXPECT_EQ(Element(MemberValue(wind, "particle_col"), 1), 255 * 65536);
    EXPECT_EQ(Element(MemberValue(wind, "particle_alpha"), 1), 0.5);
}

TEST_F(GameEffects, BlowersStartJustOutsideTheBoxTheyDriftInto) {
    Val fx;
    KKObjectBase* wind = LooseWind(*this, &fx);
    ASSERT_NE(wind, nullptr);
    Call(nullptr, "random_set_seed", {Val(5)});
    int left = 0, right = 0;
    for (int i = 0; i < 40; ++i) {
        Val held = Invoke(wind, "spawn_blower", {Val(0), Val(1000), Val(100), Val(500)});
        KKObjectBase* b = ValueAsObject(&held.v);
        ASSERT_NE(b, nullptr);
        const double velx = Member(b, "velx"), size = Member(b, "size");
        EXPECT_GE(std::abs(velx), 0.2 * 1000 - 1e-9);
        EXPECT_LE(std::abs(velx), 0.5 * 1000 + 1e-9);
        EXPECT_GE(Member(b, "posy"), 100);
        EXPECT_LE(Member(b, "posy"), 500);
        EXPECT_EQ(Member(b, "posx"), velx < 0 ? 1000 + size : 0 - size);
        (velx < 0 ? left : right) += 1;
    }
    EXPECT_GT(left, 5);
    EXPECT_GT(right, 5);
    // A box of no width: no drift, no reach, and the blower starts on its edge.
    Val flatHeld = Invoke(wind, "spawn_blower", {Val(300), Val(300), Val(0), Val(10)});
    KKObjectBase* flat = ValueAsObject(&flatHeld.v);
    EXPECT_EQ(Member(flat, "velx"), 0);
    EXPECT_EQ(Member(flat, "size"), 0);
    EXPECT_EQ(Member(flat, "posx"), 300);
}

TEST_F(GameEffects, TrailsGrowARingOfRibbonSegments) {
    Val fx;
    KKObjectBase* wind = LooseWind(*this, &fx);
    ASSERT_NE(wind, nullptr);
    // Capacity at 60 frames per second.
    struct Capacity {
        double seconds, lifetime, slots;
    };
    for (const Capacity& c : {Capacity{0.1, 6, 7}, Capacity{0.5, 30, 31}, Capacity{0.11, 6.6, 8}}) {
        Val held = Invoke(wind, "spawn_trail", {Val(c.seconds), Val(10)});
        KKObjectBase* t = ValueAsObject(&held.v);
        EXPECT_NEAR(Member(t, "lifetime"), c.lifetime, 1e-9) << c.seconds;
        EXPECT_EQ(Member(t, "total_num_segs"), c.slots) << c.seconds;
        EXPECT_EQ(Numbers(MemberValue(t, "posx")).size(), c.slots);
    }
    EXPECT_EQ(Member(wind, "num_trails"), 3);

    Val trail = Invoke(wind, "spawn_trail", {Val(0.5), Val(10)});
    KKObjectBase* t = ValueAsObject(&trail.v);
    Invoke(wind, "add_trail_segment", {trail, Val(100), Val(200)});
    EXPECT_EQ(Member(t, "head_segment"), 2);
    EXPECT_EQ(Member(t, "tail_segment"), 0);
    EXPECT_EQ(Member(t, "num_segs"), 2);
    SetMember(t, "halfwidth", Val(5));
    Invoke(wind, "add_trail_segment", {trail, Val(103), Val(204)});
    EXPECT_EQ(Numbers(MemberValue(t, "pt1_posx")).at(1), 107);
    EXPECT_EQ(Numbers(MemberValue(t, "pt1_posy")).at(1), 201);
    EXPECT_EQ(Numbers(MemberValue(t, "pt2_posx")).at(1), 99);
    EXPECT_EQ(Numbers(MemberValue(t, "pt2_posy")).at(1), 207);
    EXPECT_EQ(Numbers(MemberValue(t, "pt1_posx")).at(0), 104);
    EXPECT_EQ(Numbers(MemberValue(t, "pt1_posy")).at(0), 197);
    EXPECT_EQ(Member(t, "head_segment"), 2);  // 5 pixels: nothing committed
    // 20 pixels from the last committed point commits one.
    Invoke(wind, "add_trail_segment", {trail, Val(112), Val(216)});
    EXPECT_EQ(Member(t, "head_segment"), 3);
    EXPECT_EQ(Member(t, "num_segs"), 3);

    // Less than a frame's lifetime: two slots, and the first feed leaves the ring empty.
    Val brief = Invoke(wind, "spawn_trail", {Val(0.01), Val(10)});
    Invoke(wind, "add_trail_segment", {brief, Val(0), Val(0)});
    EXPECT_EQ(Member(ValueAsObject(&brief.v), "head_segment"), 0);
    // No lifetime: unusable, told at every feed, never changed.
    Val none = Invoke(wind, "spawn_trail", {Val(0), Val(10)});
    Invoke(wind, "add_trail_segment", {none, Val(0), Val(0)});
    EXPECT_EQ(Member(ValueAsObject(&none.v), "num_segs"), 0);
    EXPECT_TRUE(h->ConsoleHas("Trail has less than two segments and is unusable.")) << Console();
    // The pass removes the empty ones and keeps the live.
    EXPECT_EQ(Member(wind, "num_trails"), 6);
    Invoke(wind, "update_trails");
    EXPECT_EQ(Member(wind, "num_trails"), 1);
    EXPECT_EQ(ValueAsObject(&MemberValue(wind, "trails").v.arr->items[0]), t);
}

// A trail's ring laid out by hand: lifetime, the effect's frame, the slots' frame stamps and edge
// points, from the tail to the slot before the head.
struct RingSlot {
    double frame, x1, y1, x2, y2;
};
Val HandTrail(KKObjectBase* wind, double seconds, const std::vector<RingSlot>& slots) {
    Val held = Invoke(wind, "spawn_trail", {Val(seconds), Val(10)});
    KKObjectBase* t = ValueAsObject(&held.v);
    const int32_t n = static_cast<int32_t>(Member(t, "total_num_segs"));
    const char* fields[] = {"frame", "pt1_posx", "pt1_posy", "pt2_posx", "pt2_posy"};
    for (int f = 0; f < 5; ++f) {
        Val ring = Call(nullptr, "array_create", {Val(n), Val(0)});
        for (size_t i = 0; i < slots.size(); ++i) {
            const double v[] = {slots[i].frame, slots[i].x1, slots[i].y1, slots[i].x2, slots[i].y2};
            ConstructValueReal(&ring.v.arr->items[i], v[f]);
        }
        SetMember(t, fields[f], ring);
    }
    SetMember(t, "tail_segment", Val(0));
    SetMember(t, "head_segment", Val(static_cast<double>(slots.size())));
    SetMember(t, "num_segs", Val(static_cast<double>(slots.size())));
    return held;
}

// Segments older than the trail's lifetime go from the old end, the last expired one kept before the
// first live; a trail whose newest segment has expired leaves the pool, the last live trail taking
// its place; a segment exactly a lifetime old stays.
TEST_F(GameEffects, TrailsExpireFromTheirOldEnd) {
    Val fx;
    KKObjectBase* wind = LooseWind(*this, &fx);
    ASSERT_NE(wind, nullptr);
    ASSERT_EQ(Member(wind, "num_trails"), 0);
    // Half a second at 60 frames a second: a lifetime of 30 frames.
    const std::vector<RingSlot> slots = {
        {0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {20, 0, 0, 0, 0}, {30, 0, 0, 0, 0}, {40, 0, 0, 0, 0}};
    Val a = HandTrail(wind, 0.5, slots);
    KKObjectBase* trail = ValueAsObject(&a.v);
    ASSERT_EQ(Member(trail, "lifetime"), 30);
    // Cut-off 25: the segments of 0 and 10 go; 20, expired too, stays as the tail before 30.
    SetMember(wind, "frame", Val(55));
    Invoke(wind, "update_trails");
    EXPECT_EQ(Member(wind, "num_trails"), 1);
    EXPECT_EQ(Member(trail, "tail_segment"), 2);
    EXPECT_EQ(Member(trail, "num_segs"), 3);
    SetMember(wind, "frame", Val(70));  // cut-off 40: the newest, exactly a lifetime old, stays
    Invoke(wind, "update_trails");
    EXPECT_EQ(Member(wind, "num_trails"), 1);
    EXPECT_EQ(Member(trail, "tail_segment"), 3);
    EXPECT_EQ(Member(trail, "num_segs"), 2);
    // A second trail still live, then the first's newest expires: the last live trail takes slot 0.
    Val b = HandTrail(wind, 0.5, {{60, 0, 0, 0, 0}, {71, 0, 0, 0, 0}});
    ASSERT_EQ(Member(wind, "num_trails"), 2);
    SetMember(wind, "frame", Val(71));  // cut-off 41
    Invoke(wind, "update_trails");
    EXPECT_EQ(Member(wind, "num_trails"), 1);
    EXPECT_EQ(Field(MemberValue(wind, "trails"), 0), ValueAsObject(&b.v));
    // The removed trail's ring keeps what it held.
    EXPECT_EQ(Member(trail, "tail_segment"), 3);
}

// draw_trails: each trail of two segments or more is a ribbon between its segments' edge points, its
// colour at each segment taken from the trail's ramp by the segment's age (0 at the newest: stop 1;
// a lifetime old: stop 3, as the effect's trail stops stand at 0, 0.5 and 1), blended over what is
// below by its alpha. A trail of one segment is not drawn.
TEST_F(GameEffects, TrailsDrawAsRibbonsColouredByTheirSegmentsAges) {
    Begin(true);
    GoTo(game::Arena);
    Val fx = Call(nullptr, "fx_create", {Val("_effect_windblown_particles")});
    KKObjectBase* wind = Effect_GetHost(&fx.v);
    ASSERT_NE(wind, nullptr);
    SetMember(wind, "frame", Val(100));
    const double red = 255, green = 65280, blue = 16711680;
    // From x 10 (a lifetime old, stop 3: blue) to x 90 (new, stop 1: red), rows 10 to 50.
    Val ribbon = HandTrail(wind, 0.5, {{70, 10, 10, 10, 50}, {100, 90, 10, 90, 50}});
    SetMember(ValueAsObject(&ribbon.v), "cols", Array({red, green, blue, blue}));
    SetMember(ValueAsObject(&ribbon.v), "alphas", Array({1, 1, 1, 1}));
    // Half seen: alpha 0.5 of white over the black below, rows 60 to 90.
    Val faint = HandTrail(wind, 0.5, {{100, 10, 60, 10, 90}, {100, 90, 60, 90, 90}});
    SetMember(ValueAsObject(&faint.v), "cols", Array({16777215, 16777215, 16777215, 16777215}));
    SetMember(ValueAsObject(&faint.v), "alphas", Array({1, 1, 1, 1}));
    SetMember(ValueAsObject(&faint.v), "alphascale", Val(0.5));
    // One segment only, rows 100 to 130: nothing.
    Val single = HandTrail(wind, 0.5, {{100, 10, 100, 10, 130}});
    SetMember(ValueAsObject(&single.v), "cols", Array({16777215, 16777215, 16777215, 16777215}));
    SetMember(ValueAsObject(&single.v), "alphas", Array({1, 1, 1, 1}));
    // A pass at a frame when nothing has expired leaves the three in the pool.
    ASSERT_EQ(Member(wind, "num_trails"), 3);

    Val surface = Call(nullptr, "surface_create", {Val(100), Val(140)});
    Call(nullptr, "surface_set_target", {surface});
    Call(nullptr, "draw_clear_alpha", {Val(0), Val(1)});
    Invoke(wind, "draw_trails");
    Call(nullptr, "gpu_set_blendmode", {Val(0)});
    Call(nullptr, "surface_reset_target");
    const auto pixel = [&](int x, int y) {
        return static_cast<uint32_t>(Call(nullptr, "surface_getpixel", {surface, Val(x), Val(y)}).Real());
    };
    const auto channels = [](uint32_t bgr) {
        return std::vector<int>{static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                                static_cast<int>((bgr >> 16) & 0xFF)};
    };
    const auto near = [&](uint32_t got, std::vector<int> want, int tolerance) {
        const std::vector<int> c = channels(got);
        for (int i = 0; i < 3; ++i)
            if (std::abs(c[i] - want[i]) > tolerance) return false;
        return true;
    };
    // Red at the new end, blue at the old, half of each between; no green (stop 2) on the way.
    EXPECT_TRUE(near(pixel(88, 30), {255, 0, 0}, 12)) << std::hex << pixel(88, 30);
    EXPECT_TRUE(near(pixel(12, 30), {0, 0, 255}, 12)) << std::hex << pixel(12, 30);
    EXPECT_TRUE(near(pixel(50, 30), {128, 0, 128}, 12)) << std::hex << pixel(50, 30);
    EXPECT_TRUE(near(pixel(50, 5), {0, 0, 0}, 0)) << std::hex << pixel(50, 5);
    EXPECT_TRUE(near(pixel(50, 75), {128, 128, 128}, 8)) << std::hex << pixel(50, 75);
    EXPECT_TRUE(near(pixel(50, 115), {0, 0, 0}, 0)) << std::hex << pixel(50, 115);
    Call(nullptr, "surface_free", {surface});
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

TEST_F(GameEffects, NewParticlesStartInTheRingOrAnywhere) {
    Val fx;
    KKObjectBase* wind = LooseWind(*this, &fx);
    ASSERT_NE(wind, nullptr);
    Call(nullptr, "random_set_seed", {Val(9)});
    auto setup = [&](std::vector<Val> bounds, const Val& weights, bool anywhere) {
        std::vector<Val> args = std::move(bounds);
        for (double v : {500.0, 300.0, 0.0, 0.0, 60.0}) args.push_back(Val(v));
        args.insert(args.begin() + 4, weights);
        args.push_back(Val(anywhere ? 1 : 0));
        return Invoke(wind, "setup_particle", args);
    };
    // Anywhere in the box: no mirror, the drawn position is the last one too.
    SetMember(wind, "param_trail_chance", Val(0));
    for (int i = 0; i < 10; ++i) {
        Val held = setup({Val(10), Val(20), Val(30), Val(40)}, Val(0), true);
        KKObjectBase* p = ValueAsObject(&held.v);
        EXPECT_GE(Member(p, "posx"), 10);
        EXPECT_LE(Member(p, "posx"), 20);
        EXPECT_GE(Member(p, "posy"), 30);
        EXPECT_LE(Member(p, "posy"), 40);
        EXPECT_EQ(Member(p, "lastposx"), Member(p, "posx"));
        EXPECT_EQ(Member(p, "lastposy"), Member(p, "posy"));
        EXPECT_EQ(MemberValue(p, "trail").Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(Member(p, "spawnframe"), 0);
        EXPECT_NEAR(Member(p, "lifetime"), 100 * 60, 1e-6);
    }
    // Regions 0 top-left, 3 left: a particle drifting left (away from the views) is mirrored about
    // the centre; in the corner on both axes.
    const Val xlo = Array({0, 100, 900, 0, 900, 0, 100, 900}),
              xhi = Array({100, 900, 1000, 100, 1000, 100, 900, 1000});
    const Val ylo = Array({0, 0, 0, 100, 100, 500, 500, 500}),
              yhi = Array({100, 100, 100, 500, 500, 600, 600, 600});
    SetMember(wind, "param_particle_initial_velocity_range_x_min", Val(-50));
    SetMember(wind, "param_particle_initial_velocity_range_x_max", Val(-40));
    SetMember(wind, "param_particle_initial_velocity_range_y_min", Val(-50));
    SetMember(wind, "param_particle_initial_velocity_range_y_max", Val(-40));
    struct Case {
        Val weights;
        bool mirrorX, mirrorY;
    };
    const Case cases[] = {{Array({0, 0, 0, 1, 0, 0, 0, 0}), true, false},
                          {Array({1, 0, 0, 0, 0, 0, 0, 0}), true, true}};
    for (const Case& c : cases) {
        Val held = setup({xlo, xhi, ylo, yhi}, c.weights, false);
        KKObjectBase* p = ValueAsObject(&held.v);
        const double drawnX = Member(p, "lastposx"), drawnY = Member(p, "lastposy");
        EXPECT_LE(drawnX, 100);
        EXPECT_NEAR(Member(p, "posx"), c.mirrorX ? 1000 - drawnX : drawnX, 1e-9);
        EXPECT_NEAR(Member(p, "posy"), c.mirrorY ? 600 - drawnY : drawnY, 1e-9);
    }
    // No mass below the floor; a chance of 100 gives every particle a trail, fed once already.
    SetMember(wind, "param_particle_mass_min", Val(0));
    SetMember(wind, "param_particle_mass_max", Val(-1));
    SetMember(wind, "param_trail_chance", Val(100));
    Val held = setup({Val(10), Val(20), Val(30), Val(40)}, Val(0), true);
    KKObjectBase* p = ValueAsObject(&held.v);
    EXPECT_GE(Member(p, "mass"), 0.00001);
    Val trailHeld = MemberValue(p, "trail");
    KKObjectBase* trail = ValueAsObject(&trailHeld.v);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(Member(trail, "num_segs"), 2);
    EXPECT_EQ(Element(MemberValue(trail, "posx"), 0), Member(p, "posx"));
}

TEST_F(GameEffects, TheStepWarmsUpFillsAndThinsThePopulation) {
    Val fx;
    KKObjectBase* wind = LooseWind(*this, &fx);
    ASSERT_NE(wind, nullptr);
    Call(nullptr, "random_set_seed", {Val(4)});
    SetMember(wind, "param_warmup_frames", Val(4));
    SetMember(wind, "param_particle_spawn_time", Val(0));
    Invoke(wind, "step");
    EXPECT_EQ(Member(wind, "frame"), 5);  // W + 1 passes on the first call
    EXPECT_EQ(Member(wind, "num_particles"), 100);
    EXPECT_EQ(Member(wind, "num_blowers"), 3);
    Invoke(wind, "step");
    EXPECT_EQ(Member(wind, "frame"), 6);
    // Each node: the wind plus every blower's push within its reach, weighted 1 - d / size.
    Val grid = MemberValue(wind, "force_grid"), blowers = MemberValue(wind, "blowers");
    const double cw = 1920.0 / 6, ch = 1080.0 / 6;
    const double left = Member(wind, "force_grid_centrex") - 8 * cw * 0.5;
    const double top = Member(wind, "force_grid_centrey") - 8 * ch * 0.5;
    for (int k = 0; k < 8; k += 3) {
        double fx = -4, fy = -1;
        for (int b = 0; b < 3; ++b) {
            KKObjectBase* blower = Field(blowers, b);
            const double d =
                std::hypot(Member(blower, "posx") - (left + k * cw), Member(blower, "posy") - (top + 2 * ch));
            const double size = Member(blower, "size");
            if (d < size) {
                fx += Member(blower, "vecx") * (1 - d / size);
                fy += Member(blower, "vecy") * (1 - d / size);
            }
        }
        const int at = 2 * (2 * 8 + k);  // offsets are still 0: the views did not move
        EXPECT_NEAR(Element(grid, at), fx, 1e-6) << k;
        EXPECT_NEAR(Element(grid, at + 1), fy, 1e-6) << k;
    }
    // Fewer wanted: none goes at once; they thin out as they leave.
    SetMember(wind, "param_num_particles", Val(50));
    Invoke(wind, "step");
    EXPECT_GT(Member(wind, "num_particles"), 50);
    double last = Member(wind, "num_particles");
    for (int i = 0; i < 3000 && last > 50; ++i) {
        Invoke(wind, "step");
        const double now = Member(wind, "num_particles");
        EXPECT_LE(now, last);
        last = now;
    }
    EXPECT_EQ(last, 50);
    // Outside the limits (a grid no larger than its margins) the step skips the frame.
    SetMember(wind, "param_force_grid_sizex", Val(2));
    const double frame = Member(wind, "frame");
    Invoke(wind, "step");
    EXPECT_EQ(Member(wind, "frame"), frame);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The particles' sprites, drawn on the real device after the trails: a still particle shows at its
// place in its own ramp's colour (red here), its alpha handed to its trail; with trails only, no sprite.
TEST_F(GameEffects, ParticleSpritesShowInTheirRampsColourAndPassTheirAlphaToTheTrail) {
    Begin(true);
    GoTo(game::Arena);
    ASSERT_EQ(h->RunFrames(2), 2);
    // Left of the arena's wall, clear of the pointer in the middle.
    constexpr int kX = 400, kY = 700;
    const auto reds = [&] {  // pixels around the spot that are red over the room's colour
        int n = 0;
        for (int y = kY - 6; y <= kY + 6; ++y)
            for (int x = kX - 6; x <= kX + 6; ++x) {
                uint32_t p = 0;
                EXPECT_TRUE(h->Pixel(x, y, &p));
                const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
                n += r > g + 60 && r > b + 60;
            }
        return n;
    };
    EXPECT_EQ(reds(), 0);
    Call(nullptr, "random_set_seed", {Val(5)});
    Val fx = Call(nullptr, "fx_create", {Val("_effect_windblown_particles")});
    const std::vector<std::pair<const char*, double>> rows = {
        {"param_num_particles", 1},        {"param_num_blowers", 0}, {"param_wind_vector_x", 0},
        {"param_wind_vector_y", 0},        {"param_grav_accel", 0},  {"param_trail_chance", 100},
        {"param_particle_update_skip", 0}, {"param_trails_only", 0}, {"param_particle_spawn_time", 0}};
    for (const auto& [name, value] : rows) Call(nullptr, "fx_set_parameter", {fx, Val(name), Val(value)});
    Call(nullptr, "layer_set_fx", {Val("WindEffect"), fx});
    ASSERT_EQ(h->RunFrames(1), 1);
    KKObjectBase* wind = Effect_GetHost(&fx.v);
    ASSERT_NE(wind, nullptr);
    ASSERT_EQ(Member(wind, "num_particles"), 1);
    KKObjectBase* q = Field(MemberValue(wind, "particles"), 0);
    ASSERT_NE(q, nullptr);
    // Still at the spot, long-lived, as heavy as the heaviest, red and 0.6 opaque.
    for (const char* at : {"posx", "lastposx"}) SetMember(q, at, Val(kX));
    for (const char* at : {"posy", "lastposy"}) SetMember(q, at, Val(kY));
    for (const char* v : {"velx", "vely", "rotspeed"}) SetMember(q, v, Val(0));
    SetMember(q, "lifetime", Val(1e6));
    SetMember(q, "spawnframe", Val(Member(wind, "frame")));
    SetMember(q, "mass", Val(Member(wind, "param_particle_mass_max")));
    SetMember(q, "cols", Array({255, 255, 255, 255}));
    SetMember(q, "alphas", Array({0.6, 0.6, 0.6, 0.6}));
    ASSERT_EQ(h->RunFrames(1), 1);
    EXPECT_GT(reds(), 10) << "the red particle at its place";
    const Val trailValue = MemberValue(q, "trail");
    KKObjectBase* trail = ValueAsObject(&trailValue.v);
    ASSERT_NE(trail, nullptr);
    EXPECT_NEAR(Member(trail, "alphascale"), 0.6, 1e-6);
    // Trails only: the trail still gets the alpha, no sprite shows.
    SetMember(q, "alphas", Array({0.3, 0.3, 0.3, 0.3}));
    Call(nullptr, "fx_set_parameter", {fx, Val("param_trails_only"), Val(1)});
    ASSERT_EQ(h->RunFrames(1), 1);
    EXPECT_EQ(reds(), 0) << "trails only";
    EXPECT_NEAR(Member(trail, "alphascale"), 0.3, 1e-6);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The step follows the camera: the force grid scrolls in whole cells (2.5 cells right: 2; half a
// cell left: one back), a blower drifts against the camera's speed, missing particles arrive one per
// spawn interval, and with an update skip of 1 half the particles coast (velocity kept) in a pass.
TEST_F(GameEffects, TheStepScrollsWithTheCameraSpawnsOnTimeAndSkipsUpdates) {
    Val fx;
    KKObjectBase* wind = LooseWind(*this, &fx);
    ASSERT_NE(wind, nullptr);
    Call(nullptr, "random_set_seed", {Val(9)});
    SetMember(wind, "param_warmup_frames", Val(0));
    SetMember(wind, "param_num_blowers", Val(1));
    SetMember(wind, "param_particle_spawn_time", Val(0));
    SetMember(wind, "param_particle_update_skip", Val(1));
    Invoke(wind, "step");
    const Val camera = Call(nullptr, "view_get_camera", {Val(0)});
    const double viewX = Call(nullptr, "camera_get_view_x", {camera}).Real();
    const double viewY = Call(nullptr, "camera_get_view_y", {camera}).Real();
    const double cw = (Member(wind, "views_maxx") - Member(wind, "views_minx")) / 6;
    ASSERT_GT(cw, 0);
    const double speed = Call(nullptr, "game_get_speed", {Val(0)}).Real();
    ASSERT_GT(speed, 0);
    const auto moveTo = [&](double x) {
        Call(nullptr, "camera_set_view_pos", {camera, Val(x), Val(viewY)});
        Invoke(wind, "step");
    };

    // Grid scroll, in whole cells.
    const double centre0 = Member(wind, "force_grid_centrex"), offset0 = Member(wind, "force_grid_offsetx");
    const double shiftTo = viewX + (centre0 + 2.5 * cw - Member(wind, "views_centrex"));
    moveTo(shiftTo);
    EXPECT_EQ(Member(wind, "force_grid_offsetx"), std::fmod(offset0 + 2, 8));
    EXPECT_NEAR(Member(wind, "force_grid_centrex"), centre0 + 2 * cw, 1e-6);
    const double centre1 = Member(wind, "force_grid_centrex");
    moveTo(shiftTo - (Member(wind, "views_centrex") - centre1) - 0.5 * cw);
    EXPECT_EQ(Member(wind, "force_grid_offsetx"), std::fmod(offset0 + 2 + 7, 8));
    EXPECT_NEAR(Member(wind, "force_grid_centrex"), centre1 - cw, 1e-6);

    // Camera speed: a blower in the middle of the views drifts by its own speed less the camera's
    // (2 pixels in a frame) times the scale.
    KKObjectBase* blower = Field(MemberValue(wind, "blowers"), 0);
    ASSERT_NE(blower, nullptr);
    SetMember(wind, "param_blower_camvec_scale", Val(0.5));
    SetMember(blower, "posx", Val(Member(wind, "views_centrex")));
    SetMember(blower, "posy", Val(Member(wind, "views_centrey")));
    const double before = Member(blower, "posx");
    moveTo(Call(nullptr, "camera_get_view_x", {camera}).Real() + 2);
    EXPECT_NEAR(Member(blower, "posx") - before, (Member(blower, "velx") - 2 * speed * 0.5) / speed, 1e-6);

    // Update skip 1: in a pass, particle i gets a full update when (frame + i) is even; the others
    // coast on their velocity. A particle respawned in the pass is left out.
    Val particles = MemberValue(wind, "particles");
    const int live = static_cast<int>(Member(wind, "num_particles"));
    ASSERT_GT(live, 10);
    std::vector<double> vely, spawned;
    for (int i = 0; i < live; ++i) {
        vely.push_back(Member(Field(particles, i), "vely"));
        spawned.push_back(Member(Field(particles, i), "spawnframe"));
    }
    const int frame = static_cast<int>(Member(wind, "frame"));
    Invoke(wind, "step");
    int full = 0, coasted = 0;
    for (int i = 0; i < live; ++i) {
        KKObjectBase* q = Field(particles, i);
        if (Member(q, "spawnframe") != spawned[i]) continue;
        const bool kept = Member(q, "vely") == vely[i];
        if ((frame + i) % 2 == 0) {
            EXPECT_FALSE(kept) << i;
            ++full;
        } else {
            EXPECT_TRUE(kept) << i;
            ++coasted;
        }
    }
    EXPECT_GT(full, 3);
    EXPECT_GT(coasted, 3);

    // Timed spawn: 250 ms apart, a second of frames brings four of the missing particles; none while
    // the population is full.
    SetMember(wind, "param_particle_spawn_time", Val(250));
    SetMember(wind, "time_since_last_particle", Val(0));
    const double now = Member(wind, "num_particles");
    SetMember(wind, "param_num_particles", Val(now + 10));
    for (int i = 0; i < static_cast<int>(speed) / 4 - 1; ++i) Invoke(wind, "step");
    EXPECT_EQ(Member(wind, "num_particles"), now) << "before the first interval";
    for (int i = static_cast<int>(speed) / 4 - 1; i < static_cast<int>(speed); ++i) Invoke(wind, "step");
    EXPECT_NEAR(Member(wind, "num_particles"), now + 4, 1) << "a second later";
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

}  // namespace

}  // namespace e2e_game_effects
