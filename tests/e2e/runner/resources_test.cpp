// Resource built-ins in a running game: assets found by name and listed by kind, and object
// definitions read and changed, on a data file made by zvpack.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "runner/core/call/call.h"
#include "runner/core/value/value.h"
#include "runner/library/resource/language.h"
#include "runner/library/resource/resource_builtins.h"
#include "runner/objects/room/room_table.h"
#include "runner/world/room.h"
#include "tests/e2e/builtin_order.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/lang.h"

namespace e2e_resources {

namespace {

// Doubles its first argument (a text counts as -1); -100 when it has none.
RValue* ScrDouble(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    double answer = -100;
    if (argc > 0) answer = RValue_Kind(args[0]) == VALUE_STRING ? -1 : 2 * RValue_ToReal(args[0]);
    FreeValueIfCounted(result);
    ConstructValueReal(result, answer);
    return result;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
                                     {"zvl_Script_scr_double", AsCompiled(&ScrDouble)}};
const CompiledFunctionTable kTable{kDefs, 2};

// Objects: 0 the probe, 1 obj_a (solid, sprite 1), 2 obj_b child of a, 3 obj_c child of b (persistent,
// invisible, mask 0), 4 and 5 a damaged parent loop. Sprites 0 "spr_dot" and 1 "shared"; the room is
// also called "shared", so the sprite wins the search.
E2EOptions ResourceGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e resources";
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo probe = ProbeGame_StepProbe();
    ObjectInfo a;
    a.name = "obj_a";
    a.solid = true;
    a.sprite = 1;
    ObjectInfo b;
    b.name = "obj_b";
    b.parent = 1;
    ObjectInfo c;
    c.name = "obj_c";
    c.parent = 2;
    c.persistent = true;
    c.visible = false;
    c.mask = 0;
    ObjectInfo loop1;
    loop1.name = "obj_loop1";
    loop1.parent = 5;
    ObjectInfo loop2;
    loop2.name = "obj_loop2";
    loop2.parent = 4;
    Zvpack_WriteOBJT(w, 17, {probe, a, b, c, loop1, loop2});
    Zvpack_WriteSCPT(w, {ScriptInfo{"scr_double", 1, false}});
    SpriteInfo dot;
    dot.name = "spr_dot";
    SpriteInfo shared;
    shared.name = "shared";
    Zvpack_WriteSPRT(w, {dot, shared});
    RoomInfo room;
    room.name = "shared";
    room.width = 64;
    room.height = 64;
    room.instances = {{0, 0, 0, 100001}};
    room.layers = {ProbeGame_InstanceLayer({100001})};
    Zvpack_WriteROOM(w, {room});
    Zvpack_WriteLANG(w, {"tr_sun", "tr_moon"},
                     {{"English", "en", {"Sun", "Moon"}}, {"Deutsch", "de", {"Sonne", std::nullopt}}});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &kTable;
    return o;
}

Val Ref(int32_t type, int32_t index) {
    return Val::Kind(VALUE_REF, (uint64_t(uint32_t(0x1000000 | type)) << 32) | uint32_t(index));
}
uint32_t RefType(const Val& v) {
    return static_cast<uint32_t>(v.v.bits >> 32);
}

class Resources : public StepProbeTest {
  protected:
    void SetUp() override {
        harness_ = std::make_unique<E2EHarness>(ResourceGame());
        ASSERT_TRUE(harness_->Start());
    }
};

}  // namespace

