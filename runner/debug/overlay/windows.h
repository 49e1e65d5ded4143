// The overlay's windows, made once at the first overlay frame, and what the frame asks of the
// script-built debug views.
#pragma once

#include <cstdint>
#include <vector>

class ZVDebugWindowBase;
struct MixRecord;

ZVDebugWindowBase* DebugOverlay_MakeFPSWindow();
ZVDebugWindowBase* DebugOverlay_MakeLogWindow();
ZVDebugWindowBase* DebugOverlay_MakeDebugViewWindow();
ZVDebugWindowBase* DebugOverlay_MakeAudioWindow();
ZVDebugWindowBase* DebugOverlay_MakeMemoryWindow();
ZVDebugWindowBase* DebugOverlay_MakeTextureWindow();
ZVDebugWindowBase* DebugOverlay_MakeFlexPanelWindow();

// The Texture window's display width for a content width: the largest power of two below it.
int32_t TextureView_DisplayWidth(int32_t contentWidth);

// One Views-menu entry per debug view, bound to its visible flag.
void DebugView_MenuItems();
// Merges the pending font requests into the overlay's font, newest first, and rebuilds its texture.
void DebugView_ApplyFontRequests();

// A small line plot over the current window's draw list: series of (x, y) points drawn inside a frame
// of the given size (-1 width fills the line) between the axis limits, with a legend at its top right.
// The id's text before any "##" is the plot's title, shown above the frame; the axis labels, when
// given, sit below the frame (x) and at the frame's top left (y).
struct OverlayPlotSeries {
    const char* name;
    const float* xs;  // x of point i at xs[i * stride]
    const float* ys;
    int32_t count;
    int32_t offset;  // the oldest point of a ring
    int32_t stride;  // in floats
    uint32_t colour;
};
void OverlayPlot_Lines(const char* id, float width, float height, double xMin, double xMax, double yMin,
                       double yMax, const OverlayPlotSeries* series, int32_t seriesCount,
                       uint32_t background, const char* xLabel = nullptr, const char* yLabel = nullptr);

// A label | value row of a two-column layout: the label as it stands, the value formatted.
void OverlayRow(const char* label, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A history of up to capacity - 1 samples kept oldest first: a full history drops its oldest sample
// to take a new one.
template <typename T>
struct OverlayHistory {
    static constexpr int32_t kCapacity = 1000;
    std::vector<T> samples;
    OverlayHistory() { samples.reserve(kCapacity); }
    void Add(T value) {
        if (static_cast<int32_t>(samples.size()) >= kCapacity - 1) samples.erase(samples.begin());
        samples.push_back(value);
    }
};

// Two histories plotted against frames: sample k at x = start + k, on a window of 1000 frames from
// start, the y axis fitted to the data and labelled yLabel, the x axis labelled "frames".
// Made for double and uint32_t samples.
template <typename T>
void OverlayPlot_Histories(const char* id, const char* yLabel, const char* nameA, const std::vector<T>& a,
                           const char* nameB, const std::vector<T>& b, double start);

// Point index of one mixer block for the channel being plotted: x the index, y the sample scaled
// to -1 ... 1 (0 past the block's end or for another sample size). Widens the Audio plot's limits.
void DebugAudio_GetSample(int32_t index, const MixRecord& mixer, float* x, float* y);
// The channel the getter reads (the Audio window sets it for each channel it plots).
void DebugAudio_SetPlotChannel(int32_t channel);
