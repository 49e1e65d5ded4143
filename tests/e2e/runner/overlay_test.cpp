// The in-game debug overlay run by the whole runner: a script builds a view with sections and
// controls bound to references, the scripted mouse moves a slider and the script reads the value
// back, a button's function runs a frame later, the console runs typed commands, and the FPS window
// opens collapsed with the real frame rate kept every frame.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "game/support/script_toolkit.h"
#include "platform/gpu/recording.h"
#include "platform/window/codes.h"
#include "runner/core/exception/exception.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/debug/overlay/debug_view.h"
#include "runner/debug/overlay/log_window.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/overlay/refs.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/sprites/sprite.h"
#include "tests/e2e/builtin_order.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/library/general/general.h"
#include "runner/objects/instance/instance.h"
#include "tests/core/exception/exception_message.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/overlay_game.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_overlay {

namespace {

using namespace zv;

CompiledNameEntry v_speed{"speed", -1};
CompiledNameEntry v_flag{"flag", -1};
CompiledNameEntry v_choice{"choice", -1};
CompiledNameEntry v_view{"view", -1};
CompiledNameEntry v_exists{"exists", -1};
CompiledNameEntry v_bumps{"bumps", -1};
CompiledNameEntry v_mode{"mode", -1};
CompiledNameEntry v_hp{"hp", -1};
CompiledNameEntry v_list{"list", -1};
CompiledNameEntry v_i{"i", -1};
CompiledNameEntry v_refs{"refs", -1};
CompiledNameEntry v_refused{"refused", -1};
CompiledNameEntry v_spr{"spr", -1};
CompiledNameEntry v_fr{"fr", -1};
CompiledNameEntry v_fn{"fn", -1};
CompiledNameEntry v_count{"count", -1};
ScriptBuiltin f_dbg_sprite("dbg_sprite");
ScriptBuiltin f_dbg_sprite_button("dbg_sprite_button");
ScriptBuiltin f_ref_create("ref_create");
ScriptBuiltin f_dbg_view("dbg_view");
ScriptBuiltin f_dbg_view_exists("dbg_view_exists");
ScriptBuiltin f_dbg_section("dbg_section");
ScriptBuiltin f_dbg_slider("dbg_slider");
ScriptBuiltin f_dbg_checkbox("dbg_checkbox");
ScriptBuiltin f_dbg_drop_down("dbg_drop_down");
ScriptBuiltin f_dbg_watch("dbg_watch");
ScriptBuiltin f_dbg_button("dbg_button");
ScriptBuiltin f_show_debug_log("show_debug_log");
ScriptBuiltin f_show_debug_overlay("show_debug_overlay");
ScriptBuiltin f_dbg_text_input("dbg_text_input");

// Step: on the first frame, by mode
//   0: speed = 2.5; flag = false; choice = 5; bumps = 0;
//      view = dbg_view("Tuning", true, 10, 40, 420, 300); dbg_section("Values");
//      dbg_slider(ref_create(self, "speed"), 0, 10); dbg_checkbox(ref_create(self, "flag"), "Flag");
//      dbg_drop_down(ref_create(self, "choice"), "Low,Mid:5,High"); dbg_watch(ref_create(self, "speed"));
//      dbg_button("Bump", scr_bump); spr = spr_box; fr = 7;
//      dbg_sprite(ref_create(self, "spr"), ref_create(self, "fr"), "Sprite", 32); exists =
//      dbg_view_exists(view);
//   1: show_debug_log(true);   2: show_debug_overlay(true);   4: show_debug_overlay(true), then as 0;
//   3: hp = 10; list = [1, 2, 3]; i = 1; var l = ref_create(self, "list");
//      refs = [ref_create(self, "hp"), ref_create(self, "hp", 3), l, ref_create(l, 2),
//              ref_create(l, ref_create(self, "i")), ref_create(self, "list", ref_create(self, "i"))];
//      and on the next frame refused = 100 × r(ref_create(<a dbgref handle nothing made>, "x")) +
//      10 × r(ref_create(100999, "hp")) + r(ref_create(100999, "hp", 3)), where r is 1 when the call
//      raises its error (the reference error, then "Unable to create a ref": no instance 100999)
//   5: spr = spr_box; fr = 7; fn = 99999; dbg_view("Sprites", true, 10, 40, 300, 200);
//      dbg_section("Buttons"); dbg_sprite_button("Press", scr_bump, <spr>, <fr>, 32, 32);
//      dbg_sprite_button("Dead", ref_create(self, "fn"), <spr>, <fr>, 32, 32)
//   6: count = 7; dbg_view("Inputs", true, 10, 40, 420, 300); dbg_section("Numbers");
//      dbg_text_input(ref_create(self, "count"), "Count", "i")
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (self[v_mode] == 3 && !self[v_refs].Get().IsUndefined()) {
        if (!self[v_refused].Get().IsUndefined()) return;
        // 1 when the call raises an error holding `expected`, 2 for another error, 0 for none.
        auto refused = [](const std::function<void()>& call, const char* expected) {
            ScriptTry guard;
            try {
                call();
                return 0;
            } catch (const KKZVLException& e) {
                LocalValue caught;
                guard.Catch(e, &caught);
                const char* text = ExceptionMessage(caught.get());
                return text && std::strstr(text, expected) ? 1 : 2;
            }
        };
        RValue forged;
        DebugView_MakeRefValue(&forged, 999999);
        const Value handle = Value::Adopt(forged);
        self[v_refused] =
            refused([&] { Call(f_ref_create, handle, "x"); }, "invalid reference to (dbgref) - requested 999999") *
                100 +
            refused([] { Call(f_ref_create, 100999, "hp"); }, "Unable to create a ref") * 10 +
            refused([] { Call(f_ref_create, 100999, "hp", 3); }, "Unable to create a ref");
        return;
    }
    if (!self[v_bumps].Get().IsUndefined()) return;
    self[v_bumps] = 0;
    Line(2);
    if (self[v_mode] == 1) {
        Call(f_show_debug_log, true);
        return;
    }
    if (self[v_mode] == 2) {
        Call(f_show_debug_overlay, true);
        return;
    }
    if (self[v_mode] == 3) {
        self[v_hp] = 10;
        self[v_list] = Value::Array({1, 2, 3});
        self[v_i] = 1;
        const Value list = Call(f_ref_create, -1, "list");
        self[v_refs] = Value::Array({Call(f_ref_create, -1, "hp"), Call(f_ref_create, -1, "hp", 3), list,
                                     Call(f_ref_create, list, 2),
                                     Call(f_ref_create, list, Call(f_ref_create, -1, "i")),
                                     Call(f_ref_create, -1, "list", Call(f_ref_create, -1, "i"))});
        return;
    }
    if (self[v_mode] == 5) {
        self[v_spr] = 0;
        self[v_fr] = 7;
        self[v_fn] = 99999;  // names no function
        Call(f_dbg_view, "Sprites", true, 10, 40, 300, 200);
        Call(f_dbg_section, "Buttons");
        const Value spr = Call(f_ref_create, -1, "spr"), fr = Call(f_ref_create, -1, "fr");
        Call(f_dbg_sprite_button, "Press", 100000, spr, fr, 32, 32);  // the script scr_bump
        Call(f_dbg_sprite_button, "Dead", Call(f_ref_create, -1, "fn"), spr, fr, 32, 32);
        return;
    }
    if (self[v_mode] == 6) {
        self[v_count] = 7;
        Call(f_dbg_view, "Inputs", true, 10, 40, 420, 300);
        Call(f_dbg_section, "Numbers");
        Call(f_dbg_text_input, Call(f_ref_create, -1, "count"), "Count", "i");
        return;
    }
    if (self[v_mode] == 4) Call(f_show_debug_overlay, true);
    self[v_speed] = 2.5;
    self[v_flag] = false;
    self[v_choice] = 5;
    Line(3);
    self[v_view] = Call(f_dbg_view, "Tuning", true, 10, 40, 420, 300);
    Call(f_dbg_section, "Values");
    Call(f_dbg_slider, Call(f_ref_create, -1, "speed"), 0, 10);
    Call(f_dbg_checkbox, Call(f_ref_create, -1, "flag"), "Flag");
    Call(f_dbg_drop_down, Call(f_ref_create, -1, "choice"), "Low,Mid:5,High");
    Call(f_dbg_watch, Call(f_ref_create, -1, "speed"));
    Call(f_dbg_button, "Bump", 100000);  // the script scr_bump
    self[v_spr] = 0;
    self[v_fr] = 7;
    Call(f_dbg_sprite, Call(f_ref_create, -1, "spr"), Call(f_ref_create, -1, "fr"), "Sprite", 32);
    self[v_exists] = Call(f_dbg_view_exists, self[v_view]);
}