TEST_F(Resources, AssetsAreFoundByNameInTheSearchOrder) {
    InStep([](CInstance* self) {
        struct Case {
            const char* name;
            uint32_t kind;
            uint32_t refType;
            double index;
        } cases[] = {
            {"obj_c", VALUE_REF, 0x1000000, 3},  {"spr_dot", VALUE_REF, 0x1000001, 0},
            {"shared", VALUE_REF, 0x1000001, 1}, {"scr_double", VALUE_REF, 0x1000005, 100000},
            {"nothing_here", VALUE_REAL, 0, -1},
        };
        for (const Case& c : cases) {
            const Val found = Call(self, "asset_get_index", {Val(c.name)});
            EXPECT_EQ(found.Kind(), c.kind) << c.name;
            if (c.kind == VALUE_REF) {
                EXPECT_EQ(RefType(found), c.refType) << c.name;
            }
            EXPECT_EQ(found.Real(), c.index) << c.name;
        }
        EXPECT_EQ(Call(self, "asset_get_type", {Val("shared")}).Real(), 1);
        EXPECT_EQ(Call(self, "asset_get_type", {Val("obj_loop2")}).Real(), 0);
        EXPECT_EQ(Call(self, "asset_get_type", {Val("nothing_here")}).Real(), -1);
        // A reference's own type counts, even when its index names nothing.
        EXPECT_EQ(Call(self, "asset_get_type", {Ref(4, 999)}).Real(), 4);
        EXPECT_EQ(Call(self, "asset_get_type", {Val::Kind(VALUE_REF, uint64_t{0x8000003} << 32)}).Real(), -1);
    });
}

