// Skeleton sprites in the running runner, on a data file made by zvpack: instances showing the hero
// skeleton draw it (skins and attachments switched from their scripts, a skeleton drawn with
// draw_skeleton), a walking instance's animation event arrives as Other 59 with event_data, and the
// bounding polygon places the instance's box and answers the collision built-ins.
#include <gtest/gtest.h>

#include <cmath>

#include "game/support/script_toolkit.h"
#include "runner/core/value/convert.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/skeleton/hero_sprite.h"

namespace e2e_skeleton {

namespace {

using namespace zv;

CompiledNameEntry v_weapon{"weapon_name", -1};
CompiledNameEntry v_head{"head_name", -1};
CompiledNameEntry v_skin{"skin_name", -1};
CompiledNameEntry v_slot_colour{"slot_colour", -1};
CompiledNameEntry v_bounds{"bounds", -1};
CompiledNameEntry v_box_name{"box_name", -1};
CompiledNameEntry v_box_points{"box_points", -1};
CompiledNameEntry v_missing_box{"missing_box", -1};
CompiledNameEntry v_mm_left{"mm_left", -1};
CompiledNameEntry v_mm_top{"mm_top", -1};
CompiledNameEntry v_mm_right{"mm_right", -1};
CompiledNameEntry v_mm_bottom{"mm_bottom", -1};
CompiledNameEntry v_hit_point{"hit_point", -1};
CompiledNameEntry v_hit_inside{"hit_inside", -1};
CompiledNameEntry v_hit_line{"hit_line", -1};
CompiledNameEntry v_events{"events", -1};
CompiledNameEntry v_ev_name{"ev_name", -1};
CompiledNameEntry v_ev_int{"ev_int", -1};
CompiledNameEntry v_ev_string{"ev_string", -1};
CompiledNameEntry v_ev_track{"ev_track", -1};
CompiledNameEntry v_data_after{"data_after", -1};
CompiledNameEntry v_anim{"anim_name", -1};
CompiledNameEntry v_event_frame{"event_frame", -1};
CompiledNameEntry v_list_size{"list_size", -1};
CompiledNameEntry v_list_answer{"list_answer", -1};
ScriptBuiltin f_skin_set("skeleton_skin_set");
ScriptBuiltin f_skin_get("skeleton_skin_get");
ScriptBuiltin f_skin_create("skeleton_skin_create");
ScriptBuiltin f_array_create("array_create");
CompiledNameEntry v_set_result{"set_result", -1};
ScriptBuiltin f_attachment_set("skeleton_attachment_set");
ScriptBuiltin f_attachment_get("skeleton_attachment_get");
ScriptBuiltin f_slot_colour_set("skeleton_slot_colour_set");
ScriptBuiltin f_slot_colour_get("skeleton_slot_colour_get");
ScriptBuiltin f_num_bounds("skeleton_get_num_bounds");
ScriptBuiltin f_minmax("skeleton_get_minmax");
ScriptBuiltin f_get_bounds("skeleton_get_bounds");
ScriptBuiltin f_collision_point("collision_point");
ScriptBuiltin f_collision_rectangle("collision_rectangle");
ScriptBuiltin f_collision_line("collision_line");
ScriptBuiltin f_animation_set("skeleton_animation_set");
ScriptBuiltin f_animation_get("skeleton_animation_get");
ScriptBuiltin f_event_frames("skeleton_animation_get_event_frames");
ScriptBuiltin f_find_value("ds_map_find_value");
ScriptBuiltin f_draw_self("draw_self");
ScriptBuiltin f_draw_skeleton("draw_skeleton");
ScriptBuiltin f_ds_list_create("ds_list_create");
ScriptBuiltin f_ds_list_size("ds_list_size");
ScriptBuiltin f_animation_list("skeleton_animation_list");
BuiltinVarName b_event_data{"event_data"};

Value EventData() {
    return VarRef<BuiltinVarAccess>(BuiltinVarAccess{CurrentSelf(), &b_event_data}).Get();
}

constexpr int32_t kObjKnight = 0;

// Knight Create: skeleton_skin_set("knight");
void KnightCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_knight_Create_0", inSelf, inOther);
    Line(1);
    Call(f_skin_set, "knight");
    self[v_weapon] = Call(f_attachment_get, "weapon");
}

// Knight Step: the bounding polygon through the bounds built-ins and the collision built-ins.
void KnightStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_knight_Step_0", inSelf, inOther);
    Line(1);
    self[v_bounds] = Call(f_num_bounds);
    Value mm = Call(f_minmax);
    self[v_mm_left] = mm[0];
    self[v_mm_top] = mm[1];
    self[v_mm_right] = mm[2];
    self[v_mm_bottom] = mm[3];
    Line(2);
    Value box = Call(f_get_bounds, 0);
    self[v_box_points] = box[0];
    self[v_box_name] = box[1];
    self[v_missing_box] = Call(f_get_bounds, 99)[0];
    Line(3);
    self[v_hit_point] = Call(f_collision_point, 50, 80, kObjKnight, true, false).Real();
    // Wholly inside the polygon: no edge is crossed.
    self[v_hit_inside] = Call(f_collision_rectangle, 48, 80, 52, 84, kObjKnight, true, false).Real();
    self[v_hit_line] = Call(f_collision_line, 30, 80, 70, 80, kObjKnight, true, false).Real();
}