// scr_bump: with (obj_probe) bumps += 1;
void ScrBump(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Script_scr_bump", inSelf, inOther);
    Line(1);
    With(0, [&] { self[v_bumps] += 1; });
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
                                     {"zvl_Script_scr_bump", AsCompiled(&ScrBump)}};
CompiledNameEntry* const kFunctionNames[] = {&f_ref_create.entry,
                                             &f_dbg_view.entry,
                                             &f_dbg_view_exists.entry,
                                             &f_dbg_section.entry,
                                             &f_dbg_slider.entry,
                                             &f_dbg_checkbox.entry,
                                             &f_dbg_drop_down.entry,
                                             &f_dbg_watch.entry,
                                             &f_dbg_button.entry,
                                             &f_show_debug_log.entry,
                                             &f_show_debug_overlay.entry,
                                             &f_dbg_sprite.entry,
                                             &f_dbg_sprite_button.entry,
                                             &f_dbg_text_input.entry,
                                             nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_speed, &v_flag,    &v_choice, &v_view, &v_exists,
                                             &v_bumps, &v_mode,    &v_hp,     &v_list, &v_i,
                                             &v_refs,  &v_refused, &v_spr,    &v_fr,   &v_fn, &v_count, nullptr};
const CompiledFunctionTable kTable{kDefs, 2, kFunctionNames, kVariableNames, 14, 16};