// The group written out name by name with its declared counts (-1 any), in the group's order.
const std::pair<const char*, int32_t> kResourceGroup[] = {
    {"sprite_exists", 1},
    {"sprite_get_name", 1},
    {"sprite_get_number", 1},
    {"sprite_get_width", 1},
    {"sprite_get_height", 1},
    {"sprite_get_xoffset", 1},
    {"sprite_get_yoffset", 1},
    {"sprite_get_bbox_mode", 1},
    {"sprite_get_bbox_left", 1},
    {"sprite_get_bbox_right", 1},
    {"sprite_get_bbox_top", 1},
    {"sprite_get_bbox_bottom", 1},
    {"sprite_collision_mask", 9},
    {"sprite_set_cache_size", 2},
    {"sprite_set_cache_size_ext", 3},
    {"font_set_cache_size", 2},
    {"sprite_get_tpe", 2},
    {"sprite_set_offset", 3},
    {"sprite_set_bbox_mode", 2},
    {"sprite_set_bbox", 5},
    {"sprite_set_alpha_from_sprite", 2},
    {"sprite_add", 6},
    {"sprite_add_ext", 5},
    {"sprite_create_from_surface", 9},
    {"sprite_add_from_surface", 8},
    {"sprite_replace", 7},
    {"sprite_save_strip", 2},
    {"sprite_delete", 1},
    {"sprite_duplicate", 1},
    {"sprite_assign", 2},
    {"sprite_merge", 2},
    {"sprite_save", 3},
    {"sprite_prefetch", 1},
    {"sprite_prefetch_multi", 1},
    {"sprite_flush", 1},
    {"sprite_flush_multi", 1},
    {"sprite_set_speed", 3},
    {"sprite_get_speed_type", 1},
    {"sprite_get_speed", 1},
    {"sprite_get_nineslice", 1},
    {"sprite_set_nineslice", 2},
    {"sprite_nineslice_create", 0},
    {"texture_is_ready", 1},
    {"texture_prefetch", 1},
    {"texture_flush", 1},
    {"texturegroup_get_textures", 1},
    {"texturegroup_get_sprites", 1},
    {"texturegroup_get_fonts", 1},
    {"texturegroup_get_tilesets", 1},
    {"texturegroup_get_names", 0},
    {"texturegroup_load", -1},
    {"texturegroup_unload", 1},
    {"texturegroup_get_status", 1},
    {"texturegroup_set_mode", -1},
    {"texture_debug_messages", 1},
    {"font_exists", 1},
    {"font_get_name", 1},
    {"font_get_fontname", 1},
    {"font_get_size", 1},
    {"font_get_bold", 1},
    {"font_get_italic", 1},
    {"font_get_first", 1},
    {"font_get_last", 1},
    {"font_add_enable_aa", 1},
    {"font_add_get_enable_aa", 0},
    {"font_add", 6},
    {"font_add_sprite", 4},
    {"font_add_sprite_ext", 4},
    {"font_replace_sprite", 5},
    {"font_replace_sprite_ext", 5},
    {"font_delete", 1},
    {"script_exists", 1},
    {"script_get_name", 1},
    {"script_execute", -1},
    {"script_execute_ext", -1},
    {"path_exists", 1},
    {"path_get_name", 1},
    {"path_get_length", 1},
    {"path_get_kind", 1},
    {"path_get_closed", 1},
    {"path_get_precision", 1},
    {"path_get_number", 1},
    {"path_get_point_x", 2},
    {"path_get_point_y", 2},
    {"path_get_point_speed", 2},
    {"path_get_x", 2},
    {"path_get_y", 2},
    {"path_get_speed", 2},
    {"path_set_kind", 2},
    {"path_set_closed", 2},
    {"path_set_precision", 2},
    {"path_add", 0},
    {"path_duplicate", 1},
    {"path_assign", 2},
    {"path_append", 2},
    {"path_delete", 1},
    {"path_add_point", 4},
    {"path_insert_point", 5},
    {"path_change_point", 5},
    {"path_delete_point", 2},
    {"path_clear_points", 1},
    {"path_reverse", 1},
    {"path_mirror", 1},
    {"path_flip", 1},
    {"path_rotate", 2},
    {"path_rescale", 3},
    {"path_shift", 3},
    {"timeline_exists", 1},
    {"timeline_get_name", 1},
    {"timeline_add", 0},
    {"timeline_delete", 1},
    {"timeline_moment_clear", 2},
    {"timeline_clear", 1},
    {"timeline_moment_add_script", 3},
    {"timeline_size", 1},
    {"timeline_max_moment", 1},
    {"object_exists", 1},
    {"object_get_name", 1},
    {"object_get_sprite", 1},
    {"object_get_solid", 1},
    {"object_get_visible", 1},
    {"object_get_persistent", 1},
    {"object_get_mask", 1},
    {"object_get_parent", 1},
    {"object_get_physics", 1},
    {"object_is_ancestor", 2},
    {"object_set_sprite", 2},
    {"object_set_solid", 2},
    {"object_set_visible", 2},
    {"object_set_persistent", 2},
    {"object_set_mask", 2},
    {"room_exists", 1},
    {"room_get_name", 1},
    {"room_get_info", 1},
    {"room_set_width", 2},
    {"room_set_height", 2},
    {"room_set_persistent", 2},
    {"room_set_background_color", 3},
    {"room_set_background_colour", 3},
    {"room_set_viewport", 7},
    {"room_get_viewport", 2},
    {"room_set_view_enabled", 2},
    {"room_add", 0},
    {"room_duplicate", 1},
    {"room_assign", 2},
    {"room_instance_add", 4},
    {"room_instance_clear", 1},
    {"room_get_camera", 2},
    {"room_set_camera", 3},
    {"asset_get_index", 1},
    {"asset_get_type", 1},
    {"asset_get_ids", 1},
    {"animcurve_get", 1},
    {"animcurve_get_channel", 2},
    {"animcurve_get_channel_index", 2},
    {"animcurve_channel_evaluate", 2},
    {"sequence_create", 0},
    {"sequence_destroy", 1},
    {"sequence_get", 1},
    {"sequence_exists", 1},
    {"animcurve_create", 0},
    {"animcurve_destroy", 1},
    {"animcurve_exists", 1},
    {"animcurve_channel_new", 0},
    {"animcurve_point_new", 0},
    {"sequence_keyframe_new", 1},
    {"sequence_keyframedata_new", 1},
    {"sequence_track_new", 1},
    {"sequence_get_objects", 1},
    {"sequence_instance_override_object", 3},
    {"fx_create", 1},
    {"fx_get_name", 1},
    {"fx_get_parameter_names", 1},
    {"fx_get_parameter", 2},
    {"fx_get_parameters", 1},
    {"fx_get_single_layer", 1},
    {"fx_set_parameter", -1},
    {"fx_set_parameters", 2},
    {"fx_set_single_layer", 2},
    {"layer_set_fx", 2},
    {"layer_get_fx", 1},
    {"layer_clear_fx", 1},
    {"layer_enable_fx", 2},
    {"layer_fx_is_enabled", 1},
    {"tag_get_asset_ids", 2},
    {"tag_get_assets", 1},
    {"asset_get_tags", 1},
    {"asset_add_tags", 2},
    {"asset_remove_tags", 2},
    {"asset_has_tags", 2},
    {"asset_has_any_tag", 2},
    {"asset_clear_tags", 1},
};

