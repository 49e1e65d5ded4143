// The map under the room's lookups, packed tilemap cells, and the order rules of layers and elements.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/world/collision/trees.h"
#include "runner/world/room.h"
#include "tests/world/layer_fixture.h"

namespace test_world_layer {

namespace {

TEST(IntHashMapTest, AgreesWithAReferenceMapThroughGrowthAndRemoval) {
    IntHashMap map;
    std::map<int32_t, intptr_t> ref;
    uint32_t seed = 12345;
    for (int step = 0; step < 20000; ++step) {
        seed = seed * 1103515245u + 12345u;
        const int32_t key = static_cast<int32_t>(seed >> 8) % 3000 - 500;
        if ((seed & 3) == 0) {
            EXPECT_EQ(map.Remove(key), ref.erase(key) == 1);
        } else {
            map.Insert(key, reinterpret_cast<void*>(intptr_t{step + 1}));
            ref[key] = step + 1;
        }
    }
    EXPECT_EQ(map.Count(), static_cast<int32_t>(ref.size()));
    for (int32_t k = -600; k < 2600; ++k) {
        auto it = ref.find(k);
        EXPECT_EQ(reinterpret_cast<intptr_t>(map.Find(k)), it == ref.end() ? 0 : it->second) << k;
    }
}

TEST(IntHashMapTest, ReplacingAndRemovingCallTheCallback) {
    static std::vector<int32_t> seen;
    seen.clear();
    IntHashMap map;
    map.callback = [](void*, int32_t key) { seen.push_back(key); };
    int a = 0, b = 0;
    map.Insert(5, &a);
    map.Insert(5, &b);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map.Find(5), &b);
    map.Insert(6, &a);
    map.Remove(6);
    map.FreeSlots();
    EXPECT_EQ(seen, (std::vector<int32_t>{5, 6, 5}));
}

TEST(IntHashMapTest, KeyWhoseHashIsZeroIsStillFound) {
    // k * 0x9E3779B1 + 1 == 0 (mod 2^31) for the inverse of the multiplier times -1.
    int32_t key = 0;
    for (uint32_t k = 0;; ++k)
        if (((k * 0x9E3779B1u + 1u) & 0x7FFFFFFFu) == 0) {
            key = static_cast<int32_t>(k);
            break;
        }
    IntHashMap map;
    int v = 0;
    map.Insert(key, &v);
    EXPECT_EQ(map.Find(key), &v);
}

std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words, std::initializer_list<int> layout) {
    // layout: >= 0 a header byte, -1 the next word.
    std::vector<uint8_t> out;
    auto w = words.begin();
    for (int item : layout) {
        if (item >= 0) {
            out.push_back(static_cast<uint8_t>(item));
        } else {
            const uint32_t v = *w++;
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    return out;
}

TEST(TilemapUnpack, RunsLiteralsAndDamagedData) {
    struct Case {
        std::vector<uint8_t> packed;
        int32_t expected;
        std::vector<uint32_t> cells;
    };
    const Case cases[] = {
        {Bytes({7, 1, 2}, {0x83, -1, 0x02, -1, -1}), 6, {7, 7, 7, 7, 1, 2}},
        {Bytes({7}, {0x83, -1}), 4, {7, 7, 7, 7}},
        // A run past the end stops at the destination's size.
        {Bytes({9}, {0xFF, -1}), 3, {9, 9, 9}},
        // Data that ends early leaves the rest zero and reads nothing beyond it.
        {Bytes({4}, {0x03, -1}), 3, {4, 0, 0}},
        {Bytes({4}, {0x83}), 2, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> out(static_cast<size_t>(c.expected), 0);
        std::vector<uint8_t> exact(c.packed);  // sized exactly, so sanitizers catch any over-read
        Tilemap_UnpackCells(exact.data(), exact.size(), out.data(), c.expected);
        EXPECT_EQ(out, c.cells);
    }
}

std::vector<int32_t> ElementIds(const CLayer* layer) {
    std::vector<int32_t> ids;
    for (const CLayerElementBase* e = layer->first; e; e = e->next) ids.push_back(e->id);
    return ids;
}

using LayerOrder = LayerFixture;

TEST_F(LayerOrder, EqualDepthsKeepCreationOrder) {
    CLayer* a = Layer_CreateLayer(&room, 10, "a");
    CLayer* b = Layer_CreateLayer(&room, 10, "b");
    CLayer* c = Layer_CreateLayer(&room, 5, "c");
    EXPECT_EQ(room.firstLayer, c);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(room.lastLayer, b);
    EXPECT_EQ(room.layerCount, 3);
    EXPECT_LT(a->id, b->id);
}

TEST_F(LayerOrder, InstancesGoToDynamicLayersOfTheirDepth) {
    CLayer* named = Layer_CreateLayer(&room, 100, "Named");
    CInstance* one = Make(1, 100.7f);
    CInstance* two = Make(2, 100.0f);
    Layer_AddInstance(&room, one);
    Layer_AddInstance(&room, two);
    CLayer* dyn = Layer_FindById(&room, one->layerId);
    ASSERT_NE(dyn, nullptr);
    EXPECT_NE(dyn, named);
    EXPECT_TRUE(dyn->dynamic);
    EXPECT_EQ(dyn->depth, 100);
    EXPECT_EQ(two->layerId, dyn->id);
    EXPECT_EQ(dyn->elementCount, 2);
    EXPECT_TRUE(one->instFlags & InstanceFlags::OnLayer);

    // A second add of a linked instance changes nothing.
    one->instFlags &= ~InstanceFlags::OnLayer;
    Layer_AddInstanceToLayer(&room, named, one);
    EXPECT_EQ(named->elementCount, 0);
    EXPECT_EQ(dyn->elementCount, 2);

    // Taking both off destroys the emptied dynamic layer.
    one->instFlags |= InstanceFlags::OnLayer;
    Layer_RemoveInstance(&room, one);
    Layer_RemoveInstance(&room, two);
    EXPECT_EQ(Layer_FindById(&room, dyn->id == -1 ? 0 : dyn->id), nullptr);
    EXPECT_EQ(room.layerCount, 1);
    EXPECT_EQ(one->layerId, -1);
}

TEST_F(LayerOrder, OtherElementsFollowActiveInstancesNewestFirst) {
    CLayer* layer = Layer_CreateLayer(&room, 0, "L");
    Layer_AddInstanceToLayer(&room, layer, Make(1, 0));
    Layer_AddInstanceToLayer(&room, layer, Make(2, 0));
    const int32_t a = Layer_AddElement(&room, layer, Layer_NewSpriteElement(), false);
    const int32_t b = Layer_AddElement(&room, layer, Layer_NewSpriteElement(), false);
    const std::vector<int32_t> ids = ElementIds(layer);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(layer->first->type, eLayerElement_Instance);
    EXPECT_EQ(layer->first->next->type, eLayerElement_Instance);
    EXPECT_EQ(ids[2], b);
    EXPECT_EQ(ids[3], a);
}

TEST_F(LayerOrder, DeactivatedInstancesMoveToTheTailOfTheirLayer) {
    CLayer* layer = Layer_CreateLayer(&room, 0, "L");
    CInstance* one = Make(1, 0);
    CInstance* two = Make(2, 0);
    room.AppendActive(one);
    room.AppendActive(two);
    Layer_AddInstanceToLayer(&room, layer, one);
    Layer_AddInstanceToLayer(&room, layer, two);
    Layer_AddElement(&room, layer, Layer_NewSpriteElement(), false);
    one->instFlags |= InstanceFlags::Deactivated;
    room.UpdateActiveLists();
    EXPECT_EQ(room.active.count, 1);
    EXPECT_EQ(room.deactivated.first, one);
    EXPECT_TRUE(one->instFlags & InstanceFlags::InDeactivatedList);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(layer->last)->instance, one);
    one->instFlags &= ~InstanceFlags::Deactivated;
    room.UpdateActiveLists();
    EXPECT_EQ(room.active.count, 2);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(layer->first)->instance, one);
    room.UnlinkInstance(one);
    room.UnlinkInstance(two);
}

TEST_F(LayerOrder, BackgroundAnimationWrapsOnce) {
    g_RoomWorldHooks.spriteFrameCount = [](int32_t) { return 4; };
    GameSpeed_SetFPS(60);
    CLayer* layer = Layer_CreateLayer(&room, 0, "B");
    auto* e = Layer_NewBackgroundElement();
    e->background = new CLayerBackground();
    Layer_AddElement(&room, layer, e, false);
    struct Case {
        int32_t speedType;
        float speed, start, after;
    };
    for (const Case& c : {Case{1, 0.5f, 0.5f, 1.0f}, Case{0, 0.0f, 5.5f, 1.5f}, Case{0, 0.0f, -0.5f, 3.5f},
                          Case{0, 0.0f, 9.5f, 5.5f}, Case{0, 6.0f, 0.0f, 0.1f}}) {
        e->background->speed_type = c.speedType;
        e->background->image_speed = c.speed;
        e->background->image_index = c.start;
        room.UpdateLayers();
        EXPECT_FLOAT_EQ(e->background->image_index, c.after);
    }
    GameSpeed_SetFPS(0);
    g_RoomWorldHooks = RoomWorldHooks{};
}

}  // namespace