// The overlay's clock, moving 2 ms at every read, so that a frame's work takes time and the timing
// bar is the same on every run.
int64_t g_overlayClock = 0;
int64_t OverlayClock() {
    return g_overlayClock += 2000;
}

// Each test starts with the overlay hidden and no views left from another run.
class OverlayE2E : public OverlayGameTest {
  protected:
    void SetUp() override {
        OverlayGameTest::SetUp();
        DebugView_DeleteAll();
    }
    void TearDown() override {
        OverlayGameTest::TearDown();
        DebugView_DeleteAll();
    }
    bool Start(int mode, bool realGpu = false) {
        ProbeGameSetup setup;
        setup.displayName = "e2e overlay";
        setup.scripts = {ScriptInfo{"scr_bump", 1}};
        // One 8 x 8 sprite, spr_box, for the sprite display.
        TexturePageInfo page;
        page.width = page.height = 8;
        const std::vector<uint8_t> red(8 * 8 * 4, 0xFF);
        page.data = Zvpack_EncodeQoif(red.data(), 8, 8, false);
        setup.texturePages = {page};
        setup.moreChunks = [](DataFileWriter& w) {
            const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
            SpriteInfo box;
            box.name = "spr_box";
            box.width = box.height = 8;
            box.bboxRight = box.bboxBottom = 7;
            box.frames = {{"TPAG", at[0]}};
            Zvpack_WriteSPRT(w, {box});
        };
        E2EOptions options = ProbeGameOptions(kTable, setup);
        options.realGpu = realGpu;
        harness = std::make_unique<E2EHarness>(std::move(options));
        if (!harness->Start()) return false;
        probe = harness->FirstInstance("obj_probe");
        if (!probe) return false;
        RValue m;
        ConstructValueReal(&m, mode);
        Self_SetVariable(probe, v_mode, &m);
        return true;
    }
    CInstance* probe = nullptr;

