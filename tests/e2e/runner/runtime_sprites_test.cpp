// Sprites loaded at run time in the running runner: skeleton files (name.json beside name.atlas and
// its page image) added at once and through the texture load manager's image requests, a clipping
// attachment drawn on llvmpipe, images from addresses served on loopback, the Image Loaded event's
// map for each road, and the file rules that keep a load inside the game's folders.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "runner/graphics/image/image.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/async/async_queue.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_load.h"
#include "tests/core/file_text.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/game_shader.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/extn.h"
#include "tools/zvpack/lib/shdr.h"
#include "tests/shell/local_http_server.h"
#include "tests/skeleton/hero_sprite.h"

namespace e2e_runtime_sprites {

namespace {

std::function<void(CInstance*)> g_create, g_draw;

// Image Loaded events by file name: {id, http_status, status}, and how many arrived.
std::map<std::string, std::array<double, 3>> g_loaded;
int g_loadedCount = 0;

// The loads start in the first Step (a game's first frame), once.
void ProbeCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!g_create) return;
    auto create = std::move(g_create);
    g_create = nullptr;
    create(self);
}

void ProbeImageLoaded(CInstance* self, CInstance*, CCode*, RValue*) {
    const Val map(static_cast<double>(g_AsyncLoadMap));
    auto find = [&](const char* key) { return Call(self, "ds_map_find_value", {map, Val(key)}); };
    g_loaded[find("filename").Text()] = {find("id").Real(), find("http_status").Real(),
                                         find("status").Real()};
    ++g_loadedCount;
}

void ProbeDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_draw) g_draw(self);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Create_0", AsCompiled(&ProbeCreate)},
                                     {"zvl_Object_obj_probe_Other_60", AsCompiled(&ProbeImageLoaded)},
                                     {"zvl_Object_obj_probe_Draw_0", AsCompiled(&ProbeDraw)}};
const CompiledFunctionTable kTable{kDefs, 3};

E2EOptions LoaderGame(std::function<void(DataFileWriter&)> moreChunks = {}) {
    g_loaded.clear();
    g_loadedCount = 0;
    ProbeGameSetup setup;
    setup.moreChunks = std::move(moreChunks);
    setup.windowFitsRoom = true;
    setup.displayName = "e2e run-time sprites";
    setup.probeEvents.resize(9);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[7] = {{60, 1}};
    setup.probeEvents[8] = {{0, 2}};
    return ProbeGameOptions(kTable, setup);
}

std::string Png(const std::string& name, const std::vector<uint32_t>& px, int32_t w, int32_t h) {
    const std::string path = ::testing::TempDir() + "/" + name;
    if (!Image_WritePNGFile(path.c_str(), px.data(), w, h)) return {};
    return ReadFileText(path);
}

// An 8 x 4 image of two 4 x 4 frames, red then green.
// The loader game with the test library as a package's file: the runner hands it the interface
// table when the game starts.
E2EOptions NativeLibraryGame() {
    E2EOptions o = LoaderGame([](DataFileWriter& w) {
        ExtensionPackageInfo p;
        p.name = "native_package";
        ExtensionFileInfo f;
        f.fileName = "native.so";
        p.files = {f};
        Zvpack_WriteEXTN(w, {p});
    });
    o.files["native.so"] = ReadFileText(E2E_NativeLibrary());
    return o;
}

std::string StripPng(const std::string& name) {
    std::vector<uint32_t> strip(8 * 4);
    for (size_t i = 0; i < strip.size(); ++i) strip[i] = (i % 8) < 4 ? 0xFF0000FFu : 0xFF00FF00u;
    return Png(name, strip, 8, 4);
}

// The strip at /strip.png and bytes that are no image at /garbage; false without the strip.
bool ServeStripAndGarbage(LocalHttpServer& server, const std::string& png) {
    server.Serve("/strip.png", png);
    server.Serve("/garbage", "this is no image");
    return !png.empty();
}

std::string HeroPng() {
    const std::vector<uint8_t> bytes = HeroPagePixels();
    std::vector<uint32_t> px(bytes.size() / 4);
    std::memcpy(px.data(), bytes.data(), bytes.size());
    return Png("skel2_hero.png", px, 32, 32);
}

