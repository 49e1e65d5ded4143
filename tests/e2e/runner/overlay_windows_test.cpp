// The overlay's inspection windows in a running game: opened from the Debug menu with the scripted
// mouse, they show the runner's own figures.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

#include "game/support/script_toolkit.h"
#include "platform/gpu/recording.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/library/general/general.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/overlay_game.h"
#include "tests/e2e/probe_game.h"
#include "tests/debug/overlay/window_text.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_overlay_windows {

namespace {

using namespace zv;

CompiledNameEntry v_steps{"steps", -1};

// Step: steps += 1 (the overlay is shown by the test alone: its windows live for the process, and
// the FPS window that showing it from a script opens would carry its history into later tests).
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (self[v_steps].Get().IsUndefined()) self[v_steps] = 0;
    self[v_steps] += 1;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
CompiledNameEntry* const kFunctionNames[] = {nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_steps, nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, kVariableNames, 0, 1};

class OverlayWindowsE2E : public OverlayGameTest {
  protected:
    OverlayWindowsE2E() { closeAtEnd = kDebugWindowTexture; }
    // A game with three texture pages of different sizes.
    bool Start() {
        ProbeGameSetup setup;
        setup.displayName = "e2e overlay windows";
        for (int32_t size : {8, 16, 32}) {
            TexturePageInfo page;
            page.width = page.height = size;
            const std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4), 0xC0);
            page.data = Zvpack_EncodeQoif(pixels.data(), size, size, false);
            setup.texturePages.push_back(page);
        }
        harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        return harness->Start();
    }
    // Opens the Debug menu and clicks its entry number `entry` (0 the first).
    bool OpenFromMenu(int entry) {
        ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
        if (!bar) return false;
        const float y = bar->Pos.y + bar->Size.y / 2;
        float menuX = -1;
        for (float x = bar->Pos.x + 2; x < bar->Pos.x + 200 && menuX < 0; x += 3)
            if (HoveredAt(x, y) != 0) menuX = x;
        if (menuX < 0) return false;
        harness->Click(static_cast<int>(menuX), static_cast<int>(y));
        harness->RunFrames(3);
        ImGuiWindow* menu = ImGui::FindWindowByName("##Menu_00");
        if (!menu || !menu->Active) return false;
        const float x = menu->Pos.x + menu->Size.x / 2;
        ImGuiID last = 0;
        int seen = -1;
        for (float itemY = menu->Pos.y + 2; itemY < menu->Pos.y + menu->Size.y; itemY += 3) {
            const ImGuiID id = HoveredAt(x, itemY);
            if (id == 0 || id == last) continue;
            last = id;
            if (++seen == entry) {
                harness->Click(static_cast<int>(x), static_cast<int>(itemY));
                harness->RunFrames(3);
                return true;
            }
        }
        return false;
    }
};

TEST_F(OverlayWindowsE2E, TextureWindowOpensFromTheMenuAndItsSliderReachesTheLastPage) {
    ASSERT_TRUE(Start());
    g_DebugOverlay.openMask = kDebugOverlayShown;
    ASSERT_EQ(harness->RunFrames(3), 3);
    EXPECT_EQ(harness->InstanceReal(harness->FirstInstance("obj_probe"), "steps"), 3);
    // FPS, Log, Audio, Memory, Texture.
    ASSERT_TRUE(OpenFromMenu(4));
    EXPECT_TRUE(g_DebugOverlay.openMask & kDebugWindowTexture);
    ImGuiWindow* window = ImGui::FindWindowByName("Textures");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Active);

    // The first widget down the value column is the texture index slider; its right end is the
    // last page the runner holds.
    const float x = window->Pos.x + window->Size.x * 0.75f;
    ImGuiID slider = 0;
    float sliderY = 0;
    for (float y = window->Pos.y + 22; y < window->Pos.y + window->Size.y && !slider; y += 3)
        if (const ImGuiID id = HoveredAt(x, y); id != 0) {
            slider = id;
            sliderY = y;
        }
    ASSERT_NE(slider, 0u);
    float right = x;
    while (HoveredAt(right + 3, sliderY) == slider) right += 3;
    harness->Click(static_cast<int>(right), static_cast<int>(sliderY));
    harness->RunFrames(3);

    const int32_t last = GR_Texture_Count() - 1;
    ASSERT_GE(last, 2);
    TexturePage* page = GR_Texture_Find(last);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->texture, nullptr);
    ASSERT_NE(page->texture->objects, nullptr);
    EXPECT_TRUE(NextFrameDrawsFrom(page->texture->objects->srv));
}

class MemoryWindowE2E : public OverlayWindowsE2E {
  protected:
    MemoryWindowE2E() { closeAtEnd = kDebugWindowMemory; }
};

// Both graphs of the Memory window carry their titles and axis labels.
TEST_F(MemoryWindowE2E, GraphsShowTheirTitlesAndAxisLabels) {
    ASSERT_TRUE(Start());
    g_DebugOverlay.openMask = kDebugOverlayShown;
    ASSERT_EQ(harness->RunFrames(3), 3);
    ASSERT_TRUE(OpenFromMenu(3));
    ASSERT_TRUE(g_DebugOverlay.openMask & kDebugWindowMemory);
    // The window is drawn once more in an overlay frame between the game's frames, its text taken.
    const std::string text = OverlayWindow_DrawnText("Memory");
    for (const char* expected : {"Memory Graph", "\nMB\n", "GC graph", "\nnum objects\n", "frames"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

}  // namespace

}  // namespace e2e_overlay_windows