    // Down a line through a view's right-hand column: the section header comes first, then the
    // first control's widget, whose id and height are answered (0 when there is none).
    struct FirstWidget {
        ImGuiID id = 0;
        float y = 0;
    };
    FirstWidget FirstWidgetBelowHeader(ImGuiWindow* window, float x) {
        ImGuiID header = 0;
        for (float y = window->Pos.y + 22; y < window->Pos.y + window->Size.y; y += 3) {
            const ImGuiID id = HoveredAt(x, y);
            if (id == 0) continue;
            if (!header)
                header = id;
            else if (id != header)
                return FirstWidget{id, y};
        }
        return FirstWidget{};
    }
};

TEST_F(OverlayE2E, ScriptBuiltViewSliderFollowsTheMouseAndButtonRunsItsFunction) {
    ASSERT_TRUE(Start(0));
    ASSERT_EQ(harness->RunFrames(3), 3);
    EXPECT_EQ(harness->InstanceReal(probe, "exists"), 1);
    // Creating the view opened the overlay and its window.
    EXPECT_EQ(g_DebugOverlay.openMask & 0x40000100u, 0x40000100u);
    ImGuiWindow* window = ImGui::FindWindowByName("Tuning");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pos.x, 10);
    EXPECT_EQ(window->Pos.y, 40);

    const float x = window->Pos.x + window->Size.x * 0.62f;
    const FirstWidget first = FirstWidgetBelowHeader(window, x);
    const ImGuiID slider = first.id;
    const float sliderY = first.y;
    ASSERT_NE(slider, 0u);
    float right = x, left = x;
    while (HoveredAt(right + 3, sliderY) == slider) right += 3;
    while (HoveredAt(left - 3, sliderY) == slider) left -= 3;

    harness->Click(static_cast<int>(right), static_cast<int>(sliderY));
    harness->RunFrames(3);
    EXPECT_NEAR(harness->InstanceReal(probe, "speed"), 10.0, 0.5);
    harness->Click(static_cast<int>(left), static_cast<int>(sliderY));
    harness->RunFrames(3);
    EXPECT_NEAR(harness->InstanceReal(probe, "speed"), 0.0, 0.5);
    harness->Click(static_cast<int>((left + right) / 2), static_cast<int>(sliderY));
    harness->RunFrames(3);
    const double middle = harness->InstanceReal(probe, "speed");
    EXPECT_GT(middle, 3.0);
    EXPECT_LT(middle, 7.0);

    // Down the left edge below the slider: the labels of two-column rows hover nothing, so the first
    // widget met is the button, which spans the section.
    float buttonY = 0;
    for (float y = sliderY + 3; y < window->Pos.y + window->Size.y && buttonY == 0; y += 3)
        if (HoveredAt(window->Pos.x + 30, y) != 0) buttonY = y;
    ASSERT_GT(buttonY, 0);
    harness->Click(static_cast<int>(window->Pos.x + 30), static_cast<int>(buttonY));
    harness->RunFrames(4);
    EXPECT_EQ(harness->InstanceReal(probe, "bumps"), 1);
    // The sprite display drew frame 7 of the one-frame sprite, that is its only frame, from its page.
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->frameCount, 1);
    ASSERT_NE(sprite->frames, nullptr);
    TexturePage* page = GR_Texture_GetForDraw(sprite->frames[0]->page, false, false, false, true);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->texture, nullptr);
    ASSERT_NE(page->texture->objects, nullptr);
    EXPECT_TRUE(NextFrameDrawsFrom(page->texture->objects->srv));
}

