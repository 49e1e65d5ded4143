// What the game draws over every room's own layout, read with the draw probe at each screen shape:
// the money counter the two shop rooms place, and the frame-rate counter the manager draws when the
// settings ask for it. Each lies inside the screen and over no button, help mark or other text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "runner/core/compiled/script_value.h"
#include "runner/graphics/draw/draw_probe.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tests/game/game_steps.h"

namespace e2e_game_room_overlays {

namespace {

using zv::Value;

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};
double Overlap(const Box& a, const Box& b) {
    const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? std::min(w, h) : 0;
}
std::string Show(const Box& b) {
    char s[96];
    std::snprintf(s, sizeof s, "(%.0f, %.0f)-(%.0f, %.0f)", b.left, b.top, b.right, b.bottom);
    return s;
}

struct Seen {
    std::string text;
    Box box;
};
void Record(const DrawProbeText& seen, void* user) {
    if (!seen.onScreen) return;
    static_cast<std::vector<Seen>*>(user)->push_back(
        Seen{seen.text, Box{seen.left, seen.top, seen.right, seen.bottom}});
}

struct Shape {
    int ratio, height;
};
const Shape kShapes[] = {{0, 1080}, {1, 1200}, {2, 1440}};

class RoomOverlays : public GameTest {
  protected:
    void TearDown() override {
        DrawProbe_Remove();
        h.reset();
    }
    void Begin() {
        // A run under way with 19 gold to spend.
        ASSERT_NO_FATAL_FAILURE(StartCreatedGame());
        Global("Money", 19);
        Global("difficulty", 0);
        Global("tutorialstep", 0);
        Global("Lives", 3);
        Global("controlleractive", false);
        Global("scoreobjectiveid", 0);
        GameSteps_SetGlobalArray("ScoreObjective", {100, 200, 300, 400});
        Global("visibilily_ui", true);
    }
    // The room entered at the shape, its first frames run.
    void Enter(int32_t room, const Shape& shape) {
        Global("ratio", shape.ratio);
        ASSERT_NO_FATAL_FAILURE(GoTo(room, 2));
        Global("controlleractive", false);
        h->RunFrames(30);
        ASSERT_EQ(h->GlobalReal("res_height"), shape.height);
    }
    // One frame's texts, and the boxes of the room's buttons and help marks, in screen pixels.
    void Capture(std::vector<Seen>* texts, std::vector<Seen>* controls) {
        DrawProbe_Install(Record, texts, false);
        h->RunFrames(1);
        DrawProbe_Remove();
        const double top = h->GlobalReal("correctheightUI");
        for (CInstance* instance : h->Instances()) {
            const char* name = Object_GetName(instance->objectIndex);
            const std::string object = name ? name : "?";
            const bool control = GameSteps_Descends(instance, game::ButtonTemplate) ||
                                 GameSteps_Descends(instance, game::ItemSpot) ||
                                 GameSteps_Descends(instance, game::ObjectSpot) ||
                                 object.find("Question") != std::string::npos;
            if (!control || h->InstanceReal(instance, "visible") == 0 ||
                h->InstanceReal(instance, "image_alpha") <= 0)
                continue;
            Box b{h->InstanceReal(instance, "bbox_left"), h->InstanceReal(instance, "bbox_top") - top,
                  h->InstanceReal(instance, "bbox_right"), h->InstanceReal(instance, "bbox_bottom") - top};
            if (b.right - b.left < 1 || b.bottom - b.top < 1) continue;
            controls->push_back(Seen{object, b});
        }
    }
    // The one text drawn that begins with prefix; fails the test when there is none or more.
    static const Seen* Only(const std::vector<Seen>& texts, const std::string& prefix) {
        const Seen* found = nullptr;
        int n = 0;
        for (const Seen& t : texts)
            if (t.text.rfind(prefix, 0) == 0) {
                found = &t;
                ++n;
            }
        std::string all;
        for (const Seen& t : texts) all += "  [" + t.text + "] " + Show(t.box) + "\n";
        EXPECT_EQ(n, 1) << "texts beginning \"" << prefix << "\" among\n" << all;
        return n == 1 ? found : nullptr;
    }
    // The text lies inside the screen, clear of every control and of every other text.
    static void ExpectClear(const Seen& mine, const std::vector<Seen>& texts,
                            const std::vector<Seen>& controls, int height) {
        EXPECT_GE(mine.box.left, 0) << Show(mine.box);
        EXPECT_GE(mine.box.top, 0) << Show(mine.box);
        EXPECT_LE(mine.box.right, 1920) << Show(mine.box);
        EXPECT_LE(mine.box.bottom, height) << Show(mine.box);
        for (const Seen& c : controls)
            EXPECT_LE(Overlap(mine.box, c.box), 0)
                << c.text << " " << Show(c.box) << " under " << Show(mine.box);
        for (const Seen& t : texts)
            if (&t != &mine && t.box.right - t.box.left >= 1) {
                EXPECT_LE(Overlap(mine.box, t.box), 0)
                    << "\"" << t.text << "\" " << Show(t.box) << " under " << Show(mine.box);
            }
    }
};

// Both shops show the run's money, gold with its coin, where it lies over nothing else.
TEST_F(RoomOverlays, BothShopsShowTheMoneyClearOfTheirControls) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    for (const Shape& shape : kShapes)
        for (const int32_t room : {game::Shop, game::PassiveShop}) {
            SCOPED_TRACE("room " + std::to_string(room) + " at 1920 x " + std::to_string(shape.height));
            ASSERT_NO_FATAL_FAILURE(Enter(room, shape));
            std::vector<Seen> texts, controls;
            Capture(&texts, &controls);
            const Seen* money = Only(texts, "[MidFont][c_gold]19 [c_white][coinsprite]");
            ASSERT_NE(money, nullptr);
            ExpectClear(*money, texts, controls, shape.height);
        }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The frame rate stands at (32, 32), the screen's top-left corner, in every room at every shape.
TEST_F(RoomOverlays, TheFrameRateStandsInTheTopLeftCorner) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    Global("fpsshown", true);
    const int32_t rooms[] = {game::Home,      game::Settings, game::Unlocks,  game::Inventory,
                             game::Arena,     game::RoundEnd, game::Shop,     game::PassiveShop,
                             game::ArenaView, game::Pause,    game::DeckEdit, game::Credits};
    for (const Shape& shape : kShapes)
        for (const int32_t room : rooms) {
            SCOPED_TRACE("room " + std::to_string(room) + " at 1920 x " + std::to_string(shape.height));
            ASSERT_NO_FATAL_FAILURE(Enter(room, shape));
            std::vector<Seen> texts, controls;
            Capture(&texts, &controls);
            const Seen* rate = Only(texts, "FPS = ");
            ASSERT_NE(rate, nullptr);
            // Drawn at (32, 32) in the alignment the drawing before it left: that point is on its box.
            EXPECT_LE(rate->box.left, 33) << Show(rate->box);
            EXPECT_GE(rate->box.right, 31) << Show(rate->box);
            EXPECT_LE(rate->box.top, 33) << Show(rate->box);
            EXPECT_GE(rate->box.bottom, 31) << Show(rate->box);
        }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

}  // namespace

}  // namespace e2e_game_room_overlays
