// The layer, element, tile and tilemap built-ins against the current room and against a room that
// is not running (layer_set_target_room).
#include <cmath>
#include <cstring>
#include <optional>

#include "runner/core/value/convert.h"
#include "runner/sequences/sequence.h"
#include "runner/world/layer_builtin_table.h"
#include "runner/world/layer_builtins.h"
#include "runner/world/tilemap/tileset.h"
#include "tests/tools/written_chunk.h"
#include "tests/world/builtins/game_builtins_fixture.h"
#include "tests/world/written_sequences.h"
#include "tools/zvpack/lib/seqn.h"

namespace test_world_layer_builtins {

namespace {

// A 16 x 8 tileset of 5 tiles.
const TilesetInfo kTileset{16, 8, 1, 0, 5, nullptr, 0, -1};

class LayerBuiltins : public GameBuiltinsTest {
  protected:
    void SetUp() override {
        GameBuiltinsTest::SetUp();
        Room_ResetTables();
        int32_t probe = -1;
        if (!Function_FindIdByName("layer_create", &probe)) Layer_RegisterBuiltins();
        layerTargetRoom = -1;
        g_TilemapGlobalMask = 0x7FFFFFFF;
        TilesetProviders providers;
        providers.tileset = [](int32_t index) { return index == 0 ? &kTileset : nullptr; };
        Tileset_SetProviders(providers);
    }
    void TearDown() override {
        for (RValue& t : texts_) FreeValue(&t);
        layerTargetRoom = -1;
        Tileset_SetProviders(TilesetProviders{});
        Room_FreeAll();
        GameBuiltinsTest::TearDown();
    }
    // A string argument, released when the test ends (the built-ins only borrow it).
    RValue Text(const char* text) {
        RValue v;
        v.flags = 0;
        RValue_InitConstString(&v, text);
        texts_.push_back(v);
        return v;
    }
    // The layer or element index a result names (references and reals alike).
    int32_t Index() const { return static_cast<int32_t>(Number()); }
    std::vector<RValue> texts_;
    std::vector<double> Array() const {
        std::vector<double> out;
        if (RValue_Kind(&result_) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < result_.arr->length; ++i) {
            const RValue* v = &result_.arr->items[i];
            out.push_back(RValue_Kind(v) == VALUE_REF ? static_cast<int32_t>(static_cast<uint32_t>(v->bits))
                                                      : RValue_ToReal(v));
        }
        return out;
    }
};

TEST_F(LayerBuiltins, LayersAreMadeNamedFoundAndListedWithoutDynamicOnes) {
    Layer_ResetNumbering();
    Layer_RaiseDataLayerId(25);
    Call("layer_create", {Real(100)});
    const int32_t unnamed = Index();
    EXPECT_EQ(unnamed, 26);
    EXPECT_STREQ(Layer_FindById(room, unnamed)->name.text, "_layer_1a");
    Call("layer_create", {Real(50), Text("Hud_gui_layer")});
    const int32_t gui = Index();
    EXPECT_EQ(Layer_FindById(room, gui)->guiMode, 2);
    Layer_CreateDynamicLayer(room, 50);
    Call("layer_get_id", {Text("hud_GUI_LAYER")});
    EXPECT_EQ(Index(), gui);
    Call("layer_get_id_at_depth", {Real(50)});
    EXPECT_EQ(Array(), std::vector<double>{static_cast<double>(gui)});
    Call("layer_get_id_at_depth", {Real(7)});
    EXPECT_EQ(Array(), std::vector<double>{-1});
    Call("layer_get_all");
    EXPECT_EQ(Array(), (std::vector<double>{static_cast<double>(gui), static_cast<double>(unnamed)}));
    EXPECT_EQ(raised.MessageOf([&] { Call("layer_get_x", {}); }),
              "layer_get_x() - wrong number of arguments");
    EXPECT_EQ(raised.MessageOf([&] { Call("layer_create", {}); }),
              "layer_create() - must have at least 1 argument");
    Call("layer_x", {Ref(REFTYPE_LAYER, gui), Real(12.5)});
    Call("layer_get_x", {Text("hud_gui_layer")});
    EXPECT_EQ(Number(), 12.5);
}

TEST_F(LayerBuiltins, DepthChangesMoveInstancesAndHasInstanceSeesParents) {
    CLayer* a = Layer_CreateLayer(room, 30, "a");
    Layer_CreateLayer(room, 20, "b");
    CInstance* child = Put(1);
    Call("layer_add_instance", {Text("a"), Real(child->id)});
    EXPECT_EQ(child->layerId, a->id);
    EXPECT_EQ(child->depth, 30);
    Call("layer_has_instance", {Text("a"), Real(0)});  // the parent object
    EXPECT_TRUE(RValue_ToBool(&result_));
    Call("layer_has_instance", {Text("a"), Real(2)});
    EXPECT_FALSE(RValue_ToBool(&result_));
    Call("layer_depth", {Text("a"), Real(20)});
    EXPECT_EQ(room->firstLayer, a);  // placed before the layers already at that depth
    EXPECT_EQ(child->depth, 20);
    Call("instance_deactivate_layer", {Text("a")});
    EXPECT_TRUE(child->instFlags & InstanceFlags::Deactivated);
    Call("instance_activate_layer", {Text("a")});
    EXPECT_FALSE(child->instFlags & InstanceFlags::Deactivated);
    Call("layer_get_all_elements", {Text("a")});
    EXPECT_EQ(Array().size(), 1u);
    child->instFlags |= InstanceFlags::Destroyed;
    Call("layer_get_all_elements", {Text("a")});
    EXPECT_TRUE(Array().empty());
}

// Element getters of an id that names nothing, and the wrong-count result of each kind.
TEST_F(LayerBuiltins, ElementGettersAnswerTheirMissingValues) {
    const struct {
        const char* name;
        double missing;
    } cases[] = {
        {"layer_background_get_visible", 1},
        {"layer_background_get_xscale", 1},
        {"layer_background_get_alpha", 0},
        {"layer_background_get_index", -1},
        {"layer_background_get_sprite", -1},
        {"layer_sprite_get_xscale", 1},
        {"layer_sprite_get_alpha", 0},
        {"layer_sprite_get_sprite", -1},
        {"layer_sprite_get_index", -1},
        {"layer_text_get_blend", 16777215},
        {"layer_text_get_alpha", 1},
        {"layer_text_get_framew", -1},
        {"layer_text_get_font", 0},
        {"layer_tile_get_xscale", 1},
        {"layer_tile_get_x", 0},
        {"layer_tile_get_sprite", -1},
        {"tilemap_get_width", -1},
    };
    for (const auto& c : cases) {
        Call(c.name, {Real(4242)});
        EXPECT_EQ(Number(), c.missing) << c.name;
    }
    EXPECT_EQ(raised.MessageOf([&] { Call("layer_background_change", {Real(1)}); }),
              "layer_background_sprite() - wrong number of arguments");
    EXPECT_EQ(raised.MessageOf([&] { Call("layer_tile_x", {Real(1)}); }),
              "\"layer_tile_x\"() - wrong number of arguments");
    EXPECT_EQ(raised.MessageOf([&] { Call("layer_text_create", {Real(1)}); }),
              "layer_textitem_create() - wrong number of arguments");
    EXPECT_EQ(raised.MessageOf([&] { Call("tile_get_flip", {}); }),
              "tilemap_tile_get_flip() - wrong number of arguments");
}

TEST_F(LayerBuiltins, ElementsKeepWhatTheSettersStore) {
    Layer_CreateLayer(room, 0, "assets");
    Call("layer_background_create", {Text("ASSETS"), Real(-1)});
    const int32_t bg = Index();
    Call("layer_background_blend", {Real(bg), Real(-1)});
    Call("layer_background_get_blend", {Real(bg)});
    EXPECT_EQ(Number(), 4294967295.0);
    Call("layer_background_exists", {Text("assets"), Real(bg)});
    EXPECT_EQ(Number(), 1);
    Call("layer_sprite_create", {Text("assets"), Real(3), Real(4), Real(-1)});
    const int32_t sprite = Index();
    Call("layer_sprite_index", {Real(sprite), Real(7.5)});
    Call("layer_sprite_get_index", {Real(sprite)});
    EXPECT_EQ(Number(), 7.5);
    Call("layer_background_exists", {Text("assets"), Real(sprite)});
    EXPECT_EQ(Number(), 0);
    // No font table: any font index is out of range.
    EXPECT_TRUE(raised.Raises([&] {
        Call("layer_text_create", {Text("assets"), Real(1), Real(2), Real(0), Text("x")});
    }));
    Layer_CreateLayer(room, 1, "texts");
    CLayerTextElement* text = Layer_NewTextElement();
    const int32_t textId = Layer_AddElement(room, Layer_FindByName(room, "texts"), text, true);
    Call("layer_text_text", {Real(textId), Text("changed")});
    Call("layer_text_halign", {Real(textId), Real(0x102)});
    Call("layer_text_valign", {Real(textId), Real(1)});
    Call("layer_text_get_text", {Real(textId)});
    EXPECT_STREQ(RValue_StringText(&result_), "changed");
    Call("layer_text_get_halign", {Real(textId)});
    EXPECT_EQ(RValue_ToInt32(&result_), 2);
    Call("layer_text_get_valign", {Real(textId)});
    EXPECT_EQ(RValue_ToInt32(&result_), 1);
    // A destroy built-in removes any kind, and an emptied dynamic layer goes with it.
    CLayer* dynamic = Layer_CreateDynamicLayer(room, 5);
    const int32_t dynamicId = dynamic->id;
    const int32_t lone = Layer_AddElement(room, dynamic, Layer_NewSpriteElement(), true);
    Call("layer_text_destroy", {Real(lone)});
    EXPECT_EQ(Layer_FindById(room, dynamicId), nullptr);
    EXPECT_EQ(Layer_FindElementById(room, lone, nullptr), nullptr);
}

TEST_F(LayerBuiltins, BackgroundIndexWrapsOverTheSpritesFrames) {
    g_RoomWorldHooks.spriteFrameCount = [](int32_t sprite) { return sprite == 3 ? 4 : 0; };
    Layer_CreateLayer(room, 0, "bg");
    Call("layer_background_create", {Text("bg"), Real(3)});
    const int32_t bg = Index();
    for (auto [in, out] : {std::pair{5.5, 1.5}, {-1.0, 3.0}, {3.999, 3.999}}) {
        Call("layer_background_index", {Real(bg), Real(in)});
        Call("layer_background_get_index", {Real(bg)});
        EXPECT_NEAR(Number(), out, 1e-5) << in;
    }
}

TEST_F(LayerBuiltins, TileWordsComposeAndTakeApart) {
    Call("tile_set_mirror", {Real(0), Real(1)});
    const double mirrored = Number();
    Call("tile_set_index", {Real(mirrored), Real(5)});
    EXPECT_EQ(Number(), double(0x10000005));
    Call("tile_get_empty", {Real(0x10000005)});
    EXPECT_EQ(Number(), 0);
    Call("tile_set_flip", {Real(0x20000000), Real(0.5)});
    EXPECT_EQ(Number(), 0);
    Call("tile_set_flip", {Real(0), Real(0.51)});
    EXPECT_EQ(Number(), double(0x20000000));
    Call("tile_set_empty", {Real(-1)});  // bit 31 set: the result is negative
    EXPECT_EQ(Number(), static_cast<int32_t>(0xFFF80000u));
    Call("tile_get_index", {Real(0x40000123)});
    EXPECT_EQ(Number(), 0x123);
}

TEST_F(LayerBuiltins, TilemapCellsByCellAndPixel) {
    Layer_CreateLayer(room, 0, "tiles")->xoffset = 100;
    Call("layer_tilemap_create", {Text("tiles"), Real(4), Real(0), Real(0), Real(10), Real(10)});
    const int32_t map = Index();
    EXPECT_EQ(static_cast<int32_t>(result_.bits >> 32), REFTYPE_TILEMAP);
    Call("tilemap_set", {Ref(REFTYPE_TILEMAP, map), Real(5), Real(0), Real(0)});  // tile count is 5
    EXPECT_FALSE(RValue_ToBool(&result_));
    Call("tilemap_set", {Ref(REFTYPE_TILEMAP, map), Real(0x10000004), Real(9), Real(0)});
    EXPECT_TRUE(RValue_ToBool(&result_));
    Call("tilemap_set", {Ref(REFTYPE_TILEMAP, map), Real(1), Real(10), Real(0)});
    EXPECT_FALSE(RValue_ToBool(&result_));
    // The right edge of the map lies at 104 + 16 * 10.
    Call("tilemap_get_at_pixel", {Real(map), Real(104 + 160), Real(0)});
    EXPECT_EQ(Number(), -1);
    Call("tilemap_get_at_pixel", {Real(map), Real(104 + 159.5), Real(7.9)});
    EXPECT_EQ(Number(), double(0x10000004));
    Call("tilemap_get_cell_x_at_pixel", {Real(map), Real(104 + 33), Real(0)});
    EXPECT_EQ(Number(), 2);
    Call("tilemap_set_at_pixel", {Real(map), Real(3), Real(104 + 20), Real(9)});
    Call("tilemap_get", {Real(map), Real(1), Real(1)});
    EXPECT_EQ(Number(), 3);
    // A mask hiding the high index bit lets the word through the tile-count check.
    Call("tilemap_set_mask", {Real(map), Real(0x7FFFFFF7)});
    Call("tilemap_set", {Real(map), Real(9), Real(2), Real(2)});  // 9 & ~8 = 1
    EXPECT_TRUE(RValue_ToBool(&result_));
    Call("tilemap_get", {Real(map), Real(2), Real(2)});
    EXPECT_EQ(Number(), 9);  // cells hold the words as written

    // Resizing keeps the overlap; width 0 becomes one column.
    Call("tilemap_set_width", {Real(map), Real(5)});
    Call("tilemap_set_height", {Real(map), Real(20)});
    Call("tilemap_get", {Real(map), Real(1), Real(1)});
    EXPECT_EQ(Number(), 3);
    Call("tilemap_get", {Real(map), Real(1), Real(15)});
    EXPECT_EQ(Number(), 0);
    Call("tilemap_set_width", {Real(map), Real(0)});
    Call("tilemap_get_width", {Real(map)});
    EXPECT_EQ(Number(), 1);
}

TEST_F(LayerBuiltins, TilemapSizesBeyondTheCapAreRefusedAndChangeNothing) {
    CLayer* layer = Layer_CreateLayer(room, 0, "tiles");
    EXPECT_EQ(raised.MessageOf([&] {
        Call("layer_tilemap_create", {Text("tiles"), Real(0), Real(0), Real(0), Real(100000), Real(100000)});
    }),
              "layer_tilemap_create() - tilemap size 100000 x 100000 is out of range (at most 16777216 "
              "cells)");
    EXPECT_EQ(layer->elementCount, 0);
    Call("layer_tilemap_create", {Text("tiles"), Real(0), Real(0), Real(0), Real(4), Real(4)});
    const int32_t map = Index();
    EXPECT_TRUE(raised.Raises([&] { Call("tilemap_set_height", {Real(map), Real(1 << 30)}); }));
    Call("tilemap_get_height", {Real(map)});
    EXPECT_EQ(Number(), 4);
}

TEST_F(LayerBuiltins, ARoomThatIsNotRunningTakesTheChanges) {
    const int32_t other = Room_Add();
    ASSERT_GE(other, 0);
    Call("layer_set_target_room", {Real(other)});
    Call("layer_get_target_room");
    EXPECT_EQ(Number(), other);
    Call("layer_create", {Real(10), Text("far")});
    const int32_t far = Index();
    EXPECT_EQ(Layer_FindById(room, far), nullptr);
    CRoom* target = Room_Get(other);
    ASSERT_NE(Layer_FindById(target, far), nullptr);
    Call("layer_sprite_create", {Text("far"), Real(1), Real(2), Real(-1)});
    const int32_t sprite = Index();
    EXPECT_FALSE(Layer_FindElementById(target, sprite, nullptr)->started);  // not running: not started
    Call("layer_tilemap_create", {Text("far"), Real(0), Real(0), Real(0), Real(3), Real(3)});
    const int32_t map = Index();
    Call("tilemap_set", {Real(map), Real(2), Real(1), Real(1)});
    Call("tilemap_get", {Real(map), Real(1), Real(1)});
    EXPECT_EQ(Number(), 2);
    CInstance* inst = Put(0);
    Call("layer_add_instance", {Text("far"), Real(inst->id)});
    EXPECT_EQ(Layer_GetInstanceLayerId(target, inst->id), far);
    Call("layer_reset_target_room");
    Call("layer_exists", {Text("far")});
    EXPECT_EQ(Number(), 0);
    Call("tilemap_get", {Real(map), Real(1), Real(1)});
    EXPECT_EQ(Number(), -1);
}

TEST(LayerRegistration, EveryRowIsInTheTableWithItsCount) {
    int32_t probe = -1;
    if (!Function_FindIdByName("layer_create", &probe)) Layer_RegisterBuiltins();
    // A table walked by one loop: the rows expanded into assertions made one huge function.
    struct Row {
        const char* name;
        BuiltinFunction function;
        int32_t count;
    };
#define TABLE_ROW(name, function, count) Row{name, &function, count},
    static const Row kRows[] = {LAYER_BUILTIN_ROWS(TABLE_ROW)};
#undef TABLE_ROW
    int32_t rows = 0;
    for (const Row& row : kRows) {
        int32_t id = -1;
        ++rows;
        ASSERT_TRUE(Function_FindIdByName(row.name, &id)) << row.name;
        EXPECT_EQ(Function_EntryAt(id)->argumentCount, row.count) << row.name;
        EXPECT_EQ(Function_EntryAt(id)->implementation, row.function) << row.name;
    }
    EXPECT_EQ(rows, 220);  // every row of the group but the four tileset queries
    int32_t a = -1, b = -1;
    Function_FindIdByName("layer_background_sprite", &a);
    Function_FindIdByName("layer_background_change", &b);
    EXPECT_EQ(Function_EntryAt(a)->implementation, Function_EntryAt(b)->implementation);
}

}  // namespace

namespace {

TEST(SequenceChunk, RecordsRoundTripAndDamagedChunksChangeNothing) {
    SequenceInfo walk;
    walk.name = "seq_walk";
    walk.playback = 1;
    walk.playbackSpeed = 0.5f;
    walk.length = 30;
    ASSERT_TRUE(LoadSequences({walk, std::nullopt, SequenceInfo{"seq_b", 2, 1, 0, 8}}));
    EXPECT_EQ(Sequence_Count(), 3);
    ASSERT_EQ(Sequence_FindByName("seq_walk"), 0);
    EXPECT_EQ(Sequence_FindByName("SEQ_WALK"), -1);
    const CSequence* s = Sequence_Get(0);
    EXPECT_EQ(s->playback, 1);
    EXPECT_EQ(s->playbackSpeed, 0.5f);
    EXPECT_EQ(s->length, 30);
    EXPECT_EQ(Sequence_Get(1), nullptr);
    EXPECT_EQ(Sequence_Get(2)->playbackSpeedType, kSpeedFramesPerSecond);
    // The string table sits after the chunk: cutting into the records leaves the table as it was.
    EXPECT_FALSE(LoadSequences({walk}, 40));
    EXPECT_EQ(Sequence_Count(), 3);
    Sequence_Clear();
}

TEST(SequenceChunk, HeadsAdvanceByPlaybackMode) {
    ASSERT_TRUE(
        LoadSequences({SequenceInfo{"once", 0, 2, 1, 5}, SequenceInfo{"loop", 1, 2, 1, 5},
                       SequenceInfo{"pingpong", 2, 2, 1, 5}, SequenceInfo{"seconds", 1, 30, 0, 100}}));
    const int32_t once = SequenceInstance_Create(0, 0, 1), loop = SequenceInstance_Create(1, 0, 1);
    const int32_t pingpong = SequenceInstance_Create(2, 0, 1), seconds = SequenceInstance_Create(3, 0, 1);
    for (int i = 0; i < 3; ++i) Sequence_AdvanceInstances(60);
    EXPECT_EQ(SequenceManager::GetInstance(once)->headPosition, 5);
    EXPECT_TRUE(SequenceManager::GetInstance(once)->finished);
    EXPECT_EQ(SequenceManager::GetInstance(loop)->headPosition, 1);
    EXPECT_EQ(SequenceManager::GetInstance(pingpong)->headPosition, 4);
    EXPECT_EQ(SequenceManager::GetInstance(pingpong)->headDirection, -1);
    EXPECT_FLOAT_EQ(SequenceManager::GetInstance(seconds)->headPosition, 1.5f);
    SequenceInstance_Pause(SequenceManager::GetInstance(loop));
    Sequence_AdvanceInstances(60);
    EXPECT_EQ(SequenceManager::GetInstance(loop)->headPosition, 1);
    EXPECT_EQ(SequenceInstance_Create(9, 0, 1), -1);
    Sequence_Clear();
}

TEST_F(LayerBuiltins, SequenceElementsPlayThroughTheirInstances) {
    Layer_InstallSequenceHooks();
    ASSERT_TRUE(LoadSequences({SequenceInfo{"seq_a", 0, 1, 1, 10}}));
    Layer_CreateLayer(room, 0, "seq");
    EXPECT_EQ(raised.MessageOf([&] {
        Call("layer_sequence_create", {Text("seq"), Real(0), Real(0), Text("SEQ_A")});
    }),
              "layer_sequence_create() - couldn't find specified sequence\n");
    Call("layer_sequence_create", {Text("SEQ"), Real(3), Real(4), Text("seq_a")});
    const int32_t e = Index();
    Call("layer_sequence_get_headdir", {Real(4242)});
    EXPECT_EQ(Number(), 1);
    Call("layer_sequence_is_paused", {Real(4242)});
    EXPECT_EQ(Number(), -1);
    Call("sequence_instance_exists", {Real(0)});
    EXPECT_TRUE(RValue_ToBool(&result_));
    auto* element = static_cast<CLayerSequenceElement*>(Layer_FindElementById(room, e, nullptr));
    const struct {
        double in, out;
        bool changed;
    } heads[] = {{-5, 0, false}, {25, 10, true}, {10, 10, false}, {4, 4, true}};
    for (const auto& h : heads) {
        element->changeMask = 0;
        Call("layer_sequence_headpos", {Real(e), Real(h.in)});
        Call("layer_sequence_get_headpos", {Real(e)});
        EXPECT_EQ(Number(), h.out) << h.in;
        EXPECT_EQ(element->changeMask != 0, h.changed) << h.in;
    }
    Call("layer_sequence_headdir", {Real(e), Real(0)});
    Call("layer_sequence_get_headdir", {Real(e)});
    EXPECT_EQ(Number(), 1);
    Call("layer_sequence_headdir", {Real(e), Real(-0.5)});
    Call("layer_sequence_get_headdir", {Real(e)});
    EXPECT_EQ(Number(), -1);
    SequenceManager::GetInstance(element->instanceIndex)->finished = true;
    Call("layer_sequence_play", {Real(e)});
    Call("layer_sequence_get_headpos", {Real(e)});
    EXPECT_EQ(Number(), 9);  // backwards: restarts at length - 1
    Call("layer_sequence_x", {Real(e), Real(12)});
    EXPECT_EQ(element->changeMask & 0x4000, 0x4000u);
    // Another kind of element: the setter reports it, the playback members do nothing.
    const int32_t sprite =
        Layer_AddElement(room, Layer_FindByName(room, "seq"), Layer_NewSpriteElement(), true);
    Call("layer_sequence_x", {Real(sprite), Real(1)});
    Call("layer_sequence_exists", {Text("seq"), Undefined()});
    EXPECT_EQ(Number(), 0);
    Call("layer_sequence_destroy", {Real(e)});
    Call("sequence_instance_exists", {Real(0)});
    EXPECT_FALSE(RValue_ToBool(&result_));
    Sequence_Clear();
}

}  // namespace

namespace {

TEST_F(LayerBuiltins, DestroyingALayersInstancesKeepsTheLayerAndItsOtherElements) {
    CLayer* layer = Layer_CreateLayer(room, 0, "mixed");
    CInstance* a = Put(0);
    CInstance* b = Put(2);
    Call("layer_add_instance", {Text("mixed"), Real(a->id)});
    const int32_t sprite = Layer_AddElement(room, layer, Layer_NewSpriteElement(), true);
    Call("layer_add_instance", {Text("mixed"), Real(b->id)});
    Call("layer_destroy_instances", {Text("mixed")});
    EXPECT_TRUE(a->instFlags & InstanceFlags::Destroyed);
    EXPECT_TRUE(b->instFlags & InstanceFlags::Destroyed);
    ASSERT_EQ(Layer_FindByName(room, "mixed"), layer);
    EXPECT_EQ(layer->elementCount, 1);
    EXPECT_EQ(layer->first->id, sprite);
}

}  // namespace

}  // namespace test_world_layer_builtins