// An integer text input reads what is typed as the runtime reads a number: "0x1F" writes 31 (the
// half-typed "0x" writes nothing), and "2_500" its digit groups, 2500.
TEST_F(OverlayE2E, IntegerTextInputReadsNumbersAsTheRuntimeDoes) {
    ASSERT_TRUE(Start(6));
    ASSERT_EQ(harness->RunFrames(3), 3);
    ImGuiWindow* window = ImGui::FindWindowByName("Inputs");
    ASSERT_NE(window, nullptr);
    const float x = window->Pos.x + window->Size.x * 0.62f;
    const float inputY = FirstWidgetBelowHeader(window, x).y;
    ASSERT_GT(inputY, 0);
    const struct {
        const char* typed;
        double expected;
    } cases[] = {{"0x1F", 31}, {"2_500", 2500}, {"-12", -12}};
    for (const auto& c : cases) {
        harness->Click(static_cast<int>(x), static_cast<int>(inputY));
        harness->RunFrames(2);
        // The field holds the current value: erase it from its end.
        harness->PressKey(VK_END);
        for (int i = 0; i < 6; ++i) {
            harness->PressKey(VK_BACK);
            harness->RunFrames(1);
        }
        harness->TypeText(c.typed);
        harness->RunFrames(3);
        // Enter leaves the field with the text kept (Escape would take the edit back).
        harness->PressKey(VK_RETURN);
        harness->RunFrames(2);
        EXPECT_EQ(harness->InstanceReal(probe, "count"), c.expected) << c.typed;
    }
}

// Tab completes the word under the cursor, an argument too: the object's name is found and takes
// the word's place, and the space before it stays, so the line still runs the command. (The Log
// window lives for the process: this runs before the test below leaves a half-typed line in it.)
TEST_F(OverlayE2E, ConsoleCompletesAnArgumentInItsPlace) {
    ASSERT_TRUE(Start(1));
    ASSERT_EQ(harness->RunFrames(3), 3);
    harness->TypeText("show_debug_message obj_pro");
    harness->RunFrames(2);
    harness->PressKey(VK_TAB);
    harness->RunFrames(2);
    harness->PressKey(VK_RETURN);  // picks the highlighted name, the shortest one starting so
    harness->RunFrames(3);
    harness->PressKey(VK_RETURN);  // runs the completed line
    harness->RunFrames(2);
    EXPECT_TRUE(harness->ConsoleHas(">show_debug_message obj_probe")) << harness->ConsoleText();
    EXPECT_FALSE(harness->ConsoleHas("ERROR : unknown command")) << harness->ConsoleText();
}

// A sprite button bound to a function is an image button that runs it a frame after the press; one
// whose function reference names no function is disabled and draws nothing, so the first button is
// the only widget below the section header.
TEST_F(OverlayE2E, SpriteButtonRunsItsFunctionAndADeadOneDrawsNothing) {
    ASSERT_TRUE(Start(5));
    ASSERT_EQ(harness->RunFrames(3), 3);
    ImGuiWindow* window = ImGui::FindWindowByName("Sprites");
    ASSERT_NE(window, nullptr);
    const float x = window->Pos.x + 20;
    ImGuiID header = 0, button = 0;
    float top = 0, bottom = 0;
    // Down the left edge, short of the window's resize grips.
    for (float y = window->Pos.y + 22; y < window->Pos.y + window->Size.y - 30; y += 3) {
        const ImGuiID id = HoveredAt(x, y);
        if (id == 0) continue;
        if (!header) {
            header = id;
        } else if (id != header) {
            EXPECT_TRUE(button == 0 || id == button) << "a second widget at " << y;
            if (!button) top = y;
            button = id;
            bottom = y;
        }
    }
    ASSERT_NE(button, 0u);
    // The button is drawn at the 32 x 32 asked for.
    EXPECT_GE(bottom - top, 27);
    EXPECT_LE(bottom - top, 40);
    const float middle = (top + bottom) / 2;
    ASSERT_EQ(HoveredAt(x, middle), button);
    harness->Click(static_cast<int>(x), static_cast<int>(middle));
    harness->RunFrames(4);
    EXPECT_EQ(harness->InstanceReal(probe, "bumps"), 1);
}

