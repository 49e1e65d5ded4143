// The overlay's windows, made once at the first overlay frame, and what the frame asks of the
// script-built debug views.
#pragma once

#include <cstdint>

class ZVDebugWindowBase;

ZVDebugWindowBase* DebugOverlay_MakeFPSWindow();
ZVDebugWindowBase* DebugOverlay_MakeLogWindow();
ZVDebugWindowBase* DebugOverlay_MakeDebugViewWindow();

// One Views-menu entry per debug view, bound to its visible flag.
void DebugView_MenuItems();
// Merges the pending font requests into the overlay's font, newest first, and rebuilds its texture.
void DebugView_ApplyFontRequests();

// A small line plot over the current window's draw list: series of (x, y) points drawn inside a frame
// of the given size (-1 width fills the line) between the axis limits, with a legend at its top right.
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
                       uint32_t background);
