// The skeletal-animation kit on a small skeleton of four bones, four slots, three skins and two
// animations: world transforms against numbers worked out by hand, animations at given times with
// mixing, keyed events, skins switching attachments, bounds, and damaged texts refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/skeleton/skeleton.h"

namespace test_skeleton_kit {

namespace {

using namespace skl;

std::string Fixture(const char* name) {
    const char* dir = std::getenv("ZV_FIXTURES");
    std::ifstream in(std::string(dir ? dir : "tests/fixtures") + "/skeleton/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Hero {
    std::unique_ptr<Atlas> atlas;
    std::unique_ptr<SkeletonData> data;
    std::string error;
    explicit Hero(const std::string& json = Fixture("hero.json"),
                  const std::string& atlasText = Fixture("hero.atlas")) {
        atlas = Atlas::Read(atlasText.data(), atlasText.size(), "", nullptr, &error);
        if (atlas) data = ReadSkeletonJson(json.data(), json.size(), *atlas, &error);
    }
};

class YDownGuard {
  public:
    explicit YDownGuard(bool on) { SetYDown(on); }
    ~YDownGuard() { SetYDown(false); }
};

void ExpectBone(const Bone& b, float wx, float wy, float rot, float sx, const char* what) {
    EXPECT_NEAR(b.worldX, wx, 1e-4) << what;
    EXPECT_NEAR(b.worldY, wy, 1e-4) << what;
    EXPECT_NEAR(std::remainder(b.WorldRotationX() - rot, 360.0f), 0, 1e-3) << what;
    EXPECT_NEAR(b.WorldScaleX(), sx, 1e-4) << what;
}

TEST(SkeletonKit, ReadsTheHeroAndPosesItsBones) {
    Hero h;
    ASSERT_TRUE(h.data) << h.error;
    EXPECT_EQ(h.data->bones.size(), 4u);
    EXPECT_EQ(h.data->slots.size(), 4u);
    EXPECT_EQ(h.data->skins.size(), 3u);
    ASSERT_TRUE(h.data->defaultSkin);
    EXPECT_EQ(h.atlas->Pages().size(), 1u);
    EXPECT_FLOAT_EQ(h.data->FindAnimation("walk")->duration, 1.0f);
    EXPECT_FLOAT_EQ(h.data->FindAnimation("idle")->duration, 2.0f);

    // y up, at the origin: the hip points up, the arm is turned back along -x and stretched twice.
    Skeleton s(*h.data);
    s.UpdateWorldTransform();
    ExpectBone(*s.FindBone("hip"), 10, 0, 90, 1, "hip, y up");
    ExpectBone(*s.FindBone("arm"), 10, 20, 180, 2, "arm, y up");
    ExpectBone(*s.FindBone("head"), 10, 30, 90, 1, "head, y up");

    // y down at (100, 50): the same pose upside down on screen, angles still counter-clockwise.
    YDownGuard yd(true);
    s.x = 100;
    s.y = 50;
    s.UpdateWorldTransform();
    ExpectBone(*s.FindBone("hip"), 110, 50, 90, 1, "hip, y down");
    ExpectBone(*s.FindBone("arm"), 110, 30, 180, 2, "arm, y down");
    // Scaled skeleton: positions scale about the skeleton position.
    s.scaleX = 2;
    s.UpdateWorldTransform();
    ExpectBone(*s.FindBone("hip"), 120, 50, 90, 1, "hip, x scale 2");
    float lx, ly;
    s.FindBone("hip")->WorldToLocal(120, 40, &lx, &ly);
    EXPECT_NEAR(lx, 10, 1e-4);
    EXPECT_NEAR(ly, 0, 1e-4);
}

TEST(SkeletonKit, RegionMeshAndBoundsInWorldSpace) {
    Hero h;
    ASSERT_TRUE(h.data) << h.error;
    YDownGuard yd(true);
    Skeleton s(*h.data);
    s.x = 100;
    s.y = 100;
    s.UpdateWorldTransform();
    // The body (8 x 16) stands upright centred 8 above the hip: x 106..114, y 84..100.
    const auto* body = static_cast<RegionAttachment*>(s.FindSlot("body")->attachment);
    ASSERT_TRUE(body);
    float v[8];
    body->ComputeWorldVertices(s.FindSlot("body")->bone, v, 0, 2);
    const float want[8] = {106, 100, 106, 84, 114, 84, 114, 100};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], want[i], 1e-3) << i;
    EXPECT_FLOAT_EQ(body->uvs[0], 0.0f);
    EXPECT_FLOAT_EQ(body->uvs[1], 0.5f);
    SkeletonBounds b;
    b.Update(s, true);
    ASSERT_EQ(b.polygons.size(), 1u);
    EXPECT_FLOAT_EQ(b.minX, 104);
    EXPECT_FLOAT_EQ(b.maxX, 116);
    EXPECT_FLOAT_EQ(b.minY, 68);
    EXPECT_FLOAT_EQ(b.maxY, 100);
    EXPECT_TRUE(b.ContainsPoint(110, 80));
    EXPECT_FALSE(b.ContainsPoint(120, 80));
    EXPECT_TRUE(b.IntersectsSegment(90, 80, 110, 80));
    EXPECT_FALSE(b.IntersectsSegment(106, 80, 110, 80));  // wholly inside crosses no edge

