// The FPS window: texture swaps, vertex batches and the real frame rate in its title, a bar placing
// the frame's timing markers on a fifteenth of a second, the time the last present took, and a
// scrolling plot of the frame time.
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/debug/overlay/overlay.h"
#include "runner/debug/overlay/windows.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/library/general/general.h"

namespace {

// A ring of plot points, read in place through its offset.
struct PlotRingBuffer {
    static constexpr int32_t kMaxSize = 2000;
    int32_t offset = 0;
    std::vector<ImVec2> data;
    PlotRingBuffer() { data.reserve(kMaxSize); }
    void AddSample(float x, float y) {
        if (static_cast<int32_t>(data.size()) < kMaxSize) {
            data.push_back(ImVec2(x, y));
        } else {
            data[static_cast<size_t>(offset)] = ImVec2(x, y);
            offset = (offset + 1) % kMaxSize;
        }
    }
};

class ZVFPSWindow final : public ZVDebugWindowBase {
  public:
    ZVFPSWindow() : ZVDebugWindowBase("FPS", kDebugWindowFrameRate) {}
    void Draw() override;

  private:
    std::vector<PlotRingBuffer> series_;
    double yMax_ = 0;
    float time_ = 0;
    float history_ = 10;
    bool stacked_ = false;
    int32_t skip_ = 5;
    int32_t seriesCount_ = 0;
    std::vector<uint32_t> colours_;  // the series' colours, made once like a colormap
};

void ZVFPSWindow::Draw() {
    if (skip_ > 0) {
        --skip_;
        return;
    }
    const DebugOverlayFrameState& f = g_OverlayFrame;
    const int32_t n = f.markerCount;
    if (series_.empty() || n != seriesCount_) {
        series_.assign(static_cast<size_t>(n), PlotRingBuffer());
        seriesCount_ = n;
        if (colours_.empty()) {
            colours_.assign(1024, 0xFFFFFFFFu);
            for (int32_t i = 1; i < n - 1; ++i) colours_[static_cast<size_t>(i)] = f.markers[i].colour;
        }
    }
    time_ += ImGui::GetIO().DeltaTime;
    auto duration = [](const TimingMarker& m) { return static_cast<double>(m.end - m.start) / 1000000.0; };
    if (n > 0) series_[0].AddSample(time_, static_cast<float>(duration(f.markers[0])));
    double sum = 0;
    for (int32_t i = 1; i < n; ++i) {
        sum += duration(f.markers[i]);
        series_[static_cast<size_t>(i)].AddSample(time_, static_cast<float>(sum));
    }
    // A frame with only "Total" has nothing to sum and leaves the axis alone.
    if (n > 1 && sum > 0 && sum < 1.0 / 30.0) {
        const float candidate = std::pow(10.0f, std::ceil(std::log10(static_cast<float>(sum))));
        if (candidate > yMax_) yMax_ = candidate;
    }
    ImGui::SetNextWindowSize(ImVec2(0.8f * static_cast<float>(GR_D3D_GetWindowWidth()), -1),
                             ImGuiCond_FirstUseEver);
    char title[256];
    std::snprintf(title, sizeof(title), "FPS - tswaps=%d, vbatches=%d, %dfps###%s",
                  static_cast<int32_t>(GR_D3D_TextureSwapCount() - f.textureSwapsAtStart),
                  VertexBuilder_BatchCount() - f.batchesAtStart, static_cast<int32_t>(f.fpsReal), name);
    const bool visible = ImGui::Begin(title, &open);

    // The bar may draw over the title bar, so it clips to the whole window.
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 textSize = ImGui::CalcTextSize(title);
    const int32_t t = (static_cast<int32_t>(textSize.x) + 75) / 75 * 75;
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), false);
    const float left = static_cast<float>(static_cast<int32_t>(t + pos.x));
    const int32_t width = static_cast<int32_t>(size.x - 75 - t);
    const float top = pos.y + ImGui::GetStyle().FramePadding.y;
    const float height = static_cast<float>(static_cast<int32_t>(textSize.y));
    for (int32_t i = 1; i < n; ++i) {
        const TimingMarker& m = f.markers[i];
        const float x0 = left + static_cast<float>(m.start - f.frameStart) / f.barFullScale * width;
        const float x1 = left + static_cast<float>(m.end - f.frameStart) / f.barFullScale * width;
        list->AddRectFilled(ImVec2(x0, top), ImVec2(x1, top + height), m.colour);
    }
    for (int32_t k = 0; k <= 4; ++k) {
        const float x = left + static_cast<float>(k * (width / 4));
        list->AddLine(ImVec2(x, top), ImVec2(x, top + height), 0xFFFFFFFFu, 1.0f);
    }
    ImGui::PopClipRect();

    if (visible) {
        ImGui::BeginGroup();
        ImGui::Checkbox("Stacked", &stacked_);
        ImGui::SameLine();
        ImGui::Text("       ");
        ImGui::SameLine();
        ImGui::SliderFloat("History", &history_, 1, 30, "%.1f s");
        ImGui::EndGroup();
        // The last present's own cost, the pacer's wait left out.
        ImGui::Text("Present: %.2f ms", static_cast<double>(GR_GetPresentTime()) / 1000.0);
        std::vector<OverlayPlotSeries> lines;
        auto add = [&](int32_t i, const char* label, uint32_t colour) {
            const PlotRingBuffer& r = series_[static_cast<size_t>(i)];
            if (r.data.empty()) return;
            lines.push_back(OverlayPlotSeries{label, &r.data[0].x, &r.data[0].y,
                                              static_cast<int32_t>(r.data.size()), r.offset, 2, colour});
        };
        if (stacked_)
            for (int32_t i = 1; i < n; ++i)
                add(i, f.markers[i].name, colours_[static_cast<size_t>(i % 1024)]);
        if (n > 0) add(0, "FrameTime", 0xFFFFFFFFu);
        const auto bg = ImGui::GetColorU32(ImVec4(0.2f, 0.2f, 0.2f, g_DebugOverlay.alpha));
        OverlayPlot_Lines("##Scrolling", -1, 200, time_ - history_, time_, 0, yMax_, lines.data(),
                          static_cast<int32_t>(lines.size()), bg);
    }
    SaveCollapsedState();
    ImGui::End();
}

}  // namespace

