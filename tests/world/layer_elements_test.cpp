// Adding elements at a depth, removing them by id, destroying layers, starting and stopping the
// run-time parts of elements, and the per-frame animation of sprite and tilemap elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/sequences/sequence.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/room.h"
#include "tests/world/layer_fixture.h"
#include "tests/world/run/run_fixture.h"
#include "tests/world/written_sequences.h"

namespace test_world_layer_elements {

namespace {

class LayerElements : public LayerFixture {
  protected:
    void TearDown() override {
        GameSpeed_SetFPS(0);
        LayerFixture::TearDown();
    }
};

// Layers of a room in a running game, whose instances' objects have handlers.
class LayerEvents : public RunWorld {
  protected:
    void SetUp() override {
        RunWorld::SetUp();
        Layer_ResetNumbering();
        g_RunRoom = &room;
    }
    void TearDown() override {
        g_RunRoom = nullptr;
        room.RemoveAllLayers();
        for (CInstance* i : made) {
            Instance_Unregister(i);
            delete i;
        }
        RunWorld::TearDown();
    }
    CInstance* Make(int32_t id, int32_t object) {
        auto* inst = new CInstance(0, 0, id, object, false);
        Instance_Register(inst);
        made.push_back(inst);
        return inst;
    }
    CRoom room;
    std::vector<CInstance*> made;
};

TEST_F(LayerElements, AddAtDepthUsesTheFirstLayerOfThatDepthOrMakesADynamicOne) {
    CLayer* named = Layer_CreateLayer(&room, 50, "Named");
    CLayer* second = Layer_CreateLayer(&room, 50, "Second");
    const int32_t onNamed = Layer_AddElementAtDepth(&room, 50, Layer_NewSpriteElement(), false, false);
    EXPECT_GE(onNamed, 0);
    EXPECT_EQ(named->elementCount, 1);
    EXPECT_EQ(second->elementCount, 0);

    // Only a dynamic layer will do: one is made, and used again next time.
    const int32_t a = Layer_AddElementAtDepth(&room, 50, Layer_NewSpriteElement(), false, true);
    const int32_t b = Layer_AddElementAtDepth(&room, 50, Layer_NewSpriteElement(), false, true);
    CLayer* layerA = nullptr;
    CLayer* layerB = nullptr;
    ASSERT_NE(Layer_FindElementById(&room, a, &layerA), nullptr);
    ASSERT_NE(Layer_FindElementById(&room, b, &layerB), nullptr);
    EXPECT_TRUE(layerA->dynamic);
    EXPECT_EQ(layerA, layerB);
    EXPECT_EQ(room.layerCount, 3);
    EXPECT_EQ(Layer_FindAtDepth(&room, 50, true), layerA);
    EXPECT_EQ(Layer_FindAtDepth(&room, 50, false), named);

    // No layer at the depth and none may be made: -1, the element stays the caller's.
    CLayerSpriteElement* loose = Layer_NewSpriteElement();
    EXPECT_EQ(Layer_AddElementAtDepth(&room, 7, loose, false, false), -1);
    EXPECT_EQ(loose->layer, nullptr);
    Layer_FreeElement(loose);
}

TEST_F(LayerElements, RemovingByIdForgetsTheElementAndMayDropAnEmptiedDynamicLayer) {
    for (bool drop : {false, true}) {
        const int32_t id = Layer_AddElementAtDepth(&room, 10, Layer_NewSpriteElement(), false, true);
        CLayer* layer = nullptr;
        ASSERT_NE(Layer_FindElementById(&room, id, &layer), nullptr);  // now cached
        const int32_t layerId = layer->id;
        Layer_RemoveElementById(&room, id, drop, false);
        EXPECT_EQ(Layer_FindElementById(&room, id, nullptr), nullptr);
        EXPECT_EQ(Layer_FindById(&room, layerId) != nullptr, !drop) << drop;
        if (!drop) Layer_DestroyLayer(&room, layerId);
    }
    EXPECT_EQ(room.layerCount, 0);
    Layer_RemoveElementById(&room, 12345, true, false);  // absent: nothing
    Layer_RemoveElementById(nullptr, 0, true, false);
}

TEST_F(LayerEvents, DestroyingALayerDestroysItsInstancesOnce) {
    LogHandler(AddObject(0), EVENT_DESTROY, 0, "destroy");
    Finish();
    CLayer* layer = Layer_CreateLayer(&room, 0, "Doomed");
    CInstance* one = Make(100001, 0);
    CInstance* two = Make(100002, 0);
    Layer_AddInstanceToLayer(&room, layer, one);
    Layer_AddInstanceToLayer(&room, layer, two);
    Layer_AddElement(&room, layer, Layer_NewSpriteElement(), false);
    const int32_t id = layer->id;
    Layer_DestroyLayer(&room, id);
    EXPECT_EQ(Layer_FindById(&room, id), nullptr);
    EXPECT_EQ(room.layerCount, 0);
    // List order: newest instance first.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy:100002", "destroy:100001"}));
    EXPECT_TRUE(one->instFlags & InstanceFlags::Destroyed);
    EXPECT_TRUE(two->instFlags & InstanceFlags::Destroyed);
    EXPECT_FALSE(one->instFlags & InstanceFlags::OnLayer);
    EXPECT_EQ(two->layerId, -1);
    EXPECT_EQ(Layer_GetInstanceLayerId(&room, 100001), -1);
    Layer_DestroyLayer(&room, id);  // again: nothing
    EXPECT_EQ(log.size(), 2u);

    // Taking an instance off a layer it is not on changes nothing.
    CLayer* home = Layer_CreateLayer(&room, 0, "Home");
    CLayer* other = Layer_CreateLayer(&room, 0, "Other");
    Layer_AddInstanceToLayer(&room, home, one);
    Layer_RemoveInstanceFromLayer(&room, other, one);
    EXPECT_EQ(Layer_GetInstanceLayerId(&room, 100001), home->id);
    Layer_RemoveInstanceFromLayer(&room, home, one);
    EXPECT_EQ(home->elementCount, 0);
    EXPECT_EQ(one->layerId, -1);
}

TEST_F(LayerElements, SequenceAndParticleElementsStartThroughTheirAreas) {
    static int32_t particleLayer = -1;
    particleLayer = -1;
    ASSERT_TRUE(LoadSequences({SequenceInfo{"seq_a", 0, 1, 1, 10}}));
    g_RoomWorldHooks.particleAssetExists = [](int32_t asset) { return asset == 3; };
    g_RoomWorldHooks.createElementParticleSystem = [](int32_t layerId, CLayerParticleElement* e) {
        particleLayer = layerId;
        e->systemIndex = 11;
    };
    CLayer* layer = Layer_CreateLayer(&room, 0, "Assets");

    // The element plays an instance of its sequence from its head position; stopped, the instance
    // goes.
    CLayerSequenceElement* seq = Layer_NewSequenceElement();
    seq->seq_id = 0;
    seq->head_position = 3;
    const int32_t seqId = Layer_AddElement(&room, layer, seq, true);
    EXPECT_TRUE(seq->started);
    const int32_t first = seq->instanceIndex;
    ASSERT_NE(SequenceManager::GetInstance(first), nullptr);
    EXPECT_EQ(SequenceManager::GetInstance(first)->sequenceIndex, 0);
    EXPECT_EQ(SequenceManager::GetInstance(first)->headPosition, 3);
    EXPECT_EQ(room.liveSequences, (std::vector<int32_t>{seqId}));
    Layer_StopElement(&room, seq);
    EXPECT_EQ(SequenceManager::GetInstance(first), nullptr);
    EXPECT_TRUE(room.liveSequences.empty());
    EXPECT_FALSE(seq->started);

    // No instance can be made (no such sequence): not started, and a later start tries again.
    seq->seq_id = 5;
    Layer_StartElement(&room, layer, seq);
    EXPECT_FALSE(seq->started);
    seq->seq_id = 0;
    Layer_StartElement(&room, layer, seq);
    EXPECT_TRUE(seq->started);
    const int32_t second = seq->instanceIndex;
    EXPECT_NE(SequenceManager::GetInstance(second), nullptr);

    auto* particles = static_cast<CLayerParticleElement*>(Layer_NewElement(eLayerElement_ParticleSystem));
    particles->assetIndex = 2;  // no such asset
    Layer_AddElement(&room, layer, particles, true);
    EXPECT_EQ(particles->systemIndex, -1);
    particles->started = false;
    particles->assetIndex = 3;
    Layer_StartElement(&room, layer, particles);
    EXPECT_EQ(particles->systemIndex, 11);
    EXPECT_EQ(particleLayer, layer->id);

    room.StopLayerElements();
    EXPECT_EQ(SequenceManager::GetInstance(second), nullptr);
    EXPECT_FALSE(particles->started);
    Sequence_Clear();
}

TEST_F(LayerElements, TilemapFramesAdvanceByTheTilesetsFrameTime) {
    GameSpeed_SetFPS(10);
    g_RoomWorldHooks.tilesetAnimation = [](int32_t tileset, int64_t* frameTime, int32_t* frames) {
        if (tileset < 0) return false;
        const int64_t times[] = {100000, 200000, 0};  // 10 or 5 tile frames a second, or no timing
        *frameTime = times[tileset];
        *frames = 4;
        return true;
    };
    CLayer* layer = Layer_CreateLayer(&room, 0, "Tiles");
    std::vector<CLayerTilemapElement*> maps;
    for (int32_t tileset : {0, 1, 2}) {
        maps.push_back(Layer_NewTilemapElement());
        maps.back()->tileset_index = tileset;
        Layer_AddElement(&room, layer, maps.back(), false);
    }
    for (int i = 0; i < 5; ++i) room.UpdateLayers();
    EXPECT_EQ(maps[0]->frame, 1.0f);  // five tile frames wrap once past four
    EXPECT_EQ(maps[1]->frame, 2.5f);
    EXPECT_EQ(maps[2]->frame, 0.0f);
}

TEST_F(LayerElements, SequenceDrivenSpritesTakeTheirFrameFromTheCoveringKey) {
    static const SpriteFrameKey keys[] = {{0, 2, 5}, {2, 1, 6}, {4, 2, 7}};  // a gap at [3, 4)
    static std::vector<float> moments;
    moments.clear();
    GameSpeed_SetFPS(30);
    g_RoomWorldHooks.spritePlayback = [](int32_t sprite, float* speed, int32_t* type) {
        *speed = 1.0f;
        *type = sprite == 1 ? 1 : 0;  // sprite 1 plays per game frame
        return sprite >= 0;
    };
    g_RoomWorldHooks.spriteFrameCount = [](int32_t) { return 4; };
    g_RoomWorldHooks.spriteFrameSequence = [](int32_t sprite, SpriteFrameSequence* out) {
        if (sprite != 1) return false;
        out->sequence = keys;
        out->length = 6;
        out->framesTrack = true;
        out->keys = keys;
        out->keyCount = 3;
        return true;
    };
    g_RoomWorldHooks.queueSequenceMoments = [](const void*, float from, float to, int32_t) {
        moments.push_back(from);
        moments.push_back(to);
    };
    CLayer* layer = Layer_CreateLayer(&room, 0, "Sprites");
    CLayerSpriteElement* driven = Layer_NewSpriteElement();
    driven->sprite_index = 1;
    CLayerSpriteElement* plain = Layer_NewSpriteElement();
    plain->sprite_index = 0;
    plain->image_speed = 3.0f;
    Layer_AddElement(&room, layer, driven, false);
    Layer_AddElement(&room, layer, plain, false);

    const float expected[] = {5, 6, -1, 7, 7, 7};  // positions 1..6; 6 is the end of the last key
    for (float want : expected) {
        room.UpdateLayers();
        EXPECT_EQ(driven->image_index, want) << driven->sequencePosition;
    }
    EXPECT_EQ(moments.size(), 12u);
    EXPECT_EQ(moments[0], 0.0f);
    EXPECT_EQ(moments[1], 1.0f);
    EXPECT_NEAR(plain->image_index, 6 * 3.0f / 30.0f, 1e-5f);  // per second: speed / fps each frame
}

}  // namespace

}  // namespace test_world_layer_elements