// The resource group's built-ins come from several areas (sprites, textures, fonts, paths, rooms,
// effects) yet take consecutive indices in the group's own order, between the file group and the
// interaction group, with their declared argument counts.
TEST(ResourceGroupTable, TheGroupsBuiltinsTakeTheirIndicesInTheGroupsOrder) {
    E2EHarness harness(ResourceGame());
    ASSERT_TRUE(harness.Start());
    int32_t count = 0;
    const char* const* order = Resource_GroupOrder(&count);
    ASSERT_EQ(count, 192);
    ExpectConsecutiveIndices(order, count);
    // Neighbours that come from different areas.
    const std::pair<const char*, const char*> next[] = {
        {"sprite_set_cache_size_ext", "font_set_cache_size"},
        {"font_set_cache_size", "sprite_get_tpe"},
        {"sprite_nineslice_create", "texture_is_ready"},
        {"texture_debug_messages", "font_exists"},
        {"font_delete", "script_exists"},
        {"script_execute_ext", "path_exists"},
        {"path_shift", "timeline_exists"},
        {"room_get_name", "room_get_info"},
        {"room_get_info", "room_set_width"},
        {"animcurve_channel_evaluate", "sequence_create"},
        {"sequence_exists", "animcurve_create"},
        {"asset_get_ids", "animcurve_get"},
        {"sequence_instance_override_object", "fx_create"},
        {"layer_fx_is_enabled", "tag_get_asset_ids"},
        {"zip_unzip_async", "sprite_exists"},  // the file group ends just before
        {"asset_clear_tags", "show_message"},  // and the interaction group follows
    };
    for (const auto& [first, second] : next)
        EXPECT_EQ(BuiltinIndex(second), BuiltinIndex(first) + 1) << first << " " << second;
    // draw_path and the text built-ins stay with the graphic group.
    EXPECT_LT(BuiltinIndex("draw_path"), BuiltinIndex("sprite_exists"));
    EXPECT_LT(BuiltinIndex("draw_text"), BuiltinIndex("sprite_exists"));
    const std::pair<const char*, int32_t> declared[] = {
        {"room_get_info", 1},     {"tag_get_asset_ids", 2},  {"asset_get_tags", 1},
        {"asset_has_any_tag", 2}, {"texturegroup_load", -1}, {"script_execute", -1},
    };
    for (const auto& [name, want] : declared) EXPECT_EQ(BuiltinDeclaredCount(name), want) << name;
    ASSERT_EQ(std::size(kResourceGroup), 192u);
    const int32_t first = BuiltinIndex("sprite_exists");
    for (size_t i = 0; i < std::size(kResourceGroup); ++i) {
        EXPECT_EQ(BuiltinIndex(kResourceGroup[i].first), first + static_cast<int32_t>(i))
            << kResourceGroup[i].first;
        EXPECT_EQ(BuiltinDeclaredCount(kResourceGroup[i].first), kResourceGroup[i].second)
            << kResourceGroup[i].first;
    }
}

