// The Audio window: the mixer's latest output blocks plotted per channel, and the device sources
// that are playing, paused or stopped, one row each.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/audio/api/kkal.h"
#include "runner/audio/device/mixer.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/overlay/windows.h"
#include "runner/library/general/general.h"

namespace {

// The plot limits only widen over the run.
float g_plotMin = FLT_MAX;
float g_plotMax = -FLT_MAX;
int32_t g_plotChannel = 0;

class ZVAudioWindow final : public ZVDebugWindowBase {
  public:
    ZVAudioWindow() : ZVDebugWindowBase("Audio", kDebugWindowAudio) {}
    void Draw() override;

  private:
    std::vector<MixRecord> mixers_;
    std::vector<float> points_;
};

void DrawMixer(int32_t index, const MixRecord& mixer, std::vector<float>* points) {
    char label[32];
    std::snprintf(label, sizeof(label), "mix%d", index);
    if (!ImGui::CollapsingHeader(label, ImGuiTreeNodeFlags_DefaultOpen)) return;
    const int32_t channels = std::max(mixer.channels, 1);
    const int32_t count = mixer.frames;
    // Every channel's points first, so the limits are widened before the plot is laid out.
    points->assign(static_cast<size_t>(channels) * static_cast<size_t>(std::max(count, 0)) * 2, 0.0f);
    for (int32_t c = 0; c < channels; ++c) {
        DebugAudio_SetPlotChannel(c);
        for (int32_t i = 0; i < count; ++i) {
            float* p = &(
                *points)[(static_cast<size_t>(c) * static_cast<size_t>(count) + static_cast<size_t>(i)) * 2];
            DebugAudio_GetSample(i, mixer, &p[0], &p[1]);
        }
    }
    static const uint32_t kColours[] = {0xFFFFB040u, 0xFF40B0FFu, 0xFF40FF40u, 0xFFFF40FFu};
    std::vector<OverlayPlotSeries> series;
    static char names[8][16];
    for (int32_t c = 0; c < channels && c < 8 && count > 0; ++c) {
        std::snprintf(names[c], sizeof(names[c]), "ch%d", c);
        const float* p = &(*points)[static_cast<size_t>(c) * static_cast<size_t>(count) * 2];
        series.push_back(OverlayPlotSeries{names[c], p, p + 1, count, 0, 2, kColours[c % 4]});
    }
    std::snprintf(label, sizeof(label), "##mix%d", index);
    const auto bg = ImGui::GetColorU32(ImVec4(0.2f, 0.2f, 0.2f, g_DebugOverlay.alpha));
    OverlayPlot_Lines(label, -1, 200, 0, std::max(count - 1, 1), g_plotMin, g_plotMax, series.data(),
                      static_cast<int32_t>(series.size()), bg);
}

void DrawSources() {
    if (!ImGui::BeginTable("##AudioTable", 8)) return;
    const struct {
        const char* name;
        float width;
    } columns[] = {{"source", 50}, {"buffer", 50}, {"numProcessed", 50}, {"numQueued", 50},
                   {"gain", 50},   {"name", 0},    {"pos", 100}};
    for (const auto& c : columns) ImGui::TableSetupColumn(c.name, ImGuiTableColumnFlags_WidthFixed, c.width);
    ImGui::TableHeadersRow();
    // Without a started library there are no sources to ask for.
    const std::vector<KKALVoiceInfo> voices =
        Audio_IsStarted() ? Audio_VoicesGetInfo() : std::vector<KKALVoiceInfo>();
    for (const KKALVoiceInfo& v : voices) {
        uint32_t packed = 0;
        if (v.state == SourceDebugState::Playing)
            packed = 0xFFFFFFFFu;
        else if (v.state == SourceDebugState::Paused)
            packed = 0xFF00FFFFu;
        else if (v.state == SourceDebugState::Stopped)
            packed = 0xFF0000FFu;
        else
            continue;
        const ImVec4 colour = ImGui::ColorConvertU32ToFloat4(packed);
        ImGui::TableNextRow();
        auto cell = [&](const char* format, auto value) {
            ImGui::TableNextColumn();
            ImGui::TextColored(colour, format, value);
        };
        cell("%d", v.source);
        cell("%d", v.buffer);
        cell("%d", v.buffersProcessed);
        cell("%d", v.buffersQueued);
        cell("%d", v.gain);
        cell("%-10s", v.label ? v.label : "");
        cell("%08x", static_cast<uint32_t>(v.position));
    }
    ImGui::EndTable();
}

void ZVAudioWindow::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    if (ImGui::Begin("Audio", &open)) {
        ImGui::BeginChild("##Audio");
        Mixer_CopyMixRecords(&mixers_);
        for (size_t i = 0; i < mixers_.size(); ++i) DrawMixer(static_cast<int32_t>(i), mixers_[i], &points_);
        DrawSources();
        ImGui::EndChild();
    }
    SaveCollapsedState();
    ImGui::End();
}

}  // namespace

void DebugAudio_GetSample(int32_t index, const MixRecord& mixer, float* x, float* y) {
    *x = static_cast<float>(index);
    *y = 0;
    const int64_t bytes = mixer.bytesPerSample;
    const int64_t position = (static_cast<int64_t>(index) * mixer.channels + g_plotChannel) * bytes;
    const int64_t end =
        std::min<int64_t>(bytes * mixer.frames * mixer.channels, static_cast<int64_t>(mixer.samples.size()));
    if (index >= 0 && position >= 0 && position + bytes <= end) {
        if (bytes == 2) {
            int16_t s;
            std::memcpy(&s, &mixer.samples[static_cast<size_t>(position)], 2);
            *y = static_cast<float>(s) * (1.0f / 32768.0f);
        } else if (bytes == 4) {
            std::memcpy(y, &mixer.samples[static_cast<size_t>(position)], 4);
        }
    }
    g_plotMin = std::min(g_plotMin, *y);
    g_plotMax = std::max(g_plotMax, *y);
}

void DebugAudio_SetPlotChannel(int32_t channel) {
    g_plotChannel = channel;
}

ZVDebugWindowBase* DebugOverlay_MakeAudioWindow() {
    return new ZVAudioWindow();
}