double AddSprite(CInstance* self, const std::string& name, int frames = 1) {
    return Call(self, "sprite_add", {Val(name.c_str()), Val(frames), Val(0), Val(0), Val(0), Val(0)}).Real();
}
double AddSpriteExt(CInstance* self, const std::string& name, int frames = 1) {
    return Call(self, "sprite_add_ext", {Val(name.c_str()), Val(frames), Val(0), Val(0), Val(1)}).Real();
}

char Classify(uint32_t c) {
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    if (r > 200 && g < 40 && b < 40) return 'R';
    if (g > 200 && r < 40 && b < 40) return 'G';
    if (r < 20 && g < 20 && b < 20) return '.';
    return '?';
}

class RuntimeSprites : public ::testing::Test {
  protected:
    void TearDown() override {
        harness.reset();
        g_create = g_draw = nullptr;
    }
    // nested: files in folders below the game's (the harness writes only its own folder's).
    void Start(E2EOptions o, const std::map<std::string, std::string>& nested = {}) {
        harness = std::make_unique<E2EHarness>(std::move(o));
        for (const auto& [name, bytes] : nested) {
            const std::filesystem::path path = harness->GameFolder() + "/" + name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << bytes;
        }
        ASSERT_TRUE(harness->Start());
    }
    bool Loaded(int count) {
        return harness->RunUntil([&] { return g_loadedCount >= count; }, 20000);
    }
    std::array<double, 3> Event(const std::string& name) {
        auto it = g_loaded.find(name);
        return it == g_loaded.end() ? std::array<double, 3>{-99, -99, -99} : it->second;
    }
    std::unique_ptr<E2EHarness> harness;
};

TEST_F(RuntimeSprites, SkeletonFilesLoadAtOnceAndThroughRequests) {
    const std::string atlas = HeroFixture("hero.atlas");
    E2EOptions o = LoaderGame();
    o.realGpu = true;
    o.files = {{"hero.json", HeroFixture("hero.json")},
               {"hero.atlas", atlas},
               {"hero.png", HeroPng()},
               {"clipped.json", HeroFixture("clipped.json")},
               {"clipped.atlas", atlas},
               // A damaged skeleton: refused (and then not an image either).
               {"broken.json", HeroFixture("hero.json").substr(0, 200)},
               {"broken.atlas", atlas}};
    // A folder of its own, and a base name holding a further dot.
    const std::map<std::string, std::string> folder = {{"art/hero.rig.json", HeroFixture("hero.json")},
                                                       {"art/hero.rig.atlas", atlas},
                                                       {"art/hero.png", HeroPng()}};
    double clip = -9, broken = -9, async = -9, missing = -9, asyncBroken = -9, deleted = -9, nested = -9,
           outside = -9;
    g_create = [&](CInstance* self) {
        clip = AddSprite(self, "clipped.json");
        broken = AddSprite(self, "broken.json");
        nested = AddSprite(self, "art/hero.rig.json");
        outside = AddSprite(self, "/etc/passwd");
        async = AddSpriteExt(self, "hero.json");
        missing = AddSpriteExt(self, "nope.json");
        asyncBroken = AddSpriteExt(self, "broken.json");
        deleted = AddSpriteExt(self, "art/hero.rig.json");
        Call(self, "sprite_delete", {Val(deleted)});
    };
    g_draw = [&](CInstance* self) {
        Call(self, "draw_sprite", {Val(clip), Val(0), Val(110), Val(50)});
        if (Sprite_Data(static_cast<int32_t>(async)) &&
            Sprite_Data(static_cast<int32_t>(async))->kind == kSpriteSkeleton)
            Call(self, "draw_sprite", {Val(async), Val(0), Val(40), Val(100)});
    };
    Start(std::move(o), folder);
    ASSERT_TRUE(Loaded(4));
    harness->RunFrames(2);

    EXPECT_EQ(clip, 0);
    EXPECT_EQ(broken, -1);
    EXPECT_TRUE(harness->ConsoleHas("Error: ")) << "the damaged skeleton's reason";
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(outside, -1);
    ASSERT_EQ(async, 2);
    const CSprite* s = Sprite_Data(0);
    ASSERT_TRUE(s && s->skeleton);
    EXPECT_EQ(s->kind, kSpriteSkeleton);
    EXPECT_EQ(s->width, 54);  // the body's left edge at -20 to the head's right edge at 34
    EXPECT_TRUE(harness->ConsoleHas("Default skin name: default"));
    EXPECT_TRUE(harness->ConsoleHas("First page name: hero.png, size: 32, 32"));
    ASSERT_TRUE(Sprite_Data(1) && Sprite_Data(1)->skeleton);
    EXPECT_GE(Sprite_Data(1)->skeleton->GetAtlasPageTexture(0), 0) << "the page image from the folder";

    // Each asynchronous road ends in one event: the id is the sprite, -1 for a file never found.
    const auto ok = Event("hero.json");
    EXPECT_EQ(ok[0], async);
    EXPECT_EQ(ok[1], 200);
    EXPECT_EQ(ok[2], 0);
    EXPECT_EQ(Event("nope.json"), (std::array<double, 3>{-1, 0, -3}));
    EXPECT_EQ(Event("broken.json")[2], -4);
    EXPECT_EQ(Event("broken.json")[0], asyncBroken);
    // A sprite deleted while its load runs is never filled: its load reports "sprite deleted".
    EXPECT_EQ(Event("art/hero.rig.json"), (std::array<double, 3>{deleted, 200, -2}));
    ASSERT_TRUE(Sprite_Data(2) && Sprite_Data(2)->skeleton);
    EXPECT_GE(Sprite_Data(2)->skeleton->GetAtlasPageTexture(0), 0);
    EXPECT_EQ(Sprite_Data(static_cast<int32_t>(deleted)), nullptr);

    // The clipped body: red where the L-shaped polygon lies, the cut-out corner untouched, and the
    // head after the end slot drawn whole outside the polygon.
    struct Probe {
        int x, y;
        char want;
        const char* what;
    };
    const Probe probes[] = {
        {95, 35, 'R', "body, upper left"},       {95, 65, 'R', "body, lower left"},
        {125, 65, 'R', "body, lower right"},     {125, 35, '.', "the cut-out corner"},
        {112, 48, '.', "just inside the cut"},   {108, 48, 'R', "just left of the cut"},
        {140, 40, 'G', "the head, not clipped"}, {50, 95, 'R', "the asynchronously loaded hero's body"},
    };
    for (const Probe& p : probes) {
        uint32_t px = 0;
        ASSERT_TRUE(harness->Pixel(p.x, p.y, &px));
        EXPECT_EQ(Classify(px), p.want) << p.what << " at " << p.x << "," << p.y << ": 0x" << std::hex << px;
    }
}