TEST_F(Resources, AssetIdsListEveryAssetOfAKind) {
    InStep([](CInstance* self) {
        struct Case {
            int32_t type;
            std::vector<double> indices;
        } cases[] = {
            {0, {0, 1, 2, 3, 4, 5}}, {1, {0, 1}}, {3, {0}}, {5, {100000}}, {12, {}}, {99, {}}, {-1, {}},
        };
        for (const Case& c : cases) {
            const Val ids = Call(self, "asset_get_ids", {Val(c.type)});
            ASSERT_EQ(ids.Kind(), static_cast<uint32_t>(VALUE_ARRAY)) << c.type;
            const int32_t n = ids.v.arr ? ids.v.arr->length : 0;
            ASSERT_EQ(n, static_cast<int32_t>(c.indices.size())) << c.type;
            for (int32_t i = 0; i < n; ++i) {
                const RValue& e = ids.v.arr->items[i];
                EXPECT_EQ(RValue_Kind(&e), static_cast<uint32_t>(VALUE_REF));
                EXPECT_EQ(static_cast<uint32_t>(e.bits >> 32), static_cast<uint32_t>(0x1000000 | c.type));
                EXPECT_EQ(static_cast<int32_t>(e.bits), c.indices[i]) << c.type;
            }
        }
    });
}

TEST_F(Resources, ObjectDefinitionsAreReadAndChanged) {
    InStep([](CInstance* self) {
        const Val objA = Ref(0, 1), objB = Ref(0, 2), objC = Ref(0, 3);
        EXPECT_EQ(Call(self, "object_exists", {objC}).Kind(), static_cast<uint32_t>(VALUE_BOOL));
        EXPECT_EQ(Call(self, "object_exists", {objC}).Real(), 1);
        for (const Val& missing : {Val(-1), Val(500), Ref(1, 0), Val()})
            EXPECT_EQ(Call(self, "object_exists", {missing}).Real(), 0);
        EXPECT_EQ(Call(self, "object_get_name", {objB}).Text(), "obj_b");
        EXPECT_EQ(Call(self, "object_get_name", {Val(77)}).Text(), "<undefined>");
        EXPECT_EQ(Call(self, "object_get_sprite", {objA}).Real(), 1);
        EXPECT_EQ(Call(self, "object_get_mask", {objC}).Real(), 0);
        EXPECT_EQ(Call(self, "object_get_mask", {objA}).Real(), -1);
        const Val parent = Call(self, "object_get_parent", {objC});
        EXPECT_EQ(RefType(parent), 0x1000000u);
        EXPECT_EQ(parent.Real(), 2);
        EXPECT_EQ(Call(self, "object_get_parent", {objA}).Real(), -1);
        EXPECT_EQ(Call(self, "object_get_solid", {objA}).Real(), 1);
        EXPECT_EQ(Call(self, "object_get_visible", {objC}).Real(), 0);
        EXPECT_EQ(Call(self, "object_get_persistent", {objC}).Real(), 1);
        EXPECT_EQ(Call(self, "object_get_physics", {objC}).Real(), 0);

        // Ancestry: C descends from B and A; nothing is its own ancestor; a damaged loop ends.
        struct Case {
            int object, ancestor;
            double expected;
        } ancestry[] = {{3, 1, 1}, {3, 2, 1}, {1, 3, 0}, {3, 3, 0}, {0, 1, 0}, {4, 1, 0}, {4, 5, 1}};
        for (const Case& c : ancestry)
            EXPECT_EQ(Call(self, "object_is_ancestor", {Ref(0, c.object), Ref(0, c.ancestor)}).Real(),
                      c.expected)
                << c.object << " of " << c.ancestor;

        Call(self, "object_set_visible", {objA, Val(0)});
        Call(self, "object_set_persistent", {objA, Val(1)});
        Call(self, "object_set_sprite", {objA, Val(0)});
        Call(self, "object_set_mask", {objA, Val(1)});
        EXPECT_EQ(Call(self, "object_get_visible", {objA}).Real(), 0);
        EXPECT_EQ(Call(self, "object_get_persistent", {objA}).Real(), 1);
        EXPECT_EQ(Call(self, "object_get_solid", {objA}).Real(), 1) << "other flags keep theirs";
        EXPECT_EQ(Call(self, "object_get_sprite", {objA}).Real(), 0);
        EXPECT_EQ(Call(self, "object_get_mask", {objA}).Real(), 1);
    });
}