    // The wizard's staff is a mesh on the arm (x 2 along the bone, pointing down the screen's -x).
    ASSERT_TRUE(s.SetSkinByName("wizard"));
    s.SetSlotsToSetupPose();
    const auto* staff = static_cast<MeshAttachment*>(s.FindSlot("weapon")->attachment);
    ASSERT_TRUE(staff);
    ASSERT_EQ(staff->type, AttachmentType::Mesh);
    std::vector<float> mv(size_t(staff->worldVerticesLength));
    staff->ComputeWorldVertices(s, *s.FindSlot("weapon"), 0, staff->worldVerticesLength, mv.data(), 0, 2);
    // Arm at (110, 80), x axis (-2, 0) per unit, y axis (0, 1): vertex (12, -2) lands at (86, 78).
    EXPECT_NEAR(mv[2], 86, 1e-3);
    EXPECT_NEAR(mv[3], 78, 1e-3);
    EXPECT_FLOAT_EQ(staff->uvs[2], 24.0f / 32);
}

TEST(SkeletonKit, SkinsSwitchTheSlotsAttachments) {
    Hero h;
    ASSERT_TRUE(h.data) << h.error;
    Skeleton s(*h.data);
    Slot* weapon = s.FindSlot("weapon");
    EXPECT_EQ(weapon->attachment, nullptr);  // the default skin has no weapon
    ASSERT_TRUE(s.SetSkinByName("knight"));
    s.SetSlotsToSetupPose();
    ASSERT_TRUE(weapon->attachment);
    EXPECT_EQ(static_cast<RegionAttachment*>(weapon->attachment)->path, "sword");
    // Switching skins swaps what the old skin showed.
    ASSERT_TRUE(s.SetSkinByName("wizard"));
    ASSERT_TRUE(weapon->attachment);
    EXPECT_EQ(weapon->attachment->type, AttachmentType::Mesh);
    EXPECT_FALSE(s.SetSkinByName("nobody"));
    // A combined skin holds both skins' entries, the later winning.
    Skin combined("both");
    combined.AddSkin(*h.data->FindSkin("default"));
    combined.AddSkin(*h.data->FindSkin("knight"));
    EXPECT_EQ(combined.Entries().size(), 4u);
    EXPECT_TRUE(combined.GetAttachment(s.FindSlotIndex("weapon"), "weapon"));
}

TEST(SkeletonKit, AnimationsAtGivenTimesAndMixing) {
    Hero h;
    ASSERT_TRUE(h.data) << h.error;
    Skeleton s(*h.data);
    AnimationStateData sd(*h.data);
    ASSERT_TRUE(sd.SetMix("walk", "idle", 0.5f));
    EXPECT_FALSE(sd.SetMix("walk", "run", 0.5f));
    AnimationState st(sd);
    st.SetAnimation(0, h.data->FindAnimation("walk"), true);
    st.Update(0.5f);
    st.Apply(s);
    Bone& hip = *s.FindBone("hip");
    Bone& head = *s.FindBone("head");
    EXPECT_NEAR(hip.rotation, 135, 1e-4);  // setup 90 plus half of 90
    st.Update(0.75f);                      // loops to 0.25
    st.Apply(s);
    EXPECT_NEAR(hip.rotation, 112.5, 1e-4);

    // walk at 0.25 mixes into idle over half a second.
    TrackEntry* idle = st.SetAnimation(0, h.data->FindAnimation("idle"), true);
    ASSERT_TRUE(idle);
    ASSERT_TRUE(idle->mixingFrom);
    EXPECT_FLOAT_EQ(idle->mixDuration, 0.5f);
    st.Update(0.25f);  // walk at 0.5 (hip 135), idle at 0.25 (head x 30.5), half mixed
    st.Apply(s);
    EXPECT_NEAR(head.x, 30.25, 1e-4);
    EXPECT_NEAR(hip.rotation, 112.5, 1e-4);  // 135 half way back to setup 90
    st.Update(0.25f);                        // mix done
    EXPECT_FALSE(st.GetCurrent(0)->mixingFrom);
    st.Apply(s);
    EXPECT_NEAR(hip.rotation, 90, 1e-4);  // only walk keyed the hip: back to setup
    EXPECT_NEAR(head.x, 31, 1e-4);

    // Emptying with a mix holds the track until the mix ends, then clears it.
    st.SetEmptyAnimation(0, 0.5f);
    st.Update(0.25f);
    st.Apply(s);
    EXPECT_NEAR(head.x, 30.75, 1e-4);  // idle at 0.75 (x 31.5), half way back to setup 30
    st.Update(0.5f);
    EXPECT_EQ(st.GetCurrent(0), nullptr);
    // Tracks beyond the limit are refused.
    EXPECT_EQ(st.SetAnimation(kMaxTracks + 1, h.data->FindAnimation("walk"), true), nullptr);
    EXPECT_EQ(st.SetAnimation(-1, h.data->FindAnimation("walk"), true), nullptr);
}

std::vector<std::string> g_events;
void OnEvent(AnimationState*, EventKind kind, TrackEntry* entry, const Event* e) {
    if (kind == EventKind::Event)
        g_events.push_back(e->data->name + "/" + std::to_string(entry->trackIndex) + "/" +
                           std::to_string(e->intValue) + "/" + e->stringValue);
}

TEST(SkeletonKit, KeyedEventsFireOncePerPass) {
    Hero h;
    ASSERT_TRUE(h.data) << h.error;
    Skeleton s(*h.data);
    AnimationStateData sd(*h.data);
    AnimationState st(sd);
    st.listener = OnEvent;
    g_events.clear();
    st.SetAnimation(1, h.data->FindAnimation("walk"), true);
    const float steps[] = {0, 0.4f, 0.1f, 0.3f, 0.6f, 1.0f};  // times 0, 0.4, 0.5, 0.8, 1.4, 2.4
    const size_t want[] = {0, 0, 1, 1, 1, 2};
    for (size_t i = 0; i < 6; ++i) {
        st.Update(steps[i]);
        st.Apply(s);
        EXPECT_EQ(g_events.size(), want[i]) << "step " << i;
    }
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events[0], "step/1/7/left");
    // Time running backwards fires nothing.
    st.GetCurrent(1)->trackTime = 0.2f;
    st.Apply(s);
    EXPECT_EQ(g_events.size(), 2u);
}

