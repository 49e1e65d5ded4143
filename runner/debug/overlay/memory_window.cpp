// The Memory window: the memory manager's allocated and pooled bytes and the collector's last step,
// each with a history over the frames the window was drawn, and buttons that force or switch off
// collection.
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/overlay/windows.h"

namespace {

constexpr double kMegabyte = 1048576.0;

class ZVMemoryView final : public ZVDebugWindowBase {
  public:
    ZVMemoryView() : ZVDebugWindowBase("Memory", kDebugWindowMemory) {}
    void Draw() override;

  private:
    OverlayHistory<double> allocated_;
    OverlayHistory<double> pooled_;
    OverlayHistory<uint32_t> touched_;
    OverlayHistory<uint32_t> collected_;
    int32_t frame_ = 0;
};

void BytesRow(const char* label, int64_t bytes) {
    OverlayRow(label, "%lld (0x%08llx) bytes %.2fMB", static_cast<long long>(bytes),
               static_cast<unsigned long long>(bytes), static_cast<double>(bytes) / kMegabyte);
}

void ZVMemoryView::Draw() {
    // Sampled on every draw, collapsed or not.
    int64_t used = 0, pooled = 0, peak = 0;
    MemoryManager_GetStats(&used, &pooled, &peak);
    allocated_.Add(static_cast<double>(used) / kMegabyte);
    pooled_.Add(static_cast<double>(pooled) / kMegabyte);
    GCStats stats;
    GC_GetStats(&stats);
    // The counts stand only for a step that completed and collected a generation the table has.
    const bool valid = g_GCState.stepCompleted && stats.generationCollected >= 0 &&
                       stats.generationCollected < GC_GENERATION_COUNT;
    const uint32_t touched = valid ? static_cast<uint32_t>(stats.objectsTouched) : 0;
    const uint32_t collected = valid ? static_cast<uint32_t>(stats.objectsCollected) : 0;
    touched_.Add(touched);
    collected_.Add(collected);

    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    if (ImGui::Begin("Memory", &open)) {
        const double start = std::max(frame_ - 1000, 0);
        ImGui::Columns(1);
        if (ImGui::CollapsingHeader("Memory##header", ImGuiTreeNodeFlags_DefaultOpen)) {
            ImGui::Columns(2);
            BytesRow("Allocated memory", used);
            BytesRow("Free memory", pooled);
            ImGui::Columns(1);
            OverlayPlot_Histories("Memory Graph", "MB", "alloc", allocated_.samples, "free", pooled_.samples,
                                  start);
        }
        if (ImGui::CollapsingHeader("Garbage Collector##header", ImGuiTreeNodeFlags_DefaultOpen)) {
            if (ImGui::Button("Force Collection")) GC_RequestCollection(GC_GENERATION_COUNT - 1);
            ImGui::SameLine();
            if (ImGui::Button("Toggle GC")) g_GCSettings.enabled = !g_GCSettings.enabled;
            ImGui::Columns(2);
            OverlayRow("GC Enabled", "%s", g_GCSettings.enabled ? "true" : "false");
            OverlayRow("Objects Touched", "%d", static_cast<int32_t>(touched));
            OverlayRow("Objects Collected", "%d", static_cast<int32_t>(collected));
            OverlayRow("Traversal Time", "%lld", static_cast<long long>(valid ? stats.traversalTime : 0));
            OverlayRow("Collection Time", "%d", static_cast<int32_t>(stats.collectionTime));
            OverlayRow("GC Frame", "%d", stats.gcFrame);
            OverlayRow("Generation Collected", "%d", stats.generationCollected);
            for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) {
                char label[32];
                std::snprintf(label, sizeof(label), "Generation %d", g);
                OverlayRow(label, "%d", stats.objectsInGeneration[g]);
            }
            ImGui::Columns(1);
            OverlayPlot_Histories("GC graph", "num objects", "touched", touched_.samples, "collected",
                                  collected_.samples, start);
        }
    }
    SaveCollapsedState();
    ImGui::End();
    ++frame_;
}

}  // namespace

ZVDebugWindowBase* DebugOverlay_MakeMemoryWindow() {
    return new ZVMemoryView();
}