TEST_F(Resources, ObjectArgumentsAreChecked) {
    InStep([](CInstance* self) {
        EXPECT_EQ(ErrorOf([&] { Call(self, "object_get_sprite", {Val(40)}); }),
                  "object_get_sprite argument 1 invalid reference to (object) - requested 40 max is 7");
        EXPECT_EQ(ErrorOf([&] { Call(self, "object_get_solid", {Ref(1, 0)}); }),
                  "object_get_solid argument 1 incorrect type (sprite) expecting a object");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "object_is_ancestor", {Val(1), Val()});
                  }),
                  "object_is_ancestor argument 2 incorrect type (undefined) expecting a object");
    });
}

namespace {

// A new array of the values, made as scripts make one.
Val ArrayOf(CInstance* self, std::vector<Val> items) {
    Val a = Call(self, "array_create", {Val(0)});
    for (const Val& item : items) Call(self, "array_push", {a, item});
    return a;
}

}  // namespace

TEST_F(Resources, ScriptsAndBuiltinsRunByIdentifier) {
    InStep([](CInstance* self) {
        const Val scr = Val::Kind(VALUE_REF, (uint64_t{REFTYPE_SCRIPT} << 32) | 100000u);
        int32_t getName = -1;
        ASSERT_TRUE(Function_FindIdByName("object_get_name", &getName));
        EXPECT_EQ(Call(self, "script_execute", {scr, Val(21)}).Real(), 42);
        EXPECT_EQ(Call(self, "script_execute", {Val(100000), Val(4)}).Real(), 8);
        EXPECT_EQ(Call(self, "script_execute", {scr}).Real(), -100) << "no arguments";
        EXPECT_EQ(Call(self, "script_execute", {Val(getName), Ref(0, 3)}).Text(), "obj_c");
        for (const Val& missing : {Val(-1), Val(150000), Val(200000)})
            EXPECT_EQ(ErrorOf([&] { Call(self, "script_execute", {missing}); }),
                      "Trying to execute non-existing script.");
        EXPECT_EQ(ErrorOf([&] { Call(self, "script_execute", {Val()}); }),
                  "script_execute argument 1 incorrect type (undefined) expecting a script");

        const Val list = ArrayOf(self, {Val(5), Val(6)});
        struct Case {
            std::vector<Val> args;
            double expected;
        } cases[] = {
            {{scr}, -100},
            {{scr, ArrayOf(self, {})}, -100},
            {{scr, list}, 10},
            {{scr, list, Val(1)}, 12},
            {{scr, list, Val(2)}, -100},
            {{scr, list, Val(1), Val(100)}, 12},
            {{scr, list, Val(0), Val(-3)}, -100},
        };
        for (const Case& c : cases) EXPECT_EQ(Call(self, "script_execute_ext", c.args).Real(), c.expected);
        EXPECT_EQ(Call(self, "script_execute_ext", {Val(getName), ArrayOf(self, {Ref(0, 2)})}).Text(),
                  "obj_b");
        // A built-in's argument errors name it under script_execute, and name script_execute_ext when
        // that hands it the array's values.
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "script_execute", {Val(getName), Val()});
                  }),
                  "object_get_name argument 1 incorrect type (undefined) expecting a object");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "script_execute_ext", {Val(getName), ArrayOf(self, {Val()})});
                  }),
                  "script_execute_ext argument 1 incorrect type (undefined) expecting a object");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "script_execute_ext", {scr, list, Val(3)});
                  }),
                  "array base offset 3 is out of range 0..2");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "script_execute_ext", {scr, Val(5)});
                  }),
                  "script_execute_ext : argument 2 is not an array");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "script_execute_ext", {scr, Val(5), Val(1)});
                  }),
                  "array base offset 1 is out of range 0..0");

        // Strings handed through come back with the references they had.
        const Val text("a text of its own");
        const Val words = ArrayOf(self, {text});
        const int32_t before = text.v.str->refCount;
        int32_t length = -1;
        ASSERT_TRUE(Function_FindIdByName("string_length", &length));
        EXPECT_EQ(Call(self, "script_execute_ext", {Val(length), words}).Real(), 17);
        EXPECT_EQ(Call(self, "script_execute_ext", {scr, words}).Real(), -1);
        EXPECT_EQ(text.v.str->refCount, before);
    });
}

