// The layer built-ins in a running game whose rooms hold tile, background, asset and instance
// layers written by zvpack: the runner reads the tile cells back, scripts change layers and
// elements of the current room and of a room that is not running yet, and the changes are there
// when that room starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/seqn.h"

namespace e2e_layers {

namespace {

const CompiledFunctionTable& kTable = StepProbe_Table();

// Cells of the "Ground" tilemap: a floor row under two empty rows, one tile mirrored.
const std::vector<uint32_t> kGround = {0, 0, 0, 0, 7, 0, 0, 0, 3, 3, 3 | 0x10000000, 3};

E2EOptions LayersGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e layers";
    g.roomOrder = {0, 1};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo probe = ProbeGame_StepProbe();
    probe.persistent = true;
    Zvpack_WriteOBJT(w, 17, {probe});
    Zvpack_WriteSEQN(w, {SequenceInfo{"seq_spin", 1, 1.0f, 1, 40.0f}});

    RoomInfo first;
    first.name = "rm_layers";
    first.instances = {{0, 0, 0, 100001}};
    const LayerInfo instances = ProbeGame_InstanceLayer({100001});
    LayerInfo ground = ProbeGame_TileLayer("Ground", 2, 100, 0, 4, 3);
    ground.cells = kGround;
    LayerInfo backdrop;
    backdrop.name = "Backdrop";
    backdrop.id = 3;
    backdrop.type = 1;
    backdrop.depth = 200;
    backdrop.bgSprite = -1;
    LayerInfo assets;
    assets.name = "Assets";
    assets.id = 4;
    assets.type = 3;
    assets.depth = 50;
    LayerSpriteInfo sprite;
    sprite.name = "spr_marker";
    sprite.sprite = -1;
    sprite.x = 12;
    sprite.y = 34;
    assets.sprites = {sprite};
    LayerTextInfo text;
    text.name = "txt_title";
    text.text = "Title";
    text.font = 0;
    assets.texts = {text};
    first.layers = {instances, ground, backdrop, assets};
    RoomInfo second;
    second.name = "rm_next";
    LayerInfo empty;
    empty.name = "Far";
    empty.id = 5;
    empty.type = 2;
    second.layers = {empty};
    Zvpack_WriteROOM(w, {first, second});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &kTable;
    return o;
}

class Layers : public StepProbeTest {
  protected:
    void SetUp() override {
        harness_ = std::make_unique<E2EHarness>(LayersGame());
        ASSERT_TRUE(harness_->Start());
    }
};

int32_t IndexOf(const Val& v) {
    return v.Kind() == VALUE_REF ? static_cast<int32_t>(static_cast<uint32_t>(v.v.bits))
                                 : static_cast<int32_t>(v.Real());
}

TEST_F(Layers, TileCellsWrittenByZvpackReadBackAndChange) {
    InStep([](CInstance* self) {
        Val ground = Call(self, "layer_get_id", {Val("ground")});
        EXPECT_EQ(IndexOf(ground), 2);
        Val map = Call(self, "layer_tilemap_get_id", {ground});
        ASSERT_EQ(map.Kind(), VALUE_REF);
        EXPECT_EQ(static_cast<int32_t>(map.v.bits >> 32), REFTYPE_TILEMAP);
        EXPECT_EQ(Call(self, "tilemap_get_width", {map}).Real(), 4);
        EXPECT_EQ(Call(self, "tilemap_get_height", {map}).Real(), 3);
        for (int32_t j = 0; j < 3; ++j)
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_EQ(static_cast<uint32_t>(Call(self, "tilemap_get", {map, Val(i), Val(j)}).Real()),
                          kGround[static_cast<size_t>(j * 4 + i)])
                    << i << "," << j;
        EXPECT_EQ(Call(self, "tile_get_mirror", {Call(self, "tilemap_get", {map, Val(2), Val(2)})}).Real(),
                  1);
        Val set = Call(self, "tilemap_set", {map, Val(9), Val(0), Val(0)});
        EXPECT_TRUE(RValue_ToBool(&set.v));
        Call(self, "tilemap_set_width", {map, Val(6)});
        EXPECT_EQ(Call(self, "tilemap_get", {map, Val(0), Val(0)}).Real(), 9);
        EXPECT_EQ(Call(self, "tilemap_get", {map, Val(0), Val(2)}).Real(), 3);
        EXPECT_EQ(Call(self, "tilemap_get", {map, Val(5), Val(2)}).Real(), 0);
        EXPECT_EQ(
            ErrorOf([&] {
                Call(self, "tilemap_set_height", {map, Val(1 << 28)});
            }),
            "tilemap_set_height() - tilemap size 6 x 268435456 is out of range (at most 16777216 cells)");
        EXPECT_EQ(Call(self, "tilemap_get_height", {map}).Real(), 3);
    });
}

TEST_F(Layers, RoomElementsAreFoundByNameAndChanged) {
    InStep([](CInstance* self) {
        Val bg = Call(self, "layer_background_get_id", {Val("Backdrop")});
        EXPECT_GE(bg.Real(), 0);
        Call(self, "layer_background_blend", {bg, Val(-1)});
        EXPECT_EQ(Call(self, "layer_background_get_blend", {bg}).Real(), 4294967295.0);
        Val spr = Call(self, "layer_sprite_get_id", {Val("assets"), Val("SPR_MARKER")});
        EXPECT_GE(spr.Real(), 0);
        EXPECT_EQ(Call(self, "layer_sprite_get_x", {spr}).Real(), 12);
        EXPECT_EQ(Call(self, "layer_get_element_type", {spr}).Real(), eLayerElement_Sprite);
        Val txt = Call(self, "layer_text_get_id", {Val("Assets"), Val("txt_title")});
        EXPECT_EQ(Call(self, "layer_text_get_text", {txt}).Text(), "Title");
        Call(self, "layer_text_text", {txt, Val("Changed")});
        EXPECT_EQ(Call(self, "layer_text_get_text", {txt}).Text(), "Changed");
        // The alignments come back as 32-bit integers, each setter keeping the other field.
        Call(self, "layer_text_halign", {txt, Val(258)});
        Call(self, "layer_text_valign", {txt, Val(1)});
        const Val halign = Call(self, "layer_text_get_halign", {txt});
        const Val valign = Call(self, "layer_text_get_valign", {txt});
        EXPECT_EQ(halign.Kind(), VALUE_INT32);
        EXPECT_EQ(halign.Real(), 2);
        EXPECT_EQ(valign.Kind(), VALUE_INT32);
        EXPECT_EQ(valign.Real(), 1);
        // The probe moves onto the asset layer and takes its depth.
        Call(self, "layer_add_instance", {Val("Assets"), Val(100001)});
        EXPECT_EQ(self->depth, 50);
        Val has = Call(self, "layer_has_instance", {Val("Assets"), Val(100001)});
        EXPECT_TRUE(RValue_ToBool(&has.v));
        Val all = Call(self, "layer_get_all");
        ASSERT_EQ(all.Kind(), VALUE_ARRAY);
        EXPECT_EQ(all.v.arr->length, 4);
    });
}

TEST_F(Layers, ARoomThatIsNotRunningIsPreparedAndStartsWithTheChanges) {
    int32_t created = -1;
    InStep([&](CInstance* self) {
        Call(self, "layer_set_target_room", {Val(1)});
        Val layer = Call(self, "layer_create", {Val(-10), Val("Made")});
        created = IndexOf(layer);
        Val map = Call(self, "layer_tilemap_create", {layer, Val(0), Val(0), Val(0), Val(2), Val(2)});
        Call(self, "tilemap_set", {map, Val(4), Val(1), Val(1)});
        Call(self, "layer_reset_target_room");
        EXPECT_EQ(Call(self, "layer_exists", {Val("Made")}).Real(), 0);
        Call(self, "room_goto", {Val(1)});
    });
    harness_->RunFrames(2);
    ASSERT_EQ(harness_->CurrentRoom(), 1);
    InStep([&](CInstance* self) {
        Val layer = Call(self, "layer_get_id", {Val("made")});
        EXPECT_EQ(IndexOf(layer), created);
        Val map = Call(self, "layer_tilemap_get_id", {layer});
        EXPECT_EQ(Call(self, "tilemap_get", {map, Val(1), Val(1)}).Real(), 4);
    });
}

// Ids of an array of layer references or element ids, in array order.
std::vector<int32_t> IdsOf(const Val& array) {
    std::vector<int32_t> ids;
    if (array.Kind() != VALUE_ARRAY) return ids;
    for (int32_t i = 0; i < array.v.arr->length; ++i) {
        const RValue& cell = array.v.arr->items[i];
        ids.push_back(RValue_Kind(&cell) == VALUE_REF ? static_cast<int32_t>(static_cast<uint32_t>(cell.bits))
                                                      : static_cast<int32_t>(RValue_ToReal(&cell)));
    }
    return ids;
}

int32_t PositionOf(const std::vector<int32_t>& ids, int32_t id) {
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return static_cast<int32_t>(i);
    return -1;
}

TEST_F(Layers, LayersKeepDepthOrderAndElementsTheirInsertionRules) {
    InStep([](CInstance* self) {
        // Equal depths keep their creation order; a lower depth goes before both.
        const int32_t a = IndexOf(Call(self, "layer_create", {Val(300), Val("DepthA")}));
        const int32_t b = IndexOf(Call(self, "layer_create", {Val(300), Val("DepthB")}));
        const int32_t c = IndexOf(Call(self, "layer_create", {Val(250)}));
        char unnamed[16];
        std::snprintf(unnamed, sizeof unnamed, "_layer_%x", static_cast<unsigned>(c));
        EXPECT_EQ(Call(self, "layer_get_name", {Val(c)}).Text(), unnamed);
        std::vector<int32_t> order = IdsOf(Call(self, "layer_get_all"));
        EXPECT_LT(PositionOf(order, c), PositionOf(order, a));
        EXPECT_LT(PositionOf(order, a), PositionOf(order, b));
        // Moved onto an occupied depth from below, a layer goes after the layers already there;
        // moved down onto one, before them.
        Call(self, "layer_depth", {Val(c), Val(300)});
        order = IdsOf(Call(self, "layer_get_all"));
        EXPECT_LT(PositionOf(order, b), PositionOf(order, c));
        Call(self, "layer_depth", {Val(b), Val(100)});
        Call(self, "layer_depth", {Val(b), Val(300)});
        Call(self, "layer_depth", {Val(a), Val(400)});
        Call(self, "layer_depth", {Val(a), Val(300)});
        order = IdsOf(Call(self, "layer_get_all"));
        EXPECT_LT(PositionOf(order, a), PositionOf(order, c));
        ASSERT_EQ(Call(self, "layer_get_id_at_depth", {Val(300)}).v.arr->length, 3);
        EXPECT_EQ(IdsOf(Call(self, "layer_get_id_at_depth", {Val(301)})), std::vector<int32_t>{-1});

        // Instances first, then other elements newest first.
        Call(self, "layer_add_instance", {Val(a), Val(100001)});
        EXPECT_EQ(self->depth, 300);
        const int32_t first =
            static_cast<int32_t>(Call(self, "layer_sprite_create", {Val(a), Val(0), Val(0), Val(-1)}).Real());
        const int32_t second =
            static_cast<int32_t>(Call(self, "layer_sprite_create", {Val(a), Val(0), Val(0), Val(-1)}).Real());
        const std::vector<int32_t> elements = IdsOf(Call(self, "layer_get_all_elements", {Val(a)}));
        ASSERT_EQ(elements.size(), 3u);
        EXPECT_EQ(Call(self, "layer_get_element_type", {Val(elements[0])}).Real(), eLayerElement_Instance);
        EXPECT_EQ(elements[1], second);
        EXPECT_EQ(elements[2], first);
        // A layer moved by layer_depth takes its instances along.
        Call(self, "layer_depth", {Val(a), Val(320)});
        EXPECT_EQ(self->depth, 320);
    });
}

TEST_F(Layers, SequenceElementsPlayPauseAndSeekFrameByFrame) {
    double element = -1;
    InStep([&](CInstance* self) {
        element =
            Call(self, "layer_sequence_create", {Val("Assets"), Val(5), Val(6), Val("seq_spin")}).Real();
        EXPECT_EQ(Call(self, "layer_sequence_get_length", {Val(element)}).Real(), 40);
        EXPECT_EQ(Call(self, "layer_sequence_get_headpos", {Val(element)}).Real(), 0);
        Call(self, "layer_sequence_speedscale", {Val(element), Val(2)});
    });
    harness_->RunFrames(4);
    InStep([&](CInstance* self) {
        // Five sequence steps ran since the element was made (this frame's comes before Step).
        EXPECT_EQ(Call(self, "layer_sequence_get_headpos", {Val(element)}).Real(), 10);
        Call(self, "layer_sequence_pause", {Val(element)});
    });
    harness_->RunFrames(3);
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "layer_sequence_is_paused", {Val(element)}).Real(), 1);
        EXPECT_EQ(Call(self, "layer_sequence_get_headpos", {Val(element)}).Real(), 10);
        Call(self, "layer_sequence_headpos", {Val(element), Val(39)});
        Call(self, "layer_sequence_play", {Val(element)});
    });
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "layer_sequence_get_headpos", {Val(element)}).Real(), 1);  // looped
        Call(self, "layer_sequence_destroy", {Val(element)});
        EXPECT_EQ(Call(self, "layer_sequence_exists", {Val("Assets"), Val(element)}).Real(), 0);
    });
}

TEST_F(Layers, ElementPoolsGrowByTheirInitialSizeThenDouble) {
    InStep([](CInstance* self) {
        // The sprite pool starts with 64 records; once empty it grows by 64 records, the next time
        // by 128.
        auto take = [&](int32_t count) {
            for (int32_t i = 0; i < count; ++i) {
                Val id = Call(self, "layer_sprite_create", {Val("Assets"), Val(i), Val(0), Val(-1)});
                ASSERT_GE(id.Real(), 0);
            }
        };
        take(Layer_PoolFreeCount(eLayerElement_Sprite) + 1);
        EXPECT_EQ(Layer_PoolFreeCount(eLayerElement_Sprite), 63);
        take(64);
        EXPECT_EQ(Layer_PoolFreeCount(eLayerElement_Sprite), 127);
        EXPECT_EQ(Layer_PoolFreeCount(0), -1);
    });
}

}  // namespace

}  // namespace e2e_layers