// Wizard Create: the wizard's skin, no head, the body tinted.
void WizardCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_wizard_Create_0", inSelf, inOther);
    Line(1);
    Call(f_skin_set, "wizard");
    Call(f_attachment_set, "head", -1);
    Line(2);
    self[v_weapon] = Call(f_attachment_get, "weapon");
    self[v_head] = Call(f_attachment_get, "head");
    self[v_skin] = Call(f_skin_get);
    Line(3);
    Call(f_slot_colour_set, "body", 0x00FFFF, 0.5);
    self[v_slot_colour] = Call(f_slot_colour_get, "body");
    Line(4);
    Value list = Call(f_ds_list_create);
    self[v_list_answer] = Call(f_animation_list, 0, list);
    self[v_list_size] = Call(f_ds_list_size, list);
}

// Painter Draw (an object without a sprite, so the drawing poses a skeleton of its own):
//   draw_skeleton(spr_hero, "walk", "knight", 0, 10, 44, 1, 1, 0, c_white, 1);
void PainterDraw(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_painter_Draw_0", inSelf, inOther);
    Line(1);
    Call(f_draw_skeleton, 0, "walk", "knight", 0, 10, 44, 1, 1, 0, 0xFFFFFF, 1);
}

// Walker Create: skeleton_animation_set("nope") (no such animation: nothing is said);
// skeleton_animation_set("walk"); events = 0;
void WalkerCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_walker_Create_0", inSelf, inOther);
    Line(1);
    Call(f_animation_set, "nope");
    Call(f_animation_set, "walk");
    self[v_events] = 0;
    self[v_anim] = Call(f_animation_get);
    self[v_event_frame] = Call(f_event_frames, "walk", "step")[0];
    Line(2);
    // skin = skeleton_skin_create("mixed", ["knight", "nope"]); set_result = skeleton_skin_set(skin);
    Value names = Call(f_array_create, 2, "knight");
    names[1] = "nope";
    Value skin = Call(f_skin_create, "mixed", names);
    self[v_set_result] = Call(f_skin_set, skin);
    self[v_skin] = Call(f_skin_get);
    self[v_weapon] = Call(f_attachment_get, "weapon");
}

// Walker Draw Begin (the ghost's Step): data_after = event_data (no event runs now); a collision
// test at its own hitbox, collision_point(x + 10, y - 20, object_index, true, false).
void WalkerStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_walker_Step_0", inSelf, inOther);
    Line(1);
    self[v_data_after] = EventData().Real();
    // A collision test poses the walker before its draw does: a wrap of its image index must still
    // step the animation once.
    Call(f_collision_point, self.x() + 10, self.y() - 20, self.object_index(), true, false);
}

// Walker Other 59: events += 1; the event's values from event_data.
void WalkerEvent(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_walker_Other_59", inSelf, inOther);
    Line(1);
    self[v_events] += 1;
    const Value data = EventData();
    self[v_ev_name] = Call(f_find_value, data, "name");
    self[v_ev_int] = Call(f_find_value, data, "integer");
    self[v_ev_string] = Call(f_find_value, data, "string");
    self[v_ev_track] = Call(f_find_value, data, "track");
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_knight_Create_0", AsCompiled(&KnightCreate)},
    {"zvl_Object_obj_knight_Step_0", AsCompiled(&KnightStep)},
    {"zvl_Object_obj_wizard_Create_0", AsCompiled(&WizardCreate)},
    {"zvl_Object_obj_painter_Draw_0", AsCompiled(&PainterDraw)},
    {"zvl_Object_obj_walker_Create_0", AsCompiled(&WalkerCreate)},
    {"zvl_Object_obj_walker_Step_0", AsCompiled(&WalkerStep)},
    {"zvl_Object_obj_walker_Other_59", AsCompiled(&WalkerEvent)},
};
CompiledNameEntry* const kFunctionNames[] = {
    &f_skin_set.entry,        &f_skin_get.entry,        &f_attachment_set.entry,      &f_attachment_get.entry,
    &f_slot_colour_set.entry, &f_slot_colour_get.entry, &f_num_bounds.entry,          &f_minmax.entry,
    &f_get_bounds.entry,      &f_collision_point.entry, &f_collision_rectangle.entry, &f_collision_line.entry,
    &f_animation_set.entry,   &f_animation_get.entry,   &f_event_frames.entry,        &f_find_value.entry,
    &f_draw_self.entry,       &f_draw_skeleton.entry,   &f_ds_list_create.entry,      &f_ds_list_size.entry,
    &f_animation_list.entry,  &f_skin_create.entry,     &f_array_create.entry,        nullptr};
