// Rows and history plots shared by the inspection windows.
#include <imgui.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "runner/debug/overlay/windows.h"
#include "runner/library/general/general.h"

void OverlayRow(const char* label, const char* format, ...) {
    ImGui::TextUnformatted(label);
    ImGui::NextColumn();
    va_list args;
    va_start(args, format);
    ImGui::TextV(format, args);
    va_end(args);
    ImGui::NextColumn();
}

template <typename T>
void OverlayPlot_Histories(const char* id, const char* yLabel, const char* nameA, const std::vector<T>& a,
                           const char* nameB, const std::vector<T>& b, double start) {
    // The plot helper reads (x, y) float pairs; the histories are at most 999 samples each.
    static std::vector<float> points[2];
    const std::vector<T>* sources[2] = {&a, &b};
    double low = 0, high = 0;
    bool any = false;
    for (int32_t s = 0; s < 2; ++s) {
        std::vector<float>& p = points[s];
        p.clear();
        const std::vector<T>& h = *sources[s];
        for (size_t k = 0; k < h.size(); ++k) {
            p.push_back(static_cast<float>(start + static_cast<double>(k)));
            p.push_back(static_cast<float>(h[k]));
            const double y = static_cast<double>(h[k]);
            low = any ? std::min(low, y) : y;
            high = any ? std::max(high, y) : y;
            any = true;
        }
    }
    // A flat series still gets a band to sit in.
    if (high <= low) high = low + 1;
    const double margin = (high - low) * 0.05;
    OverlayPlotSeries series[2];
    int32_t n = 0;
    const char* names[2] = {nameA, nameB};
    const uint32_t colours[2] = {0xFFFFB040u, 0xFF40B0FFu};
    for (int32_t s = 0; s < 2; ++s) {
        if (points[s].empty()) continue;
        series[n++] = OverlayPlotSeries{
            names[s], &points[s][0], &points[s][1], static_cast<int32_t>(points[s].size() / 2), 0,
            2,        colours[s]};
    }
    const auto bg = ImGui::GetColorU32(ImVec4(0.2f, 0.2f, 0.2f, g_DebugOverlay.alpha));
    OverlayPlot_Lines(id, -1, 200, start, start + 1000, low - margin, high + margin, series, n, bg, "frames",
                      yLabel);
}

template void OverlayPlot_Histories<double>(const char*, const char*, const char*, const std::vector<double>&,
                                            const char*, const std::vector<double>&, double);
template void OverlayPlot_Histories<uint32_t>(const char*, const char*, const char*,
                                              const std::vector<uint32_t>&, const char*,
                                              const std::vector<uint32_t>&, double);
