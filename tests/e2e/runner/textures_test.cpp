// Tilesets, tilemaps and texture groups in a running game that zvpack wrote: an instance falls
// onto a tilemap layer and stops on its tiles, scripts query the tileset, and a dynamic texture group
// is loaded from its page file beside the data file, counted and unloaded.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/job_wait.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_textures {

namespace {

// Falls a pixel a frame until the ground tilemap is right below.
void FallerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map = Call(self, "layer_tilemap_get_id", {Call(self, "layer_get_id", {Val("Ground")})});
    if (Call(self, "place_meeting", {Val(self->x), Val(self->y + 1), map}).Real() == 0)
        self->SetPosition(self->x, self->y + 1);
    StepProbe_Handler(self, nullptr, nullptr, nullptr);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_faller_Step_0", AsCompiled(&FallerStep)}};
const CompiledFunctionTable kTable{kDefs, 1};

constexpr int32_t kTile = 8;

// The page: an 8 x 8 box at x 0, then the tileset's two tiles (tile 0 clear, tile 1 solid).
std::vector<uint8_t> PagePixels() {
    std::vector<uint8_t> rgba(24 * 8 * 4, 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            if (x >= 8 && x < 16) continue;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * 24 + static_cast<size_t>(x)) * 4];
            p[0] = 200;
            p[1] = 100;
            p[3] = 255;
        }
    return rgba;
}

std::string RawPageFile(uint32_t w, uint32_t h) {
    std::string bytes(16 + size_t{w} * h * 4, '\xFF');
    std::memcpy(bytes.data(), "RAW ", 4);
    std::memcpy(bytes.data() + 4, &w, 4);
    std::memcpy(bytes.data() + 8, &h, 4);
    std::memset(bytes.data() + 12, 0, 4);
    return bytes;
}

E2EOptions TexturesGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e textures";
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo faller;
    faller.name = "obj_faller";
    faller.sprite = 0;
    faller.events.resize(4);
    faller.events[3] = {{0, 0}};
    Zvpack_WriteOBJT(w, 17, {faller});

    const std::vector<uint8_t> rgba = PagePixels();
    TexturePageInfo page;
    page.width = 24;
    page.height = 8;
    page.data = Zvpack_EncodeQoif(rgba.data(), 24, 8, false);
    TexturePageInfo external;  // the dynamic group's page, read from "Level_0.raw" beside the data file
    external.width = 4;
    external.height = 4;
    Zvpack_WriteTXTR(w, {page, external});
    const std::vector<size_t> at =
        Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}, {8, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0}});
    SpriteInfo box;
    box.name = "spr_box";
    box.width = box.height = 8;
    box.bboxRight = box.bboxBottom = 7;
    box.frames = {{"TPAG", at[0]}};
    box.masks = {Zvpack_PackSpriteMask(rgba.data(), 24, 8, 0, 0, 7, 7)};
    SpriteInfo tiles;  // the tiles side by side: the tileset's collision mask
    tiles.name = "spr_ground_tiles";
    tiles.width = 16;
    tiles.height = 8;
    tiles.bboxLeft = 8;
    tiles.bboxRight = 15;
    tiles.bboxBottom = 7;
    tiles.frames = {{"TPAG", at[1]}};
    std::vector<uint8_t> tileRgba(16 * 8 * 4);
    for (int32_t y = 0; y < 8; ++y)
        std::memcpy(&tileRgba[static_cast<size_t>(y) * 64], &rgba[(static_cast<size_t>(y) * 24 + 8) * 4], 64);
    tiles.masks = {Zvpack_PackSpriteMask(tileRgba.data(), 16, 8, 8, 0, 15, 7)};
    Zvpack_WriteSPRT(w, {box, tiles});

    BackgroundInfo tileset;
    tileset.name = "ts_ground";
    tileset.entry = {"TPAG", at[1]};
    tileset.tileWidth = tileset.tileHeight = kTile;
    tileset.tileColumns = 2;
    tileset.tileCount = 3;
    tileset.framesPerTile = 2;
    tileset.frameLengthMicroseconds = 100000;
    tileset.frames = {0, 0, 1, 1, 2, 1};  // tile 1 stays, tile 2 (never placed) turns into tile 1
    tileset.collisionSprite = 1;
    Zvpack_WriteBGND(w, {tileset});

    TextureGroupInfo def;
    def.name = "Default";
    def.textures = {0};
    def.sprites = {0, 1};
    def.tilesets = {0};
    TextureGroupInfo level;
    level.name = "Level";
    level.extension = ".raw";
    level.loadType = 1;
    level.textures = {1};
    Zvpack_WriteTGIN(w, {def, level});

    RoomInfo room;
    room.name = "rm_ground";
    room.width = room.height = 64;
    room.instances = {{20, 0, 0, 100001}};
    const LayerInfo instances = ProbeGame_InstanceLayer({100001});
    LayerInfo ground = ProbeGame_TileLayer("Ground", 2, 100, 0, 8, 8);
    for (int32_t i = 0; i < 8; ++i)
        ground.cells[static_cast<size_t>(5 * 8 + i)] = 1;  // the floor, y 40 to 47
    room.layers = {instances, ground};
    Zvpack_WriteROOM(w, {room});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &kTable;
    o.files["Level_0.raw"] = RawPageFile(4, 4);
    return o;
}