TEST_F(Resources, ScriptsAreTestedAndNamed) {
    InStep([](CInstance* self) {
        for (auto [arg, expected] : {std::pair{Val(), 0.0},
                                     {Val(0), 1.0},
                                     {Val(100000), 1.0},
                                     {Val(1), 0.0},
                                     {Val(-1), 0.0},
                                     {Ref(0, 0), 0.0}})
            EXPECT_EQ(Call(self, "script_exists", {arg}).Real(), expected);
        int32_t getName = -1;
        ASSERT_TRUE(Function_FindIdByName("object_get_name", &getName));
        Val method;
        ASSERT_TRUE(Method_CreateForFunctionId(100000, &method.v));
        for (auto [arg, expected] : {std::pair{Val(-5), "<undefined>"},
                                     {Val(100000), "scr_double"},
                                     {Val(100007), "<undefined>"},
                                     {Val(getName), "object_get_name"},
                                     {Val(99999), "<unknown>"},
                                     {method, "scr_double"}})
            EXPECT_EQ(Call(self, "script_get_name", {arg}).Text(), expected);
    });
}

TEST_F(Resources, TheLanguageTableIsKeptFromTheDataFile) {
    const LanguageTable& table = Language_Table();
    ASSERT_EQ(table.languageCount, 2);
    ASSERT_EQ(table.entryCount, 2);
    EXPECT_EQ(table.current, 0);
    EXPECT_STREQ(table.entryNames[1], "tr_moon");
    EXPECT_STREQ(table.languages[0].firstText, "English");
    EXPECT_STREQ(table.languages[1].secondText, "de");
    EXPECT_STREQ(table.languages[0].entries[1], "Moon");
    EXPECT_STREQ(table.languages[1].entries[0], "Sonne");
    EXPECT_EQ(table.languages[1].entries[1], nullptr) << "no text in that language only";
}

TEST_F(Resources, RoomsAreTestedNamedAddedAndAssigned) {
    InStep([](CInstance* self) {
        for (auto [arg, expected] : {std::pair{Ref(3, 0), 1.0},
                                     {Val(0), 1.0},
                                     {Val(1), 0.0},
                                     {Val(-1), 0.0},
                                     {Val(), 0.0},
                                     {Ref(1, 0), 0.0}})
            EXPECT_EQ(Call(self, "room_exists", {arg}).Real(), expected);
        EXPECT_EQ(Call(self, "room_get_name", {Ref(3, 0)}).Text(), "shared");
        EXPECT_EQ(Call(self, "room_get_name", {Val(9)}).Text(), "<undefined>");
        EXPECT_EQ(ErrorOf([&] { Call(self, "room_get_name", {Ref(0, 1)}); }),
                  "room_get_name argument 1 incorrect type (object) expecting a room");

        const Val added = Call(self, "room_add");
        EXPECT_EQ(added.Kind(), static_cast<uint32_t>(VALUE_REAL));
        EXPECT_EQ(added.Real(), 1);
        EXPECT_EQ(Call(self, "room_exists", {added}).Real(), 1);
        EXPECT_EQ(Call(self, "room_get_name", {added}).Text(), "__newroom1");
        EXPECT_EQ(ErrorOf([&] { Call(self, "room_assign", {added, Ref(3, 0)}); }), "<no error>");
        EXPECT_EQ(Call(self, "room_exists", {added}).Real(), 1);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "room_assign", {added, Val(5)});
                  }),
                  "room_assign argument 2 invalid reference to (room) - requested 5 max is 2");
    });
}