namespace {

TEST(RoomInstances, CreatedInstancesAreListedPlacedAndRemovedAtFrameEnd) {
    CRoom* const savedRunRoom = g_RunRoom;
    for (int n : {250, 251}) {
        CRoom room;
        std::vector<CInstance*> made;
        for (int i = 0; i < n + 1; ++i) made.push_back(room.CreateInstanceAtDepth(0, 0, 100.7f, -1));
        EXPECT_EQ(room.active.count, n + 1);
        ASSERT_EQ(room.layerCount, 1);
        EXPECT_EQ(room.firstLayer->depth, 100);
        EXPECT_EQ(Instance_Find(made[0]->id), made[0]);
        for (int i = 0; i < n; ++i) made[static_cast<size_t>(i)]->instFlags |= InstanceFlags::Destroyed;
        g_RoomDestroyedCount = n;
        // A removal of more than 250 rebuilds the collision trees of the running room: the survivor's
        // box is measured again and the objects are prepared again on their next query.
        g_RunRoom = &room;
        Collision_AllObjectsPrepared = true;
        made.back()->instFlags &= ~InstanceFlags::BBoxDirty;
        EXPECT_EQ(room.DeleteDestroyedInstances(), n);
        g_RunRoom = savedRunRoom;
        EXPECT_EQ(Collision_AllObjectsPrepared, n <= 250);
        EXPECT_EQ((made.back()->instFlags & InstanceFlags::BBoxDirty) != 0, n > 250);
        CollisionTrees_Clear();
        EXPECT_EQ(room.active.count, 1);
        EXPECT_EQ(room.active.first, made.back());
        EXPECT_EQ(room.firstLayer->elementCount, 1);
        CInstance* last = made.back();
        room.RemoveInstance(last, true, true);
        EXPECT_EQ(room.active.count, 0);
        EXPECT_EQ(room.layerCount, 0);  // the emptied dynamic layer went with it
        delete last;
    }
    g_RoomWorldHooks = RoomWorldHooks{};
}

TEST(RoomInstances, LettingGoOfAnInstanceTakesItOffItsLayer) {
    CRoom room;
    CInstance* inst = room.CreateInstanceAtDepth(0, 0, 40, -1);
    const int32_t id = inst->id;
    ASSERT_EQ(room.layerCount, 1);
    room.RemoveInstance(inst, /*dropRoot=*/true, /*offLayer=*/false, /*checkMembership=*/false);
    EXPECT_EQ(room.active.count, 0);
    EXPECT_EQ(Instance_Find(id), nullptr);
    EXPECT_FALSE(inst->instFlags & InstanceFlags::OnLayer);
    EXPECT_EQ(room.layerCount, 0);  // no element is left naming it
    delete inst;
}

}  // namespace

