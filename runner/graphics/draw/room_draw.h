// The least drawing of the current room: the room colour, then for each visible view (or the whole
// room when views are off) the 2-D view and the Draw events, deepest instance first, then the Draw
// GUI events in GUI space. Layers, backgrounds and default sprite drawing come with the full room
// renderer.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

struct RoomDrawView {
    bool visible = false;
    float x = 0, y = 0, width = 0, height = 0, angle = 0;
    int32_t portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    int32_t cameraId = -1;
};

struct RoomDrawRoom {
    int32_t width = 0, height = 0;
    uint32_t colour = 0;  // 0xBBGGRR
    bool showColour = false;
    bool clearDisplay = false;  // the window is cleared with the window colour first
    bool viewsEnabled = false;
    RoomDrawView views[8];
};

// A layer element other than an instance (a particle system), drawn among the instances by the
// depth of its layer.
struct RoomDrawable {
    int32_t depth = 0;
    void (*draw)(const void* item) = nullptr;
    const void* item = nullptr;
};

// What the drawing reads of the world; the world's installer fills it. The instances come from the
// objects layer's current-room lists.
struct RoomDrawHooks {
    // The current room's settings; false when no room runs.
    bool (*currentRoom)(RoomDrawRoom* out) = nullptr;
    // An instance whose object has no Draw event shows its sprite (nothing when null).
    void (*drawInstanceSprite)(CInstance* inst) = nullptr;
    // The current room's drawable layer elements, in layer order (none when null).
    void (*layerDrawables)(std::vector<RoomDrawable>* out) = nullptr;
};
extern RoomDrawHooks g_RoomDrawHooks;

void Room_Draw();

// The instances whose Draw events run this frame: visible, present, deepest first and in list
// order among equal depths.
void RoomDraw_CollectInstances(std::vector<CInstance*>* out);