struct Damage {
    const char* what;
    std::string json;
    std::string atlas;
    const char* reason;  // part of the error text
};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

TEST(SkeletonKit, DamagedTextsAreRefusedWithAReason) {
    const std::string json = Fixture("hero.json"), atlas = Fixture("hero.atlas");
    const Damage cases[] = {
        {"missing parent", Replace(json, "\"parent\": \"hip\", \"x\": 20", "\"parent\": \"leg\", \"x\": 20"),
         atlas, "parent"},
        {"parent after child", Replace(json, "\"parent\": \"root\"", "\"parent\": \"head\""), atlas,
         "parent"},
        {"slot on missing bone", Replace(json, "\"bone\": \"arm\"", "\"bone\": \"tail\""), atlas, "bone"},
        {"triangle past the vertices", Replace(json, "[0, 1, 2, 2, 3, 0]", "[0, 1, 2, 2, 3, 4]"), atlas,
         "triangle"},
        {"weighted bone out of range",
         Replace(json, "[0, -2, 12, -2, 12, 2, 0, 2]",
                 "[1, 9, 0, -2, 1, 1, 2, 12, -2, 1, 1, 2, 12, 2, 1, 1, 2, 0, 2, 1]"),
         atlas, "missing bone"},
        {"weighted run past the end", Replace(json, "[0, -2, 12, -2, 12, 2, 0, 2]", "[1, 2, 0, -2, 1, 5, 2]"),
         atlas, "influence"},
        {"undefined event", Replace(json, "\"name\": \"step\"}]", "\"name\": \"jump\"}]"), atlas, "event"},
        {"key time past the longest animation",
         Replace(json, "{\"time\": 1, \"angle\": 90}", "{\"time\": 1e30, \"angle\": 90}"), atlas, "longest"},
        {"keys out of order", Replace(json, "{\"time\": 1, \"angle\": 90}", "{\"time\": -1, \"angle\": 90}"),
         atlas, "order"},
        {"region missing from the atlas", json, Replace(atlas, "sword\n", "spear\n"), "region"},
        {"region outside its page", json, Replace(atlas, "xy: 20, 0", "xy: 30, 0"), "outside"},
        {"page without size", json, Replace(atlas, "size: 32,32\n", ""), "size"},
        {"bad bounding box count", Replace(json, "\"vertexCount\": 4", "\"vertexCount\": 5"), atlas,
         "influence"},
        {"timeline keys not a list", Replace(json, "\"rotate\": [", "\"rotate\": 3, \"x\": ["), atlas, "key"},
        {"not an object", "[1, 2]", atlas, "JSON"},
    };
    for (const Damage& c : cases) {
        Hero h(c.json, c.atlas);
        EXPECT_FALSE(h.data) << c.what;
        EXPECT_NE(h.error.find(c.reason), std::string::npos) << c.what << ": " << h.error;
    }
    // Every truncation of the texts is refused (or, for the atlas, read as far as it is whole).
    for (size_t cut = 0; cut + 1 < json.find_last_of('}'); cut += 7) {
        Hero h(json.substr(0, cut), atlas);
        EXPECT_FALSE(h.data) << "JSON cut at " << cut;
    }
    for (size_t cut = 0; cut < atlas.size(); cut += 3) {
        Hero h(json, atlas.substr(0, cut));
        EXPECT_FALSE(h.data && h.atlas->FindRegion("staff") == nullptr) << "atlas cut at " << cut;
    }
}

}  // namespace

}  // namespace test_skeleton_kit