TEST_F(RuntimeSprites, ImagesFromAddressesAndTheirEvents) {
    LocalHttpServer server;
    const std::string png = StripPng("skel2_strip.png");
    ASSERT_TRUE(ServeStripAndGarbage(server, png));
    const std::string stripUrl = server.Url("/strip.png"), garbageUrl = server.Url("/garbage"),
                      missingUrl = server.Url("/missing");
    double web = -9, garbage = -9, ext = -9, extMissing = -9, extGarbage = -9, framesAtOnce = -9;
    g_create = [&](CInstance* self) {
        web = AddSprite(self, stripUrl, 2);
        framesAtOnce = Call(self, "sprite_get_number", {Val(web)}).Real();
        garbage = AddSprite(self, garbageUrl);
        ext = AddSpriteExt(self, stripUrl + "?ext", 2);
        extMissing = AddSpriteExt(self, missingUrl);
        extGarbage = AddSpriteExt(self, garbageUrl + "?ext");
    };
    server.Serve("/strip.png?ext", png);
    server.Serve("/garbage?ext", "this is no image");
    Start(LoaderGame());
    ASSERT_TRUE(Loaded(5));

    // sprite_add answers at once with an empty sprite; its download fills it.
    EXPECT_EQ(web, 0);
    EXPECT_EQ(framesAtOnce, 0);
    EXPECT_EQ(Event(stripUrl), (std::array<double, 3>{web, 200, 0}));
    ASSERT_TRUE(Sprite_Data(0));
    EXPECT_EQ(Sprite_Data(0)->frameCount, 2);
    EXPECT_EQ(Sprite_Data(0)->width, 4);
    // Undecodable data is a failed load (status -1), with the console's line.
    EXPECT_EQ(Event(garbageUrl), (std::array<double, 3>{garbage, 200, -1}));
    EXPECT_TRUE(harness->ConsoleHas("Failed to decode data in Sprite_Add " + garbageUrl));
    EXPECT_EQ(Sprite_Data(static_cast<int32_t>(garbage))->frameCount, 0);

    // sprite_add_ext through the load manager: applied, not fetched (404), not decodable.
    EXPECT_EQ(Event(stripUrl + "?ext"), (std::array<double, 3>{ext, 200, 0}));
    EXPECT_EQ(Sprite_Data(static_cast<int32_t>(ext))->frameCount, 2);
    EXPECT_EQ(Event(missingUrl), (std::array<double, 3>{extMissing, 404, -4}));
    EXPECT_EQ(Event(garbageUrl + "?ext"), (std::array<double, 3>{extGarbage, 200, -5}));
}