TEST_F(OverlayE2E, ConsoleRunsTypedCommands) {
    ASSERT_TRUE(Start(1));
    ASSERT_EQ(harness->RunFrames(3), 3);
    EXPECT_EQ(g_DebugOverlay.openMask & 0x40000004u, 0x40000004u);
    harness->TypeText("fps_real");
    harness->RunFrames(2);
    harness->PressKey(VK_RETURN);
    harness->RunFrames(2);
    EXPECT_TRUE(harness->ConsoleHas(">fps_real"));
    harness->TypeText("show_debug_message \"hi there\"");
    harness->RunFrames(2);
    harness->PressKey(VK_RETURN);
    harness->RunFrames(2);
    EXPECT_TRUE(harness->ConsoleHas("hi there"));
    harness->TypeText("no_such_thing 1");
    harness->RunFrames(2);
    harness->PressKey(VK_RETURN);
    harness->RunFrames(2);
    EXPECT_TRUE(harness->ConsoleHas("ERROR : unknown command \"no_such_thing\""));
    // A completion popup left open after a search that found nothing is stepped through without
    // dividing by its empty candidate count.
    harness->TypeText("inst");
    harness->RunFrames(3);
    harness->PressKey(VK_TAB);
    harness->RunFrames(3);
    harness->TypeText("qqqqq");
    harness->RunFrames(3);
    harness->PressKey(VK_DOWN);
    harness->RunFrames(3);
    harness->PressKey(VK_UP);
    harness->RunFrames(3);
    EXPECT_TRUE(harness->Running());
    // The overlay's own log received the same lines.
    EXPECT_NE(DebugLog_Text().find("hi there"), std::string::npos);
}

// The window's pixels averaged over 4 x 4 blocks: 160 x 120 RGBA.
std::vector<uint8_t> ScreenBlocks() {
    int32_t w = 640, h = 480;
    uint32_t kind = 0;
    uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &h, &kind);
    std::vector<uint8_t> out;
    if (!px) return out;
    out.assign(160 * 120 * 4, 0);
    for (int by = 0; by < 120; ++by)
        for (int bx = 0; bx < 160; ++bx)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x) sum += px[((by * 4 + y) * 640 + bx * 4 + x) * 4 + c];
                out[(by * 160 + bx) * 4 + c] = static_cast<uint8_t>(sum / 16);
            }
    MemoryManager_Free(px, false);
    return out;
}

TEST_F(OverlayE2E, ScreenOfTheFpsWindowAndAViewMatchesItsReference) {
    DebugOverlay_SetClock(OverlayClock);
    g_overlayClock = 0;
    ASSERT_TRUE(Start(4, true));
    ASSERT_EQ(harness->RunFrames(12), 12);
    const std::vector<uint8_t> shot = ScreenBlocks();
    DebugOverlay_SetClock(nullptr);
    ASSERT_EQ(shot.size(), 160u * 120u * 4u);
    const char* fixtures = std::getenv("ZV_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::string reference = std::string(fixtures) + "/../e2e/overlay_reference.png";
    if (std::getenv("ZV_UPDATE_REFERENCES")) {
        ASSERT_TRUE(Image_WritePNGFile(reference.c_str(), shot.data(), 160, 120));
    }
    std::ifstream file(reference, std::ios::binary);
    ASSERT_TRUE(file) << reference;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    auto* expected = static_cast<uint8_t*>(Image_DecodePNG(bytes.data(), bytes.size(), &w, &h, false));
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);
    int off = 0, lit = 0;
    for (int i = 0; i < 160 * 120; ++i) {
        bool differs = false;
        for (int c = 0; c < 3; ++c)
            if (std::abs(shot[static_cast<size_t>(i * 4 + c)] - expected[i * 4 + c]) > 24) differs = true;
        off += differs ? 1 : 0;
        if (shot[static_cast<size_t>(i * 4)] > 60 || shot[static_cast<size_t>(i * 4 + 1)] > 60) ++lit;
    }
    ReadPNG_FreeImage(expected);
    // The overlay drew something (its windows are lighter than the cleared screen), and as the reference.
    EXPECT_GT(lit, 200);
    EXPECT_LE(off, 160 * 120 / 100) << off << " blocks differ";
}

