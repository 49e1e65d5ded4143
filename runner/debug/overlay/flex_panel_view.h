// The FlexPanel window: a flex layout written as JSON in an editor, applied to a node tree of its own
// and drawn beside the editor, scaled to fit its column, each node a coloured box.
#pragma once

#include <cstdint>
#include <string>

#include <yoga/Yoga.h>

#include "runner/debug/overlay/overlay.h"

struct ImDrawList;
struct ImVec2;

class ZVFlexPanelView final : public ZVDebugWindowBase {
  public:
    static constexpr int32_t kSourceCapacity = 16384;

    ZVFlexPanelView();
    ~ZVFlexPanelView() override;
    void Draw() override;

    char* source = nullptr;  // the layout as JSON, kSourceCapacity bytes
    int32_t sourceCapacity = kSourceCapacity;
    YGNodeRef root = nullptr;
    std::string errorText;  // the last parse or apply error; empty for none
    bool changed = true;    // the source must be parsed and applied

  private:
    // The root lives in the flex layer's node table, which the game's end empties and scripts may
    // delete from: it is made when the window first draws, and a root that went is made again and
    // the source applied to it anew.
    void KeepRoot();
    void Apply();
    int32_t rootId_ = -1;
    uint32_t rootGeneration_ = 0;
};

// The extent of the nodes below the root, each at the root's position plus the offsets down to it:
// the largest right and bottom edges, truncated; -1 when there is no node below the root.
void DebugFlexPanel_MeasureExtent(YGNodeConstRef root, int32_t* maxX, int32_t* maxY);
// The scale that fits an extent into the space available (1 when it fits; the two ratios multiply
// when it is too wide and too tall).
float DebugFlexPanel_FitScale(int32_t maxX, int32_t maxY, float availableX, float availableY);
// Draws the node and its subtree at origin (the parent's top-left), scaled, each box filled with the
// next of the node colours and outlined in black; answers the counter after the subtree.
int32_t DebugFlexPanel_DrawNode(YGNodeConstRef node, const ImVec2& origin, ImDrawList* list, float scale,
                                int32_t counter);
// The node colours, used in turn.
extern const uint32_t kFlexPanelNodeColours[14];