// A native library loads sprites through the runner interface's asynchronous sprite load: the new
// sprite and its name at once, the decoded download with the library's frames and origin, the Image
// Loaded map, and the record released once the request is done.
TEST_F(RuntimeSprites, ANativeLibraryLoadsSpritesThroughTheRunnerInterface) {
    LocalHttpServer server;
    ASSERT_TRUE(ServeStripAndGarbage(server, StripPng("lib_strip.png")));
    struct Case {
        std::string url;
        int frames, originX, originY;
        double httpStatus, status;
        int frameCount, width;
    };
    const Case cases[] = {{server.Url("/strip.png"), 2, 3, 1, 200, 0, 2, 4},
                          {server.Url("/garbage"), 1, 0, 0, 200, -1, 0, 1},
                          {server.Url("/missing"), 1, 0, 0, 404, -1, 0, 1}};
    constexpr size_t kCases = std::size(cases);
    std::array<double, kCases> index{};
    std::array<std::string, kCases> name;
    std::array<double, kCases> framesAtOnce{};
    Val released;
    g_create = [&](CInstance* self) {
        const Val load = Call(self, "external_define",
                              {Val("native.so"), Val("tl_sprite_load"), Val(0), Val(0), Val(4), Val(1),
                               Val(0), Val(0), Val(0)});
        released = Call(self, "external_define",
                        {Val("native.so"), Val("tl_sprites_released"), Val(0), Val(0), Val(0)});
        for (size_t i = 0; i < kCases; ++i) {
            const Case& c = cases[i];
            index[i] = Call(self, "external_call",
                            {load, Val(c.url.c_str()), Val(c.frames), Val(c.originX), Val(c.originY)})
                           .Real();
            name[i] = Call(self, "sprite_get_name", {Val(index[i])}).Text();
            framesAtOnce[i] = Call(self, "sprite_get_number", {Val(index[i])}).Real();
        }
    };
    Start(NativeLibraryGame());
    ASSERT_TRUE(Loaded(3));
    for (size_t i = 0; i < kCases; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.url);
        EXPECT_EQ(index[i], static_cast<double>(i));
        EXPECT_EQ(name[i], "__newsprite" + std::to_string(i));
        EXPECT_EQ(framesAtOnce[i], 0);
        EXPECT_EQ(Event(c.url), (std::array<double, 3>{index[i], c.httpStatus, c.status}));
        const CSprite* s = Sprite_Data(static_cast<int32_t>(index[i]));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->frameCount, c.frameCount);
        EXPECT_EQ(s->width, c.width);
        if (c.frameCount) {
            EXPECT_EQ(std::make_pair(s->originX, s->originY), std::make_pair(3, 1));
        }
    }
    EXPECT_TRUE(harness->ConsoleHas("Failed to decode data in Sprite_Add " + cases[1].url));
    // Each request's record was released with the request.
    double releasedCount = -1;
    for (int frame = 0; frame < 5 && releasedCount != 3; ++frame) {
        g_create = [&](CInstance* self) { releasedCount = Call(self, "external_call", {released}).Real(); };
        harness->RunFrames(1);
    }
    EXPECT_EQ(releasedCount, 3);
}