CompiledNameEntry* const kVariableNames[] = {
    &v_weapon,      &v_head,        &v_skin,      &v_slot_colour, &v_bounds,      &v_box_name,  &v_box_points,
    &v_missing_box, &v_mm_left,     &v_mm_top,    &v_mm_right,    &v_mm_bottom,   &v_hit_point, &v_hit_inside,
    &v_hit_line,    &v_events,      &v_ev_name,   &v_ev_int,      &v_ev_string,   &v_ev_track,  &v_data_after,
    &v_anim,        &v_event_frame, &v_list_size, &v_set_result,  &v_list_answer, nullptr};
const CompiledFunctionTable kTable{kDefs, 7, kFunctionNames, kVariableNames, 23, 26};

ObjectInfo HeroObject(const char* name, std::vector<std::vector<ObjectEventInfo>> events) {
    ObjectInfo o;
    o.name = name;
    o.sprite = std::string(name) == "obj_painter" ? -1 : 0;
    o.events = std::move(events);
    return o;
}

// Three instances of the hero sprite in a 160 x 120 black room: the knight at (40, 100), the
// wizard at (100, 100), both still, and the walker at (140, 100) playing "walk"; and the painter.
std::vector<uint8_t> SkeletonGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e skeletons";
    g.roomOrder = {0};
    g.gameSpeed = 30;     // the walk's 30 frames a second: a frame a step
    g.windowWidth = 160;  // the room's size: the application surface shown pixel for pixel
    g.windowHeight = 120;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kTable);
    WriteHeroSprites(w);
    std::vector<std::vector<ObjectEventInfo>> knight(9), wizard(9), walker(9);
    knight[0] = {{0, 0}};
    knight[3] = {{0, 1}};
    wizard[0] = {{0, 2}};
    // The ghost walks unseen: only its collision tests pose it.
    std::vector<std::vector<ObjectEventInfo>> ghost(9), painter(9);
    ghost[0] = {{0, 4}};
    ghost[3] = {{0, 5}};
    ghost[7] = {{59, 6}};
    painter[8] = {{0, 3}};
    walker[0] = {{0, 4}};
    walker[8] = {{72, 5}};
    walker[7] = {{59, 6}};
    ObjectInfo ghostObject = HeroObject("obj_ghost", ghost);
    ghostObject.visible = false;
    Zvpack_WriteOBJT(w, 17,
                     {HeroObject("obj_knight", knight), HeroObject("obj_wizard", wizard),
                      HeroObject("obj_walker", walker), HeroObject("obj_painter", painter), ghostObject});
    RoomInfo room;
    room.name = "rm_skeletons";
    room.width = 160;
    room.height = 120;
    room.colour = 0;
    RoomInstanceInfo a{40, 100, 0, 100001}, b{100, 100, 1, 100002}, c{140, 100, 2, 100003},
        d{0, 0, 3, 100004}, e{70, 40, 4, 100005};
    a.imageSpeed = b.imageSpeed = 0;
    room.instances = {a, b, c, d, e};
    room.layers = {ProbeGame_InstanceLayer({100001, 100002, 100003, 100004, 100005})};
    Zvpack_WriteROOM(w, {room});
    return w.Build();
}