class Textures : public StepProbeTest {
  protected:
    void SetUp() override {
        harness_ = std::make_unique<E2EHarness>(TexturesGame());
        ASSERT_TRUE(harness_->Start());
    }
    // Runs frames until the level's group is on the device ("Fetched"); false when it never comes. The
    // page is read on a worker thread while the frames run on the test's clock, so a busy machine may
    // take many frames: the bound is generous, each frame costs little.
    // The page file is read and decoded on the job workers; each frame finds what they made before it.
    bool LevelFetched() {
        double status = -1;
        return e2e::RunUntilWithWorkers(
            *harness_,
            [&] {
                InStep([&](CInstance* self) {
                    status = Call(self, "texturegroup_get_status", {Val("Level")}).Real();
                });
                return status == 3;
            },
            120);
    }
};

std::vector<double> Numbers(const Val& array) {
    std::vector<double> out;
    if (array.Kind() != VALUE_ARRAY || !array.v.arr) return out;
    for (int32_t i = 0; i < array.v.arr->length; ++i) out.push_back(RValue_ToReal(&array.v.arr->items[i]));
    return out;
}

TEST_F(Textures, AnInstanceFallsOntoTheTilesAndStops) {
    CInstance* faller = harness_->FirstInstance("obj_faller");
    ASSERT_NE(faller, nullptr);
    harness_->RunFrames(20);
    EXPECT_EQ(harness_->InstanceReal(faller, "y"), 20);  // still falling through the empty rows
    harness_->RunFrames(30);
    // The box (8 high) rests on the floor's top at y 40, and stays there.
    EXPECT_EQ(harness_->InstanceReal(faller, "y"), 32);
    harness_->RunFrames(5);
    EXPECT_EQ(harness_->InstanceReal(faller, "y"), 32);
}