// The decoding flags a library passes with its load reach the sprite: with remove background the
// strip's key colour (its bottom-left pixel, red) turns transparent, and the sprite is marked
// transparent, smooth and precise; without flags the pixels stay as they came.
TEST_F(RuntimeSprites, ANativeLibrarysSpriteFlagsReachTheLoadedSprite) {
    LocalHttpServer server;
    ASSERT_TRUE(ServeStripAndGarbage(server, StripPng("flags_strip.png")));
    const std::string url = server.Url("/strip.png");
    double plain = -9, flagged = -9;
    g_create = [&](CInstance* self) {
        const Val load =
            Call(self, "external_define",
                 {Val("native.so"), Val("tl_sprite_load_flags"), Val(0), Val(0), Val(2), Val(1), Val(0)});
        plain = Call(self, "external_call", {load, Val(url.c_str()), Val(0)}).Real();
        flagged = Call(self, "external_call", {load, Val(url.c_str()), Val(1 | 2 | 4)}).Real();
    };
    Start(NativeLibraryGame());
    ASSERT_TRUE(Loaded(2));
    const CSprite* a = Sprite_Data(static_cast<int32_t>(plain));
    const CSprite* b = Sprite_Data(static_cast<int32_t>(flagged));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->bitmaps.size(), 1u);
    ASSERT_EQ(b->bitmaps.size(), 1u);
    EXPECT_FALSE(a->transparent);
    EXPECT_FALSE(a->smooth);
    EXPECT_EQ(a->collisionKind, kCollisionRectangle);
    EXPECT_EQ(a->bitmaps[0]->pixels[0] >> 24, 0xFFu);
    EXPECT_TRUE(b->transparent);
    EXPECT_TRUE(b->smooth);
    EXPECT_EQ(b->collisionKind, kCollisionPrecise);
    EXPECT_EQ(b->bitmaps[0]->pixels[0] >> 24, 0u);     // red, the key: gone
    EXPECT_EQ(b->bitmaps[0]->pixels[7] >> 24, 0xFFu);  // green, far from the key: kept
}

// A game shader with the tint-black uniform: the texture's dark parts take the slot's dark colour.
ShaderInfo TintBlackShader() {
    ShaderBlobInfo ps;
    ps.buffers = {{"PixelGlobals", 1, 16}};
    ps.uniforms = {{"zv_SpineTintBlackColour", 0, 0, 16, 1, 4, 1, 0}};
    ps.samplers = {{"zv_BaseTexture", 0}};
    ps.source =
        "#version 450 core\n"
        "layout(std140, binding = 17) uniform PixelGlobals { vec4 zv_SpineTintBlackColour; };\n"
        "layout(binding = 0) uniform sampler2D zv_BaseTexture;\n"
        "in vec4 v_colour;\nin vec2 v_uv;\n"
        "layout(location = 0) out vec4 o_colour;\n"
        "void main() { vec4 t = texture(zv_BaseTexture, v_uv);\n"
        "  o_colour = vec4(t.rgb * v_colour.rgb + (1.0 - t.rgb) * zv_SpineTintBlackColour.rgb, t.a * "
        "v_colour.a); }\n";
    return TexturedGameShader("sh_tint_black", ps);
}

// The probe's game with one game shader and the hero skeleton's files beside it: the probe adds the
// sprite in its Create event and draws in its Draw event.
E2EOptions HeroShaderGame(const ShaderInfo& shader) {
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.probeEvents.resize(9);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[8] = {{0, 2}};
    setup.moreChunks = [shader](DataFileWriter& w) { Zvpack_WriteSHDR(w, {shader}); };
    E2EOptions o = ProbeGameOptions(kTable, setup);
    o.realGpu = true;
    o.files = {{"hero.json", HeroFixture("hero.json")},
               {"hero.atlas", HeroFixture("hero.atlas")},
               {"hero.png", HeroPng()}};
    return o;
}