ZVDebugWindowBase* DebugOverlay_MakeFPSWindow() {
    return new ZVFPSWindow();
}

void OverlayPlot_Lines(const char* id, float width, float height, double xMin, double xMax, double yMin,
                       double yMax, const OverlayPlotSeries* series, int32_t seriesCount,
                       uint32_t background, const char* xLabel, const char* yLabel) {
    ImGui::PushID(id);
    const float w = width < 0 ? ImGui::GetContentRegionAvail().x : width;
    // Texts go out as items of their own, centred over the frame's width.
    auto centred = [&](const char* text, const char* end) {
        const float textWidth = ImGui::CalcTextSize(text, end).x;
        if (textWidth < w) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (w - textWidth) / 2);
        ImGui::TextUnformatted(text, end);
    };
    const char* titleEnd = std::strstr(id, "##");
    if (!titleEnd) titleEnd = id + std::strlen(id);
    if (titleEnd > id) centred(id, titleEnd);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 end(origin.x + w, origin.y + height);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(origin, end, background);
    const double xSpan = xMax - xMin, ySpan = yMax - yMin;
    if (xSpan > 0 && ySpan > 0) {
        list->PushClipRect(origin, end, true);
        for (int32_t s = 0; s < seriesCount; ++s) {
            const OverlayPlotSeries& p = series[s];
            ImVec2 previous;
            for (int32_t k = 0; k < p.count; ++k) {
                const int32_t i = (p.offset + k) % p.count;
                const double x = p.xs[static_cast<size_t>(i) * p.stride],
                             y = p.ys[static_cast<size_t>(i) * p.stride];
                const ImVec2 point(origin.x + static_cast<float>((x - xMin) / xSpan) * w,
                                   end.y - static_cast<float>((y - yMin) / ySpan) * height);
                if (k > 0) list->AddLine(previous, point, p.colour, 1.0f);
                previous = point;
            }
        }
        list->PopClipRect();
    }
    // The legend: the series' names in a row at the top right, each in its colour.
    float x = end.x - 4;
    for (int32_t s = seriesCount - 1; s >= 0; --s) {
        const char* label = series[s].name ? series[s].name : "";
        x -= ImGui::CalcTextSize(label).x + 8;
        list->AddText(ImVec2(x, origin.y + 2), series[s].colour, label);
    }
    if (yLabel && *yLabel) {
        ImGui::SetCursorScreenPos(ImVec2(origin.x + 4, origin.y + 2));
        ImGui::TextUnformatted(yLabel);
        ImGui::SetCursorScreenPos(origin);
    }
    ImGui::Dummy(ImVec2(w, height));
    if (xLabel && *xLabel) centred(xLabel, nullptr);
    ImGui::PopID();
}