TEST_F(OverlayE2E, FpsWindowOpensCollapsedAndFrameRateIsKept) {
    DebugOverlay_SetClock(OverlayClock);
    ASSERT_TRUE(Start(2));
    ASSERT_EQ(harness->RunFrames(10), 10);
    ImGuiWindow* fps = ImGui::FindWindowByName("###FPS");
    ASSERT_NE(fps, nullptr);
    EXPECT_TRUE(fps->Collapsed);
    EXPECT_GT(DebugOverlay_FpsReal(), 0.0f);
    EXPECT_LT(DebugOverlay_FpsReal(), 500.0f);
    DebugOverlay_SetClock(nullptr);
    // The overlay drew through the batcher with its own font texture.
    auto* device = static_cast<GpuRecordingDevice*>(DisplayDevice.device);
    ASSERT_NE(device, nullptr);
    GPUTexture* font = DebugOverlay_FontTexture();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->objects, nullptr);
    bool drewOverlay = false;
    for (const GpuDrawRecord& d : device->Draws())
        if (d.views[0] == font->objects->srv) drewOverlay = true;
    EXPECT_TRUE(drewOverlay);
}

// The debug-view built-ins stand in the running runner's table with their declared counts: variadic
// but for the marker, the one-argument text and the handle queries.
TEST_F(OverlayE2E, DebugViewBuiltinsAreDeclaredWithTheirCounts) {
    ASSERT_TRUE(Start(0));
    const struct {
        const char* name;
        int32_t count;
    } rows[] = {{"dbg_view", -1},
                {"dbg_view_delete", 1},
                {"dbg_view_exists", 1},
                {"dbg_section", -1},
                {"dbg_section_delete", 1},
                {"dbg_section_exists", 1},
                {"dbg_watch", -1},
                {"dbg_text", 1},
                {"dbg_text_separator", -1},
                {"dbg_text_input", -1},
                {"dbg_checkbox", -1},
                {"dbg_colour", -1},
                {"dbg_color", -1},
                {"dbg_slider", -1},
                {"dbg_slider_int", -1},
                {"dbg_drop_down", -1},
                {"dbg_button", -1},
                {"dbg_same_line", 0},
                {"dbg_sprite", -1},
                {"dbg_sprite_button", -1},
                {"dbg_add_font_glyphs", -1},
                {"ref_create", -1},
                {"is_mouse_over_debug_overlay", -1},
                {"is_keyboard_used_debug_overlay", -1}};
    for (const auto& r : rows) EXPECT_EQ(BuiltinDeclaredCount(r.name), r.count) << r.name;
    // The two queries answer whatever they are given: the overlay is hidden and takes nothing.
    RValue answer, extra;
    ConstructValueReal(&extra, 7);
    for (const char* query : {"is_mouse_over_debug_overlay", "is_keyboard_used_debug_overlay"}) {
        ConstructValueReal(&answer, -9);
        ASSERT_TRUE(harness->RunScript(query, probe, {extra}, &answer)) << query;
        EXPECT_EQ(RValue_Kind(&answer), VALUE_BOOL) << query;
        EXPECT_EQ(RValue_ToReal(&answer), 0) << query;
        FreeValue(&answer);
    }
}