TEST_F(RuntimeSprites, TintBlackReachesAShaderThatDeclaresIt) {
    g_loaded.clear();
    g_loadedCount = 0;
    E2EOptions o = HeroShaderGame(TintBlackShader());
    double hero = -9;
    g_create = [&](CInstance* self) { hero = AddSprite(self, "hero.json"); };
    // The knight with the shader, and again without it.
    g_draw = [&](CInstance* self) {
        Call(self, "shader_set", {Val(0)});
        Call(self, "draw_skeleton",
             {Val(hero), Val("walk"), Val("knight"), Val(0), Val(10), Val(44), Val(1), Val(1), Val(0),
              Val(0xFFFFFF), Val(1)});
        Call(self, "shader_reset");
        Call(self, "draw_skeleton",
             {Val(hero), Val("walk"), Val("knight"), Val(0), Val(90), Val(44), Val(1), Val(1), Val(0),
              Val(0xFFFFFF), Val(1)});
    };
    Start(std::move(o));
    harness->RunFrames(2);
    ASSERT_EQ(hero, 0);
    EXPECT_FALSE(harness->ConsoleHas("Invalid shader"));
    uint32_t sword = 0, body = 0, plain = 0;
    ASSERT_TRUE(harness->Pixel(14, 20, &sword));
    ASSERT_TRUE(harness->Pixel(22, 40, &body));
    ASSERT_TRUE(harness->Pixel(94, 20, &plain));
    // The weapon slot's dark colour 10 20 30 fills the blue sword's empty red and green; the body's
    // slot has none, so the value changes between the slots.
    EXPECT_NEAR(static_cast<int>(sword & 0xFF), 0x10, 2) << std::hex << sword;
    EXPECT_NEAR(static_cast<int>((sword >> 8) & 0xFF), 0x20, 2) << std::hex << sword;
    EXPECT_GE((sword >> 16) & 0xFF, 0xF0u) << std::hex << sword;
    EXPECT_EQ(body & 0xFFFFFFu, 0x0000FFu) << std::hex << body;
    EXPECT_EQ(plain & 0xFFFFu, 0u) << "without the shader the sword stays pure blue: " << std::hex << plain;
}

// A game shader that samples its texture: the skeleton's collision outline drawn under it comes out
// as textured lines on the white texture (a plain line has no texture coordinates for the shader
// to read), in the draw colour, as many pixels as the same outline drawn without the shader.
TEST_F(RuntimeSprites, ACollisionOutlineDrawsUnderATexturedGameShader) {
    E2EOptions o = HeroShaderGame(TexturedGameShader("sh_plain", PlainTexturedPixelStage()));
    double hero = -9;
    g_create = [&](CInstance* self) { hero = AddSprite(self, "hero.json"); };
    g_draw = [&](CInstance* self) {
        Call(self, "draw_clear", {Val(0)});
        Call(self, "draw_set_colour", {Val(0x0000FF)});
        Call(self, "shader_set", {Val(0)});
        Call(self, "draw_skeleton_collision",
             {Val(hero), Val("walk"), Val(0), Val(40), Val(60), Val(1), Val(1), Val(0), Val(0xFFFFFF)});
        Call(self, "shader_reset");
        Call(self, "draw_skeleton_collision",
             {Val(hero), Val("walk"), Val(0), Val(120), Val(60), Val(1), Val(1), Val(0), Val(0xFFFFFF)});
        Call(self, "draw_set_colour", {Val(0xFFFFFF)});
    };
    Start(std::move(o));
    harness->RunFrames(2);
    ASSERT_EQ(hero, 0);
    EXPECT_FALSE(harness->ConsoleHas("Could not generate input layout"));
    int shaded = 0, plain = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            uint32_t c = 0;
            ASSERT_TRUE(harness->Pixel(x, y, &c));
            if (Classify(c) == 'R') ++(x < 80 ? shaded : plain);
        }
    EXPECT_GT(plain, 20);
    EXPECT_NEAR(shaded, plain, plain / 10);
}

TEST_F(RuntimeSprites, PlaceholderIsAFilledCircleInTheDrawingColour) {
    double index = -9;
    g_create = [&](CInstance* self) {
        Call(self, "draw_set_colour", {Val(0x00FF00)});
        index = Sprite_CreatePlaceholder(Sprite_CreateNew());
        EXPECT_EQ(Sprite_CreatePlaceholder(9999), 9999);  // outside the table: nothing made
    };
    Start(LoaderGame());
    harness->RunFrames(1);
    ASSERT_EQ(index, 0);
    const CSprite* s = Sprite_Data(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, 64);
    EXPECT_EQ(s->height, 64);
    const CSpriteBitmap* b = s->GetFrameBitmap(0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->pixels[32 * 64 + 32] & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(b->pixels[0] >> 24, 0u);  // the corner lies outside the circle
    EXPECT_EQ(s->collisionKind, kCollisionPrecise);
}

}  // namespace

}  // namespace e2e_runtime_sprites