TEST_F(Textures, TilesetQueries) {
    InStep([](CInstance* self) {
        EXPECT_EQ(Call(self, "tileset_get_name", {Val(0)}).Text(), "ts_ground");
        EXPECT_EQ(Call(self, "tileset_get_name", {Val(3)}).Text(), "<undefined>");
        Val texture = Call(self, "tileset_get_texture", {Val(0)});
        EXPECT_EQ(texture.Kind(), VALUE_PTR);
        // The entry covers x 8 to 24 of the 24 x 8 page.
        const std::vector<double> uvs = Numbers(Call(self, "tileset_get_uvs", {Val(0)}));
        ASSERT_EQ(uvs.size(), 8u);
        EXPECT_NEAR(uvs[0], 8.0 / 24, 1e-6);
        EXPECT_NEAR(uvs[2], 1.0, 1e-6);
        EXPECT_EQ(Numbers(Call(self, "texture_get_uvs", {texture})), uvs);
        EXPECT_EQ(Numbers(Call(self, "texture_get_uvs", {Val(0)})),
                  (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
        EXPECT_EQ(Call(self, "texture_get_width", {texture}).Real(), 1);

        Val info = Call(self, "tileset_get_info", {Val(0)});
        KKObjectBase* s = ValueAsObject(&info.v);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(RValue_ToReal(s->FindMember("tile_width")), kTile);
        EXPECT_EQ(RValue_ToReal(s->FindMember("tile_count")), 3);
        EXPECT_EQ(RValue_ToReal(s->FindMember("frame_length_ms")), 100);
        KKObjectBase* frames = ValueAsObject(s->FindMember("frames"));
        ASSERT_NE(frames, nullptr);
        // Only tile 2 shows more than itself.
        EXPECT_EQ(frames->FindMember("0"), nullptr);
        EXPECT_EQ(frames->FindMember("1"), nullptr);
        ASSERT_NE(frames->FindMember("2"), nullptr);
        Val two;
        AssignValue(&two.v, frames->FindMember("2"));
        EXPECT_EQ(Numbers(two), (std::vector<double>{2, 1}));
        EXPECT_EQ(Call(self, "tileset_get_info", {Val(4)}).Kind(), VALUE_UNDEFINED);

        EXPECT_EQ(ErrorOf([&] { Call(self, "tileset_get_texture", {Val(4)}); }),
                  "Trying to get texture from non-existing tileset.");
        EXPECT_EQ(ErrorOf([&] { Call(self, "tileset_get_uvs", {Val(-1)}); }),
                  "Trying to get texture from non-existing tileset.");
        EXPECT_EQ(ErrorOf([&] { Call(self, "texture_global_scale", {Val(3)}); }),
                  "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        EXPECT_EQ(ErrorOf([&] { Call(self, "texture_global_scale", {Val(1)}); }), "<no error>");
        // A reference to the tileset names something that exists; another index does not.
        EXPECT_EQ(Call(self, "handle_parse", {Val("ref tileset 0")}).Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "handle_parse", {Val("ref tileset 9")}).Kind(), VALUE_UNDEFINED);
    });
}

TEST_F(Textures, SpriteTextures) {
    InStep([](CInstance* self) {
        Val texture = Call(self, "sprite_get_texture", {Val(1), Val(-3)});  // one frame: frame 0
        EXPECT_EQ(texture.Kind(), VALUE_PTR);
        EXPECT_EQ(Numbers(Call(self, "sprite_get_uvs", {Val(1), Val(0)})),
                  Numbers(Call(self, "tileset_get_uvs", {Val(0)})));  // the same entry
        EXPECT_EQ(Numbers(Call(self, "texture_get_uvs", {texture})),
                  Numbers(Call(self, "sprite_get_uvs", {Val(1), Val(5)})));
        // A negative sub-image takes the calling instance's frame.
        const std::vector<double> box = Numbers(Call(self, "sprite_get_uvs", {Val(0), Val(-1)}));
        ASSERT_EQ(box.size(), 8u);
        EXPECT_NEAR(box[2], 8.0 / 24, 1e-6);
        EXPECT_EQ(Call(self, "texture_get_width", {texture}).Real(), 1);
        EXPECT_EQ(Call(self, "texture_get_height", {Val(-1)}).Real(), 1);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_get_texture", {Val(9), Val(0)});
                  }),
                  "Trying to get texture from non-existing sprite.");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "sprite_get_uvs", {Val(9), Val(0)});
                  }),
                  "Trying to get texture from non-existing sprite.");
    });
}

// texturegroup_set_mode uses each argument it is given: explicit loading turns loading on demand off,
// and a placeholder sprite that does not exist is reported and the default (-1) taken instead.
TEST_F(Textures, SetModeSwitchesLoadOnDemandAndChoosesThePlaceholder) {
    TextureLoadManager* m = TextureLoadManager::Instance();
    ASSERT_NE(m, nullptr);
    InStep([&](CInstance* self) {
        Call(self, "texturegroup_set_mode", {Val(1)});
        EXPECT_FALSE(m->implicitLoading);
        Call(self, "texturegroup_set_mode", {Val(0), Val(0), Val(1)});
        EXPECT_TRUE(m->implicitLoading);
        EXPECT_EQ(m->placeholderSprite, 1);
        Call(self, "texturegroup_set_mode", {Val(0), Val(0), Val(99)});
        EXPECT_EQ(m->placeholderSprite, -1);
    });
    EXPECT_TRUE(harness_->ConsoleHas("texturegroup_mode: Specified sprite 99 does not exist, switching back to "
                                     "default"))
        << harness_->ConsoleText();
}

// Prefetching a page of a group loaded on demand, or the group by name, starts the whole group's load.
TEST_F(Textures, PrefetchOfADynamicGroupsPageStartsTheGroupsLoad) {
    for (bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "by name" : "by page");
        InStep([&](CInstance* self) {
            const Val pages = Call(self, "texturegroup_get_textures", {Val("Level")});
            ASSERT_EQ(Numbers(pages).size(), 1u);
            ASSERT_EQ(Call(self, "texturegroup_get_status", {Val("Level")}).Real(), 0);
            EXPECT_EQ(Call(self, "texture_prefetch", {byName ? Val("Level") : Val(Numbers(pages)[0])}).Real(),
                      -1);
            EXPECT_EQ(Call(self, "texturegroup_get_status", {Val("Level")}).Real(), 1);
        });
        ASSERT_TRUE(LevelFetched());
        InStep([&](CInstance* self) {
            EXPECT_EQ(Call(self, "texture_is_ready", {Val("Level")}).Real(), 1);
            EXPECT_EQ(Call(self, "texturegroup_unload", {Val("Level")}).Real(), 0);
        });
    }
}