// The knight, x 38..57 and y 60..99: G head (green through the orange slot), B sword, R body.
const char* const kKnightReference[] = {
    "....................", "....................", "........GGGGGGGG....", "........GGGGGGGG....",
    "........GGGGGGGG....", "........GGGGGGGG....", "........GGGGGGGG....", "........GGGGGGGG....",
    "........GGGGGGGG....", "........GGGGGGGG....", "....................", "....................",
    "....BBBBBBBB........", "....BBBBBBBB........", "....BBBBBBBB........", "....BBBBBBBB........",
    "....BBBBBBBB........", "....BBBBBBBB........", "....BBBBBBBB........", "....BBBBBBBB........",
    "....BBBBBBBB........", "....BBBBBBBB........", "....BBBBBBBB........", "....BBBBBBBB........",
    "....BBBBBBBBRRRR....", "....BBBBBBBBRRRR....", "....BBBBBBBBRRRR....", "....BBBBBBBBRRRR....",
    "........RRRRRRRR....", "........RRRRRRRR....", "........RRRRRRRR....", "........RRRRRRRR....",
    "........RRRRRRRR....", "........RRRRRRRR....", "........RRRRRRRR....", "........RRRRRRRR....",
    "........RRRRRRRR....", "........RRRRRRRR....", "........RRRRRRRR....", "........RRRRRRRR....",
};

char Classify(uint32_t c) {
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    if (r > 200 && g < 40 && b < 40) return 'R';
    if (g > 100 && g < 160 && r < 40 && b < 40) return 'G';
    if (b > 200 && r < 40 && g < 40) return 'B';
    if (r > 200 && g > 200 && b < 40) return 'Y';
    if (r > 100 && r < 160 && g < 40 && b < 40) return 'r';
    if (r < 20 && g < 20 && b < 20) return '.';
    return '?';
}