// A glyph file that is no font is refused with the built-in's own error, before the GUI library
// meets it; a file found nowhere is passed over.
TEST_F(OverlayE2E, GlyphsFromAFileThatIsNoFontAreRefused) {
    ASSERT_TRUE(Start(0));
    ASSERT_TRUE(harness->WriteSavedFile("junk.ttf", "this is no font at all"));
    RValue name, none;
    RValue_InitString(&name, "junk.ttf");
    RValue_InitString(&none, "missing.ttf");
    EXPECT_TRUE(harness->RunScript("dbg_add_font_glyphs", probe, {none}));
    EXPECT_FALSE(harness->RunScript("dbg_add_font_glyphs", probe, {name}));  // it raised
    FreeValue(&name);
    FreeValue(&none);
    int refused = 0;
    for (const std::string& line : harness->ConsoleLines()) {
        refused +=
            line.find("dbg_add_font_glyphs :: \"junk.ttf\" is not a font that can be used at size 8") !=
            std::string::npos;
        EXPECT_EQ(line.find("missing.ttf"), std::string::npos) << line;
    }
    EXPECT_EQ(refused, 1) << harness->ConsoleText();
    ASSERT_EQ(harness->RunFrames(2), 2);
}

TEST_F(OverlayE2E, ReferencesNameWhatTheyReachAndRefuseHandlesNothingMade) {
    ASSERT_TRUE(Start(3));
    ASSERT_EQ(harness->RunFrames(1), 1);
    RValue refs;
    ConstructValueReal(&refs, 0);
    Self_GetVariable(probe, v_refs, &refs);
    ASSERT_EQ(RValue_Kind(&refs), VALUE_ARRAY);
    ASSERT_EQ(refs.arr->length, 6);
    const char* names[] = {"hp", "hp@3", "list", "list@2", "list@i", "list@i"};
    std::vector<DBGRef*> made;
    for (int k = 0; k < 6; ++k) {
        const RValue& h = refs.arr->items[k];
        ASSERT_EQ(RValue_Kind(&h), VALUE_REF);
        EXPECT_EQ(static_cast<int32_t>(h.bits >> 32), REFTYPE_DBGREF);
        DBGRef* r = DebugView_GetRef(static_cast<int32_t>(static_cast<uint32_t>(h.bits)));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->name, names[k]);
        made.push_back(r);
    }
    FreeValue(&refs);
    // Reading through them: the whole member, an element, and an element picked by another variable.
    const struct {
        int k;
        double value;
    } reads[] = {{0, 10}, {3, 3}, {4, 2}, {5, 2}};
    for (const auto& r : reads) {
        RValue v;
        ConstructValueReal(&v, 0);
        ASSERT_TRUE(made[static_cast<size_t>(r.k)]->GetValue(&v)) << names[r.k];
        EXPECT_EQ(RValue_ToReal(&v), r.value) << names[r.k];
        FreeValue(&v);
    }
    // Writing through an element reference changes the script's array.
    RValue nine;
    ConstructValueReal(&nine, 9);
    EXPECT_TRUE(made[3]->SetValue(&nine));
    RValue v;
    ConstructValueReal(&v, 0);
    ASSERT_TRUE(made[3]->GetValue(&v));
    EXPECT_EQ(RValue_ToReal(&v), 9);
    FreeValue(&v);
    // An index read through a reference is converted as a value is, not as an argument: a number
    // past the 32-bit range is the no-index mark, so the member is addressed whole.
    RValue wide;
    ConstructValueReal(&wide, 4294967298.0);
    Self_SetVariable(probe, v_i, &wide);
    ConstructValueReal(&v, 0);
    ASSERT_TRUE(made[5]->GetValue(&v));
    EXPECT_EQ(RValue_Kind(&v), VALUE_ARRAY);
    FreeValue(&v);
    // A handle the table does not hold is refused with the reference error, not followed; a target
    // naming no instance makes no reference, with or without an index.
    harness->RunFrames(1);
    EXPECT_EQ(harness->InstanceReal(probe, "refused"), 111);
}

}  // namespace

}  // namespace e2e_overlay