TEST_F(Resources, RoomDefinitionsAreChanged) {
    InStep([](CInstance* self) {
        const Val room = Ref(3, 0);
        Call(self, "room_set_width", {room, Val(300)});
        Call(self, "room_set_height", {room, Val(200)});
        Call(self, "room_set_persistent", {room, Val(1)});
        Call(self, "room_set_background_colour", {room, Val(0x123456), Val(0)});
        Call(self, "room_set_view_enabled", {room, Val(1)});
        Call(self, "room_set_viewport", {room, Val(2), Val(1), Val(10), Val(20), Val(30), Val(40)});
        Call(self, "room_set_camera", {room, Val(2), Val(7)});
        const CRoom* r = Room_Get(0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->width, 300);
        EXPECT_EQ(r->height, 200);
        EXPECT_TRUE(r->persistent);
        EXPECT_EQ(r->colour, 0x123456u);
        EXPECT_FALSE(r->showColour);
        EXPECT_TRUE(r->enableViews);
        EXPECT_EQ(r->views[2].cameraID, 7);
        EXPECT_EQ(r->views[2].xview, 0) << "only the port changes";

        struct Case {
            int view;
            std::vector<double> port;
            double camera;
        } views[] = {{2, {1, 10, 20, 30, 40}, 7}, {8, {0, 0, 0, 0, 0}, -1}, {-1, {0, 0, 0, 0, 0}, -1}};
        for (const Case& c : views) {
            const Val port = Call(self, "room_get_viewport", {room, Val(c.view)});
            ASSERT_EQ(port.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
            ASSERT_EQ(port.v.arr->length, 5);
            for (int i = 0; i < 5; ++i) EXPECT_EQ(port.v.arr->items[i].real, c.port[i]) << c.view << " " << i;
            EXPECT_EQ(Call(self, "room_get_camera", {room, Val(c.view)}).Real(), c.camera) << c.view;
        }
        // Out-of-range views change nothing.
        Call(self, "room_set_camera", {room, Val(8), Val(3)});
        Call(self, "room_set_viewport", {room, Val(-1), Val(1), Val(1), Val(1), Val(1), Val(1)});

        const int32_t records = r->InstanceRecordCount();
        const Val added = Call(self, "room_instance_add", {room, Val(12.7), Val(4.2), Ref(0, 1)});
        EXPECT_EQ(RefType(added), static_cast<uint32_t>(REFTYPE_INSTANCE));
        ASSERT_EQ(r->InstanceRecordCount(), records + 1);
        const RoomInstanceRecord* record = r->InstanceRecord(records);
        EXPECT_EQ(record->x, 12);
        EXPECT_EQ(record->y, 4);
        EXPECT_EQ(record->objectIndex, 1);
        EXPECT_EQ(record->id, static_cast<int32_t>(added.v.bits));
        Call(self, "room_instance_clear", {room});
        EXPECT_EQ(r->InstanceRecordCount(), 0);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "room_set_width", {Val(4), Val(1)});
                  }),
                  "room_set_width argument 1 invalid reference to (room) - requested 4 max is 1");

        // A duplicate copies the changed definition into a new room at the end of the table.
        const Val copy = Call(self, "room_duplicate", {room});
        EXPECT_EQ(copy.Real(), 1);
        EXPECT_EQ(Call(self, "room_get_name", {copy}).Text(), "__newroom1");
        ASSERT_NE(Room_Get(1), nullptr);
        EXPECT_EQ(Room_Get(1)->width, 300);
        EXPECT_EQ(Call(self, "room_get_viewport", {copy, Val(2)}).v.arr->items[3].real, 30);
    });
}

}  // namespace e2e_resources