TEST(SkeletonE2E, SkeletonSpritesDrawAnimateAndCollide) {
    E2EOptions o;
    o.dataFile = SkeletonGame();
    o.functions = &kTable;
    o.realGpu = true;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(40), 40);
    EXPECT_FALSE(h.ConsoleHas("Spine Error Detected"));

    // The knight against its reference, a few edge pixels of slack.
    int mismatches = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x) {
            uint32_t px = 0;
            ASSERT_TRUE(h.Pixel(38 + x, 60 + y, &px));
            if (Classify(px) != kKnightReference[y][x]) ++mismatches;
        }
    EXPECT_LE(mismatches, 6);
    struct Probe {
        int x, y;
        char want;
        const char* what;
    };
    const Probe probes[] = {
        {98, 80, 'Y', "the wizard's staff (a mesh)"},
        {110, 66, '.', "the wizard's cleared head"},
        {110, 95, 'r', "the wizard's body through its yellow slot at half alpha"},
        {14, 20, 'B', "draw_skeleton's knight sword"},
        {22, 40, 'R', "draw_skeleton's body"},
    };
    for (const Probe& p : probes) {
        uint32_t px = 0;
        ASSERT_TRUE(h.Pixel(p.x, p.y, &px));
        EXPECT_EQ(Classify(px), p.want) << p.what << " at " << p.x << "," << p.y << ": 0x" << std::hex << px;
    }

    CInstance* knight = h.FirstInstance("obj_knight");
    CInstance* wizard = h.FirstInstance("obj_wizard");
    CInstance* walker = h.FirstInstance("obj_walker");
    ASSERT_TRUE(knight && wizard && walker);
    EXPECT_EQ(h.InstanceString(knight, "weapon_name"), "weapon");
    EXPECT_EQ(h.InstanceString(wizard, "weapon_name"), "weapon");
    EXPECT_EQ(h.InstanceString(wizard, "head_name"), "");
    EXPECT_EQ(h.InstanceString(wizard, "skin_name"), "wizard");
    EXPECT_EQ(h.InstanceReal(wizard, "slot_colour"), 4278255615.0);  // 0xFF00FFFF
    EXPECT_EQ(h.InstanceReal(wizard, "list_size"), 2);
    // A name list answers -1; only the names reach the list.
    EXPECT_EQ(h.InstanceReal(wizard, "list_answer"), -1);

    // The hitbox polygon: x 44..56, y 68..100, as the box and through the bounds built-ins.
    EXPECT_EQ(h.InstanceReal(knight, "bounds"), 1);
    EXPECT_EQ(h.InstanceReal(knight, "mm_left"), 44);
    EXPECT_EQ(h.InstanceReal(knight, "mm_top"), 68);
    EXPECT_EQ(h.InstanceReal(knight, "mm_right"), 56);
    EXPECT_EQ(h.InstanceReal(knight, "mm_bottom"), 100);
    EXPECT_EQ(h.InstanceString(knight, "box_name"), "hitbox");
    EXPECT_EQ(h.InstanceReal(knight, "box_points"), 4);
    EXPECT_EQ(h.InstanceReal(knight, "missing_box"), 0);
    EXPECT_EQ(h.InstanceReal(knight, "bbox_left"), 44);
    EXPECT_EQ(h.InstanceReal(knight, "bbox_bottom"), 100);
    EXPECT_EQ(h.InstanceReal(knight, "hit_point"), knight->id);
    EXPECT_EQ(h.InstanceReal(knight, "hit_inside"), -4);  // noone
    EXPECT_EQ(h.InstanceReal(knight, "hit_line"), knight->id);

    // The walker's "step" at half a second of a 30-frame walk (the sprite's 30 frames a second): its
    // image index advances a frame a step, so after 40 steps (one loop and 10 frames) the event fell
    // once, after 100 (three loops and 10 frames) three times: each wrap steps the animation once.
    EXPECT_EQ(h.InstanceString(walker, "anim_name"), "walk");
    EXPECT_FALSE(h.ConsoleHas("Could not find animation \"nope\""));
    // A skin made by the script joins the named skins; a missing one is skipped with a line.
    EXPECT_EQ(h.InstanceReal(walker, "set_result"), -1);
    EXPECT_EQ(h.InstanceString(walker, "skin_name"), "mixed");
    EXPECT_EQ(h.InstanceString(walker, "weapon_name"), "weapon");
    EXPECT_TRUE(h.ConsoleHas("Skin nope not found in skeleton"));
    EXPECT_EQ(h.InstanceReal(walker, "events"), 1);
    EXPECT_EQ(h.InstanceString(walker, "ev_name"), "step");
    EXPECT_EQ(h.InstanceReal(walker, "ev_int"), 7);
    EXPECT_EQ(h.InstanceString(walker, "ev_string"), "left");
    EXPECT_EQ(h.InstanceReal(walker, "ev_track"), 0);
    EXPECT_EQ(h.InstanceReal(walker, "data_after"), -1);
    EXPECT_GT(h.InstanceReal(walker, "event_frame"), 0);
    EXPECT_EQ(h.InstanceReal(walker, "image_number"), 30);
    ASSERT_EQ(h.RunFrames(60), 60);
    EXPECT_EQ(h.InstanceReal(walker, "events"), 3);
    // Unseen, the ghost's wraps are taken by its collision tests: the same three events.
    CInstance* ghost = h.FirstInstance("obj_ghost");
    ASSERT_TRUE(ghost);
    EXPECT_EQ(h.InstanceReal(ghost, "events"), 3);

    // Slot maps of self's skeleton: -1 for a struct as self, where the other self built-ins raise.
    KKObjectBase plain;
    CInstance* structSelf = Object_AsSelf(&plain);
    const Val list = Call(knight, "ds_list_create");
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Call(structSelf, "skeleton_slot_data_instance", {list}).Real(), -1); }),
              "<no error>");
    EXPECT_EQ(ErrorOf([&] { Call(structSelf, "skeleton_animation_get"); }),
              "skeleton_animation_get() must be called in an instance context");
    EXPECT_EQ(Call(knight, "skeleton_slot_data_instance", {list}).Real(), 1);
    EXPECT_GT(Call(knight, "ds_list_size", {list}).Real(), 0);
}

// A layer element showing a skeleton sprite wraps its image index by the frames of the sprite's
// default animation: "walk", one second at the game's 30 frames a second.
TEST(SkeletonE2E, LayerElementsWrapBySkeletonAnimationFrames) {
    E2EOptions o;
    o.dataFile = SkeletonGame();
    o.functions = &kTable;
    E2EHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    RValue element{};
    ASSERT_TRUE(h.RunScript("layer_background_create", nullptr, {MakeReal(1), MakeReal(0)}, &element));
    const double id = RValue_ToReal(&element);
    ASSERT_GE(id, 0);
    RValue index{};
    ASSERT_TRUE(h.RunScript("layer_background_index", nullptr, {MakeReal(id), MakeReal(31)}));
    ASSERT_TRUE(h.RunScript("layer_background_get_index", nullptr, {MakeReal(id)}, &index));
    EXPECT_EQ(RValue_ToReal(&index), 1);
    ASSERT_TRUE(h.RunScript("layer_background_index", nullptr, {MakeReal(id), MakeReal(-2)}));
    ASSERT_TRUE(h.RunScript("layer_background_get_index", nullptr, {MakeReal(id)}, &index));
    EXPECT_EQ(RValue_ToReal(&index), 28);
}

}  // namespace

}  // namespace e2e_skeleton