namespace {

TEST_F(LayerOrder, FollowingDepthMovesOrMergesDynamicLayers) {
    CInstance* inst = Make(1, 100);
    Layer_AddInstance(&room, inst);
    const int32_t first = inst->layerId;
    inst->depth = 110;
    Layer_FollowInstanceDepth(&room, inst);
    EXPECT_EQ(inst->layerId, first);  // the layer followed
    EXPECT_EQ(Layer_FindById(&room, first)->depth, 110);
    inst->depth = 130;
    Layer_FollowInstanceDepth(&room, inst);
    EXPECT_NE(inst->layerId, first);  // moved to another layer; the emptied one is gone
    EXPECT_EQ(Layer_FindById(&room, first), nullptr);
    EXPECT_EQ(room.layerCount, 1);

    CInstance* other = Make(2, 50);
    Layer_AddInstance(&room, other);
    CLayer* low = Layer_FindById(&room, other->layerId);
    CLayer* high = Layer_FindById(&room, inst->layerId);
    Layer_ChangeDepth(&room, low, 130, false);
    EXPECT_EQ(room.layerCount, 2);
    EXPECT_EQ(room.lastLayer, low);  // moved up past the layer already at that depth
    Layer_ChangeDepth(&room, low, 20, false);
    Layer_ChangeDepth(&room, low, 130, true);
    EXPECT_EQ(room.layerCount, 1);
    EXPECT_EQ(other->layerId, high->id);
    EXPECT_EQ(high->elementCount, 2);
}

}  // namespace

}  // namespace test_world_layer