TEST_F(Textures, ALookUpOfAPageStartsAPrefetchBesideAPlainLoad) {
    InStep([&](CInstance* self) {
        const std::vector<double> pages = Numbers(Call(self, "texturegroup_get_textures", {Val("Level")}));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(Call(self, "texturegroup_load", {Val("Level"), Val(0)}).Real(), 0);
        // The page is looked up as drawing looks it up: the plain load does not set it up on the
        // device, so a prefetching load is listed beside it and a second one is refused.
        Call(self, "texture_get_width", {Val(pages[0])});
        EXPECT_EQ(Call(self, "texturegroup_load", {Val("Level"), Val(1)}).Real(), -1);
        EXPECT_EQ(Call(self, "texturegroup_load", {Val("Level"), Val(0)}).Real(), -1);
    });
    ASSERT_TRUE(LevelFetched());
    InStep([&](CInstance* self) { EXPECT_EQ(Call(self, "texturegroup_unload", {Val("Level")}).Real(), 0); });
}

TEST_F(Textures, DynamicGroupLoadsFromItsPageFileAndUnloads) {
    double levelPage = -1;
    InStep([&](CInstance* self) {
        Val names = Call(self, "texturegroup_get_names");
        ASSERT_EQ(names.Kind(), VALUE_ARRAY);
        ASSERT_EQ(names.v.arr->length, 2);
        EXPECT_STREQ(RValue_StringText(&names.v.arr->items[1]), "Level");
        EXPECT_EQ(Numbers(Call(self, "texturegroup_get_sprites", {Val("default")})),
                  (std::vector<double>{0, 1}));
        EXPECT_EQ(Numbers(Call(self, "texturegroup_get_tilesets", {Val("Default")})),
                  (std::vector<double>{0}));
        EXPECT_TRUE(Numbers(Call(self, "texturegroup_get_fonts", {Val("nothing")})).empty());
        const std::vector<double> pages = Numbers(Call(self, "texturegroup_get_textures", {Val("Level")}));
        ASSERT_EQ(pages.size(), 1u);
        levelPage = pages[0];
        EXPECT_EQ(Call(self, "texturegroup_get_status", {Val("Level")}).Real(), 0);
        EXPECT_EQ(Call(self, "texture_is_ready", {Val("Level")}).Real(), 0);
        EXPECT_EQ(Call(self, "texture_debug_messages", {Val(1)}).Real(), -1);
        EXPECT_EQ(Call(self, "texturegroup_load", {Val("Level")}).Real(), 0);
        EXPECT_EQ(Call(self, "texturegroup_load", {Val("Level")}).Real(), -1);  // already loading
        EXPECT_EQ(Call(self, "texturegroup_get_status", {Val("Level")}).Real(), 1);
        EXPECT_EQ(Call(self, "texturegroup_load", {Val("Default")}).Real(), 0);
        EXPECT_EQ(Call(self, "texturegroup_unload", {Val("Default")}).Real(), -1);
        EXPECT_EQ(Call(self, "texturegroup_load", {Val("Nope")}).Real(), -1);
        EXPECT_EQ(Call(self, "texturegroup_get_status", {Val(3)}).Real(), -1);
    });
    EXPECT_TRUE(harness_->ConsoleHas("\"Default\" is of type Default"));
    EXPECT_TRUE(harness_->ConsoleHas("Texture group Default is in WAD and can't be unloaded"));
    EXPECT_TRUE(harness_->ConsoleHas("texturegroup_load(): Texture group \"Nope\" not found"));
    ASSERT_TRUE(LevelFetched());
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "texture_is_ready", {Val(levelPage)}).Real(), 1);
        EXPECT_EQ(Call(self, "texture_is_ready", {Val("Level")}).Real(), 1);
        Call(self, "texture_flush", {Val("Level")});
        EXPECT_EQ(Call(self, "texture_is_ready", {Val("Level")}).Real(), 0);
        EXPECT_EQ(Call(self, "texturegroup_unload", {Val("Level")}).Real(), 0);
        EXPECT_EQ(Call(self, "texturegroup_get_status", {Val("Level")}).Real(), 0);
        EXPECT_EQ(Call(self, "texture_is_ready", {Val("Nope")}).Real(), 0);
        Call(self, "texture_debug_messages", {Val(0)});
    });
    EXPECT_TRUE(harness_->ConsoleHas("texture_is_ready(): Texture group Nope not found"));
    // The level's page came onto the device and left it, each told once the level was set.
    const std::string page =
        "Group: \"Level\", Texture ID: " + std::to_string(static_cast<int>(levelPage)) + ",";
    EXPECT_TRUE(harness_->ConsoleHas("Texture unpacked - " + page)) << page;
    EXPECT_TRUE(harness_->ConsoleHas("Texture flushed - " + page)) << page;
}

}  // namespace

}  // namespace e2e_textures
